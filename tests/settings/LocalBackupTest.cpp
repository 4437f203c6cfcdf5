// Local backup and restore through the public calls: the archive's layout, the round trip of the
// data folder to a stand-in main window, the questions and their answers, and damaged archives.
#include "tests/settings/BackupCapture.h"
#include "tests/settings/BackupTestSupport.h"
#include "tests/store/ZipBomb.h"
#include "tests/toolkit/ToolkitTestSupport.h"

#include "base/AppPaths.h"
#include "base/DirUtils.h"
#include "settings/LocalBackup.h"
#include "store/CUnzipper.h"
#include "store/StoreEvents.h"
#include "store/ZipFolders.h"
#include "toolkit/LWnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

namespace {

// The duplicate-data question starts with this text and carries more lines after it, so the tests
// compare only its start with rfind(kChoiceHead, 0) == 0.
const wchar_t kChoiceHead[] = L"选择重复的数据的处理方式...";

// Builds fresh data and backs it up, expecting exactly one box, the success message. The returned
// path is worked out here, not returned by the call: a name with no extension gets ".zip" added,
// as WithZipExtension's test shows, so "backup" lands at "backup.zip".
std::wstring MakeBackup() {
    MakeData();
    BackupCapture boxes;
    const std::wstring path = ExeDir() + L"backup.zip";
    EXPECT_TRUE(BackupToLocalPath(nullptr, ExeDir() + L"backup"));
    EXPECT_EQ(boxes.asked, std::vector<std::wstring>{L"备份成功！"});
    return path;
}

} // namespace

TEST(LocalBackup, ArchiveHoldsTheDataFolderUnderNoteDataAndComesBackByteForByte) {
    // Called before the folder snapshot, so any folder DataDir sets up is already in before and is
    // not counted as left behind.
    DataDir();
    const std::set<std::wstring> before = ExeFolders();
    const std::wstring archive = MakeBackup();
    // The folder set beside the executable is the same after the backup, so the folder the archive
    // was built from was removed.
    EXPECT_EQ(ExeFolders(), before) << "the scratch folder is gone";

    CUnzipper unzip;
    ASSERT_TRUE(unzip.OpenForReading(archive));
    ASSERT_TRUE(unzip.GoToFirstEntry());
    ZipEntryInfo first;
    ASSERT_TRUE(unzip.ReadEntryInfo(first));
    // The first entry is the folder entry itself. Each later entry must start with the same
    // prefix; rfind at position 0 is a starts-with test.
    EXPECT_EQ(first.name, L"NoteData\\");
    int count = 1;
    while (unzip.GoToNextEntry()) {
        ZipEntryInfo info;
        ASSERT_TRUE(unzip.ReadEntryInfo(info));
        EXPECT_EQ(info.name.rfind(L"NoteData\\", 0), 0u) << info.name;
        ++count;
    }
    unzip.CloseArchive();
    // count includes the folder entry, so at least nine entries means the folder's files went in,
    // not only its root.
    EXPECT_GE(count, 9);

    StandInMain main;
    // A single Skip answers the duplicate-data question, so the request that follows must have
    // replace false.
    BackupCapture boxes({kMbSkip});
    EXPECT_EQ(RestoreFromArchive(nullptr, archive), RestoreResult::kMerged);
    ASSERT_EQ(main.requests.size(), 1u);
    EXPECT_FALSE(main.requests[0].replace);
    EXPECT_EQ(main.requests[0].note_data.back(), L'\\');
    EXPECT_EQ(main.contents[0], TreeOf(DataDir()));
    EXPECT_EQ(ExeFolders(), before);

    // A merge that left files behind is no restore.
    main.merge_answer = 0;
    boxes.Answer({kMbSkip, kMbOk});
    EXPECT_EQ(RestoreFromArchive(nullptr, archive), RestoreResult::kFailed);
    EXPECT_EQ(boxes.asked.back(), L"还原数据时有文件没有复制成功，请检查后再试一次！");
}

TEST(LocalBackup, TheWindowTheRestoreCameFromStaysAboveTheNotesItReopens) {
    const std::wstring archive = MakeBackup();
    // The manager with its settings page, whose button started the restore.
    ColorWnd manager(0xFFFFFFFF), page(0xFFF2F1F1);
    // The manager window is created first and the page is made its child, so the restore starts
    // from a window that is not top-level.
    ASSERT_TRUE(manager.CreateTop(20, 20, 600, 400, true));
    ASSERT_TRUE(page.CreateChild(manager, 3, 83, 594, 314));
    SetForegroundWindow(manager.GetHandle());
    StandInMain main;
    main.notes_to_reopen = 5;
    BackupCapture boxes({kMbSkip});
    // The page's handle is passed as the window the restore came from.
    ASSERT_EQ(RestoreFromArchive(page.GetHandle(), archive), RestoreResult::kMerged);
    ASSERT_EQ(main.notes.size(), 5u);
    std::vector<HWND> from_top;
    // GetTopWindow(nullptr) returns the topmost top-level window, and GW_HWNDNEXT walks downward,
    // so index 0 is the top of the Z-order.
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
        from_top.push_back(w);
    // A window that is missing from the list gets from_top.size(), which puts it below every
    // listed window.
    const auto place = [&](HWND w) {
        return std::find(from_top.begin(), from_top.end(), w) - from_top.begin();
    };
    for (HWND note : main.notes)
        EXPECT_LT(place(manager.GetHandle()), place(note));
}

TEST(LocalBackup, ChosenNamesGetZipUnlessTheyEndInADotAndThreeCharacters) {
    EXPECT_EQ(WithZipExtension(L"C:\\b\\backup"), L"C:\\b\\backup.zip");
    // "backup.bak" ends in a dot and three characters, so it is kept as it is.
    EXPECT_EQ(WithZipExtension(L"C:\\b\\backup.bak"), L"C:\\b\\backup.bak");
    // "a.zi" has only two characters after its dot, so it still gets ".zip"; "ab" is shorter than
    // a dot and three characters.
    EXPECT_EQ(WithZipExtension(L"C:\\b\\a.zi"), L"C:\\b\\a.zi.zip");
    EXPECT_EQ(WithZipExtension(L"ab"), L"ab.zip");
}

TEST(LocalBackup, NoToReplacingAnExistingFileLeavesItAndMakesNoScratchFolder) {
    MakeData();
    const std::set<std::wstring> before = ExeFolders();
    WriteAll(ExeDir() + L"old.zip", "keep me");
    BackupCapture boxes({kMbNo});
    // No to the replace question returns false and asks nothing more. The old file keeps its
    // bytes, and the unchanged folder set shows no scratch folder was made.
    EXPECT_FALSE(BackupToLocalPath(nullptr, ExeDir() + L"old.zip"));
    EXPECT_EQ(boxes.asked, std::vector<std::wstring>{L"目标文件已经存在，是否替换？"});
    EXPECT_EQ(ReadAll(ExeDir() + L"old.zip"), "keep me");
    EXPECT_EQ(ExeFolders(), before);

    // The same call answered Yes overwrites the file.
    boxes.Answer({kMbYes});
    EXPECT_TRUE(BackupToLocalPath(nullptr, ExeDir() + L"old.zip"));
    EXPECT_NE(ReadAll(ExeDir() + L"old.zip"), "keep me");
}

TEST(LocalBackup, ReplaceNeedsConfirmingNoReturnsToTheChoiceAndCancelSendsNothing) {
    const std::wstring archive = MakeBackup();
    StandInMain main;
    {
        // Replace, then No to the confirmation, brings the choice back. Replace and Yes then go
        // through, which gives four boxes and one request with replace set.
        BackupCapture boxes({kMbReplace, kMbNo, kMbReplace, kMbYes});
        // The third argument is shown as an extra line of the choice question.
        EXPECT_EQ(RestoreFromArchive(nullptr, archive, L"邮件：备份  Mon, 1 Jan 2026"),
                  RestoreResult::kMerged);
        ASSERT_EQ(boxes.asked.size(), 4u);
        EXPECT_EQ(boxes.asked[0].rfind(kChoiceHead, 0), 0u);
        EXPECT_TRUE(boxes.asked[0].ends_with(L"地\n邮件：备份  Mon, 1 Jan 2026"))
            << "the extra line comes last";
        EXPECT_EQ(boxes.asked[1], L"确定要替换重复的数据吗？");
        // After No the choice question is asked again with the same text.
        EXPECT_EQ(boxes.asked[2], boxes.asked[0]);
        ASSERT_EQ(main.requests.size(), 1u);
        EXPECT_TRUE(main.requests[0].replace);
    }
    {
        BackupCapture boxes({kMbReplace, kMbNo, kMbCancel});
        EXPECT_EQ(RestoreFromArchive(nullptr, archive), RestoreResult::kCancelled);
        EXPECT_EQ(boxes.asked.size(), 3u) << "a cancel tells nothing";
        EXPECT_EQ(main.requests.size(), 1u);
    }
}

TEST(LocalBackup, DamagedForeignOrOversizedArchivesChangeNothingAndLeaveNoScratchFolder) {
    const std::wstring good = MakeBackup();
    // The folder is made before the snapshot, so the zip of it below does not count as a new
    // folder.
    EnsureFolderPath(ExeDir() + L"other\\Stuff");
    const std::set<std::wstring> before = ExeFolders();
    const Tree data = TreeOf(DataDir());
    StandInMain main;
    BackupCapture boxes;
    // Each restore starts with an empty box list and must leave the same folders as before.
    auto restore = [&](const std::wstring& archive) {
        boxes.asked.clear();
        const RestoreResult r = RestoreFromArchive(nullptr, archive);
        EXPECT_EQ(ExeFolders(), before);
        return r;
    };

    // The file starts with a local-header signature but is no archive. A missing file further on
    // gets the same message.
    WriteAll(ExeDir() + L"junk.zip", "PK\x03\x04 this is not an archive");
    EXPECT_EQ(restore(ExeDir() + L"junk.zip"), RestoreResult::kFailed);
    EXPECT_EQ(boxes.asked, std::vector<std::wstring>{L"备份文件已损坏或无法读取，没有还原任何数据！"});
    EXPECT_EQ(restore(ExeDir() + L"missing.zip"), RestoreResult::kFailed);
    EXPECT_EQ(boxes.asked, std::vector<std::wstring>{L"备份文件已损坏或无法读取，没有还原任何数据！"});

    WriteAll(ExeDir() + L"other\\Stuff\\a.txt", "a");
    // A well-formed archive whose top folder is "Stuff" rather than the data folder brings the
    // no-note-data message.
    ASSERT_TRUE(ZipFolderBeside(ExeDir() + L"other\\Stuff\\"));
    EXPECT_EQ(restore(ExeDir() + L"other\\Stuff.zip"), RestoreResult::kFailed);
    EXPECT_EQ(boxes.asked, std::vector<std::wstring>{L"备份文件里没有便签数据！"});

    // An entry claiming 4 GB in the central directory is refused before anything is unpacked.
    std::string bytes = ReadAll(good);
    // The first central-directory header, that of the first entry.
    const size_t central = bytes.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    // Offset 24 in a ZIP central-directory header is the 32-bit uncompressed size. The four bytes
    // are little-endian 0xFFFFFFF0, just under 4 GiB and not the 0xFFFFFFFF that points to ZIP64.
    bytes.replace(central + 24, 4, "\xF0\xFF\xFF\xFF", 4);
    WriteAll(ExeDir() + L"huge.zip", bytes);
    EXPECT_EQ(restore(ExeDir() + L"huge.zip"), RestoreResult::kFailed);
    EXPECT_EQ(boxes.asked, std::vector<std::wstring>{L"备份数据太大或者磁盘空间不足，没有还原任何数据！"});

    // ZIP64: 4 GiB announced in a few MB of deflate data; the low 32 bits of its size say 16.
    ASSERT_TRUE(WriteZip64Bomb(ExeDir() + L"bomb.zip", "NoteData/", "NoteData/big.xml", (1ull << 32) + 16));
    EXPECT_EQ(restore(ExeDir() + L"bomb.zip"), RestoreResult::kFailed);
    EXPECT_EQ(boxes.asked, std::vector<std::wstring>{L"备份数据太大或者磁盘空间不足，没有还原任何数据！"});

    // Random damage: whatever the outcome, nothing crashes and no scratch folder stays.
    const std::string original = ReadAll(good);
    // A fixed seed makes the forty damaged archives the same on every run, so a failing i can be
    // reproduced.
    std::mt19937 rng(3587);
    for (int i = 0; i < 40; ++i) {
        std::string damaged = original;
        // Eight random bytes are overwritten. Every fourth archive is also cut to a random length
        // below its size, which may be zero.
        for (int k = 0; k < 8; ++k)
            damaged[rng() % damaged.size()] = static_cast<char>(rng());
        if (i % 4 == 0)
            damaged.resize(rng() % damaged.size());
        WriteAll(ExeDir() + L"damaged.zip", damaged);
        // Cancel answers any choice question an archive still reaches, so no run may end in
        // kMerged.
        boxes.Answer({kMbCancel});
        const RestoreResult r = restore(ExeDir() + L"damaged.zip");
        EXPECT_NE(r, RestoreResult::kMerged) << i;
    }
    EXPECT_TRUE(main.requests.empty());
    EXPECT_EQ(TreeOf(DataDir()), data);
}

TEST(LocalBackup, ScratchFoldersMadeInTheSameMillisecondDiffer) {
    // Both calls come back to back with the same argument and still must name different folders.
    const std::wstring a = MakeScratchFolder(78), b = MakeScratchFolder(78);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a, b);
    // The returned path ends in a separator, so the last character is dropped before FolderExists.
    EXPECT_TRUE(FolderExists(a.substr(0, a.size() - 1)));
    EXPECT_TRUE(FolderExists(b.substr(0, b.size() - 1)));
    EXPECT_EQ(a.rfind(ExeDir(), 0), 0u);
}

TEST(LocalBackup, AFileThatCannotBeCopiedFailsTheBackupAndIsLogged) {
    MakeData();
    const std::set<std::wstring> before = ExeFolders();
    const std::wstring locked = DataDir() + L"grouplist.xml";
    // Share mode 0 keeps any other open of the file from succeeding while h is held, so copying it
    // fails.
    const HANDLE h = CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    BackupCapture boxes;
    EXPECT_FALSE(BackupToLocalPath(nullptr, ExeDir() + L"partial.zip"));
    CloseHandle(h);
    EXPECT_EQ(boxes.asked, std::vector<std::wstring>{L"复制文件过程出错，备份失败！"});
    // A failed backup leaves no archive at the chosen place.
    EXPECT_EQ(GetFileAttributesW((ExeDir() + L"partial.zip").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(ExeFolders(), before) << "no plain copy of the notes stays in a scratch folder";
    // The log must hold the fixed byte sequence that the copy failure writes.
    EXPECT_NE(ReadAll(ExeDir() + L"kivpad_log.txt").find("\xB1\xBE\xB5\xD8\xB1\xB8\xB7\xDD"),
              std::string::npos)
        << "the log holds the copy failure";
}

TEST(LocalBackup, AMergeFailingOnAFullDiskKeepsTheLiveNotesAndEveryRestoreCanBeUndone) {
    MakeData();
    const std::wstring note = DataDir() + L"NoteItems\\20260101_00\\20260101_00.xml";
    // At 300000 bytes the backed-up note is larger than the limit given to SimulatedFullDisk
    // below.
    const std::string backed_up(300000, 'B');
    WriteAll(note, backed_up);
    const std::wstring archive = ExeDir() + L"big.zip";
    {
        BackupCapture quiet;
        ASSERT_TRUE(BackupToLocalPath(nullptr, archive));
    }
    WriteAll(note, "<MerlaItem>live</MerlaItem>");
    WriteAll(DataDir() + L"NoteItems\\20260101_00\\only_live.png", "png");
    const Tree live = TreeOf(DataDir());
    StandInMain main;
    main.merge = true;
    BackupCapture boxes({kMbReplace, kMbYes, kMbOk});
    {
        // The full disk lasts only for this block; the restores after it run without the limit.
        SimulatedFullDisk full(100000);
        EXPECT_EQ(RestoreFromArchive(nullptr, archive), RestoreResult::kFailed);
    }
    EXPECT_EQ(boxes.asked.back(), L"还原数据时有文件没有复制成功，请检查后再试一次！");
    // The live tree compares equal to the snapshot from before the failed merge.
    EXPECT_TRUE(TreeOf(DataDir()) == live) << "no live file is cut short or left beside a half copy";
    // The backup folder holds one entry, a copy of the live notes made by the failed restore. Its
    // 24-character name is a 20-character stamp plus ".zip".
    std::vector<std::wstring> copies = ListEntries(BackupDir());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].size(), 24u) << "stamp and \".zip\"";
    const std::wstring first_copy = BackupDir() + copies[0];

    boxes.Answer({kMbReplace, kMbYes});
    // Without the limit, Replace and Yes put the 300000 bytes back into the note.
    ASSERT_EQ(RestoreFromArchive(nullptr, archive), RestoreResult::kMerged);
    EXPECT_TRUE(ReadAll(note) == backed_up);
    // The copy kept before that restore undoes it.
    boxes.Answer({kMbReplace, kMbYes});
    // Restoring the copy made before the failed restore, with replace, brings back the exact live
    // tree.
    ASSERT_EQ(RestoreFromArchive(nullptr, first_copy), RestoreResult::kMerged);
    EXPECT_TRUE(TreeOf(DataDir()) == live);

    boxes.Answer({kMbSkip});
    ASSERT_EQ(RestoreFromArchive(nullptr, archive), RestoreResult::kMerged);
    // Four copies were made, one per restore including the failed one. Three remain, and the
    // oldest, first_copy, is the one dropped.
    copies = ListEntries(BackupDir());
    EXPECT_EQ(copies.size(), 3u) << "the last three restores";
    EXPECT_EQ(std::find(copies.begin(), copies.end(), first_copy.substr(BackupDir().size())), copies.end());
}

TEST(LocalBackup, TheWindowsKeepAnsweringWhileAnArchiveIsUnpacked) {
    // Thousands of small files: every one is a few round trips to the file system.
    const std::wstring archive = ExeDir() + L"many.zip";
    // 2000 small entries make the unpack take long enough to be probed.
    ASSERT_TRUE(WriteManyFilesArchive(archive, "NoteData/", 2000));
    StandInMain main;
    // sent is the tick count when the probe went out; answered is whether the window replied
    // within the timeout.
    struct Probe {
        ULONGLONG sent;
        bool answered;
    };
    constexpr UINT kProbeTimeoutMs = 250;
    std::vector<Probe> probes;
    std::mutex probes_lock;
    std::atomic<bool> stop{false};
    std::thread prober([&] {
        while (!stop.load()) {
            const ULONGLONG sent = GetTickCount64();
            DWORD_PTR result = 0;
            // SendMessageTimeoutW returns 0 when the window's thread does not handle WM_NULL
            // within 250 ms, so answered false means the thread was busy.
            const bool answered = SendMessageTimeoutW(main.GetHandle(), WM_NULL, 0, 0, SMTO_NORMAL,
                                                      kProbeTimeoutMs, &result) != 0;
            {
                std::lock_guard<std::mutex> hold(probes_lock);
                probes.push_back({sent, answered});
            }
            Sleep(20);
        }
    });
    ULONGLONG asked_at = 0;
    BackupCapture boxes({kMbCancel});
    // The hook takes the first box in place of BackupCapture, records when it was asked, and
    // cancels. The old hook is saved so it can be put back.
    const BackupTellHook hook = SetBackupTellHook([&](HWND, const std::wstring&, int) {
        asked_at = GetTickCount64();
        return static_cast<int>(kMbCancel);
    });
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(RestoreFromArchive(nullptr, archive), RestoreResult::kCancelled);
    SetBackupTellHook(hook);
    stop.store(true);
    prober.join();
    // The question must come more than 500 ms after the start, or the unpack was too short for the
    // probes to prove anything.
    ASSERT_GT(asked_at, start + 2 * kProbeTimeoutMs) << "asked before the archive could have been unpacked";
    int during = 0;
    for (const Probe& p : probes) {
        // A probe counts only if it was sent after the start and its 250 ms ended before the
        // question. With start 1000 and question 1800, one sent at 1540 counts; one sent at 1560
        // ends at 1810 and is skipped.
        if (p.sent < start || p.sent + kProbeTimeoutMs >= asked_at)
            continue;
        ++during;
        EXPECT_TRUE(p.answered) << "the window did not answer " << p.sent - start << " ms into the restore";
    }
    // At least two probes must fall inside the unpack.
    EXPECT_GE(during, 2);
}
