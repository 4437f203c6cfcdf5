#include "settings/LocalBackup.h"

#include "base/DialogDpiScope.h"
#include "base/fs/FileSystem.h"

#include "base/AppPaths.h"
#include "base/DirUtils.h"
#include "base/Log.h"
#include "base/UniqueStamp.h"
#include "settings/BackupTell.h"
#include "store/CUnzipper.h"
#include "store/StoreEvents.h"
#include "base/xml/FileHandle.h"
#include "base/xml/FindHandle.h"
#include "store/ZipFolders.h"
#include "toolkit/FileDialogs.h"
#include "toolkit/LWnd.h"
#include "toolkit/LWndMoveResize.h"

#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <functional>
#include <vector>

namespace {

constexpr int kScratchRetries = 5;
constexpr DWORD kScratchRetryMs = 300;
constexpr int kChoiceBoxWidth = 480;
constexpr int kChoiceBoxHeight = 190;
constexpr size_t kExtensionTail = 4; // ".zip"
// Pre-restore copies are named stamp + ".zip"; the stamp's date and time take 17 digits.
constexpr size_t kStampDigits = 17;
constexpr int kPreRestoreKept = 3;

constexpr wchar_t kZipFilter[] = L"zip 格式文件\0*.zip\0";
constexpr wchar_t kSaveTitle[] = L"备份为...";
constexpr wchar_t kOpenTitle[] = L"选择一个备份文件";
constexpr wchar_t kNoteData[] = L"NoteData\\";
constexpr wchar_t kArchiveName[] = L"NoteData.zip";
constexpr wchar_t kPartSuffix[] = L".part";

constexpr wchar_t kAskReplaceFile[] = L"目标文件已经存在，是否替换？";
constexpr wchar_t kCopyLog[] = L"本地备份复制文件过程出错：";
constexpr wchar_t kZipLog[] = L"本地备份失败：";
constexpr wchar_t kCopyFailed[] = L"复制文件过程出错，备份失败！";
constexpr wchar_t kZipFailed[] = L"备份失败！";
constexpr wchar_t kBackupDone[] = L"备份成功！";
constexpr wchar_t kAskOpenFolder[] = L"拷贝备份好的文件出错，是否打开备份文件夹？";
constexpr wchar_t kChoice[] = L"选择重复的数据的处理方式...\n    选择 "
                              L"'替换',如果备份中的便签和模板与当前的重复，那么备份的会覆盖当前的\n"
                              L"   选择 '跳过' 重复的便签和模板不会覆盖当前的\n"
                              L"   无论选择 '替换' 还是 '跳过' 备份里不重复的便签和模板都会添加到本地";
constexpr wchar_t kAskReplaceData[] = L"确定要替换重复的数据吗？";
constexpr wchar_t kDamaged[] = L"备份文件已损坏或无法读取，没有还原任何数据！";
constexpr wchar_t kNoNoteData[] = L"备份文件里没有便签数据！";
constexpr wchar_t kMergeIncomplete[] = L"还原数据时有文件没有复制成功，请检查后再试一次！";
constexpr wchar_t kTooLarge[] = L"备份数据太大或者磁盘空间不足，没有还原任何数据！";
constexpr wchar_t kNoPreRestoreCopy[] = L"无法保存当前便签的副本，没有还原任何数据！";

bool PathExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool StartsWithNoCase(const std::wstring& text, const std::wstring& head) {
    if (text.size() < head.size())
        return false;
    for (size_t i = 0; i < head.size(); ++i)
        if (std::towlower(text[i]) != std::towlower(head[i]))
            return false;
    return true;
}

// Deletes the scratch folder when the restore ends, however it ends.
class ScratchFolder {
public:
    explicit ScratchFolder(std::wstring path) : path_(std::move(path)) {}
    ~ScratchFolder() {
        if (!path_.empty())
            DeleteTree(path_);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::wstring& path() const { return path_; }

private:
    std::wstring path_;
};

enum class ArchiveCheck { kFine, kDamaged, kNoNoteData, kTooLarge };

// Bytes of every file below folder.
uint64_t TreeBytes(const std::wstring& folder) {
    uint64_t total = 0;
    FindHandle find(folder + L"*");
    if (!find.ok())
        return 0;
    do {
        const WIN32_FIND_DATAW& d = find.data();
        if (find.IsDots())
            continue;
        if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            total += TreeBytes(folder + d.cFileName + L"\\");
        else
            total += (static_cast<uint64_t>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
    } while (find.next());
    return total;
}

// Reads the archive's directory only: what unpacking would write, and whether it holds notes. On
// kFine, write_limit is what extraction may write at most: the cap, or the free space left over
// by the rest of the restore, whichever is smaller.
ArchiveCheck InspectArchive(const std::wstring& archive, const std::wstring& target_folder,
                            uint64_t& write_limit) {
    CUnzipper unzip;
    if (!unzip.OpenForReading(archive) || !unzip.GoToFirstEntry())
        return ArchiveCheck::kDamaged;
    uint64_t total = 0;
    bool has_notes = false;
    do {
        ZipEntryInfo info;
        if (!unzip.ReadEntryInfo(info))
            return ArchiveCheck::kDamaged;
        total += std::min(info.uncompressed_size, kMaxRestoreBytes + 1);
        has_notes = has_notes || StartsWithNoCase(info.name, kNoteData);
    } while (unzip.GoToNextEntry());
    if (!has_notes)
        return ArchiveCheck::kNoNoteData;
    if (total > kMaxRestoreBytes)
        return ArchiveCheck::kTooLarge;
    // Besides the unpacked copy: as much again merged into the data folder, and the pre-restore
    // copy of the live notes (a plain copy and its archive, at most its size each).
    const uint64_t others = total + 2 * TreeBytes(DataDir()) + kRestoreFreeMargin;
    ULARGE_INTEGER free_bytes{};
    if (!GetDiskFreeSpaceExW(target_folder.c_str(), &free_bytes, nullptr, nullptr) ||
        free_bytes.QuadPart < total + others)
        return ArchiveCheck::kTooLarge;
    write_limit = std::min(kMaxRestoreBytes, free_bytes.QuadPart - others);
    return ArchiveCheck::kFine;
}

// The three-button choice, with the confirmation of "替换"; false when cancelled.
bool ChooseReplace(HWND owner, const std::wstring& extra_line, bool& replace) {
    std::wstring text = kChoice;
    if (!extra_line.empty())
        text += L"\n" + extra_line;
    for (;;) {
        const int answer =
            AskBackup(owner, text, kMbReplace | kMbSkip | kMbCancel, kChoiceBoxWidth, kChoiceBoxHeight);
        if (answer == kMbSkip) {
            replace = false;
            return true;
        }
        if (answer != kMbReplace)
            return false;
        if (AskBackup(owner, kAskReplaceData, kMbYes | kMbNo) == kMbYes) {
            replace = true;
            return true;
        }
    }
}

// Copies beside the target first, so that a crash never leaves half a backup under the chosen name.
bool PlaceFile(const std::wstring& from, const std::wstring& to) {
    const std::wstring part = to + kPartSuffix;
    if (Fs::Copy(from, part, true) && Fs::Move(part, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    Fs::Delete(part);
    return false;
}

// Copies DataDir into S + "NoteData\" of a fresh scratch folder S and packs it into S +
// "NoteData.zip"; the scratch folder is gone again when a step fails.
enum class PackStep { kDone, kCopy, kZip };
PackStep PackDataFolder(std::wstring& scratch) {
    scratch = MakeScratchFolder(kBackupScratchTag);
    // A file left behind would make the backup incomplete: that is a failed backup, not a smaller one.
    if (scratch.empty() || !CopyTree(DataDir(), scratch + kNoteData, true)) {
        const DWORD error = GetLastError();
        if (!scratch.empty())
            DeleteTree(scratch);
        SetLastError(error);
        return PackStep::kCopy;
    }
    if (!ZipFolderBeside(scratch + kNoteData)) {
        const DWORD error = GetLastError();
        DeleteTree(scratch);
        SetLastError(error);
        return PackStep::kZip;
    }
    return PackStep::kDone;
}

bool IsPreRestoreName(const std::wstring& name) {
    const std::wstring tail = L"_" + std::to_wstring(kPreRestoreTag) + L".zip";
    if (name.size() != kStampDigits + tail.size() || name.compare(kStampDigits, tail.size(), tail) != 0)
        return false;
    return std::all_of(name.begin(), name.begin() + kStampDigits,
                       [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// Only the newest pre-restore copies stay; stamps sort by time.
void PrunePreRestoreCopies() {
    std::vector<std::wstring> copies;
    for (const std::wstring& name : ListEntries(BackupDir()))
        if (IsPreRestoreName(name))
            copies.push_back(name);
    std::sort(copies.begin(), copies.end());
    for (size_t i = 0; i + kPreRestoreKept < copies.size(); ++i)
        Fs::Delete(BackupDir() + copies[i]);
}

enum class Prepared { kReady, kDamaged, kNoNoteData, kTooLarge };

// The slow part of a restore, which touches no window: the archive copied into the scratch
// folder, checked and unpacked there.
Prepared PrepareRestore(const std::wstring& archive, const std::wstring& scratch) {
    const std::wstring copy = scratch + kArchiveName;
    if (!Fs::Copy(archive, copy, true))
        return Prepared::kDamaged;
    uint64_t write_limit = 0;
    switch (InspectArchive(copy, scratch, write_limit)) {
    case ArchiveCheck::kFine:
        break;
    case ArchiveCheck::kDamaged:
        return Prepared::kDamaged;
    case ArchiveCheck::kNoNoteData:
        return Prepared::kNoNoteData;
    case ArchiveCheck::kTooLarge:
        return Prepared::kTooLarge;
    }
    CUnzipper unzip;
    unzip.SetWriteLimit(write_limit);
    if (!unzip.OpenForReading(copy) || !unzip.ExtractAll(scratch))
        return unzip.LimitReached() ? Prepared::kTooLarge : Prepared::kDamaged;
    unzip.CloseArchive();
    return FolderExists(scratch + L"NoteData") ? Prepared::kReady : Prepared::kNoNoteData;
}

DWORD WINAPI RunWork(void* work) {
    (*static_cast<const std::function<void()>*>(work))();
    return 0;
}

// Runs work on a thread of its own while this thread goes on dispatching its messages, so that its
// windows paint and answer; a WM_QUIT that arrives meanwhile is posted again afterwards.
void RunOffWindowThread(const std::function<void()>& work) {
    FileHandle thread(
        CreateThread(nullptr, 0, RunWork, const_cast<std::function<void()>*>(&work), 0, nullptr));
    if (!thread) {
        work();
        return;
    }
    bool quit = false;
    WPARAM quit_code = 0;
    const HANDLE handle = thread.get();
    while (MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                quit_code = msg.wParam;
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    if (quit)
        PostQuitMessage(static_cast<int>(quit_code));
}

// The notes a merge reopens come up over every other window; the window the restore was started
// from goes back above them.
void RaiseOverReopenedNotes(HWND owner) {
    const HWND top = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
    if (top && IsWindowVisible(top))
        SetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

} // namespace

std::wstring MakeScratchFolder(int tag) {
    std::wstring folder = ExeDir() + MakeUniqueStamp(tag) + L"\\";
    for (int retry = 0; retry < kScratchRetries && PathExists(folder); ++retry) {
        Sleep(kScratchRetryMs);
        folder = ExeDir() + MakeUniqueStamp(tag + retry) + L"\\";
    }
    return Fs::CreateFolder(folder) ? folder : std::wstring();
}

namespace {

// "YYYYMMDDhhmmssmmm_NN", as MakeUniqueStamp makes it.
bool IsStampName(const std::wstring& name) {
    constexpr size_t kDigits = 17, kLength = kDigits + 3;
    if (name.size() != kLength || name[kDigits] != L'_')
        return false;
    for (size_t i = 0; i < kLength; ++i) {
        if (i != kDigits && (name[i] < L'0' || name[i] > L'9'))
            return false;
    }
    return true;
}

} // namespace

void RemoveStaleScratchFolders() {
    for (const std::wstring& name : ListEntries(ExeDir())) {
        if (IsStampName(name) && FolderExists(ExeDir() + name))
            DeleteTree(ExeDir() + name + L"\\");
    }
}

std::wstring WithZipExtension(const std::wstring& path) {
    if (path.size() < kExtensionTail || path[path.size() - kExtensionTail] != L'.')
        return path + L".zip";
    return path;
}

bool BuildBackupArchive(HWND owner, const std::wstring& copy_log, std::wstring& scratch) {
    switch (PackDataFolder(scratch)) {
    case PackStep::kDone:
        return true;
    case PackStep::kCopy:
        WriteLog(copy_log + std::to_wstring(GetLastError()));
        TellBackup(owner, kCopyFailed);
        return false;
    case PackStep::kZip:
        WriteLog(kZipLog + std::to_wstring(GetLastError()));
        TellBackup(owner, kZipFailed);
        return false;
    }
    return false;
}

std::wstring KeepPreRestoreCopy() {
    std::wstring scratch;
    if (PackDataFolder(scratch) != PackStep::kDone)
        return {};
    const std::wstring copy = BackupDir() + MakeUniqueStamp(kPreRestoreTag) + L".zip";
    const bool placed = PlaceFile(scratch + kArchiveName, copy);
    DeleteTree(scratch);
    if (!placed)
        return {};
    PrunePreRestoreCopies();
    return copy;
}

bool BackupToLocalFile(HWND owner) {
    std::wstring chosen;
    const DialogDpiScope dpi;
    if (!AskSaveFileName(owner, kZipFilter, kSaveTitle, chosen))
        return false;
    return BackupToLocalPath(owner, chosen);
}

bool BackupToLocalPath(HWND owner, const std::wstring& chosen) {
    const std::wstring path = WithZipExtension(chosen);
    if (PathExists(path) && AskBackup(owner, kAskReplaceFile, kMbYes | kMbNo) != kMbYes)
        return false;
    std::wstring scratch;
    if (!BuildBackupArchive(owner, kCopyLog, scratch))
        return false;
    if (PlaceFile(scratch + kArchiveName, path)) {
        DeleteTree(scratch);
        TellBackup(owner, kBackupDone);
        return true;
    }
    if (AskBackup(owner, kAskOpenFolder, kMbYes | kMbNo) == kMbYes) {
        // The archive stays for the user to take by hand.
        DeleteTree(scratch + kNoteData);
        ShellExecuteW(owner, L"open", scratch.c_str(), nullptr, nullptr, SW_SHOW);
    } else {
        DeleteTree(scratch);
    }
    return false;
}

RestoreResult RestoreFromLocalFile(HWND owner) {
    std::wstring archive;
    const DialogDpiScope dpi;
    if (!AskOpenFileName(owner, kZipFilter, kOpenTitle, archive))
        return RestoreResult::kCancelled;
    return RestoreFromArchive(owner, archive);
}

RestoreResult RestoreFromArchive(HWND owner, const std::wstring& archive, const std::wstring& extra_line) {
    // One restore at a time: the windows stay live while it works.
    static std::atomic<bool> running{false};
    if (running.exchange(true))
        return RestoreResult::kCancelled;
    struct Done {
        std::atomic<bool>& flag;
        ~Done() { flag.store(false); }
    } done{running};

    ScratchFolder scratch(MakeScratchFolder(kRestoreScratchTag));
    Prepared prepared = Prepared::kDamaged;
    if (!scratch.path().empty())
        RunOffWindowThread([&] { prepared = PrepareRestore(archive, scratch.path()); });
    // The owner may have gone while the archive was unpacked.
    if (owner && !IsWindow(owner))
        owner = nullptr;
    switch (prepared) {
    case Prepared::kReady:
        break;
    case Prepared::kDamaged:
        TellBackup(owner, kDamaged);
        return RestoreResult::kFailed;
    case Prepared::kNoNoteData:
        TellBackup(owner, kNoNoteData);
        return RestoreResult::kFailed;
    case Prepared::kTooLarge:
        TellBackup(owner, kTooLarge);
        return RestoreResult::kFailed;
    }
    bool replace = false;
    if (!ChooseReplace(owner, extra_line, replace))
        return RestoreResult::kCancelled;
    const HWND main = LWnd::HandleFromId(LWndMoveResize::kMainWindowId);
    if (!main)
        return RestoreResult::kFailed;
    // Every restore can be undone by restoring this copy.
    std::wstring undo;
    RunOffWindowThread([&] { undo = KeepPreRestoreCopy(); });
    if (owner && !IsWindow(owner))
        owner = nullptr;
    if (undo.empty()) {
        TellBackup(owner, kNoPreRestoreCopy);
        return RestoreResult::kFailed;
    }
    RestoreRequest request{scratch.path() + kNoteData, replace};
    // The main window answers 1 only when every file came over.
    const LRESULT merged = SendMessageW(main, MSG_MAIN_RESTORE_DATA, reinterpret_cast<WPARAM>(&request), 0);
    if (owner && !IsWindow(owner))
        owner = nullptr;
    RaiseOverReopenedNotes(owner);
    if (merged != 1) {
        TellBackup(owner, kMergeIncomplete);
        return RestoreResult::kFailed;
    }
    return RestoreResult::kMerged;
}
