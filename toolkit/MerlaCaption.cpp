/*
 * Draws each dialog's frame into frame_ once per size or DPI change (Rebuild, BuildFrame), and
 * RenderContent blends that frame over the window's content on every render. Sizes are kept in
 * 96-DPI units and turned into pixels by Px when drawing. OnCreate forces the window to the size
 * given to the constructor, creates the close button at the top right and builds the frame. OnSize
 * rebuilds the frame before the base redraws and moves the button back to the right edge. Dragging
 * the caption strip moves the window, and the close button's click notification reaches Close,
 * which ends or destroys the dialog.
 */
#include "toolkit/MerlaCaption.h"

#include "toolkit/Shadow.h"

#include <gdiplus.h>

namespace {

constexpr uint32_t kShadowColor = 0xFF000000;
constexpr uint32_t kPanelColor = 0xFFFFFFFF;
constexpr int kTitleIndent = 7;
constexpr int kTitleIconAdvance = 22;
// The title box ends this far before the right edge, clear of the close button.
constexpr int kTitleRightReserve = 50;
constexpr int kTopLine = 1; // the theme-coloured line along the panel's top

} // namespace

MerlaCaption::MerlaCaption(int width, int height)
    // The system's caption height is in the pixels of the system's DPI; the strip keeps 96-DPI units.
    : caption_height_(ScaleFromDpi(GetSystemMetrics(SM_CYCAPTION), SystemDpi())),
      window_width_(width + 2 * kMargin), window_height_(height + 2 * kMargin), close_(L"close.png") {
    SetObjectName(L"MerlaCaption");
    // Moved by the caption strip only, never resized.
    movable_ = 1;
    dragging_enabled_ = 1;
    edges_enabled_ = 0;
}

bool MerlaCaption::OnCreate() {
    const bool ok = LWndMoveResize::OnCreate();
    // A dialog made from the shared template comes with the template's size.
    const RECT wr = WindowRect();
    // The sizes are compared in pixels, and the window is resized only on a mismatch. No redraw is
    // asked for, because Rebuild runs just below.
    if (wr.right - wr.left != Px(window_width_) || wr.bottom - wr.top != Px(window_height_))
        SetWindowPos(handle_, nullptr, 0, 0, Px(window_width_), Px(window_height_),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    if (!title_.empty())
        SetWindowTextW(handle_, title_.c_str());
    const RECT rc = ClientRectUnits();
    // Right-aligned by its own width, as after a resize: a caption lower than the button would
    // otherwise push it past the panel.
    close_.Create(kCloseId, L"", 0, WS_CHILD | WS_VISIBLE, rc.right - margin_ - kCloseSide, margin_,
                  kCloseSide, kCloseSide, handle_);
    Rebuild();
    SetForegroundWindow(handle_);
    return ok;
}

bool MerlaCaption::OnSize(UINT type, int width, int height) {
    // The frame must match the new size before the base redraws.
    Rebuild();
    const bool result = LWndMoveResize::OnSize(type, width, height);
    if (close_.GetHandle()) {
        const RECT rc = ClientRect();
        const RECT br = close_.ClientRect();
        const int m = Px(margin_);
        // br.right and br.bottom are the button's current pixel size, which is kept. The move does
        // not repaint, and Refresh redraws the button once it is placed.
        MoveWindow(close_.GetHandle(), rc.right - br.right - m, m, br.right, br.bottom, FALSE);
        close_.Refresh();
    }
    return result;
}

void MerlaCaption::OnDpiChanged(int old_dpi) {
    LWndMoveResize::OnDpiChanged(old_dpi);
    Rebuild();
}

void MerlaCaption::Rebuild() {
    const RECT rc = ClientRect();
    // A new surface is made on every call. If creation fails, frame_ is empty and RenderContent
    // skips the frame.
    frame_ = CreateSurface(handle_, rc.right, rc.bottom, 0);
    if (frame_)
        BuildFrame(frame_);
}

void MerlaCaption::BuildFrame(LSurface& frame) {
    const int W = frame.width(), H = frame.height();
    const int m = Px(margin_), caption = Px(caption_height_), icon = Px(kTitleIconSide);
    const int iw = W - 2 * m, ih = H - 2 * m;
    // A window no larger than the two margins keeps an empty, transparent frame.
    if (iw <= 0 || ih <= 0)
        return;
    // The shadow spreads m pixels around the panel, inside the margin the window was made larger
    // by.
    MakeShadow(frame, m, m, iw, ih, m, kShadowColor);
    frame.FillRect(m, m, iw, ih, kPanelColor);
    frame.FillRect(m, m, iw, Px(kTopLine), kThemeColor);
    int x = m + Px(kTitleIndent);
    if (!title_icon_.empty() &&
        DrawPictureFile(ResPicture(title_icon_, Scale()), frame, x, m + (caption - icon) / 2, icon, icon))
        x += Px(kTitleIconAdvance);
    if (!title_.empty()) {
        const int tw = W - m - Px(kTitleRightReserve);
        auto format = MakeStringFormat(kAlignNear, kAlignCenter);
        // The text surface is as high as the caption and centred on its line, so the title is
        // centred vertically in the strip.
        LSurface text = DrawTextSurface(handle_, *format, title_, kDefaultTextColor, tw, caption);
        BlendWithAlpha(frame, text, x, m, static_cast<int>(kDefaultTextColor >> 24));
    }
}

LSurface MerlaCaption::RenderContent() {
    LSurface s = LWnd::RenderContent();
    // Either surface missing leaves the content as the base rendered it.
    if (s && frame_)
        s.BlendFrom(frame_, 0, 0);
    return s;
}

void MerlaCaption::MoveResizeHitTest(int x, int y, const RECT& wr) {
    const POINT pt{x, y};
    const RECT strip{wr.left, wr.top, wr.right, wr.top + Px(caption_height_)};
    // The strip runs from the top of wr down by the caption height. A press inside it shows the
    // move cursor and clears the sizing edges, so the drag moves the window.
    if (pressed_ && PtInRect(&strip, pt)) {
        sizing_edges_ = 0;
        SetCursorType(kCursorMove);
        return;
    }
    // The constructor clears edges_enabled_, so by default the base's edge sizing is never
    // reached.
    if (edges_enabled_)
        LWndMoveResize::MoveResizeHitTest(x, y, wr);
}

void MerlaCaption::OnLButtonUp(WPARAM keys, int x, int y) {
    LWndMoveResize::OnLButtonUp(keys, x, y);
    // After the base ends the drag, the cursor and the move frame go back to normal.
    SetCursorType(kCursorNormal);
    HideMoveFrame();
}

LRESULT MerlaCaption::OnNotify(UINT message, WPARAM wp, LPARAM lp) {
    // Only a click from the close button is handled here; every other notification goes to the
    // base.
    if (message == LNotify::kButtonClicked && static_cast<int>(wp) == kCloseId) {
        Close();
        return 0;
    }
    return LWndMoveResize::OnNotify(message, wp, lp);
}

void MerlaCaption::Close() {
    if (IsModal())
        EndDialog(handle_, IDCANCEL);
    else
        DestroyWindow(handle_);
}

void MerlaCaption::PlaceOverParent(int vertical_divisor) {
    RECT area{};
    HWND parent = GetParent(handle_);
    // A window without a parent is placed over its owner.
    if (!parent)
        parent = GetWindow(handle_, GW_OWNER);
    if (parent && IsWindow(parent)) {
        GetWindowRect(parent, &area);
    } else {
        POINT cursor{};
        GetCursorPos(&cursor);
        MONITORINFO mi{};
        mi.cbSize = sizeof(mi);
        // If the monitor cannot be queried, the window stays where it is.
        if (!GetMonitorInfoW(MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST), &mi))
            return;
        area = mi.rcWork;
    }
    const RECT wr = WindowRect();
    const int w = wr.right - wr.left, h = wr.bottom - wr.top;
    const int x = area.left + ((area.right - area.left) - w) / 2;
    // For example, an area of 1000 x 900 and a window of 400 x 300 with divisor 3 give x = 300 and
    // y = 200. A divisor of 2 centres the window; vertical_divisor must not be 0.
    const int y = area.top + ((area.bottom - area.top) - h) / vertical_divisor;
    MoveWindow(handle_, x, y, w, h, FALSE);
}
