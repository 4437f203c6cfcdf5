// Random mutations of the program's own files must never crash or hang the document.
#include "base/xml/CXmlDoc.h"
#include "tests/store/TestFiles.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Seed documents are picked round-robin by i % std::size(kSeeds), so across 10000 iterations each
// of the four is mutated 2500 times.
const char* const kSeeds[] = {
    "<MerlaItem>\r\n<ID>100001</ID>\r\n<name>20261209051530123_00</name>\r\n<curcolor>-1</curcolor>\r\n"
    "<left>100</left>\r\n<top>100</top>\r\n<right>280</right>\r\n<bottom>280</bottom>\r\n<ChildItems>\r\n"
    "<item class=\"MerlaRichEdit\" id=\"100002\"/>\r\n</ChildItems>\r\n<datetime>2026年12月09日 "
    "05时15分30秒</datetime>\r\n"
    "</MerlaItem>\r\n",
    "<sysconfig>\r\n<ID>20001</ID>\r\n<updateinfo>\r\n<lassupdatetime>2026-12-09 "
    "05:15:30</lassupdatetime>\r\n"
    "</updateinfo>\r\n<manager>\r\n<grouptab>\r\n<item tab=\"1\">工作</item>\r\n</grouptab>\r\n</manager>\r\n"
    "<EditIsDoubleClick>0</EditIsDoubleClick>\r\n</sysconfig>\r\n",
    "<MerlaPrompt>\r\n<TimeGroup>\r\n<Identify>20261209_00</Identify>\r\n<DateTime type=\"1\">\r\n"
    "<Minute>0,30</Minute>\r\n<Hour>8</Hour>\r\n</DateTime>\r\n</TimeGroup>\r\n</MerlaPrompt>\r\n",
    "<customcolor>\r\n<coloritem>-16777216</coloritem>\r\n<coloritem>255</coloritem>\r\n</customcolor>\r\n",
};

// Characters for insertion mutations; sizeof(kAlphabet) - 1 leaves out the terminating null so it
// is never inserted.
const char kAlphabet[] = "<>/!?[]-=\"' &;#xCDATA\r\n\t中";

// Exercises every operation over whatever the mutated text parsed into.
void Walk(CXmlDoc& doc, std::mt19937& rng) {
    // Forty random steps, each one of twelve operations, so moves, edits and removals interleave
    // in whatever order the generator yields.
    for (int step = 0; step < 40; ++step) {
        switch (rng() % 12) {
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
            (void)doc.GetText();
            break;
        case 5:
            doc.SetText(L"v&<>");
            break;
        case 6:
            doc.SetAttr(L"a", L"\"'");
            break;
        case 7:
            (void)doc.GetAttr(L"class");
            break;
        case 8:
            // Odd steps add a node with text and even steps add one with empty text, so both paths
            // are used.
            doc.AddNext(L"n", step % 2 ? L"d" : L"");
            break;
        case 9:
            doc.RemoveCurrent();
            break;
        case 10:
            doc.SetChildInt(L"ID", step);
            break;
        case 11: {
            std::wstring s;
            doc.GetChildText(L"name", s);
            break;
        }
        }
    }
}

} // namespace

TEST(XmlFuzz, TenThousandMutationsNeverCrash) {
    // A fixed seed replays the same mutations on every run, so a failure reproduces.
    std::mt19937 rng(20261209);
    int loaded = 0;
    for (int i = 0; i < 10000; ++i) {
        std::string bytes = kSeeds[i % std::size(kSeeds)];
        // rng() % 8 gives 0..7, so each document gets one to eight edits.
        const int edits = 1 + static_cast<int>(rng() % 8);
        // Erasing can empty the string; the emptiness check keeps rng() % bytes.size() from
        // dividing by zero.
        for (int k = 0; k < edits && !bytes.empty(); ++k) {
            size_t at = rng() % bytes.size();
            switch (rng() % 4) {
            case 0:
                bytes.erase(at, 1 + rng() % 6);
                break;
            case 1:
                bytes.insert(at, 1, kAlphabet[rng() % (sizeof(kAlphabet) - 1)]);
                break;
            case 2:
                bytes[at] = static_cast<char>(rng());
                break;
            case 3:
                // Copies up to 15 bytes from a random place to another; substr stops at the
                // string's end.
                bytes.insert(at, bytes.substr(rng() % bytes.size(), rng() % 16));
                break;
            }
        }
        // Every 50th document goes through a file. Every 150th also gets a byte-order mark: i =
        // 150 gives 150 % 300 = 150, so FF FE; i = 300 gives 0, so EF BB BF.
        if (i % 50 == 0) {
            // Through the file path too: encodings, byte-order marks, truncated sequences.
            if (i % 150 == 0)
                bytes.insert(0, i % 300 ? "\xFF\xFE" : "\xEF\xBB\xBF");
            WriteAll(L"fuzz.xml", bytes);
            CXmlDoc doc;
            loaded += doc.Load(L"fuzz.xml");
            Walk(doc, rng);
            doc.Save(L"fuzz_out.xml");
            continue;
        }
        CXmlDoc doc;
        // Each byte becomes one wide character, with no decoding of multi-byte sequences.
        std::wstring text(bytes.begin(), bytes.end());
        loaded += doc.SetDoc(text);
        Walk(doc, rng);
        // Whatever the edits did, the text parses again without trouble.
        CXmlDoc again;
        // Only that re-parsing returns is required here; its result is not checked.
        again.SetDoc(doc.GetDoc());
        ASSERT_LE(doc.GetResult().size(), 1200u);
    }
    // loaded counts successful loads and parses, so at least one mutated document must still be
    // accepted.
    EXPECT_GT(loaded, 0);
}

TEST(XmlFuzz, RandomBytesNeverCrash) {
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {
        // Lengths run from 0 to 199, so empty text is included.
        std::wstring text(rng() % 200, L' ');
        // Three in four characters come from the alphabet; the rest are any 16-bit value.
        for (auto& c : text)
            c = static_cast<wchar_t>(rng() % 4 ? kAlphabet[rng() % (sizeof(kAlphabet) - 1)]
                                               : rng() % 0x10000);
        CXmlDoc doc;
        doc.SetDoc(text);
        Walk(doc, rng);
    }
    SUCCEED();
}
