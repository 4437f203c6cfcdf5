// The file-system seam: the platform's own error reaches the caller, and a test can fail any
// changing call once or from then on.
#include "base/fs/FileSystem.h"

#include "base/AppPaths.h"
#include "base/xml/FileBytes.h"

#include <gtest/gtest.h>

TEST(FileSystemSeam, ThePlatformsErrorAndTheFaultsATestSets) {
    const std::wstring dir = ExeDir() + L"seam\\";
    ASSERT_TRUE(Fs::CreateFolder(dir));
    EXPECT_FALSE(Fs::Delete(dir + L"missing.txt"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());

    // Only the second call fails, with the error asked for: the write after the create.
    Fs::FailAt(2, ERROR_SHARING_VIOLATION, true);
    EXPECT_FALSE(WriteFileAtomic(dir + L"a.txt", "zero"));
    EXPECT_TRUE(Fs::FaultReached());
    EXPECT_FALSE(FileExists(dir + L"a.txt"));
    EXPECT_TRUE(WriteFileAtomic(dir + L"a.txt", "one"));
    Fs::FailAt(1, ERROR_SHARING_VIOLATION, true);
    EXPECT_FALSE(Fs::Copy(dir + L"a.txt", dir + L"b.txt", true));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
    EXPECT_TRUE(Fs::Copy(dir + L"a.txt", dir + L"b.txt", true));
    EXPECT_EQ(2, Fs::ChangingCalls());

    // From the third call on, every one fails: a full disk.
    Fs::FailAt(3, ERROR_DISK_FULL);
    EXPECT_TRUE(Fs::Delete(dir + L"b.txt"));
    EXPECT_TRUE(Fs::Copy(dir + L"a.txt", dir + L"c.txt", true));
    EXPECT_FALSE(Fs::Delete(dir + L"c.txt"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_DISK_FULL), GetLastError());
    EXPECT_FALSE(WriteFileAtomic(dir + L"a.txt", "two"));
    EXPECT_TRUE(Fs::FaultReached());
    Fs::ClearFaults();
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(dir + L"a.txt", bytes));
    EXPECT_EQ("one", bytes) << "a failed write leaves the old file whole";
    EXPECT_TRUE(Fs::Delete(dir + L"c.txt"));
}
