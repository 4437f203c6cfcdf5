// Load, walk every element and save: a typical note record many times, and one large document.
// pugixml's load of the same bytes in the same run is the floor; the large document's load is
// broken down into the steps CXmlDoc::Load takes (read, UTF-8 decode, parse).
#include "base/xml/CXmlDoc.h"
#include "base/xml/Encoding.h"
#include "base/xml/FileBytes.h"

#include <pugixml.hpp>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Elapsed seconds as a double. Report turns them into MB/s, and the breakdown turns them into
// milliseconds.
double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Binary mode, so the CR LF line ends reach both parsers unchanged.
void WriteFile(const wchar_t* path, const std::string& bytes) {
    FILE* f = _wfopen(path, L"wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// One note record with CR LF line ends, attributes on its child items and non-ASCII date text.
std::string NoteRecord() {
    return "<MerlaItem>\r\n<ID>100001</ID>\r\n<name>20261209051530123_00</"
           "name>\r\n<unique>20261209051530123_01</unique>\r\n"
           "<group></group>\r\n<curcolor>-1120</curcolor>\r\n<alpha>255</alpha>\r\n<left>1544</left>\r\n"
           "<top>180</top>\r\n<right>1724</right>\r\n<bottom>360</bottom>\r\n<istopmost>0</istopmost>\r\n"
           "<istrans>0</istrans>\r\n<ishide>0</ishide>\r\n<bkimage>bk.png</bkimage>\r\n<ChildItems>\r\n"
           "<item class=\"MerlaRichEdit\">100002</item>\r\n<item class=\"MerlaImage\">100003</item>\r\n"
           "</ChildItems>\r\n<datetime>2026年12月09日 05时15分30秒</datetime>\r\n"
           "<updatetime>2026年12月09日 "
           "05时15分30秒</updatetime>\r\n<pngview>view.png</pngview>\r\n</MerlaItem>\r\n";
}

// Repeats one note block until the text reaches target, so the result ends up to one block past
// it. Each block mixes both attribute quote styles, an entity, CDATA containing angle brackets,
// nested tags and an empty element.
std::string LargeDocument(size_t target) {
    std::string doc = "<notes>\r\n";
    for (int i = 0; doc.size() < target; ++i) {
        doc += "<note id=\"" + std::to_string(i) + "\" kind='rich'>\r\n<title>便签 &amp; 提醒 " +
               std::to_string(i) +
               "</title>\r\n<body><![CDATA[some <raw> "
               "text]]></body>\r\n<tags><tag>a</tag><tag>b</tag></tags>\r\n"
               "<empty/>\r\n</note>\r\n";
    }
    return doc + "</notes>\r\n";
}

// Counts each element that FindNext reaches at the current level. Where Into succeeds, it adds the
// elements below and calls OutOf so that the next FindNext continues among the siblings.
int WalkOurs(CXmlDoc& doc) {
    int n = 0;
    while (doc.FindNext()) {
        ++n;
        if (doc.Into()) {
            n += WalkOurs(doc);
            doc.OutOf();
        }
    }
    return n;
}

// Counts only element nodes, leaving out text, CDATA and the document node itself, so the count
// can be compared with WalkOurs'.
int WalkPugi(pugi::xml_node node) {
    int n = 0;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element)
            n += 1 + WalkPugi(c);
    return n;
}

// load and total are seconds summed over all runs; elements is the count from the last run.
struct Figures {
    double load = 0, total = 0;
    int elements = 0;
};

Figures RunOurs(const wchar_t* in, const wchar_t* out, int times) {
    Figures f;
    auto start = Clock::now();
    for (int i = 0; i < times; ++i) {
        auto t = Clock::now();
        CXmlDoc doc;
        // The load timer includes building the document, in the same way as in RunPugi.
        doc.Load(in);
        f.load += Seconds(t);
        f.elements = WalkOurs(doc);
        doc.Save(out);
    }
    f.total = Seconds(start);
    return f;
}

Figures RunPugi(const wchar_t* in, const wchar_t* out, int times) {
    Figures f;
    auto start = Clock::now();
    for (int i = 0; i < times; ++i) {
        auto t = Clock::now();
        pugi::xml_document doc;
        // encoding_auto lets pugixml detect the encoding, since the files carry no XML
        // declaration.
        doc.load_file(in, pugi::parse_default, pugi::encoding_auto);
        f.load += Seconds(t);
        f.elements = WalkPugi(doc);
        // Raw format writes the tree back without adding indentation or line breaks.
        doc.save_file(out, "", pugi::format_raw, pugi::encoding_utf8);
    }
    f.total = Seconds(start);
    return f;
}

// Throughput is the input bytes times the runs, in MiB, divided by seconds: 1,000 bytes × 10,000
// runs is 9.5 MiB, which in 0.5 s prints 19.1 MB/s. A load ratio above 1 means CXmlDoc's loads
// took longer.
void Report(const char* what, size_t bytes, int times, const Figures& ours, const Figures& pugi) {
    const double mb = static_cast<double>(bytes) * times / (1024.0 * 1024.0);
    std::printf("%s: %d x %zu bytes, %d elements\n", what, times, bytes, ours.elements);
    std::printf("  CXmlDoc  load+walk+save %8.1f MB/s   load %8.1f MB/s\n", mb / ours.total, mb / ours.load);
    std::printf("  pugixml  load+walk+save %8.1f MB/s   load %8.1f MB/s\n", mb / pugi.total, mb / pugi.load);
    std::printf("  load time ratio CXmlDoc / pugixml: %.2f\n", ours.load / pugi.load);
}

} // namespace

int main() {
    const std::string record = NoteRecord();
    // Both libraries read this same file, and their outputs go to separate files so that neither
    // save overwrites the other's.
    WriteFile(L"bench_record.xml", record);
    constexpr int kRecordTimes = 10000;
    Figures ours = RunOurs(L"bench_record.xml", L"bench_record_out.xml", kRecordTimes);
    Figures pugi = RunPugi(L"bench_record.xml", L"bench_record_out2.xml", kRecordTimes);
    Report("(a) note record", record.size(), kRecordTimes, ours, pugi);

    constexpr size_t kLargeBytes = 5 * 1024 * 1024;
    const std::string large = LargeDocument(kLargeBytes);
    WriteFile(L"bench_large.xml", large);
    constexpr int kLargeTimes = 3;
    ours = RunOurs(L"bench_large.xml", L"bench_large_out.xml", kLargeTimes);
    pugi = RunPugi(L"bench_large.xml", L"bench_large_out2.xml", kLargeTimes);
    Report("(b) generated document", large.size(), kLargeTimes, ours, pugi);
    {
        // Where the load time goes, step by step, against pugixml's whole load; medians of
        // interleaved rounds, since the machine's other work comes and goes.
        constexpr int kRounds = 7;
        std::vector<double> read, decode, parse, load, floor, ratio;
        for (int r = 0; r < kRounds; ++r) {
            auto t = Clock::now();
            std::string bytes;
            // The steps are timed one after another on the same file within each round.
            ReadFileBytes(L"bench_large.xml", bytes);
            read.push_back(Seconds(t));
            t = Clock::now();
            std::wstring text;
            DecodeUtf8(bytes, text);
            decode.push_back(Seconds(t));
            // doc is created before the clock starts, so only SetDoc's own work is timed.
            CXmlDoc doc;
            t = Clock::now();
            doc.SetDoc(text);
            parse.push_back(Seconds(t));
            t = Clock::now();
            // loaded and pdoc, by contrast, are created inside their timings, as in RunOurs and
            // RunPugi.
            CXmlDoc loaded;
            loaded.Load(L"bench_large.xml");
            load.push_back(Seconds(t));
            t = Clock::now();
            pugi::xml_document pdoc;
            pdoc.load_file(L"bench_large.xml", pugi::parse_default, pugi::encoding_auto);
            floor.push_back(Seconds(t));
            // The ratio is taken within each round, so a slow spell of the machine affects both
            // loads of that round alike.
            ratio.push_back(load.back() / floor.back());
        }
        // Takes the vector by value, so sorting leaves the recorded vectors in their original
        // order. With 7 rounds, index 3 is the middle value.
        const auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        std::printf("  median of %d: CXmlDoc load %.1f ms = read %.1f + UTF-8 decode %.1f + parse %.1f ms\n  "
                    "(parse timed through SetDoc, which also copies the text)\n",
                    kRounds, 1000 * median(load), 1000 * median(read), 1000 * median(decode),
                    1000 * median(parse));
        std::printf("  floor: pugixml load %.1f ms; ratio load / floor %.2f (median of the rounds' ratios; "
                    "target 1.3)\n",
                    1000 * median(floor), median(ratio));
    }

    // Removes both inputs and all four outputs.
    for (const wchar_t* f : {L"bench_record.xml", L"bench_record_out.xml", L"bench_record_out2.xml",
                             L"bench_large.xml", L"bench_large_out.xml", L"bench_large_out2.xml"})
        DeleteFileW(f);
    return 0;
}
