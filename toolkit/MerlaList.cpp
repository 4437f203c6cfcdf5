/*
 * Implements the scrollable lists. The MerlaList base makes a vertical and a horizontal scroll bar
 * as child windows, repaints when either reports a new position, and turns the wheel into vertical
 * scrolling. MerlaListBox stacks text rows as pixel rectangles from the top in content
 * coordinates, keeps its hover and selection indexes in step as rows are inserted or removed, and
 * sets the vertical range to the last row's bottom. MerlaListImage lays a folder's pictures out as
 * square cells in rows and draws them into cache_ whenever the layout changes. On each render it
 * copies the visible band of that cache, frames the hovered cell and reports clicks to
 * subscribers.
 */
#include "toolkit/MerlaList.h"

#include "base/DirUtils.h"
#include "base/ScaledPicture.h"
#include "toolkit/MouseWheel.h"

#include <gdiplus.h>

#include <algorithm>
#include <cwctype>

namespace {

constexpr uint32_t kListBackground = 0xFFFFFFFF;
// Room kept free right of the last cell of a row, for the scroll bar.
constexpr int kCellRightReserve = 7;
// The bars stand this far inside the list's right and bottom edges, clear of its border.
constexpr int kBarInset = 1;

// Unequal lengths are rejected before CompareStringOrdinal is called; its TRUE argument makes the
// ordinal comparison ignore case.
bool SameTextIgnoringCase(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() && CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                                        static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Draws a one-pixel frame along the outer edge of the whole surface.
void DrawBorder(LSurface& s, uint32_t argb) {
    const int w = s.width(), h = s.height();
    s.FillRect(0, 0, w, 1, argb);
    s.FillRect(0, h - 1, w, 1, argb);
    s.FillRect(0, 0, 1, h, argb);
    s.FillRect(w - 1, 0, 1, h, argb);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// MerlaList

MerlaList::MerlaList() {
    SetObjectName(L"MerlaList");
}

bool MerlaList::OnCreate() {
    const bool ok = LWnd::OnCreate();
    // The bars are created from the unscaled rect and bar sizes; OnSize later places them again
    // using pixel values from Px.
    const RECT rc = ClientRectUnits();
    vbar_.Create(0, L"", 0, WS_CHILD | WS_VISIBLE, rc.right - bar_width_ - kBarInset, 0, bar_width_,
                 rc.bottom, handle_);
    // Without WS_VISIBLE the horizontal bar starts hidden; the vertical bar is visible from the
    // start.
    hbar_.Create(0, L"", 0, WS_CHILD, 0, rc.bottom - bar_height_ - kBarInset, rc.right, bar_height_, handle_);
    vbar_.SetThumbColor(kThemeColor);
    hbar_.SetThumbColor(kThemeColor);
    return ok;
}

bool MerlaList::OnSize(UINT type, int width, int height) {
    // The bars follow the new client rect, each kBarInset in from its edge; FALSE leaves their
    // repaint for later.
    const bool result = LWnd::OnSize(type, width, height);
    const RECT rc = ClientRect();
    // This is skipped before OnCreate has made the bars.
    if (vbar_.GetHandle())
        MoveWindow(vbar_.GetHandle(), rc.right - Px(bar_width_) - Px(kBarInset), 0, Px(bar_width_), rc.bottom,
                   FALSE);
    if (hbar_.GetHandle())
        MoveWindow(hbar_.GetHandle(), 0, rc.bottom - Px(bar_height_) - Px(kBarInset), rc.right,
                   Px(bar_height_), FALSE);
    return result;
}

int MerlaList::GetItemCount() {
    // The base reports -1; MerlaListBox overrides this with its row count.
    return -1;
}

LRESULT MerlaList::OnNotify(UINT message, WPARAM wp, LPARAM lp) {
    if (message != LNotify::kScrollPos)
        return LWnd::OnNotify(message, wp, lp);
    // The new position arrives in lp and the sending bar's id in wp; only a real change causes a
    // repaint.
    const int pos = static_cast<int>(lp);
    // Any id other than the horizontal bar's is treated as the vertical bar.
    int& last = static_cast<int>(wp) == hbar_.GetId() ? last_hpos_ : last_vpos_;
    if (pos != last) {
        last = pos;
        Refresh();
    }
    return 0;
}

void MerlaList::OnMouseWheel(int, int delta, int, int) {
    // Turned towards the user (delta <= 0): further down the list.
    const int step = Px(kWheelStep);
    // One call moves by a single step whatever the size of delta; e.g. at position 100 with a 12
    // px step, a negative delta gives 112.
    vbar_.SetScrollPos(delta <= 0 ? vbar_.GetPos() + step : vbar_.GetPos() - step);
}

void MerlaList::ScrollByWheelLines(int keys, int delta, int x, int y, int line_px) {
    const int before = vbar_.GetPos();
    vbar_.SetScrollPos(before - WheelScrollPixels(delta, line_px, ClientRect().bottom));
    // If the position did not move, the list is at an end, so the turn goes to the parent rather
    // than being lost; a zero delta is never passed on.
    if (vbar_.GetPos() == before && delta != 0)
        PassWheelToParent(*this, keys, delta, x, y);
}

// ---------------------------------------------------------------------------------------------
// MerlaListBox

MerlaListBox::MerlaListBox() {
    SetObjectName(L"MerlaListBox");
}

void MerlaListBox::OnMouseWheel(int keys, int delta, int x, int y) {
    ScrollByWheelLines(keys, delta, x, y, Px(row_height_));
}

void MerlaListBox::OnDpiChanged(int old_dpi) {
    // Each row keeps its width, converted through 96-DPI units from the old DPI to the new one.
    // Heights are rebuilt from row_height_ and stacked again from 0, so the rows stay contiguous.
    MerlaList::OnDpiChanged(old_dpi);
    const int h = Px(row_height_);
    int y = 0;
    for (Row& row : rows_) {
        const int right = ScaleToDpi(ScaleFromDpi(static_cast<int>(row.rect.right), old_dpi), Dpi());
        row.rect = RECT{0, y, right, y + h};
        y += h;
    }
    // The total height depends on the row height, so the range must be reset.
    UpdateRange();
}

int MerlaListBox::GetItemCount() {
    return static_cast<int>(rows_.size());
}

void MerlaListBox::UpdateRange() {
    // Rows are contiguous from 0, so the last row's bottom is the content height; an empty list
    // gives 0.
    const int total = rows_.empty() ? 0 : static_cast<int>(rows_.back().rect.bottom);
    vbar_.SetRange(0, total);
    if (vbar_.GetTrackLength() < total && !vbar_.IsShown())
        vbar_.Show(SW_SHOW);
}

void MerlaListBox::AddItem(const std::wstring& text, int index) {
    // The height and the gap are 96-DPI units; rows are kept in the window's pixels.
    const RECT rc = ClientRect();
    const int right = rc.right - Px(kRowRightGap), h = Px(row_height_);
    // A negative or past-the-end index appends the row below the last one.
    if (index < 0 || index >= static_cast<int>(rows_.size())) {
        const int y = rows_.empty() ? 0 : static_cast<int>(rows_.back().rect.bottom);
        rows_.push_back(Row{text, RECT{0, y, right, y + h}});
    } else {
        // The new row takes the top of the row it displaces, and that row and all later ones move
        // down by h; e.g. with 19 px rows, inserting at 2 puts the new row at 38 and moves the old
        // row 2 to 57.
        const int y = rows_[static_cast<size_t>(index)].rect.top;
        for (size_t i = static_cast<size_t>(index); i < rows_.size(); ++i)
            OffsetRect(&rows_[i].rect, 0, h);
        rows_.insert(rows_.begin() + index, Row{text, RECT{0, y, right, y + h}});
        // Indexes at or after the insertion point now name the row one further on; -1 is untouched
        // because index is at least 0 here.
        if (selected_ >= index)
            ++selected_;
        if (hover_ >= index)
            ++hover_;
    }
    UpdateRange();
}

void MerlaListBox::RemoveItem(int index) {
    if (index < 0 || index >= static_cast<int>(rows_.size()))
        return;
    // The removed row's own height is used, so the gap it leaves closes exactly.
    const int height =
        rows_[static_cast<size_t>(index)].rect.bottom - rows_[static_cast<size_t>(index)].rect.top;
    rows_.erase(rows_.begin() + index);
    for (size_t i = static_cast<size_t>(index); i < rows_.size(); ++i)
        OffsetRect(&rows_[i].rect, 0, -height);
    // Indexes of later rows move with them; the removed row is no longer hovered or selected.
    auto follow = [index](int& i) { i = i == index ? -1 : (i > index ? i - 1 : i); };
    // E.g. removing row 2: selected_ 5 becomes 4, 2 becomes -1, and 1 stays 1.
    follow(selected_);
    follow(hover_);
    UpdateRange();
}

void MerlaListBox::RemoveItemByText(const std::wstring& text) {
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (SameTextIgnoringCase(rows_[i].text, text)) {
            RemoveItem(static_cast<int>(i));
            return;
        }
    }
}

void MerlaListBox::EnsureItemVisible(int index) {
    // Nothing happens while the content fits and the bar cannot scroll, or for an index out of
    // range.
    if (!vbar_.IsScrollable() || index < 0 || index >= static_cast<int>(rows_.size()))
        return;
    const RECT& r = rows_[static_cast<size_t>(index)].rect;
    const int pos = vbar_.GetPos(), track = vbar_.GetTrackLength();
    // Scrolls only as far as needed: a row below the view is brought to the bottom edge and one
    // above it to the top; e.g. pos 0, track 100 and a row spanning 95 to 114 give position 14.
    if (r.bottom > pos + track)
        vbar_.SetScrollPos(r.bottom - track);
    else if (r.top < pos)
        vbar_.SetScrollPos(r.top);
}

int MerlaListBox::RowAt(int x, int y) const {
    // The client y is shifted by the scroll position into content coordinates before the rows are
    // tested.
    const POINT pt{x, y + vbar_.GetPos()};
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (PtInRect(&rows_[i].rect, pt))
            return static_cast<int>(i);
    }
    return -1;
}

void MerlaListBox::OnMouseHover(WPARAM keys, int x, int y) {
    MerlaList::OnMouseHover(keys, x, y);
    const int row = RowAt(x, y);
    // A point below the last row gives -1, which keeps the previous hover.
    if (row >= 0 && row != hover_) {
        hover_ = row;
        Refresh();
    }
}

void MerlaListBox::OnClick(WPARAM keys, int x, int y) {
    MerlaList::OnClick(keys, x, y);
    const int row = RowAt(x, y);
    // A click outside every row keeps the current selection.
    if (row >= 0 && row != selected_) {
        selected_ = row;
        Refresh();
    }
}

LSurface MerlaListBox::RenderContent() {
    const RECT rc = ClientRect();
    // Each render starts from a fresh surface in kListBackground; the border is optional here.
    LSurface s = CreateSurface(handle_, rc.right, rc.bottom, kListBackground);
    if (!s)
        return s;
    if (border_)
        DrawBorder(s, kThemeColor);
    // Only rows whose scrolled rectangle overlaps the client area are drawn.
    const int pos = vbar_.GetPos();
    for (size_t i = 0; i < rows_.size(); ++i) {
        RECT view = rows_[i].rect;
        OffsetRect(&view, 0, -pos);
        RECT cut;
        if (IntersectRect(&cut, &view, &rc))
            DrawItem(s, static_cast<int>(i));
    }
    return s;
}

void MerlaListBox::DrawItem(LSurface& surface, int index) {
    if (index < 0 || index >= static_cast<int>(rows_.size()))
        return;
    const Row& row = rows_[static_cast<size_t>(index)];
    const int w = row.rect.right - row.rect.left, h = row.rect.bottom - row.rect.top;
    auto format = MakeTabbedFormat(row.text, kAlignNear, kAlignCenter, Dpi());
    // The text is laid out in a surface the size of the row, centred vertically, and then blended
    // at the row's position minus the scroll offset.
    LSurface text = DrawTextSurface(handle_, *format, row.text, kDefaultTextColor, w, h);
    BlendWithAlpha(surface, text, row.rect.left, row.rect.top - vbar_.GetPos(),
                   static_cast<int>(kDefaultTextColor >> 24));
}

// ---------------------------------------------------------------------------------------------
// MerlaListImage

MerlaListImage::MerlaListImage() {
    SetObjectName(L"MerlaListImage");
}

void MerlaListImage::OnDpiChanged(int old_dpi) {
    MerlaList::OnDpiChanged(old_dpi);
    LayoutCells();
    BuildCache();
}

void MerlaListImage::LoadFolder(const std::wstring& folder, bool clear) {
    // A trailing backslash is removed for the existence check and added back once, so the folder
    // may be given with or without it.
    std::wstring dir = folder;
    if (!dir.empty() && dir.back() == L'\\')
        dir.pop_back();
    if (dir.empty() || !FolderExists(dir))
        return;
    dir += L'\\';
    // The view returns to the top, and the remembered vertical position is reset with it.
    vbar_.SetScrollPos(0);
    last_vpos_ = 0;
    // Without clear, the folder's pictures are appended after the existing cells, with no check
    // for cells already present.
    if (clear) {
        cells_.clear();
        hover_ = -1;
    }
    for (const std::wstring& name : ListEntries(dir)) {
        const std::wstring path = dir + name;
        int w = 0, h = 0;
        // An entry is kept only if it is not a scaled-rendering file and PictureFileSize succeeds
        // for it.
        if (!IsScaledRendering(path) && PictureFileSize(path, w, h))
            cells_.push_back(MerlaImageCell{path, name, RECT{}});
    }
    LayoutCells();
    BuildCache();
}

void MerlaListImage::LayoutCells() {
    const RECT rc = ClientRect();
    const int side = Px(kCellSide), gap = Px(kCellGap), reserve = Px(kCellRightReserve);
    const int step = side + gap;
    int x = gap, y = gap;
    for (size_t i = 0; i < cells_.size(); ++i) {
        cells_[i].rect = RECT{x, y, x + side, y + side};
        // E.g. at 96 DPI, side 24 and gap 2 give step 26; in a client 100 px wide, cells sit at x
        // 2, 28 and 54, and the next would reach 104 + 9 > 100, so each row holds three cells.
        const int next_right = x + step + side;
        // The next cell starts a new row when it would reach under the scroll bar.
        if (i + 1 < cells_.size() && rc.right < next_right + gap + reserve) {
            x = gap;
            y += step;
        } else {
            x += step;
        }
    }
    // The content height is the last cell's bottom plus one gap; since the last cell never starts
    // a new row, no empty row is counted.
    const int bottom = cells_.empty() ? 0 : static_cast<int>(cells_.back().rect.bottom) + gap;
    vbar_.SetRange(0, bottom);
}

void MerlaListImage::BuildCache() {
    const RECT rc = ClientRect();
    const int height = cells_.empty() ? 0 : static_cast<int>(cells_.back().rect.bottom) + Px(kCellGap);
    // The cache covers the full content height, not just the view, and is drawn on a transparent
    // background.
    cache_ = CreateSurface(handle_, rc.right, height, 0);
    // Without a surface, RenderContent skips the picture copy and draws only the hover frame and
    // the border.
    if (!cache_)
        return;
    const int side = Px(kCellSide);
    for (const MerlaImageCell& cell : cells_)
        DrawPictureFile(cell.path, cache_, cell.rect.left, cell.rect.top, side, side);
}

int MerlaListImage::CellAt(int x, int y) const {
    const POINT pt{x, y + vbar_.GetPos()};
    for (size_t i = 0; i < cells_.size(); ++i) {
        if (PtInRect(&cells_[i].rect, pt))
            return static_cast<int>(i);
    }
    return -1;
}

void MerlaListImage::OnMouseMove(WPARAM keys, int x, int y) {
    MerlaList::OnMouseMove(keys, x, y);
    const int cell = CellAt(x, y);
    // Unlike the list box, moving off every cell clears the hover to -1, which removes the frame.
    if (cell != hover_) {
        hover_ = cell;
        Refresh();
    }
}

void MerlaListImage::OnClick(WPARAM keys, int x, int y) {
    MerlaList::OnClick(keys, x, y);
    const int cell = CellAt(x, y);
    // A click between cells still notifies, with -1 and no record; otherwise lp points at the cell
    // inside cells_, valid only until cells_ next changes.
    if (cell < 0)
        SendToSubscribers(kCellClicked, static_cast<WPARAM>(-1), 0);
    else
        SendToSubscribers(kCellClicked, static_cast<WPARAM>(cell),
                          reinterpret_cast<LPARAM>(&cells_[static_cast<size_t>(cell)]));
}

LSurface MerlaListImage::RenderContent() {
    LSurface s = LWnd::RenderContent();
    if (!s)
        return s;
    const int pos = vbar_.GetPos();
    if (cache_) {
        // Copies the cache band that starts at the scroll position, no taller than the view or
        // than what remains of the cache; e.g. cache 500 high, pos 420 and view 200 copy 80 rows.
        const int h = std::min(cache_.height() - pos, s.height());
        if (h > 0)
            s.BlendFrom(cache_, 0, 0, 0, pos, std::min(cache_.width(), s.width()), h);
    }
    // The hover frame is drawn over the copied pictures, in view coordinates.
    if (hover_ >= 0 && hover_ < static_cast<int>(cells_.size())) {
        RECT r = cells_[static_cast<size_t>(hover_)].rect;
        OffsetRect(&r, 0, -pos);
        s.FillRect(r.left, r.top, r.right - r.left, 1, kThemeColor);
        s.FillRect(r.left, r.bottom - 1, r.right - r.left, 1, kThemeColor);
        s.FillRect(r.left, r.top, 1, r.bottom - r.top, kThemeColor);
        s.FillRect(r.right - 1, r.top, 1, r.bottom - r.top, kThemeColor);
    }
    // The border is drawn last so that pictures scrolled against the edge cannot cover it.
    DrawBorder(s, kThemeColor);
    return s;
}
