/*
 * Stores the mail password with DPAPI, bound to the current Windows user plus a fixed entropy, as
 * a marker followed by hex text. If DPAPI fails, the password is stored through EncryptText
 * without the marker. ReadMailPassword uses that marker to choose between DPAPI and DecryptText.
 */
#include "settings/MailPassword.h"

#include "settings/TextCipher.h"

#include <windows.h>

#include <dpapi.h>

#include <string_view>
#include <vector>

namespace {

// Keeps our blobs apart from other programs' data of the same user.
constexpr char kEntropy[] = "Velin mail password";

DATA_BLOB EntropyBlob() {
    DATA_BLOB blob{};
    blob.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(kEntropy));
    // The terminating null is left out of the entropy.
    blob.cbData = sizeof(kEntropy) - 1;
    return blob;
}

// Owner of the memory CryptProtectData and CryptUnprotectData hand back.
class LocalBlob {
public:
    LocalBlob() = default;
    ~LocalBlob() {
        if (blob.pbData) {
            // Zeroed before freeing, so the plaintext password does not stay in freed memory.
            SecureZeroMemory(blob.pbData, blob.cbData);
            LocalFree(blob.pbData);
        }
    }
    LocalBlob(const LocalBlob&) = delete;
    LocalBlob& operator=(const LocalBlob&) = delete;
    DATA_BLOB blob{};
};

} // namespace

std::wstring ProtectMailPassword(const std::wstring& password) {
    if (password.empty())
        return {};
    DATA_BLOB in{};
    in.pbData = reinterpret_cast<BYTE*>(const_cast<wchar_t*>(password.data()));
    in.cbData = static_cast<DWORD>(password.size() * sizeof(wchar_t));
    DATA_BLOB entropy = EntropyBlob();
    LocalBlob out;
    if (!CryptProtectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob))
        return EncryptText(password);
    return std::wstring(kProtectedMarker) + HexText(out.blob.pbData, out.blob.cbData);
}

std::wstring ReadMailPassword(const std::wstring& stored) {
    const std::wstring_view marker(kProtectedMarker);
    if (!std::wstring_view(stored).starts_with(marker))
        return stored.empty() ? std::wstring() : DecryptText(stored);
    std::vector<uint8_t> bytes;
    if (!FromHexText(std::wstring_view(stored).substr(marker.size()), bytes))
        return {};
    DATA_BLOB in{};
    in.pbData = bytes.data();
    in.cbData = static_cast<DWORD>(bytes.size());
    DATA_BLOB entropy = EntropyBlob();
    LocalBlob out;
    if (!CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob) ||
        out.blob.cbData % sizeof(wchar_t) != 0)
        return {};
    return std::wstring(reinterpret_cast<const wchar_t*>(out.blob.pbData), out.blob.cbData / sizeof(wchar_t));
}
