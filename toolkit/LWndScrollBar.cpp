/*
 * Keeps a scroll position within min_ .. max_ - track_, where max_ - min_ is the content length
 * and track_ the bar's length along its axis. ThumbRect scales the position and the visible part
 * of the content onto the track. Every position change goes through Notify, which recomputes the
 * thumb and either posts the position to the parent or redraws the bar. Dragging scales the
 * pointer's displacement by content length over track length, and the wheel steps by a DPI-scaled
 * amount.
 */
#include "toolkit/LWndScrollBar.h"

#include <algorithm>

LWndScrollBar::LWndScrollBar(int orientation) : orientation_(orientation) {
    SetObjectName(L"LWndScrollBar");
}

bool LWndScrollBar::OnCreate() {
    const bool ok = LWnd::OnCreate();
    UpdateTrack();
    UpdateThumb();
    return ok;
}

void LWndScrollBar::UpdateTrack() {
    const RECT rc = ClientRect();
    // The track is the full client length along the bar's axis.
    track_ = IsVertical() ? rc.bottom - rc.top : rc.right - rc.left;
}

RECT LWndScrollBar::ThumbRect(bool vertical, SIZE client, int minimum, int maximum, int position) {
    const int track = vertical ? client.cy : client.cx;
    maximum = std::max(minimum, maximum);
    const int range = maximum - minimum;
    if (range <= 0 || track <= 0)
        return RECT{};
    // The last allowed position shows the final track-long part of the content.
    position = std::clamp(position, minimum, std::max(minimum, maximum - track));
    // Worked example: track 100, range 400, position 100 gives a thumb 25 long starting at 25.
    const int start = static_cast<int>(static_cast<int64_t>(position - minimum) * track / range);
    const int length =
        static_cast<int>(std::min<int64_t>(static_cast<int64_t>(track) * track / range, track));
    if (vertical)
        return RECT{0, start, client.cx, start + length};
    return RECT{start, 0, start + length, client.cy};
}

void LWndScrollBar::UpdateThumb() {
    const RECT rc = ClientRect();
    // Across the axis the client's full size is used, along it the stored track length.
    const SIZE client = IsVertical() ? SIZE{rc.right, track_} : SIZE{track_, rc.bottom};
    thumb_ = ThumbRect(IsVertical(), client, min_, max_, pos_);
}

void LWndScrollBar::SetRange(int minimum, int maximum) {
    min_ = minimum;
    max_ = std::max(minimum, maximum);
    // A narrower range pulls the current position back in, but no notification is sent.
    pos_ = std::clamp(pos_, min_, std::max(min_, max_ - track_));
    UpdateThumb();
}

void LWndScrollBar::Notify() {
    UpdateThumb();
    // A child bar posts the new position to its parent; a top-level bar only redraws itself.
    if (GetWindowLongW(handle_, GWL_STYLE) & WS_CHILD) {
        PostMessageW(GetParent(handle_), LNotify::kScrollPos, GetId(), pos_);
    } else {
        Refresh();
    }
}

void LWndScrollBar::SetScrollPos(int position) {
    const int p = std::clamp(position, min_, std::max(min_, max_ - track_));
    if (p == pos_)
        return;
    pos_ = p;
    Notify();
}

void LWndScrollBar::OnLButtonDown(WPARAM keys, int x, int y) {
    LWnd::OnLButtonDown(keys, x, y);
    const POINT pt{x, y};
    // A drag starts only on a press inside the thumb of a bar that has something to scroll.
    if (IsShown() && IsScrollable() && PtInRect(&thumb_, pt)) {
        drag_start_pos_ = pos_;
        drag_start_coord_ = IsVertical() ? y : x;
        dragging_ = true;
    }
}

void LWndScrollBar::OnLButtonUp(WPARAM keys, int x, int y) {
    LWnd::OnLButtonUp(keys, x, y);
    dragging_ = false;
}

void LWndScrollBar::OnMouseMove(WPARAM keys, int x, int y) {
    LWnd::OnMouseMove(keys, x, y);
    if (!dragging_ || track_ <= 0)
        return;
    const int displacement = (IsVertical() ? y : x) - drag_start_coord_;
    // Scaled from the press, not from the last move, so rounding does not build up: with track 100
    // and range 400, a 10-pixel drag moves the position by 40.
    const int64_t moved = static_cast<int64_t>(displacement) * (max_ - min_) / track_;
    const int p =
        static_cast<int>(std::clamp<int64_t>(drag_start_pos_ + moved, min_, std::max(min_, max_ - track_)));
    if (p == pos_)
        return;
    pos_ = p;
    Notify();
}

void LWndScrollBar::OnMouseWheel(int, int delta, int, int) {
    // A positive delta is the wheel turned away from the user: towards the start.
    // The step is in 96-DPI units; the position counts the content's pixels.
    const int step = Px(kWheelStep);
    SetScrollPos(delta > 0 ? pos_ - step : pos_ + step);
}

bool LWndScrollBar::OnKillFocus(LWnd* new_focus) {
    const bool result = LWnd::OnKillFocus(new_focus);
    HWND parent = GetParent(handle_);
    // The parent is told synchronously unless focus moves to the parent itself.
    if (!new_focus || new_focus->GetHandle() != parent)
        SendMessageW(parent, LNotify::kScrollLostFocus, GetId(), 0);
    return result;
}

bool LWndScrollBar::OnSize(UINT type, int width, int height) {
    const bool result = LWnd::OnSize(type, width, height);
    const int before = track_;
    UpdateTrack();
    // The thumb is recomputed only when the track length really changed.
    if (track_ != before)
        UpdateThumb();
    return result;
}

bool LWndScrollBar::PreTranslateMessage(MSG* msg) {
    auto it = forward_.find(msg->message);
    // A message with no entry, or whose target window no longer exists, is left to the normal
    // dispatch.
    if (it == forward_.end() || !IsWindow(it->second))
        return false;
    SendMessageW(it->second, msg->message, msg->wParam, msg->lParam);
    return true;
}

LSurface LWndScrollBar::RenderContent() {
    LSurface s = LWnd::RenderContent();
    // The thumb is painted only when the content is longer than the track.
    if (s && IsScrollable())
        s.FillRect(thumb_.left, thumb_.top, thumb_.right - thumb_.left, thumb_.bottom - thumb_.top,
                   thumb_color_);
    return s;
}
