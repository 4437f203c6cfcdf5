/*
 * Implements a rich-text edit window over a document of glyph rows (doc_), where the caret and the
 * selection anchor are each kept as a (row, index) pair and edits work on flat glyph offsets. Most
 * edits follow the same path: glyphs are built with the current font, colour, alpha and highlight,
 * inserted or removed through doc_, recorded as an op whose group is change_counter_, and then the
 * caret is set by offset before Reflow or AfterEdit, Refresh and OnChanged run. Undo and Redo
 * replay every adjacent op that shares a group. Glyphs dropped from the history are deleted only
 * when GlyphLiveSet reports them alive and uncounted and no row holds them. Methods that place the
 * caret, the input method or the picture frame need handle_, so they do nothing until the window
 * exists and OnCreate has run.
 */
#include "richtext/LRichEdit.h"

#include "richtext/ColorRegistry.h"
#include "richtext/FontRegistry.h"
#include "richtext/GlyphLiveSet.h"
#include "toolkit/InputRefusal.h"
#include "toolkit/LCaret.h"
#include "richtext/LGlyphEditRow.h"
#include "richtext/LGlyphImage.h"
#include "richtext/LGlyphTChar.h"
#include "richtext/LRichEditOp.h"
#include "richtext/LWndPicReszie.h"
#include "richtext/RtfFileWriter.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>

namespace {

// Insertions and Delete-key removals are recorded with this value, and Backspace removals with
// kKeyBack.
constexpr int kKeyInsert = LRichEditOpGlyph::kKeyDelete;
constexpr int kKeyBack = LRichEditOpGlyph::kKeyBack;

// GetKeyState sets the high bit of its result, which makes it negative, while the key is held;
// TypeChar uses this to drop characters that arrive with Ctrl down.
bool CtrlDown() {
    return GetKeyState(VK_CONTROL) < 0;
}

// ApplyFont flags that set or clear one style bit.
int StyleFlag(int style_bit, bool set) {
    int flag = 0;
    switch (style_bit) {
    case Gdiplus::FontStyleBold:
        flag = kSetBold;
        break;
    case Gdiplus::FontStyleItalic:
        flag = kSetItalic;
        break;
    case Gdiplus::FontStyleUnderline:
        flag = kSetUnderline;
        break;
    case Gdiplus::FontStyleStrikeout:
        flag = kSetStrikeout;
        break;
    default:
        return 0;
    }
    // The clearing flag is taken to be the bit just above the setting flag, so clearing bold is
    // kSetBold << 1. Any other style bit returns 0, which ApplyStyle reads as nothing to do.
    return set ? flag : flag << 1;
}

// Digits of a numeric field as a number, saturating instead of overflowing.
long long NumberOf(const std::wstring& text) {
    // Non-digits are skipped, and a minus counts only before the first digit: "-1a2" gives -12,
    // "12-3" gives 123, and an empty or digit-free string gives 0.
    long long v = 0;
    bool negative = false, any = false;
    for (wchar_t c : text) {
        if (c == L'-' && !any) {
            negative = true;
            continue;
        }
        if (c < L'0' || c > L'9')
            continue;
        any = true;
        // (LLONG_MAX - 9) / 10 is the largest v for which v * 10 + 9 still fits. Once v has
        // saturated it stays above that bound, so every later digit keeps it at LLONG_MAX.
        v = v > (LLONG_MAX - 9) / 10 ? LLONG_MAX : v * 10 + (c - L'0');
    }
    return negative ? -v : v;
}

} // namespace

// The font starts as the registry default. SetCurrentFont fills family_, size_, style_ and unit_
// from it before any window exists.
LRichEdit::LRichEdit() : doc_(1, 1), font_(FontRegistry::Instance().Default()), color_(DefaultTextColor()) {
    SetObjectName(L"LRichEdit");
    doc_.SetManualPixels(true);
    SetCurrentFont(font_);
}

// The frame and caret are released first, so the ClosePictureFrame inside Clear finds no frame.
// Clear then destroys the history and the rows.
LRichEdit::~LRichEdit() {
    frame_.reset();
    caret_.reset();
    Clear();
}

bool LRichEdit::CreateEdit(int id, HWND parent, int x, int y, int width, int height, bool visible) {
    return Create(id, L"", 0, WS_CHILD | (visible ? WS_VISIBLE : 0), x, y, width, height, parent);
}

// Visible width and height are the client area less the indent, padding and margins, and SetScroll
// clamps against them. Every existing row subscribes its height changes to this window. A document
// with no rows gets one, so the caret always has a row to stand in.
bool LRichEdit::OnCreate() {
    const bool ok = LWndMoveResize::OnCreate();
    doc_.SetDpi(Dpi());
    const RECT rc = ClientRect();
    GrowSurface(rc.right, rc.bottom);
    visible_width_ = rc.right - LeftPaddingPx() - doc_.TextIndentPx();
    visible_height_ = rc.bottom - TopMarginPx() - BottomMarginPx();
    doc_.SetRowSubscriber(handle_);
    for (int r = 0; r < doc_.RowCount(); ++r)
        doc_.Row(r)->Subscribe(RowHeightChanged, handle_);
    if (!lazy_caret_)
        EnsureCaret();
    UpdateInputMethodAssociation();
    if (doc_.RowCount() == 0)
        CreateRow(0);
    Reflow();
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Undo history

void LRichEdit::TruncateHistory() {
    // Drops the redo tail, that is, every op at or after the undo cursor.
    DestroyOps(static_cast<size_t>(undo_cursor_));
}

void LRichEdit::PushOp(std::unique_ptr<LRichEditOp> op) {
    // A new op discards anything that could still be redone, and the cursor then stands just past
    // the new op.
    TruncateHistory();
    ops_.push_back(std::move(op));
    undo_cursor_ = static_cast<int>(ops_.size());
}

void LRichEdit::DestroyOps(size_t from) {
    if (from >= ops_.size())
        return;
    // Collects every glyph the dropped ops refer to, including row objects, so that each is
    // considered only once.
    std::unordered_set<LGlyph*> kept;
    for (size_t i = from; i < ops_.size(); ++i)
        ops_[i]->CollectGlyphs(kept);
    ops_.erase(ops_.begin() + static_cast<ptrdiff_t>(from), ops_.end());
    undo_cursor_ = std::min(undo_cursor_, static_cast<int>(ops_.size()));
    if (kept.empty())
        return;
    // The rows themselves go into the set as well, because row ops can hold row objects.
    std::unordered_set<const LGlyph*> in_document;
    for (int r = 0; r < doc_.RowCount(); ++r) {
        const LGlyphEditRow* row = doc_.Row(r);
        in_document.insert(row);
        in_document.insert(row->Children().begin(), row->Children().end());
    }
    GlyphLiveSet& live = GlyphLiveSet::Instance();
    // A glyph is deleted only when the live set knows it, counts it at zero, and no row of the
    // document holds it.
    for (LGlyph* g : kept) {
        if (live.IsAlive(g) && live.Count(g) == 0 && !in_document.count(g))
            delete g;
    }
}

void LRichEdit::DropHistory() {
    // Used after edits that are not recorded: older ops hold offsets that such an edit may have
    // moved.
    DestroyOps(0);
}

// For glyphs already taken out of the document, so there is no row check; anything the live set
// still counts is left alone.
void LRichEdit::DeleteUnkept(const std::vector<LGlyph*>& glyphs) {
    GlyphLiveSet& live = GlyphLiveSet::Instance();
    for (LGlyph* g : glyphs) {
        if (live.IsAlive(g) && live.Count(g) == 0)
            delete g;
    }
}

void LRichEdit::Undo() {
    if (read_only_ || undo_cursor_ == 0)
        return;
    ClosePictureFrame();
    // Every op that shares the group of the newest applied op is undone, newest first. The remove
    // and insert pair from ReplaceSelection therefore reverts in one step, with the insert undone
    // before the remove.
    const int group = ops_[static_cast<size_t>(undo_cursor_ - 1)]->Group();
    while (undo_cursor_ > 0 && ops_[static_cast<size_t>(undo_cursor_ - 1)]->Group() == group)
        ops_[static_cast<size_t>(--undo_cursor_)]->Undo(*this);
    AfterEdit();
    OnChanged();
}

void LRichEdit::Redo() {
    if (read_only_ || undo_cursor_ >= static_cast<int>(ops_.size()))
        return;
    ClosePictureFrame();
    // Applies ops forward in push order for as long as they share the group of the first op to
    // redo.
    const int group = ops_[static_cast<size_t>(undo_cursor_)]->Group();
    while (undo_cursor_ < static_cast<int>(ops_.size()) &&
           ops_[static_cast<size_t>(undo_cursor_)]->Group() == group)
        ops_[static_cast<size_t>(undo_cursor_++)]->Redo(*this);
    AfterEdit();
    OnChanged();
}

// ---------------------------------------------------------------------------------------------
// Raw edits and positions

void LRichEdit::InsertGlyphsAt(int offset, const std::vector<LGlyph*>& glyphs) {
    doc_.InsertAt(offset, glyphs);
}

std::vector<LGlyph*> LRichEdit::RemoveGlyphsAt(int offset, int count) {
    return doc_.RemoveRange(offset, count);
}

void LRichEdit::SetCaretOffset(int offset) {
    // The row may move the requested index, so the stored index is read back from it. If the
    // offset maps to no row, the raw index stands. Both ends are set, which collapses the
    // selection.
    const auto [row, index] = doc_.OffsetToPosition(offset);
    caret_row_ = end_row_ = row;
    caret_index_ = end_index_ = index;
    if (LGlyphEditRow* r = doc_.Row(row)) {
        r->SetCaretIndex(index);
        caret_index_ = end_index_ = r->CaretIndex();
    }
}

void LRichEdit::SetSelection(int anchor_offset, int caret_offset) {
    // The anchor position is worked out first and saved, because the second call overwrites both
    // ends with the caret.
    SetCaretOffset(anchor_offset);
    const int er = caret_row_, ei = caret_index_;
    SetCaretOffset(caret_offset);
    end_row_ = er;
    end_index_ = ei;
}

std::pair<int, int> LRichEdit::SelectionRange() const {
    // Ordered whatever the direction: an anchor at 10 and a caret at 4 give {4, 10}.
    const int a = doc_.PositionToOffset(caret_row_, caret_index_);
    const int b = doc_.PositionToOffset(end_row_, end_index_);
    return {std::min(a, b), std::max(a, b)};
}

void LRichEdit::SelectAll() {
    // The anchor goes to the start and the caret after the last glyph of the last row. An empty
    // document gives 0,0 at both ends, which is no selection.
    end_row_ = end_index_ = 0;
    caret_row_ = std::max(doc_.RowCount() - 1, 0);
    caret_index_ = doc_.RowCount() ? doc_.Row(caret_row_)->Count() : 0;
}

bool LRichEdit::RemoveSelection(bool record_undo, int key) {
    if (!HasSelection())
        return false;
    const auto [a, b] = SelectionRange();
    std::vector<LGlyph*> glyphs = doc_.RemoveRange(a, b - a);
    // An unrecorded removal invalidates the history's offsets, so the history is dropped and the
    // glyphs are freed unless they are still counted.
    if (record_undo) {
        PushOp(std::make_unique<LRichEditOpGlyph>(change_counter_, LRichEditOpGlyph::kRemove, glyphs, a, a,
                                                  key));
    } else {
        DropHistory();
        DeleteUnkept(glyphs);
    }
    SetCaretOffset(a);
    return true;
}

void LRichEdit::InsertRow(int index, LGlyphEditRow* row) {
    doc_.InsertRow(index, row);
}

int LRichEdit::CreateRow(int index) {
    // The new row is created with the current font set on the document.
    index = std::clamp(index, 0, doc_.RowCount());
    doc_.SetCurrentFont(font_);
    return doc_.CreateRow(index) ? kResultOk : 0;
}

void LRichEdit::RemoveRow(int index) {
    // A row the live set still counts is only taken out of the document and stays whole. Otherwise
    // its glyphs are freed unless they are counted, and then the row itself is deleted.
    LGlyphEditRow* row = doc_.TakeRow(index);
    if (!row || GlyphLiveSet::Instance().Count(row) > 0)
        return;
    std::vector<LGlyph*> glyphs = row->RemoveGlyphs(0, row->Count());
    DeleteUnkept(glyphs);
    delete row;
}

// Binary search. With three rows 20 high at SlotTop 0, 20 and 40, y=25 gives mid=1 (25<40, hi=1),
// then mid=0 (25<20 fails, lo=1), so the result is 1. A y below every row gives the last row, and
// no rows gives 0.
int LRichEdit::RowAtY(int doc_y) const {
    // The rows stand one below the other: the first whose bottom is below the y.
    const int n = doc_.RowCount();
    int lo = 0, hi = n;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const LGlyphEditRow* row = doc_.Row(mid);
        if (doc_y < static_cast<int>(row->SlotTop()) + row->GetHeight())
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo < n ? lo : std::max(n - 1, 0);
}

// Works in document coordinates and returns a zero-width rectangle. With no row it stands at the
// indent and top margin, one cell of the current font high. An empty row uses its own box and
// slot.
RECT LRichEdit::CaretRect(int row, int index) const {
    const LGlyphEditRow* r = doc_.Row(row);
    if (!r)
        return RECT{doc_.TextIndentPx(), TopMarginPx(), doc_.TextIndentPx(),
                    TopMarginPx() + CellHeight(FontRegistry::Instance().AtDpi(font_, Dpi()))};
    const int gap = r->LineGapPx();
    if (r->Count() == 0) {
        const int top = static_cast<int>(r->SlotTop());
        return RECT{static_cast<int>(r->Box().X), top, static_cast<int>(r->Box().X), top + r->GetHeight()};
    }
    // An index at or past the end stands at the right edge of the last glyph; otherwise it stands
    // at the left edge of the glyph at the index. The top is raised by the row's line gap.
    const bool after = index >= r->Count();
    const LGlyph* g = r->At(after ? r->Count() - 1 : std::max(index, 0));
    const Gdiplus::RectF& b = g->Box();
    const int x = static_cast<int>(after ? b.X + b.Width : b.X);
    return RECT{x, static_cast<int>(b.Y) - gap, x, static_cast<int>(b.Y + b.Height)};
}

// ---------------------------------------------------------------------------------------------
// Caret

void LRichEdit::MoveCaret(int row, int index, bool take_attributes) {
    // Clamps the row, collapses the selection, and with take_attributes makes the next typed text
    // follow the style of the text at the caret.
    if (doc_.RowCount() == 0) {
        caret_row_ = caret_index_ = end_row_ = end_index_ = 0;
        return;
    }
    row = std::clamp(row, 0, doc_.RowCount() - 1);
    LGlyphEditRow* r = doc_.Row(row);
    r->SetCaretIndex(index);
    caret_row_ = end_row_ = row;
    caret_index_ = end_index_ = r->CaretIndex();
    if (take_attributes)
        TakeAttributesAt(caret_row_, caret_index_);
    if (caret_)
        caret_->SetColor(color_);
    PlaceCaretWindow(caret_row_, caret_index_);
}

void LRichEdit::PlaceCaretWindow(int row, int index) {
    if (!caret_ || !handle_)
        return;
    const RECT c = CaretLine(row, index);
    caret_->Place(c.left, c.top, c.bottom - c.top);
    PlaceInputMethod();
}

// The rectangle is shifted by the scroll and then mapped from client to screen coordinates, so the
// caret is placed in screen terms.
RECT LRichEdit::CaretLine(int row, int index) const {
    const LGlyphEditRow* r = doc_.Row(row);
    RECT c = CaretRect(row, index);
    if (r && r->Count() > 0)
        c.top += r->LineGapPx(); // the line stands by the glyph, not in the gap above it
    OffsetRect(&c, -scroll_x_, -scroll_y_);
    MapWindowPoints(handle_, nullptr, reinterpret_cast<POINT*>(&c), 2);
    return c;
}

void LRichEdit::EnsureCaret() {
    // Created lazily. If creation fails caret_ stays null, and every caret call after that returns
    // early.
    if (caret_ || !handle_)
        return;
    caret_ = std::make_unique<LCaret>();
    if (!caret_->CreateFor(handle_))
        caret_.reset();
}

void LRichEdit::ShowCaret(bool repaint) {
    EnsureCaret();
    // No caret is shown while a selection exists or while the window is hidden.
    if (!caret_ || HasSelection() || !IsShown())
        return;
    caret_->SetColor(color_);
    const RECT c = CaretLine(caret_row_, caret_index_);
    caret_->Place(c.left, c.top, c.bottom - c.top, false);
    caret_->ShowCaret(repaint);
    PlaceInputMethod();
}

void LRichEdit::HideCaret(bool repaint) {
    if (caret_)
        caret_->Hide(repaint);
}

void LRichEdit::TakeCaretAttributes() {
    TakeAttributesAt(caret_row_, caret_index_);
}

// Reads the glyph just after the caret, clamped to the last one. If that glyph is a paragraph end
// and the caret is not at the start, the glyph before it is used. For row "ab¶", index 2 or 3
// reads 'b'. An empty row resets the colour and highlight but keeps the font.
void LRichEdit::TakeAttributesAt(int row, int index) {
    const LGlyphEditRow* r = doc_.Row(row);
    const int n = r ? r->Count() : 0;
    if (n == 0) {
        color_ = DefaultTextColor();
        highlight_ = 0;
        return;
    }
    int at = std::clamp(index, 0, n - 1);
    if (r->At(at)->IsParagraphEnd() && index > 0 && at > 0)
        --at;
    const LGlyph* g = r->At(at);
    // A non-character glyph such as a picture passes on only its highlight; the font and colour
    // stay as they were.
    if (g->IsChar())
        SetCurrentFont(g->GetFont());
    highlight_ = g->GetBackColor();
    color_ = g->IsChar() ? g->GetColor() : color_;
}

void LRichEdit::SetCurrentFont(Gdiplus::Font* font) {
    if (!font)
        return;
    font_ = font;
    const FontEntry e = DescribeFont(font);
    family_ = e.family;
    // The font's own size wins when it is positive; otherwise the registry description supplies
    // it.
    size_ = font->GetSize() > 0 ? font->GetSize() : e.size;
    style_ = e.style;
    unit_ = e.unit;
    doc_.SetCurrentFont(font);
}

void LRichEdit::SetCurrentFontParams(const std::wstring& family, double size, int style) {
    // The size is clamped to the allowed pixel range, and a unit of 0 falls back to pixels.
    const double least = kMinFontPixels, most = kMaxFontPixels;
    SetCurrentFont(
        FontRegistry::Instance().Get(family, std::clamp(size, least, most), style,
                                     static_cast<Gdiplus::Unit>(unit_ ? unit_ : Gdiplus::UnitPixel)));
}

void LRichEdit::CaretFromPoint(int x, int y) {
    if (doc_.RowCount() == 0)
        return;
    // Client coordinates become document coordinates by adding the scroll.
    const int row = RowAtY(y + scroll_y_);
    const RowHit hit = doc_.Row(row)->HitTest(x + scroll_x_, y + scroll_y_, true);
    MoveCaret(row, hit.index, true);
}

// Adjusts only the scroll, and keeps it at or above 0 without clamping it to the content. Example:
// caret top 30, scroll 50, top margin 4 gives 30-50 < 4, so scroll becomes 26. No repaint is done
// here.
void LRichEdit::EnsureCaretVisible() {
    const RECT c = CaretRect(caret_row_, caret_index_);
    const RECT rc = ClientRect();
    const int bottom = rc.bottom - BottomMarginPx();
    if (c.top - scroll_y_ < TopMarginPx())
        scroll_y_ = c.top - TopMarginPx();
    else if (c.bottom - scroll_y_ > bottom)
        scroll_y_ = c.bottom - bottom;
    const int right = rc.right - RightPaddingPx();
    if (c.left - scroll_x_ < doc_.TextIndentPx())
        scroll_x_ = c.left - doc_.TextIndentPx();
    else if (c.left - scroll_x_ > right)
        scroll_x_ = c.left - right;
    scroll_x_ = std::max(scroll_x_, 0);
    scroll_y_ = std::max(scroll_y_, 0);
}

void LRichEdit::SetScroll(int x, int y) {
    // Kept inside the content: 500 high content with 300 visible allows 0..200.
    scroll_x_ = std::clamp(x, 0, std::max(content_width_ - visible_width_, 0));
    scroll_y_ = std::clamp(y, 0, std::max(content_height_ - visible_height_, 0));
    ClosePictureFrame();
    // The caret scrolls with the text: placed first, it is composed with it.
    if (!HasSelection() && caret_ && caret_->IsVisible()) {
        const RECT c = CaretLine(caret_row_, caret_index_);
        caret_->Place(c.left, c.top, c.bottom - c.top, false);
    }
    Refresh();
    if (caret_)
        caret_->Repaint();
    PlaceInputMethod();
}

// ---------------------------------------------------------------------------------------------
// Pictures

bool LRichEdit::PictureFrameShown() const {
    return frame_ && frame_->GetHandle() && IsWindowVisible(frame_->GetHandle());
}

void LRichEdit::ClosePictureFrame() {
    // The frame is hidden, never destroyed, while the edit lives: it may be the window whose
    // notification is being handled.
    if (PictureFrameShown())
        frame_->Show(SW_HIDE);
    // A frame row of -1 is what ReplacePicture reads as no picture being framed.
    frame_row_ = frame_index_ = -1;
}

// The selection covers exactly the picture: the anchor is before it and the caret after it. The
// frame lies over the picture box in client coordinates.
bool LRichEdit::SelectPicture(int row, int index) {
    LGlyphEditRow* r = doc_.Row(row);
    if (!r || index < 0 || index >= r->Count() || !r->At(index)->IsImage() || !handle_)
        return false;
    end_row_ = caret_row_ = row;
    end_index_ = index;
    caret_index_ = index + 1;
    const Gdiplus::RectF& b = r->At(index)->Box();
    const RECT rect{static_cast<int>(b.X) - scroll_x_, static_cast<int>(b.Y) - scroll_y_,
                    static_cast<int>(b.X + b.Width) - scroll_x_,
                    static_cast<int>(b.Y + b.Height) - scroll_y_};
    // The frame is created once, its resize and press notifications go to this window, and it
    // becomes a companion. Later calls move it and show it without activating it.
    if (!frame_) {
        frame_ = std::make_unique<LWndPicReszie>();
        if (!frame_->CreateOver(*this, rect)) {
            frame_.reset();
            return false;
        }
        frame_->Subscribe(LWndPicReszie::kPictureResized, handle_);
        frame_->Subscribe(LWndPicReszie::kPicturePressed, handle_);
        AddCompanion(frame_.get(), false);
    } else {
        MoveWindow(frame_->GetHandle(), rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   FALSE);
        frame_->Show(SW_SHOWNOACTIVATE);
    }
    frame_row_ = row;
    frame_index_ = index;
    HideCaret();
    Refresh();
    return true;
}

// The hit must also fall inside the glyph's hit box horizontally, so a click beside a picture does
// not select it.
bool LRichEdit::SelectPictureAt(int row, int x, int y) {
    LGlyphEditRow* r = doc_.Row(row);
    if (!r || r->Count() == 0)
        return false;
    const int dx = x + scroll_x_, dy = y + scroll_y_;
    const RowHit hit = r->HitTest(dx, dy, false);
    if (hit.index >= r->Count())
        return false;
    const Gdiplus::Rect box = r->At(hit.index)->GetHitBox();
    if (dx < box.X || dx >= box.X + box.Width)
        return false;
    return SelectPicture(row, hit.index);
}

void LRichEdit::SelectPictureAtPoint(int x, int y) {
    // Only the caret's row is searched.
    SelectPictureAt(caret_row_, x, y);
}

int LRichEdit::InsertPicture(Gdiplus::Image* image, const std::wstring& blip_type, int row, int index) {
    if (read_only_ || !image)
        return 0;
    // The picture takes the current highlight. If no row can be made it is deleted here, since
    // nothing else holds it.
    LGlyph* picture = LGlyphImage::FromImage(image, blip_type);
    if (!picture)
        return 0;
    picture->SetBackColor(highlight_);
    if (doc_.RowCount() == 0 && CreateRow(0) != kResultOk) {
        delete picture;
        return 0;
    }
    const int at = doc_.PositionToOffset(row, index);
    doc_.InsertAt(at, {picture});
    // Recorded as its own group, with the caret left just after the picture.
    PushOp(std::make_unique<LRichEditOpGlyph>(change_counter_, LRichEditOpGlyph::kInsert,
                                              std::vector<LGlyph*>{picture}, at, at + 1, kKeyInsert));
    ++change_counter_;
    SetCaretOffset(at + 1);
    AfterEdit();
    OnChanged();
    return kResultOk;
}

// The picture is replaced by a resized clone rather than changed in place. The remove op keeps the
// old glyph and the insert op the clone, both in one group, so a single Undo brings back the old
// size.
void LRichEdit::ReplacePicture(int width, int height) {
    if (frame_row_ < 0 || width <= 0 || height <= 0)
        return;
    const int at = doc_.PositionToOffset(frame_row_, frame_index_);
    LGlyph* old = doc_.GlyphAt(at);
    if (!old || !old->IsImage())
        return;
    LGlyph* clone = old->Clone();
    if (!clone)
        return;
    const Gdiplus::RectF b = old->Box(), i = old->InkBox();
    // The clone keeps the box and ink box positions; only the width and height change.
    clone->SetBox(b.X, b.Y, static_cast<float>(width), static_cast<float>(height));
    clone->SetInkBox(i.X, i.Y, static_cast<float>(width), static_cast<float>(height));
    std::vector<LGlyph*> removed = doc_.RemoveRange(at, 1);
    doc_.InsertAt(at, {clone});
    PushOp(std::make_unique<LRichEditOpGlyph>(change_counter_, LRichEditOpGlyph::kRemove, removed, at, at,
                                              kKeyInsert));
    PushOp(std::make_unique<LRichEditOpGlyph>(change_counter_, LRichEditOpGlyph::kInsert,
                                              std::vector<LGlyph*>{clone}, at, at + 1, kKeyInsert));
    ++change_counter_;
    SetCaretOffset(at);
    Reflow();
    // The same offset now holds the clone, and the frame is reopened over it.
    const auto [row, index] = doc_.OffsetToPosition(at);
    SelectPicture(row, index);
    OnChanged();
}

// ---------------------------------------------------------------------------------------------
// Editing

LGlyph* LRichEdit::MakeCharGlyph(wchar_t ch, wchar_t low) {
    // Measured on the surface's DC with the current font, colour and alpha. The glyph also takes
    // the current highlight and, in password mode, the fixed box.
    LGlyph* g = LGlyphTChar::Create(ch, font_, doc_.Surface().dc(), color_, alpha_, low);
    if (!g)
        return nullptr;
    g->SetBackColor(highlight_);
    FitPasswordBox(g);
    return g;
}

void LRichEdit::FitPasswordBox(LGlyph* g) const {
    if (!password_ || !g->IsChar() || g->IsParagraphEnd())
        return;
    // Measured for the box's display first: a row taking it later would measure the character again.
    g->SetDpi(Dpi());
    const Gdiplus::RectF b = g->Box(), i = g->InkBox();
    // Every character except a paragraph end gets the same box, kPasswordBoxWidth by
    // kPasswordBoxHeight converted by Px, and keeps its position.
    const auto w = static_cast<float>(Px(kPasswordBoxWidth)), h = static_cast<float>(Px(kPasswordBoxHeight));
    g->SetBox(b.X, b.Y, w, h);
    g->SetInkBox(i.X, i.Y, w, h);
}

std::vector<LGlyph*> LRichEdit::MakeTextGlyphs(std::wstring_view text) {
    std::vector<LGlyph*> glyphs;
    glyphs.reserve(text.size());
    // A lone CR is already 13, the paragraph end, and a lone LF becomes one. A surrogate pair
    // makes one glyph. Glyphs that fail to be made are skipped, so the result can be shorter than
    // the text.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
            ++i; // CR LF is one paragraph end
        const wchar_t ch = text[i] == L'\n' ? kParagraphEnd : text[i];
        const wchar_t low = LGlyphTChar::UnitsAt(text, i) == 2 ? text[++i] : 0;
        if (LGlyph* g = MakeCharGlyph(ch, low))
            glyphs.push_back(g);
    }
    return glyphs;
}

void LRichEdit::InsertText(const std::wstring& text, int row, int index, bool record_undo) {
    std::vector<LGlyph*> glyphs = MakeTextGlyphs(text);
    if (glyphs.empty())
        return;
    if (doc_.RowCount() == 0 && CreateRow(0) != kResultOk) {
        DeleteUnkept(glyphs);
        return;
    }
    // Inserts at the given row and index rather than at the caret, and the caret ends after the
    // new text.
    const int at = doc_.PositionToOffset(row, index);
    doc_.InsertAt(at, glyphs);
    const int end = at + static_cast<int>(glyphs.size());
    if (record_undo) {
        PushOp(std::make_unique<LRichEditOpGlyph>(change_counter_, LRichEditOpGlyph::kInsert, glyphs, at, end,
                                                  kKeyInsert));
        ++change_counter_;
    } else {
        DropHistory();
    }
    SetCaretOffset(end);
    Reflow();
    if (handle_)
        Refresh();
}

// Does not remove the selection or reflow; LoadFinished does the reflow after a load. Returns
// false only when no row could be created, and the glyphs are then freed.
bool LRichEdit::InsertAtCaret(const std::vector<LGlyph*>& glyphs, bool record_undo) {
    if (glyphs.empty())
        return true;
    if (doc_.RowCount() == 0 && CreateRow(0) != kResultOk) {
        DeleteUnkept(glyphs);
        return false;
    }
    // Loaded and pasted characters come measured in their own fonts.
    for (LGlyph* g : glyphs)
        FitPasswordBox(g);
    const int at = CaretOffset();
    doc_.InsertAt(at, glyphs);
    const int end = at + static_cast<int>(glyphs.size());
    if (record_undo)
        PushOp(std::make_unique<LRichEditOpGlyph>(change_counter_, LRichEditOpGlyph::kInsert, glyphs, at, end,
                                                  kKeyInsert));
    else
        DropHistory();
    SetCaretOffset(end);
    return true;
}

void LRichEdit::LoadFinished() {
    // No caret: notes load their content long before anyone types into them.
    Reflow();
    Refresh();
}

void LRichEdit::TypeChar(wchar_t ch) {
    // Any composition run ends first. Backspace also discards a high surrogate still waiting for
    // its pair.
    EndComposedRun();
    if (read_only_ || CtrlDown())
        return;
    if (ch == L'\b') {
        pending_high_ = 0;
        Backspace();
        return;
    }
    InsertTyped(TypedGlyphs(std::wstring_view(&ch, 1)), -1);
}

std::vector<LGlyph*> LRichEdit::TypedGlyphs(std::wstring_view text) {
    std::vector<LGlyph*> glyphs;
    // pending_high_ carries a high surrogate across calls, and every following unit clears it. A
    // high unit followed by anything other than a low unit is lost.
    for (wchar_t ch : text) {
        const wchar_t high = pending_high_;
        pending_high_ = 0;
        if (IsLowSurrogate(ch)) {
            if (!high)
                continue; // the second half of a pair whose first never came
            if (LGlyph* g = MakeCharGlyph(high, ch))
                glyphs.push_back(g);
            continue;
        }
        // In numeric mode only the digits 0 to 9 pass.
        if (numeric_ && (ch < L'0' || ch > L'9'))
            continue;
        if (IsHighSurrogate(ch)) {
            pending_high_ = ch;
            continue;
        }
        // LF and Escape are refused with feedback rather than inserted.
        if (ch == L'\n' || ch == VK_ESCAPE) {
            RefuseInput();
            continue;
        }
        if (ch == L'\b' || (single_line_ && ch == L'\r'))
            continue; // a one-line field never holds a paragraph end
        if (LGlyph* g = MakeCharGlyph(ch))
            glyphs.push_back(g);
    }
    return glyphs;
}

int LRichEdit::InsertTyped(std::vector<LGlyph*> glyphs, int group) {
    if (glyphs.empty())
        return -1;
    TruncateHistory();
    ClosePictureFrame();
    // Joining needs the caller's group, no selection, and the newest op to be at the cursor with
    // that same group. A run of input passed with one group therefore undoes as a single step.
    const bool joins = group >= 0 && !HasSelection() && undo_cursor_ > 0 &&
                       undo_cursor_ == static_cast<int>(ops_.size()) && ops_.back()->Group() == group;
    if (!joins)
        group = change_counter_;
    // When there is no join, group equals change_counter_, so the removed selection and the
    // insertion share a group and one Undo restores both.
    RemoveSelection(true, kKeyInsert);
    if (doc_.RowCount() == 0 && CreateRow(0) != kResultOk) {
        DeleteUnkept(glyphs);
        return -1;
    }
    const int at = CaretOffset();
    const int end = at + static_cast<int>(glyphs.size());
    doc_.InsertAt(at, glyphs);
    PushOp(std::make_unique<LRichEditOpGlyph>(group, LRichEditOpGlyph::kInsert, glyphs, at, end, kKeyInsert));
    if (!joins)
        ++change_counter_;
    SetCaretOffset(end);
    AfterEdit(true);
    OnChanged();
    // Returns the group for the caller to pass back with the next run, or -1 when nothing was
    // inserted.
    return group;
}

void LRichEdit::Backspace() {
    ClosePictureFrame();
    if (HasSelection()) {
        RemoveSelection(true, kKeyBack);
    } else {
        const int at = CaretOffset();
        if (at == 0)
            return; // the very start: nothing to join, nothing recorded
        // Removes the glyph before the caret, which may be a paragraph end.
        std::vector<LGlyph*> removed = doc_.RemoveRange(at - 1, 1);
        PushOp(std::make_unique<LRichEditOpGlyph>(change_counter_, LRichEditOpGlyph::kRemove, removed, at - 1,
                                                  at - 1, kKeyBack));
        SetCaretOffset(at - 1);
    }
    // The counter advances in both branches, so each Backspace is its own undo step.
    ++change_counter_;
    AfterEdit(true);
    OnChanged();
}

void LRichEdit::DeleteKey() {
    ClosePictureFrame();
    // Every op of this key press, including row removals, shares this group.
    const int group = change_counter_;
    int at = 0;
    if (HasSelection()) {
        at = SelectionRange().first;
        RemoveSelection(true, kKeyInsert);
    } else {
        at = CaretOffset();
        if (at >= doc_.GlyphCount())
            return;
        std::vector<LGlyph*> removed = doc_.RemoveRange(at, 1);
        PushOp(std::make_unique<LRichEditOpGlyph>(group, LRichEditOpGlyph::kRemove, removed, at, at,
                                                  kKeyInsert));
        // Rows the removal emptied (the last row stays for the caret) go with row records.
        for (int r = doc_.RowCount() - 2; r >= 0; --r) {
            LGlyphEditRow* row = doc_.Row(r);
            if (row->Count() != 0)
                continue;
            PushOp(std::make_unique<LRichEditOpRow>(group, LRichEditOpRow::kRemoved, *this, row, r, 0));
            RemoveRow(r);
        }
    }
    ++change_counter_;
    SetCaretOffset(at);
    AfterEdit();
    const auto [row, index] = doc_.OffsetToPosition(at);
    // If the glyph now at the caret is a picture, it is selected; SelectPicture returns false for
    // anything else.
    SelectPicture(row, index);
    OnChanged();
}

// Restyles by cloning: the originals are removed, the changed clones inserted, and both ops share
// a group. A glyph that cannot be cloned is put back unchanged and appears in both ops.
template <class Change> void LRichEdit::ReplaceSelection(Change change) {
    if (read_only_ || !HasSelection())
        return;
    ClosePictureFrame();
    const int caret = CaretOffset(), anchor = doc_.PositionToOffset(end_row_, end_index_);
    const auto [a, b] = SelectionRange();
    std::vector<LGlyph*> removed = doc_.RemoveRange(a, b - a);
    std::vector<LGlyph*> clones;
    clones.reserve(removed.size());
    for (LGlyph* g : removed) {
        LGlyph* c = g->Clone();
        if (!c) {
            clones.push_back(g);
            continue;
        }
        change(c);
        FitPasswordBox(c); // a new font measures the character again
        clones.push_back(c);
    }
    doc_.InsertAt(a, clones);
    PushOp(std::make_unique<LRichEditOpGlyph>(change_counter_, LRichEditOpGlyph::kRemove, removed, a, a,
                                              kKeyInsert));
    PushOp(std::make_unique<LRichEditOpGlyph>(change_counter_, LRichEditOpGlyph::kInsert, clones, a, b,
                                              kKeyInsert));
    ++change_counter_;
    // The glyph count is unchanged, so the old offsets still hold, and the selection keeps its
    // direction.
    SetSelection(anchor, caret);
    Reflow();
    Refresh();
    OnChanged();
}

// Without a selection, toggles the style for the next typed text. With a selection, sets the style
// unless more than half of the characters have it: 2 bold out of 3 gives 4>3, so bold is cleared;
// 2 out of 4 gives 4>4 false, so bold is set. Non-character glyphs are not counted.
void LRichEdit::ApplyStyle(int style_bit) {
    if (!HasSelection()) {
        SetCurrentFontParams(family_, size_, style_ ^ style_bit);
        return;
    }
    const auto [a, b] = SelectionRange();
    int chars = 0, having = 0;
    for (int i = a; i < b; ++i) {
        const LGlyph* g = doc_.GlyphAt(i);
        if (!g || !g->IsChar())
            continue;
        ++chars;
        if (DescribeFont(g->GetFont()).style & style_bit)
            ++having;
    }
    const bool set = !(having * 2 > chars);
    const int flag = StyleFlag(style_bit, set);
    if (!flag)
        return;
    HDC dc = doc_.Surface().dc();
    ReplaceSelection([&](LGlyph* g) { g->ApplyFont(nullptr, 0, dc, flag, 0); });
    SetCurrentFontParams(family_, size_, set ? style_ | style_bit : style_ & ~style_bit);
}

void LRichEdit::ApplyFont(Gdiplus::Font* font, int flags, int delta) {
    HDC dc = doc_.Surface().dc();
    if (!HasSelection()) {
        // A throwaway space glyph works out which font the change would give, so the current font
        // follows the same rules as selected text.
        LGlyph* probe = LGlyphTChar::Create(L' ', font_, dc, color_, alpha_);
        probe->ApplyFont(font, 0, dc, flags, delta);
        SetCurrentFont(probe->GetFont());
        delete probe;
        return;
    }
    ReplaceSelection([&](LGlyph* g) { g->ApplyFont(font, 0, dc, flags, delta); });
    // The caret's font and colours are then read back from the changed text.
    TakeCaretAttributes();
}

void LRichEdit::ApplyColor(uint32_t argb) {
    // The current colour changes even when nothing is selected, in which case ReplaceSelection
    // returns at once.
    color_ = argb;
    ReplaceSelection([&](LGlyph* g) { g->SetColor(argb); });
}

void LRichEdit::ApplyHighlight(uint32_t argb) {
    highlight_ = argb;
    ReplaceSelection([&](LGlyph* g) { g->SetBackColor(argb); });
}

// Not recorded. While loading, the reflow is left to LoadFinished.
void LRichEdit::SetRowLineGap(int row, int gap) {
    LGlyphEditRow* r = doc_.Row(row);
    if (!r)
        return;
    r->SetLineGap(gap);
    if (loading_)
        return;
    Reflow();
    Refresh();
}

bool LRichEdit::SetLineGapWithUndo(int gap) {
    if (read_only_)
        return false;
    const int last = doc_.RowCount() - 1;
    // Covers every row from the caret row to the anchor row. With no rows, last is -1 and the loop
    // does nothing.
    const int from = std::clamp(std::min(caret_row_, end_row_), 0, std::max(last, 0));
    const int to = std::clamp(std::max(caret_row_, end_row_), 0, std::max(last, 0));
    bool changed = false;
    for (int r = from; r <= to && r <= last; ++r) {
        LGlyphEditRow* row = doc_.Row(r);
        if (row->LineGap() == gap)
            continue;
        // Each changed row gets its own op in one shared group.
        PushOp(std::make_unique<LRichEditOpRowLineHeight>(change_counter_, row, row->LineGap(), gap));
        row->SetLineGap(gap);
        changed = true;
    }
    if (!changed)
        return false;
    ++change_counter_;
    AfterEdit();
    OnChanged();
    return true;
}

void LRichEdit::SetReadOnly(bool on) {
    read_only_ = on;
    UpdateInputMethodAssociation();
}

void LRichEdit::SetNumericRange(const std::wstring& minimum, const std::wstring& maximum) {
    // Kept as text and compared through NumberOf in NumericClamp.
    numeric_min_ = minimum;
    numeric_max_ = maximum;
}

void LRichEdit::SetPasswordMode(bool on) {
    password_ = on;
    UpdateInputMethodAssociation();
    // The text already there takes the box, or its own measures back.
    HDC dc = doc_.Surface().dc();
    for (int r = 0; r < doc_.RowCount(); ++r) {
        for (LGlyph* g : doc_.Row(r)->Children()) {
            // Turning the mode off re-measures each character with a null font and no flags.
            // Painted rows are forgotten afterwards so that every row is painted again.
            if (on)
                FitPasswordBox(g);
            else if (g->IsChar())
                g->ApplyFont(nullptr, 0, dc, 0, 0);
        }
    }
    ForgetPaintedRows();
    Reflow();
    Refresh();
}

void LRichEdit::SetWrap(bool on) {
    // Without a window the flag is only stored; OnCreate reflows.
    wrap_ = on;
    if (handle_) {
        Reflow();
        Refresh();
    }
}

// A value above the maximum becomes the maximum text and one below the minimum becomes the minimum
// text: max "100" with text "250" gives "100". Text within range is put back unchanged. The
// rewrite is not recorded and drops the history, and subscribers then receive the control id.
void LRichEdit::NumericClamp() {
    std::wstring text = GetText();
    const long long value = NumberOf(text);
    if (value > NumberOf(numeric_max_))
        text = numeric_max_;
    else if (value < NumberOf(numeric_min_))
        text = numeric_min_;
    SelectAll();
    RemoveSelection(false, kKeyInsert);
    scroll_x_ = scroll_y_ = 0;
    Reflow();
    InsertText(text, caret_row_, caret_index_, false);
    Refresh();
    SendToSubscribers(kNumericRewritten, static_cast<WPARAM>(GetId()), 0);
}

void LRichEdit::Clear() {
    ClosePictureFrame();
    // The history goes before the rows: DestroyOps spares glyphs still held by rows, and DeleteAll
    // then removes them.
    DestroyOps(0);
    undo_cursor_ = 0;
    doc_.DeleteAll();
    ForgetPaintedRows();
    painted_bottom_ = 0;
    caret_row_ = caret_index_ = end_row_ = end_index_ = 0;
    LSurface& s = doc_.MutableSurface();
    if (s) {
        // GDI work still pending on the surface is finished before its pixels, 4 bytes each, are
        // zeroed directly.
        GdiFlush();
        std::memset(s.bits(), 0, static_cast<size_t>(s.width()) * static_cast<size_t>(s.height()) * 4);
    }
}

bool LRichEdit::SaveRtf(const std::wstring& path, const std::string& token) {
    // Any non-empty token turns on the flag passed with it.
    return WriteRtfFile(path, doc_.Glyphs(), !token.empty(), token);
}

int LRichEdit::LoadRtf(const std::wstring& path, bool record_undo) {
    // loading_ makes SetRowLineGap skip its reflow. A recorded load first drops the redo tail, and
    // a successful one, code 0, advances the counter so later edits start a new group.
    loading_ = true;
    if (record_undo)
        TruncateHistory();
    const int code = ::LoadRtf(*this, path, record_undo);
    loading_ = false;
    if (record_undo && code == 0)
        ++change_counter_;
    return code;
}
