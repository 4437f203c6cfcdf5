/*
 * Keeps the one floating window that holds the font bar beside the rich text box being written in.
 * CreateFloating makes it hidden and records it as the instance, which the destructor clears.
 * ShowAt binds a box by id, loads the bar from its font and colours, places it and shows it
 * without activation; Follow places it again only while it is visible and bound to that box;
 * Detach unbinds and hides it. The box is looked up by id on each use, so once it is gone the
 * forwarded font, colour and command notifications are dropped. The focus leaving for anything but
 * this window, the bar's popups or the box ends the binding.
 */
#include "note/MerlaFcbtFF.h"

#include "note/LRichEditNI.h"

#include <gdiplus.h>

#include <algorithm>

namespace {
// Set by CreateFloating, cleared by the destructor only while it still points at this window.
MerlaFcbtFF* g_instance = nullptr;
constexpr DWORD kExStyle = WS_EX_LAYERED | WS_EX_TOOLWINDOW;
} // namespace

MerlaFcbtFF::MerlaFcbtFF() {
    SetObjectName(L"MerlaFcbtFF");
}

MerlaFcbtFF::~MerlaFcbtFF() {
    if (g_instance == this)
        g_instance = nullptr;
}

MerlaFcbtFF* MerlaFcbtFF::Instance() {
    return g_instance;
}

bool MerlaFcbtFF::CreateFloating(HWND owner) {
    if (!Create(0, L"", kExStyle, WS_POPUP, 0, 0, kWidth, kHeight, owner))
        return false;
    // Recorded only once the window exists.
    g_instance = this;
    return true;
}

bool MerlaFcbtFF::OnCreate() {
    const bool ok = LWnd::OnCreate();
    // The bar sits kBorder in from the top and left, leaving the frame RenderContent paints.
    bar_.CreateBar(handle_, kBorder, kBorder);
    return ok;
}

LSurface MerlaFcbtFF::RenderContent() {
    const RECT rc = ClientRect();
    // An empty surface is returned as is; otherwise the frame colour fills it and a one-pixel
    // edge, scaled to the DPI, is drawn on all four sides.
    LSurface s = CreateSurface(handle_, rc.right, rc.bottom, kFrameColor);
    if (!s)
        return s;
    const int edge = Px(1);
    s.FillRect(0, 0, rc.right, edge, kEdgeColor);
    s.FillRect(0, rc.bottom - edge, rc.right, edge, kEdgeColor);
    s.FillRect(0, 0, edge, rc.bottom, kEdgeColor);
    s.FillRect(rc.right - edge, 0, edge, rc.bottom, kEdgeColor);
    return s;
}

POINT MerlaFcbtFF::PlaceFor(const RECT& box, const RECT& screen) {
    return PlaceFor(box, screen, kBaseDpi);
}

POINT MerlaFcbtFF::PlaceFor(const RECT& box, const RECT& screen, int dpi) {
    // x is the box's left edge kept where the whole window fits across the work area, then moved
    // left by the border so the bar lines up with the box. With a work area 0..1920 and a scaled
    // width of 300, a box at 1800 gives 1620, then 1617.
    const int width = ScaleToDpi(kWidth, dpi), height = ScaleToDpi(kHeight, dpi);
    const int x = std::clamp<int>(box.left, screen.left, std::max<int>(screen.left, screen.right - width)) -
                  ScaleToDpi(kBorder, dpi);
    int y = box.bottom;
    // Below the box unless that passes the bottom: with bottom 1080, box bottom 1050 and height
    // 40, 1090 > 1080, so y becomes box.top − 40, held at the area's top.
    if (y + height > screen.bottom) {
        // A box as tall as the screen leaves no room either side: the window then stays on it.
        y = std::max<int>(box.top - height, screen.top);
    }
    return POINT{x, y};
}

void MerlaFcbtFF::PlaceAt(const LRichEditNI& box, bool raise) {
    const RECT rc = box.WindowRect();
    // The virtual screen serves only when the monitor nearest the box gives no work area.
    RECT area = VirtualScreenRect();
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    if (GetMonitorInfoW(MonitorFromRect(&rc, MONITOR_DEFAULTTONEAREST), &mi))
        area = mi.rcWork;
    const POINT at = PlaceFor(rc, area, Dpi());
    const RECT now = WindowRect();
    if (!raise && now.left == at.x && now.top == at.y)
        return; // most keystrokes leave the box as it was
    // HWND_TOPMOST takes effect only with raise; otherwise SWP_NOZORDER keeps the stacking. The
    // size and activation never change.
    SetWindowPos(handle_, HWND_TOPMOST, at.x, at.y, 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE | (raise ? 0 : SWP_NOZORDER));
}

void MerlaFcbtFF::Follow(LRichEditNI* box) {
    // Only the box this window serves, and only while shown.
    if (box && handle_ && served_id_ == box->GetId() && IsWindowVisible(handle_))
        PlaceAt(*box, false);
}

void MerlaFcbtFF::ShowAt(LRichEditNI* box) {
    if (!box || !handle_)
        return;
    // The box is kept by id, not by pointer, so ServedBox finds out later whether it still exists.
    served_id_ = box->GetId();
    bar_.SetFromFont(box->CurrentFont());
    bar_.ShowColors(box->CurrentColor(), box->CurrentHighlight());
    PlaceAt(*box, true);
    ShowWindow(handle_, SW_SHOWNOACTIVATE);
    show_state_ = SW_SHOWNOACTIVATE;
    // Present runs only when Redraw produced a picture.
    if (Redraw())
        Present();
}

void MerlaFcbtFF::Detach() {
    served_id_ = 0;
    // Owned popups do not hide with their owner.
    bar_.HidePopups();
    if (handle_ && IsWindowVisible(handle_))
        Show(SW_HIDE);
}

LRichEditNI* MerlaFcbtFF::ServedBox() const {
    // Null when no box is served, the id no longer names a window, or it names another kind.
    return served_id_ ? dynamic_cast<LRichEditNI*>(LWnd::FromId(served_id_)) : nullptr;
}

HWND MerlaFcbtFF::BoxHandle() const {
    LRichEditNI* box = ServedBox();
    return box ? box->GetHandle() : nullptr;
}

bool MerlaFcbtFF::OwnsPopup(const LWnd* window) const {
    return window && bar_.OwnsPopup(window);
}

LRESULT MerlaFcbtFF::WindowProc(UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
    // The box gets the bar's current font, not anything the message carried.
    case RichItemMsg::kBarFont:
        if (HWND box = BoxHandle())
            SendMessageW(box, RichItemMsg::kBarFont, reinterpret_cast<WPARAM>(bar_.GetBarFont()), lp);
        return 0;
    case RichItemMsg::kBarColor:
        if (HWND box = BoxHandle())
            SendMessageW(box, RichItemMsg::kBarColor, wp, lp);
        return 0;
    default:
        break;
    }
    return LWnd::WindowProc(message, wp, lp);
}

LRESULT MerlaFcbtFF::OnNotify(UINT message, WPARAM wp, LPARAM lp) {
    if (message == LNotify::kCommand) {
        // Commands from the bar go to the served box; with no box they are swallowed.
        if (HWND box = BoxHandle())
            SendMessageW(box, LNotify::kCommand, wp, lp);
        return 0;
    }
    if (message == LNotify::kScrollLostFocus) {
        // The lost focus is announced again to this window's subscribers with its own id.
        SendToSubscribers(LNotify::kScrollLostFocus, static_cast<WPARAM>(GetId()), 0);
        return 0;
    }
    return LWnd::OnNotify(message, wp, lp);
}

bool MerlaFcbtFF::OnKillFocus(LWnd* new_focus) {
    LWnd* top = new_focus ? new_focus->GetTopLevel() : nullptr;
    // The focus moving into this window, the bar's popups, the box or a window inside it keeps the
    // binding, and the base handling is skipped.
    if (top == this || OwnsPopup(top))
        return false;
    LRichEditNI* box = ServedBox();
    if (box && new_focus && (new_focus == box || box->Contains(new_focus)))
        return false;
    const bool result = LWnd::OnKillFocus(new_focus);
    // The box gives the focus back to itself after each use of the bar; anything else ends it.
    if (box && new_focus)
        box->OnKillFocus(new_focus);
    // Detach and the announcement run also when the focus went nowhere, but the box is told only
    // when there is a new focus.
    Detach();
    SendToSubscribers(LNotify::kScrollLostFocus, static_cast<WPARAM>(GetId()), 0);
    return result;
}
