#pragma once
// The authentication tag a mailed backup carries: HMAC-SHA256 over the archive file, keyed by
// PBKDF2-HMAC-SHA256 of the account's password with the account name (lower-cased) as salt. Only
// someone who knows the password can make a tag that verifies. Platform-free apart from the file.
#include <string>

// "v1-" and 64 hexadecimal digits; empty when the file cannot be read.
std::wstring MakeBackupTag(const std::wstring& account, const std::wstring& password,
                           const std::wstring& archive_path);
// False for a missing, malformed or non-matching tag (a foreign sender, or a changed password).
bool VerifyBackupTag(const std::wstring& account, const std::wstring& password,
                     const std::wstring& archive_path, const std::wstring& tag);
