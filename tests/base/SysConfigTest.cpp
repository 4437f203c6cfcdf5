/*
 * Exercises the settings store and the custom colour table through their public calls, then reads
 * the saved bytes back with plain C file calls to pin the exact layout: one element per line, CRLF
 * endings, and a root named sysconfig. The helpers in the anonymous namespace read raw bytes,
 * plant raw bytes, and check whether a path exists. The first test expects no settings file to
 * exist when it starts. The others build on whatever file the calls before them in the same test
 * have written.
 */
#include "base/AppPaths.h"
#include "base/SysConfig.h"
#include "base/xml/CXmlDoc.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>

namespace {

// Reads byte by byte so the comparison sees exactly what was saved, CR and LF included. A file
// that cannot be opened gives an empty string, which the caller's EXPECT_EQ then reports as a
// mismatch.
std::string Read(const std::wstring& path) {
    std::string out;
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f)
        return out;
    int c;
    while ((c = fgetc(f)) != EOF)
        out += static_cast<char>(c);
    fclose(f);
    return out;
}

// Binary mode writes the given bytes unchanged, which lets tests plant damaged or hand-written
// files.
void Write(const std::wstring& path, const std::string& text) {
    FILE* f = _wfopen(path.c_str(), L"wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

// With no file, each reader returns its built-in default and ReadText leaves its out-parameter as
// it was. The last check shows these reads do not create the file.
TEST(SysConfig, DefaultsWithoutAFileAndNoFileCreatedByReading) {
    EditOptions opt = SysConfig::ReadEditOptions();
    EXPECT_EQ(opt.double_click, 0);
    EXPECT_EQ(opt.auto_change_line, 1);
    EXPECT_EQ(opt.show_float_wnd, 1);
    EXPECT_EQ(SysConfig::ReadImageMaxPixel(SysConfig::kImageMaxPixelItemDefault), 32);
    EXPECT_EQ(SysConfig::ReadRowIconMaxPixel(), 18);
    std::wstring text = L"keep";
    EXPECT_FALSE(SysConfig::ReadText(L"EncryptPwd", text));
    EXPECT_EQ(text, L"keep");
    EXPECT_FALSE(Exists(SysConfigPath()));
}

TEST(SysConfig, WritingOneKeyToANewFile) {
    // The first write creates the file holding only the root and this one key, each on its own
    // CRLF-terminated line.
    ASSERT_TRUE(SysConfig::WriteInt(L"EditIsDoubleClick", 1));
    EXPECT_EQ(Read(SysConfigPath()),
              "<sysconfig>\r\n<EditIsDoubleClick>1</EditIsDoubleClick>\r\n</sysconfig>\r\n");
    EXPECT_EQ(SysConfig::ReadEditOptions().double_click, 1);
    // Keys are read in any order.
    ASSERT_TRUE(SysConfig::WriteInt(L"EditIsShowFloatWnd", 0));
    ASSERT_TRUE(SysConfig::WriteInt(L"EditIsAutoChangeLine", 0));
    ASSERT_TRUE(SysConfig::WriteInt(L"EditIsDoubleClick", 0));
    EditOptions opt = SysConfig::ReadEditOptions();
    EXPECT_EQ(opt.double_click, 0);
    EXPECT_EQ(opt.auto_change_line, 0);
    EXPECT_EQ(opt.show_float_wnd, 0);
}

TEST(SysConfig, SettingsPageFileStartsWithItsId) {
    CXmlDoc doc;
    // OpenSettingsFile puts an ID element with the given number first under the named root, so a
    // key set afterwards lands after it. An empty path makes it fail.
    ASSERT_TRUE(OpenSettingsFile(doc, SysConfigPath(), L"sysconfig", 100123));
    doc.Into();
    doc.SetChildInt(L"EditIsDoubleClick", 1);
    ASSERT_TRUE(doc.Save(SysConfigPath()));
    EXPECT_EQ(
        Read(SysConfigPath()),
        "<sysconfig>\r\n<ID>100123</ID>\r\n<EditIsDoubleClick>1</EditIsDoubleClick>\r\n</sysconfig>\r\n");
    EXPECT_FALSE(OpenSettingsFile(doc, L"", L"x", 1));
}

TEST(SysConfig, ContainerKeys) {
    // The third argument names a container element. Both keys land inside one updateinfo element,
    // in the order they were written, and ReadContainerText finds them there.
    ASSERT_TRUE(SysConfig::WriteText(L"lassupdatetime", L"2026-12-09 05:00:00", L"updateinfo"));
    ASSERT_TRUE(SysConfig::WriteText(L"skipversion", L"1.4.2", L"updateinfo"));
    std::wstring v;
    ASSERT_TRUE(SysConfig::ReadContainerText(L"updateinfo", L"skipversion", v));
    EXPECT_EQ(v, L"1.4.2");
    EXPECT_EQ(Read(SysConfigPath()),
              "<sysconfig>\r\n<updateinfo>\r\n<lassupdatetime>2026-12-09 05:00:00</lassupdatetime>"
              "\r\n<skipversion>1.4.2</skipversion>\r\n</updateinfo>\r\n</sysconfig>\r\n");
}

// Out-of-range values come back clamped: 5000 reads as 1024, 8 as 16, and a row-icon size of 500
// as 128. The argument to ReadImageMaxPixel is the fallback used only when nothing is stored.
TEST(SysConfig, ClampingOnEntry) {
    ASSERT_TRUE(SysConfig::WriteImageMaxPixel(5000));
    EXPECT_EQ(SysConfig::ReadImageMaxPixel(100), 1024);
    ASSERT_TRUE(SysConfig::WriteImageMaxPixel(8));
    EXPECT_EQ(SysConfig::ReadImageMaxPixel(100), 16);
    ASSERT_TRUE(SysConfig::WriteRowIconMaxPixel(500));
    EXPECT_EQ(SysConfig::ReadRowIconMaxPixel(), 128);
}

// With no stored value the read gives 245 and also stores it, as the ReadInt below shows. A stored
// 300 is out of range and reads as 245, while 100 is kept.
TEST(SysConfig, ScaleColourValueWrittenBackAndClamped) {
    EXPECT_EQ(SysConfig::ReadScaleColorValue(), 245);
    int stored = 0;
    ASSERT_TRUE(SysConfig::ReadInt(L"dscalecolorvalue", stored));
    EXPECT_EQ(stored, 245);
    SysConfig::WriteInt(L"dscalecolorvalue", 300);
    EXPECT_EQ(SysConfig::ReadScaleColorValue(), 245);
    SysConfig::WriteInt(L"dscalecolorvalue", 100);
    EXPECT_EQ(SysConfig::ReadScaleColorValue(), 100);
}

// A file without a root element still reads as defaults, and the next write succeeds by giving the
// file a root.
TEST(SysConfig, DamagedFileGivesDefaultsAndGetsARoot) {
    Write(SysConfigPath(), "garbage without a root");
    EXPECT_EQ(SysConfig::ReadEditOptions().auto_change_line, 1);
    ASSERT_TRUE(SysConfig::WriteInt(L"EditIsAutoChangeLine", 0));
    EXPECT_EQ(SysConfig::ReadEditOptions().auto_change_line, 0);
}

// Twenty items hold i*10-5, so slot 0 gets -5, which compares as the unsigned value 0xFFFFFFFB,
// and slot 15 gets 145. Items 16 to 19 do not fit the sixteen slots. Saving then writes exactly
// sixteen items, the last one being the changed slot 15.
TEST(CustomColors, TwentyItemsFillSixteenSlotsAndSixteenAreWrittenBack) {
    std::string xml = "<customcolor>\r\n";
    for (int i = 0; i < 20; ++i)
        xml += "<coloritem>" + std::to_string(i * 10 - 5) + "</coloritem>\r\n";
    xml += "</customcolor>\r\n";
    Write(CustomColorPath(), xml);
    CustomColors::Table().fill(0);
    CustomColors::Load();
    EXPECT_EQ(CustomColors::Table()[0], static_cast<uint32_t>(-5));
    EXPECT_EQ(CustomColors::Table()[15], 145u);
    CustomColors::Table()[15] = 0xFF123456;
    ASSERT_TRUE(CustomColors::Save());
    CXmlDoc doc;
    ASSERT_TRUE(doc.Load(CustomColorPath()));
    doc.FindNext(L"customcolor");
    doc.Into();
    int count = 0, last = 0;
    // Each GetChildInt moves forward to the next coloritem, so the loop counts them all and leaves
    // last holding the final item's value.
    while (doc.GetChildInt(L"coloritem", last))
        ++count;
    EXPECT_EQ(count, 16);
    // 0xFF123456 does not fit an int, so the value read back is cast to unsigned before the
    // comparison.
    EXPECT_EQ(static_cast<uint32_t>(last), 0xFF123456u);
}

// Load with no file leaves every slot as it was. A file with two items overwrites slots 0 and 1
// only, and slot 2 keeps the fill value.
TEST(CustomColors, FewerItemsLeaveTheRestAndMissingFileChangesNothing) {
    CustomColors::Table().fill(7);
    CustomColors::Load(); // no file
    EXPECT_EQ(CustomColors::Table()[3], 7u);
    Write(CustomColorPath(), "<customcolor><coloritem>1</coloritem><coloritem>2</coloritem></customcolor>");
    CustomColors::Load();
    EXPECT_EQ(CustomColors::Table()[0], 1u);
    EXPECT_EQ(CustomColors::Table()[1], 2u);
    EXPECT_EQ(CustomColors::Table()[2], 7u);
}
