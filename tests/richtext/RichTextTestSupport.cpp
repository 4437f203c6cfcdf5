/*
 * Provides the shared helpers the rich-text tests build on: a fixed small picture, whole-file byte
 * reads and writes, a count of painted pixels in a rectangle, and one-line text summaries of
 * glyphs. Describe picks its format by glyph kind. Composite glyphs are read as edit rows and give
 * their line gap and icon. Image glyphs give blip type, sizes, back colour and hex data. Any other
 * glyph gives its first character, font and colours. DescribeAll joins these lines so that two
 * documents can be compared with a single string equality.
 */
#include "tests/richtext/RichTextTestSupport.h"

#include "richtext/FontRegistry.h"
#include "richtext/LGlyph.h"
#include "richtext/LGlyphEditRow.h"
#include "richtext/LGlyphImage.h"
#include "base/xml/Encoding.h"
#include "base/xml/FileBytes.h"

#include <cstdio>

// Column 3 is half transparent (alpha 0x80) and the rest are opaque, so a round trip must keep
// alpha; red is 40*x (0..120), green 70*y (0..140), and blue is fixed at 200, so every pixel
// differs from its neighbours.
std::unique_ptr<Gdiplus::Bitmap> MakeTestPicture() {
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(4, 3, PixelFormat32bppARGB);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            const BYTE a = (x == 3) ? 0x80 : 0xFF;
            bitmap->SetPixel(x, y,
                             Gdiplus::Color(a, static_cast<BYTE>(40 * x), static_cast<BYTE>(70 * y), 200));
        }
    }
    return bitmap;
}

std::string ReadBytes(const std::wstring& path) {
    std::string bytes;
    ReadFileBytes(path, bytes);
    return bytes;
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
    WriteFileAtomic(path, bytes);
}

// A pixel counts as inked when the top byte of Pixel(i, j), its alpha, is nonzero; the rectangle
// is [x, x+width) by [y, y+height), so a zero width or height gives 0.
int InkedPixels(const LSurface& surface, int x, int y, int width, int height) {
    int count = 0;
    for (int j = y; j < y + height; ++j) {
        for (int i = x; i < x + width; ++i)
            count += (surface.Pixel(i, j) >> 24) != 0;
    }
    return count;
}

std::string Describe(const LGlyph* g) {
    char line[256];
    if (g->IsComposite()) {
        // The downcast relies on IsComposite being true only for edit rows.
        const auto* row = static_cast<const LGlyphEditRow*>(g);
        std::snprintf(line, sizeof line, "row gap=%d icon=%d", row->LineGap(), row->Icon() != nullptr);
        std::string s = line;
        if (row->Icon()) {
            std::string hex;
            row->Icon()->GetHexData(hex);
            s += " " + hex;
        }
        return s;
    }
    if (g->IsImage()) {
        std::string hex;
        g->GetHexData(hex);
        const auto [w, h] = g->GetNaturalSize();
        // The hex data is appended after formatting, so a long picture cannot be cut off by the
        // 256-byte buffer.
        std::snprintf(line, sizeof line, "pic %s %dx%d box=%gx%g back=%08x ",
                      WideToUtf8(g->GetBlipType()).c_str(), w, h, g->Box().Width, g->Box().Height,
                      g->GetBackColor());
        return line + hex;
    }
    const FontEntry font = DescribeFont(g->GetFont());
    // Only the first code unit of the glyph's text is shown, so for a surrogate pair only the high
    // half appears.
    std::snprintf(line, sizeof line, "U+%04X %s %d %d color=%08x back=%08x",
                  static_cast<unsigned>(g->GetText()[0]), WideToUtf8(font.family).c_str(), font.size,
                  font.style, g->GetColor(), g->GetBackColor());
    return line;
}

std::string DescribeAll(const GlyphDocument& doc) {
    std::string all;
    for (const LGlyph* g : doc.Glyphs())
        all += Describe(g) + "\n";
    return all;
}
