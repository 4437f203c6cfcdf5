/*
 * A one-line edit whose left_padding_ field doubles as the width of the picture strip at its right
 * end. SetEditIcon and SetMargins change that padding or the margins, then UpdateVisibleWidth
 * recomputes the text area and reflows. RenderContent draws the cue over empty text, the picture
 * centred in the strip, and a one-pixel border. Enter, or a click in the strip, sends kEditCommand
 * with the edit's id to subscribers.
 */
#include "toolkit/controls/MerlaEdit.h"

#include "toolkit/LCaret.h"
#include "toolkit/MerlaDraw.h"

MerlaEdit::MerlaEdit() : border_color_(kThemeColor) {
    SetObjectName(L"MerlaEdit");
    // The edit's padding field is the one that narrows the visible text width.
    left_padding_ = kPadding;
    top_margin_ = kTopMargin;
    SetSingleLine(true);
    SetCurrentColor(kDefaultTextColor);
    SetCurrentFontParams(UiFontFamily(), static_cast<int>(kUiFontSize), 0);
}

bool MerlaEdit::OnCreate() {
    const bool ok = LRichEdit::OnCreate();
    UpdateVisibleWidth();
    return ok;
}

void MerlaEdit::UpdateVisibleWidth() {
    // Without a window there is no client rect to measure; OnCreate calls this again once the
    // window exists.
    if (!handle_)
        return;
    const RECT rc = ClientRect();
    visible_width_ = rc.right - LeftPaddingPx() - doc_.TextIndentPx();
    visible_height_ = rc.bottom - TopMarginPx() - BottomMarginPx();
    Reflow();
    Refresh();
}

void MerlaEdit::SetEditIcon(std::wstring picture) {
    // Padding changes only when a picture appears or goes, so replacing one picture with another
    // adds nothing. For example, 12 becomes 28 with a side of 16.
    if (picture_.empty() && !picture.empty())
        left_padding_ += picture_side_;
    else if (!picture_.empty() && picture.empty())
        left_padding_ -= picture_side_;
    picture_ = std::move(picture);
    UpdateVisibleWidth();
}

void MerlaEdit::SetMargins(int top, int bottom) {
    top_margin_ = top;
    bottom_margin_ = bottom;
    UpdateVisibleWidth();
}

bool MerlaEdit::HasPicture() const {
    // A picture name whose resource file is missing counts as no picture, both for drawing and for
    // clicks.
    return !picture_.empty() && GetFileAttributesW(ResPicture(picture_).c_str()) != INVALID_FILE_ATTRIBUTES;
}

LSurface MerlaEdit::RenderContent() {
    LSurface s = LRichEdit::RenderContent();
    if (!s)
        return s;
    const int W = s.width(), H = s.height();
    // The cue is only drawn while the text is empty, at the text's own indent and top margin.
    if (!cue_.empty() && GetText().empty()) {
        const int x = doc_.TextIndentPx(), y = TopMarginPx();
        const int w = W - x - LeftPaddingPx(), h = H - y;
        if (w > 0 && h > 0) {
            auto format = MakeStringFormat(kAlignNear, kAlignNear);
            LSurface text = DrawTextSurface(handle_, *format, cue_, kDefaultTextColor, w, h);
            BlendWithAlpha(s, text, x, y, cue_alpha_);
        }
    }
    if (HasPicture()) {
        const int strip = LeftPaddingPx(), side = Px(picture_side_);
        // Centred in the strip: with a strip of 28 and a side of 16, x is W - 28 + 6.
        DrawPictureFile(ResPicture(picture_, Scale()), s, W - strip + (strip - side) / 2, (H - side) / 2,
                        side, side);
    }
    s.FillRect(0, 0, W, 1, border_color_);
    s.FillRect(0, H - 1, W, 1, border_color_);
    s.FillRect(0, 0, 1, H, border_color_);
    s.FillRect(W - 1, 0, 1, H, border_color_);
    return s;
}

void MerlaEdit::OnClick(WPARAM keys, int x, int y) {
    LRichEdit::OnClick(keys, x, y);
    const RECT rc = ClientRect();
    // A click counts only inside the right strip, and only while a picture is shown.
    if (HasPicture() && x >= rc.right - LeftPaddingPx() && x < rc.right)
        SendToSubscribers(kEditCommand, 0, static_cast<LPARAM>(GetId()));
}

void MerlaEdit::OnEnter() {
    SendToSubscribers(kEditCommand, 0, static_cast<LPARAM>(GetId()));
}

bool MerlaEdit::OnKillFocus(LWnd* new_focus) {
    const bool result = LRichEdit::OnKillFocus(new_focus);
    // The caret stops blinking and leaves the screen.
    if (LCaret* caret = Caret())
        caret->Hide();
    return result;
}

void MerlaEdit::PlaceCaretWindow(int row, int index) {
    LRichEdit::PlaceCaretWindow(row, index);
    // Not LRichEdit::Refresh: that one skips a hidden edit and records the view it showed.
    if (handle_)
        LWnd::Refresh();
}
