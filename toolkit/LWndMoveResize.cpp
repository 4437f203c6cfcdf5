/*
 * Lets the user move and resize a window by dragging its body or edges while only an outline
 * follows the pointer. One layered, click-through popup per process serves as that outline for
 * every instance; g_move_frame_owner records which window last placed it. A press runs the hit
 * test to freeze the sizing edges and captures the mouse. Each move then offsets or reshapes the
 * outline through ShowMoveFrame, which redraws it with DrawMoveFrame. On release the window is
 * moved to the outline's rectangle, its rect is saved, and the outline is hidden.
 */
#include "toolkit/LWndMoveResize.h"

#include "toolkit/Toolkit.h"
#include "toolkit/UiLook.h"

#include <algorithm>

namespace {

// Shared by all instances; null until the first OnCreate succeeds in making it, and every static
// accessor checks it first.
HWND g_move_frame = nullptr;
// Only recorded, never owned: a window compares it with itself before reading or applying the
// outline.
LWnd* g_move_frame_owner = nullptr;

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Registers the class only when it is not already registered, so a second call after the frame was
// destroyed does not fail on a duplicate class. The window is layered so its pixels come from
// UpdateLayeredWindow, transparent so clicks pass through it, and owned by the window with
// kMainWindowId.
bool CreateMoveFrame() {
    HINSTANCE instance = ToolkitInstance();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    if (!GetClassInfoExW(instance, LWndMoveResize::kMoveFrameClass, &wc)) {
        wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = LWndMoveResize::kMoveFrameClass;
        if (!RegisterClassExW(&wc))
            return false;
    }
    g_move_frame = CreateWindowExW(WS_EX_LAYERED | WS_EX_TRANSPARENT, LWndMoveResize::kMoveFrameClass, L"",
                                   WS_POPUP, 0, 0, 0, 0, LWnd::HandleFromId(LWndMoveResize::kMainWindowId),
                                   nullptr, instance, nullptr);
    return g_move_frame != nullptr;
}

} // namespace

LWndMoveResize::LWndMoveResize() {
    SetObjectName(L"LWndMoveResize");
}

HWND LWndMoveResize::MoveFrame() {
    return g_move_frame;
}

bool LWndMoveResize::MoveFrameVisible() {
    return g_move_frame && IsWindowVisible(g_move_frame);
}

RECT LWndMoveResize::MoveFrameRect() {
    RECT rc{};
    if (g_move_frame)
        GetWindowRect(g_move_frame, &rc);
    return rc;
}

LWnd* LWndMoveResize::MoveFrameOwner() {
    return g_move_frame_owner;
}

void LWndMoveResize::HideMoveFrame() {
    if (g_move_frame)
        ShowWindow(g_move_frame, SW_HIDE);
}

bool LWndMoveResize::OnCreate() {
    const bool ok = LWnd::OnCreate();
    // The frame is made by the first instance created and remade if it was destroyed; a failure is
    // ignored because the accessors treat a null frame as hidden.
    if (!g_move_frame || !IsWindow(g_move_frame))
        CreateMoveFrame();
    return ok;
}

int LWndMoveResize::LoadRect() {
    return 0;
}

uint32_t LWndMoveResize::GetFrameColor() {
    return kThemeColor;
}

RECT LWndMoveResize::CurrentOutline() const {
    if (MoveFrameVisible() && g_move_frame_owner == this)
        return MoveFrameRect();
    return WindowRect();
}

// Corners are tested before sides, so a point in both the left and top bands picks both edges.
// With a 5-pixel band and a window spanning x 0..200, y 0..100, the point (3, 3) gives left and
// top and the NW-SE cursor. A point away from every band leaves no edges, which means a move.
void LWndMoveResize::MoveResizeHitTest(int x, int y, const RECT& wr) {
    const POINT pt{x, y};
    // While a drag is active the edges and cursor chosen at the press stay fixed.
    if (drag_active_ || !PtInRect(&wr, pt))
        return;
    sizing_edges_ = 0;
    int cursor = kCursorNormal;
    if (edges_enabled_) {
        const int e = Px(edge_width_);
        const bool left = x < wr.left + e, right = x >= wr.right - e;
        const bool top = y < wr.top + e, bottom = y >= wr.bottom - e;
        if ((left && top) || (right && bottom)) {
            sizing_edges_ = left ? kEdgeLeft | kEdgeTop : kEdgeRight | kEdgeBottom;
            cursor = kCursorSizeNWSE;
        } else if ((right && top) || (left && bottom)) {
            sizing_edges_ = right ? kEdgeRight | kEdgeTop : kEdgeLeft | kEdgeBottom;
            cursor = kCursorSizeNESW;
        } else if (left || right) {
            sizing_edges_ = left ? kEdgeLeft : kEdgeRight;
            cursor = kCursorSizeWE;
        } else if (top || bottom) {
            sizing_edges_ = top ? kEdgeTop : kEdgeBottom;
            cursor = kCursorSizeNS;
        }
    }
    SetCursorType(cursor);
}

void LWndMoveResize::OnMouseHover(WPARAM keys, int x, int y) {
    LWnd::OnMouseHover(keys, x, y);
    // While the button is down the press's edges stay, so hover does not retest. Client
    // coordinates are turned into screen coordinates because WindowRect is in screen coordinates.
    if (!pressed_) {
        POINT pt{x, y};
        ClientToScreen(handle_, &pt);
        MoveResizeHitTest(pt.x, pt.y, WindowRect());
    }
}

void LWndMoveResize::OnLButtonDown(WPARAM keys, int x, int y) {
    LWnd::OnLButtonDown(keys, x, y);
    if (!dragging_enabled_)
        return;
    POINT pt{x, y};
    ClientToScreen(handle_, &pt);
    drag_point_ = pt;
    // Capture keeps move and release messages coming when the pointer leaves the window mid-drag.
    SetCapture(handle_);
    // Cleared so the hit test runs for this press, then set so later hovers and moves cannot
    // change the edges.
    drag_active_ = false;
    MoveResizeHitTest(pt.x, pt.y, WindowRect());
    drag_active_ = true;
}

RECT LWndMoveResize::GetDragBounds() {
    RECT bounds{};
    // A child is kept within its parent's window rect, a top-level window within the virtual
    // screen; the one-pixel shrink keeps the pointer inside that area.
    if (LWnd* parent = (GetWindowLongW(handle_, GWL_STYLE) & WS_CHILD) ? GetParentWnd() : nullptr) {
        bounds = parent->WindowRect();
    } else {
        bounds = VirtualScreenRect();
    }
    InflateRect(&bounds, -1, -1);
    return bounds;
}

void LWndMoveResize::OnMouseMove(WPARAM keys, int x, int y) {
    LWnd::OnMouseMove(keys, x, y);
    if (!dragging_enabled_ || !pressed_ || Focused() != this)
        return;
    POINT pt{x, y};
    ClientToScreen(handle_, &pt);
    // An unchanged point would give a zero step, so no redraw is done.
    if (pt.x == drag_point_.x && pt.y == drag_point_.y)
        return;
    const RECT bounds = GetDragBounds();
    // An empty bounds rectangle leaves the pointer unclamped.
    if (bounds.right > bounds.left && bounds.bottom > bounds.top) {
        pt.x = std::clamp(pt.x, bounds.left, bounds.right);
        pt.y = std::clamp(pt.y, bounds.top, bounds.bottom);
    }
    if (IsMoving()) {
        // The step is taken from the last handled point, so the outline moves by the increment:
        // from drag point (100, 100) to (110, 95) it shifts 10 right and 5 up.
        RECT rc = CurrentOutline();
        OffsetRect(&rc, pt.x - drag_point_.x, pt.y - drag_point_.y);
        ShowMoveFrame(this, rc);
        drag_point_ = pt;
    } else if (IsResizing()) {
        bool changed = false;
        RECT rc{};
        ResizeStep(pt.x, pt.y, sizing_edges_, changed, rc);
    }
}

// The result's fields are crossed on purpose: left and top hold limits near the opposite edges, so
// a dragged left edge stops one line height short of the right edge. For a window spanning x
// 100..400 with m 20, the left limit is 380 and the right limit 120. The limits come from the
// window, not from the outline.
RECT LWndMoveResize::GetMinSizeRect() {
    const int m = Px(UiLineHeight());
    const RECT wr = WindowRect();
    return RECT{wr.right - m, wr.bottom - m, wr.left + m, wr.top + m};
}

void LWndMoveResize::ResizeStep(int x, int y, int edges, bool& changed, RECT& rect) {
    const RECT limits = GetMinSizeRect();
    const RECT before = CurrentOutline();
    rect = before;
    const int dx = x - drag_point_.x, dy = y - drag_point_.y;
    // An edge stopped by its limit keeps the unapplied movement in the drag point, so it only moves
    // again once the pointer is back where the edge stopped.
    int applied_x = dx, applied_y = dy;
    // Only one horizontal and one vertical edge move; left wins over right and top over bottom if
    // both bits are set.
    if (edges & kEdgeLeft) {
        int edge = rect.left + dx;
        // With the left edge at 370, limit 380 and dx 30, the edge would reach 400, so it stops at
        // 380; applied_x is 10 and 20 of the movement stays pending in the drag point.
        if (dx > 0 && edge > limits.left)
            edge = std::max<int>(rect.left, limits.left);
        applied_x = edge - rect.left;
        rect.left = edge;
    } else if (edges & kEdgeRight) {
        int edge = rect.right + dx;
        if (dx < 0 && edge < limits.right)
            edge = std::min<int>(rect.right, limits.right);
        applied_x = edge - rect.right;
        rect.right = edge;
    }
    if (edges & kEdgeTop) {
        int edge = rect.top + dy;
        if (dy > 0 && edge > limits.top)
            edge = std::max<int>(rect.top, limits.top);
        applied_y = edge - rect.top;
        rect.top = edge;
    } else if (edges & kEdgeBottom) {
        int edge = rect.bottom + dy;
        if (dy < 0 && edge < limits.bottom)
            edge = std::min<int>(rect.bottom, limits.bottom);
        applied_y = edge - rect.bottom;
        rect.bottom = edge;
    }
    drag_point_.x += applied_x;
    drag_point_.y += applied_y;
    // changed is true only when some edge actually moved.
    changed = !SameRect(rect, before);
    ShowMoveFrame(this, rect);
}

LSurface LWndMoveResize::DrawMoveFrame(int left, int top, int right, int bottom) {
    // The surface covers the whole outline; four strips of the line width form the border and the
    // interior is left as the surface was created.
    const int w = right - left, h = bottom - top;
    LSurface s = CreateSurface(handle_, w, h, 0);
    if (!s)
        return s;
    const uint32_t color = GetFrameColor();
    // As thick on the display as the outlined window's own lines.
    const int line = Px(kMoveFrameLine);
    s.FillRect(0, 0, w, line, color);
    s.FillRect(0, h - line, w, line, color);
    s.FillRect(0, 0, line, h, color);
    s.FillRect(w - line, 0, line, h, color);
    return s;
}

void LWndMoveResize::ShowMoveFrame(LWnd* owner, const RECT& rect) {
    if (!g_move_frame)
        return;
    const bool hidden = !IsWindowVisible(g_move_frame);
    // An empty rectangle is not drawn, and a visible frame already at that rectangle is not
    // redrawn, but the owner is updated either way.
    if (rect.right > rect.left && rect.bottom > rect.top && (hidden || !SameRect(rect, MoveFrameRect()))) {
        const int w = rect.right - rect.left, h = rect.bottom - rect.top;
        // No repaint is asked for, as the frame's pixels come from UpdateLayeredWindow.
        MoveWindow(g_move_frame, rect.left, rect.top, w, h, FALSE);
        LSurface frame = DrawMoveFrame(rect.left, rect.top, rect.right, rect.bottom);
        if (frame) {
            POINT pos{rect.left, rect.top}, origin{0, 0};
            SIZE size{w, h};
            // The constant alpha is the colour's top byte, read as ARGB, applied on top of the
            // per-pixel alpha.
            BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(GetFrameColor() >> 24), AC_SRC_ALPHA};
            UpdateLayeredWindow(g_move_frame, nullptr, &pos, &size, frame.dc(), &origin, 0, &blend,
                                ULW_ALPHA);
        }
        // Shown without activation so the dragged window keeps focus, and made topmost so it lies
        // above other windows.
        if (hidden) {
            ShowWindow(g_move_frame, SW_SHOWNOACTIVATE);
            SetWindowPos(g_move_frame, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
    }
    g_move_frame_owner = owner;
}

void LWndMoveResize::OnLButtonUp(WPARAM keys, int x, int y) {
    LWnd::OnLButtonUp(keys, x, y);
    drag_active_ = false;
    if (!dragging_enabled_)
        return;
    ReleaseCapture();
    // The outline is applied only when this window owns it and it differs from the window's rect.
    if (MoveFrameVisible() && g_move_frame_owner == this) {
        RECT rc = MoveFrameRect();
        if (!SameRect(rc, WindowRect())) {
            // The frame is in screen coordinates; a child is moved in its parent's client
            // coordinates, so the rect's two corners are mapped.
            if (GetWindowLongW(handle_, GWL_STYLE) & WS_CHILD)
                MapWindowPoints(nullptr, GetParent(handle_), reinterpret_cast<POINT*>(&rc), 2);
            MoveWindow(handle_, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
            SaveRect();
        }
    }
    // Hidden on every release, including one that changed nothing.
    HideMoveFrame();
}

void LWndMoveResize::OnMouseLeave() {
    LWnd::OnMouseLeave();
    // A drag that leaves the window keeps its outline.
    if (!pressed_ && MoveFrameVisible() && g_move_frame_owner == this)
        HideMoveFrame();
    // Outside a drag the sizing cursor is reset once the pointer leaves.
    if (!pressed_ && cursor_type_ != kCursorNormal)
        SetCursorType(kCursorNormal);
}
