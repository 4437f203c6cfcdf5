#pragma once
// The mail password at rest ("mailpwd"): protected for the Windows user who saved it
// (CryptProtectData) and kept as kProtectedMarker followed by the hexadecimal protected bytes.
// Values in the stored text form of earlier versions (EncryptText) are still read; the next save
// rewrites them in this form.
#include <string>

inline constexpr wchar_t kProtectedMarker[] = L"~dpapi~";

// Empty stays empty. Falls back to EncryptText when the platform refuses to protect.
std::wstring ProtectMailPassword(const std::wstring& password);
// Empty when a protected value cannot be opened (another user, another machine).
std::wstring ReadMailPassword(const std::wstring& stored);
