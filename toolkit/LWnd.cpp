/*
 * Window objects with message routing, focus, and compositing, built on the window base:
 * WindowProc splits each message into work before default processing, the previous or default
 * procedure, and work after it. Process-wide registries map handles and ids to objects and hold
 * the toolkit's focused window, and a thread message hook lets objects consume messages early.
 * Drawing happens only on the top-level window: RedrawRect composes the own picture of each window
 * in the tree, bottom to top, into one back buffer. PresentArea then pushes that buffer to the
 * screen, through UpdateLayeredWindowIndirect for layered windows or BitBlt otherwise. Batches
 * hold back redraws until the outermost one ends, and inactive layered windows let go of their
 * pictures on a timer.
 */
#include "toolkit/LWnd.h"

#include "toolkit/LCallFrame.h"
#include "toolkit/Toolkit.h"
#include "toolkit/ToolkitRegistry.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Source-over blending with constant alpha 255 and per-pixel alpha, so each pixel's own alpha
// alone decides how much of what lies beneath shows through.
constexpr BLENDFUNCTION kSourceOver{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
// Show commands under which a window counts as shown even while the platform reports it hidden.
constexpr int kShownCommands[] = {SW_SHOWNORMAL, SW_SHOWNOACTIVATE, SW_SHOW, SW_SHOWNA};

// The window's DC for one copy, given back on every path.
class WindowDC {
public:
    // GetDC may answer null; the destructor releases only a DC it really got.
    explicit WindowDC(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
    ~WindowDC() {
        if (dc_)
            ReleaseDC(hwnd_, dc_);
    }
    // Not copyable, so the DC is released exactly once.
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    HDC get() const { return dc_; }

private:
    HWND hwnd_;
    HDC dc_;
};

LONG StyleOf(HWND h) {
    return GetWindowLongW(h, GWL_STYLE);
}
LONG ExStyleOf(HWND h) {
    return GetWindowLongW(h, GWL_EXSTYLE);
}

// Zero or negative width or height counts as empty, so a collapsed rectangle never stretches a
// union.
bool IsEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// Bounding rectangle of both; an empty side yields the other unchanged. Example: {0,0,10,10} with
// {5,5,20,8} gives {0,0,20,10}, while {0,0,0,0} with {10,10,20,20} gives {10,10,20,20} rather than
// {0,0,20,20}.
RECT Union(const RECT& a, const RECT& b) {
    if (IsEmpty(a))
        return b;
    if (IsEmpty(b))
        return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Any cursor type not listed, the default one included, falls back to the arrow.
LPCWSTR SystemCursorOf(int type) {
    switch (type) {
    case kCursorMove:
        return IDC_SIZEALL;
    case kCursorSizeWE:
        return IDC_SIZEWE;
    case kCursorSizeNS:
        return IDC_SIZENS;
    case kCursorSizeNWSE:
        return IDC_SIZENWSE;
    case kCursorSizeNESW:
        return IDC_SIZENESW;
    case kCursorHand:
        return IDC_HAND;
    case kCursorText:
        return IDC_IBEAM;
    default:
        return IDC_ARROW;
    }
}

} // namespace

// True only when the message's window is a registered toolkit window and its PreTranslateMessage
// consumes the message; a null message or a window outside the toolkit gives false.
bool ToolkitPreTranslate(MSG* msg) {
    if (!msg)
        return false;
    const LCallFrame frame;
    LWnd* wnd = LWnd::FromHandle(msg->hwnd);
    return wnd && wnd->PreTranslateMessage(msg);
}

namespace {

// One hook handle for the process; it is installed for whichever thread first calls
// InstallToolkitHook.
HHOOK g_message_hook = nullptr;

// A consumed message is dispatched as WM_NULL.
LRESULT CALLBACK GetMessageHook(int code, WPARAM wp, LPARAM lp) {
    // Only messages really taken off the queue are offered: a message peeked without removal
    // arrives again when it is removed, and offering it both times would run its handler twice.
    if (code == HC_ACTION && wp == PM_REMOVE) {
        MSG* msg = reinterpret_cast<MSG*>(lp);
        if (ToolkitPreTranslate(msg)) {
            // A hook cannot drop a message, so a consumed one is emptied into WM_NULL, which its
            // window ignores; the rest of the hook chain still sees it.
            msg->message = WM_NULL;
            msg->wParam = 0;
            msg->lParam = 0;
        }
    }
    return CallNextHookEx(g_message_hook, code, wp, lp);
}

} // namespace

// Installs once; a second call keeps the existing hook. The answer tells whether a hook is in
// place afterwards.
bool InstallToolkitHook() {
    if (!g_message_hook)
        g_message_hook = SetWindowsHookExW(WH_GETMESSAGE, GetMessageHook, nullptr, GetCurrentThreadId());
    return g_message_hook != nullptr;
}

// With no hook installed this only clears the handle, so it may be called any number of times.
void RemoveToolkitHook() {
    if (g_message_hook)
        UnhookWindowsHookEx(g_message_hook);
    g_message_hook = nullptr;
}

// Empties every registry map and forgets the focused window and the pending dialog; by_id is
// cleared under its lock because FromId, HandleFromId and Retire take the same one.
void ReleaseToolkitRegistry() {
    ToolkitRegistry& r = Registry();
    r.objects.clear();
    r.windows.clear();
    {
        std::lock_guard<std::mutex> lock(r.by_id_lock);
        r.by_id.clear();
    }
    r.focused = nullptr;
    r.pending_dialog = nullptr;
}

// Starts with the arrow cursor, so WM_SETCURSOR has something to apply before any SetCursorType
// call.
LWnd::LWnd() : cursor_(LoadCursorW(nullptr, IDC_ARROW)) {
    SetObjectName(L"LWnd");
}

// The native window is destroyed only while the handle map still names this object, so a handle
// now bound to another object is left alone. DestroyWindow runs first, while the object is still
// registered, so its WM_DESTROY handling can still find it; only then are the id and handle
// entries dropped.
LWnd::~LWnd() {
    ToolkitRegistry& r = Registry();
    HWND h = handle_;
    // count is checked before operator[], which would otherwise insert an empty entry for an
    // unknown handle.
    const bool bound = h && r.windows.count(h) && r.windows[h] == this;
    if (bound && IsWindow(h))
        DestroyWindow(h);
    Retire();
    if (bound)
        r.windows.erase(h);
    // The parent is found through the handle remembered in OnCreate, because GetParent no longer
    // answers once the native window is destroyed.
    if (LWnd* parent = FromHandle(parent_handle_)) {
        auto& list = parent->children_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    if (r.focused == this)
        r.focused = nullptr;
    Detach();
}

// True while at least one LDialogScope is alive for this window's top-level window.
bool LWnd::DialogOpenOver() {
    LWnd* top = GetTopLevel();
    return top && top->dialogs_open_ > 0;
}

// The window is not freed while the dialog runs (a call into the toolkit is under way), so the
// count can be taken back whatever happened meanwhile.
LDialogScope::LDialogScope(HWND owner) {
    // An owner outside the toolkit leaves top_ null, and the destructor then changes nothing.
    if (LWnd* window = LWnd::FromHandle(owner))
        top_ = window->GetTopLevel();
    if (top_)
        ++top_->dialogs_open_;
}

LDialogScope::~LDialogScope() {
    if (top_)
        --top_->dialogs_open_;
}

// Scans the whole id map, so entries under any id that point at this object go, not only id_;
// afterwards FromId and HandleFromId answer null for them.
void LWnd::Retire() {
    ToolkitRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.by_id_lock);
    for (auto it = r.by_id.begin(); it != r.by_id.end();)
        it = it->second == this ? r.by_id.erase(it) : std::next(it);
}

// ---------------------------------------------------------------------------------------------
// Registries

LWnd* LWnd::FromHandle(HWND handle) {
    // Lookup only: an unknown or null handle gives null and nothing is inserted.
    if (!handle)
        return nullptr;
    auto& windows = Registry().windows;
    auto it = windows.find(handle);
    return it == windows.end() ? nullptr : it->second;
}

// Toolkit windows answer their cached dpi_, which children take from their parent in Attach; any
// other window is asked of the platform.
int LWnd::DpiOf(HWND handle) {
    if (const LWnd* window = FromHandle(handle))
        return window->Dpi();
    return DpiOfWindow(handle);
}

LWnd* LWnd::FromId(int id) {
    ToolkitRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.by_id_lock);
    auto it = r.by_id.find(id);
    return it == r.by_id.end() ? nullptr : it->second;
}

// The object's handle_ is read while the lock is still held, so Retire cannot remove the entry
// between the lookup and the read.
HWND LWnd::HandleFromId(int id) {
    ToolkitRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.by_id_lock);
    auto it = r.by_id.find(id);
    return it == r.by_id.end() ? nullptr : it->second->handle_;
}

LWnd* LWnd::Focused() {
    return Registry().focused;
}

LWnd* LWnd::UnderPoint(POINT screen) {
    HWND hit = WindowFromPoint(screen);
    // The platform's hit test skips disabled children, yet a box shown but not being edited still
    // scrolls; descend to the deepest visible child.
    while (hit) {
        POINT client = screen;
        ScreenToClient(hit, &client);
        HWND child = ChildWindowFromPointEx(hit, client, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
        if (!child || child == hit)
            break;
        hit = child;
    }
    // Climbs from the deepest hit towards the root until a registered window turns up; reaching a
    // window of another thread, such as another program's window under the pointer, ends the
    // search with null.
    for (; hit; hit = GetAncestor(hit, GA_PARENT)) {
        if (GetWindowThreadProcessId(hit, nullptr) != GetCurrentThreadId())
            return nullptr;
        if (LWnd* w = FromHandle(hit))
            return w;
    }
    return nullptr;
}

// emplace keeps an existing entry, so when two objects register the same id, FromId keeps
// answering the first. A child of a toolkit window takes its parent's DPI so the whole tree scales
// as one; other windows ask the platform. An already visible window starts with show_state_
// SW_SHOW, and the answer is OnCreate's.
bool LWnd::Attach(int id, HWND handle) {
    if (!LObjectSub::Attach(id, handle))
        return false;
    ToolkitRegistry& r = Registry();
    {
        std::lock_guard<std::mutex> lock(r.by_id_lock);
        r.by_id.emplace(id_, this);
    }
    r.windows[handle] = this;
    if (LWnd* parent = (StyleOf(handle) & WS_CHILD) ? FromHandle(GetParent(handle)) : nullptr)
        dpi_ = parent->dpi_;
    else
        dpi_ = DpiOfWindow(handle);
    if (StyleOf(handle) & WS_VISIBLE)
        show_state_ = SW_SHOW;
    return OnCreate();
}

// Appends a child to its parent's children_, whose order is used bottom to top by Compose and top
// to bottom by HitTest. stored_rect_ gives the first WM_MOVE and WM_SIZE something to compare
// against. UpdateLayeredWindow is looked up once and cached; PresentArea needs it non-null before
// it pushes anything, and ClearLayered calls through it.
bool LWnd::OnCreate() {
    if (StyleOf(handle_) & WS_CHILD) {
        parent_handle_ = GetParent(handle_);
        if (LWnd* parent = FromHandle(parent_handle_))
            parent->children_.push_back(this);
    }
    stored_rect_ = WindowRect();
    ToolkitRegistry& r = Registry();
    if (!r.update_layered) {
        if (HMODULE user32 = GetModuleHandleW(L"User32.DLL"))
            r.update_layered = reinterpret_cast<ToolkitRegistry::UpdateLayeredFn>(
                reinterpret_cast<void*>(GetProcAddress(user32, "UpdateLayeredWindow")));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Message routing

LRESULT LWnd::WindowProc(UINT message, WPARAM wp, LPARAM lp) {
    // Read for every message, but meaningful only for mouse messages: client coordinates for most
    // of them, screen coordinates for WM_MOUSEWHEEL and WM_CONTEXTMENU.
    const int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);

    // Phase 1: before default processing.
    switch (message) {
    // BeginPaint and EndPaint only validate the region so the platform stops sending WM_PAINT; the
    // pixels come from the back buffer, and only non-layered popups copy it here.
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(handle_, &ps);
        EndPaint(handle_, &ps);
        if (!IsLayered() && (StyleOf(handle_) & WS_POPUP))
            Present();
        return 1;
    }
    // Nonzero tells the platform the background is done, so nothing is painted over the back
    // buffer's copy.
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        // When the deepest window under the press is not this one, the press is swallowed: neither
        // default processing nor OnLButtonDown runs here.
        if (FocusOnPress(x, y) != this)
            return 1;
        break;
    case WM_PARENTNOTIFY:
        // A press on a child reaches the parent with the point in the parent's client coordinates
        // in lp, so it is replayed as the parent's own press, with no key flags, and FocusOnPress
        // runs from the parent.
        if (LOWORD(wp) == WM_LBUTTONDOWN)
            return SendMessageW(handle_, WM_LBUTTONDOWN, 0, lp);
        break;
    case WM_DPICHANGED:
        // LOWORD of wp carries the new DPI, and lp the window rectangle the platform suggests for
        // it.
        ApplyDpi(LOWORD(wp), reinterpret_cast<const RECT*>(lp));
        return 0;
    case WM_MOUSEWHEEL: {
        // Default processing would hand the wheel on to every parent as well; it goes to one window
        // exactly once instead: the one under the pointer, as Windows scrolls inactive windows, or
        // the focused one when the pointer is over nothing of ours.
        LWnd* target = UnderPoint(POINT{x, y});
        if (!target)
            target = Focused();
        if (target)
            target->OnMouseWheel(LOWORD(wp), static_cast<short>(HIWORD(wp)), x, y);
        return 0;
    }
    default:
        // Messages that LNotify::ReachesOnNotify accepts go only to OnNotify and skip default
        // processing altogether.
        if (LNotify::ReachesOnNotify(message))
            return OnNotify(message, wp, lp);
        break;
    }

    // Phase 2: the previous procedure, or the default one.
    LRESULT result = LObjectSub::WindowProc(message, wp, lp);

    // Phase 3: after default processing.
    switch (message) {
    case WM_DESTROY:
        OnDestroy();
        break;
    // OnMove ignores these client coordinates and compares the whole window rectangle with
    // stored_rect_.
    case WM_MOVE:
        OnMove(x, y);
        break;
    case WM_SIZE:
        OnSize(static_cast<UINT>(wp), LOWORD(lp), HIWORD(lp));
        break;
    // On deactivation the presented copy is dropped, and a layered window arms the let-go timer;
    // OnKillFocus learns the toolkit window that gains activation from lp, or null when it is none
    // of ours.
    case WM_ACTIVATE:
        active_ = LOWORD(wp) != WA_INACTIVE;
        if (!active_) {
            presented_.Reset();
            if (IsLayered())
                SetTimer(handle_, kLetGoTimer, kLetGoAfterMs, nullptr);
        }
        if (LOWORD(wp) == WA_INACTIVE)
            OnKillFocus(FromHandle(reinterpret_cast<HWND>(lp)));
        break;
    case WM_SETFOCUS:
        OnSetFocus(FromHandle(reinterpret_cast<HWND>(wp)));
        break;
    // The cursor is set again on every WM_SETCURSOR, and answering 1 keeps the class cursor from
    // replacing it.
    case WM_SETCURSOR:
        SetCursorType(cursor_type_);
        return 1;
    case WM_MOUSEACTIVATE:
        OnMouseActivate(reinterpret_cast<HWND>(wp), LOWORD(lp), HIWORD(lp));
        break;
    // Default processing passes the message up to the parent, so each ancestor lets a point over
    // one of its visible, enabled children pass; only the deepest window under the point runs
    // OnContextMenu.
    case WM_CONTEXTMENU: {
        const POINT pt{x, y};
        for (LWnd* child : children_) {
            HWND ch = child->handle_;
            RECT rc;
            if (IsWindow(ch) && IsWindowVisible(ch) && IsWindowEnabled(ch) && GetWindowRect(ch, &rc) &&
                PtInRect(&rc, pt))
                return result;
        }
        OnContextMenu(reinterpret_cast<HWND>(wp), x, y);
        break;
    }
    case WM_KEYUP:
        OnKeyUp(static_cast<UINT>(wp), LOWORD(lp), HIWORD(lp));
        break;
    case WM_CHAR:
        if (wp == VK_ESCAPE)
            OnEscape();
        break;
    // The let-go timer is handled here and never reaches OnTimer; any other id does.
    case WM_TIMER:
        if (wp == kLetGoTimer) {
            LetGoOfPictures();
            return 0;
        }
        OnTimer(wp);
        break;
    // TrackMouseEvent reports hover or leave only once, so hover_tracking_ stays set until
    // WM_MOUSEHOVER or WM_MOUSELEAVE clears it, and the next move arms it again.
    case WM_MOUSEMOVE:
        if (!hover_tracking_) {
            TRACKMOUSEEVENT tme{sizeof(tme), TME_HOVER | TME_LEAVE, handle_, kHoverTimeMs};
            if (TrackMouseEvent(&tme))
                hover_tracking_ = 1;
        }
        OnMouseMove(wp, x, y);
        break;
    // Capture makes the release come here even when it happens outside the window.
    case WM_LBUTTONDOWN:
        pressed_ = 1;
        SetCapture(handle_);
        OnLButtonDown(wp, x, y);
        break;
    // When another window holds toolkit focus and is still pressed, the release goes to that
    // window, and this one does nothing more with it.
    case WM_LBUTTONUP: {
        LWnd* f = Focused();
        if (f && f != this && f->pressed_)
            return SendMessageW(f->handle_, WM_LBUTTONUP, wp, lp);
        ReleaseCapture();
        OnLButtonUp(wp, x, y);
        if (pressed_) {
            pressed_ = 0;
            // A click needs the release within the tolerance of the press on both axes: pressed at
            // (10,10), released at (12,9) is a click when the tolerance in pixels is at least 2.
            // lpress_ is set by the base OnLButtonDown, so overrides must call it for this check
            // to work.
            if (std::abs(x - lpress_.x) <= Px(click_tolerance_) &&
                std::abs(y - lpress_.y) <= Px(click_tolerance_))
                OnClick(wp, x, y);
        }
        break;
    }
    case WM_LBUTTONDBLCLK:
        OnLButtonDblClk(wp, x, y);
        break;
    case WM_RBUTTONDOWN:
        OnRButtonDown(wp, x, y);
        break;
    case WM_RBUTTONUP:
        OnRButtonUp(wp, x, y);
        break;
    case WM_MOUSEHOVER:
        hover_tracking_ = 0;
        OnMouseHover(wp, x, y);
        break;
    case WM_MOUSELEAVE:
        hover_tracking_ = 0;
        OnMouseLeave();
        break;
    case LNotify::kTray:
        OnTrayNotify(wp, lp);
        break;
    default:
        break;
    }
    return result;
}

// By default nothing is consumed, and the hook lets every message through unchanged.
bool LWnd::PreTranslateMessage(MSG*) {
    return false;
}

// ---------------------------------------------------------------------------------------------
// Focus

LWnd* LWnd::FocusOnPress(int x, int y) {
    // Turns the press into screen coordinates, hit-tests from the top-level window down, and moves
    // toolkit focus to the deepest window hit, telling the previously focused one first. Answers
    // that window, or this one when there is no toolkit top-level window.
    LWnd* top = GetTopLevel();
    if (!top)
        return this;
    POINT pt{x, y};
    ClientToScreen(handle_, &pt);
    LWnd* target = top->HitTest(pt.x, pt.y);
    if (!target)
        return this;
    LWnd* focused = Focused();
    if (target != focused) {
        // The answer of OnKillFocus is not consulted here: focus moves to the hit window either
        // way.
        if (focused)
            focused->OnKillFocus(target);
        target->SetFocusWnd();
    }
    return target;
}

// Children are tried last to first, topmost first; gone, hidden, click-through (WS_EX_TRANSPARENT)
// and disabled children are skipped. The recursion answers the deepest hit, and this window when
// no child holds the point, even a point outside this window.
LWnd* LWnd::HitTest(int x, int y) {
    const POINT pt{x, y};
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        LWnd* child = *it;
        HWND ch = child->handle_;
        if (!IsWindow(ch) || !child->IsShown() || (ExStyleOf(ch) & WS_EX_TRANSPARENT) || !IsWindowEnabled(ch))
            continue;
        RECT rc;
        if (GetWindowRect(ch, &rc) && PtInRect(&rc, pt))
            return child->HitTest(x, y);
    }
    return this;
}

// The registry's focus changes even inside a submenu, where the native focus is left as it is.
void LWnd::SetFocusWnd() {
    Registry().focused = this;
    // Inside a submenu only the toolkit focus moves: activating its window would deactivate the
    // menu chain, and the platform may report that after the press has already been handled.
    if (LWnd* top = GetTopLevel(); top && top->IsSubmenu())
        return;
    SetActiveWindow(handle_);
    SetFocus(handle_);
}

bool LWnd::IsSubmenu() const {
    return false;
}

// Answers false, and passes nothing on, when the window taking focus is a companion. When focus
// sits in a descendant, the notice goes to that descendant: with focus on grandchild G of W,
// W->OnKillFocus(X) returns G->OnKillFocus(X).
bool LWnd::OnKillFocus(LWnd* new_focus) {
    if (new_focus && companions_.count(new_focus))
        return false;
    LWnd* focused = Focused();
    if (focused && focused != this && Contains(focused))
        return focused->OnKillFocus(new_focus);
    return true;
}

// Gives native activation and focus back to whichever window the toolkit last focused.
void LWnd::RestoreFocus() {
    if (LWnd* f = Focused())
        f->SetFocusWnd();
}

// Depth-first over children_; the window does not contain itself.
bool LWnd::Contains(const LWnd* window) const {
    for (const LWnd* child : children_) {
        if (child == window || child->Contains(window))
            return true;
    }
    return false;
}

// Only descendants that exist at the time of the call are added; children created later are not
// companions. A null window is ignored.
void LWnd::AddCompanion(LWnd* window, bool with_descendants) {
    if (!window)
        return;
    companions_.insert(window);
    if (with_descendants) {
        for (LWnd* child : window->children_)
            AddCompanion(child, true);
    }
}

// ---------------------------------------------------------------------------------------------
// Default handlers

void LWnd::RefreshIfOpaque() {
    if (!IsLayered())
        Present();
}
void LWnd::OnMouseMove(WPARAM, int, int) {}
void LWnd::OnRButtonUp(WPARAM, int, int) {}
// Only records the point; no focus or flag change happens on a right press.
void LWnd::OnRButtonDown(WPARAM, int x, int y) {
    rpress_ = POINT{x, y};
}
// While the cursor type shows a move or resize, the flags keep their values from before the drag,
// but lpress_ is always recorded.
void LWnd::OnLButtonDown(WPARAM, int x, int y) {
    if (!IsResizing() && !IsMoving())
        mouse_flags_ |= kMouseLeftDown;
    lpress_ = POINT{x, y};
}
void LWnd::OnLButtonUp(WPARAM, int, int) {
    if (!IsResizing() && !IsMoving())
        mouse_flags_ &= ~kMouseLeftDown;
}
void LWnd::OnMouseHover(WPARAM, int, int) {
    if (!IsResizing() && !IsMoving())
        mouse_flags_ |= kMouseHover;
}
void LWnd::OnLButtonDblClk(WPARAM, int, int) {}
void LWnd::OnClick(WPARAM, int, int) {}
void LWnd::OnMouseLeave() {
    if (!IsMoving() && !IsResizing())
        mouse_flags_ &= ~kMouseHover;
}
void LWnd::OnSetFocus(LWnd*) {}
void LWnd::OnTimer(UINT_PTR) {}
void LWnd::OnTrayNotify(WPARAM, LPARAM) {}
void LWnd::OnKeyUp(UINT, int, int) {}
// Detach puts the previous procedure back and drops the handle from the handle map, so overrides
// should call this base.
void LWnd::OnDestroy() {
    Detach();
}
void LWnd::OnContextMenu(HWND, int, int) {}
void LWnd::OnMouseActivate(HWND, int, int) {}
void LWnd::OnMouseWheel(int, int, int, int) {}
void LWnd::OnEscape() {}
LRESULT LWnd::OnNotify(UINT, WPARAM, LPARAM) {
    return 0;
}
void LWnd::SaveRect() {}
// Relies on the four sizing cursor types lying in one range from kCursorSizeWE to kCursorSizeNESW;
// the cursor type also serves as the drag state.
bool LWnd::IsResizing() {
    return cursor_type_ >= kCursorSizeWE && cursor_type_ <= kCursorSizeNESW;
}
bool LWnd::IsMoving() {
    return cursor_type_ == kCursorMove;
}
void LWnd::Enable(bool enable) {
    EnableWindow(handle_, enable ? TRUE : FALSE);
}

// System cursors from LoadCursorW are shared, so the previous handle needs no freeing.
void LWnd::SetCursorType(int type) {
    cursor_type_ = type;
    cursor_ = LoadCursorW(nullptr, SystemCursorOf(type));
    SetCursor(cursor_);
}

// The command is recorded even if ShowWindow does nothing visible; the answer is ShowWindow's own,
// which tells whether the window was visible before the call.
bool LWnd::Show(int command) {
    show_state_ = command;
    return ShowWindow(handle_, command) != FALSE;
}

// A child shown with SW_SHOW inside a parent not yet shown still counts as shown, so Compose
// paints it into the parent's picture before the parent appears.
bool LWnd::IsShown() const {
    if (IsWindowVisible(handle_))
        return true;
    return std::find(std::begin(kShownCommands), std::end(kShownCommands), show_state_) !=
           std::end(kShownCommands);
}

void LWnd::ShowAndRefresh() {
    Show(SW_SHOW);
    Refresh();
}

// ---------------------------------------------------------------------------------------------
// Geometry and tree

RECT LWnd::ClientRect() const {
    RECT rc{};
    GetClientRect(handle_, &rc);
    return rc;
}

// Client size turned into 96-DPI units by Units; left and top are always 0.
RECT LWnd::ClientRectUnits() const {
    const RECT rc = ClientRect();
    return RECT{0, 0, Units(static_cast<int>(rc.right)), Units(static_cast<int>(rc.bottom))};
}

RECT LWnd::WindowRect() const {
    RECT rc{};
    GetWindowRect(handle_, &rc);
    return rc;
}

// Climbs while windows are children; a popup ends the climb even when it has a parent. Null when
// the window reached is not registered, or the handle is null.
LWnd* LWnd::GetTopLevel() {
    HWND h = handle_;
    while (h) {
        const LONG style = StyleOf(h);
        if ((style & WS_POPUP) || !(style & WS_CHILD))
            return FromHandle(h);
        HWND parent = GetParent(h);
        if (!parent)
            return FromHandle(h);
        h = parent;
    }
    return nullptr;
}

// Climbs only through WS_CHILD windows and tests the window reached, so every descendant of a
// layered window counts as layered too.
bool LWnd::IsLayered() const {
    HWND h = handle_;
    while (h && (StyleOf(h) & WS_CHILD)) {
        HWND parent = GetParent(h);
        if (!parent)
            break;
        h = parent;
    }
    return h && (ExStyleOf(h) & WS_EX_LAYERED);
}

LWnd* LWnd::GetParentWnd() const {
    if (!(StyleOf(handle_) & WS_CHILD))
        return nullptr;
    return FromHandle(GetParent(handle_));
}

// Without a toolkit parent only the kill notice is sent, and the registry's focused window stays
// as it was.
void LWnd::GiveFocusToParent() {
    if (LWnd* parent = GetParentWnd()) {
        OnKillFocus(parent);
        parent->SetFocusWnd();
    } else {
        OnKillFocus(nullptr);
    }
}

// Bounding rectangle of all monitors; it starts at negative coordinates when a monitor lies left
// of or above the primary one, for example left -1920.
RECT VirtualScreenRect() {
    const int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return RECT{x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN), y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

// Centres on the work area, which leaves out the taskbar. A work area 0 to 1920 wide with an
// 800-wide window gives x = (1920 - 800) / 2 = 560; a window wider than the work area gets a
// smaller x than the area's left edge. If GetMonitorInfoW fails, the window stays where it is.
void LWnd::CenterOnCursorMonitor() {
    POINT cursor{};
    GetCursorPos(&cursor);
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    if (!GetMonitorInfoW(MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST), &mi))
        return;
    const RECT wr = WindowRect();
    const RECT& work = mi.rcWork;
    const int x = work.left + ((work.right - work.left) - (wr.right - wr.left)) / 2;
    const int y = work.top + ((work.bottom - work.top) - (wr.bottom - wr.top)) / 2;
    SetWindowPos(handle_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

// Every descendant re-reads its current rectangle, so later WM_MOVE and WM_SIZE compare against
// fresh values; this window's own stored_rect_ is left unchanged.
void LWnd::RefreshStoredRects() {
    for (LWnd* child : children_) {
        child->stored_rect_ = child->WindowRect();
        child->RefreshStoredRects();
    }
}

// ---------------------------------------------------------------------------------------------
// Subscriptions

void LWnd::Subscribe(UINT code, HWND handle) {
    subscriptions_.emplace(code, handle);
}

// False when nothing is subscribed; otherwise true only if every subscriber answered nonzero. The
// send comes before && all, so every subscriber still receives the message after one has answered
// zero.
bool LWnd::SendToSubscribers(UINT code, WPARAM wp, LPARAM lp) {
    auto [first, last] = subscriptions_.equal_range(code);
    if (first == last)
        return false;
    bool all = true;
    for (auto it = first; it != last; ++it)
        all = SendMessageW(it->second, code, wp, lp) != 0 && all;
    return all;
}

// Posted without waiting; a failed post is not reported.
void LWnd::PostToSubscribers(UINT code, WPARAM wp, LPARAM lp) {
    auto [first, last] = subscriptions_.equal_range(code);
    for (auto it = first; it != last; ++it)
        PostMessageW(it->second, code, wp, lp);
}

// ---------------------------------------------------------------------------------------------
// Move and size

void LWnd::OnMove(int, int) {
    // When the size changed too, stored_rect_ is left for OnSize to notice and redraw; here only
    // the spot left behind in the parent is mended. A top-level window has no parent picture, so a
    // plain move only refreshes stored rectangles. Example: a child moving from (10,10,60,40) to
    // (20,10,70,40) has (10,10,70,40) redrawn once.
    const RECT now = WindowRect();
    if (SameRect(now, stored_rect_))
        return;
    const RECT old = stored_rect_;
    const bool same_size =
        now.right - now.left == old.right - old.left && now.bottom - now.top == old.bottom - old.top;
    LWnd* parent = (StyleOf(handle_) & WS_CHILD) ? GetParentWnd() : nullptr;
    if (!same_size) {
        // The new size is drawn by OnSize; only the place left behind is redrawn here.
        if (parent)
            parent->RedrawScreenRect(old.left, old.top, old.right, old.bottom);
        return;
    }
    stored_rect_ = now;
    RefreshStoredRects();
    if (parent) {
        // Both the place left behind and the new place change in the parent's picture.
        const RECT both = Union(old, now);
        if (parent->RedrawScreenRect(both.left, both.top, both.right, both.bottom))
            parent->Present();
    }
}

// Answers false when nothing changed. dx and dy catch a growth at the left or top: dragging the
// left edge from 100 to 80 gives dx = 20, and each child moves 20 pixels right in client
// coordinates, which keeps it still on the screen.
bool LWnd::OnSize(UINT, int, int) {
    const RECT now = WindowRect();
    if (SameRect(now, stored_rect_))
        return false;
    const RECT old = stored_rect_;
    stored_rect_ = now;
    const int dx = old.left - now.left, dy = old.top - now.top;
    if (dx != 0 || dy != 0) {
        // Children keep their place on the screen while the window grows or shrinks at its left or top.
        for (LWnd* child : children_) {
            HWND ch = child->handle_;
            if (!IsWindow(ch) || !(StyleOf(ch) & WS_CHILD))
                continue;
            RECT rc;
            GetWindowRect(ch, &rc);
            MapWindowPoints(nullptr, handle_, reinterpret_cast<POINT*>(&rc), 2);
            MoveWindow(ch, rc.left + dx, rc.top + dy, rc.right - rc.left, rc.bottom - rc.top, FALSE);
        }
    }
    // Only top-level windows keep a back buffer; a child draws into its top-level window's.
    if (!(StyleOf(handle_) & WS_CHILD))
        CreateBackBuffer();
    const RECT both = Union(old, now);
    if (!IsEmpty(both) && RedrawScreenRect(both.left, both.top, both.right, both.bottom))
        Present();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Painting

void LWnd::CreateBackBuffer() {
    if (StyleOf(handle_) & WS_CHILD)
        return;
    const RECT rc = ClientRect();
    back_buffer_ = CreateSurface(handle_, rc.right - rc.left, rc.bottom - rc.top, 0);
    screen_stale_ = true;
}

// The default picture is a fresh surface of the client size, with nothing drawn into it;
// subclasses override this to draw.
LSurface LWnd::RenderContent() {
    const RECT rc = ClientRect();
    return CreateSurface(handle_, rc.right, rc.bottom, 0);
}

// An override may answer a picture larger than the cut; origin tells where the picture's top-left
// corner lies in client coordinates, and Compose copies from the offset between the two.
LSurface LWnd::RenderContentRect(const RECT&, POINT& origin) {
    origin = POINT{0, 0};
    return RenderContent();
}

// False lets PresentArea push the back buffer itself; true makes it push a separate presented copy
// instead.
bool LWnd::DecoratesPresent() const {
    return false;
}

void LWnd::OnDpiChanged(int) {}

// Depth first: each child is re-placed for the new DPI before its own children are scaled, and
// OnDpiChanged runs only after the whole subtree is done, with the old value, and only when the
// value really changed.
void LWnd::SetDpiOfTree(int dpi) {
    const int old = dpi_;
    dpi_ = dpi;
    for (LWnd* child : children_) {
        HWND ch = child->handle_;
        if (IsWindow(ch) && (StyleOf(ch) & WS_CHILD)) {
            // The place in 96-DPI units is taken with the old scale before the new one makes pixels of it.
            RECT rc{};
            GetWindowRect(ch, &rc);
            MapWindowPoints(nullptr, handle_, reinterpret_cast<POINT*>(&rc), 2);
            const RECT now = RectToDpi(RectFromDpi(rc, old), dpi);
            // Known beforehand, so the move is not taken for a resize that keeps grandchildren in place.
            RECT screen = now;
            MapWindowPoints(handle_, nullptr, reinterpret_cast<POINT*>(&screen), 2);
            child->stored_rect_ = screen;
            MoveWindow(ch, now.left, now.top, now.right - now.left, now.bottom - now.top, FALSE);
        }
        child->SetDpiOfTree(dpi);
    }
    if (old != dpi)
        OnDpiChanged(old);
}

// Non-positive DPI values are ignored. stored_rect_ takes the suggested corner with the old size,
// so the coming WM_SIZE sees a size change with no shift at the left or top and leaves the already
// placed children where they are; RefreshStoredRects and Refresh run once the batch scope has
// ended.
void LWnd::ApplyDpi(int dpi, const RECT* suggested) {
    if (dpi <= 0)
        return;
    const RECT before = WindowRect();
    {
        const LWndBatch batch(*this);
        SetDpiOfTree(dpi);
        if (suggested && !(StyleOf(handle_) & WS_CHILD)) {
            // The children were placed already: the new rectangle is no resize from the left or top.
            stored_rect_ =
                RECT{suggested->left, suggested->top, suggested->left + (before.right - before.left),
                     suggested->top + (before.bottom - before.top)};
            SetWindowPos(handle_, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    RefreshStoredRects();
    Refresh();
}

// Draws on top of the window's own picture and below its children; cut is in this window's client
// coordinates.
void LWnd::PaintOverContent(LSurface&, const RECT&) {}

bool LWnd::Compose(HWND source, HWND target, LSurface& surface, int left, int top, int right, int bottom,
                   const LWndSet& excluded) {
    // 1. The rectangle in own client coordinates, cut to the client area.
    RECT own{left, top, right, bottom};
    // The requested rectangle arrives in the target's client coordinates.
    MapWindowPoints(target, handle_, reinterpret_cast<POINT*>(&own), 2);
    const RECT client = ClientRect();
    RECT cut;
    // No overlap with the client area is success with the caller's surface left untouched.
    if (!IntersectRect(&cut, &own, &client))
        return true;
    const int w = cut.right - cut.left, h = cut.bottom - cut.top;
    // 2. A work surface of the cut, holding 3. the own picture. A picture of just the cut is the work
    // surface itself.
    LSurface work;
    // When this window itself is excluded it gives a blank work surface, but its children are
    // still composed onto it.
    if (!excluded.count(this)) {
        POINT at{0, 0};
        LSurface picture = RenderContentRect(cut, at);
        if (!picture)
            return false;
        // Where the cut begins inside the picture: with the picture at origin (0,0) and the cut at
        // (30,20)-(130,70), copying starts at (30,20) and covers 100 by 50 when the picture is big
        // enough.
        const int sx = cut.left - at.x, sy = cut.top - at.y;
        if (sx == 0 && sy == 0 && picture.width() == w && picture.height() == h) {
            work = std::move(picture);
        } else {
            work = CreateSurface(handle_, w, h, 0);
            if (!work)
                return false;
            // Clamped to what the picture holds: the part beyond it stays blank, and a picture
            // starting past the cut's corner (negative sx or sy) gives nothing.
            const int bw = std::min(w, picture.width() - sx);
            const int bh = std::min(h, picture.height() - sy);
            if (sx >= 0 && sy >= 0 && bw > 0 && bh > 0 && !work.BlendFrom(picture, 0, 0, sx, sy, bw, bh))
                return false;
        }
        PaintOverContent(work, cut);
    } else {
        work = CreateSurface(handle_, w, h, 0);
        if (!work)
            return false;
    }
    // 4. Back into the target's coordinates.
    MapWindowPoints(handle_, target, reinterpret_cast<POINT*>(&cut), 2);
    // 5. Children from bottom to top.
    for (LWnd* child : children_) {
        // children_ is in bottom-to-top order; excluded, gone, hidden and non-child windows are
        // left out together with their whole subtree.
        if (excluded.count(child) || !IsWindow(child->handle_) || !child->IsShown() ||
            !(StyleOf(child->handle_) & WS_CHILD))
            continue;
        // Each child blends onto the work surface, cut to its own client area; a failure anywhere
        // fails the whole composition.
        if (!child->Compose(source, target, work, cut.left, cut.top, cut.right, cut.bottom, excluded))
            return false;
    }
    // 6. Into the caller's surface; handed over when it would only be copied there.
    const bool fills = cut.left == left && cut.top == top && w == right - left && h == bottom - top;
    // Handing the work surface over spares a copy; that happens only when the cut covers the whole
    // request and the caller's surface is missing, or blank and of the same size.
    if (fills && (!surface || (surface.IsBlank() && surface.width() == w && surface.height() == h))) {
        surface = std::move(work);
        return true;
    }
    if (!surface) {
        // Made at the full requested size, so the parts outside the cut stay as CreateSurface
        // leaves them.
        surface = CreateSurface(handle_, right - left, bottom - top, 0);
        if (!surface)
            return false;
    }
    return surface.BlendFrom(work, cut.left - left, cut.top - top);
}

// Takes screen coordinates and always works on the top-level window. Inside a batch it only marks
// the window dirty and answers false, so callers skip presenting.
bool LWnd::RedrawRect(HWND source, const LWndSet& excluded, int left, int top, int right, int bottom) {
    LWnd* top_level = GetTopLevel();
    if (!top_level)
        return false;
    if (top_level != this)
        return top_level->RedrawRect(source, excluded, left, top, right, bottom);
    if (batch_ > 0) {
        batch_dirty_ = true;
        return false;
    }
    // A back buffer let go (or never made) is composed whole, not just in the part asked for.
    const bool whole = !back_buffer_;
    // A missing back buffer is made and composed whole, whatever part was asked for.
    if (whole)
        CreateBackBuffer();
    if (!back_buffer_)
        return false;
    RECT rc{left, top, right, bottom};
    MapWindowPoints(nullptr, handle_, reinterpret_cast<POINT*>(&rc), 2);
    // Only the part inside the back buffer can change.
    const RECT buffer{0, 0, back_buffer_.width(), back_buffer_.height()};
    if (whole)
        rc = buffer;
    else if (!IntersectRect(&rc, &rc, &buffer))
        return false;
    LSurface work; // made by Compose, of the rectangle's size
    if (!Compose(source, handle_, work, rc.left, rc.top, rc.right, rc.bottom, excluded))
        return false;
    // An empty composition still yields a surface of the rectangle's size, so the area is cleared
    // rather than kept.
    if (!work)
        work = CreateSurface(handle_, rc.right - rc.left, rc.bottom - rc.top, 0);
    if (!work)
        return false;
    // The rectangle is replaced, not blended.
    return BitBlt(back_buffer_.dc(), rc.left, rc.top, work.width(), work.height(), work.dc(), 0, 0,
                  SRCCOPY) != FALSE;
}

// Screen coordinates, with nothing excluded.
bool LWnd::RedrawScreenRect(int left, int top, int right, int bottom) {
    return RedrawRect(handle_, LWndSet{}, left, top, right, bottom);
}

// For a child, only its area in the top-level back buffer is recomposed.
bool LWnd::Redraw() {
    const RECT wr = WindowRect();
    return RedrawRect(handle_, LWndSet{}, wr.left, wr.top, wr.right, wr.bottom);
}

// The area the child covers is recomposed with the child and its whole subtree left out, showing
// what lies beneath; a null child answers false.
bool LWnd::RedrawWithout(LWnd* child) {
    if (!child)
        return false;
    const RECT wr = child->WindowRect();
    return RedrawRect(handle_, LWndSet{child}, wr.left, wr.top, wr.right, wr.bottom);
}

// Blends at (0,0); BackBuffer may compose the buffer first, and when no buffer exists the surface
// is left unchanged.
void LWnd::CopyBackBuffer(LSurface& surface) {
    if (const LSurface& back = BackBuffer())
        surface.BlendFrom(back, 0, 0);
}

// A top-level window composes a buffer it let go before answering; for a child this is its own,
// unused back_buffer_.
const LSurface& LWnd::BackBuffer() {
    if (!back_buffer_ && handle_ && !(StyleOf(handle_) & WS_CHILD))
        Redraw();
    return back_buffer_;
}

bool LWnd::KeepsBackBuffer() const {
    return false;
}

// Killing the timer first makes each arming fire once. Non-layered windows keep their buffer
// because their present path only copies from it and never composes one.
void LWnd::LetGoOfPictures() {
    KillTimer(handle_, kLetGoTimer);
    // Not while a dialog of the window runs: its handler may still hold on to the picture.
    if (active_ || batch_ > 0 || dialogs_open_ > 0 || KeepsBackBuffer() || !IsLayered())
        return;
    presented_.Reset();
    back_buffer_.Reset();
    OnPicturesLetGo();
}

void LWnd::OnPicturesLetGo() {}

// False makes PresentArea rebuild the presented copy whole.
bool LWnd::CopyBackBufferRect(LSurface&, const RECT&) {
    return false;
}

void LWnd::BeginBatch() {
    ++batch_;
}

// Only the outermost end refreshes, and only if something was asked for meanwhile; an end with no
// matching begin is ignored. Example: begin, begin, redraw, end leaves one level open; the last
// end refreshes once.
void LWnd::EndBatch() {
    if (batch_ <= 0 || --batch_ > 0 || !batch_dirty_)
        return;
    batch_dirty_ = false;
    if (handle_ && IsWindow(handle_))
        Refresh();
}

// A top-level window presents with dirty_only false, so its whole picture is pushed.
void LWnd::Present() {
    // A child's picture is a part of its window's: only that part travels.
    PresentArea(handle_, ClientRect(), GetTopLevel() != this);
}

// Nothing is presented when the redraw failed or was held back by a batch.
void LWnd::Refresh() {
    if (Redraw())
        Present();
}

// rect is in source's client coordinates.
void LWnd::PresentRect(HWND source, const RECT& rect) {
    PresentArea(source, rect, true);
}

void LWnd::PresentArea(HWND source, const RECT& rect, bool dirty_only) {
    LWnd* top_level = GetTopLevel();
    if (!top_level)
        return;
    if (top_level != this) {
        top_level->PresentArea(source, rect, dirty_only);
        return;
    }
    if (batch_ > 0) {
        batch_dirty_ = true;
        return;
    }
    if (IsLayered()) {
        // Without the function or while hidden, nothing is pushed; screen_stale_ makes the next
        // push cover the whole window.
        if (!Registry().update_layered || !IsWindowVisible(handle_)) {
            screen_stale_ = true;
            return;
        }
        if (!back_buffer_)
            Redraw(); // let go while the window was idle
        const RECT client = ClientRect();
        RECT dirty = rect;
        MapWindowPoints(source, handle_, reinterpret_cast<POINT*>(&dirty), 2);
        // inside is false when the dirty rectangle misses the client area.
        const bool inside = IntersectRect(&dirty, &dirty, &client) != FALSE;
        const RECT wr = WindowRect();
        SIZE size{wr.right - wr.left, wr.bottom - wr.top};
        // A window of another size than last time is pushed whole: the screen has no pixels for it.
        const bool resized = size.cx != pushed_size_.cx || size.cy != pushed_size_.cy;
        // Example: a 300 by 200 window last pushed at that size, with a child's 10,10-50,30 dirty,
        // sends only that band; once it becomes 320 by 200 the next push is whole.
        if (dirty_only && !screen_stale_ && !resized && !inside)
            return; // nothing of the window changed
        const bool whole = !dirty_only || screen_stale_ || resized || SameRect(dirty, client);
        if (whole)
            active_ = GetActiveWindow() == handle_; // seldom asked; a window made active says so late
        // The back buffer is pushed as it is unless the presented picture adds to it; then a copy.
        HDC source_dc = nullptr;
        // The back buffer is pushed directly only when nothing decorates the present and its size
        // matches the client area; the copy is then dropped.
        if (!DecoratesPresent() && back_buffer_ && back_buffer_.width() == client.right &&
            back_buffer_.height() == client.bottom) {
            presented_.Reset();
            source_dc = back_buffer_.dc();
        } else {
            // The copy is refreshed in part only for a band push, when it still has the client
            // size and CopyBackBufferRect manages; otherwise it is rebuilt from the whole back
            // buffer.
            const bool in_part = !whole && presented_.width() == client.right &&
                                 presented_.height() == client.bottom &&
                                 CopyBackBufferRect(presented_, dirty);
            if (!in_part) {
                presented_ = CreateSurface(handle_, client.right, client.bottom, 0);
                if (!presented_)
                    return;
                CopyBackBuffer(presented_);
            }
            source_dc = presented_.dc();
        }
        POINT pos{wr.left, wr.top};
        POINT origin{0, 0};
        BLENDFUNCTION blend = kSourceOver;
        UPDATELAYEREDWINDOWINFO info{};
        info.cbSize = sizeof(info);
        // A band of a window in place: neither moved nor sized, which spares the system re-placing it
        // and its children.
        info.pptDst = whole ? &pos : nullptr;
        info.psize = whole ? &size : nullptr;
        info.hdcSrc = source_dc;
        info.pptSrc = &origin;
        info.pblend = &blend;
        info.dwFlags = ULW_ALPHA;
        // Only the dirty rectangle travels to the screen; the rest of the window keeps its pixels.
        info.prcDirty = whole ? nullptr : &dirty;
        // A failed push marks the screen stale, so the next one is whole.
        screen_stale_ = UpdateLayeredWindowIndirect(handle_, &info) == FALSE;
        pushed_size_ = size;
        // Inactive windows keep no copy and arm the let-go timer.
        if (!active_) {
            presented_.Reset(); // an inactive window's picture changes seldom: not worth its memory
            SetTimer(handle_, kLetGoTimer, kLetGoAfterMs, nullptr);
        }
        return;
    }
    // Non-layered windows copy the rectangle from the back buffer to the same client coordinates;
    // BitBlt clips whatever lies outside.
    if (!back_buffer_)
        return;
    RECT rc = rect;
    MapWindowPoints(source, handle_, reinterpret_cast<POINT*>(&rc), 2);
    WindowDC dc(handle_);
    if (dc.get())
        BitBlt(dc.get(), rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, back_buffer_.dc(), rc.left,
               rc.top, SRCCOPY);
}

// Hidden windows are skipped. A fresh surface of the window's size, with nothing drawn into it, is
// pushed through the cached UpdateLayeredWindow pointer; the screen is then marked stale, so the
// next present pushes the whole picture again.
void LWnd::ClearLayered() {
    if (!IsWindowVisible(handle_))
        return;
    auto update = Registry().update_layered;
    const RECT wr = WindowRect();
    LSurface surface = CreateSurface(handle_, wr.right - wr.left, wr.bottom - wr.top, 0);
    if (!update || !surface)
        return;
    POINT pos{wr.left, wr.top};
    SIZE size{wr.right - wr.left, wr.bottom - wr.top};
    POINT origin{0, 0};
    BLENDFUNCTION blend = kSourceOver;
    update(handle_, nullptr, &pos, &size, surface.dc(), &origin, 0, &blend, ULW_ALPHA);
    screen_stale_ = true;
}
