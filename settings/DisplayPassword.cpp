/*
 * Reads and writes the encrypted display password in the system configuration and checks that a
 * stored value decrypts and re-encrypts to itself. It turns stored and typed passwords into MD5
 * hex strings of their ANSI bytes, so the two can be compared. A process-wide atomic flag records
 * whether the password was entered during this run.
 */
#include "settings/DisplayPassword.h"

#include "base/SysConfig.h"
#include "settings/Md5.h"
#include "settings/TextCipher.h"
#include "base/xml/Encoding.h"

#include <windows.h>

#include <atomic>

namespace {

constexpr wchar_t kKey[] = L"EncryptPwd";

// The password's bytes in the ANSI code page; lossy when some character had no place in it.
std::string AnsiBytes(const std::wstring& text, bool* lossy = nullptr) {
    return WideToCodePage(CP_ACP, text, lossy);
}

} // namespace

std::wstring GetEncryptPwd() {
    std::wstring value;
    SysConfig::ReadText(kKey, value);
    return value;
}

bool SetEncryptPwd(const std::wstring& encrypted) {
    return SysConfig::WriteText(kKey, encrypted);
}

namespace {
std::atomic<bool> g_entered{false};
} // namespace

bool DisplayPasswordEnteredThisRun() {
    return g_entered.load();
}

void NoteDisplayPasswordEntered() {
    g_entered = true;
}

bool StoredPasswordIsValid(const std::wstring& stored) {
    const std::wstring password = DecryptText(stored);
    // Valid when the decrypted text is non-empty and re-encrypting it gives the stored text,
    // either compared with ASCII case ignored or, in the old form, exactly.
    return !password.empty() && (AsciiLower(EncryptText(password)) == AsciiLower(stored) ||
                                 EncryptTextOldForm(password) == stored);
}

std::string DisplayPasswordHash() {
    const std::wstring stored = GetEncryptPwd();
    if (stored.empty() || !StoredPasswordIsValid(stored))
        return {};
    return Md5Hex(AnsiBytes(DecryptText(stored)));
}

std::wstring NormalizePassword(const std::wstring& typed) {
    // Only the space character is trimmed, not tabs: "  Abc " becomes "abc", and a string of
    // spaces becomes empty.
    const size_t first = typed.find_first_not_of(L' ');
    if (first == std::wstring::npos)
        return {};
    const size_t last = typed.find_last_not_of(L' ');
    return AsciiLower(std::wstring_view(typed).substr(first, last - first + 1));
}

std::string TypedPasswordHash(const std::wstring& typed) {
    const std::wstring password = NormalizePassword(typed);
    bool lossy = false;
    const std::string bytes = AnsiBytes(password, &lossy);
    if (password.empty() || lossy)
        return {};
    return Md5Hex(bytes);
}

bool IsKeepablePassword(const std::wstring& password) {
    bool lossy = false;
    // Converted only for its lossy flag; the bytes are discarded.
    AnsiBytes(password, &lossy);
    return !password.empty() && !lossy && DecryptText(EncryptText(password)) == password;
}
