// Text and pictures on transparent surfaces, the string formats and the highlight box.
#include "tests/toolkit/ToolkitTestSupport.h"

#include "base/AppPaths.h"
#include "base/SysConfig.h"
#include "base/xml/CXmlDoc.h"
#include "toolkit/MerlaDraw.h"

#include <gtest/gtest.h>

namespace {

// Starts at −1, so the first test can see that no scale value has been stored yet.
int ReadStoredScale() {
    int v = -1;
    SysConfig::ReadInt(L"dscalecolorvalue", v);
    return v;
}

// Largest alpha and the number of pixels with any alpha.
void Coverage(const LSurface& s, int& max_alpha, int& covered) {
    // Sets max_alpha to the largest alpha byte over the whole surface, and covered to the number
    // of pixels whose alpha is above zero.
    max_alpha = 0;
    covered = 0;
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
            const int a = static_cast<int>(s.Pixel(x, y) >> 24);
            max_alpha = std::max(max_alpha, a);
            covered += a > 0;
        }
    }
}

} // namespace

TEST(DrawTextSurface, FirstTextOfARunWritesTheDefaultScale) {
    // The key holds no value at the start. The first text drawing stores 245, and
    // TextScaleColorValue then reports it.
    EXPECT_EQ(ReadStoredScale(), -1);
    auto format = MakeStringFormat(kAlignNear, kAlignNear);
    LSurface s = DrawTextSurface(nullptr, *format, L"便签", 0xFF000000, 60, 20);
    ASSERT_TRUE(s);
    EXPECT_EQ(ReadStoredScale(), 245);
    EXPECT_EQ(TextScaleColorValue(), 245);
}

TEST(DrawTextSurface, StoredValueAboveTheLimitIsUsedAs245) {
    ASSERT_TRUE(SysConfig::WriteInt(L"dscalecolorvalue", 300));
    // A stored 300 is over the limit and is used as 245. The stored value itself is left at 300.
    EXPECT_EQ(TextScaleColorValue(), 245);
    EXPECT_EQ(ReadStoredScale(), 300); // read, not rewritten
}

TEST(DrawTextSurface, StoredZeroDrawsNothingAndDoesNotFail) {
    ASSERT_TRUE(SysConfig::WriteInt(L"dscalecolorvalue", 0));
    auto format = MakeStringFormat(kAlignNear, kAlignNear);
    // With the scale at 0, drawing still returns a valid surface, and TextScaleColorValue reports
    // 0.
    LSurface s = DrawTextSurface(nullptr, *format, L"ABC", 0xFF000000, 40, 20);
    ASSERT_TRUE(s);
    EXPECT_EQ(TextScaleColorValue(), 0);
}

TEST(DrawTextSurface, GlyphsGetAlphaAndValidPremultipliedPixels) {
    auto format = MakeStringFormat(kAlignNear, kAlignNear);
    LSurface s = DrawTextSurface(nullptr, *format, L"便签 Note", 0xFFFB5A45, 90, 20);
    ASSERT_TRUE(s);
    int max_alpha = 0, covered = 0;
    Coverage(s, max_alpha, covered);
    EXPECT_GT(covered, 30);
    EXPECT_GE(max_alpha, 200);
    EXPECT_LE(max_alpha, 255);
    // Each colour channel must be no greater than alpha, as premultiplied pixels require. A bare
    // glyph colour such as 0xFB in red would break this on any pixel whose alpha is lower.
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
            const uint32_t p = s.Pixel(x, y);
            const uint32_t a = p >> 24;
            ASSERT_LE((p >> 16) & 0xFF, a);
            ASSERT_LE((p >> 8) & 0xFF, a);
            ASSERT_LE(p & 0xFF, a);
        }
    }
    // Nothing is drawn outside the glyphs: the right part of a wide surface stays empty.
    LSurface wide = DrawTextSurface(nullptr, *format, L"A", 0xFF000000, 200, 20);
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ(wide.Pixel(150, y), 0u);
}

TEST(DrawTextSurface, EmptyTextOrSizeGivesEmptyResults) {
    auto format = MakeStringFormat(kAlignNear, kAlignNear);
    LSurface s = DrawTextSurface(nullptr, *format, L"", 0xFF000000, 10, 10);
    ASSERT_TRUE(s);
    EXPECT_EQ(s.Pixel(5, 5), 0u);
    // Empty text still gives a valid surface with nothing drawn. A zero width gives a surface that
    // tests false.
    EXPECT_FALSE(DrawTextSurface(nullptr, *format, L"x", 0xFF000000, 0, 10));
}

TEST(MakeTabbedFormat, OneStopOf24PixelsPerTab) {
    auto format = MakeTabbedFormat(L"a\tb\tc", kAlignFar, kAlignCenter);
    // Two tab characters give two stops, each 24 pixels from the one before.
    EXPECT_EQ(format->GetTabStopCount(), 2);
    Gdiplus::REAL first = 0, stops[2] = {};
    format->GetTabStops(2, &first, stops);
    EXPECT_EQ(stops[0], 24.0f);
    EXPECT_EQ(stops[1], 24.0f);
    EXPECT_EQ(format->GetAlignment(), Gdiplus::StringAlignmentFar);
    EXPECT_EQ(format->GetLineAlignment(), Gdiplus::StringAlignmentCenter);
    EXPECT_TRUE(format->GetFormatFlags() & Gdiplus::StringFormatFlagsMeasureTrailingSpaces);
    EXPECT_EQ(MakeTabbedFormat(L"none", kAlignNear, kAlignNear)->GetTabStopCount(), 0);
}

TEST(MeasureUiText, MeasuresInUnitsOrInThePixelsOfADisplay) {
    const TextSize units = MeasureUiText(L"便笺 Notes", kAlignNear);
    ASSERT_GT(units.width, 0.0f);
    // Drawn for 144 DPI the text takes about one and a half times the room; glyphs fit the pixel
    // grid apart at either size.
    const TextSize at144 = MeasureUiText(L"便笺 Notes", kAlignNear, 144);
    EXPECT_NEAR(1.5, at144.width / units.width, 0.1) << at144.width << " / " << units.width;
    EXPECT_NEAR(1.5, at144.height / units.height, 0.15) << at144.height << " / " << units.height;
    const TextSize at96 = MeasureUiText(L"便笺 Notes", kAlignNear, 96);
    EXPECT_EQ(at96.width, units.width);
    EXPECT_EQ(at96.height, units.height);
    // Tab stops for the same display.
    Gdiplus::REAL first = 0, stop = 0;
    MakeTabbedFormat(L"a\tb", kAlignNear, kAlignNear, 144)->GetTabStops(1, &first, &stop);
    // One tab stop at 144 DPI is 24 × 1.5 = 36 pixels.
    EXPECT_EQ(stop, 36.0f);
}

TEST(DrawPictureFile, ScalesThePictureAndSkipsMissingFiles) {
    LSurface target = CreateSurface(nullptr, 40, 40, 0);
    EXPECT_FALSE(DrawPictureFile(ResDir() + L"nothing.png", target, 0, 0, 20, 20));
    EXPECT_EQ(target.Pixel(10, 10), 0u);
    // The picture is drawn into the square from (10, 10) to (30, 30). Pixels at (5, 5) and (35,
    // 35) lie outside it and stay empty, while (20, 22) lies inside and is nearly opaque.
    ASSERT_TRUE(DrawPictureFile(ResDir() + L"Merla.png", target, 10, 10, 20, 20));
    EXPECT_EQ(target.Pixel(5, 5), 0u);
    EXPECT_EQ(target.Pixel(35, 35), 0u);
    EXPECT_GT(target.Pixel(20, 22) >> 24, 200u);
    // A file that is not a picture draws nothing.
    FILE* f = _wfopen((ResDir() + L"broken.png").c_str(), L"wb");
    fputs("not a picture", f);
    fclose(f);
    EXPECT_FALSE(DrawPictureFile(ResDir() + L"broken.png", target, 0, 0, 5, 5));
}

TEST(DrawPictureFile, APictureReplacedAtItsPathIsMeasuredAndDrawnAnew) {
    const std::wstring path = ResDir() + L"replaced.png";
    int w = 0, h = 0;
    LSurface target = CreateSurface(nullptr, 40, 40, 0);
    ASSERT_TRUE(WriteSolidPng(path, 0xFFFF0000, 40, 30));
    // The size and the drawing both follow the file now at the path. After it is rewritten from 40
    // by 30 red to 20 by 10 blue, both report the new picture.
    ASSERT_TRUE(PictureFileSize(path, w, h));
    EXPECT_EQ(40, w);
    ASSERT_TRUE(DrawPictureFile(path, target, 0, 0, 10, 10));
    EXPECT_EQ(0xFFFF0000u, target.Pixel(5, 5));

    ASSERT_TRUE(WriteSolidPng(path, 0xFF0000FF, 20, 10));
    ASSERT_TRUE(PictureFileSize(path, w, h));
    EXPECT_EQ(20, w);
    EXPECT_EQ(10, h);
    ASSERT_TRUE(DrawPictureFile(path, target, 0, 0, 10, 10));
    EXPECT_EQ(0xFF0000FFu, target.Pixel(5, 5));

    FILE* f = _wfopen(path.c_str(), L"wb");
    ASSERT_NE(nullptr, f);
    fputs("no longer a picture", f);
    fclose(f);
    // Once the file holds text, both the size query and the drawing fail.
    EXPECT_FALSE(PictureFileSize(path, w, h));
    EXPECT_FALSE(DrawPictureFile(path, target, 0, 0, 10, 10));
}

TEST(FillFramedRect, OutlineInTheColourAndFillAtTheFillAlpha) {
    LSurface s = CreateSurface(nullptr, 10, 10, 0);
    FillFramedRect(s, 0, 0, 10, 10, kThemeColor, 25);
    // The corners carry the outline in the full colour. The inside is the colour's RGB at alpha
    // 25, stored premultiplied.
    EXPECT_EQ(s.Pixel(0, 0), kThemeColor);
    EXPECT_EQ(s.Pixel(9, 9), kThemeColor);
    EXPECT_EQ(s.Pixel(5, 5) >> 24, 25u);
    EXPECT_EQ(s.Pixel(5, 5), LSurface::Premultiply((25u << 24) | (kThemeColor & 0xFFFFFF)));
}
