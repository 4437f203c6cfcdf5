/*
 * Interns GDI+ fonts for the whole program and derives metrics and pixel/point sizes from them.
 * Get builds a string key from family, size, style and unit and looks it up in fonts_. On a miss
 * it makes the font, falling back to the default family and then to a lazily made fallback, and
 * records a made font both by key and by pointer in by_font_. The by-pointer record is how Find
 * and DescribeFont recover a font's parameters. AtDpi keeps scaled copies apart in scaled_,
 * metrics are measured once per font pointer, and the two size conversions probe LOGFONT heights
 * and remember each answer per direction.
 */
#include "richtext/FontRegistry.h"

#include "toolkit/Dpi.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kFirstProbeSize = 5;
constexpr int kLastProbeSize = 999;

struct Metrics {
    int cell_height = 0, ascent = 0, line_spacing = 0;
};

// Metrics of interned fonts; a font never goes away, so its pointer is a safe key.
std::unordered_map<const Gdiplus::Font*, Metrics>& MetricsCache() {
    // Allocated and never freed, like the fonts, so no destructor runs at exit.
    static auto* cache = new std::unordered_map<const Gdiplus::Font*, Metrics>;
    return *cache;
}

Metrics Measure(const Gdiplus::Font* font) {
    Metrics m;
    if (!font)
        return m;
    Gdiplus::FontFamily family;
    if (font->GetFamily(&family) != Gdiplus::Ok)
        return m;
    const INT style = font->GetStyle();
    const double em = family.GetEmHeight(style);
    if (em <= 0)
        return m;
    const double size = font->GetSize();
    // Design units are scaled by size / em, truncated, and 1 is added. Take em 2048, ascent 1800,
    // descent 200 at size 13: the cell height is int(2000 * 13 / 2048) + 1 = 13 and the ascent
    // int(1800 * 13 / 2048) + 1 = 12. A null font or a failed family lookup gives zeros.
    m.cell_height =
        static_cast<int>((family.GetCellAscent(style) + family.GetCellDescent(style)) * size / em) + 1;
    m.ascent = static_cast<int>(family.GetCellAscent(style) * size / em) + 1;
    m.line_spacing = static_cast<int>(family.GetLineSpacing(style) * size / em) + 1;
    return m;
}

const Metrics& MetricsOf(const Gdiplus::Font* font) {
    auto& cache = MetricsCache();
    auto it = cache.find(font);
    // Measured only on the first request for a pointer. A zero result for a null or broken font is
    // cached like any other.
    if (it == cache.end())
        it = cache.emplace(font, Measure(font)).first;
    return it->second;
}

// The font GDI+ makes for the family; null when it cannot.
std::unique_ptr<Gdiplus::Font> MakeFont(const wchar_t* family, double size, int style, Gdiplus::Unit unit) {
    auto font = std::make_unique<Gdiplus::Font>(family, static_cast<Gdiplus::REAL>(size), style, unit);
    Gdiplus::FontFamily probe;
    // A family missing from the machine shows up as a bad status or a failed family lookup. The
    // made font is then freed with the unique_ptr and null returned.
    if (font->GetLastStatus() != Gdiplus::Ok || font->GetFamily(&probe) != Gdiplus::Ok)
        return nullptr;
    return font;
}

// A family this machine lacks is drawn with the default family at the size and style asked for.
std::unique_ptr<Gdiplus::Font> MakeDrawableFont(const std::wstring& family, double size, int style,
                                                Gdiplus::Unit unit) {
    if (auto font = MakeFont(family.c_str(), size, style, unit))
        return font;
    return MakeFont(kDefaultFontFamily, size, style, unit);
}

std::wstring MakeKey(const std::wstring& family, double size, int style, int unit) {
    wchar_t tail[64];
    // Whole sizes print without a fraction, so 10 and 10.0 share a key. Family "Sans" at size
    // 10.5, style 1, unit 2 gives "Sans_10.5_1_2", and at size 10 gives "Sans_10_1_2".
    if (size == std::floor(size))
        std::swprintf(tail, 64, L"_%d_%d_%d", static_cast<int>(size), style, unit);
    else
        std::swprintf(tail, 64, L"_%g_%d_%d", size, style, unit);
    return family + tail;
}

// Absolute LOGFONT height of a font as the desktop would draw it.
LONG LogFontHeight(const std::wstring& family, int size, int style, Gdiplus::Unit unit) {
    const std::unique_ptr<Gdiplus::Font> font = MakeDrawableFont(family, size, style, unit);
    if (!font)
        return 0;
    HDC screen = GetDC(nullptr);
    LOGFONTW lf = {};
    {
        // The Graphics is scoped so it is destroyed before the screen DC is released.
        Gdiplus::Graphics g(screen);
        font->GetLogFontW(&g, &lf);
    }
    ReleaseDC(nullptr, screen);
    // LOGFONT stores a character height as a negative number, so only its magnitude is compared.
    return std::labs(lf.lfHeight);
}

int ConvertSize(int size, const std::wstring& family, int style, Gdiplus::Unit from, Gdiplus::Unit to,
                std::map<int, int>& cache) {
    auto it = cache.find(size);
    if (it != cache.end())
        return it->second;
    // A target of 0 means no font could be made. The size comes back unchanged and nothing is
    // cached, so the next call tries again.
    const LONG target = LogFontHeight(family, size, style, from);
    if (target <= 0)
        return size;
    // Sizes are tried upward and the first whose height reaches the target wins. If the source
    // height is 13, and probing gives 12 at 9 and 13 at 10, then 10 is returned and cached under
    // the source size alone.
    for (int i = kFirstProbeSize; i <= kLastProbeSize; ++i) {
        if (LogFontHeight(family, i, style, to) >= target) {
            cache[size] = i;
            return i;
        }
    }
    // Nothing qualifies (a size beyond the probes): remembered too, or every run of a pasted document
    // at that size would make a thousand fonts again.
    cache[size] = size;
    return size;
}

} // namespace

FontRegistry& FontRegistry::Instance() {
    // Never destroyed: fonts must not outlive GDI+, and the registry lives as long as the program.
    static FontRegistry* registry = new FontRegistry;
    return *registry;
}

Gdiplus::Font* FontRegistry::Fallback() {
    // Made lazily and entered only in by_font_. Find and DescribeFont therefore know it, but
    // Entries and key lookups in fonts_ do not.
    if (!fallback_.font) {
        fallback_.font = new Gdiplus::Font(kDefaultFontFamily, kDefaultFontPixels, Gdiplus::FontStyleRegular,
                                           Gdiplus::UnitPixel);
        fallback_.family = kDefaultFontFamily;
        fallback_.size = kDefaultFontPixels;
        by_font_[fallback_.font] = &fallback_;
    }
    return fallback_.font;
}

Gdiplus::Font* FontRegistry::Get(const std::wstring& family, double size, int style, Gdiplus::Unit unit) {
    // The key is looked up first, so the same parameters return the same pointer once a font is
    // registered.
    const std::wstring key = MakeKey(family, size, style, unit);
    auto it = fonts_.find(key);
    if (it != fonts_.end())
        return it->second.font;
    // !(size > 0) also refuses NaN. These requests, like failed creations, are not stored under a
    // key, so each one returns the fallback again.
    if (family.empty() || !(size > 0))
        return Fallback();
    // The entry keeps the family asked for even when another one draws: saving writes it back.
    std::unique_ptr<Gdiplus::Font> font = MakeDrawableFont(family, size, style, unit);
    if (!font)
        return Fallback();
    // fonts_ is a std::map, whose entries never move, so the entry's address can be kept in
    // by_font_.
    FontEntry& entry = fonts_[key];
    // The size is truncated: a request for 10.5 is recorded as 10 while the font itself keeps
    // 10.5.
    entry = {font.release(), family, static_cast<int>(size), style, unit};
    by_font_[entry.font] = &entry;
    return entry.font;
}

const FontEntry* FontRegistry::Find(const Gdiplus::Font* font) const {
    auto it = by_font_.find(font);
    return it == by_font_.end() ? nullptr : it->second;
}

std::vector<const FontEntry*> FontRegistry::Entries() const {
    std::vector<const FontEntry*> all;
    all.reserve(fonts_.size());
    // Entries come out in key-string order, family name first, not in the order the fonts were
    // made.
    for (const auto& [key, entry] : fonts_)
        all.push_back(&entry);
    return all;
}

Gdiplus::Font* FontRegistry::AtDpi(Gdiplus::Font* font, int dpi) {
    // A null font, a non-positive DPI or the base DPI gives back the font itself.
    if (!font || dpi == kBaseDpi || dpi <= 0)
        return font;
    // The reference creates a null slot on first use. A failure below leaves it null, so a later
    // call tries again.
    Gdiplus::Font*& scaled = scaled_[{font, dpi}];
    if (!scaled) {
        Gdiplus::FontFamily family;
        if (font->GetFamily(&family) != Gdiplus::Ok)
            return font;
        auto made = std::make_unique<Gdiplus::Font>(&family, ScaleToDpi(font->GetSize(), dpi),
                                                    font->GetStyle(), font->GetUnit());
        if (made->GetLastStatus() != Gdiplus::Ok)
            return font;
        scaled = made.release();
    }
    return scaled;
}

FontEntry DescribeFont(const Gdiplus::Font* font) {
    if (const FontEntry* known = FontRegistry::Instance().Find(font))
        return *known;
    // A font from elsewhere is queried directly. Its family is empty when GetFamily fails, and its
    // size is truncated.
    FontEntry e;
    if (!font)
        return e;
    Gdiplus::FontFamily family;
    WCHAR name[LF_FACESIZE] = {};
    if (font->GetFamily(&family) == Gdiplus::Ok)
        family.GetFamilyName(name);
    e.family = name;
    e.size = static_cast<int>(font->GetSize());
    e.style = font->GetStyle();
    e.unit = font->GetUnit();
    return e;
}

int CellHeight(const Gdiplus::Font* font) {
    return MetricsOf(font).cell_height;
}
int AscentPx(const Gdiplus::Font* font) {
    return MetricsOf(font).ascent;
}
int LineSpacingPx(const Gdiplus::Font* font) {
    return MetricsOf(font).line_spacing;
}

int PixelToPointSize(int pixels, const std::wstring& family, int style) {
    // Each direction keeps its own cache, keyed by size alone, allocated once and never freed.
    static auto* cache = new std::map<int, int>;
    return ConvertSize(pixels, family, style, Gdiplus::UnitPixel, Gdiplus::UnitPoint, *cache);
}

int PointToPixelSize(int points, const std::wstring& family, int style) {
    static auto* cache = new std::map<int, int>;
    return ConvertSize(points, family, style, Gdiplus::UnitPoint, Gdiplus::UnitPixel, *cache);
}
