/*
 * Shows the rows of a GroupList as a scrolled column of text rows, painting the model's selected
 * row and the row under the mouse in their own colours. The list does not own the model: the page
 * hands it in with SetRows and calls RowsChanged after each change, which resets the scroll range
 * and the hover index. A click or a right-click on a row asks the model to select it and, when it
 * accepts, sends MSG_MGR_SHOW_GROUP with the row index to the subscribers. A right-click also
 * sends kContextMenu, with or without a row under the point.
 */
#include "manager/MxMiGroupList.h"

#include "store/GroupList.h"
#include "store/StoreEvents.h"

#include <algorithm>

namespace {

constexpr uint32_t kBackground = 0xFFF4F4F5;
constexpr uint32_t kEdgeLine = 0xFFE2E2E3;
constexpr uint32_t kTextColor = 0xFF79797A;
constexpr uint32_t kHoverFill = 0xFFEAEAEB;
constexpr uint32_t kHoverText = 0xFF373737;
constexpr uint32_t kSelectedFill = 0xFFFCFCFC;
constexpr uint32_t kSelectedText = 0xF5FB5A45;
constexpr uint32_t kSelectedLines = 0xFFDCDCDC;
constexpr int kTextLeft = 7;

} // namespace

MxMiGroupList::MxMiGroupList() {
    SetObjectName(L"MxMiGroupList");
}

bool MxMiGroupList::OnCreate() {
    const bool ok = MerlaList::OnCreate();
    // The scroll bars exist only once the base OnCreate has run, so their thumb colours are set
    // after it.
    vbar_.SetThumbColor(kThumbColor);
    hbar_.SetThumbColor(kThumbColor);
    return ok;
}

int MxMiGroupList::GetItemCount() {
    // A list without a model counts no rows, so the painting loop and RowAt never touch a null
    // model.
    return rows_ ? static_cast<int>(rows_->Rows().size()) : 0;
}

void MxMiGroupList::OnDpiChanged(int old_dpi) {
    MerlaList::OnDpiChanged(old_dpi);
    // The row height in pixels follows the DPI, so the scroll range has to be worked out again at
    // the new scale.
    RowsChanged();
}

void MxMiGroupList::SetRows(GroupList* rows) {
    rows_ = rows;
    RowsChanged();
}

void MxMiGroupList::RowsChanged() {
    // After the rows shrink, a hover index past the end is dropped so the painter never lights a
    // row that is gone.
    if (hover_ >= GetItemCount())
        hover_ = -1;
    // The range is the full height of all rows in pixels: 10 rows of Px(36) at 96 DPI make 360.
    vbar_.SetRange(0, GetItemCount() * Px(kRowHeight));
    last_vpos_ = vbar_.GetPos();
    // SetRows may come before the window exists, so painting is only asked for once there is a
    // handle.
    if (handle_)
        Refresh();
}

int MxMiGroupList::RowAt(int x, int y) const {
    const RECT rc = ClientRect();
    if (!rows_ || x < 0 || x >= rc.right || y < 0 || y >= rc.bottom)
        return -1;
    // The point is moved into content space by the scroll position and then divided by the row
    // height. For example, y = 10 with the bar at 80 and rows 36 pixels high gives 90 / 36 = 2,
    // the third row.
    const int row = (y + vbar_.GetPos()) / Px(kRowHeight);
    return row < static_cast<int>(rows_->Rows().size()) ? row : -1;
}

void MxMiGroupList::OnMouseHover(WPARAM keys, int x, int y) {
    MerlaList::OnMouseHover(keys, x, y);
    const int row = RowAt(x, y);
    if (row != hover_) {
        hover_ = row;
        Refresh();
    }
}

void MxMiGroupList::OnMouseLeave() {
    MerlaList::OnMouseLeave();
    if (hover_ >= 0) {
        hover_ = -1;
        Refresh();
    }
}

void MxMiGroupList::ClickRow(int row) {
    // When the model refuses the row, nothing is repainted and no message goes out.
    if (!rows_ || !rows_->Select(row))
        return;
    Refresh();
    SendToSubscribers(MSG_MGR_SHOW_GROUP, 0, row);
}

void MxMiGroupList::OnClick(WPARAM keys, int x, int y) {
    MerlaList::OnClick(keys, x, y);
    const int row = RowAt(x, y);
    if (row >= 0)
        ClickRow(row);
}

void MxMiGroupList::OnContextMenu(HWND window, int x, int y) {
    MerlaList::OnContextMenu(window, x, y);
    POINT pt{x, y};
    // From the keyboard the menu comes where the mouse is.
    if (x == -1 && y == -1)
        GetCursorPos(&pt);
    // The copy is turned into client coordinates for hit-testing, while pt stays in screen
    // coordinates for the message.
    POINT client = pt;
    ScreenToClient(handle_, &client);
    const int row = RowAt(client.x, client.y);
    if (row >= 0)
        ClickRow(row);
    // This is sent even when no row is under the point. The screen point is packed as two 16-bit
    // words, so a negative coordinate on a monitor left of or above the primary one is carried in
    // two's complement.
    SendToSubscribers(kContextMenu, reinterpret_cast<WPARAM>(handle_),
                      MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)));
}

LSurface MxMiGroupList::RenderContent() {
    const RECT rc = ClientRect();
    LSurface s = CreateSurface(handle_, rc.right, rc.bottom, kBackground);
    if (!s)
        return s;
    const int W = rc.right;
    const int pos = vbar_.GetPos();
    const int count = GetItemCount();
    const int selected = rows_ ? rows_->Selected() : -1;
    auto format = MakeStringFormat(kAlignNear, kAlignCenter);
    const int row_height = Px(kRowHeight), line = Px(1), text_left = Px(kTextLeft);
    // Painting starts at the first row that reaches into view and stops at the first row whose top
    // lies below the client area. The max guards against a negative scroll position.
    for (int i = std::max(0, pos / row_height); i < count; ++i) {
        const int top = i * row_height - pos;
        if (top >= rc.bottom)
            break;
        uint32_t text_color = kTextColor;
        if (i == selected) {
            s.FillRect(0, top, W, row_height, kSelectedFill);
            s.FillRect(0, top, W, line, kSelectedLines);
            s.FillRect(0, top + row_height - line, W, line, kSelectedLines);
            text_color = kSelectedText;
        } else if (i == hover_) {
            s.FillRect(0, top, W, row_height, kHoverFill);
            text_color = kHoverText;
        }
        const std::wstring& text = rows_->Rows()[static_cast<size_t>(i)];
        LSurface t = DrawTextSurface(handle_, *format, text, text_color, W - text_left, row_height);
        // The text is blended with the alpha byte of its own colour (text_color >> 24).
        // kSelectedText carries an alpha below 0xFF, so selected text is blended slightly
        // translucent.
        BlendWithAlpha(s, t, text_left, top, static_cast<int>(text_color >> 24));
    }
    // The edge line is drawn after the rows, so the selected and hover fills never cover it.
    s.FillRect(W - line, 0, line, rc.bottom, kEdgeLine);
    return s;
}
