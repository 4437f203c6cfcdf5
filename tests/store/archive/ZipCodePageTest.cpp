// Backups made and restored where the ANSI code page is 1252.
#include <gtest/gtest.h>

#include <windows.h>

#include <minizip/zip.h>

#include "base/AppPaths.h"
#include "base/DirUtils.h"
#include "store/ZipFolders.h"
#include "tests/store/TestFiles.h"

// A note folder and its group element both use names outside ASCII; the note is zipped, removed
// and restored, and its bytes must come back unchanged.
TEST(ZipCodePage1252, GroupNamedInChineseSurvivesBackupAndRestore) {
    // Names outside the ANSI code page only put the archive code to the test under code page 1252;
    // on any other page the test stops here.
    ASSERT_EQ(GetACP(), 1252u);
    const std::wstring scratch = ExeDir() + L"scratch\\";
    const std::wstring note = scratch + L"NoteData\\NoteItems2\\工作\\n1\\";
    ASSERT_TRUE(EnsureFolderPath(note));
    WriteAll(note + L"n1.xml", "<MerlaItem>\r\n<group>\xE5\xB7\xA5\xE4\xBD\x9C</group>\r\n</MerlaItem>\r\n");
    ASSERT_TRUE(ZipFolderBeside(scratch + L"NoteData\\"));
    // The original tree is removed so the file read back can only come from the archive.
    DeleteTree(scratch + L"NoteData\\");
    ASSERT_TRUE(ExtractArchiveTo(scratch, scratch + L"NoteData.zip"));
    EXPECT_EQ(ReadAll(note + L"n1.xml"),
              "<MerlaItem>\r\n<group>\xE5\xB7\xA5\xE4\xBD\x9C</group>\r\n</MerlaItem>\r\n");
}

// The archive is built directly with minizip, its entry name given as raw narrow bytes with
// backslash separators, and the path expected on disk shows how extraction must read such a name.
TEST(ZipCodePage1252, ArchivesOfEarlierVersionsUseTheAnsiCodePage) {
    const std::wstring archive = ExeDir() + L"old.zip";
    zipFile zf = zipOpen("old.zip", APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip(zf, "NoteData\\caf\xE9\\a.txt", &info, nullptr, 0, nullptr, 0, nullptr,
                                  Z_DEFLATED, Z_DEFAULT_COMPRESSION),
              ZIP_OK);
    // The entry holds the single byte "A", which the final read must return.
    zipWriteInFileInZip(zf, "A", 1);
    zipCloseFileInZip(zf);
    zipClose(zf, nullptr);
    ASSERT_TRUE(ExtractArchiveTo(ExeDir() + L"out", archive));
    EXPECT_EQ(ReadAll(ExeDir() + L"out\\NoteData\\café\\a.txt"), "A");
}
