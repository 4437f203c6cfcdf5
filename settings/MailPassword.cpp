#include "settings/MailPassword.h"

#include "settings/TextCipher.h"

#include <windows.h>

#include <dpapi.h>

#include <string_view>
#include <vector>

namespace {

constexpr wchar_t kHexDigits[] = L"0123456789abcdef";
constexpr int kHexPerByte = 2;
// Keeps our blobs apart from other programs' data of the same user.
constexpr char kEntropy[] = "Velin mail password";

DATA_BLOB EntropyBlob() {
    DATA_BLOB blob{};
    blob.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(kEntropy));
    blob.cbData = sizeof(kEntropy) - 1;
    return blob;
}

// Owner of the memory CryptProtectData and CryptUnprotectData hand back.
class LocalBlob {
public:
    LocalBlob() = default;
    ~LocalBlob() {
        if (blob.pbData) {
            SecureZeroMemory(blob.pbData, blob.cbData);
            LocalFree(blob.pbData);
        }
    }
    LocalBlob(const LocalBlob&) = delete;
    LocalBlob& operator=(const LocalBlob&) = delete;
    DATA_BLOB blob{};
};

int HexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

bool FromHex(std::wstring_view hex, std::vector<BYTE>& out) {
    if (hex.empty() || hex.size() % kHexPerByte != 0)
        return false;
    out.resize(hex.size() / kHexPerByte);
    for (size_t i = 0; i < hex.size(); i += kHexPerByte) {
        const int high = HexValue(hex[i]), low = HexValue(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        out[i / kHexPerByte] = static_cast<BYTE>(high << 4 | low);
    }
    return true;
}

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
    std::wstring stored(kProtectedMarker);
    for (DWORD i = 0; i < out.blob.cbData; ++i) {
        stored += kHexDigits[out.blob.pbData[i] >> 4];
        stored += kHexDigits[out.blob.pbData[i] & 0xF];
    }
    return stored;
}

std::wstring ReadMailPassword(const std::wstring& stored) {
    const std::wstring_view marker(kProtectedMarker);
    if (!std::wstring_view(stored).starts_with(marker))
        return stored.empty() ? std::wstring() : DecryptText(stored);
    std::vector<BYTE> bytes;
    if (!FromHex(std::wstring_view(stored).substr(marker.size()), bytes))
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
