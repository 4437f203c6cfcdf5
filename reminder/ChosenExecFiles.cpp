/*
 * Keeps a per-user registry record under kKey in HKEY_CURRENT_USER of executable paths the user
 * has chosen, as one DWORD value of 1 per path. Values are named by the lowercased path, so
 * spellings that differ only in case share one entry.
 */
#include "reminder/ChosenExecFiles.h"

#include "base/RegKey.h"

#include <windows.h>

namespace {

// Paths on Windows compare without case; the value name is the lower-case full path.
std::wstring ValueName(const std::wstring& path) {
    std::wstring name = path;
    // CharLowerBuffW lowers the copy in place; an empty path is returned unchanged.
    if (!name.empty())
        CharLowerBuffW(name.data(), static_cast<DWORD>(name.size()));
    return name;
}

} // namespace

bool ChosenExecFiles::Remember(const std::wstring& path) {
    if (path.empty())
        return false;
    RegKey key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.out(), nullptr) !=
        ERROR_SUCCESS)
        return false;
    const DWORD one = 1;
    return RegSetValueExW(key.get(), ValueName(path).c_str(), 0, REG_DWORD,
                          reinterpret_cast<const BYTE*>(&one), sizeof(one)) == ERROR_SUCCESS;
}

bool ChosenExecFiles::IsChosen(const std::wstring& path) {
    if (path.empty())
        return false;
    RegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_QUERY_VALUE, key.out()) != ERROR_SUCCESS)
        return false;
    DWORD value = 0, size = sizeof(value), type = 0;
    // A value of another type or another number, for example a string or a DWORD 0, counts as not
    // chosen.
    return RegQueryValueExW(key.get(), ValueName(path).c_str(), nullptr, &type,
                            reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
           type == REG_DWORD && value == 1;
}

bool ChosenExecFiles::Forget(const std::wstring& path) {
    RegKey key;
    // A missing key means nothing is remembered, so forgetting succeeds; a missing value counts as
    // success too.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_SET_VALUE, key.out()) != ERROR_SUCCESS)
        return true;
    const LSTATUS status = RegDeleteValueW(key.get(), ValueName(path).c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}
