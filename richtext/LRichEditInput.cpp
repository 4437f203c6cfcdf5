// The rich edit as Windows users expect to write in it: words, double and triple clicks, dragging
// past the edge, the wheel, and the input method standing at the caret.
#include "richtext/LRichEdit.h"

#include "base/WordBreak.h"
#include "richtext/FontRegistry.h"
#include "richtext/LGlyphEditRow.h"
#include "richtext/LRichEditOp.h"
#include "toolkit/InputContext.h"
#include "toolkit/LCaret.h"

#include <imm.h>
#include <windowsx.h>

#include <algorithm>

namespace {

// Forward deletions are recorded under the glyph op's delete key and backward ones under its back
// key; DeleteWord picks between the two.
constexpr int kKeyInsert = LRichEditOpGlyph::kKeyDelete;
constexpr int kKeyBack = LRichEditOpGlyph::kKeyBack;
// Lines per wheel notch when the system setting cannot be read; three is also the system's usual
// setting.
constexpr UINT kDefaultWheelLines = 3;
// Hidden characters are all one kind of letter to the word rules: their words would tell the text.
constexpr wchar_t kHiddenLetter = L'x';

} // namespace

// ---------------------------------------------------------------------------------------------
// Words

std::wstring LRichEdit::WordText(std::vector<int>& starts) const {
    // Builds the text the word rules see. In starts it also records each glyph's first unit in
    // that text, plus one closing entry at the text's length, so starts can be indexed by any
    // caret offset from 0 to the glyph count. Example: glyphs a, picture, b give text a, mark, b
    // and starts {0,1,2,3}.
    std::wstring text;
    starts.clear();
    starts.reserve(static_cast<size_t>(doc_.GlyphCount()) + 1);
    for (int r = 0; r < doc_.RowCount(); ++r) {
        for (const LGlyph* g : doc_.Row(r)->Children()) {
            starts.push_back(static_cast<int>(text.size()));
            // A picture glyph is one kObjectMark unit, while a character glyph gives its whole
            // text, which may be more than one unit. Paragraph ends stay themselves even when
            // hidden, so word and paragraph stops still fall there.
            if (!g->IsChar())
                text.push_back(kObjectMark);
            else if ((password_ || g->Masked()) && !g->IsParagraphEnd())
                text.push_back(kHiddenLetter);
            else
                text += g->GetText();
        }
    }
    // The closing entry maps the end of the text to the glyph count.
    starts.push_back(static_cast<int>(text.size()));
    return text;
}

int LRichEdit::GlyphOffsetOfUnit(const std::vector<int>& starts, int unit) {
    // upper_bound finds the first glyph starting after the unit, so the glyph before it holds the
    // unit. Example with starts {0,1,3,4}, where glyph 1 has two units: unit 2 gives index 2, so
    // glyph 1; unit 4, the text's end, gives the end iterator, so 3, the glyph count. The max
    // keeps a unit before the first start at glyph 0.
    const auto it = std::upper_bound(starts.begin(), starts.end(), unit);
    return std::max(static_cast<int>(it - starts.begin()) - 1, 0);
}

void LRichEdit::MoveCaretToOffset(int offset) {
    // Offsets outside the document are clamped to its start or end before they become a row and an
    // index.
    const auto [row, index] = doc_.OffsetToPosition(std::clamp(offset, 0, doc_.GlyphCount()));
    MoveCaret(row, index, true);
}

void LRichEdit::DeleteWord(bool forward) {
    ClosePictureFrame();
    const int key = forward ? kKeyInsert : kKeyBack;
    if (HasSelection()) {
        RemoveSelection(true, key);
    } else {
        // Without a selection, the range runs from the caret to the next word start (forward) or
        // from the previous word start to the caret (backward). It is found in WordText's units
        // and mapped back to glyph offsets.
        std::vector<int> starts;
        const std::wstring text = WordText(starts);
        const int caret = CaretOffset();
        // The caret offset indexes starts directly; the closing entry covers a caret at the
        // document's end.
        const size_t unit = static_cast<size_t>(starts[static_cast<size_t>(caret)]);
        const int a =
            forward ? caret : GlyphOffsetOfUnit(starts, static_cast<int>(PreviousWordStart(text, unit)));
        const int b =
            forward ? GlyphOffsetOfUnit(starts, static_cast<int>(NextWordStart(text, unit))) : caret;
        // An empty range, such as forward at the document's end, returns before the counter, the
        // relayout and OnChanged, so nothing is recorded or redrawn.
        if (a >= b)
            return;
        std::vector<LGlyph*> removed = doc_.RemoveRange(a, b - a);
        PushOp(std::make_unique<LRichEditOpGlyph>(change_counter_, LRichEditOpGlyph::kRemove, removed, a, a,
                                                  key));
        SetCaretOffset(a);
    }
    // Advancing the counter after the removal closes its undo group, on both paths.
    ++change_counter_;
    AfterEdit();
    OnChanged();
}

void LRichEdit::SelectAround(int x, int y, bool paragraph) {
    if (doc_.RowCount() == 0)
        return;
    const int row = RowAtY(y + scroll_y_);
    const RowHit hit = doc_.Row(row)->HitTest(x + scroll_x_, y + scroll_y_, false);
    const int count = doc_.GlyphCount();
    // The offset is clamped to the last glyph, so a press past the end selects the word or
    // paragraph of the last glyph.
    const int at = std::clamp(doc_.PositionToOffset(row, hit.index), 0, std::max(count - 1, 0));
    int first = 0, last = 0;
    // Example with glyphs a b ¶ c d ¶ and a press on c (offset 3): first stops at 3 because glyph
    // 2 is a paragraph end, last stops at 5 on the second end, and the +1 takes that end in, so
    // 3..6 is selected. Without a final paragraph end, last stops at count and the min keeps it
    // there.
    if (paragraph) {
        // From behind the paragraph end before to behind the paragraph's own end.
        first = at;
        while (first > 0 && !doc_.GlyphAt(first - 1)->IsParagraphEnd())
            --first;
        last = at;
        while (last < count && !doc_.GlyphAt(last)->IsParagraphEnd())
            ++last;
        last = std::min(last + 1, count);
    } else {
        std::vector<int> starts;
        const std::wstring text = WordText(starts);
        // The word around the pressed glyph's first unit comes back as a unit range, and both ends
        // are mapped to glyph offsets.
        const auto [a, b] = WordAround(text, static_cast<size_t>(starts[static_cast<size_t>(at)]));
        first = GlyphOffsetOfUnit(starts, static_cast<int>(a));
        last = GlyphOffsetOfUnit(starts, static_cast<int>(b));
    }
    SetSelection(first, last);
    // OnMouseMove ignores moves while selecting_ is false, so a move with the button still down
    // after a double or triple click does not reshape the selection.
    selecting_ = false;
    if (HasSelection())
        HideCaret();
    else
        ShowCaret();
    Refresh();
}

// ---------------------------------------------------------------------------------------------
// Mouse

void LRichEdit::OnLButtonDblClk(WPARAM keys, int x, int y) {
    // The base class handles the press first; a double click that started a move or resize selects
    // nothing.
    LWndMoveResize::OnLButtonDblClk(keys, x, y);
    if (IsResizing() || IsMoving() || doc_.RowCount() == 0)
        return;
    EndComposedRun();
    ClosePictureFrame();
    SelectAround(x, y, false);
    // OnLButtonDown tests this time and place to take a following press as a third click.
    dblclk_pending_ = true;
    dblclk_tick_ = GetTickCount();
    dblclk_point_ = POINT{x, y};
}

void LRichEdit::DragScroll(int x, int y) {
    const RECT rc = ClientRect();
    // dx and dy are how far the pointer is past the text area. Example: with a top margin of 4 px,
    // a pointer at y = -10 gives dy = -14, scrolling up 14 px on this call and again on every
    // timer tick while it stays there.
    int dx = 0, dy = 0;
    if (y < TopMarginPx())
        dy = y - TopMarginPx();
    else if (y > rc.bottom - BottomMarginPx())
        dy = y - (rc.bottom - BottomMarginPx());
    if (x < doc_.TextIndentPx())
        dx = x - doc_.TextIndentPx();
    else if (x > rc.right - RightPaddingPx())
        dx = x - (rc.right - RightPaddingPx());
    const int old_x = scroll_x_, old_y = scroll_y_;
    scroll_x_ = std::clamp(scroll_x_ + dx, 0, std::max(content_width_ - visible_width_, 0));
    scroll_y_ = std::clamp(scroll_y_ + dy, 0, std::max(content_height_ - visible_height_, 0));
    const bool scrolled = old_x != scroll_x_ || old_y != scroll_y_;
    // The timer keeps scrolling while the pointer rests outside. It stops once a call scrolls
    // nothing, either at the content's end or with the pointer back inside.
    if (handle_) {
        if (scrolled)
            SetTimer(handle_, kDragScrollTimer, kDragScrollMs, nullptr);
        else
            KillTimer(handle_, kDragScrollTimer);
    }
    const int row = RowAtY(y + scroll_y_);
    LGlyphEditRow* r = doc_.Row(row);
    // The hit is taken in document coordinates. The row's own caret index after SetCaretIndex is
    // what gets stored, so the end stays at an index the row accepts.
    const RowHit hit = r->HitTest(x + scroll_x_, y + scroll_y_, true);
    r->SetCaretIndex(hit.index);
    const bool moved = row != end_row_ || r->CaretIndex() != end_index_;
    // During a drag only end_row_/end_index_ follow the pointer; the caret holds the pressed end
    // until OnLButtonUp swaps the two.
    end_row_ = row;
    end_index_ = r->CaretIndex();
    if (scrolled)
        ClosePictureFrame();
    // Nothing is redrawn when neither the view nor the end moved.
    if (scrolled || moved)
        Refresh();
}

void LRichEdit::OnTimer(UINT_PTR timer_id) {
    if (timer_id != kDragScrollTimer) {
        LWndMoveResize::OnTimer(timer_id);
        return;
    }
    // The timer stops itself once the drag has ended or the left button is no longer down;
    // GetKeyState's high bit clear means up.
    if (!selecting_ || GetKeyState(VK_LBUTTON) >= 0) {
        KillTimer(handle_, kDragScrollTimer);
        return;
    }
    // The last pointer position is reused, so the view keeps scrolling while the mouse rests
    // outside.
    DragScroll(drag_point_.x, drag_point_.y);
}

// ---------------------------------------------------------------------------------------------
// Wheel

bool LRichEdit::ScrollByWheel(int delta) {
    // A positive delta scrolls up. At the end the wheel points to, or with no rows, false tells
    // OnMouseWheel to hand the wheel on, and any partial notch left over is dropped.
    const int max_y = std::max(content_height_ - visible_height_, 0);
    if ((delta > 0 && scroll_y_ <= 0) || (delta < 0 && scroll_y_ >= max_y) || doc_.RowCount() == 0) {
        wheel_rest_ = 0;
        return false;
    }
    UINT lines = kDefaultWheelLines;
    if (!SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0))
        lines = kDefaultWheelLines;
    if (lines == 0)
        return true; // the wheel is set to scroll nothing
    // A turn the other way drops what was left of the previous direction's partial notches.
    if ((wheel_rest_ > 0) != (delta > 0))
        wheel_rest_ = 0;
    wheel_rest_ += delta;
    int target = scroll_y_;
    if (lines == WHEEL_PAGESCROLL) {
        // In page mode each whole WHEEL_DELTA moves one visible height; the remainder waits for
        // the next turn.
        const int pages = wheel_rest_ / WHEEL_DELTA;
        wheel_rest_ -= pages * WHEEL_DELTA;
        target -= pages * std::max(visible_height_, 1);
    } else {
        // In line mode, n lines are taken from the accumulated delta and the leftover is kept.
        // Example with 3 lines: a delta of 120 gives n = 3 and leaves 0, and a delta of 40 gives 1
        // and leaves 0. A delta of 20 gives 0 and is kept, so two such turns make one line.
        const int step = static_cast<int>(std::min<UINT>(lines, WHEEL_DELTA));
        const int n = wheel_rest_ * step / WHEEL_DELTA; // lines up (positive) or down
        if (n == 0)
            return true;
        wheel_rest_ -= n * WHEEL_DELTA / step;
        // Whole rows: the row at the top of the view counts as one when it is partly scrolled away.
        const int top = scroll_y_ + TopMarginPx();
        const int r = RowAtY(top);
        const int row_top = static_cast<int>(doc_.Row(r)->SlotTop());
        int to = 0;
        // Scrolling down by n moves the top row n rows on. Scrolling up counts a partly hidden top
        // row as the first of the n, so n = 1 first brings that row's top back into view.
        if (n < 0)
            to = r - n;
        else
            to = r - n + (row_top < top ? 1 : 0);
        // Past the last row the view goes to its end; an index below 0 is taken as row 0.
        if (to >= doc_.RowCount())
            target = max_y;
        else
            target = static_cast<int>(doc_.Row(std::max(to, 0))->SlotTop()) - TopMarginPx();
    }
    SetScroll(scroll_x_, target);
    return true;
}

void LRichEdit::OnMouseWheel(int keys, int delta, int x, int y) {
    // wheel_passing_ is set only while the wheel is sent to the parent: if the wheel comes back to
    // this edit during that call, it is dropped rather than passed on again.
    if (wheel_passing_ || ScrollByWheel(delta))
        return;
    // At its end the edit hands the wheel on, so the page around it scrolls instead.
    HWND parent = handle_ ? GetParent(handle_) : nullptr;
    if (!parent)
        return;
    wheel_passing_ = true;
    // The position is passed on as received; WM_MOUSEWHEEL carries screen coordinates, so it needs
    // no mapping to the parent.
    SendMessageW(parent, WM_MOUSEWHEEL, MAKEWPARAM(keys, delta), MAKELPARAM(x, y));
    wheel_passing_ = false;
}

// ---------------------------------------------------------------------------------------------
// Input method

void LRichEdit::PlaceInputMethod() {
    // The input method is placed only in the cases where UpdateInputMethodAssociation leaves it
    // associated with the window.
    if (!handle_ || ime_off_ || read_only_ || password_)
        return;
    RECT c = CaretRect(caret_row_, caret_index_);
    if (const LGlyphEditRow* r = doc_.Row(caret_row_); r && r->Count() > 0)
        c.top += r->LineGapPx(); // the caret line stands by the glyph, not in the gap above it
    // CaretRect is in document coordinates; the input method needs client coordinates.
    OffsetRect(&c, -scroll_x_, -scroll_y_);
    if (EqualRect(&c, &ime_caret_) && FontRegistry::Instance().AtDpi(font_, Dpi()) == ime_font_)
        return; // every keystroke comes here: the input method is told only what changed
    InputContext imc(handle_);
    if (!imc.get())
        return;
    ime_caret_ = c;
    COMPOSITIONFORM composition{};
    // The composition window is forced to the caret's top left. The candidate window excludes a
    // one-pixel column as tall as the caret, so its list is kept off the caret line.
    composition.dwStyle = CFS_FORCE_POSITION;
    composition.ptCurrentPos = POINT{c.left, c.top};
    ImmSetCompositionWindow(imc.get(), &composition);
    CANDIDATEFORM candidate{};
    candidate.dwIndex = 0;
    candidate.dwStyle = CFS_EXCLUDE;
    candidate.ptCurrentPos = POINT{c.left, c.bottom};
    candidate.rcArea = RECT{c.left, c.top, c.left + 1, c.bottom};
    ImmSetCandidateWindow(imc.get(), &candidate);
    HDC dc = doc_.Surface().dc();
    // The composition is drawn as the text is: in the font made for the display.
    const Gdiplus::Font* shown = FontRegistry::Instance().AtDpi(font_, Dpi());
    if (shown && dc && shown != ime_font_) {
        LOGFONTW lf{};
        Gdiplus::Graphics g(dc);
        // ime_font_ changes only when the input method accepted the font, so a failure is tried
        // again on the next call.
        if (shown->GetLogFontW(&g, &lf) == Gdiplus::Ok && ImmSetCompositionFontW(imc.get(), &lf))
            ime_font_ = shown;
    }
}

void LRichEdit::UpdateInputMethodAssociation() {
    if (!handle_)
        return;
    const bool off = ime_off_ || read_only_ || password_;
    // Forgetting the last caret and font makes the next PlaceInputMethod send both again.
    ime_font_ = nullptr;
    ime_caret_ = RECT{};
    // A null context with no flags takes the input method away from the window; IACE_DEFAULT gives
    // it the default context back.
    ImmAssociateContextEx(handle_, nullptr, off ? 0 : IACE_DEFAULT);
}

void LRichEdit::SetInputMethodOff(bool off) {
    ime_off_ = off;
    UpdateInputMethodAssociation();
}

void LRichEdit::TypeComposed(const std::wstring& text) {
    // The open run is ended before the read-only check, so it ends even when nothing is inserted.
    EndComposedRun();
    if (read_only_)
        return;
    InsertTyped(TypedGlyphs(text), -1);
}

bool LRichEdit::HandleInputMethod(UINT message, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (message) {
    case WM_IME_STARTCOMPOSITION:
        // Returning false lets the default handling go on once the windows stand at the caret.
        EndComposedRun();
        PlaceInputMethod();
        return false;
    case WM_IME_COMPOSITION: {
        if (!(lp & GCS_RESULTSTR))
            return false;
        std::wstring text;
        {
            InputContext imc(handle_);
            // The first call asks only for the result's size in bytes, without a terminating zero;
            // the second call fills the string.
            const LONG bytes = imc.get() ? ImmGetCompositionStringW(imc.get(), GCS_RESULTSTR, nullptr, 0) : 0;
            if (bytes > 0) {
                text.resize(static_cast<size_t>(bytes) / sizeof(wchar_t));
                ImmGetCompositionStringW(imc.get(), GCS_RESULTSTR, text.data(), static_cast<DWORD>(bytes));
            }
        }
        if (text.empty())
            return false; // the default handling hands the result over as WM_IME_CHAR
        TypeComposed(text);
        PlaceInputMethod();
        // What is still being composed goes on to the input method's own window.
        const LPARAM rest =
            lp & ~(GCS_RESULTSTR | GCS_RESULTREADSTR | GCS_RESULTCLAUSE | GCS_RESULTREADCLAUSE);
        // Only the result flags are taken off. Whatever is left of the message goes to the base
        // class, and with nothing left the message is answered 0 here.
        result = rest ? LWndMoveResize::WindowProc(message, wp, rest) : 0;
        return true;
    }
    case WM_IME_CHAR: {
        // A result handed over character by character is still one undo group.
        if (!read_only_) {
            const wchar_t ch = static_cast<wchar_t>(wp);
            // The group returned by the first insertion is kept and passed to the next one; a
            // negative return leaves ime_group_ as it was.
            const int group = InsertTyped(TypedGlyphs(std::wstring_view(&ch, 1)), ime_group_);
            if (group >= 0)
                ime_group_ = group;
        }
        result = 0;
        return true;
    }
    default:
        return false;
    }
}
