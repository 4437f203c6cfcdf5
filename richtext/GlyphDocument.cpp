/*
 * Holds a document as an ordered list of row objects, each holding a run of glyphs, drawn into one
 * offscreen surface, with the caret kept as a row and an index. Insertions cut the caret's row at
 * the caret and append the new glyphs, starting a new row after each paragraph end, then put the
 * cut tail back. Reflow breaks rows again by a WrapRule, either in full or, through ReflowTouched,
 * only around rows changed since the layout pass NoteLaid last recorded. LayoutRows then stacks
 * the rows from the top margin and grows the surface as needed. Flat glyph offsets map to and from
 * row positions, and rows an undo record still counts in GlyphLiveSet are never deleted here.
 */
#include "richtext/GlyphDocument.h"

#include "richtext/ColorRegistry.h"
#include "richtext/FontRegistry.h"
#include "richtext/GlyphLiveSet.h"
#include "richtext/LGlyphEditRow.h"
#include "richtext/LGlyphImage.h"
#include "richtext/LGlyphTChar.h"
#include "richtext/RtfFileWriter.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

GlyphDocument::GlyphDocument(int width, int height)
    : font_(FontRegistry::Instance().Default()), color_(DefaultTextColor()) {
    // At least 1 by 1, so the surface and its DC exist even for a zero or negative size.
    surface_.Create(std::max(width, 1), std::max(height, 1));
}

GlyphDocument::~GlyphDocument() {
    // Deletes every row and the glyphs still in it; glyphs taken out earlier are not touched.
    DeleteAll();
}

LGlyphEditRow* GlyphDocument::Row(int index) const {
    if (index < 0 || index >= RowCount())
        return nullptr;
    return rows_[static_cast<size_t>(index)];
}

LGlyphEditRow* GlyphDocument::CreateRow(int index) {
    LGlyphEditRow* row = NewRow();
    // index is not clamped, so callers must pass 0 to RowCount().
    rows_.insert(rows_.begin() + index, row);
    return row;
}

LGlyphEditRow* GlyphDocument::NewRow() {
    auto* row = new LGlyphEditRow;
    // When a subscriber is set, every new row reports its height changes to it.
    if (row_subscriber_)
        row->Subscribe(RowHeightChanged, row_subscriber_);
    PrepareRow(row);
    return row;
}

void GlyphDocument::PrepareRow(LGlyphEditRow* row) {
    row->SetDpi(dpi_);
    row->SetSurface(manual_pixels_ ? nullptr : surface_.dc());
    // A new row starts at the text indent, as wide as the surface and one cell of the document
    // font tall at the current DPI.
    row->SetBox(static_cast<float>(TextIndentPx()), 0, static_cast<float>(surface_.width()),
                static_cast<float>(CellHeight(FontRegistry::Instance().AtDpi(font_, dpi_))));
}

void GlyphDocument::SetCaret(int row, int index) {
    if (rows_.empty()) {
        caret_row_ = caret_index_ = 0;
        return;
    }
    // The row is clamped to existing rows and the index read back from the row, so caret_index_
    // holds whatever SetCaretIndex accepted.
    caret_row_ = std::clamp(row, 0, RowCount() - 1);
    LGlyphEditRow* r = rows_[static_cast<size_t>(caret_row_)];
    r->SetCaretIndex(index);
    caret_index_ = r->CaretIndex();
}

bool GlyphDocument::InsertAtCaret(const std::vector<LGlyph*>& glyphs, bool record_undo) {
    if (glyphs.empty())
        return true;
    // An empty document gets its first row here.
    if (rows_.empty()) {
        CreateRow(0);
        caret_row_ = caret_index_ = 0;
    }
    int current = caret_row_;
    LGlyphEditRow* row = rows_[static_cast<size_t>(current)];
    const int at = std::clamp(caret_index_, 0, row->Count());
    // The glyphs after the caret are cut off and appended again after the insertion. Inserting
    // "x", a paragraph end and "y" at "ab|c" leaves "abx" plus the paragraph end in this row and
    // "yc" in a new row, with the caret at index 1 of the new row.
    std::vector<LGlyph*> tail = row->RemoveGlyphs(at, row->Count() - at);
    std::vector<LGlyph*> segment;
    for (LGlyph* g : glyphs) {
        segment.push_back(g);
        if (g->IsParagraphEnd()) {
            row->InsertGlyphs(row->Count(), segment);
            segment.clear();
            // A paragraph end closes its row, and the following glyphs go into a new row right
            // below it.
            row = CreateRow(++current);
        }
    }
    row->InsertGlyphs(row->Count(), segment);
    caret_row_ = current;
    // The caret stands after the inserted glyphs and before the tail. No layout happens here.
    caret_index_ = row->Count();
    row->InsertGlyphs(row->Count(), tail);
    return true;
}

void GlyphDocument::SetRowLineGap(int row, int gap) {
    if (LGlyphEditRow* r = Row(row))
        r->SetLineGap(gap);
}

void GlyphDocument::InsertText(std::wstring_view text, bool relayout) {
    std::vector<LGlyph*> glyphs;
    for (size_t i = 0; i < text.size(); ++i) {
        // A lone LF and a CR LF pair each become one paragraph end, while a lone CR stays a
        // character. "a\r\nb" gives three glyphs.
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
            ++i; // CR LF is one paragraph end
        const wchar_t c = text[i] == L'\n' ? kParagraphEnd : text[i];
        // When two units form one character, the second is consumed here and passed as low.
        const wchar_t low = LGlyphTChar::UnitsAt(text, i) == 2 ? text[++i] : 0;
        LGlyph* g = LGlyphTChar::Create(c, font_, surface_.dc(), color_, alpha_, low);
        g->SetBackColor(highlight_);
        glyphs.push_back(g);
    }
    InsertAtCaret(glyphs, false);
    if (relayout)
        Layout();
}

bool GlyphDocument::InsertPicture(Gdiplus::Image* image, const std::wstring& blip_type) {
    // A picture that cannot be made inserts nothing and returns false; otherwise the document is
    // laid out at once.
    LGlyph* picture = LGlyphImage::FromImage(image, blip_type);
    if (!picture)
        return false;
    picture->SetBackColor(highlight_);
    InsertAtCaret({picture}, false);
    Layout();
    return true;
}

bool GlyphDocument::Save(const std::wstring& path, bool protect, const std::string& token) const {
    // Glyphs lists each row object ahead of its children, so the writer sees where rows begin.
    return WriteRtfFile(path, Glyphs(), protect, token);
}

std::vector<LGlyph*> GlyphDocument::Glyphs() const {
    std::vector<LGlyph*> all;
    for (LGlyphEditRow* row : rows_) {
        all.push_back(row);
        all.insert(all.end(), row->Children().begin(), row->Children().end());
    }
    return all;
}

std::wstring GlyphDocument::GetText() const {
    std::wstring text;
    for (LGlyphEditRow* row : rows_) {
        for (LGlyph* g : row->Children())
            text += g->GetText();
    }
    return text;
}

void GlyphDocument::Layout() {
    LayoutRows(nullptr);
}

void GlyphDocument::SetDpi(int dpi) {
    if (dpi <= 0 || dpi == dpi_)
        return;
    dpi_ = dpi;
    for (LGlyphEditRow* row : rows_)
        row->SetDpi(dpi);
    // laid_pass_ 0 makes the next ReflowTouched decline, which forces a full reflow at the new
    // DPI.
    laid_pass_ = 0;
}

void GlyphDocument::LayoutRows(const std::vector<char>* kept) {
    // Rows are stacked from the top margin, and each row's height after Place decides where the
    // next one starts.
    const int top_margin = Px(kTopMargin);
    float y = static_cast<float>(top_margin);
    for (size_t r = 0; r < rows_.size(); ++r) {
        // kept, when given, holds one flag per entry of rows_, in the same order. Flagged rows
        // keep their layout and are only moved when rows above them changed height.
        LGlyphEditRow* row = rows_[r];
        // A row kept as it was laid out only moves, when rows above it grew or shrank.
        if (kept && (*kept)[r]) {
            if (row->SlotTop() != y) {
                row->MoveSlotTo(y);
                row->Place();
            }
            y += static_cast<float>(row->GetHeight());
            continue;
        }
        Gdiplus::RectF box = row->Box();
        box.X = static_cast<float>(TextIndentPx());
        box.Width = static_cast<float>(surface_.width());
        row->SetBox(box);
        // Every other row is reset to the indent and the surface width and measured again before
        // it is placed.
        row->UpdateMetrics({});
        row->MoveSlotTo(y);
        row->Place();
        y += static_cast<float>(row->GetHeight());
    }
    // content_height_ leaves out the top margin. The surface grows when the rows plus the bottom
    // margin reach its last pixel row.
    content_height_ = static_cast<int>(y) - top_margin;
    const int needed = static_cast<int>(y) + Px(kBottomMargin);
    if (needed >= surface_.height())
        GrowSurface(surface_.width(), needed + 1);
}

void GlyphDocument::GrowSurface(int width, int height) {
    // The surface never shrinks, and a failed allocation keeps the old one.
    width = std::max(width, surface_.width());
    height = std::max(height, surface_.height());
    if (width == surface_.width() && height == surface_.height())
        return;
    LSurface grown(width, height);
    if (!grown)
        return;
    // The old pixels are copied so what was painted stays until the next Paint.
    if (surface_)
        BitBlt(grown.dc(), 0, 0, surface_.width(), surface_.height(), surface_.dc(), 0, 0, SRCCOPY);
    std::swap(surface_, grown);
    // Rows are pointed at the new DC, since the old surface goes away with grown after the swap.
    for (LGlyphEditRow* row : rows_)
        row->SetSurface(manual_pixels_ ? nullptr : surface_.dc());
}

int GlyphDocument::GlyphCount() const {
    int n = 0;
    for (const LGlyphEditRow* row : rows_)
        n += row->Count();
    return n;
}

// Offsets count glyphs only; rows add nothing. A row past the end yields the total glyph count,
// and index is clamped to its row.
int GlyphDocument::PositionToOffset(int row, int index) const {
    int offset = 0;
    for (int r = 0; r < RowCount() && r < row; ++r)
        offset += rows_[static_cast<size_t>(r)]->Count();
    if (const LGlyphEditRow* at = Row(row))
        offset += std::clamp(index, 0, at->Count());
    return offset;
}

std::pair<int, int> GlyphDocument::OffsetToPosition(int offset) const {
    if (rows_.empty())
        return {0, 0};
    offset = std::max(offset, 0);
    for (int r = 0; r < RowCount(); ++r) {
        const int n = rows_[static_cast<size_t>(r)]->Count();
        // An offset on a row boundary maps to the start of the next row. With rows of 3 and 2
        // glyphs, 3 maps to (1, 0), and 5 or more to (1, 2), the end of the last row. Negative
        // offsets act as 0.
        if (offset < n)
            return {r, offset};
        offset -= n;
    }
    return {RowCount() - 1, rows_.back()->Count()};
}

LGlyph* GlyphDocument::GlyphAt(int offset) const {
    const auto [row, index] = OffsetToPosition(offset);
    const LGlyphEditRow* r = Row(row);
    // Null at or past the end of the document.
    return r && index < r->Count() ? r->At(index) : nullptr;
}

void GlyphDocument::InsertAt(int offset, const std::vector<LGlyph*>& glyphs) {
    const auto [row, index] = OffsetToPosition(offset);
    // Set directly: the caret's clamping would put the glyphs before a trailing paragraph end.
    caret_row_ = row;
    caret_index_ = index;
    InsertAtCaret(glyphs, false);
}

std::vector<LGlyph*> GlyphDocument::RemoveRange(int offset, int count) {
    std::vector<LGlyph*> taken;
    if (count <= 0)
        return taken;
    auto [row, index] = OffsetToPosition(offset);
    // Glyphs are taken from successive rows until count is reached or the rows run out. Emptied
    // rows stay in the document, and nothing is laid out.
    for (int r = row; r < RowCount() && static_cast<int>(taken.size()) < count; ++r) {
        LGlyphEditRow* at = rows_[static_cast<size_t>(r)];
        const int from = r == row ? index : 0;
        std::vector<LGlyph*> part = at->RemoveGlyphs(from, count - static_cast<int>(taken.size()));
        taken.insert(taken.end(), part.begin(), part.end());
    }
    return taken;
}

void GlyphDocument::InsertRow(int index, LGlyphEditRow* row) {
    // A null row or one already held is ignored. The row gets this document's DPI and surface but
    // keeps its own box.
    if (!row || HoldsRow(row))
        return;
    index = std::clamp(index, 0, RowCount());
    row->SetDpi(dpi_);
    row->SetSurface(manual_pixels_ ? nullptr : surface_.dc());
    rows_.insert(rows_.begin() + index, row);
}

LGlyphEditRow* GlyphDocument::TakeRow(int index) {
    if (index < 0 || index >= RowCount())
        return nullptr;
    LGlyphEditRow* row = rows_[static_cast<size_t>(index)];
    // The caller owns the row taken out, and the caret is not adjusted.
    rows_.erase(rows_.begin() + index);
    return row;
}

bool GlyphDocument::HoldsRow(const LGlyphEditRow* row) const {
    return std::find(rows_.begin(), rows_.end(), row) != rows_.end();
}

void GlyphDocument::DeleteAll() {
    for (LGlyphEditRow* row : rows_) {
        for (LGlyph* g : row->Children())
            delete g;
        delete row;
    }
    rows_.clear();
    caret_row_ = caret_index_ = 0;
    content_height_ = 0;
}

void GlyphDocument::Paint() {
    if (!surface_)
        return;
    // Pending GDI drawing is flushed before the bits are cleared directly, and again after the
    // rows paint, so the bits are complete when read.
    GdiFlush();
    // Zeroing four bytes per pixel makes every pixel transparent black.
    std::memset(surface_.bits(), 0, static_cast<size_t>(surface_.width()) * surface_.height() * 4);
    for (LGlyphEditRow* row : rows_)
        row->Paint();
    GdiFlush();
}

namespace {

// Layout passes, unique among all documents: a row carries the pass that last placed it.
unsigned NextLayoutPass() {
    // Passes start at 1, so laid_pass_ 0 can mean there is no layout to build on.
    static unsigned last = 0;
    return ++last;
}

} // namespace

void GlyphDocument::NoteLaid(const WrapRule& rule) {
    laid_pass_ = NextLayoutPass();
    // Each row records this pass and its index in it; ReflowTouched compares these to find rows
    // that changed or moved.
    for (size_t r = 0; r < rows_.size(); ++r)
        rows_[r]->NoteLaid(laid_pass_, r);
    laid_rule_ = rule;
    laid_indent_ = text_indent_;
    laid_width_ = surface_.width();
}

bool GlyphDocument::ReflowTouched(const WrapRule& rule) {
    // Any change of rule, indent or width, no recorded pass, or no rows returns false, so the
    // caller reflows everything.
    if (laid_pass_ == 0 || rule.wrap != laid_rule_.wrap || rule.origin != laid_rule_.origin ||
        rule.limit != laid_rule_.limit || rule.glyph_spacing != laid_rule_.glyph_spacing ||
        text_indent_ != laid_indent_ || surface_.width() != laid_width_ || rows_.empty())
        return false;
    // An emptied row: the whole document settles which rows stay. A blank last row after a
    // paragraph end is the caret's.
    for (size_t r = 0; r < rows_.size(); ++r) {
        // Only the blank last row after a paragraph end may be empty.
        if (rows_[r]->Count() == 0 && !(r > 0 && r + 1 == rows_.size() && rows_[r - 1]->EndsParagraph()))
            return false;
    }
    // A row as the last layout left it, right after the row before it then as well.
    auto as_laid = [&](size_t r) { return rows_[r]->LaidIn(laid_pass_) >= 0; };
    // A row counts as laid when LaidIn reports a non-negative index for this pass. follows also
    // needs that index to be one more than the previous row's.
    auto follows = [&](size_t r) {
        return as_laid(r) && as_laid(r - 1) &&
               rows_[r]->LaidIn(laid_pass_) == rows_[r - 1]->LaidIn(laid_pass_) + 1;
    };
    // The rows and their flags are built in buffers kept from edit to edit: a keystroke allocates
    // nothing the size of the document.
    std::vector<LGlyphEditRow*>& out = scratch_rows_;
    std::vector<char>& kept = scratch_kept_;
    std::vector<LGlyphEditRow*>& dropped = scratch_dropped_;
    out.clear();
    kept.clear();
    dropped.clear();
    LGlyph* caret_glyph = nullptr;
    const int old_caret_row = caret_row_;
    // The glyph under the caret is remembered so the caret can be found again after the rows
    // change.
    if (caret_row_ < RowCount() && caret_index_ < rows_[static_cast<size_t>(caret_row_)]->Count())
        caret_glyph = rows_[static_cast<size_t>(caret_row_)]->At(caret_index_);
    auto keep = [&](size_t from, size_t to) {
        for (size_t r = from; r <= to; ++r) {
            out.push_back(rows_[r]);
            kept.push_back(1);
        }
    };
    // Each turn takes one paragraph: rows first to last, where last is the first row ending a
    // paragraph, or the final row.
    for (size_t first = 0; first < rows_.size();) {
        size_t last = first;
        while (last + 1 < rows_.size() && !rows_[last]->EndsParagraph())
            ++last;
        if (rows_[first]->Count() == 0) { // the blank last row
            out.push_back(rows_[first]);
            // The blank row keeps its layout only when it was laid out in the last pass.
            kept.push_back(as_laid(first) ? 1 : 0);
            first = last + 1;
            continue;
        }
        // The first row that changed; the one before it may take glyphs from it now.
        size_t changed = first;
        // changed stops at the first row that is not laid as it stands, or not directly after the
        // row before it.
        while (changed <= last && as_laid(changed) && (changed == first || follows(changed)))
            ++changed;
        if (changed > last) {
            keep(first, last);
            first = last + 1;
            continue;
        }
        // The row before the change is broken again too, since a shorter changed row may let it
        // take glyphs back.
        const size_t from = changed > first ? changed - 1 : first;
        if (from > first)
            keep(first, from - 1);
        // The rows from `tail` to the end of the paragraph are all as they were, one after another.
        size_t tail = last + 1;
        // tail walks up from the paragraph end over rows that are laid and consecutive, and never
        // goes above from.
        while (tail > from && as_laid(tail - 1) && (tail - 1 == last || follows(tail)))
            --tail;
        // Broken from `from` over a few rows, more while the breaks have not met an unchanged row's
        // start: a character changes the rows down to where its paragraph breaks as it did.
        std::vector<LGlyph*>& glyphs = scratch_glyphs_;
        std::vector<size_t>& row_starts = scratch_starts_;
        // row_starts rises with the glyph count, so a binary search finds the old row that begins
        // at a window index, or kNoRow.
        auto old_row_at = [&](size_t glyph) {
            const auto it = std::lower_bound(row_starts.begin(), row_starts.end(), glyph);
            return it != row_starts.end() && *it == glyph
                       ? from + static_cast<size_t>(it - row_starts.begin())
                       : kNoRow;
        };
        size_t upto = std::min(last, from + kFirstBrokenRows);
        std::vector<size_t> starts;
        for (;;) {
            glyphs.clear();
            row_starts.clear();
            for (size_t r = from; r <= upto; ++r) {
                row_starts.push_back(glyphs.size());
                glyphs.insert(glyphs.end(), rows_[r]->Children().begin(), rows_[r]->Children().end());
            }
            bool met = false;
            // The callback sets met when index i begins an old row at or below tail, and returns
            // that to BreakLines.
            starts = BreakLines(glyphs, rule, [&](size_t i) {
                const size_t r = old_row_at(i);
                met = r != kNoRow && r >= tail;
                return met;
            });
            if (met || upto == last)
                break;
            // When no such row was met, the window doubles. With from 4 and upto 6 (three rows),
            // the next try runs to 10, capped at last.
            upto = std::min(last, from + 2 * (upto - from + 1));
        }
        // Rows are kept with the glyph they start with; a row whose glyph starts no row now is
        // given to the next new one, unless an undo record keeps it.
        std::vector<LGlyphEditRow*>& spare = scratch_spare_;
        spare.clear();
        size_t next_old = from;
        LGlyphEditRow* previous = nullptr;
        for (size_t k = 0; k < starts.size(); ++k) {
            const size_t at = starts[k];
            const size_t old = old_row_at(at);
            // From a row that starts where an unchanged one did, the rest breaks as it did.
            if (k > 0 && old != kNoRow && old >= tail) {
                while (next_old < old)
                    dropped.push_back(rows_[next_old++]);
                keep(old, last);
                next_old = last + 1;
                break;
            }
            // Old rows whose start lies before this break begin no row now. Rows no undo record
            // holds become spares for reuse; held rows are dropped.
            while (next_old <= upto && row_starts[next_old - from] < at) {
                LGlyphEditRow* given = rows_[next_old++];
                if (GlyphLiveSet::Instance().Count(given) == 0)
                    spare.push_back(given);
                else
                    dropped.push_back(given);
            }
            const size_t end = k + 1 < starts.size() ? starts[k + 1] : glyphs.size();
            LGlyphEditRow* row = nullptr;
            // An old row starting at the same glyph is reused, so its line gap and icon stay with
            // it. Otherwise a spare is renewed and prepared, or a new row is made.
            if (next_old <= upto && row_starts[next_old - from] == at) {
                row = rows_[next_old++];
            } else {
                if (!spare.empty()) {
                    row = spare.back();
                    spare.pop_back();
                    row->Renew();
                    PrepareRow(row);
                } else {
                    row = NewRow();
                }
                if (previous)
                    row->SetLineGap(previous->LineGap()); // a wrapped part of the paragraph above
            }
            row->SetGlyphsUnmeasured(glyphs.begin() + static_cast<ptrdiff_t>(at),
                                     glyphs.begin() + static_cast<ptrdiff_t>(end));
            out.push_back(row);
            kept.push_back(0);
            previous = row;
        }
        // Old rows past the last one used, and spares never used, are dropped.
        while (next_old <= last)
            dropped.push_back(rows_[next_old++]);
        dropped.insert(dropped.end(), spare.begin(), spare.end());
        first = last + 1;
    }
    // out becomes the row list, and kept stays parallel to it for LayoutRows.
    std::swap(rows_, out);
    std::vector<LGlyph*> none;
    for (LGlyphEditRow* row : dropped) {
        row->MoveGlyphsOut(none); // its glyphs are in other rows now
        none.clear();
        // A row an undo record still keeps is the record's to delete.
        if (GlyphLiveSet::Instance().Count(row) == 0)
            delete row;
    }
    // The caret falls back to the end of the document when its glyph is not found.
    caret_row_ = std::max(RowCount() - 1, 0);
    caret_index_ = rows_.empty() ? 0 : rows_.back()->Count();
    // The caret's glyph is looked for from a little above its old row: it stays there or near.
    const int begin = std::clamp(old_caret_row - 1, 0, RowCount());
    for (int i = 0; caret_glyph && i < RowCount(); ++i) {
        const int r = (begin + i) % RowCount();
        const auto& children = rows_[static_cast<size_t>(r)]->Children();
        auto found = std::find(children.begin(), children.end(), caret_glyph);
        if (found != children.end()) {
            caret_row_ = r;
            caret_index_ = static_cast<int>(found - children.begin());
            break;
        }
    }
    LayoutRows(&kept);
    NoteLaid(rule);
    return true;
}

void GlyphDocument::Reflow(const WrapRule& rule, bool keep_untouched) {
    // When the incremental path declines, every glyph leaves its row and the whole text is broken
    // again.
    if (keep_untouched && ReflowTouched(rule))
        return;
    // Rows are kept with the glyph they start with, so line gaps and row icons stay with their text.
    std::vector<LGlyph*> glyphs;
    glyphs.reserve(static_cast<size_t>(GlyphCount()));
    // Each nonempty row is indexed by its first glyph and each empty row set aside, before
    // MoveGlyphsOut empties it.
    std::unordered_map<const LGlyph*, LGlyphEditRow*> row_of_start;
    std::vector<LGlyphEditRow*> blank_rows;
    LGlyph* caret_glyph = nullptr;
    for (int r = 0; r < RowCount(); ++r) {
        LGlyphEditRow* row = rows_[static_cast<size_t>(r)];
        if (r == caret_row_ && caret_index_ < row->Count())
            caret_glyph = row->At(caret_index_);
        if (row->Count() == 0)
            blank_rows.push_back(row);
        else
            row_of_start[row->At(0)] = row;
        row->MoveGlyphsOut(glyphs);
    }
    const std::vector<LGlyphEditRow*> old_rows = std::move(rows_);
    rows_.clear();
    auto reuse = [&](LGlyphEditRow* row) {
        rows_.push_back(row);
        return row;
    };
    LGlyphEditRow* previous = nullptr;
    const std::vector<size_t> starts = BreakLines(glyphs, rule);
    for (size_t r = 0; r < starts.size(); ++r) {
        const size_t end = r + 1 < starts.size() ? starts[r + 1] : glyphs.size();
        LGlyphEditRow* row = nullptr;
        // A new row whose first glyph began an old row reuses that row. Erasing the match keeps
        // any row from being used twice.
        auto it = row_of_start.find(glyphs[starts[r]]);
        if (it != row_of_start.end()) {
            row = reuse(it->second);
            row_of_start.erase(it);
        } else {
            row = CreateRow(RowCount());
            if (previous)
                row->SetLineGap(previous->LineGap()); // a wrapped part of the paragraph above
        }
        row->SetGlyphsUnmeasured(glyphs.begin() + static_cast<ptrdiff_t>(starts[r]),
                                 glyphs.begin() + static_cast<ptrdiff_t>(end));
        previous = row;
    }
    // A document ending in a paragraph end (or empty) has a blank last row for the caret.
    if (glyphs.empty() || glyphs.back()->IsParagraphEnd()) {
        if (!blank_rows.empty()) {
            reuse(blank_rows.back());
            blank_rows.pop_back();
        } else {
            CreateRow(RowCount());
        }
    }
    // Old rows missing from the new list are deleted unless an undo record holds them.
    const std::unordered_set<const LGlyphEditRow*> kept(rows_.begin(), rows_.end());
    for (LGlyphEditRow* row : old_rows) {
        // A row an undo record still keeps is the record's to delete.
        if (!kept.count(row) && GlyphLiveSet::Instance().Count(row) == 0)
            delete row;
    }
    caret_row_ = std::max(RowCount() - 1, 0);
    caret_index_ = rows_.empty() ? 0 : rows_.back()->Count();
    // The caret returns to its glyph when the glyph is still in a row, and otherwise stays at the
    // end of the last row.
    for (int r = 0; caret_glyph && r < RowCount(); ++r) {
        const auto& children = rows_[static_cast<size_t>(r)]->Children();
        auto at = std::find(children.begin(), children.end(), caret_glyph);
        if (at != children.end()) {
            caret_row_ = r;
            caret_index_ = static_cast<int>(at - children.begin());
        }
    }
    // Unlike the incremental path, every row is measured and placed again here.
    Layout();
    NoteLaid(rule);
}

// Draws the output band between top and bottom and from clip_left to right, shifted by scroll_x
// and scroll_y. Each row gets three layers: glyph highlights, then its ink from the surface
// blended at v.alpha, then its icon.
void GlyphDocument::PaintRowsInto(LSurface& out, const RowsView& v) const {
    const LSurface& s = surface_;
    // Nothing is drawn without both surfaces, or when the band is empty.
    if (!out || !s || v.right <= v.clip_left || v.bottom <= v.top)
        return;
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, v.alpha, AC_SRC_ALPHA};
    const uint32_t highlight_alpha = static_cast<uint32_t>(v.alpha) << 24;
    // The rows stand one below the other: the first that reaches into the band is searched for.
    const auto first = std::partition_point(rows_.begin(), rows_.end(), [&](const LGlyphEditRow* row) {
        return static_cast<int>(row->SlotTop()) - v.scroll_y + row->GetHeight() <= v.top;
    });
    // The ink of rows one below the other goes in one blend: a blend of the same size as its source
    // is one pixel at a time, and no row's highlights reach into the rows above it.
    int ink_top = 0, ink_bottom = 0;
    auto blend_ink = [&] {
        // Never past the surface: a blend reaching outside its source draws nothing at all.
        const int w = std::min(v.right - v.clip_left, s.width() - v.clip_left - v.scroll_x);
        const int h = std::min(ink_bottom, s.height() - v.scroll_y) - ink_top;
        if (w > 0 && h > 0)
            AlphaBlend(out.dc(), v.clip_left, ink_top, w, h, s.dc(), v.clip_left + v.scroll_x,
                       ink_top + v.scroll_y, w, h, blend);
        ink_top = ink_bottom = 0;
    };
    for (int r = static_cast<int>(first - rows_.begin()); r < RowCount(); ++r) {
        const LGlyphEditRow* row = Row(r);
        const int row_top = static_cast<int>(row->SlotTop()) - v.scroll_y;
        const int row_height = row->GetHeight();
        if (row_top >= v.bottom)
            break;
        if (row_top + row_height <= v.top)
            continue;
        const int y0 = std::max(row_top, v.top), y1 = std::min(row_top + row_height, v.bottom);
        for (const LGlyph* g : row->Children()) {
            const uint32_t back = g->GetBackColor();
            if (!back)
                continue;
            // A highlight starts the glyph's overhang to the left and spans its width plus the
            // row's glyph spacing plus one pixel. It reaches one pixel below the row, and all of
            // it is clipped to the band.
            const int x = static_cast<int>(g->Box().X) - v.scroll_x - g->GetOverhang();
            const int w = static_cast<int>(g->Box().Width) + row->GlyphSpacing() + 1;
            const int hx0 = std::max(x, v.clip_left), hx1 = std::min(x + w, v.right);
            const int hy1 = std::min(row_top + row_height + 1, v.bottom);
            // The highlight takes its colour from the glyph but its alpha from the view.
            if (hx1 > hx0 && hy1 > y0)
                out.FillRect(hx0, y0, hx1 - hx0, hy1 - y0, (back & 0x00FFFFFF) | highlight_alpha);
        }
        if (!v.char_picture) {
            // Ink runs merge while rows touch, so rows covering 0-20 and 20-40 go in one blend of
            // 0-40. A gap between rows blends the pending run first.
            if (ink_bottom > ink_top && ink_bottom != y0)
                blend_ink();
            if (ink_bottom <= ink_top)
                ink_top = y0;
            ink_bottom = y1;
        } else if (*v.char_picture) {
            const LSurface& pic = *v.char_picture;
            for (const LGlyph* g : row->Children()) {
                if (g->IsParagraphEnd() || !g->IsChar())
                    continue;
                const Gdiplus::RectF& b = g->Box();
                AlphaBlend(out.dc(), static_cast<int>(b.X) - v.scroll_x, static_cast<int>(b.Y) - v.scroll_y,
                           static_cast<int>(b.Width), static_cast<int>(b.Height), pic.dc(), 0, 0, pic.width(),
                           pic.height(), blend);
            }
        }
        if (row->Icon()) {
            if (ink_bottom > ink_top)
                blend_ink(); // the icon goes over the ink
            const int side = row->IconSizePx();
            // The icon sits left of the row box by its side plus the gap. It is centred on the
            // first glyph's box, or on the row's box when the row is empty.
            const Gdiplus::RectF anchor = row->Count() ? row->At(0)->Box() : row->Box();
            const int iy =
                static_cast<int>(anchor.Y + (anchor.Height - static_cast<float>(side)) / 2) - v.scroll_y;
            AlphaBlend(out.dc(), static_cast<int>(row->Box().X) - side - Px(kRowIconGap) - v.scroll_x, iy,
                       side, side, row->IconSurface(), 0, 0, side, side, blend);
        }
    }
    // The last pending run is blended after the loop.
    if (ink_bottom > ink_top)
        blend_ink();
}
