/*
 * Buttons whose look follows the mouse flags: hover sets the hand cursor, a press or release
 * redraws only when it changes the flags, and a click sends kButtonClicked with the button's id to
 * the native parent. The link button sends the same notification, then opens its target through
 * the shell, and draws its text over the base picture, underlined while hovered.
 */
#include "toolkit/LWndBt.h"

#include "toolkit/UiLook.h"

#include <gdiplus.h>
#include <shellapi.h>

LWndBt::LWndBt() {
    SetObjectName(L"LWndBt");
}

void LWndBt::OnMouseHover(WPARAM keys, int x, int y) {
    LWnd::OnMouseHover(keys, x, y);
    SetCursorType(kCursorHand);
    Refresh();
}

void LWndBt::OnMouseLeave() {
    // Clearing the hover flag lets the next picture drop the hover look, such as the link's
    // underline.
    mouse_flags_ &= ~kMouseHover;
    Refresh();
}

void LWndBt::OnLButtonDown(WPARAM keys, int x, int y) {
    const int before = mouse_flags_;
    LWnd::OnLButtonDown(keys, x, y);
    mouse_flags_ |= kMouseLeftDown;
    // Compared against the flags before the base call too, so a repeated press that leaves them
    // unchanged skips the redraw.
    if (mouse_flags_ != before)
        Refresh();
}

void LWndBt::OnLButtonUp(WPARAM keys, int x, int y) {
    const int before = mouse_flags_;
    LWnd::OnLButtonUp(keys, x, y);
    mouse_flags_ &= ~kMouseLeftDown;
    if (mouse_flags_ != before)
        Refresh();
}

void LWndBt::OnClick(WPARAM, int, int) {
    SendMessageW(GetParent(handle_), LNotify::kButtonClicked, GetId(), 0);
}

LWndBtLink::LWndBtLink() {
    SetObjectName(L"LWndBtLink");
}

void LWndBtLink::OnClick(WPARAM keys, int x, int y) {
    LWndBt::OnClick(keys, x, y);
    // The parent hears of the click before the target opens.
    ShellExecuteW(handle_, L"open", link_.c_str(), nullptr, nullptr, SW_SHOW);
}

LSurface LWndBtLink::RenderContent() {
    LSurface s = LWnd::RenderContent();
    // With no base picture or no text, the base picture goes back unchanged.
    if (!s || text_.empty())
        return s;
    auto bitmap = s.MakeBitmap();
    Gdiplus::Graphics g(bitmap.get());
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
    auto ui = CreateUiFont(kUiFontSize);
    Gdiplus::FontFamily family;
    ui->GetFamily(&family);
    const int style = (mouse_flags_ & kMouseHover) ? Gdiplus::FontStyleUnderline : Gdiplus::FontStyleRegular;
    // Font size in pixels, scaled from 96-DPI units to the window's DPI.
    Gdiplus::Font font(&family, Px(kUiFontSize), style, Gdiplus::UnitPixel);
    Gdiplus::SolidBrush brush{Gdiplus::Color(kDefaultTextColor)};
    Gdiplus::StringFormat format(Gdiplus::StringFormat::GenericTypographic());
    // Vertically centred in the whole picture, starting at its left edge.
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    const Gdiplus::RectF box(0, 0, static_cast<float>(s.width()), static_cast<float>(s.height()));
    g.DrawString(text_.c_str(), static_cast<INT>(text_.size()), &font, box, &format, &brush);
    return s;
}
