/*
 * A row of the edit document is a composite glyph that holds its child glyphs in order, an
 * optional icon pre-rendered onto its own surface, and its metrics: baseline, height and content
 * width. Every change to the children or the icon takes a new revision from a counter shared by
 * all rows, and cached answers such as EndsParagraph compare against it. UpdateMetrics keeps the
 * baseline and height as glyphs arrive, Place sets children left to right, and MoveSlotTo puts the
 * row's slot with its line gap above. When the row has a surface, moves and baseline changes shift
 * its pixels with BitBlt instead of repainting.
 */
#include "richtext/LGlyphEditRow.h"

#include "richtext/LGlyphImage.h"
#include "richtext/RtfFileWriter.h"

#include <algorithm>

LGlyphEditRow::~LGlyphEditRow() {
    delete icon_;
}

void LGlyphEditRow::Offset(float dx, float dy) {
    const int x = static_cast<int>(ink_.X), y = static_cast<int>(ink_.Y);
    const int w = static_cast<int>(ink_.Width), h = static_cast<int>(ink_.Height);
    const int idx = static_cast<int>(dx), idy = static_cast<int>(dy);
    if (surface_ && w > 0 && h > 0 && (idx || idy)) {
        BitBlt(surface_, x + idx, y + idy, w, h, surface_, x, y, SRCCOPY);
        if (idy > 0)
            ClearSurfaceRect(surface_, x, y, w, std::min(idy, h));
    }
    LGlyphComposite::Offset(dx, dy);
}

// The counter is static and shared by all rows, so a revision value is never repeated across rows.
unsigned LGlyphEditRow::NextRevision() {
    static unsigned last = 0;
    return ++last;
}

unsigned LGlyphEditRow::NextPaintMark() {
    static unsigned last = 0;
    return ++last;
}

void LGlyphEditRow::AddChild(LGlyph* glyph) {
    InsertGlyphs(Count(), {glyph});
}

void LGlyphEditRow::SetDpi(int dpi) {
    // Children take the DPI even when the row's own is unchanged; only a real change bumps the
    // revision and redraws the icon at its new pixel size.
    for (LGlyph* g : children_)
        g->SetDpi(dpi);
    if (dpi == dpi_)
        return;
    dpi_ = dpi;
    revision_ = NextRevision();
    DrawIcon();
}

void LGlyphEditRow::Renew() {
    // Resets the row for reuse. Children are dropped from the list, not deleted, and the icon is
    // deleted through SetIcon. The new revision makes any cache built on the old content stale.
    children_.clear();
    SetIcon(nullptr);
    content_width_ = 0;
    caret_index_ = 0;
    glyph_spacing_ = 0;
    line_gap_ = kDefaultLineGap;
    baseline_ = 0;
    icon_size_ = kDefaultIconSize;
    laid_pass_ = laid_revision_ = 0;
    laid_index_ = 0;
    painted_.mark = 0;
    revision_ = NextRevision();
}

void LGlyphEditRow::InsertGlyphs(int index, const std::vector<LGlyph*>& glyphs) {
    index = std::clamp(index, 0, Count());
    // Glyphs made or kept elsewhere (typed, pasted, brought back by undo) take the row's display.
    for (LGlyph* g : glyphs)
        g->SetDpi(dpi_);
    children_.insert(children_.begin() + index, glyphs.begin(), glyphs.end());
    revision_ = NextRevision();
    UpdateMetrics(glyphs);
}

std::vector<LGlyph*> LGlyphEditRow::RemoveGlyphs(int index, int count) {
    index = std::clamp(index, 0, Count());
    // The count is clamped to what remains after index, so (3, 10) on a five-glyph row takes
    // glyphs 3 and 4; the caller now holds them.
    count = std::clamp(count, 0, Count() - index);
    std::vector<LGlyph*> taken(children_.begin() + index, children_.begin() + index + count);
    children_.erase(children_.begin() + index, children_.begin() + index + count);
    revision_ = NextRevision();
    return taken;
}

void LGlyphEditRow::MoveGlyphsOut(std::vector<LGlyph*>& into) {
    into.insert(into.end(), children_.begin(), children_.end());
    children_.clear();
    revision_ = NextRevision();
}

// Unlike InsertGlyphs, neither metrics nor DPI are updated here.
void LGlyphEditRow::SetGlyphsUnmeasured(std::vector<LGlyph*>::const_iterator first,
                                        std::vector<LGlyph*>::const_iterator last) {
    children_.assign(first, last);
    revision_ = NextRevision();
}

void LGlyphEditRow::UpdateMetrics(const std::vector<LGlyph*>& added) {
    int tallest = 0, ascent = 0;
    auto consider = [&](const LGlyph* g) {
        // Paragraph ends are skipped so that the end mark does not set a row's height or ascent.
        if (g->IsParagraphEnd())
            return;
        tallest = std::max(tallest, g->GetHeight());
        ascent = std::max(ascent, g->GetAscent());
    };
    for (const LGlyph* g : children_)
        consider(g);
    for (const LGlyph* g : added)
        consider(g);

    // Subscribers hear of a change only when the row already had a baseline. lParam is the new
    // tallest height minus the old height, e.g. 18 - 14 = 4.
    if (ascent != baseline_ && baseline_ > 0) {
        SendToSubscribers(RowHeightChanged, reinterpret_cast<WPARAM>(this),
                          static_cast<LPARAM>(tallest - static_cast<int>(box_.Height)));
    }
    // A new ascent shifts the row's pixels by the difference and re-aligns each child on the
    // shared baseline: with the baseline going from 12 to 15, a glyph of ascent 10 gets y = row
    // top + 5.
    if (ascent > 0 && ascent != baseline_) {
        const int diff = ascent - baseline_;
        const int x = static_cast<int>(box_.X), y = static_cast<int>(box_.Y);
        const int w = static_cast<int>(box_.Width), h = static_cast<int>(box_.Height);
        if (surface_ && baseline_ > 0 && w > 0 && h > 0) {
            BitBlt(surface_, x, y + diff, w, h, surface_, x, y, SRCCOPY);
            if (diff > 0)
                ClearSurfaceRect(surface_, x, y, w, diff);
        }
        for (LGlyph* g : children_) {
            const float gy = box_.Y + static_cast<float>(ascent - g->GetAscent());
            Gdiplus::RectF b = g->Box(), i = g->InkBox();
            b.Y = gy;
            i.Y = gy;
            g->SetBox(b);
            g->SetInkBox(i);
        }
    }
    // Only positive values are taken, so a row holding just a paragraph end keeps its previous
    // baseline and height.
    if (ascent > 0)
        baseline_ = ascent;
    if (tallest > 0) {
        box_.Height = static_cast<float>(tallest);
        ink_.Height = static_cast<float>(tallest + LineGapPx());
    }
}

void LGlyphEditRow::MoveSlotTo(float y) {
    // y is the slot top and the line gap lies above the glyph box. The hit box starts at the slot
    // top, and the ink spans from x 0 to the box's right end.
    box_.Y = y + static_cast<float>(LineGapPx());
    ink_.X = 0;
    ink_.Y = y;
    ink_.Width = box_.X + box_.Width;
    ink_.Height = static_cast<float>(GetHeight());
    hit_ = {static_cast<int>(box_.X), static_cast<int>(y), static_cast<int>(box_.Width), GetHeight()};
}

// Each child sits at the baseline minus its ascent. Hit boxes cover the full slot height and
// include the spacing after the glyph, so a click between two glyphs lands on one of them.
void LGlyphEditRow::Place() {
    float pen = box_.X;
    const int tab_stop = ScaleToDpi(kTabStop, dpi_);
    const int slot_top = static_cast<int>(SlotTop());
    const int height = GetHeight();
    for (LGlyph* g : children_) {
        float advance = g->Box().Width;
        if (g->IsTab()) {
            const int offset = static_cast<int>(pen - box_.X);
            // A tab runs to the next multiple of the stop from the row's left edge: with a scaled
            // stop of 48 and the pen 30 in, the tab is 18 wide; at exactly 48 in, it is a full 48.
            advance = static_cast<float>(tab_stop - offset % tab_stop);
        }
        const float y = box_.Y + static_cast<float>(baseline_ - g->GetAscent());
        g->SetBox(pen, y, advance, g->Box().Height);
        g->SetInkBox(pen - static_cast<float>(g->GetOverhang()), y, g->InkBox().Width, g->InkBox().Height);
        g->SetHitBox(static_cast<int>(pen), slot_top, static_cast<int>(advance) + glyph_spacing_, height);
        pen += advance + static_cast<float>(glyph_spacing_);
    }
    content_width_ = static_cast<int>(pen - box_.X);
}

void LGlyphEditRow::SetCaretIndex(int index) {
    const int n = Count();
    index = std::clamp(index, 0, n);
    // The caret never sits after a closing paragraph end: on "ab\r", index 3 becomes 2.
    if (index == n && n > 0 && children_.back()->IsParagraphEnd())
        index = n - 1;
    caret_index_ = index;
}

bool LGlyphEditRow::IsBlank() const {
    return children_.empty() || (children_.size() == 1 && children_[0]->IsParagraphEnd());
}

bool LGlyphEditRow::EndsParagraph() const {
    // Asked of every row at every keystroke: the last glyph is asked once per change of the row.
    if (ends_paragraph_revision_ != revision_) {
        ends_paragraph_ = !children_.empty() && children_.back()->IsParagraphEnd();
        ends_paragraph_revision_ = revision_;
    }
    return ends_paragraph_;
}

RowHit LGlyphEditRow::HitTest(int x, int y, bool caret_mode) const {
    RowHit hit;
    if (IsBlank()) {
        hit.caret = hit_;
        return hit;
    }
    const Gdiplus::Rect first = children_.front()->GetHitBox();
    const Gdiplus::Rect last = children_.back()->GetHitBox();
    // A y above the first glyph or below the last is pulled to that glyph's middle, so clicks in
    // the margins still find a line.
    if (y < first.Y)
        y = first.Y + first.Height / 2;
    else if (y >= last.Y + last.Height)
        y = last.Y + last.Height / 2;

    int lo = -1, hi = -1;
    for (int i = 0; i < Count(); ++i) {
        const Gdiplus::Rect r = children_[static_cast<size_t>(i)]->GetHitBox();
        if (y >= r.Y && y < r.Y + r.Height) {
            if (lo < 0)
                lo = i;
            hi = i;
        }
    }
    // If no hit box covers y, glyph 0 is used.
    if (lo < 0)
        lo = hi = 0;
    auto caret_of = [&](int index, int caret_x) {
        const Gdiplus::RectF& b = children_[static_cast<size_t>(index)]->Box();
        return Gdiplus::Rect(caret_x, static_cast<int>(b.Y) - LineGapPx(), static_cast<int>(b.Width),
                             static_cast<int>(b.Height) + LineGapPx());
    };
    const Gdiplus::Rect lo_box = children_[static_cast<size_t>(lo)]->GetHitBox();
    const Gdiplus::Rect hi_box = children_[static_cast<size_t>(hi)]->GetHitBox();
    if (x < lo_box.X) {
        hit.index = lo;
        hit.caret = caret_of(lo, lo_box.X);
        return hit;
    }
    if (x >= hi_box.X + hi_box.Width) {
        // Past the right end, the index goes after the last glyph, unless that glyph is a
        // paragraph end; this matches SetCaretIndex.
        hit.index = children_[static_cast<size_t>(hi)]->IsParagraphEnd() ? hi : hi + 1;
        hit.caret = caret_of(hi, hi_box.X + hi_box.Width + 1);
        return hit;
    }
    for (int i = lo; i <= hi; ++i) {
        const Gdiplus::Rect r = children_[static_cast<size_t>(i)]->GetHitBox();
        if (x >= r.X && x < r.X + r.Width) {
            // Only in caret mode does the right half of a glyph give the position after it: a
            // glyph at x 20 of width 10 hit at x 26 gives i + 1.
            const bool right_half = caret_mode && x >= r.X + r.Width / 2.0;
            hit.index = right_half ? i + 1 : i;
            // An index past hi is drawn at the right edge of glyph hi.
            const int shown = std::min(hit.index, hi);
            const Gdiplus::Rect s = children_[static_cast<size_t>(shown)]->GetHitBox();
            hit.caret = caret_of(shown, hit.index > hi ? s.X + s.Width : s.X);
            return hit;
        }
    }
    // Reached when x falls in a gap between hit boxes.
    hit.index = hi;
    hit.caret = caret_of(hi, hi_box.X);
    return hit;
}

void LGlyphEditRow::Paint() const {
    // A row without a surface draws nothing.
    if (!surface_)
        return;
    for (LGlyph* g : children_)
        g->DrawSelf(surface_, nullptr);
}

// The row takes ownership of the new icon and deletes the previous one.
void LGlyphEditRow::SetIcon(LGlyphImage* icon) {
    revision_ = NextRevision();
    delete icon_;
    icon_ = icon;
    DrawIcon();
}

// The icon is drawn once per change of icon or DPI, as a square of the scaled size on its own
// surface. With no icon, that surface stays empty.
void LGlyphEditRow::DrawIcon() {
    icon_surface_.Reset();
    if (!icon_)
        return;
    icon_->SetDpi(dpi_);
    const int px = IconSizePx();
    const auto side = static_cast<float>(px);
    icon_surface_.Create(px, px);
    icon_->SetBox(0, 0, side, side);
    icon_->SetInkBox(0, 0, side, side);
    icon_->Draw(icon_surface_.dc(), icon_surface_.bits(), Gdiplus::RectF(0, 0, side, side));
}

void LGlyphEditRow::WriteRtf(CRtfWriter& writer) const {
    // Only the icon is written here.
    if (icon_)
        WritePictureGroup(writer, *icon_, true);
}
