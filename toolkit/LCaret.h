#pragma once
// The blinking caret of the edit controls: a vertical line drawn into its owner's picture when the
// owner is composed, so a move or a blink composes and pushes only the few pixel rows it covers. It
// is drawn while the blink counter is odd, only inside the owner.
#include "toolkit/surface/LSurface.h"

#include <windows.h>

#include <cstdint>
#include <vector>

class LCaret {
public:
    static constexpr int kDefaultPenWidth = 2;
    static constexpr UINT_PTR kBlinkTimer = 1;
    static constexpr UINT kBlinkMs = 600;

    LCaret();
    ~LCaret();
    LCaret(const LCaret&) = delete;
    LCaret& operator=(const LCaret&) = delete;

    // The toolkit window whose picture the caret is drawn into; it blinks on that window's timer.
    bool CreateFor(HWND owner);
    HWND Owner() const { return owner_; }

    // The line stands left of screen_x, from screen_y down, and moves with its owner afterwards.
    // Without repaint the change waits for the next repaint, or for the owner composing it anyway.
    void Place(int screen_x, int screen_y, int height, bool repaint = true);
    void SetColor(uint32_t argb);
    uint32_t Color() const { return color_; }
    // Counter 0, timer off, repainted away.
    void Hide(bool repaint = true);
    // Counter 1 (visible), repainted, blinking every 600 ms.
    void ShowCaret(bool repaint = true);
    bool IsVisible() const { return (blink_ & 1) != 0; }
    int BlinkCounter() const { return blink_; }
    int PenWidth() const { return pen_width_; }
    // Screen rectangle of the line where it stands, shown or not.
    RECT ScreenRect() const;
    void OnTimer(UINT_PTR timer_id);

    // Draws the line, while visible, into `work`, which holds the owner's client rectangle `cut`.
    void PaintInto(LSurface& work, const RECT& cut) const;
    // The owner's client rectangle that changes since the last repaint still need composed (empty
    // when none), forgotten from here on: for an owner about to compose that part anyway.
    RECT TakeDirty();
    // Composes and pushes the parts of the owner that changes since the last repaint touched.
    void Repaint();

private:
    // The line as the owner's picture shows it now (client coordinates), empty while off.
    RECT Drawn() const;
    void AddDirty(const RECT& r);
    static void CALLBACK BlinkProc(HWND owner, UINT message, UINT_PTR timer_id, DWORD time);

    uint32_t color_ = 0xFF000000;
    int pen_width_ = kDefaultPenWidth;
    int blink_ = 0;
    bool blinking_ = false; // the owner's timer runs
    DWORD shown_at_ = 0;    // tick count of the last show: the blink starts over from there
    HWND owner_ = nullptr;
    RECT line_{};             // in the owner's client coordinates
    std::vector<RECT> dirty_; // client rectangles to compose again; apart ones stay apart
};
