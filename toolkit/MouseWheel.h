#pragma once
// The wheel as the system's setting has it: how far a notch scrolls a box, and where the wheel goes
// when the box under it cannot scroll any further.
#include <windows.h>

class LWnd;

// Pixels a wheel turn of delta scrolls a box whose line is line_px high and whose visible part is
// page_px high: the system's lines per notch, or a whole page when the setting says pages. Positive
// when the wheel turns away from the user (towards the start).
int WheelScrollPixels(int delta, int line_px, int page_px);

// A box at its end hands the wheel on to its toolkit parent, as the platform's own controls do.
void PassWheelToParent(const LWnd& box, int keys, int delta, int x, int y);
