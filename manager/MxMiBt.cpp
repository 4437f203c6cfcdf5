/*
 * This button is drawn either from its pictures alone or, when it has a label, as a picture above
 * centred text. Hovering or pressing the mouse swaps in the hover picture. The page-pressed state
 * from SetPressed fills the background with the given colour and uses the hover picture and the
 * pressed text colour.
 */
#include "manager/MxMiBt.h"

#include "toolkit/MerlaDraw.h"

MxMiBt::MxMiBt(std::wstring picture, std::wstring hover_picture, std::wstring text)
    : picture_(std::move(picture)), hover_picture_(std::move(hover_picture)), text_(std::move(text)) {
    SetObjectName(L"MxMiBt");
}

bool MxMiBt::OnCreate() {
    const bool ok = LWndBt::OnCreate();
    // The label also becomes the window text, but only when it is not empty.
    if (!text_.empty())
        SetWindowTextW(handle_, text_.c_str());
    return ok;
}

void MxMiBt::SetPressed(bool on, uint32_t fill) {
    page_pressed_ = on;
    fill_ = fill;
}

LSurface MxMiBt::RenderContent() {
    LSurface s = LWnd::RenderContent();
    if (!s)
        return s;
    const int W = s.width(), H = s.height();
    const bool hot = (mouse_flags_ & (kMouseHover | kMouseLeftDown)) != 0;
    const std::wstring& picture = hot && !hover_picture_.empty() ? hover_picture_ : picture_;
    const double scale = Dpi() / static_cast<double>(kBaseDpi);
    if (text_.empty()) {
        // Picture-only buttons are drawn by their two pictures alone.
        DrawPictureFile(ResPicture(picture, scale), s, 0, 0, W, H);
        return s;
    }
    // The page-pressed fill wins over the hover fill.
    if (page_pressed_)
        s.Fill(fill_);
    else if (hot)
        s.Fill(kHoverFill);
    const int side = Px(kPictureSide);
    // In the page-pressed state the hover picture shows even without the mouse; otherwise the
    // picture chosen from the mouse state is used.
    DrawPictureFile(ResPicture(page_pressed_ && !hover_picture_.empty() ? hover_picture_ : picture, scale), s,
                    (W - side) / 2, Px(kPictureTop), side, side);
    const int ty = Px(kPictureTop + kPictureSide + kTextGap);
    // The label is drawn only when there is room below the picture.
    if (H - ty > 0) {
        const uint32_t color = page_pressed_ ? kPressedTextColor : kTextColor;
        auto format = MakeStringFormat(kAlignCenter, kAlignNear);
        LSurface text = DrawTextSurface(handle_, *format, text_, color, W, H - ty);
        BlendWithAlpha(s, text, 0, ty, static_cast<int>(color >> 24));
    }
    return s;
}
