#pragma once
// Display scale. Native windows live in the display's pixels; the program's own numbers (layout
// constants, hit zones, font sizes in pixels, and every rectangle kept in records and settings) are
// 96-DPI units, so they mean the same on every display. Each toolkit window knows its DPI
// (LWnd::Dpi) and the two kinds of number meet at few, fixed places:
// - LObjectSub::Create takes the size, and a child's place in its parent, in 96-DPI units;
// - stored rectangles are turned into pixels when read and back when written;
// - drawing and hit tests that use a 96-DPI constant ask their window's Px for its pixels, and fonts
//   in pixels are made at the scaled size, so glyphs are drawn for the display, never stretched.
// Everything measured from the platform (window rectangles, mouse points) stays in pixels. At 96 DPI
// every conversion is the identity, so nothing there differs from a program that never scales.
#include <windows.h>

inline constexpr int kBaseDpi = 96;

// The DPI of the window: GetDpiForWindow where the system has it, otherwise the screen's.
int DpiOfWindow(HWND window);
// The DPI a new top-level window gets.
int SystemDpi();

// 96-DPI units to pixels at dpi and back, rounded to the nearest.
inline int ScaleToDpi(int value, int dpi) {
    return dpi == kBaseDpi ? value : MulDiv(value, dpi, kBaseDpi);
}
inline int ScaleFromDpi(int value, int dpi) {
    return dpi == kBaseDpi || dpi <= 0 ? value : MulDiv(value, kBaseDpi, dpi);
}
inline float ScaleToDpi(float value, int dpi) {
    return dpi == kBaseDpi ? value : value * static_cast<float>(dpi) / kBaseDpi;
}
// A rectangle: its corner and its size are converted apart, so a size survives the round trip.
RECT RectToDpi(const RECT& rect, int dpi);
RECT RectFromDpi(const RECT& rect, int dpi);
