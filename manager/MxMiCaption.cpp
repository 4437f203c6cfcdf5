/*
 * This is a movable, resizable frame with a shadow, a caption strip and a close button.
 * RebuildFrame draws the frame into frame_ once per size, and RenderContent blends it over each
 * render. OnSize rebuilds the frame and re-places the close button before the base class sees the
 * size. The close button ends a modal dialog with kCloseResult or destroys a modeless window.
 */
#include "manager/MxMiCaption.h"

#include "toolkit/Shadow.h"
#include "toolkit/UiLook.h"

namespace {
constexpr uint32_t kShadowColor = 0xFF000000;
} // namespace

MxMiCaption::MxMiCaption() {
    SetObjectName(L"MxMiCaption");
    movable_ = 1;
    dragging_enabled_ = 1;
    edges_enabled_ = 1;
}

bool MxMiCaption::OnCreate() {
    const bool ok = LWndMoveResize::OnCreate();
    const RECT rc = ClientRectUnits();
    // The button is created in units at the top right inside the border; PlaceCaptionButtons
    // repeats that placement in pixels after each resize.
    close_.Create(kCloseId, L"", 0, WS_CHILD | WS_VISIBLE, rc.right - border_ - kCloseSide, border_,
                  kCloseSide, kCloseSide, handle_);
    RebuildFrame();
    return ok;
}

void MxMiCaption::PlaceCaptionButtons() {
    if (!close_.GetHandle())
        return;
    const RECT rc = ClientRect();
    const int border = Px(border_), side = Px(kCloseSide);
    MoveWindow(close_.GetHandle(), rc.right - border - side, border, side, side, FALSE);
}

bool MxMiCaption::OnSize(UINT type, int width, int height) {
    RebuildFrame();
    PlaceCaptionButtons();
    return LWndMoveResize::OnSize(type, width, height);
}

void MxMiCaption::RebuildFrame() {
    const RECT rc = ClientRect();
    frame_ = CreateSurface(handle_, rc.right, rc.bottom, 0);
    if (!frame_)
        return;
    const int border = Px(border_);
    // The interior is the client area less the border on each side: 200 px wide with a 10 px
    // border gives 180. With no interior, frame_ stays blank.
    const int iw = rc.right - 2 * border, ih = rc.bottom - 2 * border;
    if (iw <= 0 || ih <= 0)
        return;
    // The layers go in order, each painting over the last: shadow, panel, caption strip, then a 1
    // px theme line along the top.
    MakeShadow(frame_, border, border, iw, ih, border, kShadowColor);
    frame_.FillRect(border, border, iw, ih, kPanelColor);
    frame_.FillRect(border, border, iw, Px(caption_height_), kCaptionColor);
    frame_.FillRect(border, border, iw, Px(1), kThemeColor);
}

LSurface MxMiCaption::RenderContent() {
    LSurface s = LWnd::RenderContent();
    if (s && frame_)
        s.BlendFrom(frame_, 0, 0);
    return s;
}

LRESULT MxMiCaption::OnNotify(UINT message, WPARAM wp, LPARAM lp) {
    if (message == LNotify::kButtonClicked && static_cast<int>(wp) == kCloseId) {
        if (IsModal())
            EndDialog(handle_, kCloseResult);
        else
            DestroyWindow(handle_);
        return 0;
    }
    return LWndMoveResize::OnNotify(message, wp, lp);
}

void MxMiCaption::MoveResizeHitTest(int x, int y, const RECT& wr) {
    LWndMoveResize::MoveResizeHitTest(x, y, wr);
    // Inside the edges, the caption strip drags the window.
    const POINT pt{x, y};
    const int border = Px(border_);
    const RECT strip{wr.left + border, wr.top + border, wr.right - border,
                     wr.top + border + Px(caption_height_)};
    // The move cursor shows only when no sizing edge is under the pointer, the button is pressed
    // and the pointer is on the caption strip.
    if (sizing_edges_ == 0 && pressed_ && PtInRect(&strip, pt))
        SetCursorType(kCursorMove);
}

void MxMiCaption::OnLButtonUp(WPARAM keys, int x, int y) {
    LWndMoveResize::OnLButtonUp(keys, x, y);
    SetCursorType(kCursorNormal);
    HideMoveFrame();
}

RECT MxMiCaption::GetMinSizeRect() {
    const RECT wr = WindowRect();
    const int w = Px(kMinWidth), h = Px(kMinHeight);
    // As with other minimum-size rects, each field is the limit for one dragged edge.
    return RECT{wr.right - w, wr.bottom - h, wr.left + w, wr.top + h};
}
