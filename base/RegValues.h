#pragma once
// String values of this program in the registry. They are per user, under HKEY_CURRENT_USER: the
// program installs without elevation, and an ordinary user cannot write HKEY_LOCAL_MACHINE. Older
// versions wrote there, so those values are still read when the user has none.
#include <windows.h>

#include <string>

namespace RegValues {

// The value under root; false when missing or not a string.
bool Read(HKEY root, const wchar_t* key, const wchar_t* name, std::wstring& value);
// The user's value, else the machine-wide one; from (when given) tells which root held it.
bool ReadUserOrMachine(const wchar_t* key, const wchar_t* name, std::wstring& value, HKEY* from = nullptr);
// Writes a REG_SZ with its terminator, creating the key.
bool Write(HKEY root, const wchar_t* key, const wchar_t* name, const std::wstring& value);
// True when the value is gone afterwards (also when it was never there).
bool Delete(HKEY root, const wchar_t* key, const wchar_t* name);

// Test switch: writes and deletions under HKEY_LOCAL_MACHINE fail with ERROR_ACCESS_DENIED, as they
// do for a user without elevation (Wine runs every program as an administrator).
void DenyMachineWrites(bool deny);

} // namespace RegValues
