/*
 * Draws a button made of a picture and a line of text on a per-pixel-alpha surface, plus a
 * check-box variant that draws its picture as a tick inside a theme-coloured box. Both renderers
 * follow the same path: measure the text with MeasureLook, derive the picture's width from its
 * file's proportions with ScaledPictureWidth, place the two by layout_, and record where the
 * picture landed in picture_rect_. The highlight box is drawn first, so the picture and the text
 * lie over it. A toggle button flips selected_ on each click, and while it is selected the
 * highlight stays on.
 */
#include "toolkit/MerlaBt.h"

#include <gdiplus.h>

#include <algorithm>

namespace {

// The picture is drawn as high as the text less this much, in a box grown by the margin.
constexpr int kPictureShrink = 3;
constexpr int kPictureMargin = 2;
constexpr int kTextTop = 2;
constexpr int kCheckIndent = 3, kCheckBoxOffset = 2, kCheckTextGap = 4;
constexpr int kCheckLine = 1, kCheckBoxDrop = 1; // outline of the tick box; its drop below the centre

std::wstring WindowText(HWND h) {
    // GetWindowTextW copies at most kMaxText characters plus the terminator, so a longer window
    // text comes back cut.
    wchar_t buf[MerlaBt::kMaxText + 1] = {};
    GetWindowTextW(h, buf, MerlaBt::kMaxText + 1);
    return buf;
}

} // namespace

MerlaBt::MerlaBt(std::wstring picture, std::wstring text)
    : picture_(std::move(picture)), text_(std::move(text)) {
    SetObjectName(L"MerlaBt");
}

MerlaBt::MerlaBt(std::wstring picture, std::wstring text, int measure_alignment)
    : picture_(std::move(picture)), text_(std::move(text)), measure_alignment_(measure_alignment) {
    SetObjectName(L"MerlaBt");
}

bool MerlaBt::OnCreate() {
    const bool ok = LWndBt::OnCreate();
    // An empty text_ leaves the window's text as it was created.
    if (!text_.empty())
        SetWindowTextW(handle_, text_.c_str());
    return ok;
}

void MerlaBt::SetButtonText(std::wstring text) {
    text_ = std::move(text);
    // Before the window exists, only text_ is kept, and OnCreate applies it later.
    if (handle_)
        SetWindowTextW(handle_, text_.c_str());
}

void MerlaBt::OnClick(WPARAM keys, int x, int y) {
    // selected_ flips before the base's click handling runs, so anything that handling triggers
    // sees the new state.
    if (toggle_)
        selected_ = !selected_;
    LWndBt::OnClick(keys, x, y);
}

void MerlaBt::MeasureLook(const std::wstring& text, int& text_width, int& picture_height) const {
    // A button without text still sizes its picture by one line of the UI font.
    const TextSize size = MeasureUiText(text.empty() ? std::wstring_view(L" ") : std::wstring_view(text),
                                        measure_alignment_, Dpi());
    // The +1 keeps the last glyph column from being cut, so a measured 40.4 gives 41. An empty
    // text gives 0, and nothing is drawn for it.
    text_width = text.empty() ? 0 : static_cast<int>(size.width) + 1;
    // For example, a 17-pixel line with Px(kPictureShrink) of 3 gives a picture 14 high. A line
    // lower than the shrink gives 0.
    picture_height = std::max(0, static_cast<int>(size.height) - Px(kPictureShrink));
}

int MerlaBt::ScaledPictureWidth(int height) const {
    int w = 0, h = 0;
    // Measured in the plain rendering: the larger ones keep its proportions.
    if (picture_.empty() || height <= 0 || !PictureFileSize(ResPicture(picture_), w, h))
        return 0;
    // For example, a 16 x 12 file at height 9 gives 16 / 12 * 9 = 12, and the cast truncates.
    // Decode rejects files with a zero side, so h is never 0 here.
    return static_cast<int>(static_cast<double>(w) / h * height);
}

LSurface MerlaBt::RenderContent() {
    LSurface s = LWnd::RenderContent();
    if (!s)
        return s;
    const int W = s.width(), H = s.height();
    if ((mouse_flags_ & (kMouseHover | kMouseLeftDown)) || selected_)
        DrawHighlightBox(handle_, s, 0, 0, W, H);
    int tw = 0, ph = 0;
    MeasureLook(text_, tw, ph);
    const int pw = ScaledPictureWidth(ph);
    int px = 0, tx = 0;
    // Centred, with W 100, pw 18 and tw 41: px = (100 - 59) / 2 = 20, and the text starts at 38,
    // right after the picture. Text-first puts the text at 0 and the picture right after the
    // text's width.
    if (layout_ == kLayoutCentred) {
        px = (W - pw - tw) / 2;
        tx = px + pw;
    } else if (layout_ == kLayoutTextFirst) {
        px = tw;
        tx = 0;
    }
    picture_rect_ = RECT{px, (H - ph) / 2, px + pw, (H - ph) / 2 + ph};
    // The picture is drawn into this grown box, so it comes out Px(kPictureMargin) larger on every
    // side than ph. picture_rect_ keeps the grown box.
    InflateRect(&picture_rect_, Px(kPictureMargin), Px(kPictureMargin));
    if (pw > 0)
        DrawPictureFile(ResPicture(picture_, Scale()), s, picture_rect_.left, picture_rect_.top,
                        picture_rect_.right - picture_rect_.left, picture_rect_.bottom - picture_rect_.top);
    const int text_top = Px(kTextTop);
    // Nothing is drawn when there is no text, or when the window is no higher than the top offset.
    if (tw > 0 && H - text_top > 0) {
        auto format = MakeStringFormat(kAlignCenter, kAlignCenter);
        LSurface text = DrawTextSurface(handle_, *format, text_, text_color_, tw, H - text_top);
        // The text is placed one pixel right of tx. The text colour's alpha byte is the constant
        // alpha that DrawTextSurface expects its callers to apply.
        BlendWithAlpha(s, text, tx + 1, text_top, static_cast<int>(text_color_ >> 24));
    }
    return s;
}

MerlaBtCheck::MerlaBtCheck(std::wstring picture) : MerlaBt(std::move(picture), {}) {
    SetObjectName(L"MerlaBtCheck");
}

LSurface MerlaBtCheck::RenderContent() {
    LSurface s = LWnd::RenderContent();
    if (!s)
        return s;
    const int W = s.width(), H = s.height();
    if (mouse_flags_ & (kMouseHover | kMouseLeftDown))
        DrawHighlightBox(handle_, s, 0, 0, W, H);
    // This variant reads its text from the window, not from text_, so any SetWindowTextW on the
    // handle shows here.
    const std::wstring text = WindowText(handle_);
    int tw = 0, ph = 0;
    MeasureLook(text, tw, ph);
    const int text_width = tw; // measured width + 1: the last glyph column is not cut
    const int bw = ScaledPictureWidth(ph);
    const int indent = Px(kCheckIndent);
    // When centred, the box and the text are centred together and then shifted by the indent.
    // Otherwise they start at the indent.
    const int x0 = layout_ == kLayoutCentred ? (W - bw - text_width) / 2 + indent : indent;
    const int bx = x0 + Px(kCheckBoxOffset), by = (H - ph) / 2 + Px(kCheckBoxDrop);
    if (bw > 0 && ph > 0) {
        // The tick box: an outline in the theme colour, the tick picture inside when checked.
        const int line = Px(kCheckLine);
        // The four strips draw the outline: top, bottom, left, right, each Px(kCheckLine) thick.
        s.FillRect(bx, by, bw, line, kThemeColor);
        s.FillRect(bx, by + ph - line, bw, line, kThemeColor);
        s.FillRect(bx, by, line, ph, kThemeColor);
        s.FillRect(bx + bw - line, by, line, ph, kThemeColor);
        if (checked_)
            DrawPictureFile(ResPicture(picture_, Scale()), s, bx, by, bw, ph);
    }
    // Unlike in MerlaBt, picture_rect_ here is the tick box itself, not grown by a margin.
    picture_rect_ = RECT{bx, by, bx + bw, by + ph};
    const int text_top = Px(kTextTop);
    if (text_width > 0 && H - text_top > 0) {
        auto format = MakeStringFormat(kAlignCenter, kAlignCenter);
        LSurface surface =
            DrawTextSurface(handle_, *format, text, kDefaultTextColor, text_width, H - text_top);
        // The text's x counts from x0, not from bx, so it sits the box width plus the gap after
        // the indent.
        BlendWithAlpha(s, surface, x0 + bw + Px(kCheckTextGap), text_top,
                       static_cast<int>(kDefaultTextColor >> 24));
    }
    return s;
}
