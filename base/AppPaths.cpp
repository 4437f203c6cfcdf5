/*
 * Builds paths beside the executable. Most functions append a subfolder to ExeDir or DataDir and
 * pass it through Ensure, which creates that last level when it is missing. The file paths at the
 * end are only built, never created.
 */
#include "base/AppPaths.h"

#include "base/fs/FileSystem.h"

#include <windows.h>
#include <shlwapi.h>

#include <direct.h>

namespace {

std::wstring Ensure(std::wstring folder) {
    // The creation result is not checked; the path is returned either way.
    if (!PathFileExistsW(folder.c_str()))
        Fs::CreateFolder(folder);
    return folder;
}

} // namespace

const std::wstring& ExeDir() {
    static const std::wstring dir = [] {
        wchar_t buf[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, buf, MAX_PATH);
        std::wstring path(buf);
        // rfind + 1 keeps the trailing backslash; with no backslash, npos + 1 wraps to 0 and the
        // result is empty.
        return path.substr(0, path.rfind(L'\\') + 1);
    }();
    return dir;
}

std::wstring DataDir() {
    return Ensure(ExeDir() + L"NoteData\\");
}
std::wstring NoteItemsDir() {
    return Ensure(DataDir() + DataFolder::kNoteItems);
}
std::wstring GroupItemsDir() {
    return Ensure(DataDir() + DataFolder::kGroupItems);
}

std::wstring NoteFolder(const std::wstring& name, const std::wstring& base) {
    // An empty base means the default group's NoteItemsDir.
    return Ensure((base.empty() ? NoteItemsDir() : base) + name + L"\\");
}

std::wstring TplsDir() {
    return Ensure(DataDir() + DataFolder::kTpls);
}
bool TplsDirExists() {
    return PathIsDirectoryW((DataDir() + DataFolder::kTpls).c_str()) != FALSE;
}
std::wstring GroupTplsDir() {
    return Ensure(DataDir() + DataFolder::kGroupTpls);
}

std::wstring TplFolder(const std::wstring& name) {
    std::wstring folder = Ensure(TplsDir() + name + L"\\");
    // Existence is checked after Ensure, so a failed creation gives an empty string.
    return PathFileExistsW(folder.c_str()) ? folder : std::wstring();
}

std::wstring GroupTplFolder(const std::wstring& group, const std::wstring& name) {
    // The inner Ensure makes the group folder first, since Ensure creates only one level.
    return Ensure(Ensure(GroupTplsDir() + group + L"\\") + name + L"\\");
}

std::wstring TplRecycleDir() {
    return Ensure(DataDir() + DataFolder::kTplRecycle);
}
std::wstring RecycleDir() {
    return Ensure(DataDir() + DataFolder::kRecycle);
}
std::wstring CapNoteDir() {
    return Ensure(DataDir() + L"CapNote\\");
}
std::wstring NormalSetDir() {
    return Ensure(ExeDir() + L"NormalSet\\");
}
std::wstring BackupDir() {
    return Ensure(ExeDir() + L"kivpad_backup\\");
}
std::wstring TempImageDir() {
    return Ensure(ExeDir() + L"_temp_kivpad_image_path\\");
}
std::wstring ResDir() {
    return Ensure(ExeDir() + L"sysres\\");
}

std::wstring RowIconDir(const std::wstring& set) {
    // An empty set name uses "default".
    return Ensure(Ensure(ExeDir() + L"merla_reicon\\") + (set.empty() ? L"default" : set) + L"\\");
}

std::wstring DownloadDir() {
    return Ensure(ExeDir() + L"download\\");
}
std::wstring SysConfigPath() {
    // Only the path; the file is not created here.
    return ExeDir() + L"sysconfig.xml";
}
std::wstring CustomColorPath() {
    return DataDir() + L"customcolor.xml";
}
std::wstring LogPath() {
    return ExeDir() + L"kivpad_log.txt";
}
