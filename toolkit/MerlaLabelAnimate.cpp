/*
 * Scrolls the label's text from right to left across the control as a repeating marquee.
 * StartScrolling measures the text and starts a timer. Each tick goes through OnTimer to Step,
 * which turns elapsed time into a pixel offset and repaints only when that offset changes.
 * RenderContent then places the text at that offset. StopScrolling, also run from OnDestroy, kills
 * the timer and resets the position.
 */
#include "toolkit/MerlaLabelAnimate.h"

#include <algorithm>
#include <cmath>

MerlaLabelAnimate::MerlaLabelAnimate() {
    SetObjectName(L"MerlaLabelAnimate");
}

std::wstring MerlaLabelAnimate::Text() const {
    wchar_t buf[kMaxText + 1] = {};
    const int n = handle_ ? GetWindowTextW(handle_, buf, kMaxText + 1) : 0;
    return std::wstring(buf, static_cast<size_t>(std::max(n, 0)));
}

void MerlaLabelAnimate::StartScrolling() {
    const RECT rc = ClientRect();
    // Rounded up, so the last glyph is off the left edge before the text comes round again.
    const int text_width = static_cast<int>(std::ceil(MeasureUiText(Text(), kAlignNear, Dpi()).width));
    // The text starts just past the right edge and must cross the client width plus its own width
    // to leave on the left; e.g. 120 px of text in a 200 px client gives 320.
    travel_ = text_width + (rc.right - rc.left);
    elapsed_ms_ = 0;
    offset_ = 0;
    scrolling_ = true;
    if (handle_)
        SetTimer(handle_, kScrollTimer, kScrollTickMs, nullptr);
}

void MerlaLabelAnimate::StopScrolling() {
    if (handle_)
        KillTimer(handle_, kScrollTimer);
    scrolling_ = false;
    elapsed_ms_ = 0;
    offset_ = 0;
}

void MerlaLabelAnimate::Step(int ms) {
    elapsed_ms_ += ms;
    const double part = static_cast<double>(elapsed_ms_) / kScrollCycleMs;
    // The offset is the fraction of the cycle times travel_, capped at travel_; e.g. with a 4000
    // ms cycle and travel_ 320, 1000 ms elapsed gives 80.
    const int offset = std::min(travel_, static_cast<int>(part * travel_));
    if (offset != offset_) {
        offset_ = offset;
        if (handle_ && IsWindow(handle_))
            Refresh();
    }
    // Once the text has fully left, time restarts, so the next tick begins a new pass from the
    // right edge.
    if (offset_ >= travel_)
        elapsed_ms_ = 0;
}

void MerlaLabelAnimate::OnTimer(UINT_PTR timer_id) {
    if (timer_id == kScrollTimer) {
        Step(static_cast<int>(kScrollTickMs));
        return;
    }
    MerlaLabel::OnTimer(timer_id);
}

void MerlaLabelAnimate::OnDestroy() {
    StopScrolling();
    MerlaLabel::OnDestroy();
}

LSurface MerlaLabelAnimate::RenderContent() {
    LSurface s = LWnd::RenderContent();
    if (!s)
        return s;
    const std::wstring text = Text();
    if (text.empty())
        return s;
    const int text_width = static_cast<int>(std::ceil(MeasureUiText(text, kAlignNear, Dpi()).width));
    if (text_width <= 0)
        return s;
    auto format = MakeTabbedFormat(text, alignment_, line_alignment_, Dpi());
    // No wrapping, so the text stays on one line exactly as wide as it measured.
    format->SetFormatFlags(format->GetFormatFlags() | Gdiplus::StringFormatFlagsNoWrap);
    LSurface picture = DrawTextSurface(handle_, *format, text, color_, text_width, s.height());
    // Placed on a client-sized line first: that blend clips the part beyond either edge.
    LSurface line(s.width(), s.height());
    // x = width - offset_: offset 0 puts the text just past the right edge, and offset travel_
    // puts its right end at x = 0.
    line.BlendFrom(picture, s.width() - offset_, 0);
    BlendWithAlpha(s, line, 0, 0, static_cast<int>(kDefaultTextColor >> 24));
    return s;
}
