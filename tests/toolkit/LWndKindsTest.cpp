// Shadows, buttons, scroll bars and sliders.
#include "tests/toolkit/ToolkitTestSupport.h"

#include "toolkit/LCaret.h"
#include "toolkit/LWndBt.h"
#include "toolkit/LWndScrollBar.h"
#include "toolkit/LWndSlider.h"
#include "toolkit/LWndWithShadow.h"
#include "toolkit/Shadow.h"

#include <gtest/gtest.h>

namespace {

LPARAM Point(int x, int y) {
    return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

// Parent records every message in the range 10000 to 10019 that reaches it, which is where the
// toolkit notifications asserted below arrive, and then passes each one on so that ColorWnd still
// handles it.
class Parent : public ColorWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wp, LPARAM lp) override {
        if (message >= 10000 && message < 10020)
            got.push_back({message, wp, lp});
        return ColorWnd::WindowProc(message, wp, lp);
    }
    struct Msg {
        UINT message;
        WPARAM wp;
        LPARAM lp;
    };
    std::vector<Msg> got;
    // Count adds one for each recorded message whose code matches, since a true comparison
    // converts to 1.
    int Count(UINT message) const {
        int n = 0;
        for (const Msg& m : got)
            n += m.message == message;
        return n;
    }
};

} // namespace

// For radius r, ShadowWeights gives 2r+3 weights: the peak of 255 sits at index r+1 and both ends
// are 1. For r = 3 that is nine entries, checked exactly at the end.
TEST(Shadow, WeightsFallToOneTwoHundredFiftyFifthJustBeyondTheRadius) {
    for (int r : {1, 3, 8}) {
        const std::vector<int> w = ShadowWeights(r);
        ASSERT_EQ(w.size(), static_cast<size_t>(2 * r + 3));
        EXPECT_EQ(w[r + 1], 255);
        EXPECT_EQ(w.front(), 1) << r;
        EXPECT_EQ(w.back(), 1) << r;
        // Each t pairs an index right of the peak with its mirror on the left, and requires every
        // step outward to be strictly smaller than the one before it.
        for (int t = 1; t <= r + 1; ++t) {
            EXPECT_EQ(w[r + 1 + t], w[r + 1 - t]);
            EXPECT_LT(w[r + 1 + t], w[r + t]);
        }
    }
    EXPECT_EQ(ShadowWeights(3), (std::vector<int>{1, 11, 63, 180, 255, 180, 63, 11, 1}));
}

TEST(Shadow, HaloSurroundsAnEmptyInnerRectangle) {
    // The surface is the 20x10 rectangle grown by the radius of 3 on every side, so 26x16, with
    // the cleared inner rectangle spanning (3,3) to (23,13).
    LSurface s = MakeShadowSurface(nullptr, 20, 10, 3, 0xFF000000);
    ASSERT_TRUE(s);
    EXPECT_EQ(s.width(), 26);
    EXPECT_EQ(s.height(), 16);
    EXPECT_EQ(s.Pixel(10, 8), 0u); // inner rectangle cleared
    EXPECT_EQ(s.Pixel(3, 3), 0u);
    // Column 2 lies one pixel left of the inner edge at column 3, at half height.
    const uint32_t edge = s.Pixel(2, 8); // just outside the left edge
    EXPECT_GT(edge >> 24, 0x40u);
    EXPECT_EQ(edge & 0x00FFFFFF, 0u);                    // black, premultiplied
    EXPECT_GT(s.Pixel(2, 8) >> 24, s.Pixel(0, 8) >> 24); // fading outwards
    EXPECT_GT(s.Pixel(0, 8) >> 24, 0u);
    // Corners are softer than edges.
    EXPECT_LT(s.Pixel(2, 2) >> 24, edge >> 24);
    // Symmetric.
    EXPECT_EQ(s.Pixel(0, 8), s.Pixel(25, 8));
    // Rows 0 and 15 are the first and last rows, just as columns 0 and 25 are the outermost
    // columns in the check above.
    EXPECT_EQ(s.Pixel(12, 0), s.Pixel(12, 15));
}

TEST(LWndWithShadow, WhitePanelInsideASoftShadow) {
    ColorWnd top(0);
    LWndWithShadow panel;
    ASSERT_TRUE(top.CreateTop(0, 0, 100, 100));
    // The panel window covers (10,10) to (60,50) of the top window. The white body starts three
    // pixels in, and the ring in between holds the black shadow.
    ASSERT_TRUE(panel.Create(0, L"", 0, WS_CHILD | WS_VISIBLE, 10, 10, 50, 40, top.GetHandle()));
    ASSERT_TRUE(top.Redraw());
    const LSurface& b = top.BackBuffer();
    EXPECT_EQ(b.Pixel(30, 30), 0xFFFFFFFFu);
    EXPECT_EQ(b.Pixel(13, 13), 0xFFFFFFFFu); // the panel starts at the shadow width
    EXPECT_GT(b.Pixel(12, 30) >> 24, 0u);    // shadow
    EXPECT_EQ(b.Pixel(12, 30) & 0xFFFFFF, 0u);
    // Column 8 is left of the panel window, so the transparent top window (colour 0) shows through
    // there.
    EXPECT_EQ(b.Pixel(8, 30), 0u); // outside the panel window
    // A new size gives a new panel.
    MoveWindow(panel.GetHandle(), 10, 10, 70, 40, FALSE);
    // Column 75 lay outside the old 50-wide panel, so white there shows the panel was rebuilt at
    // the new width of 70.
    ASSERT_TRUE(top.Redraw());
    EXPECT_EQ(b.Pixel(75, 30), 0xFFFFFFFFu);
}

namespace {

// An owner draws its caret over its own picture, as the edits do.
class CaretOwner : public ColorWnd {
public:
    CaretOwner() : ColorWnd(Opaque(0xFFFFFF)) {}
    // The caret is painted after the owner's own picture, clipped to the rectangle being redrawn,
    // so the caret ends up lying over the white background.
    void PaintOverContent(LSurface& work, const RECT& cut) override {
        if (caret)
            caret->PaintInto(work, cut);
    }
    LCaret* caret = nullptr;
};

} // namespace

// The caret is a line in its owner's picture: moved, it leaves its old place; the owner's edge cuts
// it; each blink tick and hiding take it away or bring it back.
TEST(LCaret, IsDrawnIntoItsOwnersPictureWhereItStands) {
    CaretOwner owner;
    // The owner sits at screen (100,100). The caret is placed in screen coordinates, so Place(150,
    // 110) maps to local (50,10), and the caret covers columns 48 and 49 and rows 10 through 29.
    ASSERT_TRUE(owner.CreateTop(100, 100, 200, 100, true));
    ASSERT_TRUE(owner.Redraw());
    LCaret caret;
    ASSERT_TRUE(caret.CreateFor(owner.GetHandle()));
    owner.caret = &caret;
    const LSurface& b = owner.BackBuffer();
    caret.Place(150, 110, 20);
    caret.ShowCaret();
    EXPECT_EQ(1, caret.BlinkCounter());
    // Two pixels wide, left of the x given.
    EXPECT_EQ(0xFF000000u, b.Pixel(48, 15));
    EXPECT_EQ(0xFF000000u, b.Pixel(49, 15));
    EXPECT_EQ(0xFFFFFFFFu, b.Pixel(50, 15));
    EXPECT_EQ(0xFFFFFFFFu, b.Pixel(49, 31)); // 20 pixels tall
    // The last x is 159, which lands the caret in local columns 57 and 58. Each earlier spot is
    // repainted white as the caret moves on.
    for (int x = 152; x < 160; ++x) {
        caret.Place(x, 110, 20, false); // typing along the row
        caret.ShowCaret();
    }
    EXPECT_EQ(0xFFFFFFFFu, b.Pixel(49, 15));
    EXPECT_EQ(0xFF000000u, b.Pixel(58, 15));
    // Local y 90 plus a height of 20 reaches row 110, but the owner is only 100 tall, so only rows
    // 90 to 99 show. ScreenRect still reports the full line in screen coordinates.
    caret.Place(160, 190, 20); // half below the owner's bottom at 200
    const RECT line = caret.ScreenRect();
    EXPECT_EQ(158, line.left);
    EXPECT_EQ(210, line.bottom);
    EXPECT_EQ(0xFF000000u, b.Pixel(59, 95));
    EXPECT_EQ(0xFFFFFFFFu, b.Pixel(58, 15));
    // Each blink tick flips the caret: the first tick removes it, the next brings it back.
    caret.OnTimer(LCaret::kBlinkTimer);
    EXPECT_FALSE(caret.IsVisible());
    EXPECT_EQ(0xFFFFFFFFu, b.Pixel(59, 95));
    caret.OnTimer(LCaret::kBlinkTimer);
    EXPECT_EQ(0xFF000000u, b.Pixel(59, 95));
    caret.SetColor(0xFFFF0000);
    caret.ShowCaret();
    EXPECT_EQ(0xFFFF0000u, b.Pixel(59, 95));
    // Hiding resets the blink counter to zero and repaints the caret's place with the owner's
    // white.
    caret.Hide();
    EXPECT_EQ(0, caret.BlinkCounter());
    EXPECT_EQ(0xFFFFFFFFu, b.Pixel(59, 95));
}

// A click is reported only once both the press and the release have arrived. Here the release at
// (6,6) is still inside the button, and the parent's wp carries the button's id.
TEST(LWndBt, HoverPressAndClickTellTheParent) {
    Parent top;
    LWndBt bt;
    ASSERT_TRUE(top.CreateTop(0, 0, 100, 100));
    ASSERT_TRUE(bt.Create(0, L"", 0, WS_CHILD | WS_VISIBLE, 10, 10, 24, 24, top.GetHandle()));
    SendMessageW(bt.GetHandle(), WM_MOUSEHOVER, 0, Point(5, 5));
    EXPECT_TRUE(bt.GetMouseFlags() & LWnd::kMouseHover);
    EXPECT_EQ(bt.GetCursorType(), kCursorHand);
    SendMessageW(bt.GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, Point(5, 5));
    EXPECT_TRUE(bt.GetMouseFlags() & LWnd::kMouseLeftDown);
    SendMessageW(bt.GetHandle(), WM_LBUTTONUP, 0, Point(6, 6));
    EXPECT_FALSE(bt.GetMouseFlags() & LWnd::kMouseLeftDown);
    ASSERT_EQ(top.Count(LNotify::kButtonClicked), 1);
    EXPECT_EQ(static_cast<int>(top.got.back().wp), bt.GetId());
    SendMessageW(bt.GetHandle(), WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(bt.GetMouseFlags() & LWnd::kMouseHover);
}

// The thumb length is track times track over range, 100 * 100 / 400 = 25. The thumb top is
// position times track over range, so position 100 gives 25.
TEST(LWndScrollBar, ThumbFollowsPositionAndDragArithmetic) {
    Parent top;
    LWndScrollBar bar(LWndScrollBar::kVertical);
    ASSERT_TRUE(top.CreateTop(0, 0, 200, 200));
    ASSERT_TRUE(
        bar.Create(0, L"", 0, WS_CHILD | WS_VISIBLE, 0, 0, LWndScrollBar::kThickness, 100, top.GetHandle()));
    bar.SetRange(0, 400);
    EXPECT_EQ(bar.GetTrackLength(), 100);
    RECT t = bar.GetThumbRect();
    EXPECT_EQ(t.top, 0);
    EXPECT_EQ(t.bottom, 25); // 100 * 100 / 400
    EXPECT_EQ(t.right, LWndScrollBar::kThickness);
    bar.SetScrollPos(100);
    t = bar.GetThumbRect();
    EXPECT_EQ(t.top, 25);
    EXPECT_EQ(t.bottom, 50);
    PumpMessages();
    // The position notification is only counted after PumpMessages has run.
    ASSERT_EQ(top.Count(LNotify::kScrollPos), 1);
    EXPECT_EQ(top.got.back().lp, 100);

    // Drag the thumb 10 pixels down: 10 * 400 / 100 = 40 further.
    SendMessageW(bar.GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, Point(5, 30));
    EXPECT_TRUE(bar.IsDragging());
    // The press at y 30 falls inside the thumb (25 to 50). A 10-pixel move scales by range over
    // track, 400 / 100, so the position grows by 40.
    SendMessageW(bar.GetHandle(), WM_MOUSEMOVE, MK_LBUTTON, Point(5, 40));
    EXPECT_EQ(bar.GetPos(), 140);
    // The offset is measured from the press, not from the last move: 3 pixels times 4 is 12, added
    // to the starting 100, giving 112.
    SendMessageW(bar.GetHandle(), WM_MOUSEMOVE, MK_LBUTTON, Point(5, 33));
    EXPECT_EQ(bar.GetPos(), 112);
    // Clamped to range - track.
    SendMessageW(bar.GetHandle(), WM_MOUSEMOVE, MK_LBUTTON, Point(5, 500));
    EXPECT_EQ(bar.GetPos(), 300);
    SendMessageW(bar.GetHandle(), WM_MOUSEMOVE, MK_LBUTTON, Point(5, -500));
    EXPECT_EQ(bar.GetPos(), 0);
    SendMessageW(bar.GetHandle(), WM_LBUTTONUP, 0, Point(5, -500));
    EXPECT_FALSE(bar.IsDragging());
    // Once the button is released, pointer moves no longer change the position.
    SendMessageW(bar.GetHandle(), WM_MOUSEMOVE, 0, Point(5, 60));
    EXPECT_EQ(bar.GetPos(), 0);
    PumpMessages();
    EXPECT_EQ(top.got.back().lp, 0);

    // The wheel: away from the user scrolls up by 24, towards the user down.
    bar.SetScrollPos(100);
    // One wheel notch away from the user moves the position up by 24, from 100 to 76.
    bar.OnMouseWheel(0, WHEEL_DELTA, 0, 0);
    EXPECT_EQ(bar.GetPos(), 76);
    bar.OnMouseWheel(0, -WHEEL_DELTA, 0, 0);
    EXPECT_EQ(bar.GetPos(), 100);
    // A press beside the thumb does not drag.
    SendMessageW(bar.GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, Point(5, 90));
    EXPECT_FALSE(bar.IsDragging());
    SendMessageW(bar.GetHandle(), WM_LBUTTONUP, 0, Point(5, 90));
}

// A bar of 0 is horizontal, so the track is the width of 150. A range of 100 fits inside it, so
// there is nothing to scroll: no dragging, no position change and no notification.
TEST(LWndScrollBar, ARangeShorterThanTheTrackCannotBeDragged) {
    Parent top;
    LWndScrollBar bar(0);
    ASSERT_TRUE(top.CreateTop(0, 0, 200, 200));
    ASSERT_TRUE(
        bar.Create(0, L"", 0, WS_CHILD | WS_VISIBLE, 0, 0, 150, LWndScrollBar::kThickness, top.GetHandle()));
    bar.SetRange(0, 100);
    EXPECT_EQ(bar.GetTrackLength(), 150);
    EXPECT_FALSE(bar.IsScrollable());
    SendMessageW(bar.GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, Point(10, 5));
    EXPECT_FALSE(bar.IsDragging());
    SendMessageW(bar.GetHandle(), WM_MOUSEMOVE, MK_LBUTTON, Point(60, 5));
    SendMessageW(bar.GetHandle(), WM_LBUTTONUP, 0, Point(60, 5));
    bar.SetScrollPos(50);
    EXPECT_EQ(bar.GetPos(), 0);
    PumpMessages();
    EXPECT_EQ(top.Count(LNotify::kScrollPos), 0);
    // An empty range divides by nothing.
    bar.SetRange(0, 0);
    // With an empty range there is no thumb width; the test expects a right edge of 0 rather than
    // a division by zero.
    EXPECT_EQ(bar.GetThumbRect().right, 0);
}

// Focus that passes to the parent itself stays silent. Focus that passes to a sibling is reported
// right away, without any message pumping.
TEST(LWndScrollBar, LosingTheFocusToAnotherWindowTellsTheParent) {
    Parent top;
    ColorWnd other;
    LWndScrollBar bar(LWndScrollBar::kVertical);
    ASSERT_TRUE(top.CreateTop(0, 0, 200, 200));
    ASSERT_TRUE(other.CreateChild(top, 100, 0, 50, 50));
    ASSERT_TRUE(bar.Create(0, L"", 0, WS_CHILD | WS_VISIBLE, 0, 0, 28, 100, top.GetHandle()));
    bar.OnKillFocus(&top);
    EXPECT_EQ(top.Count(LNotify::kScrollLostFocus), 0);
    bar.OnKillFocus(&other);
    EXPECT_EQ(top.Count(LNotify::kScrollLostFocus), 1);
}

namespace {
class CountingSlider : public LWndSlider {
public:
    // Counting the callback shows when the slider treats a pointer move as a change in value.
    void OnValueChanged() override { ++changes; }
    int changes = 0;
};
} // namespace

TEST(LWndSlider, ValueFollowsThePointerAlongTheTrack) {
    ColorWnd top;
    CountingSlider s;
    ASSERT_TRUE(top.CreateTop(0, 0, 300, 100));
    // Client 220 x 30: track from 10 to 210 (200 long), 5 to 25 across; thumb side 20.
    ASSERT_TRUE(s.Create(0, L"", 0, WS_CHILD | WS_VISIBLE, 0, 0, 220, 30, top.GetHandle()));
    RECT track = s.GetTrackRect();
    EXPECT_EQ(track.left, 10);
    EXPECT_EQ(track.right, 210);
    EXPECT_EQ(track.top, 5);
    EXPECT_EQ(track.bottom, 25);
    RECT thumb = s.GetThumbRect();
    EXPECT_EQ(thumb.right - thumb.left, 20);
    EXPECT_EQ(thumb.left, 0); // centred on the track start
    // The thumb's left edge is the track start plus the value's share of 200, minus half the
    // thumb: 10 + 100 - 10 = 100.
    s.SetValue(50);
    EXPECT_EQ(s.GetThumbRect().left, 100);

    // The value is (61 - 10) * 100 / 200 = 25.5, truncated to 25. The thumb follows the pointer
    // pixel instead, giving a left edge of 61 - 10 = 51.
    SendMessageW(s.GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, Point(61, 15));
    EXPECT_EQ(s.GetValue(), 25); // (61 - 10) / 200 * 100, truncated
    EXPECT_EQ(s.GetThumbRect().left, 51);
    EXPECT_EQ(s.changes, 1);
    SendMessageW(s.GetHandle(), WM_MOUSEMOVE, MK_LBUTTON, Point(62, 15)); // 26 (rounded down from 26)
    EXPECT_EQ(s.GetValue(), 26);
    SendMessageW(s.GetHandle(), WM_MOUSEMOVE, MK_LBUTTON, Point(63, 15)); // 26.5 -> 26, no change
    EXPECT_EQ(s.GetValue(), 26);
    // Only two callbacks fire across three moves, because the third move left the value unchanged.
    EXPECT_EQ(s.changes, 2);
    // Pointers beyond the track clamp to the range ends: 100 puts the thumb's left edge at 200,
    // and 0 puts it back at the start.
    SendMessageW(s.GetHandle(), WM_MOUSEMOVE, MK_LBUTTON, Point(900, 15));
    EXPECT_EQ(s.GetValue(), 100);
    EXPECT_EQ(s.GetThumbRect().left, 200);
    SendMessageW(s.GetHandle(), WM_MOUSEMOVE, MK_LBUTTON, Point(-50, 15));
    EXPECT_EQ(s.GetValue(), 0);
    SendMessageW(s.GetHandle(), WM_LBUTTONUP, 0, Point(-50, 15));
    SendMessageW(s.GetHandle(), WM_MOUSEMOVE, 0, Point(100, 15));
    EXPECT_EQ(s.GetValue(), 0);

    // Colours of track and thumb.
    s.SetValue(100);
    ASSERT_TRUE(top.Redraw());
    // Row 6 falls inside the track band of rows 5 to 25 but outside the thumb at value 100, so
    // only the premultiplied track colour shows there.
    EXPECT_EQ(top.BackBuffer().Pixel(50, 6), LSurface::Premultiply(LWndSlider::kTrackColor));
    const uint32_t over = top.BackBuffer().Pixel(205, 15);
    EXPECT_NEAR(static_cast<int>(over >> 24), 241, 1); // thumb over track: 0xE9 + 0x59 * (1 - 0xE9 / 255)
}
