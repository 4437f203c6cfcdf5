// The rich edit's view side: keys, mouse, layout and painting. The model side (editing, undo,
// pictures, files) is in LRichEdit.cpp.
#include "richtext/LRichEdit.h"

#include "base/PerfClock.h"
#include "base/WordBreak.h"
#include "toolkit/LCaret.h"
#include "toolkit/MerlaDraw.h"
#include "richtext/LGlyphEditRow.h"
#include "richtext/LWndPicReszie.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <climits>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <typeinfo>

namespace {

// Ink may reach a little past its row (italic tails, the highlight's extra line): a band is
// composed this much taller on each side.
constexpr int kBandSlack = 4;

bool CtrlDown() {
    // GetKeyState is negative when the key's high bit, meaning down, is set.
    return GetKeyState(VK_CONTROL) < 0;
}

bool ShiftDown() {
    return GetKeyState(VK_SHIFT) < 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Keyboard

bool LRichEdit::PreTranslateMessage(MSG* msg) {
    // Only key presses aimed at this window are taken. A true return consumes the message before
    // translation, so no character message follows it.
    if (!msg || msg->hwnd != handle_ || msg->message != WM_KEYDOWN)
        return false;
    return HandleKey(static_cast<UINT>(msg->wParam));
}

bool LRichEdit::HandleKey(UINT key) {
    const bool ctrl = CtrlDown();
    const bool shift = ShiftDown();
    const int rows = doc_.RowCount();
    // With no rows, only Escape is handled.
    if (rows == 0 && key != VK_ESCAPE)
        return false;
    // VK_PROCESSKEY is a key the input method is processing, so an open composed run is left
    // going.
    if (key != VK_PROCESSKEY)
        EndComposedRun();
    // With Shift a caret move extends the selection from its anchor, the other end.
    const int anchor_row = end_row_, anchor_index = end_index_;
    // moves_caret marks the cases after which Shift puts the anchor back.
    bool moves_caret = false;
    switch (key) {
    case VK_RETURN:
        // Not consumed: translated, the key gives the character message that types the paragraph end.
        OnEnter();
        return false;
    case VK_ESCAPE:
        // Escape also runs the focus-loss handling: the caret is hidden and the field is clamped
        // or redrawn.
        OnEscape();
        OnKillFocus(nullptr);
        return true;
    case VK_END:
    case VK_HOME: {
        ClosePictureFrame();
        // Ctrl goes to the document's start or end; otherwise INT_MAX stands for the end of the
        // caret's row.
        if (ctrl)
            MoveCaretToOffset(key == VK_END ? doc_.GlyphCount() : 0);
        else
            MoveCaret(caret_row_, key == VK_END ? INT_MAX : 0, false);
        const RECT c = CaretRect(caret_row_, caret_index_);
        // This column and line, in client coordinates, are what Up, Down and the page keys aim for
        // next.
        preferred_x_ = c.left - scroll_x_;
        preferred_y_ = (c.top + c.bottom) / 2 - scroll_y_;
        moves_caret = true;
        break;
    }
    case VK_LEFT:
    case VK_RIGHT: {
        ClosePictureFrame();
        moves_caret = true;
        // Ctrl moves by word starts found in WordText's units, mapped back to a glyph offset.
        if (ctrl) {
            std::vector<int> starts;
            const std::wstring text = WordText(starts);
            const size_t unit = static_cast<size_t>(starts[static_cast<size_t>(CaretOffset())]);
            const size_t to = key == VK_LEFT ? PreviousWordStart(text, unit) : NextWordStart(text, unit);
            MoveCaretToOffset(GlyphOffsetOfUnit(starts, static_cast<int>(to)));
            preferred_x_ = CaretRect(caret_row_, caret_index_).left - scroll_x_;
            break;
        }
        LGlyphEditRow* row = doc_.Row(caret_row_);
        // Setting INT_MAX and reading the index back gives the last index the row lets the caret
        // take.
        row->SetCaretIndex(INT_MAX);
        const int last = row->CaretIndex();
        if (key == VK_LEFT) {
            // Left at a row's start goes to the end of the row above, and at the document's start
            // it stays at 0,0. Right mirrors this at the last row's end.
            if (caret_index_ > 0)
                MoveCaret(caret_row_, caret_index_ - 1, true);
            else if (caret_row_ > 0)
                MoveCaret(caret_row_ - 1, INT_MAX, true);
            else
                MoveCaret(0, 0, true);
        } else {
            if (caret_index_ < last)
                MoveCaret(caret_row_, caret_index_ + 1, true);
            else if (caret_row_ + 1 < rows)
                MoveCaret(caret_row_ + 1, 0, true);
            else
                MoveCaret(caret_row_, last, true);
        }
        preferred_x_ = CaretRect(caret_row_, caret_index_).left - scroll_x_;
        break;
    }
    case VK_UP:
    case VK_DOWN: {
        ClosePictureFrame();
        const RECT c = CaretRect(caret_row_, caret_index_);
        // The target line is one arrow step above the caret's top or below its bottom, in document
        // coordinates, and never above the top margin plus one step. preferred_x_ is not updated
        // here, so moving through short rows keeps the column.
        int y = key == VK_UP ? std::max<int>(c.top - Px(kArrowStep), TopMarginPx() + Px(kArrowStep))
                             : c.bottom + Px(kArrowStep);
        preferred_y_ = y - scroll_y_;
        const int row = RowAtY(y);
        const RowHit hit = doc_.Row(row)->HitTest(preferred_x_ + scroll_x_, y, true);
        MoveCaret(row, hit.index, true);
        moves_caret = true;
        break;
    }
    case VK_PRIOR:
    case VK_NEXT: {
        // The caret and the view both move by the visible height.
        ClosePictureFrame();
        // page is the visible height with the key's sign; the view is clamped to the content.
        const int page = std::max(visible_height_, 1) * (key == VK_NEXT ? 1 : -1);
        const int before = scroll_y_;
        scroll_y_ = std::clamp(scroll_y_ + page, 0, std::max(content_height_ - visible_height_, 0));
        // The row whose top is nearest a page away from the caret row's top, one wholly in view
        // first: a page down and a page up come back to the same row.
        const RECT rc = ClientRect();
        auto top_of = [&](int r) { return static_cast<int>(doc_.Row(r)->SlotTop()); };
        auto in_view = [&](int r) {
            return top_of(r) - scroll_y_ >= TopMarginPx() &&
                   top_of(r) + doc_.Row(r)->GetHeight() - scroll_y_ <= rc.bottom - BottomMarginPx();
        };
        // With the view already at the document's end the caret goes the whole way.
        const int target = before == scroll_y_ ? (page < 0 ? 0 : content_height_ + TopMarginPx())
                                               : top_of(caret_row_) + page;
        // Example: with the caret row's top at 40 and a page of 100, the target is 140. The row at
        // 140 and its two neighbours are compared: a row wholly in view beats one that is not, and
        // among equals the top nearest 140 wins.
        const int nearest = RowAtY(std::max(target, 0));
        int row = nearest;
        for (int r = std::max(nearest - 1, 0); r <= std::min(nearest + 1, rows - 1); ++r) {
            const bool better_view = in_view(r) && !in_view(row);
            const bool same_view = in_view(r) == in_view(row);
            if (better_view || (same_view && std::abs(top_of(r) - target) < std::abs(top_of(row) - target)))
                row = r;
        }
        // The hit is taken at the remembered column, at the chosen row's vertical middle.
        const RowHit hit = doc_.Row(row)->HitTest(preferred_x_ + scroll_x_,
                                                  top_of(row) + doc_.Row(row)->GetHeight() / 2, true);
        const int y = top_of(row);
        MoveCaret(row, hit.index, true);
        preferred_y_ = y - scroll_y_;
        moves_caret = true;
        break;
    }
    case VK_BACK:
        if (!ctrl)
            return false; // the character message removes one glyph
        // Ctrl+Backspace is consumed even when read-only, so no character message follows it.
        if (!read_only_)
            DeleteWord(false);
        return true;
    case VK_DELETE:
        // Delete is consumed in all cases; it deletes only when the edit is editable.
        if (!read_only_) {
            if (ctrl)
                DeleteWord(true);
            else
                DeleteKey();
        }
        return true;
    case VK_F5: {
        if (read_only_)
            return true;
        SYSTEMTIME t;
        GetLocalTime(&t);
        wchar_t stamp[64];
        // The stamp is local time as hour:minutes year-month-day, well inside the 64-character
        // buffer.
        swprintf(stamp, 64, L"%d:%02d %04d-%02d-%02d", t.wHour, t.wMinute, t.wYear, t.wMonth, t.wDay);
        ClosePictureFrame();
        // After the switch, the caret is scrolled into view and the edit is composed for this
        // insertion as for any other handled key.
        InsertText(stamp, caret_row_, caret_index_, true);
        OnChanged();
        break;
    }
    default:
        if (!ctrl)
            return false;
        // Ctrl letter shortcuts; any other Ctrl key is left unhandled.
        switch (key) {
        case 'A':
            SelectAll();
            HideCaret();
            break;
        case 'B':
            ApplyStyle(Gdiplus::FontStyleBold);
            break;
        case 'I':
            ApplyStyle(Gdiplus::FontStyleItalic);
            break;
        case 'U':
            ApplyStyle(Gdiplus::FontStyleUnderline);
            break;
        case 'K':
            ApplyStyle(Gdiplus::FontStyleStrikeout);
            break;
        case 'C':
            // Copy, cut and paste are sent as messages, so they take the same path through
            // WindowProc as those messages from anywhere else.
            SendMessageW(handle_, WM_COPY, 0, 0);
            break;
        case 'X':
        case 'V':
            // Cut and paste are not sent at all when read-only.
            if (!read_only_)
                SendMessageW(handle_, key == 'X' ? WM_CUT : WM_PASTE, 0, 0);
            break;
        case 'Y':
            Redo();
            break;
        case 'Z':
            Undo();
            break;
        default:
            return false;
        }
        break;
    }
    // Shift puts the anchor back where it was before the move, so the selection runs from it to
    // the caret's new place.
    if (moves_caret && shift) {
        end_row_ = anchor_row;
        end_index_ = anchor_index;
    }
    // After every handled key, the caret is scrolled into view and shown only without a selection.
    // Then the edit is composed, the caret's leftover area repainted, and the input method moved
    // to the caret.
    EnsureCaretVisible();
    // The caret is composed with the rest of the edit.
    if (HasSelection())
        HideCaret(false);
    else
        ShowCaret(false);
    Refresh();
    if (caret_)
        caret_->Repaint();
    PlaceInputMethod();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Messages and mouse

LRESULT LRichEdit::WindowProc(UINT message, WPARAM wp, LPARAM lp) {
    // The input method's messages come first; only those it does not take fall through.
    if (LRESULT result = 0; HandleInputMethod(message, wp, lp, result))
        return result;
    switch (message) {
    case WM_MOUSEWHEEL:
        // The edit the wheel reached scrolls itself, or hands the wheel on at its end.
        OnMouseWheel(GET_KEYSTATE_WPARAM(wp), GET_WHEEL_DELTA_WPARAM(wp), GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        return 0;
    case WM_CHAR:
        TypeChar(static_cast<wchar_t>(wp));
        return 0;
    // PreTranslateMessage has already run HandleKey for Enter, so skipping it here keeps OnEnter
    // from running twice.
    case WM_KEYDOWN:
        // Keys come through PreTranslateMessage; Enter, which that does not consume, arrives here too.
        if (wp != VK_RETURN && HandleKey(static_cast<UINT>(wp)))
            return 0;
        break;
    case WM_COPY:
    case WM_CUT:
        // Copy tells a cut from a copy by the message.
        Copy(message);
        return 0;
    case WM_PASTE:
        Paste();
        return 0;
    case LWndPicReszie::kPictureResized:
        ReplacePicture(static_cast<int>(wp), static_cast<int>(lp));
        return 1;
    case LWndPicReszie::kPicturePressed:
        ClosePictureFrame();
        // The point in lp places the caret where the picture frame was pressed.
        CaretFromPoint(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        Refresh();
        ShowCaret();
        return 1;
    default:
        break;
    }
    return LWndMoveResize::WindowProc(message, wp, lp);
}

LRESULT LRichEdit::OnNotify(UINT message, WPARAM wp, LPARAM lp) {
    // Rows changing height: the layout after every edit places all rows again.
    if (message == RowHeightChanged)
        return 1;
    return LWndMoveResize::OnNotify(message, wp, lp);
}

void LRichEdit::MoveResizeHitTest(int x, int y, const RECT& window_rect) {
    LWndMoveResize::MoveResizeHitTest(x, y, window_rect);
    // The text cursor is set only where the base class left the normal cursor: not over a sizing
    // edge and not during a drag.
    if (!drag_active_ && sizing_edges_ == 0 && cursor_type_ == kCursorNormal)
        SetCursorType(kCursorText);
}

void LRichEdit::OnLButtonDown(WPARAM keys, int x, int y) {
    // A press that starts a move or resize is left to the base class.
    LWndMoveResize::OnLButtonDown(keys, x, y);
    if (IsResizing() || IsMoving() || doc_.RowCount() == 0)
        return;
    EndComposedRun();
    // An open menu whose id the edit holds is hidden on the press.
    if (const int menu = GetMenuId()) {
        if (LWnd* open = LWnd::FromId(menu))
            open->Show(SW_HIDE);
    }
    ClosePictureFrame();
    // A press soon after a double click, where it was, is the third click: the paragraph.
    const bool third = dblclk_pending_ && GetTickCount() - dblclk_tick_ <= GetDoubleClickTime() &&
                       std::abs(x - dblclk_point_.x) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
                       std::abs(y - dblclk_point_.y) <= GetSystemMetrics(SM_CYDOUBLECLK);
    // The pending flag is cleared on every press, so a fourth press starts over. The tick
    // difference above is unsigned, so it stays right across the counter's wrap.
    dblclk_pending_ = false;
    if (third) {
        SelectAround(x, y, true);
        return;
    }
    // A redraw is needed only when this press removes a selection or makes one, not for a plain
    // caret move.
    const bool had_selection = HasSelection();
    // The old anchor is read before MoveCaret can change it.
    const int anchor_row = end_row_, anchor_index = end_index_;
    const int row = RowAtY(y + scroll_y_);
    const RowHit hit = doc_.Row(row)->HitTest(x + scroll_x_, y + scroll_y_, true);
    MoveCaret(row, hit.index, false);
    TakeAttributesAt(caret_row_, caret_index_);
    if (keys & MK_SHIFT) {
        // Shift+click extends from the anchor: the press end follows the pointer from here on.
        caret_row_ = anchor_row;
        caret_index_ = anchor_index;
    }
    HideCaret();
    // From here on the drag moves end_row_/end_index_ while the caret holds the pressed end;
    // drag_point_ feeds the scroll timer.
    selecting_ = true;
    drag_point_ = POINT{x, y};
    if (had_selection || HasSelection())
        Refresh();
}

void LRichEdit::OnMouseMove(WPARAM keys, int x, int y) {
    LWndMoveResize::OnMouseMove(keys, x, y);
    // Moves count only during a selecting press with the left button still down.
    if (!selecting_ || !(keys & MK_LBUTTON) || doc_.RowCount() == 0)
        return;
    drag_point_ = POINT{x, y};
    DragScroll(x, y);
}

void LRichEdit::OnLButtonUp(WPARAM keys, int x, int y) {
    LWndMoveResize::OnLButtonUp(keys, x, y);
    if (!selecting_)
        return;
    selecting_ = false;
    // The release stops the drag's scroll timer.
    if (handle_)
        KillTimer(handle_, kDragScrollTimer);
    preferred_x_ = x;
    preferred_y_ = y;
    if (!HasSelection()) {
        // A click without a selection puts the caret at the point or selects a picture there; the
        // caret shows only when no picture was selected.
        CaretFromPoint(x, y);
        if (!SelectPictureAt(caret_row_, x, y))
            ShowCaret();
    } else {
        // The end the pointer moved is where Shift and the arrows go on from.
        std::swap(caret_row_, end_row_);
        std::swap(caret_index_, end_index_);
    }
}

void LRichEdit::OnRButtonDown(WPARAM keys, int x, int y) {
    LWndMoveResize::OnRButtonDown(keys, x, y);
    // A right click moves the caret only when nothing is selected, so a selection is left as it
    // is.
    if (!HasSelection())
        CaretFromPoint(x, y);
}

void LRichEdit::OnRButtonUp(WPARAM keys, int x, int y) {
    LWndMoveResize::OnRButtonUp(keys, x, y);
    if (!HasSelection()) {
        CaretFromPoint(x, y);
        ShowCaret();
    }
}

void LRichEdit::PaintOverContent(LSurface& work, const RECT& cut) {
    // The caret is drawn into each composed surface, clipped to the part being composed.
    if (caret_)
        caret_->PaintInto(work, cut);
}

bool LRichEdit::OnKillFocus(LWnd* new_focus) {
    // Focus moving to the picture frame skips the loss handling: the caret and selection stay as
    // they are.
    if (new_focus && frame_ && new_focus == frame_.get())
        return false;
    const bool result = LWndMoveResize::OnKillFocus(new_focus);
    HideCaret();
    if (numeric_)
        NumericClamp();
    else
        Refresh(); // the selection takes its unfocused colour
    return result;
}

void LRichEdit::OnMove(int x, int y) {
    LWndMoveResize::OnMove(x, y);
    // A move closes the picture frame and puts a shown caret's window at the caret's new place.
    ClosePictureFrame();
    if (caret_ && caret_->IsVisible())
        PlaceCaretWindow(caret_row_, caret_index_);
}

bool LRichEdit::OnSize(UINT type, int width, int height) {
    const bool changed = LWndMoveResize::OnSize(type, width, height);
    // The visible text area is the client size less padding, indent and margins; it bounds the
    // scroll positions.
    visible_width_ = width - LeftPaddingPx() - doc_.TextIndentPx();
    visible_height_ = height - TopMarginPx() - BottomMarginPx();
    // The surface is grown before Reflow, whose repaint draws the rows onto it.
    GrowSurface(width, height);
    Reflow();
    Refresh();
    return changed;
}

void LRichEdit::OnDpiChanged(int old_dpi) {
    LWndMoveResize::OnDpiChanged(old_dpi);
    ClosePictureFrame();
    doc_.SetDpi(Dpi());
    // Only password edits refit their glyphs.
    for (int r = 0; password_ && r < doc_.RowCount(); ++r) {
        for (LGlyph* g : doc_.Row(r)->Children())
            FitPasswordBox(g); // measured again in the new font, the box is the password box again
    }
    const RECT rc = ClientRect();
    visible_width_ = rc.right - LeftPaddingPx() - doc_.TextIndentPx();
    visible_height_ = rc.bottom - TopMarginPx() - BottomMarginPx();
    // Every row is drawn again at the new DPI.
    ForgetPaintedRows();
    Reflow();
    if (caret_ && caret_->IsVisible())
        PlaceCaretWindow(caret_row_, caret_index_);
    Refresh();
}

// ---------------------------------------------------------------------------------------------
// Layout and painting

void LRichEdit::GrowSurface(int width, int height) {
    const int old_width = doc_.Surface().width();
    // Both sides are at least 1 pixel.
    doc_.GrowSurface(std::max(width, 1), std::max(height, 1));
    // Rows painted on a narrower surface were cut at its edge: they are drawn again.
    if (doc_.Surface().width() != old_width)
        ForgetPaintedRows();
}

bool LRichEdit::Reflow() {
    // Caret and anchor are kept as offsets across the layout, because rows are wrapped anew and a
    // row and index would point elsewhere afterwards.
    const int caret = CaretOffset(), anchor = doc_.PositionToOffset(end_row_, end_index_);
    WrapRule rule;
    rule.wrap = wrap_;
    if (handle_) {
        RECT wr = WindowRect();
        HWND parent = GetParent(handle_);
        // A child window's rectangle is mapped into its parent's client coordinates; a top-level
        // one is moved to start at 0.
        if (parent && (GetWindowLongW(handle_, GWL_STYLE) & WS_CHILD))
            MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&wr), 2);
        else
            OffsetRect(&wr, -wr.left, -wr.top);
        // Example: a child at x 50..250 with left padding 4, indent 2 and right padding 6 wraps
        // from 56 to 244; with fixed_width_ the limit is 250.
        rule.origin = LeftPaddingPx() + doc_.TextIndentPx() + wr.left;
        // Wrapped text stays inside the box's visible width, right padding kept: wrapping at the
        // parent's edge cut the last glyphs off at a narrower box's edge.
        rule.limit = fixed_width_ ? wr.right : wr.right - RightPaddingPx();
    } else {
        // Without a window there is no width to wrap to.
        rule.wrap = false;
    }
    // AfterEdit sets keep_untouched_ to its typed flag around this call and resets it afterwards.
    doc_.Reflow(rule, keep_untouched_);
    SetSelection(anchor, caret);
    UpdateContentWidth();
    UpdateContentHeight();
    // Scroll positions are clamped to the new content size.
    scroll_x_ = std::clamp(scroll_x_, 0, std::max(content_width_ - visible_width_, 0));
    scroll_y_ = std::clamp(scroll_y_, 0, std::max(content_height_ - visible_height_, 0));
    RepaintSurface();
    // True when any row was drawn again.
    return rows_repainted_ > 0;
}

void LRichEdit::UpdateContentWidth() {
    int widest = 0;
    for (int r = 0; r < doc_.RowCount(); ++r)
        widest = std::max(widest, doc_.Row(r)->ContentWidth());
    content_width_ = widest;
}

void LRichEdit::UpdateContentHeight() {
    content_height_ = doc_.ContentHeight();
}

void LRichEdit::AfterEdit(bool typed) {
    double t = PerfNowMs();
    // keep_untouched_ is reset right after this reflow, so later layouts, after a resize for one,
    // treat every row.
    keep_untouched_ = typed;
    Reflow();
    keep_untouched_ = false;
    // Each step's time is kept in edit_times_.
    edit_times_.reflow = PerfNowMs() - t;
    EnsureCaretVisible();
    t = PerfNowMs();
    // The caret's old and new places join the band of changed rows: one composition, one push.
    if (HasSelection())
        HideCaret(false);
    else
        ShowCaret(false);
    edit_times_.caret = PerfNowMs() - t;
    RefreshChanged();
    if (caret_)
        caret_->Repaint(); // whatever the band did not take
}

void LRichEdit::Refresh() {
    // Nothing is composed for a hidden or windowless edit.
    if (!handle_ || !IsShown())
        return;
    const double t = PerfNowMs();
    const bool redrawn = Redraw();
    const double composed = PerfNowMs();
    // Only a composition that produced something is presented; only then is the shown view noted
    // and the caret's dirty area dropped.
    if (redrawn) {
        Present();
        NoteShownView();
        if (caret_)
            caret_->TakeDirty(); // composed with the rest
    }
    edit_times_.compose = composed - t;
    edit_times_.present = PerfNowMs() - composed;
    edit_times_.band_height = ClientRect().bottom;
}

void LRichEdit::NoteShownView() {
    shown_.valid = true;
    shown_.scroll_x = scroll_x_;
    shown_.scroll_y = scroll_y_;
    shown_.alpha = GetAlpha();
    shown_.selection = HasSelection();
    shown_.client = ClientRect();
    // The whole view was just shown, so no band of changed rows is left.
    changed_top_ = changed_bottom_ = 0;
}

void LRichEdit::RefreshChanged() {
    if (!handle_ || !IsShown())
        return;
    const RECT rc = ClientRect();
    // The band path is taken only when the last shown view matches the present one in scroll,
    // alpha and client size, and there was no selection then and is none now. Otherwise the whole
    // edit is composed.
    const bool same_view = shown_.valid && shown_.scroll_x == scroll_x_ && shown_.scroll_y == scroll_y_ &&
                           shown_.alpha == GetAlpha() && !shown_.selection && !HasSelection() &&
                           EqualRect(&shown_.client, &rc);
    if (!same_view) {
        Refresh();
        return;
    }
    const double t = PerfNowMs();
    RECT band{0, 0, rc.right, 0};
    if (changed_bottom_ > changed_top_) {
        // The changed range is in surface coordinates; minus the scroll and widened by kBandSlack
        // it becomes client rows. Example: changed 200..220 with scroll 150 and a slack of 4 px
        // gives a band of 46..74.
        band.top = std::max<int>(changed_top_ - scroll_y_ - Px(kBandSlack), 0);
        band.bottom = std::min<int>(changed_bottom_ - scroll_y_ + Px(kBandSlack), rc.bottom);
    }
    changed_top_ = changed_bottom_ = 0;
    if (caret_) {
        // The caret's dirty area, clipped to the client, joins the band or becomes the band alone.
        RECT caret = caret_->TakeDirty();
        if (IntersectRect(&caret, &caret, &rc)) {
            if (band.bottom <= band.top)
                band = caret;
            else
                UnionRect(&band, &band, &caret);
        }
    }
    edit_times_.band_height = std::max<int>(band.bottom - band.top, 0);
    if (band.bottom <= band.top) {
        edit_times_.compose = edit_times_.present = 0;
        return; // nothing the edit shows changed
    }
    RECT screen = band;
    // The band is composed in screen coordinates and presented in client coordinates.
    MapWindowPoints(handle_, nullptr, reinterpret_cast<POINT*>(&screen), 2);
    const bool redrawn = RedrawScreenRect(screen.left, screen.top, screen.right, screen.bottom);
    const double composed = PerfNowMs();
    if (redrawn)
        PresentRect(handle_, band);
    edit_times_.compose = composed - t;
    edit_times_.present = PerfNowMs() - composed;
}

// Rows whose glyphs, place and metrics are what they painted last time keep their pixels (moved
// with one memmove when the row moved); every other row is cleared and drawn again.
void LRichEdit::RepaintSurface() {
    LSurface& s = doc_.MutableSurface();
    rows_repainted_ = 0;
    if (!s)
        return;
    // Pending GDI drawing is flushed before the pixels are written directly.
    GdiFlush();
    const int width = s.width(), height = s.height();
    uint32_t* bits = s.bits();
    // band(y) is the first pixel of pixel row y; each row is width pixels of 4 bytes.
    auto band = [&](int y) { return bits + static_cast<size_t>(y) * static_cast<size_t>(width); };
    // clear zeroes whole pixel rows, clamped to the surface.
    auto clear = [&](int top, int h) {
        top = std::clamp(top, 0, height);
        h = std::clamp(h, 0, height - top);
        if (h > 0)
            std::memset(band(top), 0, static_cast<size_t>(h) * static_cast<size_t>(width) * 4);
    };
    // Every pixel row of the surface that changed: rows drawn again, rows moved, the cleared end.
    auto changed = [&](int top, int h) {
        if (h <= 0)
            return;
        // An empty range, with bottom not below top, is replaced; otherwise the range is widened.
        if (changed_bottom_ <= changed_top_) {
            changed_top_ = top;
            changed_bottom_ = top + h;
            return;
        }
        changed_top_ = std::min(changed_top_, top);
        changed_bottom_ = std::max(changed_bottom_, top + h);
    };
    // moves_ and dirty_ are rebuilt on each call.
    moves_.clear();
    dirty_.clear();
    // Only rows in view are drawn or moved now; the rest (a long paragraph wrapping anew below the
    // view) when they come into it.
    const int view_top = scroll_y_, view_bottom = scroll_y_ + (handle_ ? ClientRect().bottom : 0);
    auto in_view = [&](int top, int h) { return top < view_bottom && top + h > view_top; };
    int bottom = 0;
    for (int r = 0; r < doc_.RowCount(); ++r) {
        LGlyphEditRow* row = doc_.Row(r);
        const int top = static_cast<int>(row->SlotTop()), h = row->GetHeight();
        const int x = static_cast<int>(row->Box().X), baseline = row->GetAscent();
        bottom = std::max(bottom, top + h);
        const int text_top = static_cast<int>(row->Box().Y);
        LGlyphEditRow::PaintRecord& p = row->Painted();
        // in_place means painted under the current paint mark at the same height, x and baseline.
        const bool in_place = p.mark == paint_mark_ && p.height == h && p.x == x && p.baseline == baseline;
        bool intact = in_place;
        // A row broken again may hold what it held.
        if (intact && p.revision != row->Revision())
            intact = p.glyphs == row->Children();
        if (!intact) {
            // Glyphs typed into a row leave the ones before them where they were drawn.
            const auto& glyphs = row->Children();
            size_t same_first = 0;
            // Shared leading glyphs count only when the row was inked where it stands, at the same
            // top and text top. Otherwise same_first stays 0 and the whole row is drawn.
            if (in_place && p.inked && p.top == top && p.text_top == text_top) {
                const size_t n = std::min(glyphs.size(), p.glyphs.size());
                while (same_first < n && glyphs[same_first] == p.glyphs[same_first])
                    ++same_first;
            }
            dirty_.emplace_back(row, same_first);
            // The record is marked and left uninked here. Drawing comes after the moves, so no
            // moved row lands on a row already drawn again.
            p.mark = paint_mark_;
            p.glyphs = glyphs;
            p.inked = false;
        } else if (p.top != top) {
            // A moved row out of view is left uninked and drawn once it comes into view. An inked
            // row in view gets a pixel move, and an uninked one in view is only marked changed.
            if (!in_view(top, h)) {
                p.inked = false;
            } else if (p.inked) {
                RowMove* last = moves_.empty() ? nullptr : &moves_.back();
                // A move with the same shift as the last one, starting where the last one ended,
                // extends it.
                if (last && last->to - last->from == top - p.top && last->from + last->height == p.top)
                    last->height += h; // rows moving together move in one go
                else
                    moves_.push_back({p.top, top, h});
            } else {
                changed(top, h); // drawn when the band is composed
            }
        }
        // The record takes the row's present place and revision whether or not it is drawn now.
        p.revision = row->Revision();
        p.top = top;
        p.height = h;
        p.x = x;
        p.baseline = baseline;
        p.text_top = text_top;
    }
    // Upward moves from the top, downward moves from the bottom: no row overwrites one still to move.
    for (const RowMove& m : moves_) {
        // Moves that would reach past the surface's bottom are skipped.
        if (m.to < m.from && m.from + m.height <= height)
            std::memmove(band(m.to), band(m.from), static_cast<size_t>(m.height) * width * 4);
    }
    for (auto it = moves_.rbegin(); it != moves_.rend(); ++it) {
        if (it->to > it->from && it->to + it->height <= height)
            std::memmove(band(it->to), band(it->from), static_cast<size_t>(it->height) * width * 4);
    }
    for (const auto& [row, same_first] : dirty_) {
        LGlyphEditRow::PaintRecord& p = row->Painted();
        // Dirty rows out of view stay uninked; InkRows draws them later.
        if (!in_view(p.top, p.height))
            continue;
        p.inked = true;
        if (password_) {
            clear(p.top, p.height); // painted from the password picture instead
            continue;
        }
        DrawRow(row, same_first);
    }
    GdiFlush();
    // Surface left below a shorter document is cleared.
    if (painted_bottom_ > bottom)
        clear(bottom, painted_bottom_ - bottom);
    // The changed band covers rows drawn again, move destinations and the cleared tail; changed
    // ignores a tail of zero or negative height.
    for (const auto& dirty : dirty_)
        changed(dirty.first->Painted().top, dirty.first->Painted().height);
    for (const RowMove& m : moves_)
        changed(m.to, m.height);
    changed(bottom, painted_bottom_ - bottom);
    // Counts every dirty row, drawn now or not.
    rows_repainted_ = static_cast<int>(dirty_.size());
    painted_bottom_ = bottom;
}

void LRichEdit::DrawRow(LGlyphEditRow* row, size_t same_first) {
    LSurface& s = doc_.MutableSurface();
    LGlyphEditRow::PaintRecord& p = row->Painted();
    const auto& glyphs = row->Children();
    // Pixel rows are clamped to the surface.
    const int top = std::clamp(p.top, 0, s.height()), bottom = std::clamp(p.top + p.height, 0, s.height());
    // The pixel columns a glyph's ink may cover, a column wider each side than its box of ink.
    auto ink_left = [](const LGlyph* g) { return static_cast<int>(std::floor(g->InkBox().X)) - 1; };
    auto ink_right = [](const LGlyph* g) {
        return static_cast<int>(std::ceil(g->InkBox().X + g->InkBox().Width)) + 1;
    };
    // Pixels from `left` on are cleared and every glyph reaching them drawn again; glyphs wholly left
    // of it keep their pixels. The glyphs the row held after the same ones stood from where the
    // first of them stands now on, their ink no further left than the most they reached.
    size_t first = same_first;
    int left = 0;
    // Example: same_first 3, with glyph 3 at x 30 and no stored overhang, gives left 29. If glyph
    // 2's ink reaches column 31, glyph 2 is drawn again too and left drops to its ink left. The
    // earlier glyphs are then checked again against the new left.
    if (first > 0) {
        const LGlyph* before = glyphs[first - 1];
        left = first < glyphs.size() ? static_cast<int>(glyphs[first]->Box().X)
                                     : static_cast<int>(before->Box().X + before->Box().Width);
        // The overhang stored at the last drawing widens the cleared area to take in ink the old
        // glyphs may have left.
        left -= p.overhang + 1;
        for (size_t i = first; i < glyphs.size(); ++i)
            left = std::min(left, ink_left(glyphs[i]));
        for (bool reached = true; reached && first > 0;) {
            reached = false;
            for (size_t i = 0; i < first; ++i) {
                if (ink_right(glyphs[i]) > left) {
                    for (size_t k = i; k < first; ++k)
                        left = std::min(left, ink_left(glyphs[k]));
                    first = i;
                    reached = true;
                    break;
                }
            }
        }
    }
    // When every glyph is drawn again, the row is cleared from its left edge.
    if (first == 0)
        left = 0;
    left = std::clamp(left, 0, s.width());
    if (bottom > top && left < s.width()) {
        // Everything right of left is cleared, out to the full surface width, in the row's pixel
        // rows.
        for (int y = top; y < bottom; ++y)
            std::memset(s.Row(y) + left, 0, static_cast<size_t>(s.width() - left) * 4);
    }
    int overhang = 0;
    // The overhang is taken over all glyphs, kept or drawn, and stored for the next partial
    // redraw.
    for (size_t i = 0; i < glyphs.size(); ++i) {
        overhang = std::max(overhang, glyphs[i]->GetOverhang());
        if (i >= first)
            glyphs[i]->DrawOnto(s);
    }
    p.overhang = overhang;
}

void LRichEdit::InkRows(int doc_top, int doc_bottom) {
    LSurface& s = doc_.MutableSurface();
    if (!s)
        return;
    bool flushed = false;
    // Rows that RepaintSurface laid out but left uninked are drawn here when the given document
    // range needs them; a row not recorded under the current mark is skipped.
    for (int r = std::max(RowAtY(doc_top), 0); r < doc_.RowCount(); ++r) {
        LGlyphEditRow* row = doc_.Row(r);
        LGlyphEditRow::PaintRecord& p = row->Painted();
        if (p.mark != paint_mark_)
            continue;
        // Rows run in order, so the first one starting at or below the range ends the walk.
        if (p.top >= doc_bottom)
            break;
        if (p.inked || p.top + p.height <= doc_top)
            continue;
        // GDI work is flushed once before the first row drawn and once after the last.
        if (!flushed)
            GdiFlush();
        flushed = true;
        p.inked = true;
        if (password_) {
            const int top = std::clamp(p.top, 0, s.height()),
                      bottom = std::clamp(p.top + p.height, 0, s.height());
            // Pixel rows are contiguous, so a password row is cleared with one memset.
            if (bottom > top)
                std::memset(s.Row(top), 0,
                            static_cast<size_t>(bottom - top) * static_cast<size_t>(s.width()) * 4);
            continue;
        }
        DrawRow(row, 0);
    }
    if (flushed)
        GdiFlush();
}

void LRichEdit::BlendSolid(LSurface& target, int x, int y, int w, int h, uint32_t argb) {
    if (w <= 0 || h <= 0)
        return;
    // A one-pixel premultiplied surface, stretched over the rectangle by AlphaBlend, blends the
    // colour by its own alpha.
    LSurface dot(1, 1);
    if (!dot)
        return;
    dot.bits()[0] = LSurface::Premultiply(argb);
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(target.dc(), x, y, w, h, dot.dc(), 0, 0, 1, 1, blend);
}

void LRichEdit::PaintSelectionRow(LSurface& target, int row, int from, int to) {
    const LGlyphEditRow* r = doc_.Row(row);
    if (!r)
        return;
    // The selection colour shows whether the edit has the focus.
    const uint32_t color = LWnd::Focused() == this ? kSelectionFocused : kSelectionUnfocused;
    to = std::min(to, r->Count());
    for (int i = std::max(from, 0); i < to; ++i) {
        // Each selected glyph's hit box is shifted into client coordinates and blended in turn.
        const Gdiplus::Rect hb = r->At(i)->GetHitBox();
        BlendSolid(target, hb.X - scroll_x_, hb.Y - scroll_y_, hb.Width, hb.Height, color);
    }
}

void LRichEdit::PaintSelection(LSurface& target) {
    if (!HasSelection())
        return;
    int r1 = caret_row_, i1 = caret_index_, r2 = end_row_, i2 = end_index_;
    // The two ends are put in order. Example: caret (3,5) and end (1,2) become row 1 from index 2,
    // row 2 whole, and row 3 up to index 5.
    if (r2 < r1 || (r2 == r1 && i2 < i1)) {
        std::swap(r1, r2);
        std::swap(i1, i2);
    }
    for (int r = r1; r <= r2; ++r)
        PaintSelectionRow(target, r, r == r1 ? i1 : 0, r == r2 ? i2 : INT_MAX);
}

LSurface LRichEdit::RenderContentRect(const RECT& cut, POINT& origin) {
    const RECT rc = ClientRect();
    // The band is drawn here only for LRichEdit itself, or when band_pictures_ is set, for a cut
    // shorter than the client, with no password and no selection. Everything else goes to the base
    // class.
    const bool own_picture = band_pictures_ || typeid(*this) == typeid(LRichEdit);
    const bool part = cut.top > 0 || cut.bottom < rc.bottom;
    if (!own_picture || !part || password_ || HasSelection())
        return LWnd::RenderContentRect(cut, origin);
    // The band of the whole width: rows drawn as RenderContent draws them, shifted up by its top.
    origin = POINT{0, cut.top};
    // Uninked rows in the band's document range are drawn first.
    InkRows(scroll_y_ + cut.top, scroll_y_ + cut.bottom);
    LSurface out = CreateSurface(handle_, rc.right, cut.bottom - cut.top, 0);
    if (!out)
        return out;
    const LSurface& s = doc_.Surface();
    const int left = doc_.TextIndentPx(), right = rc.right - LeftPaddingPx();
    const int top = std::max<int>(TopMarginPx(), cut.top),
              bottom = std::min<int>(rc.bottom - BottomMarginPx(), cut.bottom);
    if (!s || right <= left || bottom <= top)
        return out;
    RowsView view;
    view.scroll_x = scroll_x_;
    // The view is shifted up by the band's top, so rows land in the band where they would stand in
    // the full picture; the margins are clipped the same way.
    view.scroll_y = scroll_y_ + cut.top;
    view.clip_left = scroll_x_ > 0 ? left : 0;
    view.right = right;
    view.top = top - cut.top;
    view.bottom = bottom - cut.top;
    view.alpha = static_cast<BYTE>(std::clamp(GetAlpha(), 0, 255));
    doc_.PaintRowsInto(out, view);
    return out;
}

LSurface LRichEdit::RenderContent() {
    const RECT rc = ClientRect();
    // Every row in view is inked before the surface is read.
    InkRows(scroll_y_, scroll_y_ + rc.bottom);
    LSurface out = CreateSurface(handle_, rc.right, rc.bottom, 0);
    if (!out)
        return out;
    const LSurface& s = doc_.Surface();
    const int left = doc_.TextIndentPx(), right = rc.right - LeftPaddingPx();
    const int top = TopMarginPx(), bottom = rc.bottom - BottomMarginPx();
    if (!s || right <= left || bottom <= top)
        return out;
    // Ink left of the text indent (italic overhang) shows while the view is not scrolled sideways.
    const int clip_left = scroll_x_ > 0 ? left : 0;
    const BYTE alpha = static_cast<BYTE>(std::clamp(GetAlpha(), 0, 255));

    LSurface password_picture;
    // The password picture is drawn from its resource into a surface of its own on each call and
    // handed to PaintRowsInto as char_picture.
    if (password_) {
        password_picture.Create(kPasswordPictureWidth, kPasswordPictureHeight);
        Gdiplus::Bitmap picture(ResPicture(kPasswordPicture).c_str());
        if (password_picture && picture.GetLastStatus() == Gdiplus::Ok) {
            Gdiplus::Bitmap target(kPasswordPictureWidth, kPasswordPictureHeight, kPasswordPictureWidth * 4,
                                   PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(password_picture.bits()));
            Gdiplus::Graphics g(&target);
            g.DrawImage(&picture, 0, 0, kPasswordPictureWidth, kPasswordPictureHeight);
        }
    }

    RowsView view;
    view.scroll_x = scroll_x_;
    view.scroll_y = scroll_y_;
    view.clip_left = clip_left;
    view.right = right;
    view.top = top;
    view.bottom = bottom;
    view.alpha = alpha;
    if (password_)
        view.char_picture = &password_picture;
    doc_.PaintRowsInto(out, view);
    // The selection is blended over the rows afterwards; the band path in RenderContentRect does
    // not do this and refuses to run with a selection.
    PaintSelection(out);
    return out;
}
