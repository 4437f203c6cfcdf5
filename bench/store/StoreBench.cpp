// Backup and restore of a data folder of 1,000 notes (about 20 MB of records, RTF and pictures)
// with ZipFolderBeside and ExtractArchiveTo, and LoadNoteList of a group of 1,000 notes.
//   bench_store.exe          generate, measure, clean up
//   bench_store.exe --keep   leave "bench_store_data\NoteData" beside the program for
//                            bench/store/compare.sh, which times Info-ZIP on the same folder
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "base/AppPaths.h"
#include "base/DirUtils.h"
#include "store/NoteRecord.h"
#include "store/NoteStore.h"
#include "store/ZipFolders.h"

#include <zlib.h>

namespace {

using Clock = std::chrono::steady_clock;

// Sizes of the generated folder: 1,000 notes, each with an RTF body of 8,000 bytes and a picture
// of 10,000 bytes, which makes about 18 MB before the small XML records are added.
constexpr int kNotes = 1000;
constexpr size_t kRtfBytes = 8000;
constexpr size_t kPictureBytes = 10000;
// Each timing is repeated and the smallest result is kept. The note list gets more runs than the
// archive steps, because each archive step rewrites the whole tree.
constexpr int kListRuns = 5;
constexpr int kArchiveRuns = 3;

// Milliseconds since a start point, kept as a double so that list timings under a millisecond
// still show.
double Ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// Writes the bytes in binary mode, so the CR LF pairs in the records stay as they are. A file that
// cannot be opened is skipped without notice.
void Write(const std::wstring& path, const std::string& bytes) {
    FILE* f = _wfopen(path.c_str(), L"wb");
    if (!f)
        return;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// Rich text compresses like real notes: words repeat, with \u escapes for Chinese.
std::string Rtf(int n) {
    // Starts with the RTF header and a font table, then appends words until the body reaches
    // kRtfBytes. With the closing brace, each body comes out a little over 8,000 bytes.
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 \\'cb\\'ce\\'cc\\'e5;}}\\f0\\fs24 ";
    const char* words[] = {"\\u20170?\\u22825? ", "meeting ", "\\u24037?\\u20316? ",
                           "call mom ",           "2026 ",    "\\par\n"};
    // Each note seeds its own sequence from its number, so the bodies differ from note to note but
    // are the same on every run.
    unsigned seed = static_cast<unsigned>(n) * 2654435761u;
    // Each pick first runs a linear congruential step on the seed inside the condition. When bits
    // 16 and 17 of the new seed are both zero, about one pick in four, the paragraph break is
    // forced. Otherwise bits 20 and up choose among all six words, and the break is one of them.
    while (rtf.size() < kRtfBytes)
        rtf += words[(seed = seed * 1103515245 + 12345) >> 16 & 3 ? (seed >> 20) % 6 : 5];
    return rtf + "}";
}

// Pictures are already compressed: random bytes behind a PNG signature.
std::string Picture(int n) {
    // An eight-byte PNG signature, followed by filler bytes in which each byte is bits 16 to 23 of
    // the next seed.
    std::string png = "\x89PNG\r\n\x1a\n";
    // The +1 keeps note 0 from starting at seed 0, and it gives each note its own byte stream.
    unsigned seed = static_cast<unsigned>(n) + 1;
    png.reserve(kPictureBytes);
    while (png.size() < kPictureBytes)
        png += static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
    return png;
}

// The least work any archiver does on this tree, step by step: list every folder, open and read
// every file once (in large blocks), and deflate each file's bytes the way archive entries are
// (raw deflate, default level) in memory.
struct Floor {
    double list_ms = 0, read_ms = 0, deflate_ms = 0;
    double Total() const { return list_ms + read_ms + deflate_ms; }
};

// Walks the tree with an explicit stack of folder paths. Each path ends in a backslash, so the "*"
// pattern and child names can be appended directly.
Floor MeasureFloor(const std::wstring& data) {
    Floor floor;
    std::vector<std::wstring> paths;
    std::vector<std::wstring> folders{data};
    auto t = Clock::now();
    while (!folders.empty()) {
        const std::wstring dir = folders.back();
        folders.pop_back();
        WIN32_FIND_DATAW fd;
        HANDLE find = FindFirstFileW((dir + L"*").c_str(), &fd);
        if (find == INVALID_HANDLE_VALUE)
            continue;
        do {
            // Skips "." and "..", and with them any entry whose name starts with a dot.
            if (fd.cFileName[0] == L'.')
                continue;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                folders.push_back(dir + fd.cFileName + L"\\");
            else
                paths.push_back(dir + fd.cFileName);
        } while (FindNextFileW(find, &fd));
        FindClose(find);
    }
    floor.list_ms = Ms(t);

    // Reads until a read returns less than a full block. A 10,000-byte picture takes one read,
    // while a file of exactly 64 KB would take a second read that returns 0 bytes.
    constexpr DWORD kReadBlock = 64 * 1024;
    std::vector<std::string> files;
    files.reserve(paths.size());
    t = Clock::now();
    for (const std::wstring& path : paths) {
        std::string bytes;
        HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (f != INVALID_HANDLE_VALUE) {
            DWORD got = 0;
            do {
                const size_t at = bytes.size();
                // Grows the string by a block, reads into the new tail, then trims it to what
                // arrived. A failed read counts as 0 bytes, so the block is trimmed away and the
                // loop ends.
                bytes.resize(at + kReadBlock);
                if (!ReadFile(f, bytes.data() + at, kReadBlock, &got, nullptr))
                    got = 0;
                bytes.resize(at + got);
            } while (got == kReadBlock);
            CloseHandle(f);
        }
        // A file that could not be opened still adds an empty entry, which costs nothing in the
        // deflate step.
        files.push_back(std::move(bytes));
    }
    floor.read_ms = Ms(t);

    // One 64 KB output buffer is overwritten by every call. The compressed bytes are thrown away,
    // since only the time counts.
    std::vector<unsigned char> out(1 << 16);
    t = Clock::now();
    z_stream z{};
    // Negative window bits select raw deflate with no zlib header or checksum, the form that zip
    // entries store. The level, memory level 8 and strategy are zlib's defaults.
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    for (std::string& bytes : files) {
        // One stream is reset for each file instead of being created anew, which keeps stream
        // allocation out of the timing.
        deflateReset(&z);
        z.next_in = reinterpret_cast<Bytef*>(bytes.data());
        z.avail_in = static_cast<uInt>(bytes.size());
        int rc;
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            // With Z_FINISH, deflate returns Z_OK when it filled the buffer with output still
            // pending, and Z_STREAM_END once it is done. A random 10,000-byte picture deflates to
            // a little more than its own size, which still fits in one call.
            rc = deflate(&z, Z_FINISH);
        } while (rc == Z_OK);
    }
    deflateEnd(&z);
    floor.deflate_ms = Ms(t);
    return floor;
}

std::wstring Generate(const std::wstring& data) {
    // Removes any earlier tree, so every run measures the same 1,000 notes.
    DeleteTree(data);
    const std::wstring group = data + L"NoteItems2\\工作\\";
    for (const wchar_t* f :
         {L"", L"NoteItems\\", L"NoteItems2\\", L"NoteItems2\\工作\\", L"Recycle\\", L"NoteTpls\\"})
        EnsureFolder(data + f);
    for (int i = 0; i < kNotes; ++i) {
        wchar_t name[32];
        // A name is a fixed timestamp, the note number modulo 1,000 in three digits, and the ID.
        // Note 7 becomes "20261209051530007_100007", 24 characters, which fits the 32-wide buffer.
        swprintf(name, 32, L"20261209051530%03d_%d", i % 1000, 100000 + i);
        const std::wstring folder = group + name + L"\\";
        EnsureFolder(folder);
        const NoteRecord rec = NoteRecord::ForNote(folder, name, 100000 + i);
        // Narrowing each wchar_t to a char works here because the name holds only digits and an
        // underscore.
        const std::string n8(name, name + wcslen(name));
        // The record names one child item, 200001, whose XML is written next and points in turn to
        // the 200001_rtf body. std::to_string of the bool gives "1" for every seventh note, so 143
        // of the 1,000 notes are hidden.
        Write(rec.Path(),
              "<MerlaItem>\r\n<ID>" + std::to_string(100000 + i) + "</ID>\r\n<unique>" + n8 +
                  "</unique>\r\n<group>\xE5\xB7\xA5\xE4\xBD\x9C</group>\r\n<dir>C:\\Velin\\NoteData\\"
                  "NoteItems2\\\xE5\xB7\xA5\xE4\xBD\x9C\\</dir>\r\n<left>100</left>\r\n<top>120</top>\r\n"
                  "<right>280</right>\r\n<bottom>300</bottom>\r\n<datetime>2026\xE5\xB9\xB4"
                  "01\xE6\x9C\x88"
                  "02\xE6\x97\xA5 03\xE6\x97\xB6"
                  "04\xE5\x88\x86"
                  "05\xE7\xA7\x92</datetime>\r\n"
                  "<bkimage>bkimage_1_sea.png</bkimage>\r\n<curcolor>-16777216</curcolor>\r\n"
                  "<alpha>255</alpha>\r\n<bTopMost>0</bTopMost>\r\n<bToDesk>0</bToDesk>\r\n"
                  "<istrans>0</istrans>\r\n<ishide>" +
                  std::to_string(i % 7 == 0) +
                  "</ishide>\r\n<ChildItems>\r\n<Item identify=\"LRichEditNI\">200001</Item>\r\n"
                  "</ChildItems>\r\n</MerlaItem>\r\n");
        Write(folder + L"200001.xml",
              "<LRichEditNI>\r\n<ID>200001</ID>\r\n<left>0</left>\r\n<top>0</top>\r\n"
              "<right>180</right>\r\n<bottom>180</bottom>\r\n<rtftext>200001_rtf</rtftext>\r\n"
              "</LRichEditNI>\r\n");
        Write(folder + L"200001_rtf", Rtf(i));
        Write(folder + L"bkimage_1_sea.png", Picture(i));
    }
    // The group folder is the one that LoadNoteList reads later.
    return group;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    // Only an exact "--keep" as the first argument keeps the data; any other argument is ignored.
    const bool keep = argc > 1 && !wcscmp(argv[1], L"--keep");
    const std::wstring scratch = ExeDir() + L"bench_store_data\\";
    // Starting from an empty scratch folder keeps leftovers from earlier runs out of the timings.
    DeleteTree(scratch);
    EnsureFolder(scratch);
    const std::wstring data = scratch + L"NoteData\\";
    auto t = Clock::now();
    const std::wstring group = Generate(data);
    std::printf("generated %d notes in %.0f ms\n", kNotes, Ms(t));

    // Best of a few runs: the machine's other work only ever adds time.
    double zip_ms = 1e9, unzip_ms = 1e9;
    // Each flag accumulates over the runs, so a single failure marks that step FAILED.
    bool zipped = true, extracted = true;
    WIN32_FILE_ATTRIBUTE_DATA attr{};
    for (int run = 0; run < kArchiveRuns; ++run) {
        // Every run starts with no archive and no restored folder, so each timing measures a fresh
        // write.
        DeleteFileW((scratch + L"NoteData.zip").c_str());
        DeleteTree(scratch + L"restored\\");
        t = Clock::now();
        // The call comes before "&& zipped" so that it still runs after an earlier failure; in the
        // other order, short-circuiting would skip it.
        zipped = ZipFolderBeside(data) && zipped;
        zip_ms = std::min(zip_ms, Ms(t));
        t = Clock::now();
        extracted = ExtractArchiveTo(scratch + L"restored\\", scratch + L"NoteData.zip") && extracted;
        unzip_ms = std::min(unzip_ms, Ms(t));
    }
    // attr stays zeroed if the archive is missing, which prints 0 KB. The low 32 bits of the size
    // are enough for an archive of this size.
    GetFileAttributesExW((scratch + L"NoteData.zip").c_str(), GetFileExInfoStandard, &attr);
    std::printf("ZipFolderBeside: %.0f ms best of %d (%s, archive %lu KB)\n", zip_ms, kArchiveRuns,
                zipped ? "ok" : "FAILED", attr.nFileSizeLow / 1024);
    std::printf("ExtractArchiveTo: %.0f ms best of %d (%s)\n", unzip_ms, kArchiveRuns,
                extracted ? "ok" : "FAILED");

    // What the archive work cannot go below on this machine and runtime.
    t = Clock::now();
    // CopyTree is timed once, to show what creating this many files costs without any compression.
    CopyTree(data, scratch + L"copy\\", true);
    std::printf("floor: CopyTree of the same folder %.0f ms (file creation under this runtime)\n", Ms(t));
    DeleteTree(scratch + L"copy\\");
    Floor floor;
    // Each step keeps its own minimum over the runs, so the total can be lower than the sum of any
    // single run. A 900 ms zip over a 600 ms floor prints a ratio of 1.50.
    floor.list_ms = floor.read_ms = floor.deflate_ms = 1e9;
    for (int run = 0; run < kArchiveRuns; ++run) {
        const Floor f = MeasureFloor(data);
        floor.list_ms = std::min(floor.list_ms, f.list_ms);
        floor.read_ms = std::min(floor.read_ms, f.read_ms);
        floor.deflate_ms = std::min(floor.deflate_ms, f.deflate_ms);
    }
    std::printf("floor under this runtime: list the tree %.0f + open and read every file %.0f + deflate in "
                "memory %.0f = %.0f ms; ZipFolderBeside / floor %.2f\n",
                floor.list_ms, floor.read_ms, floor.deflate_ms, floor.Total(), zip_ms / floor.Total());

    double best = 1e9;
    size_t rows = 0;
    for (int run = 0; run < kListRuns; ++run) {
        t = Clock::now();
        // rows comes from the last run; every run reads the same group.
        rows = LoadNoteList(group).size();
        best = std::min(best, Ms(t));
    }
    std::printf("LoadNoteList of %d notes: %.1f ms best of %d (%zu rows; target under 300 ms)\n", kNotes,
                best, kListRuns, rows);
    // One line for compare.sh.
    std::printf("figures zip_ms=%.0f unzip_ms=%.0f list_ms=%.1f\n", zip_ms, unzip_ms, best);

    // The archive and the restored copy are always removed; the generated NoteData is kept only
    // with --keep.
    DeleteTree(scratch + L"restored\\");
    DeleteFileW((scratch + L"NoteData.zip").c_str());
    if (!keep)
        DeleteTree(scratch);
    // Exit code 1 means that at least one zip or extract run failed.
    return zipped && extracted ? 0 : 1;
}
