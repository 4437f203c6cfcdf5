#include "settings/MerlaNewBackUpName.h"

#include "base/fs/FileSystem.h"

#include "base/AppPaths.h"
#include "settings/BackupTell.h"
#include "store/ZipNames.h"

#include <cwctype>
#include <iterator>

namespace {

constexpr wchar_t kTitle[] = L"新建邮箱备份";
constexpr wchar_t kCue[] = L"请输入新的备份名字！";
constexpr wchar_t kExists[] = L"存在相同的文件或者文件夹！";
constexpr wchar_t kIllegal[] = L"文件命名不合法！";
constexpr wchar_t kZip[] = L".zip";
constexpr size_t kZipLength = std::size(kZip) - 1;
constexpr size_t kShortestWithZip = kZipLength + 1;

// One file name inside BackupDir: no folders, no "..", no device, nothing Windows would shorten.
bool IsPlainFileName(const std::wstring& name) {
    return !name.empty() && name.find_first_of(L"\\/") == std::wstring::npos &&
           ZipNames::IsSafeRelative(name);
}

} // namespace

MerlaNewBackUpName::MerlaNewBackUpName() : MerlaNewName(kTitle, kHeight, kWidth) {
    SetObjectName(L"MerlaNewBackUpName");
    SetTitleIcon(L"Merla.png");
}

bool MerlaNewBackUpName::OnCreate() {
    const bool ok = MerlaNewName::OnCreate();
    edit_.SetCueText(kCue);
    return ok;
}

bool MerlaNewBackUpName::ValidateName() {
    entered_ = TrimSpaces(entered_);
    // The file checked is the file that will be mailed: "a.zip" typed stays "a.zip".
    const std::wstring archive = BackupArchiveName(entered_);
    const std::wstring path = BackupDir() + archive;
    if (!IsPlainFileName(entered_) || !IsPlainFileName(archive)) {
        TellBackup(handle_, kIllegal);
        return false;
    }
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        TellBackup(handle_, kExists);
        return false;
    }
    // The file system is the judge of a legal name: a folder of that name must be possible.
    if (!Fs::CreateFolder(path)) {
        TellBackup(handle_, kIllegal);
        return false;
    }
    Fs::RemoveFolder(path);
    return true;
}

std::wstring BackupArchiveName(const std::wstring& name) {
    if (name.size() >= kShortestWithZip) {
        std::wstring tail = name.substr(name.size() - kZipLength);
        for (wchar_t& c : tail)
            c = static_cast<wchar_t>(std::towlower(c));
        if (tail == kZip)
            return name;
    }
    return name + kZip;
}

std::wstring TrimSpaces(const std::wstring& text) {
    const size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos)
        return {};
    return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}
