/*
 * Draws and drives a row of text tabs with one selected item and a hover highlight. Each item's
 * rectangle is measured from its text, stored in display pixels and rebuilt whenever the items or
 * the DPI change. Hit tests and painting both rely on rects_ lining up with items_ index for
 * index. Every change of selection goes through SelectItem, which repaints and sends kTabChanged
 * to the subscribers. The notes variant adds a search box at the strip's right end: it is made in
 * OnCreate, kept in place on resize, and sends its command to the parent window.
 */
#include "manager/MxMiTab.h"

#include "toolkit/MerlaDraw.h"

#include <cmath>

namespace {

constexpr uint32_t kBackground = 0xFFF4F4F5;
constexpr uint32_t kBottomLine = 0xFFE2E2E3;
constexpr uint32_t kTextColor = 0xFF79797A;
constexpr uint32_t kHoverText = 0xFF373737;
// The selected item's underline.
constexpr int kUnderlineHeight = 2;
constexpr int kUnderlineLeftInset = 2, kUnderlineRightInset = 4;
constexpr int kUnderlineBottomGap = 2;

} // namespace

// ---------------------------------------------------------------------------------------------
// MxMiTab

MxMiTab::MxMiTab() {
    SetObjectName(L"MxMiTab");
}

// Items sit edge to edge from kFirstItemLeft, each as wide as its rounded-up text width plus
// kItemPadding. For example, texts measuring 47.3 and 60 units give widths 68 and 80, so the items
// span 11–79 and 79–159 units before Px. Because each edge is converted on its own, rounding does
// not add up along the row.
void MxMiTab::UpdateItemRects() {
    // Measured in 96-DPI units, kept in the display's pixels for drawing and the mouse.
    rects_.clear();
    int x = kFirstItemLeft;
    for (const std::wstring& text : items_) {
        const int w = static_cast<int>(std::ceil(MeasureUiText(text, kAlignNear).width)) + kItemPadding;
        rects_.push_back(RECT{Px(x), 0, Px(x + w), Px(kItemHeight)});
        x += w;
    }
}

RECT MxMiTab::ItemRect(int index) const {
    if (index < 0 || index >= static_cast<int>(rects_.size()))
        return RECT{};
    return rects_[static_cast<size_t>(index)];
}

// The first rectangle that holds the point wins. PtInRect leaves out the right and bottom edges,
// so a point on the border between two items belongs to the right-hand one.
int MxMiTab::ItemAt(int x, int y) const {
    const POINT pt{x, y};
    for (size_t i = 0; i < rects_.size(); ++i)
        if (PtInRect(&rects_[i], pt))
            return static_cast<int>(i);
    return -1;
}

// rects_ is held in pixels, so it must be measured again at the new scale, or hit tests and
// drawing would use the old sizes.
void MxMiTab::OnDpiChanged(int old_dpi) {
    LWnd::OnDpiChanged(old_dpi);
    UpdateItemRects();
}

void MxMiTab::AddItem(const std::wstring& text) {
    items_.push_back(text);
    UpdateItemRects();
    Refresh();
}

// Only the first item with that text is removed. Removing the selected item clears the selection
// without sending kTabChanged.
void MxMiTab::RemoveItem(const std::wstring& text) {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i] != text)
            continue;
        const int index = static_cast<int>(i);
        items_.erase(items_.begin() + index);
        // Keeps an index on the item it pointed at. With the selection on 3, removing item 1 moves
        // it to 2, removing item 3 sets it to -1, and removing item 4 leaves it at 3.
        auto follow = [index](int& at) { at = at == index ? -1 : (at > index ? at - 1 : at); };
        follow(selected_);
        follow(hover_);
        UpdateItemRects();
        Refresh();
        return;
    }
}

// An index outside the items is ignored, with no repaint and no message.
void MxMiTab::SelectItem(int index) {
    if (index < 0 || index >= static_cast<int>(items_.size()))
        return;
    selected_ = index;
    Refresh();
    SendToSubscribers(kTabChanged, static_cast<WPARAM>(GetId()), index);
}

bool MxMiTab::SelectText(const std::wstring& text) {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i] == text) {
            SelectItem(static_cast<int>(i));
            return true;
        }
    }
    return false;
}

// Gives an empty string while nothing is selected, for example after the selected item was
// removed.
std::wstring MxMiTab::SelectedText() const {
    return selected_ >= 0 && selected_ < static_cast<int>(items_.size())
               ? items_[static_cast<size_t>(selected_)]
               : std::wstring();
}

// Setting the colour it already has causes no repaint.
void MxMiTab::SetSelectedColor(uint32_t argb) {
    if (argb == selected_color_)
        return;
    selected_color_ = argb;
    Refresh();
}

// The cursor is set on every move, but the strip repaints only when the item under the mouse
// changes.
void MxMiTab::OnMouseHover(WPARAM keys, int x, int y) {
    LWnd::OnMouseHover(keys, x, y);
    const int item = ItemAt(x, y);
    SetCursorType(item >= 0 ? kCursorHand : kCursorNormal);
    if (item != hover_) {
        hover_ = item;
        Refresh();
    }
}

void MxMiTab::OnMouseLeave() {
    LWnd::OnMouseLeave();
    SetCursorType(kCursorNormal);
    if (hover_ >= 0) {
        hover_ = -1;
        Refresh();
    }
}

// A click on the item that is already selected does nothing, so clicks never repeat kTabChanged; a
// direct SelectItem call still does.
void MxMiTab::OnClick(WPARAM keys, int x, int y) {
    LWnd::OnClick(keys, x, y);
    const int item = ItemAt(x, y);
    if (item >= 0 && item != selected_)
        SelectItem(item);
}

// The strip paints its background and a one-pixel bottom line, then each item's text centred in
// its rectangle and blended with the alpha of its colour. The loop indexes rects_ by item, which
// holds because every change to items_ calls UpdateItemRects.
LSurface MxMiTab::RenderContent() {
    const RECT rc = ClientRect();
    LSurface s = CreateSurface(handle_, rc.right, rc.bottom, kBackground);
    if (!s)
        return s;
    s.FillRect(0, rc.bottom - Px(1), rc.right, Px(1), kBottomLine);
    auto format = MakeStringFormat(kAlignCenter, kAlignCenter);
    for (size_t i = 0; i < items_.size(); ++i) {
        const RECT& r = rects_[i];
        const int index = static_cast<int>(i);
        const uint32_t color =
            index == selected_ ? selected_color_ : (index == hover_ ? kHoverText : kTextColor);
        LSurface t = DrawTextSurface(handle_, *format, items_[i], color, r.right - r.left, r.bottom - r.top);
        BlendWithAlpha(s, t, r.left, r.top, static_cast<int>(color >> 24));
        // The underline is the item's width less 2 and 4 units of insets, 2 units high and 2 units
        // above the bottom. At 96 DPI, a 68-unit item gets a 62-pixel line from 32 to 34 in its
        // 36-pixel height. The line is filled opaque so that its alpha is applied only once, by
        // the blend.
        if (index == selected_) {
            // An underline in the selection colour, blended like the text.
            LSurface line =
                CreateSurface(handle_, r.right - r.left - Px(kUnderlineLeftInset + kUnderlineRightInset),
                              Px(kUnderlineHeight), color | 0xFF000000);
            BlendWithAlpha(s, line, r.left + Px(kUnderlineLeftInset),
                           r.bottom - Px(kUnderlineBottomGap + kUnderlineHeight),
                           static_cast<int>(color >> 24));
        }
    }
    return s;
}

// ---------------------------------------------------------------------------------------------
// MxMiTabNote

MxMiTabNote::MxMiTabNote() {
    SetObjectName(L"MxMiTabNote");
}

// The box is placed in 96-DPI units with its left edge kSearchRightInset from the strip's right
// edge. It is made after the base OnCreate so that handle_ exists. The base result is returned
// whether or not the box was made.
bool MxMiTabNote::OnCreate() {
    const bool ok = MxMiTab::OnCreate();
    const RECT rc = ClientRectUnits();
    search_.SetCueText(kSearchCue);
    search_.SetEditIcon(kSearchIcon);
    search_.Create(0, L"", 0, WS_CHILD | WS_VISIBLE, rc.right - kSearchRightInset, kSearchTop, kSearchWidth,
                   kSearchHeight, handle_);
    // Enter in the box, or a click on its picture, reaches the page the strip lies on.
    if (HWND page = GetParent(handle_))
        search_.Subscribe(MerlaEdit::kEditCommand, page);
    return ok;
}

// This step is skipped while the box has no window yet. FALSE moves the box without repainting the
// area it moved over.
bool MxMiTabNote::OnSize(UINT type, int width, int height) {
    const bool result = MxMiTab::OnSize(type, width, height);
    if (search_.GetHandle())
        MoveWindow(search_.GetHandle(), ClientRect().right - Px(kSearchRightInset), Px(kSearchTop),
                   Px(kSearchWidth), Px(kSearchHeight), FALSE);
    return result;
}
