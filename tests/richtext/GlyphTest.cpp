// Glyph measuring, styling, pictures, row metrics, placement and hit testing.
#include "richtext/ColorRegistry.h"
#include "richtext/FontRegistry.h"
#include "richtext/GlyphDocument.h"
#include "richtext/GlyphLiveSet.h"
#include "richtext/ImageFileRefs.h"
#include "richtext/LGlyphEditRow.h"
#include "richtext/LGlyphImage.h"
#include "richtext/LGlyphTChar.h"
#include "base/xml/FileBytes.h"
#include "tests/richtext/RichTextTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Returns the default-family font at a pixel size and style from the shared registry. The registry
// interns its fonts (FontRegistryAndSizeConversions checks this), so equal keys give the same
// pointer, and callers do not delete what they get.
Gdiplus::Font* Song(int size, int style = 0) {
    return FontRegistry::Instance().Get(kDefaultFontFamily, size, style);
}

// Hands the test ownership of a new character glyph, using the size-13 default font when none is
// given and the arguments 0xFF000000 and 255. A test that gives the glyph to a row calls
// release(), so that TestRow becomes the only owner.
std::unique_ptr<LGlyphTChar> Char(wchar_t c, Gdiplus::Font* font = nullptr) {
    return std::unique_ptr<LGlyphTChar>(
        LGlyphTChar::Create(c, font ? font : Song(13), nullptr, 0xFF000000, 255));
}

// A row of glyphs owned by the test.
struct TestRow {
    LGlyphEditRow row;
    // Declared after row, so these glyphs are destroyed before the row that still lists them.
    std::vector<std::unique_ptr<LGlyph>> glyphs;
    // Places the row at x 7, y 10, 400 wide. The tab and italic tests count glyph X positions from
    // this x.
    explicit TestRow(float x = 7) { row.SetBox(x, 10, 400, 0); }
    // The vector owns the glyph and the row only gets the pointer. The raw pointer is returned so
    // the test can make assertions on it after layout.
    LGlyph* Add(LGlyph* g) {
        glyphs.emplace_back(g);
        row.AddChild(g);
        return g;
    }
    // Always moves the slot before placing. The tests read glyph boxes only after Place, so a
    // missing Layout call leaves stale boxes.
    void Layout() {
        row.MoveSlotTo(3);
        row.Place();
    }
};

} // namespace

TEST(Glyph, MeasuresFromTheFont) {
    auto a = Char(L'a');
    auto wide = Char(L'中');
    EXPECT_GT(a->Box().Width, 0);
    EXPECT_GT(wide->Box().Width, a->Box().Width);
    EXPECT_EQ(CellHeight(Song(13)), a->GetHeight());
    EXPECT_EQ(AscentPx(Song(13)), a->GetAscent());
    // Padding of at least two pixels beyond the advance is the rule that
    // ItalicOverhangWidensInkAndShiftsPainting checks again for slanted glyphs.
    EXPECT_GE(a->InkBox().Width, a->Box().Width + 2); // ink at least the advance plus its padding
    EXPECT_EQ(0, Char(kParagraphEnd)->Box().Width);
    auto tab = Char(kTab);
    EXPECT_EQ(kTabWidth, tab->Box().Width);
    EXPECT_EQ(0, tab->GetOverhang());
    EXPECT_TRUE(tab->IsTab());
    EXPECT_TRUE(Char(kParagraphEnd)->IsParagraphEnd());
    EXPECT_TRUE(GlyphLiveSet::Instance().IsAlive(a.get()));
    // The glyph is released and deleted by hand so that the pointer value can still be passed to
    // the live set afterwards. Deleting it takes it out of the set.
    LGlyph* raw = a.release();
    delete raw;
    EXPECT_FALSE(GlyphLiveSet::Instance().IsAlive(raw));
}

// The advance is the distance to the next multiple of 32, counted from the row's x. A pen that
// already sits on a stop gets a full 32.
TEST(Glyph, TabAdvancesToTheNextStop) {
    // Pen 0, 31 and 32 from the row start: advances 32, 1 and 32.
    for (const auto& [pen, advance] : {std::pair{0, 32}, {31, 1}, {32, 32}}) {
        TestRow r;
        if (pen > 0) {
            // A picture with no data serves only as a spacer. Its box is forced to pen pixels
            // wide, so the tab starts exactly pen pixels into the row.
            auto* pic = LGlyphImage::FromRtf("", kBlipPng, 0, 0, 0, 0, kPixelFormat32bppARGB, 0);
            pic->SetBox(0, 0, static_cast<float>(pen), 5);
            r.Add(pic);
        }
        LGlyph* tab = r.Add(Char(kTab).release());
        r.Layout();
        EXPECT_EQ(advance, tab->Box().Width) << "pen " << pen;
        // The tab's X is 7, the row's x, plus the spacer's width, so placement starts at the row
        // box.
        EXPECT_EQ(7 + pen, tab->Box().X);
    }
}

TEST(Glyph, ApplyFontFlags) {
    auto c = Char(L'x', Song(13));
    c->ApplyFont(nullptr, 0, nullptr, kSetBold | kClearBold, 0); // set first, then clear
    EXPECT_EQ(0, DescribeFont(c->GetFont()).style & Gdiplus::FontStyleBold);
    c->ApplyFont(nullptr, 0, nullptr, kSetBold | kSetItalic | kSetUnderline | kSetStrikeout, 0);
    // 15 is the four GDI+ style bits together: bold 1, italic 2, underline 4 and strikeout 8.
    EXPECT_EQ(15, DescribeFont(c->GetFont()).style);
    c->ApplyFont(nullptr, 0, nullptr, kClearItalic | kClearStrikeout, 0);
    EXPECT_EQ(Gdiplus::FontStyleBold | Gdiplus::FontStyleUnderline, DescribeFont(c->GetFont()).style);

    auto big = Char(L'x', Song(1030));
    big->ApplyFont(nullptr, 0, nullptr, kGrowSize, 2);
    // Growing 1030 by 2 lands on 1024, so a grown size is held at 1024 even when it started above
    // it.
    EXPECT_EQ(1024, DescribeFont(big->GetFont()).size);
    auto small = Char(L'x', Song(6));
    small->ApplyFont(nullptr, 0, nullptr, kShrinkSize, 3);
    // Shrinking 6 by 3 stops at 5 rather than 3, so 5 is the floor.
    EXPECT_EQ(5, DescribeFont(small->GetFont()).size);

    auto taken = Char(L'x', Song(13));
    Gdiplus::Font* other = FontRegistry::Instance().Get(L"DejaVu Sans", 20, 0);
    // With kTakeFamily only the family comes from other. The size stays 13, not 20.
    taken->ApplyFont(other, 0, nullptr, kTakeFamily, 0);
    EXPECT_EQ(L"DejaVu Sans", DescribeFont(taken->GetFont()).family);
    EXPECT_EQ(13, DescribeFont(taken->GetFont()).size);
    taken->ApplyFont(other, 0, nullptr, 0, 0); // no flags: the font as given
    EXPECT_EQ(other, taken->GetFont());
    // The height now follows the 20-pixel font.
    EXPECT_GT(taken->GetHeight(), CellHeight(Song(13)));
}

TEST(Glyph, ItalicOverhangWidensInkAndShiftsPainting) {
    Gdiplus::Font* italic = FontRegistry::Instance().Get(L"DejaVu Sans", 40, Gdiplus::FontStyleItalic);
    bool found = false;
    // Only the first of these letters with a positive overhang is examined; the loop breaks after
    // it. The test fails only when none of the letters hangs over.
    for (wchar_t c : std::wstring(L"fjJgy")) {
        auto g = Char(c, italic);
        const int overhang = g->GetOverhang();
        if (overhang <= 0)
            continue;
        found = true;
        EXPECT_GE(g->InkBox().Width, g->Box().Width + 2);
        // The row starts at x 50 so that ink hanging left of the box still lands on the 200-wide
        // surface.
        TestRow r(50);
        LGlyph* placed = r.Add(g.release());
        r.Layout();
        // The ink box starts overhang pixels left of the advance box.
        EXPECT_EQ(placed->Box().X - overhang, placed->InkBox().X);
        LSurface surface(200, 100);
        placed->DrawSelf(surface.dc(), nullptr);
        GdiFlush();
        // Ink to the left of the box start: the part of the letter that hangs over.
        EXPECT_GT(InkedPixels(surface, static_cast<int>(placed->InkBox().X), 0, overhang, 100), 0);
        break;
    }
    EXPECT_TRUE(found) << "no italic glyph with a negative ink x";
}

TEST(Glyph, PaintsTheCharacterOrTheMask) {
    LSurface surface(100, 40);
    auto a = Char(L'W', Song(20));
    a->DrawSelf(surface.dc(), nullptr);
    GdiFlush();
    const int ink = InkedPixels(surface, 0, 0, 100, 40);
    EXPECT_GT(ink, 10);

    LSurface masked(100, 40);
    auto m = Char(L'W', Song(20));
    m->SetMasked(true);
    // The clone keeps the masked flag, so copied glyphs still paint the mask instead of the
    // character.
    std::unique_ptr<LGlyph> clone(m->Clone());
    EXPECT_TRUE(clone->Masked());
    clone->DrawSelf(masked.dc(), nullptr);
    GdiFlush();
    const int star = InkedPixels(masked, 0, 0, 100, 40);
    EXPECT_GT(star, 0);
    EXPECT_LT(star, ink); // "*" is smaller than "W"

    LSurface nothing(100, 40);
    Char(kTab)->DrawSelf(nothing.dc(), nullptr);
    Char(kParagraphEnd)->DrawSelf(nothing.dc(), nullptr);
    GdiFlush();
    // Tabs and paragraph ends take room or end rows but leave no pixels.
    EXPECT_EQ(0, InkedPixels(nothing, 0, 0, 100, 40));
}

TEST(Glyph, PictureDataFileAndCloneCounts) {
    auto bitmap = MakeTestPicture();
    std::unique_ptr<LGlyphImage> pic(LGlyphImage::FromImage(bitmap.get(), kBlipPng));
    ASSERT_TRUE(pic);
    EXPECT_EQ(std::make_pair(4, 3), pic->GetNaturalSize());
    EXPECT_EQ(4, pic->Box().Width);
    EXPECT_EQ(0, pic->GetAscent()); // height 3 less 3
    const std::string bytes = ReadBytes(pic->DataPath());
    // 48 bytes is 4 by 3 pixels at 4 bytes each, with no header.
    ASSERT_EQ(48u, bytes.size());
    // Raw ARGB, B G R A, rows top down: pixel (1, 2) is (255, 40, 140, 200).
    EXPECT_EQ(std::string("\xc8\x8c\x28\xff", 4), bytes.substr((2 * 4 + 1) * 4, 4));
    std::string hex;
    ASSERT_TRUE(pic->GetHexData(hex));
    // Two hex digits per byte: 48 × 2 = 96. The digits are lowercase and follow the file's byte
    // order.
    EXPECT_EQ(96u, hex.size());
    EXPECT_EQ("c80000ff", hex.substr(0, 8));

    const std::wstring path = pic->DataPath();
    // Each picture sharing a data file counts one reference to that path, and each clone adds one.
    EXPECT_EQ(1, ImageFileRefs::Instance().Count(path));
    std::unique_ptr<LGlyph> one(pic->Clone());
    EXPECT_EQ(2, ImageFileRefs::Instance().Count(path));
    std::unique_ptr<LGlyph> two(pic->Clone());
    EXPECT_EQ(3, ImageFileRefs::Instance().Count(path));
    pic.reset();
    one.reset();
    // Dropping the original and the first clone leaves one reference, so the file stays.
    EXPECT_TRUE(FileExists(path));
    two.reset();
    EXPECT_FALSE(FileExists(path)); // the last picture let its file go

    std::unique_ptr<LGlyphImage> none(
        LGlyphImage::FromRtf("", kBlipPng, 300, 300, 1, 1, kPixelFormat32bppARGB, 0));
    std::string nothing;
    EXPECT_FALSE(none->GetHexData(nothing));
    EXPECT_TRUE(nothing.empty());
    // 300 twips / 1440 per inch × 96 = 20 pixels, so the first size pair is the display size in
    // twips.
    EXPECT_EQ(20, none->Box().Width); // 300 twips at 96 dpi
}

TEST(Glyph, PicturePaintsItsPixelsAndRefusesShortData) {
    auto bitmap = MakeTestPicture();
    std::unique_ptr<LGlyphImage> pic(LGlyphImage::FromImage(bitmap.get(), kBlipPng));
    LSurface surface(20, 20);
    // Drawn at (2, 2), so picture pixel (1, 2) lands on surface pixel (3, 4).
    pic->Draw(surface.dc(), nullptr, Gdiplus::RectF(2, 2, 4, 3));
    GdiFlush();
    EXPECT_EQ(0xFF288CC8u, surface.Pixel(2 + 1, 2 + 2) | 0); // opaque pixel (1, 2) as it was
    // Twelve inked pixels means all 4 × 3 picture pixels and nothing outside the target rectangle.
    EXPECT_EQ(12, InkedPixels(surface, 0, 0, 20, 20));

    // Data shorter than the natural size says paints nothing (and reads nothing beyond it).
    std::unique_ptr<LGlyphImage> liar(
        LGlyphImage::FromRtf("ff00ff00", kBlipPng, 1500, 1500, 1000, 1000, kPixelFormat32bppARGB, 0));
    LSurface other(20, 20);
    liar->Draw(other.dc(), nullptr, Gdiplus::RectF(0, 0, 20, 20));
    GdiFlush();
    EXPECT_EQ(0, InkedPixels(other, 0, 0, 20, 20));
}

TEST(Glyph, MetafilePicturesAreNeverLost) {
    auto bitmap = MakeTestPicture();
    std::unique_ptr<LGlyphImage> pic(LGlyphImage::FromImage(bitmap.get(), kBlipMetafile));
    ASSERT_TRUE(pic);
    std::string hex;
    ASSERT_TRUE(pic->GetHexData(hex));
    // The blip type is read back because the picture may fall back to raw pixels, and then the hex
    // is the same 96 digits as the PNG case.
    if (pic->GetBlipType() == kBlipPng)
        EXPECT_EQ(96u, hex.size()); // the platform made no metafile: raw pixels instead
    else
        EXPECT_GT(hex.size(), 60u);

    // Metafile bits as Windows writes them still paint.
    HDC meta = CreateMetaFileW(nullptr);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT all = {0, 0, 100, 100};
    // The anisotropic mode with a 100 × 100 window extent lets the fill scale to whatever
    // rectangle the metafile is played into.
    SetMapMode(meta, MM_ANISOTROPIC);
    SetWindowExtEx(meta, 100, 100, nullptr);
    FillRect(meta, &all, red);
    HMETAFILE wmf = CloseMetaFile(meta);
    DeleteObject(red);
    // The first call with no buffer only asks for the size. The second copies the bits.
    const UINT size = GetMetaFileBitsEx(wmf, 0, nullptr);
    std::string bits(size, '\0');
    GetMetaFileBitsEx(wmf, size, bits.data());
    DeleteMetaFile(wmf);
    std::string wmf_hex;
    AppendHex(wmf_hex, bits);
    std::unique_ptr<LGlyphImage> windows(
        LGlyphImage::FromRtf(wmf_hex, kBlipMetafile, 150, 150, 10, 10, kPixelFormat32bppARGB, 0));
    LSurface surface(20, 20);
    windows->Draw(surface.dc(), nullptr, Gdiplus::RectF(0, 0, 10, 10));
    GdiFlush();
    EXPECT_EQ(0xFFFF0000u, surface.Pixel(5, 5));

    // A display size of 0 renders nothing.
    std::unique_ptr<LGlyphImage> empty(
        LGlyphImage::FromRtf(wmf_hex, kBlipMetafile, 0, 0, 10, 10, kPixelFormat32bppARGB, 0));
    LSurface blank(20, 20);
    empty->Draw(blank.dc(), nullptr, Gdiplus::RectF(0, 0, 10, 10));
    GdiFlush();
    EXPECT_EQ(0, InkedPixels(blank, 0, 0, 20, 20));
}

TEST(Glyph, RowMetricsHitTestingAndCaret) {
    TestRow r;
    LGlyph* a = r.Add(Char(L'a', Song(13)).release());
    LGlyph* big = r.Add(Char(L'B', Song(30)).release());
    // The 60-pixel paragraph end would dominate if it counted. The row metrics below come from the
    // 30-pixel B alone.
    LGlyph* end = r.Add(Char(kParagraphEnd, Song(60)).release()); // ignored by the metrics
    r.Layout();
    EXPECT_EQ(AscentPx(Song(30)), r.row.GetAscent());
    EXPECT_EQ(CellHeight(Song(30)), static_cast<int>(r.row.Box().Height));
    // GetHeight is the box height plus the line gap, whereas Box().Height is the tallest cell
    // alone.
    EXPECT_EQ(CellHeight(Song(30)) + LGlyphEditRow::kDefaultLineGap, r.row.GetHeight());
    // Common baseline: a's top lies lower by the ascent difference.
    EXPECT_EQ(big->Box().Y + AscentPx(Song(30)) - AscentPx(Song(13)), a->Box().Y);

    const int y = static_cast<int>(big->Box().Y) + 2;
    const int ax = static_cast<int>(a->Box().X);
    // Left of the first glyph and over its left part both give index 0. The right part of a gives
    // 1, the place after it.
    EXPECT_EQ(0, r.row.HitTest(ax - 5, y, true).index);
    EXPECT_EQ(0, r.row.HitTest(ax + 1, y, true).index);
    EXPECT_EQ(1, r.row.HitTest(ax + static_cast<int>(a->Box().Width) - 1, y, true).index);
    EXPECT_EQ(1, r.row.HitTest(static_cast<int>(big->Box().X) + 2, y, false).index);
    EXPECT_EQ(2, r.row.HitTest(390, y, true).index); // beyond the paragraph end: before it
    // A y far above the row still resolves by x alone.
    EXPECT_EQ(0, r.row.HitTest(ax + 1, -100, true).index);
    const RowHit hit = r.row.HitTest(ax + 1, y, true);
    // The caret rectangle starts kDefaultLineGap above a's top.
    EXPECT_EQ(static_cast<int>(a->Box().Y) - LGlyphEditRow::kDefaultLineGap, hit.caret.Y);

    // The caret index is clamped to 0 through 2, the last place before the paragraph end.
    r.row.SetCaretIndex(99);
    EXPECT_EQ(2, r.row.CaretIndex()); // never behind the trailing paragraph end
    r.row.SetCaretIndex(-4);
    EXPECT_EQ(0, r.row.CaretIndex());
    (void)end;
}

TEST(Glyph, RowHoldingOnlyItsParagraphEnd) {
    TestRow r;
    r.Add(Char(L'a', Song(20)).release());
    r.Layout();
    const float height = r.row.Box().Height;
    // The removed glyph stays owned by r.glyphs, so the returned pointers need no deleting here.
    std::vector<LGlyph*> gone = r.row.RemoveGlyphs(0, 1);
    r.Add(Char(kParagraphEnd, Song(40)).release());
    r.Layout();
    EXPECT_EQ(height, r.row.Box().Height); // paragraph ends do not count
    const RowHit hit = r.row.HitTest(200, 20, true);
    EXPECT_EQ(0, hit.index);
    // With nothing but the paragraph end, the caret spans the row's whole hit box.
    EXPECT_EQ(r.row.GetHitBox().Y, hit.caret.Y);
    EXPECT_EQ(r.row.GetHitBox().Height, hit.caret.Height);
    EXPECT_TRUE(r.row.IsBlank());
}

namespace {
// Holds the lParam of the last RowHeightChanged message the listener received.
int g_height_change = 0;
LRESULT CALLBACK Listener(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == RowHeightChanged) {
        g_height_change = static_cast<int>(lp);
        return 1;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}
} // namespace

TEST(Glyph, RowTellsSubscribersAndMovesItsPixels) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = Listener;
    wc.lpszClassName = L"RowListener";
    RegisterClassW(&wc);
    // A message-only window receives the row's notices without being shown.
    HWND listener =
        CreateWindowW(L"RowListener", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(listener);

    LSurface surface(200, 120);
    TestRow r(10);
    r.row.SetSurface(surface.dc());
    r.row.Subscribe(RowHeightChanged, listener);
    r.Add(Char(L'H', Song(13)).release());
    r.Layout();
    r.row.Paint();
    GdiFlush();
    const int before = InkedPixels(surface, 0, 0, 200, 120);
    ASSERT_GT(before, 0);
    r.Add(Char(L'H', Song(26)).release()); // a taller glyph: baseline and height grow
    // This is checked right after Add with no message pump, so the notice arrives during Add. Its
    // value is the difference of the two cell heights.
    EXPECT_EQ(CellHeight(Song(26)) - CellHeight(Song(13)), g_height_change);

    // Moving the row down carries its pixels and leaves the band above transparent.
    LSurface moved(200, 120);
    TestRow m(10);
    m.row.SetSurface(moved.dc());
    m.Add(Char(L'H', Song(13)).release());
    m.Layout();
    m.row.Paint();
    GdiFlush();
    const Gdiplus::RectF ink = m.row.InkBox();
    const int top = InkedPixels(moved, 0, static_cast<int>(ink.Y), 200, static_cast<int>(ink.Height));
    // Offset moves the row's painted pixels on its surface. The band count from before must
    // reappear 40 pixels lower.
    m.row.Offset(0, 40);
    GdiFlush();
    EXPECT_EQ(top, InkedPixels(moved, 0, static_cast<int>(ink.Y) + 40, 200, static_cast<int>(ink.Height)));
    EXPECT_EQ(0, InkedPixels(moved, 0, static_cast<int>(ink.Y), 200, 40));
    DestroyWindow(listener);
}

TEST(Glyph, FontRegistryAndSizeConversions) {
    Gdiplus::Font* a = Song(13);
    EXPECT_EQ(a, Song(13)); // interned
    EXPECT_NE(a, Song(14));
    Gdiplus::Font* missing = FontRegistry::Instance().Get(L"No Such Family 123", 13, 0);
    EXPECT_EQ(L"No Such Family 123", DescribeFont(missing).family); // drawn with the default family
    EXPECT_EQ(13, DescribeFont(missing).size);

    // 13 pixels × 72 / 96 = 9.75 points, so 9 or 10 depending on rounding.
    const int points = PixelToPointSize(13, kDefaultFontFamily, 0);
    EXPECT_GE(points, 9);
    EXPECT_LE(points, 10);
    // 12 points × 96 / 72 = 16 pixels.
    EXPECT_EQ(16, PointToPixelSize(12, kDefaultFontFamily, 0));
    EXPECT_EQ(PixelToPointSize(13, kDefaultFontFamily, 0),
              PixelToPointSize(13, L"DejaVu Sans", 1)); // keyed by size
    // A pixel size converted to points and back may lose at most one pixel, checked at 8, 12 and
    // so on up to 40.
    for (int px = 8; px <= 40; px += 4) {
        const int pt = PixelToPointSize(px, L"DejaVu Sans", 0);
        EXPECT_GE(PointToPixelSize(pt, L"DejaVu Sans", 0), px - 1) << px;
    }
}

TEST(Glyph, LineBreakingWrapsWithinTheLimit) {
    GlyphDocument doc(300, 100);
    doc.InsertText(L"The quick brown fox jumps over the lazy dog again and again\r短行\r");
    const int paragraphs = doc.RowCount();
    // Two terminated paragraphs plus the empty row after the last paragraph end make 3.
    ASSERT_EQ(3, paragraphs);
    doc.SetRowLineGap(1, 21);
    auto picture = MakeTestPicture();
    doc.Row(1)->SetIcon(LGlyphImage::FromImage(picture.get(), kBlipPng));
    WrapRule rule;
    rule.wrap = true;
    // The line may run from origin, the row x 7 plus the indent, up to limit 120.
    rule.origin = 7 + doc.TextIndent();
    rule.limit = 120;
    doc.Reflow(rule);
    EXPECT_GT(doc.RowCount(), paragraphs + 1);
    EXPECT_EQ(doc.GetText(), L"The quick brown fox jumps over the lazy dog again and again\r短行\r");
    for (int r = 0; r < doc.RowCount(); ++r) {
        const LGlyphEditRow* row = doc.Row(r);
        if (row->Count() > 1) { // a single glyph always stays
            // Being less than limit + 1 means a row reaches at most exactly the limit.
            EXPECT_LT(rule.origin + row->ContentWidth(), rule.limit + 1) << r;
        }
        for (int i = 0; i + 1 < row->Count(); ++i)
            EXPECT_FALSE(row->At(i)->IsParagraphEnd()); // a paragraph end closes its row
    }
    rule.wrap = false;
    doc.Reflow(rule);
    // Reflowing without wrapping joins the wrapped rows back into one row per paragraph.
    EXPECT_EQ(paragraphs, doc.RowCount());
    EXPECT_EQ(21, doc.Row(1)->LineGap()); // gaps and icons stay with their paragraphs
    EXPECT_TRUE(doc.Row(1)->Icon());
    EXPECT_FALSE(doc.Row(0)->Icon());
    EXPECT_EQ(2, doc.CaretRow()); // still behind the text
}

TEST(Glyph, RegistriesCountLiveGlyphsAndColours) {
    GlyphLiveSet& live = GlyphLiveSet::Instance();
    LGlyph* kept = LGlyphTChar::Create(L'k', Song(13), nullptr, 0xFF00FF00, 255);
    // The count is separate from liveness: a new glyph is alive with count 0, and AddRef and
    // Release return the new count.
    EXPECT_EQ(0, live.Count(kept));
    EXPECT_EQ(1, live.AddRef(kept));
    EXPECT_EQ(2, live.AddRef(kept));
    EXPECT_EQ(1, live.Release(kept));
    EXPECT_EQ(0, live.Release(kept));
    EXPECT_TRUE(live.IsAlive(kept)); // the document may still hold it: the caller decides
    LGlyph* undone = LGlyphTChar::Create(L'u', Song(13), nullptr, 0xFF0000FF, 255);
    live.AddRef(undone);
    // Only glyphs with a count above zero are deleted, so kept, back at 0, survives.
    live.DeleteCounted(); // shutdown: what undo records still keep goes
    EXPECT_FALSE(live.IsAlive(undone));
    EXPECT_TRUE(live.IsAlive(kept));
    // The set did not delete kept, so the test does.
    delete kept;

    const std::vector<uint32_t> colors = ColorRegistry::Instance().Colors();
    EXPECT_TRUE(std::is_sorted(colors.begin(), colors.end()));
    // Creating the glyph with 0xFF00FF00 put that colour into the registry.
    EXPECT_NE(colors.end(), std::find(colors.begin(), colors.end(), 0xFF00FF00u));
    EXPECT_EQ(0xFF000000u, DefaultTextColor());
}

TEST(Glyph, DocumentOffsetsSpanRowsAndKeptRowsSurviveReflow) {
    GlyphDocument doc(200, 40);
    doc.InsertText(L"ab\rcd\r");
    ASSERT_EQ(3, doc.RowCount());
    // Six glyphs: a, b, a paragraph end, c, d and a paragraph end. The third row is empty.
    EXPECT_EQ(6, doc.GlyphCount());
    EXPECT_EQ(std::make_pair(1, 0), doc.OffsetToPosition(3)); // after a paragraph end: the next row
    EXPECT_EQ(std::make_pair(2, 0), doc.OffsetToPosition(6));
    // Row 1 starts at offset 3, so index 1 there is offset 4.
    EXPECT_EQ(4, doc.PositionToOffset(1, 1));
    // A removal across the row boundary, and the glyphs put back where they were.
    std::vector<LGlyph*> taken = doc.RemoveRange(1, 3);
    ASSERT_EQ(3u, taken.size());
    EXPECT_EQ(L"ad\r", doc.GetText());
    doc.InsertAt(1, taken);
    EXPECT_EQ(L"ab\rcd\r", doc.GetText());
    // A row an undo record keeps outlives the reflow that drops it from the document.
    LGlyphEditRow* kept = doc.CreateRow(1);
    // The added count keeps the row alive after the reflow drops it, and the test then releases
    // and deletes it itself.
    GlyphLiveSet::Instance().AddRef(kept);
    doc.Reflow(WrapRule{});
    EXPECT_FALSE(doc.HoldsRow(kept));
    EXPECT_TRUE(GlyphLiveSet::Instance().IsAlive(kept));
    GlyphLiveSet::Instance().Release(kept);
    delete kept;
    // Growing the surface keeps what was painted.
    doc.Paint();
    const int inked = InkedPixels(doc.Surface(), 0, 0, 200, 40);
    ASSERT_GT(inked, 0);
    doc.GrowSurface(400, 300);
    EXPECT_EQ(400, doc.Surface().width());
    // The first 200 × 40 pixels must come through the growth unchanged.
    EXPECT_EQ(inked, InkedPixels(doc.Surface(), 0, 0, 200, 40));
}
