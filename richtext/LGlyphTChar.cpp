/*
 * Measures and draws one character glyph, counting a surrogate pair as one, with GDI+ text calls.
 * Measures are cached for the whole run by drawn font and code point, so Create, SetDpi and
 * ApplyFont only look them up after the first time. The drawn font is the registry's font for the
 * glyph's DPI. Draw renders the character into a per-thread scratch surface and keeps the pixels
 * in a per-thread ink cache. DrawOnto blends those cached pixels straight into a surface and sends
 * anything the cache cannot give through Draw.
 */
#include "richtext/LGlyphTChar.h"

#include "richtext/ColorRegistry.h"
#include "toolkit/surface/LSurface.h"
#include "richtext/FontRegistry.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace {

constexpr INT kMeasureTrailingSpaces = 0x800;
constexpr int kInkPadding = 2;

struct CharMeasure {
    int advance = 0;
    int height = 0;
    int ascent = 0;
    int line_spacing = 0;
    int overhang = 0;
    int ink_width = 0;
};

// A character is keyed by its code point (a surrogate pair as one).
struct MeasureKey {
    const Gdiplus::Font* font;
    char32_t ch;
    // Fonts compare by pointer, so two equal fonts at different addresses keep separate entries.
    bool operator==(const MeasureKey& o) const { return font == o.font && ch == o.ch; }
};
struct MeasureKeyHash {
    size_t operator()(const MeasureKey& k) const {
        return std::hash<const void*>()(k.font) ^ (static_cast<size_t>(k.ch) * 0x9E3779B97F4A7C15ull);
    }
};

// The pixels GDI+ drew for one (font, character, colour, size) cell: a note's text repeats its
// characters, and drawing a character costs a bitmap, a graphics object and a text call.
struct InkKey {
    const Gdiplus::Font* font;
    char32_t ch;
    uint32_t color;
    int width, height, overhang;
    bool operator==(const InkKey& o) const {
        return font == o.font && ch == o.ch && color == o.color && width == o.width && height == o.height &&
               overhang == o.overhang;
    }
};
struct InkKeyHash {
    size_t operator()(const InkKey& k) const {
        size_t h = std::hash<const void*>()(k.font);
        for (size_t v :
             {static_cast<size_t>(k.ch), static_cast<size_t>(k.color), static_cast<size_t>(k.width),
              static_cast<size_t>(k.height), static_cast<size_t>(k.overhang)})
            h = h * 0x100000001B3ull ^ v;
        return h;
    }
};
// Bounded: a document in many colours and sizes starts the cache again rather than growing it.
constexpr size_t kInkCacheMaxEntries = 4096;
thread_local std::unordered_map<InkKey, std::vector<uint32_t>, InkKeyHash> t_ink_cache;

// Interned fonts never go away, so measures are kept per (font, character) for the whole run.
std::unordered_map<MeasureKey, CharMeasure, MeasureKeyHash>& MeasureCache() {
    // Built on first use and never deleted; unlike the ink cache, one map serves every thread.
    static auto* cache = new std::unordered_map<MeasureKey, CharMeasure, MeasureKeyHash>;
    return *cache;
}

Gdiplus::StringFormat* TypographicFormat() {
    static Gdiplus::StringFormat* format = [] {
        // The generic typographic format is cloned, so the flag is added to a private copy rather
        // than the shared GDI+ object.
        auto* f = Gdiplus::StringFormat::GenericTypographic()->Clone();
        f->SetFormatFlags(f->GetFormatFlags() | kMeasureTrailingSpaces);
        return f;
    }();
    return format;
}

char32_t KeyOf(wchar_t ch, wchar_t low) {
    // A pair packs the high unit into the top 16 bits: high 0xD800 with low 0xDC00 gives
    // 0xD800DC00. A lone unit keeps its own value.
    return low ? (static_cast<char32_t>(ch) << 16) | low : ch;
}

CharMeasure MeasureChar(wchar_t ch, wchar_t low, Gdiplus::Font* font, HDC dc, int dpi) {
    CharMeasure m;
    m.height = CellHeight(font);
    m.line_spacing = LineSpacingPx(font);
    m.ascent = AscentPx(font);
    const wchar_t text[3] = {ch, low, 0};
    const INT length = low ? 2 : 1;
    // Measure passes no DC, so measuring uses a screen DC that is taken only for the call and
    // released right after.
    HDC screen = dc ? nullptr : GetDC(nullptr);
    {
        Gdiplus::Graphics g(dc ? dc : screen);
        g.SetPageUnit(Gdiplus::UnitPixel);
        Gdiplus::RectF bounds;
        g.MeasureString(text, length, font, Gdiplus::PointF(0, 0), TypographicFormat(), &bounds);
        m.advance = RoundHalfUp(bounds.Width);
    }
    if (screen)
        ReleaseDC(nullptr, screen);

    // The ink comes from the glyph's outline rather than its advance. If the family cannot be
    // read, ink stays an empty rectangle at 0 and the glyph has no overhang.
    Gdiplus::FontFamily family;
    Gdiplus::RectF ink;
    if (font->GetFamily(&family) == Gdiplus::Ok) {
        float em_size = font->GetSize();
        // Path sizes are pixels at 96 DPI, so a 12-point font becomes 16.
        if (font->GetUnit() == Gdiplus::UnitPoint)
            em_size = em_size * 96.0f / 72.0f;
        Gdiplus::GraphicsPath path;
        path.AddString(text, length, &family, font->GetStyle(), em_size, Gdiplus::PointF(0, 0),
                       TypographicFormat());
        path.GetBounds(&ink);
    }
    // Example: with ink.X = -1.4, ink.Width = 9 and advance 8, overhang is 1, ink_left is 1, and
    // ink_width is max(8, 10) + 2 = 12.
    m.overhang = ink.X < 0 ? -RoundHalfUp(ink.X) : 0;
    if (m.overhang < 0)
        m.overhang = 0;
    const double ink_left = ink.X > 0 ? ink.X : m.overhang;
    m.ink_width = RoundHalfUp(std::max<double>(m.advance, ink_left + ink.Width)) + kInkPadding;
    // A paragraph end takes no width, and a tab gets kTabWidth at the DPI with no overhang,
    // whatever the font says.
    if (ch == kParagraphEnd)
        m.advance = 0;
    if (ch == kTab) {
        m.overhang = 0;
        m.ink_width = ScaleToDpi(kTabWidth, dpi);
        m.advance = ScaleToDpi(kTabWidth, dpi);
    }
    return m;
}

} // namespace

LGlyphTChar* LGlyphTChar::Create(wchar_t ch, Gdiplus::Font* font, HDC dc, uint32_t color, int alpha,
                                 wchar_t low) {
    auto* glyph = new LGlyphTChar;
    glyph->ch_ = ch;
    glyph->low_ = IsHighSurrogate(ch) && IsLowSurrogate(low) ? low : 0;
    glyph->font_ = font ? font : FontRegistry::Instance().Default();
    glyph->color_ = color;
    glyph->alpha_ = alpha;
    ColorRegistry::Instance().Add(color);
    glyph->Measure();
    return glyph;
}

Gdiplus::Font* LGlyphTChar::DrawnFont() const {
    return FontRegistry::Instance().AtDpi(font_, dpi_);
}

void LGlyphTChar::SetDpi(int dpi) {
    if (dpi == dpi_)
        return;
    dpi_ = dpi;
    Measure();
}

void LGlyphTChar::Measure() {
    auto& cache = MeasureCache();
    // Each DPI has a font of its own, so the drawn font keys the measures of that DPI.
    Gdiplus::Font* drawn = DrawnFont();
    const MeasureKey key{drawn, KeyOf(ch_, low_)};
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.emplace(key, MeasureChar(ch_, low_, drawn, nullptr, dpi_)).first;
    const CharMeasure& m = it->second;
    ascent_ = m.ascent;
    line_spacing_ = m.line_spacing;
    overhang_ = m.overhang;
    box_.Width = static_cast<float>(m.advance);
    box_.Height = static_cast<float>(m.height);
    // The ink box starts overhang_ pixels left of the box, and Draw places the text origin
    // overhang_ pixels into it, so the character's origin lands on box_.X.
    ink_.X = box_.X - static_cast<float>(overhang_);
    ink_.Y = box_.Y;
    ink_.Width = static_cast<float>(m.ink_width);
    ink_.Height = static_cast<float>(m.height);
}

void LGlyphTChar::Draw(HDC dc, void* bits, const Gdiplus::RectF& rect) {
    if (ch_ == kTab || ch_ == kParagraphEnd || !dc)
        return;
    const int width = static_cast<int>(std::ceil(rect.Width));
    // The cell is at least the font's line spacing tall; that height is also part of the ink key.
    const int height = std::max(static_cast<int>(std::ceil(rect.Height)), line_spacing_);
    if (width <= 0 || height <= 0)
        return;
    // One scratch surface per thread, grown as needed: a surface per glyph cost more than the drawing.
    thread_local LSurface scratch;
    // The scratch only grows. A smaller glyph uses its top-left width x height, with rows a full
    // surface width apart.
    if (scratch.width() < width || scratch.height() < height)
        scratch.Create(std::max(width, scratch.width()), std::max(height, scratch.height()));
    if (!scratch)
        return;
    // Pending GDI work on the scratch must finish before its pixels are written directly.
    GdiFlush();
    const size_t stride = static_cast<size_t>(scratch.width());
    const wchar_t shown = ShownHigh();
    const wchar_t shown_low = ShownLow();
    Gdiplus::Font* drawn = DrawnFont();
    // Keyed by the shown code units and the current DPI's font, so each DPI caches its own pixels.
    const InkKey key{drawn, KeyOf(shown, shown_low), color_, width, height, overhang_};
    auto cached = t_ink_cache.find(key);
    if (cached == t_ink_cache.end()) {
        for (int y = 0; y < height; ++y)
            std::memset(scratch.bits() + stride * static_cast<size_t>(y), 0, static_cast<size_t>(width) * 4);
        {
            Gdiplus::Bitmap bitmap(width, height, static_cast<INT>(stride * 4), PixelFormat32bppPARGB,
                                   reinterpret_cast<BYTE*>(scratch.bits()));
            Gdiplus::Graphics g(&bitmap);
            g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
            Gdiplus::SolidBrush brush{Gdiplus::Color(color_)};
            const wchar_t text[3] = {shown, shown_low, 0};
            g.DrawString(text, shown_low ? 2 : 1, drawn, Gdiplus::PointF(static_cast<float>(overhang_), 0),
                         TypographicFormat(), &brush);
        }
        // At kInkCacheMaxEntries the whole cache is dropped before the new entry goes in, so it
        // never holds more than that.
        if (t_ink_cache.size() >= kInkCacheMaxEntries)
            t_ink_cache.clear();
        // Cached rows are packed width pixels wide, independent of the scratch stride.
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int y = 0; y < height; ++y)
            std::memcpy(pixels.data() + static_cast<size_t>(y) * width, scratch.bits() + stride * y,
                        static_cast<size_t>(width) * 4);
        t_ink_cache.emplace(key, std::move(pixels));
    } else {
        // A hit copies the pixels back into the scratch, so both paths blend the same way below.
        const std::vector<uint32_t>& pixels = cached->second;
        for (int y = 0; y < height; ++y)
            std::memcpy(scratch.bits() + stride * y, pixels.data() + static_cast<size_t>(y) * width,
                        static_cast<size_t>(width) * 4);
    }
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, static_cast<BYTE>(std::clamp(alpha_, 0, 255)), AC_SRC_ALPHA};
    AlphaBlend(dc, static_cast<int>(rect.X), static_cast<int>(rect.Y), width, height, scratch.dc(), 0, 0,
               width, height, blend);
}

void LGlyphTChar::DrawSelf(HDC dc, void* bits) {
    Draw(dc, bits, ink_);
}

// Source over with premultiplied alpha, rounded as the platform's AlphaBlend rounds.
static inline uint32_t BlendPixel(uint32_t dst, uint32_t src) {
    // Each channel is s + d * keep / 255, rounded, with keep = 255 minus the source alpha.
    // Example: dst 200 under source 50 at alpha 128 gives keep 127 and 50 + (200 * 127 + 127) /
    // 255 = 150.
    const uint32_t keep = 255 - (src >> 24);
    if (keep == 255)
        return dst;
    // A row is drawn on cleared pixels: most ink lands on nothing and stays as it is.
    if (keep == 0 || dst == 0)
        return src;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t d = (dst >> shift) & 0xFF, s = (src >> shift) & 0xFF;
        out |= (s + (d * keep + 127) / 255) << shift;
    }
    return out;
}

// Typing draws the same few characters again and again: their cached ink is blended straight into
// the surface's pixels, which costs far less than a call into the platform per character.
void LGlyphTChar::DrawOnto(LSurface& surface) {
    if (ch_ == kTab || ch_ == kParagraphEnd)
        return;
    const int width = static_cast<int>(std::ceil(ink_.Width));
    const int height = std::max(static_cast<int>(std::ceil(ink_.Height)), line_spacing_);
    if (width <= 0 || height <= 0)
        return;
    const InkKey key{DrawnFont(), KeyOf(ShownHigh(), ShownLow()), color_, width, height, overhang_};
    auto cached = t_ink_cache.find(key);
    // The fast path has no constant alpha and needs cached ink and a valid surface. Otherwise Draw
    // draws the glyph and fills the cache, so the next call with the same key goes the fast way.
    if (alpha_ != 255 || cached == t_ink_cache.end() || !surface) {
        Draw(surface.dc(), surface.bits(), ink_);
        return;
    }
    const int x = static_cast<int>(ink_.X), y = static_cast<int>(ink_.Y);
    // The ink is clipped to the surface: a glyph at x = -3 starts at column 0 and reads ink column
    // 3.
    const int left = std::max(x, 0), right = std::min(x + width, surface.width());
    const int top = std::max(y, 0), bottom = std::min(y + height, surface.height());
    if (left >= right || top >= bottom)
        return;
    // GDI drawing still pending on the surface must finish before its rows are changed directly.
    GdiFlush();
    const uint32_t* ink = cached->second.data();
    for (int row = top; row < bottom; ++row) {
        uint32_t* out = surface.Row(row);
        const uint32_t* in = ink + static_cast<size_t>(row - y) * static_cast<size_t>(width);
        for (int col = left; col < right; ++col)
            out[col] = BlendPixel(out[col], in[col - x]);
    }
}

LGlyph* LGlyphTChar::Clone() const {
    auto* copy = new LGlyphTChar;
    copy->CopyCommon(*this);
    copy->ch_ = ch_;
    copy->low_ = low_;
    copy->font_ = font_;
    copy->color_ = color_;
    copy->back_color_ = back_color_;
    copy->ascent_ = ascent_;
    copy->line_spacing_ = line_spacing_;
    return copy;
}

namespace {

// The font's own size, fraction and all; whole when it has none.
double SizeOf(const Gdiplus::Font* font, int whole) {
    // Example: a 10.5 font answers 10.5, while a null font or size 0 answers whole.
    const double size = font ? font->GetSize() : 0;
    return size > 0 ? size : whole;
}

} // namespace

void LGlyphTChar::ApplyFont(Gdiplus::Font* font, int reserved, HDC dc, int flags, int delta) {
    // With no flags the given font replaces font_ outright, or font_ stays when none is given, and
    // the glyph is measured again.
    if (flags == 0) {
        if (font)
            font_ = font;
        Measure();
        return;
    }
    const FontEntry current = DescribeFont(font_);
    const FontEntry given = font ? DescribeFont(font) : current;
    // Without a font, given equals current, so taking family or size keeps them. With kTakeSize
    // and a font, the size comes from that font; otherwise it comes from font_.
    std::wstring family = flags & kTakeFamily ? given.family : current.family;
    // Sizes keep their fraction (10.5): the entries' whole sizes would drop it.
    double size =
        SizeOf(flags & kTakeSize && font ? font : font_, flags & kTakeSize ? given.size : current.size);
    int style = current.style;
    // Each pair sets first, then clears: both together leave the bit cleared.
    const std::pair<int, int> pairs[] = {{kSetBold, Gdiplus::FontStyleBold},
                                         {kSetItalic, Gdiplus::FontStyleItalic},
                                         {kSetUnderline, Gdiplus::FontStyleUnderline},
                                         {kSetStrikeout, Gdiplus::FontStyleStrikeout}};
    for (const auto& [set_bit, style_bit] : pairs) {
        if (flags & set_bit)
            style |= style_bit;
        // Each clear flag is its set flag shifted left by one.
        if (flags & (set_bit << 1))
            style &= ~style_bit;
    }
    const double least = kMinFontPixels, most = kMaxFontPixels;
    // Example: 10.5 with kGrowSize and delta 2 becomes 12.5. The final clamp to
    // kMinFontPixels..kMaxFontPixels also applies when neither flag is set.
    if (flags & kGrowSize)
        size = std::clamp(size + delta, least, most);
    if (flags & kShrinkSize)
        size = std::clamp(size - delta, least, most);
    size = std::clamp(size, least, most);
    // The font comes from the registry for family, size, style and the current unit, and the glyph
    // is measured with it.
    font_ = FontRegistry::Instance().Get(family, size, style, current.unit);
    Measure();
}

void LGlyphTChar::SetColor(uint32_t argb) {
    color_ = argb;
    ColorRegistry::Instance().Add(argb);
}

void LGlyphTChar::SetBackColor(uint32_t argb) {
    // A zero back colour is stored but not added to ColorRegistry.
    back_color_ = argb;
    if (argb)
        ColorRegistry::Instance().Add(argb);
}
