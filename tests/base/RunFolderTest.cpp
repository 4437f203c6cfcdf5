// The remembered run folder as an ordinary user has it: writes under HKEY_LOCAL_MACHINE are denied
// (Wine runs every program as an administrator, so the registry helper is told to refuse them).
#include "base/AppPaths.h"
#include "base/DirUtils.h"
#include "base/MessageBoxBits.h"
#include "base/RegValues.h"
#include "base/RunFolder.h"
#include "base/xml/Encoding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace {

const wchar_t kAskCopy[] = L"发现之前的安装目录，是否拷贝之前的数据到当前目录下？";

std::wstring Stored(HKEY root) {
    std::wstring value;
    return RegValues::Read(root, kRunFolderKey, kRunFolderValue, value) ? value : L"<missing>";
}

void Put(HKEY root, const std::wstring& value) {
    if (value == L"<missing>") {
        RegDeleteKeyValueW(root, kRunFolderKey, kRunFolderValue);
        return;
    }
    HKEY key;
    ASSERT_EQ(RegCreateKeyW(root, kRunFolderKey, &key), ERROR_SUCCESS);
    RegSetValueExW(key, kRunFolderValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

// Both values as they were before, and machine writes allowed again.
class AsOrdinaryUser : public testing::Test {
protected:
    void SetUp() override {
        user_ = Stored(HKEY_CURRENT_USER);
        machine_ = Stored(HKEY_LOCAL_MACHINE);
        RegValues::DenyMachineWrites(true);
    }
    void TearDown() override {
        RegValues::DenyMachineWrites(false);
        Put(HKEY_CURRENT_USER, user_);
        Put(HKEY_LOCAL_MACHINE, machine_);
    }

private:
    std::wstring user_, machine_;
};

} // namespace

TEST_F(AsOrdinaryUser, AMovedOlderInstallationStillOffersItsNotesAndTheFolderIsRememberedPerUser) {
    const std::wstring old = ExeDir() + L"old\\";
    EnsureFolder(old);
    EnsureFolder(old + L"NoteData\\");
    EnsureFolder(old + L"NoteData\\NoteItems\\");
    EnsureFolder(old + L"NoteData\\NoteItems\\n1\\");
    FILE* f = _wfopen((old + L"NoteData\\NoteItems\\n1\\n1.xml").c_str(), L"wb");
    ASSERT_NE(f, nullptr);
    fputs("<MerlaItem/>", f);
    fclose(f);
    // An older version kept the folder machine-wide only.
    Put(HKEY_CURRENT_USER, L"<missing>");
    Put(HKEY_LOCAL_MACHINE, AsciiLower(old));

    std::vector<std::wstring> asked;
    const AskUser yes = [&](const std::wstring& text, int) {
        asked.push_back(text);
        return static_cast<int>(kMbYes);
    };
    ResolveDataFolder(yes);
    EXPECT_EQ(asked, std::vector<std::wstring>{kAskCopy});
    EXPECT_NE(GetFileAttributesW((DataDir() + L"NoteItems\\n1\\n1.xml").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Stored(HKEY_CURRENT_USER), AsciiLower(ExeDir()));
    EXPECT_EQ(Stored(HKEY_LOCAL_MACHINE), AsciiLower(old)) << "nothing is written machine-wide";

    asked.clear();
    ResolveDataFolder(yes);
    EXPECT_TRUE(asked.empty()) << "the next start finds its own folder";

    // A first start ever remembers the folder for this user alone.
    Put(HKEY_CURRENT_USER, L"<missing>");
    Put(HKEY_LOCAL_MACHINE, L"<missing>");
    ResolveDataFolder(yes);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(Stored(HKEY_CURRENT_USER), AsciiLower(ExeDir()));
    EXPECT_EQ(Stored(HKEY_LOCAL_MACHINE), L"<missing>");
}
