/*
 * Serialises glyphs into RTF bytes and saves them, or saves only their plain text. RtfBytes builds
 * the font and colour tables from the process-wide registries and maps each glyph's font pointer
 * and ARGB colour to table numbers. It remembers the last font, size, colour, highlight and style
 * it wrote, so each glyph writes only what changed. Pictures go through WritePictureGroup, which
 * converts pixel sizes using the desktop DPI and can add a rowpic mark. WriteRtfFile and
 * WriteTextFile write through WriteFileAtomic and return false when there is nothing to write.
 */
#include "richtext/RtfFileWriter.h"

#include "richtext/ColorRegistry.h"
#include "richtext/FontRegistry.h"
#include "richtext/LGlyph.h"
#include "base/xml/Encoding.h"
#include "base/xml/FileBytes.h"

#include <unordered_map>

namespace {

constexpr int kLineGapStep = 7; // pixels of line gap per line of spacing
// Twips for one line of single spacing, so a gap of one kLineGapStep becomes 240 twips in \sl.
constexpr int kTwipsPerLine = 240;
constexpr int kHundredthsMmPerInch = 2540;
constexpr int kTwipsPerInch = 1440;
constexpr wchar_t kLineFeed = 10;
constexpr wchar_t kCarriageReturn = 13;

// Pairs a GDI+ font style bit with the RTF control words that turn it on and off; RtfBytes writes
// only the word for a bit that changed.
struct Style {
    int bit;
    const char* on;
    const char* off;
};
const Style kStyles[] = {{Gdiplus::FontStyleBold, "b", "b0"},
                         {Gdiplus::FontStyleItalic, "i", "i0"},
                         {Gdiplus::FontStyleUnderline, "ul", "ulnone"},
                         {Gdiplus::FontStyleStrikeout, "strike", "strike0"}};

// Reads the screen's DPI through a GDI+ Graphics on the screen DC. The inner scope destroys the
// Graphics before the DC is released, and a non-positive reading falls back to 96.
std::pair<float, float> DesktopDpi() {
    HDC screen = GetDC(nullptr);
    float x = 96, y = 96;
    {
        Gdiplus::Graphics g(screen);
        x = g.GetDpiX();
        y = g.GetDpiY();
    }
    ReleaseDC(nullptr, screen);
    if (x <= 0)
        x = 96;
    if (y <= 0)
        y = 96;
    return {x, y};
}

} // namespace

void WritePictureGroup(CRtfWriter& writer, const LGlyph& picture, bool row_icon) {
    // Measured once, on the first picture written, and kept for the rest of the run.
    static const std::pair<float, float> dpi = DesktopDpi();
    // Sizes are written as at 96 DPI, whatever display the picture is shown on.
    const int w = ScaleFromDpi(static_cast<int>(picture.Box().Width), picture.Dpi());
    const int h = ScaleFromDpi(static_cast<int>(picture.Box().Height), picture.Dpi());
    writer.OpenGroup();
    writer.WriteControl("pict");
    if (row_icon)
        writer.WriteControl("rowpic");
    writer.WriteControl(WideToUtf8(picture.GetBlipType()));
    // picw and pich are in hundredths of a millimetre and picwgoal and pichgoal in twips: a
    // picture 96 pixels wide on a 96 DPI desktop gives picw 2540 and picwgoal 1440.
    writer.WriteControl("picw", static_cast<int>(w * kHundredthsMmPerInch / dpi.first));
    writer.WriteControl("pich", static_cast<int>(h * kHundredthsMmPerInch / dpi.second));
    writer.WriteControl("picwgoal", static_cast<int>(w * kTwipsPerInch / dpi.first));
    writer.WriteControl("pichgoal", static_cast<int>(h * kTwipsPerInch / dpi.second));
    const auto [natural_width, natural_height] = picture.GetNaturalSize();
    writer.WriteControl("initcx", natural_width);
    writer.WriteControl("initcy", natural_height);
    writer.WriteControl("pixelformat", picture.GetPixelFormat());
    // The space ends the last control word, so the hex data is not read as part of pixelformat's
    // number.
    writer.WriteText(L" ");
    std::string hex;
    // When GetHexData fails, the group is closed with no data in it.
    if (picture.GetHexData(hex))
        writer.WriteRaw(hex);
    writer.CloseGroup();
}

// Writes the header, the font and colour tables and the optional protection group, then walks the
// glyphs once. An empty glyph list gives empty bytes and no document at all.
std::string RtfBytes(const std::vector<LGlyph*>& glyphs, bool protect, const std::string& token) {
    if (glyphs.empty())
        return {};
    const std::vector<const FontEntry*> fonts = FontRegistry::Instance().Entries();
    const std::vector<uint32_t> colors = ColorRegistry::Instance().Colors();
    // Fonts are looked up by GDI+ Font pointer, so a glyph whose font is not the very object held
    // by a registry entry finds no number and writes no \f.
    std::unordered_map<const Gdiplus::Font*, int> font_index;
    for (size_t i = 0; i < fonts.size(); ++i)
        font_index[fonts[i]->font] = static_cast<int>(i);
    std::unordered_map<uint32_t, int> color_index;
    for (size_t i = 0; i < colors.size(); ++i)
        color_index[colors[i]] = static_cast<int>(i);
    auto index_of_color = [&](uint32_t argb) {
        auto it = color_index.find(argb);
        return it == color_index.end() ? -1 : it->second;
    };

    CRtfWriter w;
    w.OpenGroup();
    w.WriteControl("rtf1");
    w.WriteControl("ansi");
    w.WriteControl("ansicpg936");
    if (!fonts.empty()) {
        w.OpenGroup();
        w.WriteControl("fonttbl");
        for (size_t i = 0; i < fonts.size(); ++i) {
            w.OpenGroup();
            w.WriteControl("f", static_cast<int>(i));
            // A name starting with a digit ("8514oem") or a space would run into the word.
            const std::wstring& family = fonts[i]->family;
            if (!family.empty() && ((family[0] >= L'0' && family[0] <= L'9') || family[0] == L' '))
                w.WriteRaw(" ");
            w.WriteText(family + L";");
            w.CloseGroup();
        }
        w.CloseGroup();
    }
    if (!colors.empty()) {
        w.OpenGroup();
        w.WriteControl("colortbl");
        // The leading ';' is an empty first entry, the default colour. Registry colour i is
        // therefore entry i + 1, which is why cf and highlight add one.
        w.WriteText(L";");
        for (uint32_t c : colors) {
            w.WriteControl("red", static_cast<int>((c >> 16) & 0xFF));
            w.WriteControl("green", static_cast<int>((c >> 8) & 0xFF));
            w.WriteControl("blue", static_cast<int>(c & 0xFF));
            w.WriteText(L";");
        }
        w.CloseGroup();
    }
    if (protect) {
        w.OpenGroup();
        w.WriteControl("eecnpts");
        w.WriteRaw(" ");
        w.WriteRaw(token);
        w.CloseGroup();
    }

    // -1 means nothing has been written yet, so the first glyph writes its font, size and colour.
    // last_style starts at 0 because every style is off at the start of a document.
    int last_font = -1, last_size = -1, last_color = -1, last_highlight = -1;
    int last_style = 0;
    for (const LGlyph* g : glyphs) {
        if (g->IsComposite()) {
            // A composite glyph writes its own content, preceded by its line spacing: a gap of 3
            // pixels gives 3 / 7 × 240 = 102.86, truncated to \sl102. The \slmult1 word carries
            // its own trailing space.
            w.WriteControl(
                "sl", static_cast<int>(static_cast<double>(g->GetLineGap()) / kLineGapStep * kTwipsPerLine));
            w.WriteControl("slmult1 ");
            g->WriteRtf(w);
            continue;
        }
        bool needs_space = false;
        if (!colors.empty()) {
            const int c = index_of_color(g->GetColor());
            if (c != last_color) {
                // An ARGB value that is not in the registry gives -1, and so cf0, the default
                // colour.
                w.WriteControl("cf", c + 1);
                last_color = c;
                needs_space = true;
            }
            const uint32_t back = g->GetBackColor();
            // A back colour of 0 means no highlight. highlight0 is written once when a highlight
            // ends, and also for the first such glyph, because last_highlight starts at -1.
            if (back != 0) {
                const int d = index_of_color(back);
                if (d != last_highlight) {
                    w.WriteControl("highlight", d + 1);
                    last_highlight = d;
                    needs_space = true;
                }
            } else if (last_highlight != 0) {
                w.WriteControl("highlight", 0);
                last_highlight = 0;
                needs_space = true;
            }
        }
        // Colour and highlight are written before this test, so a picture keeps the surrounding
        // highlight. Glyphs that are neither picture nor character write only those colour words.
        if (g->IsImage()) {
            WritePictureGroup(w, *g, false);
            continue;
        }
        if (!g->IsChar())
            continue;
        Gdiplus::Font* font = g->GetFont();
        if (!fonts.empty() && font) {
            auto it = font_index.find(font);
            const int f = it == font_index.end() ? -1 : it->second;
            if (f >= 0 && f != last_font) {
                w.WriteControl("f", f);
                last_font = f;
                needs_space = true;
            }
            const FontEntry entry = DescribeFont(font);
            // Only the styles that changed are toggled: going from bold to italic writes \b0 and
            // \i.
            for (const Style& s : kStyles) {
                const bool on = (entry.style & s.bit) != 0;
                if (on != ((last_style & s.bit) != 0)) {
                    w.WriteControl(on ? s.on : s.off);
                    needs_space = true;
                }
            }
            last_style = entry.style;
            const int points = PixelToPointSize(static_cast<int>(font->GetSize()), entry.family, entry.style);
            if (points != last_size) {
                // fs counts half-points, so 12 points is written as fs24.
                w.WriteControl("fs", 2 * points);
                last_size = points;
                needs_space = true;
            }
        }
        // Ends the last control word, so text that starts with a letter, digit or space is not
        // merged into it.
        if (needs_space)
            w.WriteRaw(" ");
        const std::wstring text = g->GetText();
        // A glyph holding a single CR or LF becomes a paragraph break, not a literal character.
        if (text.size() == 1 && (text[0] == kCarriageReturn || text[0] == kLineFeed)) {
            w.WriteControl("par");
            w.WriteRaw(" ");
        } else {
            w.WriteText(text);
        }
    }
    w.CloseGroup();
    return w.TakeBytes();
}

bool WriteRtfFile(const std::wstring& path, const std::vector<LGlyph*>& glyphs, bool protect,
                  const std::string& token) {
    const std::string bytes = RtfBytes(glyphs, protect, token);
    // No file is touched when there is nothing to write.
    if (bytes.empty())
        return false;
    return WriteFileAtomic(path, bytes);
}

bool WriteTextFile(const std::wstring& path, const std::vector<LGlyph*>& glyphs) {
    // Joins the glyphs' text, widening each CR to CR LF and keeping a lone LF as it is.
    std::wstring text;
    for (const LGlyph* g : glyphs) {
        const std::wstring piece = g->GetText();
        for (wchar_t c : piece) {
            if (c == kCarriageReturn)
                text += L"\r\n";
            else
                text.push_back(c);
        }
    }
    if (text.empty())
        return false;
    bool lossy = false;
    // Code page 0 is the ANSI code page. When a character has no place in it, or the bytes do not
    // convert back to the same text, the file is written as UTF-8 with the three-byte prefix
    // instead.
    std::string bytes = WideToCodePage(0, text, &lossy);
    if (lossy || CodePageToWide(0, bytes) != text)
        bytes = "\xEF\xBB\xBF" + WideToUtf8(text);
    return WriteFileAtomic(path, bytes);
}
