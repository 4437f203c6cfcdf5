#pragma once
// One UTF-16 character with its own font, colour, highlight and opacity. 13 ends a paragraph (no
// width, paints nothing); 9 is a tab (32 wide here; the row gives it the distance to the next stop).
// A character outside the basic plane is one glyph holding its surrogate pair: one caret step, one
// Backspace, one picture.
#include "richtext/LGlyph.h"

#include <string_view>

constexpr wchar_t kParagraphEnd = 13;
constexpr wchar_t kTab = 9;
constexpr int kTabWidth = 32;

constexpr bool IsHighSurrogate(wchar_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
constexpr bool IsLowSurrogate(wchar_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

class LGlyphTChar : public LGlyph {
public:
    // A measured character glyph. dc may be null (the desktop's measures are used). low is the second
    // unit of a surrogate pair whose first unit is ch, or 0.
    static LGlyphTChar* Create(wchar_t ch, Gdiplus::Font* font, HDC dc, uint32_t color, int alpha,
                               wchar_t low = 0);
    // The units of text from pos that make one glyph: two for a whole surrogate pair, else one.
    static size_t UnitsAt(std::wstring_view text, size_t pos) {
        return pos + 1 < text.size() && IsHighSurrogate(text[pos]) && IsLowSurrogate(text[pos + 1]) ? 2 : 1;
    }

    void Draw(HDC dc, void* bits, const Gdiplus::RectF& rect) override;
    void DrawSelf(HDC dc, void* bits) override;
    void DrawOnto(LSurface& surface) override;
    LGlyph* Clone() const override;
    void ApplyFont(Gdiplus::Font* font, int reserved, HDC dc, int flags, int delta) override;
    void SetColor(uint32_t argb) override;
    uint32_t GetColor() const override { return color_; }
    void SetBackColor(uint32_t argb) override;
    uint32_t GetBackColor() const override { return back_color_; }
    int GetAscent() const override { return ascent_; }
    std::wstring GetText() const override { return low_ ? std::wstring{ch_, low_} : std::wstring(1, ch_); }
    Gdiplus::Font* GetFont() const override { return font_; }
    bool IsParagraphEnd() const override { return ch_ == kParagraphEnd; }
    bool IsTab() const override { return ch_ == kTab; }
    bool IsChar() const override { return true; }
    // Measured again with the font made for the display.
    void SetDpi(int dpi) override;

    wchar_t Char() const { return ch_; }
    int LineSpacing() const { return line_spacing_; }

private:
    LGlyphTChar() = default;
    void Measure();
    // The font the glyph is drawn and measured with: font_ at the glyph's DPI.
    Gdiplus::Font* DrawnFont() const;
    // What is drawn: the character, or the mask's star in a protected box.
    wchar_t ShownHigh() const { return mask_ ? L'*' : ch_; }
    wchar_t ShownLow() const { return mask_ ? 0 : low_; }

    Gdiplus::Font* font_ = nullptr; // interned, not owned
    uint32_t color_ = kDefaultTextArgb;
    uint32_t back_color_ = 0;
    wchar_t ch_ = 0;
    wchar_t low_ = 0;
    int ascent_ = 0;
    int line_spacing_ = 0;
};
