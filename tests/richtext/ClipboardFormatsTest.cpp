// The clipboard's readers on their own: bitmap blocks of every layout, the instant-messaging XML,
// text blocks, and random and truncated input for all of them.
#include "richtext/ClipboardFormats.h"
#include "base/xml/CXmlDoc.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>

namespace {

// Appends v as two bytes, low byte first, the little-endian order of every bitmap field; 0x7C00
// goes in as 0x00, 0x7C.
void Put16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}
// Appends v as four little-endian bytes, shifting each one down in turn; 0x00102030 goes in as
// 0x30, 0x20, 0x10, 0x00, which is also the blue, green, red, reserved order of a colour table
// entry.
void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A BITMAPINFOHEADER-style header of header_size bytes (masks in it from 52 bytes on).
std::string Header(uint32_t header_size, int width, int height, int bits, uint32_t compression,
                   uint32_t clr_used = 0, std::vector<uint32_t> header_masks = {}) {
    std::string s;
    Put32(s, header_size);
    Put32(s, static_cast<uint32_t>(width));
    Put32(s, static_cast<uint32_t>(height));
    // One plane; the next field is the bit depth.
    Put16(s, 1);
    Put16(s, static_cast<uint16_t>(bits));
    Put32(s, compression);
    // Image size and both resolutions stay zero; clr_used follows, then a zero count of important
    // colours.
    Put32(s, 0);
    Put32(s, 0);
    Put32(s, 0);
    Put32(s, clr_used);
    Put32(s, 0);
    for (uint32_t m : header_masks)
        Put32(s, m);
    // The resize both cuts and pads. With header_size 40, masks written after the 40 fixed bytes
    // are cut off again. With 108 and three masks, the 52 bytes written are padded with zeros to
    // 108.
    s.resize(header_size, '\0');
    return s;
}

// Each int is cast to char, so values above 127 such as 0xA5 keep their bit pattern.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes)
        s.push_back(static_cast<char>(b));
    return s;
}

// A copy of the bytes that ends right where an inaccessible page begins: reading one byte past the
// block crashes the test instead of passing unseen.
class GuardedBlock {
public:
    // Rounds the data up to whole pages and reserves one page more, which becomes inaccessible.
    // With 4096-byte pages, a 13-byte block takes one data page and its copy starts 13 bytes
    // before the guard, at offset 4083.
    explicit GuardedBlock(const std::string& bytes) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        const size_t page = info.dwPageSize;
        // Ceiling division. An empty block needs no data page, so data_ lands on base_ itself and
        // the view is empty.
        const size_t data_pages = (bytes.size() + page - 1) / page;
        size_ = (data_pages + 1) * page;
        base_ = static_cast<char*>(VirtualAlloc(nullptr, size_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        // On failure the failure is only recorded and view_ stays empty, so the caller goes on
        // with an empty block rather than with unguarded memory.
        if (!base_ || !VirtualProtect(base_ + data_pages * page, page, PAGE_NOACCESS, &old)) {
            ADD_FAILURE() << "no guarded memory";
            return;
        }
        // The copy's last byte sits right before the guard page, so any read at data_ + size
        // faults.
        data_ = base_ + data_pages * page - bytes.size();
        std::memcpy(data_, bytes.data(), bytes.size());
        view_ = std::string_view(data_, bytes.size());
    }
    ~GuardedBlock() {
        // Size 0 with MEM_RELEASE frees the whole reservation, guard page included.
        if (base_)
            VirtualFree(base_, 0, MEM_RELEASE);
    }
    // Not copyable, so two objects never release the same reservation.
    GuardedBlock(const GuardedBlock&) = delete;
    GuardedBlock& operator=(const GuardedBlock&) = delete;
    // The view points into this object's pages and is valid only while it lives.
    std::string_view view() const { return view_; }

private:
    char* base_ = nullptr;
    char* data_ = nullptr;
    size_t size_ = 0;
    std::string_view view_;
};

std::vector<uint32_t> Decode(const std::string& block) {
    // A refusal is recorded without stopping the test, and p.argb is still returned, so the
    // caller's comparison reports the mismatch too.
    DibPixels p;
    EXPECT_TRUE(DecodeDib(block, p));
    return p.argb;
}

std::vector<std::string> SampleDibs() {
    std::vector<std::string> dibs;
    // 8 bits, two colours used, 3 wide (rows padded to 4 bytes), 2 high, bottom up.
    std::string palette;
    // Table entries are little-endian 0x00RRGGBB words; the expectations below add an opaque 0xFF
    // alpha, giving 0xFF102030 and 0xFF405060.
    Put32(palette, 0x00102030);
    Put32(palette, 0x00405060);
    // Stored rows are 1,0,1,pad (bottom) then 0,1,7,pad (top); the output runs top row first, so
    // it reads 0,1,7 then 1,0,1.
    dibs.push_back(Header(40, 3, 2, 8, 0, 2) + palette + Bytes({1, 0, 1, 0, 0, 1, 7, 0}));
    // 1 bit, full two-entry table, 9 wide: one row of 4 bytes.
    std::string mono;
    Put32(mono, 0x00000000);
    Put32(mono, 0x00FFFFFF);
    // 0xA5 is 10100101 and 0x80 supplies the ninth bit, most significant first; 9 bits round up to
    // a 4-byte row.
    dibs.push_back(Header(40, 9, 1, 1, 0) + mono + Bytes({0xA5, 0x80, 0, 0}));
    // 24 bits, 1 wide: each row padded from 3 to 4 bytes.
    dibs.push_back(Header(40, 1, 2, 24, 0) + Bytes({0x01, 0x02, 0x03, 0, 0x04, 0x05, 0x06, 0}));
    // 16 bits 5-5-5.
    dibs.push_back(Header(40, 2, 1, 16, 0) + Bytes({0x00, 0x7C, 0x1F, 0x00}));
    // 32 bits with a one-entry colour table that only optimises palettes: the pixels follow it.
    dibs.push_back(Header(40, 1, 1, 32, 0, 1) + Bytes({9, 9, 9, 9}) + Bytes({0x33, 0x22, 0x11, 0x80}));
    // V4 header, 16-bit 5-6-5 masks in the header.
    dibs.push_back(Header(108, 1, 1, 16, 3, 0, {0xF800, 0x07E0, 0x001F}) + Bytes({0xE0, 0x07, 0, 0}));
    return dibs;
}

} // namespace

TEST(DibBlock, LayoutsOfEveryDepthStartWhereTheHeaderSays) {
    const std::vector<std::string> dibs = SampleDibs();
    DibPixels p;
    ASSERT_TRUE(DecodeDib(dibs[0], p));
    // Width and height are positive even though the rows are stored bottom up.
    EXPECT_EQ(3, p.width);
    EXPECT_EQ(2, p.height);
    // Rows bottom up; index 7 is beyond the two colours used: black.
    EXPECT_EQ((std::vector<uint32_t>{0xFF102030, 0xFF405060, 0xFF000000, 0xFF405060, 0xFF102030, 0xFF405060}),
              p.argb);
    // Bits 1,0,1,0,0,1,0,1,1 of the mono sample map 1 to white and 0 to black.
    EXPECT_EQ((std::vector<uint32_t>{0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF,
                                     0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF}),
              Decode(dibs[1]));
    // The top row is the second one stored: blue 04, green 05, red 06 give 0xFF060504.
    EXPECT_EQ((std::vector<uint32_t>{0xFF060504, 0xFF030201}), Decode(dibs[2]));
    // 0x7C00 fills the five red bits and 0x001F the five blue bits, each scaled up to a full 0xFF.
    EXPECT_EQ((std::vector<uint32_t>{0xFFFF0000, 0xFF0000FF}), Decode(dibs[3]));
    // The one table entry is skipped, and the pixel's top byte 0x80 survives as alpha.
    EXPECT_EQ((std::vector<uint32_t>{0x80112233}), Decode(dibs[4]));
    // 0x07E0 sets exactly the six green bits of the 5-6-5 masks, so the pixel is pure green.
    EXPECT_EQ((std::vector<uint32_t>{0xFF00FF00}), Decode(dibs[5]));
}

TEST(DibBlock, OddBlocksAreRefused) {
    DibPixels p;
    // Dropping the last byte leaves each sample's last row one byte short. For the 8-bit, 24-bit
    // and V4 samples that byte is only row padding, so the padded row size is required in full.
    for (const std::string& dib : SampleDibs())
        EXPECT_FALSE(DecodeDib(dib.substr(0, dib.size() - 1), p)); // one byte short of the last row
    // 1024 + 4 bytes hold a full 256-entry table and one padded row, so only the run-length
    // compression value is left to refuse.
    EXPECT_FALSE(DecodeDib(Header(40, 1, 1, 8, 1) + std::string(1024 + 4, '\0'), p)); // run-length
    // 16 bytes hold three 4-byte masks plus one padded row; here the refusal comes from bit fields
    // on a 24-bit depth.
    EXPECT_FALSE(DecodeDib(Header(40, 1, 1, 24, 3) + std::string(16, '\0'), p));      // masks on 24 bits
    EXPECT_FALSE(DecodeDib(Header(40, 0, 1, 24, 0) + std::string(4, '\0'), p));
    // INT_MIN has no positive counterpart in int, so it cannot stand for a top-down image of that
    // many rows.
    EXPECT_FALSE(DecodeDib(Header(40, 1, INT_MIN, 24, 0) + std::string(4, '\0'), p));
    // 4000 × 4000 pixels at 4 bytes need 64,000,000 bytes; 64 are given.
    EXPECT_FALSE(DecodeDib(Header(40, 4000, 4000, 32, 0) + std::string(64, '\0'), p)); // holds less
    // 0x40000000 table entries of 4 bytes make 2^32 bytes, which wraps to zero in 32-bit
    // arithmetic.
    EXPECT_FALSE(DecodeDib(Header(40, 1, 1, 32, 0, 0x40000000) + std::string(4, '\0'), p));
    // A lone 12-byte header whose size field says 12, the core layout, with every other field
    // zero.
    std::string core(12, '\0');
    core[0] = 12;
    EXPECT_FALSE(DecodeDib(core, p));
    EXPECT_FALSE(DecodeDib({}, p));
    // After these refusals the output holds no pixels.
    EXPECT_TRUE(p.argb.empty());
}

TEST(DibBlock, RandomAndTruncatedBlocksNeverReadPastTheirEnd) {
    // A fixed seed makes every run edit the same bytes, so a failure can be repeated.
    std::mt19937 rng(17);
    DibPixels p;
    const std::vector<std::string> samples = SampleDibs();
    for (const std::string& dib : samples) {
        // Every prefix from empty to whole is tried, each ending at a guard page, so a read past n
        // bytes crashes.
        for (size_t n = 0; n <= dib.size(); ++n) {
            GuardedBlock cut(dib.substr(0, n));
            if (DecodeDib(cut.view(), p)) {
                ASSERT_EQ(static_cast<size_t>(p.width) * static_cast<size_t>(p.height), p.argb.size());
            }
        }
    }
    int decoded = 0;
    for (int i = 0; i < 20000; ++i) {
        // The samples are taken in turn, each about 3333 times.
        std::string block = samples[static_cast<size_t>(i) % samples.size()];
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < edits && !block.empty(); ++k) {
            const size_t at = rng() % block.size();
            // About a third of the edits truncate at a random offset; the rest overwrite one byte
            // with a random value.
            if (rng() % 3 == 0)
                block.resize(at);
            else
                block[at] = static_cast<char>(rng());
        }
        GuardedBlock guarded(block);
        if (DecodeDib(guarded.view(), p)) {
            ++decoded;
            ASSERT_GT(p.width, 0);
            ASSERT_GT(p.height, 0);
            ASSERT_EQ(static_cast<size_t>(p.width) * static_cast<size_t>(p.height), p.argb.size());
            // A 1-bit image has at most 8 pixels per byte, so no honest decode can give more.
            ASSERT_LE(p.argb.size(), block.size() * 8); // never more pixels than the block has bits
        }
    }
    // At least 1000 of the 20000 edited blocks must still decode, so the success path is exercised
    // and not only the refusals.
    EXPECT_GT(decoded, 1000);
}

TEST(QqXml, TextAndPictureElementsWithTheWrapperStrippedExactlyWhenPresent) {
    CXmlDoc doc;
    // After entity decoding, the second and third elements hold a literal wrapper:
    // "<![CDATA[cd]]>" loses it, and "<![CDATA[]]>" is the wrapper alone. The text with only an
    // opening part is kept whole. The Info element is not among the results.
    doc.SetDoc(L"<QQRichEditFormat><Info version=\"1001\"/>"
               L"<EditElement type=\"0\"><![CDATA[ab]]></EditElement>"
               L"<EditElement type=\"0\">&lt;![CDATA[cd]]&gt;</EditElement>"
               L"<EditElement type=\"0\">&lt;![CDATA[]]&gt;</EditElement>"
               L"<EditElement type=\"0\">thirteen char</EditElement>"
               L"<EditElement type=\"0\">&lt;![CDATA[open only</EditElement>"
               L"<EditElement type=\"1\" filepath=\"C:\\p.png\"/>"
               L"<EditElement type=\"2\">other</EditElement><EditElement type=\"1x\"/>"
               L"<EditElement>no type</EditElement></QQRichEditFormat>");
    const std::vector<QqElement> e = ReadQqRichEdit(doc);
    // Six of the nine EditElements: type "2", type "1x" and the untyped one give nothing.
    ASSERT_EQ(6u, e.size());
    EXPECT_EQ(L"ab", e[0].text);
    EXPECT_EQ(L"cd", e[1].text);
    EXPECT_EQ(L"", e[2].text); // twelve characters, wrapped
    // Thirteen characters without the wrapper come through unchanged.
    EXPECT_EQ(L"thirteen char", e[3].text);
    EXPECT_EQ(L"<![CDATA[open only", e[4].text);
    EXPECT_EQ(QqElement::kPicture, e[5].kind);
    EXPECT_EQ(L"C:\\p.png", e[5].path);

    CXmlDoc other;
    other.SetDoc(L"<Other><EditElement type=\"0\">x</EditElement></Other>");
    // The same element under a root of another name yields nothing.
    EXPECT_TRUE(ReadQqRichEdit(other).empty());
}

TEST(QqXml, RandomDocumentsNeverCrash) {
    const std::wstring seed =
        L"<QQRichEditFormat><Info version=\"1001\"></Info><EditElement type=\"0\">"
        L"<![CDATA[hello]]></EditElement><EditElement type=\"1\" filepath=\"C:\\a.gif\">"
        L"</EditElement><EditElement type=\"0\">&lt;x&amp;</EditElement></QQRichEditFormat>";
    // Markup characters, letters from the element and attribute names, and one non-ASCII
    // character.
    const wchar_t alphabet[] = L"<>/=\"&;![]CDATA01 EditElementtype\x4e2d";
    std::mt19937 rng(3);
    for (int i = 0; i < 5000; ++i) {
        std::wstring text = seed;
        const int edits = 1 + static_cast<int>(rng() % 8);
        for (int k = 0; k < edits && !text.empty(); ++k) {
            const size_t at = rng() % text.size();
            switch (rng() % 3) {
            case 0:
                // The size minus one leaves out the array's terminating zero.
                text[at] = alphabet[rng() % (std::size(alphabet) - 1)];
                break;
            case 1:
                // Erases one to six characters; erase stops at the end of the text.
                text.erase(at, 1 + rng() % 6);
                break;
            case 2:
                // Inserts a random slice of up to 29 characters of the text itself, duplicating
                // markup; substr clamps the length at the end.
                text.insert(at, text.substr(rng() % text.size(), rng() % 30));
                break;
            }
        }
        CXmlDoc doc;
        doc.SetDoc(text);
        // Only the two kinds may come out of any mangled document.
        for (const QqElement& e : ReadQqRichEdit(doc))
            ASSERT_TRUE(e.kind == QqElement::kText || e.kind == QqElement::kPicture);
    }
}

TEST(ClipboardText, BlocksEndAtTheirFirstZeroAndFieldsFilterWhatTheyCannotHold) {
    // The leading 0xFF 0xFE pair is dropped, and reading stops at the first zero unit, so the 'c'
    // after it is lost.
    EXPECT_EQ(L"ab", WideTextFromBlock(Bytes({0xFF, 0xFE, 'a', 0, 'b', 0, 0, 0, 'c', 0})));
    // Three bytes hold one whole unit, 'a', plus half of 'b'.
    EXPECT_EQ(L"a", WideTextFromBlock(Bytes({'a', 0, 'b'}))); // a half unit at the end is dropped
    EXPECT_EQ(L"", WideTextFromBlock({}));
    // Unlike the text blocks, the zero inside the RTF stays; only the two trailing zero bytes go,
    // so 11 bytes give 9.
    EXPECT_EQ(std::string("{\\rtf1 \0}", 9), RtfFromBlock(std::string("{\\rtf1 \0}\0\0", 11)));
    // With the first flag set only digits are kept, and the line break goes with the letters.
    EXPECT_EQ(L"123", FilterPastedText(L"a1\r\n2x3", true, false));
    // With the second flag set, line breaks are dropped but the tab and letters stay.
    EXPECT_EQ(L"a1b\tc", FilterPastedText(L"a1\r\nb\tc\n", false, true));
    // With neither flag the CRLF is kept as it is.
    EXPECT_EQ(L"a\r\nb", FilterPastedText(L"a\r\nb", false, false));
}
