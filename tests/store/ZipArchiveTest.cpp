// ZIP archives: layout of what we write, extraction, and refusal of hostile entry names.
#include <gtest/gtest.h>

#include <windows.h>

#include <random>

#include <minizip/zip.h>

#include "base/AppPaths.h"
#include "base/DirUtils.h"
#include "store/CUnzipper.h"
#include "store/CZipper.h"
#include "base/xml/Encoding.h"
#include "store/ZipFolders.h"
#include "store/ZipNames.h"
#include "tests/store/TestFiles.h"
#include "tests/store/ZipBomb.h"

namespace {

// Exercises the archive code end to end: ZipFolderBeside and ExtractArchiveTo for whole-folder
// backup and restore, CZipper and CUnzipper for counters, limits and failures, ZipNames for
// entry-name rules, plus folder and time helpers. Work gives each test a folder beside the
// executable; MakeTree fills a tree whose sizes the counters are checked against; Entries lists an
// archive's directory; WriteRawArchive calls minizip directly so tests can store names and flags
// the program's own writer never produces. Results are read back with ReadAll, which gives "" for
// a missing file.
std::wstring Work() {
    std::wstring w = ExeDir() + L"work\\";
    CreateDirectoryW(w.c_str(), nullptr);
    return w;
}

// Seven folders counting the root, with Recycle left empty, and four files, the dot file being the
// one a backup leaves out; the byte counts 10003, 39 and 14 add up to the TotalBytes checked
// later.
void MakeTree(const std::wstring& root) {
    EnsureFolderPath(root + L"NoteItems\\n1");
    EnsureFolderPath(root + L"NoteItems2\\工作\\n2");
    EnsureFolderPath(root + L"Recycle"); // empty folder
    WriteAll(root + L"NoteItems\\n1\\n1.xml", "<MerlaItem>\r\n<ID>1</ID>\r\n</MerlaItem>\r\n");
    WriteAll(root + L"NoteItems2\\工作\\n2\\100_rtf", std::string(10000, 'x') + "end");
    WriteAll(root + L".hidden", "dot file");
    WriteAll(root + L"customcolor.xml", "<customcolor/>");
}

// Reads entries in directory order; an archive that will not open or has no first entry gives an
// empty list rather than a failure.
std::vector<ZipEntryInfo> Entries(const std::wstring& archive) {
    std::vector<ZipEntryInfo> out;
    CUnzipper unzipper;
    if (!unzipper.OpenForReading(archive) || !unzipper.GoToFirstEntry())
        return out;
    do {
        ZipEntryInfo info;
        unzipper.ReadEntryInfo(info);
        out.push_back(info);
    } while (unzipper.GoToNextEntry());
    return out;
}

// An archive written by hand with raw names, as other tools or an attacker would.
void WriteRawArchive(const std::wstring& path,
                     const std::vector<std::pair<std::string, std::string>>& entries,
                     unsigned long flag = 0) {
    // Names go in as raw bytes and flag sets the general purpose bits, so a test chooses whether
    // the UTF-8 flag is present.
    zipFile zf = zipOpen(WideToCodePage(0, path).c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    for (const auto& [name, data] : entries) {
        zip_fileinfo info{};
        // A trailing slash or backslash marks the entry as a folder through its external
        // attributes.
        info.external_fa = name.back() == '/' || name.back() == '\\' ? FILE_ATTRIBUTE_DIRECTORY : 0;
        // Raw deflate at the default level, the method the checks on the program's own archives
        // expect.
        ASSERT_EQ(zipOpenNewFileInZip4(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                       -1, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, 0, flag),
                  ZIP_OK);
        zipWriteInFileInZip(zf, data.data(), static_cast<unsigned>(data.size()));
        zipCloseFileInZip(zf);
    }
    zipClose(zf, nullptr);
}

} // namespace

// Every entry sits under NoteData\, carries the UTF-8 flag and is a folder exactly when its name
// ends in a backslash; file entries are deflated.
TEST(ZipArchive, FolderBesideHasTheFolderFirstAndEverythingUnderIt) {
    const std::wstring root = Work() + L"NoteData\\";
    MakeTree(root);
    ASSERT_TRUE(ZipFolderBeside(root));
    auto entries = Entries(Work() + L"NoteData.zip");
    ASSERT_EQ(entries.size(), 10u); // 7 folders and 3 files; the dot file is left out
    EXPECT_EQ(entries[0].name, L"NoteData\\");
    EXPECT_TRUE(entries[0].is_folder);
    int folders = 0;
    for (const auto& e : entries) {
        EXPECT_EQ(e.name.rfind(L"NoteData\\", 0), 0u) << e.name;
        EXPECT_EQ(e.name.find(L".hidden"), std::wstring::npos);
        EXPECT_EQ(e.flag & ZipNames::kUtf8Flag, ZipNames::kUtf8Flag);
        EXPECT_EQ(e.is_folder, e.name.back() == L'\\') << e.name;
        folders += e.is_folder;
        if (!e.is_folder) {
            EXPECT_EQ(e.compression_method, static_cast<uint32_t>(Z_DEFLATED));
        }
    }
    EXPECT_EQ(folders, 7);
    // A folder comes before its content.
    auto at = [&](const std::wstring& name) {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].name == name)
                return static_cast<int>(i);
        return -1;
    };
    EXPECT_LT(at(L"NoteData\\NoteItems2\\工作\\"), at(L"NoteData\\NoteItems2\\工作\\n2\\100_rtf"));
    EXPECT_GE(at(L"NoteData\\NoteItems2\\工作\\n2\\100_rtf"), 0);

    // The root counts as one of the seven folders, and TotalBytes sums file sizes only: 10003 for
    // 100_rtf, 14 for customcolor.xml and 39 for n1.xml, the dot file not counted.
    CZipper counted;
    ASSERT_TRUE(counted.OpenArchive(Work() + L"again.zip"));
    ASSERT_TRUE(counted.AddFolder(root, false));
    EXPECT_EQ(counted.FoldersAdded(), 7);
    EXPECT_EQ(counted.FilesAdded(), 3);
    EXPECT_EQ(counted.TotalBytes(), 10003 + 14 + 39);
}

// The source file is backdated to 2001 first, so the current year on the extracted copy shows its
// time is not carried over from the source file.
TEST(ZipArchive, RoundTripKeepsContentEmptyFoldersAndTheZipTime) {
    const std::wstring root = Work() + L"NoteData\\";
    MakeTree(root);
    // The source file's own time is not what comes back.
    FILETIME old{};
    // Fields are year, month, day of week, day, hour, minute, second and milliseconds.
    SYSTEMTIME st{2001, 2, 0, 3, 4, 5, 6, 0};
    SystemTimeToFileTime(&st, &old);
    {
        HANDLE h = CreateFileW((root + L"customcolor.xml").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               0, nullptr);
        SetFileTime(h, &old, nullptr, &old);
        CloseHandle(h);
    }
    // A zero-length file must still be created on extraction.
    WriteAll(root + L"NoteItems\\n1\\empty_rtf", "");
    ASSERT_TRUE(ZipFolderBeside(root));
    const std::wstring out = Work() + L"out\\";
    ASSERT_TRUE(ExtractArchiveTo(out, Work() + L"NoteData.zip"));
    EXPECT_EQ(ReadAll(out + L"NoteData\\NoteItems2\\工作\\n2\\100_rtf"), std::string(10000, 'x') + "end");
    EXPECT_EQ(ReadAll(out + L"NoteData\\NoteItems\\n1\\n1.xml"), ReadAll(root + L"NoteItems\\n1\\n1.xml"));
    EXPECT_TRUE(FolderExists(out + L"NoteData\\Recycle"));
    EXPECT_NE(GetFileAttributesW((out + L"NoteData\\NoteItems\\n1\\empty_rtf").c_str()),
              INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(FolderExists(out + L"NoteData\\.hidden"));
    EXPECT_EQ(ReadAll(out + L"NoteData\\.hidden"), "");

    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(
        GetFileAttributesExW((out + L"NoteData\\customcolor.xml").c_str(), GetFileExInfoStandard, &data));
    SYSTEMTIME got;
    FileTimeToSystemTime(&data.ftLastWriteTime, &got);
    SYSTEMTIME now;
    GetSystemTime(&now);
    EXPECT_EQ(got.wYear, now.wYear);

    // No target: the archive's own folder.
    DeleteTree(root);
    // An empty target extracts into the folder holding the archive, recreating the deleted tree
    // there.
    ASSERT_TRUE(ExtractArchiveTo(L"", Work() + L"NoteData.zip"));
    EXPECT_TRUE(FolderExists(Work() + L"NoteData\\Recycle"));
}

TEST(ZipArchive, LargeAndManyBlockFilesRoundTrip) {
    // Sizes and CRC are filled into each entry's local header after its data: the reader checks them
    // against the directory, whether the header was still buffered or written out long before.
    const std::wstring root = Work() + L"NoteData\\";
    EnsureFolderPath(root + L"n1");
    // A fixed seed gives the same noise on every run.
    std::mt19937 rng(7);
    std::string noise(1536 * 1024, '\0');
    for (char& c : noise)
        c = static_cast<char>(rng());
    std::string pattern;
    while (pattern.size() < 128 * 1024)
        pattern += "\\par line " + std::to_string(pattern.size()) + "\r\n";
    pattern.resize(128 * 1024); // whole blocks: the read after the last one finds nothing
    // Files at the root and in n1, an empty one among them, each compared after the round trip.
    const std::pair<const wchar_t*, std::string> files[] = {
        {L"a.xml", "<MerlaItem/>"},       {L"n1\\bkimage_1_x.png", noise}, {L"n1\\b_rtf", pattern},
        {L"n1\\c.xml", "<LRichEditNI/>"}, {L"z_rtf", pattern + "tail"},    {L"n1\\empty_rtf", ""},
    };
    for (const auto& [name, bytes] : files)
        WriteAll(root + name, bytes);
    ASSERT_TRUE(ZipFolderBeside(root));
    const std::wstring out = Work() + L"out\\";
    ASSERT_TRUE(ExtractArchiveTo(out, Work() + L"NoteData.zip"));
    for (const auto& [name, bytes] : files)
        EXPECT_EQ(ReadAll(out + L"NoteData\\" + name), bytes) << testing::PrintToString(std::wstring(name));
    for (const ZipEntryInfo& e : Entries(Work() + L"NoteData.zip")) {
        if (!e.is_folder) {
            EXPECT_EQ(e.compression_method, 8u) << testing::PrintToString(e.name); // deflate, pictures too
        }
    }
}

// One unreadable file fails the whole backup, while AddFolder itself reports success and counts it
// in EntriesFailed; once the handle is closed the backup succeeds again.
TEST(ZipArchive, ABackupMissingAFileFails) {
    const std::wstring root = Work() + L"NoteData\\";
    MakeTree(root);
    // Another program holds the file open without sharing.
    HANDLE held =
        CreateFileW((root + L"customcolor.xml").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(ZipFolderBeside(root));
    CZipper zipper;
    ASSERT_TRUE(zipper.OpenArchive(Work() + L"x.zip"));
    EXPECT_TRUE(zipper.AddFolder(root, false)); // the folder itself went in
    EXPECT_EQ(zipper.EntriesFailed(), 1);
    CloseHandle(held);
    EXPECT_TRUE(ZipFolderBeside(root));
}

// Names are made relative to RootFolder: a relative path resolves against it, a file outside it is
// accepted only with true as the second argument and stored under its bare name, and a .. path or
// missing file is refused.
TEST(ZipArchive, AddFileNamesRelativeToTheArchiveFolder) {
    WriteAll(Work() + L"a.txt", "a");
    WriteAll(ExeDir() + L"outside.txt", "o");
    CZipper zipper;
    EXPECT_FALSE(zipper.AddFile(Work() + L"a.txt", false)); // no archive yet
    EXPECT_FALSE(zipper.OpenArchive(L""));
    ASSERT_TRUE(zipper.OpenArchive(Work() + L"x.zip"));
    EXPECT_EQ(zipper.RootFolder(), Work());
    EXPECT_TRUE(zipper.AddFile(Work() + L"a.txt", false));
    EXPECT_TRUE(zipper.AddFile(L".\\a.txt", false));
    EXPECT_TRUE(zipper.AddFile(ExeDir() + L"outside.txt", true));
    EXPECT_FALSE(zipper.AddFile(ExeDir() + L"outside.txt", false));
    EXPECT_FALSE(zipper.AddFile(L"..\\outside.txt", false));
    EXPECT_FALSE(zipper.AddFile(Work() + L"missing.txt", false));
    zipper.CloseArchive();
    EXPECT_EQ(zipper.FilesAdded(), 0);
    auto entries = Entries(Work() + L"x.zip");
    ASSERT_EQ(entries.size(), 3u);
    // The same file added twice gives two entries of the same name.
    EXPECT_EQ(entries[0].name, L"a.txt");
    EXPECT_EQ(entries[1].name, L"a.txt");
    EXPECT_EQ(entries[2].name, L"outside.txt");
}

// No entries counts as failure, as does a missing archive; an unopened CUnzipper refuses both
// calls and leaves the info zeroed.
TEST(ZipArchive, ZeroEntriesAndDamagedArchivesFail) {
    WriteRawArchive(Work() + L"empty.zip", {});
    EXPECT_FALSE(ExtractArchiveTo(Work() + L"out", Work() + L"empty.zip"));
    EXPECT_FALSE(ExtractArchiveTo(Work() + L"out", Work() + L"missing.zip"));
    CUnzipper unzipper;
    EXPECT_FALSE(unzipper.ExtractAll(Work()));
    ZipEntryInfo info;
    EXPECT_FALSE(unzipper.ReadEntryInfo(info));
    EXPECT_EQ(info.dos_date, 0u);

    // A flipped byte in the compressed data fails extraction instead of writing garbage quietly.
    WriteRawArchive(Work() + L"one.zip", {{"a.txt", std::string(5000, 'q') + "tail"}});
    std::string bytes = ReadAll(Work() + L"one.zip");
    bytes[40] ^= 0x55;
    WriteAll(Work() + L"bad.zip", bytes);
    EXPECT_FALSE(ExtractArchiveTo(Work() + L"bad", Work() + L"bad.zip"));
    // Truncated archives and random bytes are refused.
    WriteAll(Work() + L"cut.zip", ReadAll(Work() + L"one.zip").substr(0, 60));
    EXPECT_FALSE(ExtractArchiveTo(Work() + L"cut", Work() + L"cut.zip"));
    std::string noise(3000, 0);
    unsigned seed = 7;
    for (char& c : noise)
        c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
    WriteAll(Work() + L"noise.zip", noise);
    EXPECT_FALSE(ExtractArchiveTo(Work() + L"noise", Work() + L"noise.zip"));
}

// Either separator extracts to the same tree, folder entries included.
TEST(ZipArchive, ForwardAndBackSlashesExtractAlike) {
    WriteRawArchive(Work() + L"fwd.zip", {{"d/", ""}, {"d/e/f.txt", "F"}, {"g/h.txt", "H"}});
    WriteRawArchive(Work() + L"back.zip", {{"d\\", ""}, {"d\\e\\f.txt", "F"}, {"g\\h.txt", "H"}});
    ASSERT_TRUE(ExtractArchiveTo(Work() + L"fwd", Work() + L"fwd.zip"));
    ASSERT_TRUE(ExtractArchiveTo(Work() + L"back", Work() + L"back.zip"));
    for (const wchar_t* dir : {L"fwd\\", L"back\\"}) {
        EXPECT_EQ(ReadAll(Work() + dir + L"d\\e\\f.txt"), "F") << dir;
        EXPECT_EQ(ReadAll(Work() + dir + L"g\\h.txt"), "H") << dir;
    }
}

// This name holds characters the ANSI code page cannot represent, so only the UTF-8 flag carries
// it through.
TEST(ZipArchive, NamesOutsideTheAnsiCodePageSurvive) {
    const std::wstring root = Work() + L"NoteData\\";
    const std::wstring odd = L"NoteItems2\\工作 ☃ Ελλάδα\\n1";
    EnsureFolderPath(root + odd);
    WriteAll(root + odd + L"\\n1.xml", "<MerlaItem/>");
    ASSERT_TRUE(ZipFolderBeside(root));
    DeleteTree(root);
    ASSERT_TRUE(ExtractArchiveTo(Work(), Work() + L"NoteData.zip"));
    EXPECT_EQ(ReadAll(root + odd + L"\\n1.xml"), "<MerlaItem/>");
    // Entries written before as ANSI names without the UTF-8 flag still come back.
    WriteRawArchive(Work() + L"old.zip", {{WideToCodePage(0, L"NoteData\\工作\\a.txt"), "A"}});
    ASSERT_TRUE(ExtractArchiveTo(Work() + L"old", Work() + L"old.zip"));
    EXPECT_EQ(ReadAll(Work() + L"old\\NoteData\\工作\\a.txt"), "A");
}

// Each bad name sits between two good entries: extraction writes first.txt, stops at the bad one
// and returns false, so last.txt is absent and nothing lands above the target or at the drive
// root.
TEST(ZipArchive, EntriesClimbingOutOfTheTargetStopExtraction) {
    const std::vector<std::string> hostile = {
        "../evil.txt", "ok/../../evil.txt", "\\evil.txt", "/evil.txt", "C:\\evil.txt", "C:evil.txt",
        "a\\...\\evil.txt", "a\\..", "a\\.. \\evil.txt", "a:stream",
        // Devices, and names Windows would shorten to another file's.
        "CON", "a/nul.txt", "LPT1", "com9.xml", "Aux/x.txt", "a/prn .xml", "x./evil.txt", "a/b ", "c."};
    for (const std::string& name : hostile) {
        const std::wstring archive = Work() + L"h.zip";
        WriteRawArchive(archive, {{"first.txt", "1"}, {name, "evil"}, {"last.txt", "3"}});
        const std::wstring target = Work() + L"t\\in\\";
        EXPECT_FALSE(ExtractArchiveTo(target, archive)) << name;
        EXPECT_EQ(ReadAll(target + L"first.txt"), "1") << name;
        EXPECT_EQ(ReadAll(target + L"last.txt"), "") << name; // stopped at the bad entry
        EXPECT_EQ(ReadAll(Work() + L"t\\evil.txt"), "") << name;
        EXPECT_EQ(ReadAll(Work() + L"evil.txt"), "") << name;
        EXPECT_EQ(ReadAll(L"C:\\evil.txt"), "") << name;
        // Cleared so each name starts from an empty target.
        DeleteTree(Work() + L"t\\");
    }
}

// The announced size is 2^32 + 16 = 4294967312, read back whole only if the 64-bit size field is
// used; the archive itself stays under 8 MiB.
TEST(ZipArchive, Zip64SizesCountWholeAndTheWriteLimitHoldsWhateverTheHeadersSay) {
    const uint64_t announced = (1ull << 32) + 16;
    ASSERT_TRUE(WriteZip64Bomb(Work() + L"bomb.zip", "NoteData/", "NoteData/big.xml", announced));
    EXPECT_LT(ReadAll(Work() + L"bomb.zip").size(), 8u << 20);
    const auto entries = Entries(Work() + L"bomb.zip");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].uncompressed_size, 4294967312ull);

    // 3 MiB; the write limit must stop extraction there whatever size the headers claim.
    const uint64_t cap = 3u << 20;
    CUnzipper unzip;
    ASSERT_TRUE(unzip.OpenForReading(Work() + L"bomb.zip"));
    unzip.SetWriteLimit(cap);
    // The folder entry is extracted before the limit hits, and the partly written big.xml is
    // deleted rather than left cut short.
    EXPECT_FALSE(unzip.ExtractAll(Work() + L"out\\"));
    EXPECT_TRUE(unzip.LimitReached());
    EXPECT_LE(unzip.BytesWritten(), cap);
    EXPECT_TRUE(FolderExists(Work() + L"out\\NoteData"));
    EXPECT_EQ(GetFileAttributesW((Work() + L"out\\NoteData\\big.xml").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the cut entry is removed";

    // The limit counts across entries: what fits is written, the entry passing it is not.
    WriteRawArchive(Work() + L"two.zip",
                    {{"a.txt", std::string(1000, 'a')}, {"b.txt", std::string(1000, 'b')}});
    // The limit is a running total: with 1999, a.txt's 1000 bytes fit and b.txt would bring it to
    // 2000, so b.txt is not written; with 2000 both fit.
    EXPECT_FALSE(ExtractArchiveTo(Work() + L"two\\", Work() + L"two.zip", 1999));
    EXPECT_EQ(ReadAll(Work() + L"two\\a.txt"), std::string(1000, 'a'));
    EXPECT_EQ(GetFileAttributesW((Work() + L"two\\b.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(ExtractArchiveTo(Work() + L"two\\", Work() + L"two.zip", 2000));
    EXPECT_EQ(ReadAll(Work() + L"two\\b.txt"), std::string(1000, 'b'));
}

TEST(ZipArchive, CorruptedArchivesNeverWriteOutsideTheTarget) {
    const std::wstring root = Work() + L"NoteData\\";
    MakeTree(root);
    ASSERT_TRUE(ZipFolderBeside(root));
    const std::string good = ReadAll(Work() + L"NoteData.zip");
    unsigned seed = 11;
    auto next = [&seed] { return (seed = seed * 1103515245 + 12345) >> 16; };
    for (int i = 0; i < 150; ++i) {
        std::string bytes = good;
        // Mostly the directory at the end, where names and offsets live.
        for (int e = 0; e < 4; ++e) {
            // Half the time the position is in the last 900 bytes, otherwise anywhere in the file.
            const size_t at = next() % 2 ? bytes.size() - 1 - next() % 900 : next() % bytes.size();
            // Three times in four a random byte, otherwise a dot or slash to form path-like names.
            bytes[at] = next() % 4 ? static_cast<char>(next()) : (next() % 2 ? '.' : '/');
        }
        WriteAll(Work() + L"m.zip", bytes);
        ExtractArchiveTo(Work() + L"t\\in\\", Work() + L"m.zip");
        const auto outside = ListEntries(Work() + L"t\\");
        ASSERT_LE(outside.size(), 1u) << i;
        if (!outside.empty()) {
            ASSERT_EQ(outside[0], L"in") << i;
        }
        DeleteTree(Work() + L"t\\");
        ASSERT_EQ(ListEntries(Work()).size(), 3u) << i; // NoteData, NoteData.zip, m.zip
    }
}

// EnsureFolderPath makes each missing level and fails when a file is in the way; a path with no
// separator returns true without creating anything. EnsureParentFolder needs a separator to find a
// parent.
TEST(ZipArchive, FolderHelpers) {
    const std::wstring w = Work();
    EXPECT_TRUE(EnsureFolderPath(w + L"a\\b\\c"));
    EXPECT_TRUE(FolderExists(w + L"a\\b\\c"));
    WriteAll(w + L"file", "x");
    EXPECT_FALSE(EnsureFolderPath(w + L"file"));
    EXPECT_FALSE(EnsureFolderPath(w + L"file\\sub"));
    EXPECT_TRUE(EnsureFolderPath(L"no_separator_here"));
    EXPECT_FALSE(FolderExists(ExeDir() + L"no_separator_here"));
    EXPECT_TRUE(EnsureFolderPath(w + L"a\\b\\c\\")); // exists already
    EXPECT_TRUE(EnsureParentFolder(w + L"p\\q\\r.txt"));
    EXPECT_TRUE(FolderExists(w + L"p\\q"));
    EXPECT_FALSE(EnsureParentFolder(L"plain.txt"));

    // 2020-06-15 12:30:40 local, packed as DOS date and time.
    const uint32_t dos = ((2020 - 1980) << 25 | 6 << 21 | 15 << 16) | (12 << 11 | 30 << 5 | 40 / 2);
    ASSERT_TRUE(SetFileTimeFromDos(w + L"file", dos));
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExW((w + L"file").c_str(), GetFileExInfoStandard, &data));
    FILETIME local;
    SYSTEMTIME st;
    // The file time is stored in UTC and the DOS time is local, so it is converted to local before
    // comparing.
    FileTimeToLocalFileTime(&data.ftLastWriteTime, &local);
    FileTimeToSystemTime(&local, &st);
    EXPECT_EQ(st.wYear, 2020);
    EXPECT_EQ(st.wHour, 12);
    EXPECT_EQ(st.wSecond, 40);
    EXPECT_FALSE(SetFileTimeFromDos(w + L"missing", dos));
}

// A name passes when it is relative, with no drive, root, .. step, control character, device name
// or part ending in a dot or space; single dots and dots inside a part are allowed.
TEST(ZipNames, SafeNamesAndRandomInput) {
    EXPECT_TRUE(ZipNames::IsSafeRelative(L"NoteData\\a\\b.xml"));
    EXPECT_TRUE(ZipNames::IsSafeRelative(L"NoteData\\"));
    EXPECT_TRUE(ZipNames::IsSafeRelative(L"a\\.\\b"));
    EXPECT_TRUE(ZipNames::IsSafeRelative(L"..a\\b..c"));
    for (const wchar_t* bad :
         {L"", L"\\x", L"\\\\srv\\s", L"C:x", L"..", L"a\\..\\..", L"...", L"a\\ ..", L"a\x01"})
        EXPECT_FALSE(ZipNames::IsSafeRelative(bad)) << bad;
    // Reserved device names with or without an extension, in any case and at any depth, and names
    // ending in a dot or a space.
    for (const wchar_t* bad :
         {L"CON", L"con", L"PRN.txt", L"a\\AUX", L"NUL.tar.gz", L"a\\nul\\b", L"COM1", L"com9.xml", L"LPT1",
          L"Lpt9.x", L"CON .txt", L"a.", L"a\\b. ", L"x \\y", L"NoteData\\note.\\a.xml"})
        EXPECT_FALSE(ZipNames::IsSafeRelative(bad)) << bad;
    // A device name matches only as the whole part or before an extension, so longer or shorter
    // words and COM10 pass.
    for (const wchar_t* good : {L"CONS", L"a\\console.xml", L"COM10", L"LPT", L"COM", L"nul_x", L"a\\xcon",
                                L"NoteData\\NoteItems\\"})
        EXPECT_TRUE(ZipNames::IsSafeRelative(good)) << good;
    // Encode writes forward slashes and Decode honours the UTF-8 flag; the third argument carries
    // the creating host in its high byte, and host 3 names are read as UTF-8 even without the
    // flag.
    EXPECT_EQ(ZipNames::Decode(ZipNames::Encode(L"a\\工作\\b"), ZipNames::kUtf8Flag, 0), L"a\\工作\\b");
    EXPECT_EQ(ZipNames::Encode(L"a\\b"), "a/b");
    // Unix hosts write UTF-8 without the flag.
    EXPECT_EQ(ZipNames::Decode("\xE5\xB7\xA5", 0, 3 << 8), L"工");
    // Random names of 0 to 39 bytes under every flag and host combination: whatever Decode yields,
    // a name IsSafeRelative accepts never starts with a backslash or holds a colon.
    unsigned seed = 1;
    for (int i = 0; i < 2000; ++i) {
        std::string bytes(static_cast<size_t>(i % 40), 0);
        for (char& c : bytes)
            c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
        const std::wstring name = ZipNames::Decode(bytes, i & 1 ? ZipNames::kUtf8Flag : 0, (i % 4) << 8);
        if (ZipNames::IsSafeRelative(name)) {
            EXPECT_NE(name.front(), L'\\');
            EXPECT_EQ(name.find(L':'), std::wstring::npos);
        }
    }
}
