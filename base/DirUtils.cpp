/*
 * Folder helpers built on FindHandle searches and the Fs calls. DeleteTree and CopyTree recurse
 * into subfolders. Paths are given a trailing separator with WithSlash before "*.*" is appended.
 */
#include "base/DirUtils.h"

#include "base/fs/FileSystem.h"

#include <windows.h>

#include <direct.h>

#include "base/xml/FindHandle.h"

namespace {

// An empty path stays empty, and a path ending in either separator is left as it is.
std::wstring WithSlash(std::wstring folder) {
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/')
        folder += L'\\';
    return folder;
}

} // namespace

bool FolderExists(const std::wstring& path) {
    FindHandle find(path + L"\\*");
    return find.ok();
}

bool EnsureFolder(const std::wstring& folder) {
    std::wstring f = folder;
    // Trailing separators are removed before the path is passed to GetFileAttributesW and
    // Fs::CreateFolder.
    while (!f.empty() && (f.back() == L'\\' || f.back() == L'/'))
        f.pop_back();
    DWORD attr = GetFileAttributesW(f.c_str());
    if (attr != INVALID_FILE_ATTRIBUTES)
        return attr & FILE_ATTRIBUTE_DIRECTORY;
    Fs::CreateFolder(f);
    attr = GetFileAttributesW(f.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool DeleteTree(const std::wstring& folder) {
    const std::wstring base = WithSlash(folder);
    {
        FindHandle find(base + L"*.*");
        if (find.ok()) {
            do {
                const auto& d = find.data();
                if (find.IsDots())
                    continue;
                std::wstring path = base + d.cFileName;
                if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    DeleteTree(path + L"\\");
                } else {
                    // The read-only attribute is cleared so that the delete can succeed.
                    if (d.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
                        Fs::SetAttributes(path, FILE_ATTRIBUTE_NORMAL);
                    Fs::Delete(path);
                }
            } while (find.next());
        }
    }
    std::wstring dir = base;
    dir.pop_back();
    // A folder that is already gone counts as deleted.
    return Fs::RemoveFolder(dir) || GetLastError() == ERROR_FILE_NOT_FOUND ||
           GetLastError() == ERROR_PATH_NOT_FOUND;
}

std::vector<std::wstring> ListEntries(const std::wstring& folder) {
    std::vector<std::wstring> names;
    FindHandle find(WithSlash(folder) + L"*.*");
    if (!find.ok())
        return names;
    do {
        // Both file and folder names are returned, without "." and "..".
        if (!find.IsDots())
            names.emplace_back(find.data().cFileName);
    } while (find.next());
    return names;
}

bool CopyTree(const std::wstring& from, const std::wstring& to, bool overwrite) {
    const std::wstring src = WithSlash(from), dst = WithSlash(to);
    if (!EnsureFolder(dst))
        return false;
    FindHandle find(src + L"*.*");
    // When the search finds nothing, the copy succeeds only if the source folder exists.
    if (!find.ok())
        return FolderExists(src.substr(0, src.size() - 1));
    bool all = true;
    do {
        const auto& d = find.data();
        if (find.IsDots())
            continue;
        std::wstring s = src + d.cFileName, t = dst + d.cFileName;
        if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // The recursive call comes first, so every subfolder is copied even after an earlier
            // failure.
            all = CopyTree(s + L"\\", t + L"\\", overwrite) && all;
        } else if (!Fs::Copy(s, t, overwrite)) {
            // An existing file kept on purpose is not a failure.
            all = (!overwrite && GetLastError() == ERROR_FILE_EXISTS) && all;
        }
    } while (find.next());
    return all;
}
