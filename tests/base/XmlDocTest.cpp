/*
 * Tests CXmlDoc, an editable XML document that keeps its text byte for byte and is navigated
 * through a cursor. FindNext moves forward among siblings, Into and OutOf change level while
 * remembering the child position, and Rewind returns to the start of the current level. Edits such
 * as AddNext, SetText, SetAttr and RemoveCurrent change only the affected bytes and must keep the
 * element index in step, which the randomized test checks against a fresh parse. Load and Save
 * detect and keep the file's encoding, and GetResult reports what happened as tagged words.
 */
#include "base/LeadingInt.h"
#include "base/xml/CXmlDoc.h"
#include "base/xml/Encoding.h"
#include "tests/store/TestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <windows.h>

#include <functional>
#include <random>

namespace {

// A note-like record as the program builds it: each element on a line of its own.
CXmlDoc BuildRecord() {
    CXmlDoc doc;
    // Each Into after AddNext makes the next adds children of the new element. Each OutOf climbs
    // back, so text becomes a sibling of ChildItems.
    doc.AddNext(L"MerlaItem");
    doc.Into();
    doc.AddNextInt(L"ID", 100001);
    doc.AddNext(L"name", L"20261209_01");
    doc.AddNext(L"ChildItems");
    doc.Into();
    doc.AddNext(L"item");
    // SetAttr on an element with no content gives a self-closing tag carrying the attribute.
    doc.SetAttr(L"class", L"MerlaRichEdit");
    doc.OutOf();
    // On output < and & are escaped but the double quotes are not, as the byte-exact test below
    // shows.
    doc.AddNext(L"text", L"a<b & \"c\"");
    doc.OutOf();
    return doc;
}

} // namespace

// AddNext puts each element on its own CRLF line. Save writes UTF-8 with no declaration and no
// byte order mark.
TEST(XmlLayout, RecordBuiltWithAddNextIsByteExact) {
    CXmlDoc doc = BuildRecord();
    ASSERT_TRUE(doc.Save(L"record.xml"));
    EXPECT_EQ(ReadAll(L"record.xml"), "<MerlaItem>\r\n"
                                      "<ID>100001</ID>\r\n"
                                      "<name>20261209_01</name>\r\n"
                                      "<ChildItems>\r\n"
                                      "<item class=\"MerlaRichEdit\"/>\r\n"
                                      "</ChildItems>\r\n"
                                      "<text>a&lt;b &amp; \"c\"</text>\r\n"
                                      "</MerlaItem>\r\n");
}

TEST(XmlLayout, EmptyElementFlagsAndCData) {
    CXmlDoc doc;
    doc.AddNext(L"r");
    doc.Into();
    // kSpaceBeforeSlash gives <a /> instead of <a/>. kCData wraps the text and splits any ]]>
    // across two sections so the first cannot end early: x]]>y becomes a section holding x]]
    // followed by one holding >y, and GetText joins them back.
    doc.AddNext(L"a", {}, CXmlDoc::kSpaceBeforeSlash);
    doc.AddNext(L"b", L"x]]>y", CXmlDoc::kCData);
    EXPECT_EQ(doc.GetDoc(), L"<r>\r\n<a />\r\n<b><![CDATA[x]]]]><![CDATA[>y]]></b>\r\n</r>\r\n");
    EXPECT_EQ(doc.GetText(), L"x]]>y");
}

TEST(XmlLayout, AddNextWithCurrentInsertsAfterIt) {
    CXmlDoc doc;
    // SetDoc parses the text directly. When an element is current, AddNext inserts the new one
    // right after it, keeping the CRLF line layout.
    ASSERT_TRUE(doc.SetDoc(L"<r>\r\n<a/>\r\n<c/>\r\n</r>\r\n"));
    doc.FindNext(L"r");
    doc.Into();
    doc.FindNext(L"a");
    doc.AddNext(L"b", L"2");
    EXPECT_EQ(doc.GetDoc(), L"<r>\r\n<a/>\r\n<b>2</b>\r\n<c/>\r\n</r>\r\n");
    // The index follows the edit: c is still found after b.
    EXPECT_TRUE(doc.FindNext(L"c"));
    EXPECT_EQ(doc.GetTagName(), L"c");
}

TEST(XmlLayout, EditsKeepOtherBytes) {
    // The LF endings, indentation, declaration and comment must survive every edit below
    // unchanged.
    const std::wstring text =
        L"<?xml version=\"1.0\"?>\n<cfg>\n  <!-- kept -->\n  <a x='1'>old</a>\n  <b/>\n</cfg>";
    CXmlDoc doc;
    ASSERT_TRUE(doc.SetDoc(text));
    doc.FindNext(L"cfg");
    doc.Into();
    doc.FindNext(L"a");
    doc.SetText(L"new");
    EXPECT_EQ(doc.GetDoc(),
              L"<?xml version=\"1.0\"?>\n<cfg>\n  <!-- kept -->\n  <a x='1'>new</a>\n  <b/>\n</cfg>");
    // x keeps its single quotes, so the embedded double quote is written as &quot;. The new
    // attribute y is appended with double quotes.
    doc.SetAttr(L"x", L"2\"");
    doc.SetAttr(L"y", L"3");
    EXPECT_EQ(doc.GetAttr(L"x"), L"2\"");
    EXPECT_EQ(doc.GetAttr(L"y"), L"3");
    // b is self-closing, so SetText turns it into an open and close pair while the LF after it
    // stays.
    EXPECT_TRUE(doc.FindNext(L"b"));
    doc.SetText(L"t");
    EXPECT_NE(doc.GetDoc().find(L"<a x='2&quot;' y=\"3\">new</a>"), std::wstring::npos);
    EXPECT_NE(doc.GetDoc().find(L"<b>t</b>\n</cfg>"), std::wstring::npos);
}

// Removing an element also removes the whitespace after it, so no blank line is left behind.
TEST(XmlLayout, RemoveCurrentTakesFollowingWhiteSpace) {
    CXmlDoc doc;
    ASSERT_TRUE(doc.SetDoc(L"<r>\r\n<a/>\r\n<b><c/></b>\r\n<d/>\r\n</r>\r\n"));
    doc.FindNext(L"r");
    doc.Into();
    doc.FindNext(L"b");
    ASSERT_TRUE(doc.RemoveCurrent());
    EXPECT_EQ(doc.GetTagName(), L"a"); // the previous sibling becomes current
    EXPECT_EQ(doc.GetDoc(), L"<r>\r\n<a/>\r\n<d/>\r\n</r>\r\n");
    EXPECT_TRUE(doc.FindNext(L"d"));
    doc.Rewind();
    doc.FindNext(L"a");
    // Removing the level's first child leaves no current element. FindNext then starts from the
    // level's beginning and finds d.
    doc.RemoveCurrent();
    EXPECT_FALSE(doc.HasCurrent());
    EXPECT_TRUE(doc.FindNext());
    EXPECT_EQ(doc.GetTagName(), L"d");
}

TEST(XmlNavigation, FindNextIsForwardOnly) {
    CXmlDoc doc;
    ASSERT_TRUE(doc.SetDoc(L"<r><a/><b/><c/></r>"));
    doc.FindNext(L"r");
    doc.Into();
    ASSERT_TRUE(doc.FindNext(L"c"));
    EXPECT_FALSE(doc.FindNext(L"b"));
    EXPECT_EQ(doc.GetTagName(), L"c"); // failure leaves the position
    doc.Rewind();
    EXPECT_TRUE(doc.FindNext(L"b"));
    EXPECT_FALSE(doc.FindNext(L"B")); // names are case-sensitive
}

// After FindNext has passed name, a second Load resets navigation, so GetChildText finds name
// again.
TEST(XmlNavigation, FindNextAfterReloadSucceeds) {
    CXmlDoc doc = BuildRecord();
    ASSERT_TRUE(doc.Save(L"r.xml"));
    CXmlDoc again;
    ASSERT_TRUE(again.Load(L"r.xml"));
    again.FindNext(L"MerlaItem");
    again.Into();
    ASSERT_TRUE(again.FindNext(L"text"));
    EXPECT_FALSE(again.FindNext(L"name"));
    ASSERT_TRUE(again.Load(L"r.xml"));
    again.FindNext(L"MerlaItem");
    again.Into();
    std::wstring name;
    EXPECT_TRUE(again.GetChildText(L"name", name));
    EXPECT_EQ(name, L"20261209_01");
}

TEST(XmlNavigation, IntoAndOutOfRememberTheChildPosition) {
    CXmlDoc doc;
    ASSERT_TRUE(doc.SetDoc(L"<r><p><x/><y/></p><q/></r>"));
    // A fresh document has no level to leave and no current element to enter, so both calls fail.
    EXPECT_FALSE(doc.OutOf());
    EXPECT_FALSE(doc.Into());
    doc.FindNext(L"r");
    doc.Into();
    doc.FindNext(L"p");
    doc.Into();
    doc.FindNext(L"x");
    doc.OutOf();
    EXPECT_EQ(doc.GetTagName(), L"p");
    doc.Into(); // back at x
    EXPECT_TRUE(doc.FindNext(L"y"));
    // x lies behind y, and forward-only search does not find it.
    EXPECT_FALSE(doc.FindNext(L"x"));
    doc.OutOf();
    EXPECT_TRUE(doc.FindNext(L"q"));
}

TEST(XmlHelpers, SetChildIntAppendsWhenMissingAndIsFoundLater) {
    CXmlDoc doc;
    ASSERT_TRUE(doc.SetDoc(L"<r>\r\n<a>1</a>\r\n<c>3</c>\r\n</r>\r\n"));
    doc.FindNext(L"r");
    doc.Into();
    doc.FindNext(L"a");
    doc.SetChildInt(L"b", -7); // missing: inserted after a
    EXPECT_EQ(doc.GetDoc(), L"<r>\r\n<a>1</a>\r\n<b>-7</b>\r\n<c>3</c>\r\n</r>\r\n");
    int c = 0;
    // The lookups search forward among children. The test rewinds before looking up b and a so
    // that each search starts at the level's first child.
    EXPECT_TRUE(doc.GetChildInt(L"c", c));
    EXPECT_EQ(c, 3);
    doc.Rewind();
    int b = 0;
    EXPECT_TRUE(doc.GetChildInt(L"b", b));
    EXPECT_EQ(b, -7);
    doc.Rewind();
    // With a already present, SetChildInt changes its value, which reads back as 42.
    doc.SetChildInt(L"a", 42);
    doc.Rewind();
    int a = 0;
    doc.GetChildInt(L"a", a);
    EXPECT_EQ(a, 42);
}

// The int readers take the leading digits and stop at the first other character. 12abc gives 12,
// and x gives 0 yet still counts as found. The int64 reader holds values beyond 32 bits. A missing
// key returns false and leaves the output as it was.
TEST(XmlHelpers, IntegerParsingAndMissingKeys) {
    CXmlDoc doc;
    ASSERT_TRUE(doc.SetDoc(L"<r><a>12abc</a><b>x</b><c>-2147483648</c><d>9000000000</d></r>"));
    doc.FindNext(L"r");
    doc.Into();
    int v = 99;
    EXPECT_TRUE(doc.GetChildInt(L"a", v));
    EXPECT_EQ(v, 12);
    EXPECT_TRUE(doc.GetChildInt(L"b", v));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(doc.GetChildInt(L"c", v));
    EXPECT_EQ(v, INT32_MIN);
    int64_t big = 0;
    EXPECT_TRUE(doc.GetChildInt64(L"d", big));
    EXPECT_EQ(big, 9000000000LL);
    v = 5;
    EXPECT_FALSE(doc.GetChildInt(L"zzz", v));
    EXPECT_EQ(v, 5);
}

// A number too long for its type wraps round instead of clamping, in the document's readers as in
// the plain one the settings searches and the reminder labels use.
TEST(XmlHelpers, OverlongNumbersWrapInEveryReader) {
    // 4294967297 is 2^32+1 and wraps to 1. After the leading space, tab, CR and LF are skipped,
    // -2147483649 wraps to 2147483647. A leading plus is accepted, and parsing stops at the x.
    const struct {
        const wchar_t* text;
        int expected;
    } cases[] = {{L"4294967297", 1}, {L" \t\r\n-2147483649", 2147483647}, {L"+12x", 12}};
    for (const auto& c : cases) {
        CXmlDoc doc;
        ASSERT_TRUE(doc.SetDoc(std::wstring(L"<r><n>") + c.text + L"</n></r>"));
        doc.FindNext(L"r");
        doc.Into();
        int read = -1;
        EXPECT_TRUE(doc.GetChildInt(L"n", read));
        EXPECT_EQ(read, c.expected) << c.text;
        // The same text goes through ReadLeadingInt, so the plain reader must agree with the
        // document's reader.
        EXPECT_EQ(ReadLeadingInt(c.text), c.expected) << c.text;
    }
    EXPECT_EQ(ReadLeadingInt(L"\v5"), 0); // only space, tab, CR and LF may lead
    // 18446744073709551617 is 2^64+1 and wraps to 1, while the most negative 64-bit value is read
    // exactly.
    EXPECT_EQ(ReadLeadingInt64(L"18446744073709551617"), 1);
    EXPECT_EQ(ReadLeadingInt64(L"-9223372036854775808"), INT64_MIN);
}

// Into works on an element written as <sysconfig/>, and adding a child expands it into an open and
// close pair.
TEST(XmlHelpers, EnsureChildAndAddingIntoEmptyElements) {
    CXmlDoc doc;
    ASSERT_TRUE(doc.SetDoc(L"<sysconfig/>\r\n"));
    doc.FindNext(L"sysconfig");
    doc.Into();
    doc.EnsureChild(L"updateinfo");
    doc.Into();
    doc.SetChildText(L"skipversion", L"1.4.2");
    doc.OutOf();
    doc.Rewind();
    doc.EnsureChild(L"updateinfo"); // exists: nothing added
    doc.EnsureChild(L"updateinfo"); // searched forward from it: a second one
    // Removing that second updateinfo leaves the document as if the element had been added only
    // once.
    doc.RemoveCurrent();
    EXPECT_EQ(doc.GetDoc(),
              L"<sysconfig>\r\n<updateinfo>\r\n<skipversion>1.4.2</skipversion>\r\n</updateinfo>\r\n"
              L"</sysconfig>\r\n");
}

// CDATA content comes back raw. Hex and decimal character references, including one beyond the
// BMP, and &nbsp; are decoded, while an unknown entity and a lone & stay as written. An element
// with child elements gives empty text, as does one with no content.
TEST(XmlText, GetTextDecodesCDataEntitiesAndChildren) {
    CXmlDoc doc;
    ASSERT_TRUE(doc.SetDoc(
        L"<r><a><![CDATA[<raw> &amp;]]></a><b>x &amp; y &lt;&#x4E2D;&#25991;&#x1F600;&nbsp;&bogus; &</b>"
        L"<c>text<d/></c><e/></r>"));
    doc.FindNext(L"r");
    doc.Into();
    doc.FindNext(L"a");
    EXPECT_EQ(doc.GetText(), L"<raw> &amp;");
    doc.FindNext(L"b");
    EXPECT_EQ(doc.GetText(), L"x & y <中文\U0001F600\u00A0&bogus; &");
    doc.FindNext(L"c");
    EXPECT_EQ(doc.GetText(), L"");
    doc.FindNext(L"e");
    EXPECT_EQ(doc.GetText(), L"");
    doc.Rewind();
    EXPECT_EQ(doc.GetText(), L""); // no current element
}

TEST(XmlText, AttributesDecodeAndEscape) {
    CXmlDoc doc;
    // Both quote styles are read, and &apos; and &#34; are decoded.
    ASSERT_TRUE(doc.SetDoc(L"<r a=\"1 &amp; 2\" b='x&apos;y' c=\"&#34;\"/>"));
    doc.FindNext(L"r");
    EXPECT_EQ(doc.GetAttr(L"a"), L"1 & 2");
    EXPECT_EQ(doc.GetAttr(L"b"), L"x'y");
    EXPECT_EQ(doc.GetAttr(L"c"), L"\"");
    EXPECT_EQ(doc.GetAttr(L"missing"), L"");
    // The new attribute uses double quotes and escapes <, ', & and >, the apostrophe as &apos;.
    doc.SetAttr(L"d", L"<'&'>");
    EXPECT_EQ(doc.GetDoc(), L"<r a=\"1 &amp; 2\" b='x&apos;y' c=\"&#34;\" d=\"&lt;&apos;&amp;&apos;&gt;\"/>");
}

// A UTF-8 byte order mark is noted in the result and written back on save. A document built from
// scratch gets none.
TEST(XmlFiles, ByteOrderMarkKeptOnSave) {
    WriteAll(L"bom.xml", "\xEF\xBB\xBF<r><a>\xE4\xB8\xAD</a></r>");
    CXmlDoc doc;
    ASSERT_TRUE(doc.Load(L"bom.xml"));
    EXPECT_NE(doc.GetResult().find(L"<bom"), std::wstring::npos);
    doc.FindNext(L"r");
    doc.Into();
    doc.FindNext(L"a");
    EXPECT_EQ(doc.GetText(), L"中");
    doc.SetText(L"文");
    ASSERT_TRUE(doc.Save(L"bom.xml"));
    EXPECT_EQ(ReadAll(L"bom.xml"), "\xEF\xBB\xBF<r><a>\xE6\x96\x87</a></r>");

    CXmlDoc fresh;
    fresh.AddNext(L"r", L"中");
    ASSERT_TRUE(fresh.Save(L"new.xml"));
    EXPECT_EQ(ReadAll(L"new.xml"), "<r>\xE4\xB8\xAD</r>\r\n");
}

TEST(XmlFiles, Utf16FilesRoundTrip) {
    // Eighteen bytes: the two-byte mark, then eight little-endian code units. The save must write
    // them back identically.
    WriteAll(L"le.xml", std::string("\xFF\xFE<\0r\0>\0-N<\0/\0r\0>\0", 18));
    CXmlDoc doc;
    ASSERT_TRUE(doc.Load(L"le.xml"));
    doc.FindNext(L"r");
    EXPECT_EQ(doc.GetText(), L"中");
    ASSERT_TRUE(doc.Save(L"le.xml"));
    EXPECT_EQ(ReadAll(L"le.xml"), std::string("\xFF\xFE<\0r\0>\0-N<\0/\0r\0>\0", 18));

    // A big-endian file is reported with the word endian_swap and reads as <r/>.
    WriteAll(L"be.xml", std::string("\xFE\xFF\0<\0r\0/\0>", 10));
    ASSERT_TRUE(doc.Load(L"be.xml"));
    EXPECT_NE(doc.GetResult().find(L"endian_swap"), std::wstring::npos);
    EXPECT_EQ(doc.GetDoc(), L"<r/>");
}

TEST(XmlFiles, DeclaredEncodingIsHonoured) {
    // "中文" in GBK under a declaration
    WriteAll(L"gbk.xml", "<?xml version=\"1.0\" encoding=\"GB2312\"?><r>\xD6\xD0\xCE\xC4</r>");
    CXmlDoc doc;
    ASSERT_TRUE(doc.Load(L"gbk.xml"));
    doc.FindNext(L"r");
    EXPECT_EQ(doc.GetText(), L"中文");
    doc.SetText(L"文中");
    ASSERT_TRUE(doc.Save(L"gbk.xml"));
    // The save encodes again in the declared encoding and keeps the declaration, so swapping the
    // two characters swaps the two byte pairs.
    EXPECT_EQ(ReadAll(L"gbk.xml"), "<?xml version=\"1.0\" encoding=\"GB2312\"?><r>\xCE\xC4\xD6\xD0</r>");
}

TEST(XmlFiles, MissingFileAndFailedSave) {
    CXmlDoc doc;
    // A missing file fails with file_error in the result. A save into a folder that does not exist
    // also fails.
    EXPECT_FALSE(doc.Load(L"nope.xml"));
    EXPECT_NE(doc.GetResult().find(L"file_error"), std::wstring::npos);
    doc.AddNext(L"r");
    EXPECT_FALSE(doc.Save(L"no_such_folder\\r.xml"));
}

// The longer old content must be fully replaced, and no file matching cfg.xml.~tmp* may remain
// beside the target afterwards.
TEST(XmlFiles, SaveReplacesWholeFileAndLeavesNoTemporary) {
    WriteAll(L"cfg.xml", "<r>a long old content that is longer than the new one</r>");
    CXmlDoc doc;
    doc.AddNext(L"r", L"short");
    ASSERT_TRUE(doc.Save(L"cfg.xml"));
    EXPECT_EQ(ReadAll(L"cfg.xml"), "<r>short</r>\r\n");
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(L"cfg.xml.~tmp*", &data);
    EXPECT_EQ(find, INVALID_HANDLE_VALUE);
    if (find != INVALID_HANDLE_VALUE)
        FindClose(find);
}

TEST(XmlFiles, FailedReplaceKeepsTheOldFile) {
    WriteAll(L"locked.xml", "<r>old</r>");
    // A file open without delete sharing cannot be replaced.
    HANDLE h = CreateFileW(L"locked.xml", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CXmlDoc doc;
    doc.AddNext(L"r", L"new");
    EXPECT_FALSE(doc.Save(L"locked.xml"));
    CloseHandle(h);
    EXPECT_EQ(ReadAll(L"locked.xml"), "<r>old</r>");
}

// Each thread saves and reloads the same file 150 times with a body of a different length, 3000 or
// 5000 characters. Every save must succeed, and every load must see one whole body, never a mix or
// a cut.
TEST(XmlFiles, TwoThreadsSavingOneFileNeverTearIt) {
    // The reminder thread and the window thread save one reminder file at once.
    const std::wstring a(3000, L'a'), b(5000, L'b');
    std::atomic<int> failed_saves{0}, bad_loads{0};
    auto writer = [&](const std::wstring& body) {
        for (int i = 0; i < 150; ++i) {
            CXmlDoc doc;
            doc.AddNext(L"r", body);
            if (!doc.Save(L"shared.xml")) {
                ++failed_saves;
                continue;
            }
            CXmlDoc back;
            if (!back.Load(L"shared.xml") || !back.FindNext(L"r") ||
                (back.GetText() != a && back.GetText() != b))
                ++bad_loads;
        }
    };
    std::thread one(writer, a), two(writer, b);
    one.join();
    two.join();
    EXPECT_EQ(failed_saves.load(), 0);
    EXPECT_EQ(bad_loads.load(), 0);
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(L"shared.xml.~tmp*", &data);
    EXPECT_EQ(find, INVALID_HANDLE_VALUE);
    if (find != INVALID_HANDLE_VALUE)
        FindClose(find);
}

TEST(XmlErrors, TwoRootsLoadFalseButKeepText) {
    WriteAll(L"two.xml", "<a/><b/>");
    CXmlDoc doc;
    // Two roots make Load return false, but the text stays loaded and root_has_sibling is
    // reported.
    EXPECT_FALSE(doc.Load(L"two.xml"));
    EXPECT_EQ(doc.GetDoc(), L"<a/><b/>");
    EXPECT_NE(doc.GetResult().find(L"root_has_sibling"), std::wstring::npos);
    EXPECT_TRUE(doc.FindNext(L"b")); // still usable
}

// Each malformed text must make SetDoc fail and put its word, after a leading <, into the result.
TEST(XmlErrors, EveryResultWord) {
    struct Case {
        const wchar_t* text;
        const wchar_t* word;
    } cases[] = {
        {L"<r>< x</r>", L"first_tag_syntax"},
        {L"<!DOCTYPE r [ <!ELEMENT r ANY> <r/>", L"doctype_tag_syntax"},
        {L"<r><!foo></r>", L"exclamation_tag_syntax"},
        {L"<r><!-- never closed </r>", L"comment_tag_syntax"},
        {L"<r><![CDATA[ never closed </r>", L"cdata_section_syntax"},
        {L"<r><a b=\"1\"", L"unterminated_tag_syntax"},
        {L"<r></x></r>", L"lone_end_tag"},
        {L"<r><a></r>", L"unended_start_tag"},
        {L"<r>", L"unended_start_tag"},
        {L"just text", L"no_root_element"},
        {L"", L"no_root_element"},
        {L"<a/><b/>", L"root_has_sibling"},
    };
    for (const auto& c : cases) {
        CXmlDoc doc;
        EXPECT_FALSE(doc.SetDoc(c.text)) << c.word;
        EXPECT_NE(doc.GetResult().find(std::wstring(L"<") + c.word), std::wstring::npos)
            << "text: " << testing::PrintToString(std::wstring(c.text))
            << " result: " << testing::PrintToString(doc.GetResult());
    }
}

// A declaration, a doctype with an internal subset, comments, a processing instruction, CDATA, and
// > or < inside quoted attribute values all parse. Inside r only c counts as a child element.
TEST(XmlErrors, WellFormedConstructsParse) {
    CXmlDoc doc;
    EXPECT_TRUE(doc.SetDoc(L"<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY x \"y\">]>\n<!-- c -->"
                           L"<r a='>' b=\"<\"><?pi x?><![CDATA[<no/>]]><c/></r>\n<!-- after -->"));
    doc.FindNext(L"r");
    doc.Into();
    EXPECT_TRUE(doc.FindNext());
    EXPECT_EQ(doc.GetTagName(), L"c");
    EXPECT_FALSE(doc.FindNext());
}

// Utf8ToWide is compared with MultiByteToWideChar: both must produce U+FFFD or both must not, and
// input that IsValidUtf8 accepts must decode identically.
TEST(XmlEncoding, Utf8DecodingMatchesThePlatformIncludingBrokenSequences) {
    const std::string cases[] = {
        "plain ascii",
        "\xE4\xB8\xAD\xE6\x96\x87", // 中文
        "\xF0\x9F\x98\x80 emoji",   // beyond the BMP
        "cut \xE4\xB8",             // truncated at the end
        "bad \xFF\xFE lead",        // never a lead byte
        "\xC0\xAF overlong",        // overlong slash
        "\xED\xA0\x80 surrogate",   // encoded surrogate
        "\xE4\x41 lone lead then ascii",
        std::string("nul \0 inside", 12),
    };
    for (const auto& c : cases) {
        std::wstring ours = Utf8ToWide(c);
        std::wstring platform;
        int n = MultiByteToWideChar(CP_UTF8, 0, c.data(), static_cast<int>(c.size()), nullptr, 0);
        platform.resize(n);
        MultiByteToWideChar(CP_UTF8, 0, c.data(), static_cast<int>(c.size()), platform.data(), n);
        // Both replace what is broken; the valid text around it must be the same.
        EXPECT_EQ(ours.find(L"\uFFFD") == std::wstring::npos, platform.find(L"\uFFFD") == std::wstring::npos)
            << testing::PrintToString(c);
        if (IsValidUtf8(c)) {
            EXPECT_EQ(ours, platform) << testing::PrintToString(c);
        }
        // After one encode, a further decode and encode must change nothing.
        EXPECT_EQ(WideToUtf8(Utf8ToWide(WideToUtf8(ours))), WideToUtf8(ours));
    }
    EXPECT_EQ(Utf8ToWide("\xF0\x9F\x98\x80"), L"\U0001F600");
    // A sequence cut off at the end becomes a single U+FFFD after the valid text.
    EXPECT_EQ(Utf8ToWide("a\xE4\xB8"), L"a\uFFFD");
}

TEST(XmlEncoding, OneDecodingPassTellsUtf8AsTheValidatorDoes) {
    // Loads decide UTF-8 or ANSI from the decoding itself; ASCII runs are decoded in blocks, so
    // broken and multi-byte sequences are put at every offset around block edges.
    const std::string pieces[] = {"\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xC3\xA9", "\xE4\xB8", "\xFF",
                                  "\xC0\xAF",     "\xED\xA0\x80",     "\x80",     "\xD6\xD0"};
    // The fixed seed makes the 2000 strings the same on every run. Each string mixes letter runs
    // of up to 39 bytes with the pieces above until it reaches at least 80 bytes.
    std::mt19937 rng(3);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes;
        while (bytes.size() < 80) {
            bytes.append(rng() % 40, static_cast<char>('a' + rng() % 26));
            if (rng() % 3)
                bytes += pieces[rng() % std::size(pieces)];
        }
        std::wstring ours;
        const bool valid = DecodeUtf8(bytes, ours);
        ASSERT_EQ(valid, IsValidUtf8(bytes)) << testing::PrintToString(bytes);
        // One wide unit per byte is enough, because UTF-8 decoding never yields more UTF-16 units
        // than input bytes.
        std::wstring platform(bytes.size(), L'\0');
        platform.resize(MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()),
                                            platform.data(), static_cast<int>(platform.size())));
        if (valid)
            ASSERT_EQ(ours, platform) << testing::PrintToString(bytes);
    }
    // A record saved in the ANSI code page with a long ASCII run first still loads as ANSI.
    const std::wstring path = L"ansi_record.xml";
    // Forty ASCII letters come before the non-UTF-8 pair, yet the load must still report ANSI.
    WriteAll(path, "<MerlaItem><name>" + std::string(40, 'x') + "\xD6\xD0</name></MerlaItem>");
    CXmlDoc doc;
    ASSERT_TRUE(doc.Load(path));
    EXPECT_NE(doc.GetResult().find(L"<utf8_detection encoding=\"ANSI\"/>"), std::wstring::npos);
    DeleteFileW(path.c_str());
}

TEST(XmlIndex, EditsKeepTheIndexInStepWithTheText) {
    // After every edit the document navigates exactly like a fresh parse of its text.
    std::mt19937 rng(42);
    // tags walks the whole tree from the top level and records each element's name, text and k
    // attribute, with its children in parentheses. OutOf is repeated until it fails so the walk
    // starts at the top level.
    auto tags = [](CXmlDoc& d) {
        std::wstring seq;
        std::function<void()> walk = [&] {
            while (d.FindNext()) {
                seq += d.GetTagName() + L"[" + d.GetText() + L"|" + d.GetAttr(L"k") + L"]";
                if (d.Into()) {
                    seq += L"(";
                    walk();
                    seq += L")";
                    d.OutOf();
                }
            }
        };
        d.Rewind();
        while (d.OutOf()) {
        }
        d.Rewind();
        walk();
        return seq;
    };
    for (int round = 0; round < 200; ++round) {
        CXmlDoc doc;
        ASSERT_TRUE(doc.SetDoc(L"<r>\r\n<a k=\"1\">x</a>\r\n<b/>\r\n<c><d>y</d></c>\r\n</r>\r\n"));
        doc.FindNext(L"r");
        doc.Into();
        for (int step = 0; step < 30; ++step) {
            switch (rng() % 9) {
            case 0:
                doc.FindNext();
                break;
            case 1:
                doc.Into();
                break;
            case 2:
                doc.OutOf();
                break;
            case 3:
                doc.Rewind();
                break;
            case 4:
                // Adds an element with empty or escaped text, with CDATA on or off by multiplying
                // the flag by 0 or 1.
                doc.AddNext(L"n", rng() % 2 ? L"v<" : L"", static_cast<int>(rng() % 2) * CXmlDoc::kCData);
                break;
            case 5:
                doc.RemoveCurrent();
                break;
            case 6:
                doc.SetText(rng() % 2 ? L"t&" : L"", 0);
                break;
            case 7:
                doc.SetAttr(L"k", std::to_wstring(rng() % 100));
                break;
            case 8:
                doc.SetChildInt(L"ID", static_cast<int>(rng() % 10));
                break;
            }
            CXmlDoc fresh;
            fresh.SetDoc(doc.GetDoc()); // a second root added at the top is the caller's doing
            // Any syntax word in the fresh parse means an edit produced malformed text.
            ASSERT_EQ(fresh.GetResult().find(L"syntax"), std::wstring::npos)
                << testing::PrintToString(doc.GetDoc());
            // The walk moves the cursor, so it runs on a copy and leaves doc's position for the
            // next random step.
            CXmlDoc copy = doc;
            ASSERT_EQ(tags(copy), tags(fresh)) << testing::PrintToString(doc.GetDoc());
        }
    }
}
