// Backups and restores with a failing disk at every step: the live notes stay whole, a backup
// that failed leaves no archive that would not open and no scratch folder, and a failure is told.
#include "tests/settings/BackupCapture.h"
#include "tests/settings/BackupTestSupport.h"
#include "tests/support/FaultSweep.h"
#include "tests/store/NextStart.h"

#include "base/AppPaths.h"
#include "base/DirUtils.h"
#include "base/MessageBoxBits.h"
#include "settings/LocalBackup.h"
#include "store/CUnzipper.h"
#include "store/NoteStore.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// What is beside the executable after the next start's clean-up that was not there before:
// scratch folders, temporaries.
std::vector<std::string> LeftBesideTheProgram(const std::set<std::wstring>& folders_before) {
    RemoveStaleScratchFolders();
    std::vector<std::string> lines;
    for (const std::wstring& name : ExeFolders()) {
        if (!folders_before.count(name) && name != L"NoteData" && name != L"NormalSet")
            lines.push_back("left the folder " + Narrow(name));
    }
    for (const std::wstring& name : ListEntries(BackupDir())) {
        if (name.find(L".~") != std::wstring::npos || name.find(L".part") != std::wstring::npos)
            lines.push_back("left " + Narrow(name) + " in kivpad_backup");
    }
    return lines;
}

// An archive at the chosen place opens whole, or is not there.
std::vector<std::string> WholeOrAbsent(const std::wstring& archive) {
    if (GetFileAttributesW(archive.c_str()) == INVALID_FILE_ATTRIBUTES)
        return {};
    CUnzipper unzip;
    ZipEntryInfo info;
    if (!unzip.OpenForReading(archive) || !unzip.GoToFirstEntry() || !unzip.ReadEntryInfo(info))
        return {"the archive at the chosen place does not open"};
    return {};
}

// Clears what an earlier run with a disk that kept failing could not remove.
void ClearLeftovers(const std::set<std::wstring>& folders_before) {
    for (const std::wstring& name : ExeFolders()) {
        if (!folders_before.count(name) && name != L"NoteData" && name != L"NormalSet")
            DeleteTree(ExeDir() + name + L"\\");
    }
    for (const std::wstring& name : ListEntries(BackupDir())) {
        if (name.find(L".~") != std::wstring::npos || name.find(L".part") != std::wstring::npos)
            DeleteFileW((BackupDir() + name).c_str());
    }
}

} // namespace

// A disk that fails once (a file held for a moment) must leave nothing behind; one that keeps
// failing may leave what it could not remove, but never a half archive or a lost note.
TEST(BackupSweep, ALocalBackup) {
    const std::wstring archive = ExeDir() + L"swept.zip";
    const std::set<std::wstring> folders = ExeFolders();
    for (const bool once : {true, false}) {
        SweepOperation op;
        op.name = once ? L"local backup, one fault" : L"local backup, failing disk";
        op.fault_once = once;
        op.setup = [&] {
            ClearLeftovers(folders);
            DeleteFileW(archive.c_str());
            MakeData();
        };
        op.run = [&] {
            BackupCapture quiet;
            return BackupToLocalPath(nullptr, archive);
        };
        op.check = [&, once] {
            std::vector<std::string> lines = WholeOrAbsent(archive);
            if (once)
                for (const std::string& line : LeftBesideTheProgram(folders))
                    lines.push_back(line);
            return lines;
        };
        op.stamped_names = true;
        op.restart = &NotesAtTheNextStart;
        ExpectNothingLost(DataDir(), op);
    }
    ClearLeftovers(folders);
}

TEST(BackupSweep, ALocalRestoreSkippingAndReplacing) {
    const std::wstring archive = ExeDir() + L"restore_me.zip";
    {
        MakeData();
        BackupCapture quiet;
        ASSERT_TRUE(BackupToLocalPath(nullptr, archive));
    }
    const std::set<std::wstring> folders = ExeFolders();
    for (const int choice : {kMbSkip, kMbReplace})
        for (const bool once : {true, false}) {
            SweepOperation op;
            op.name = std::wstring(choice == kMbSkip ? L"local restore, skip" : L"local restore, replace") +
                      (once ? L", one fault" : L", failing disk");
            op.fault_once = once;
            op.setup = [&] {
                ClearLeftovers(folders);
                MakeData();
                // The live notes differ from the backup: a replace has something to overwrite.
                WriteAll(DataDir() + L"NoteItems\\20260101_00\\20260101_00.xml",
                         "<MerlaItem>\r\n<ID>8</ID>\r\n</MerlaItem>\r\n");
                WriteAll(DataDir() + L"NoteItems\\20260101_00\\live_only.png", "png");
            };
            op.run = [&] {
                StandInMain main;
                main.merge = true;
                BackupCapture boxes({choice, kMbYes});
                return RestoreFromArchive(nullptr, archive) == RestoreResult::kMerged;
            };
            op.check = [&, once] {
                return once ? LeftBesideTheProgram(folders) : std::vector<std::string>{};
            };
            op.stamped_names = true;
            op.restart = &NotesAtTheNextStart;
            const std::string name(op.name.begin(), op.name.end());
            ExpectNothingLost(DataDir(), op);
        }
    ClearLeftovers(folders);
}
