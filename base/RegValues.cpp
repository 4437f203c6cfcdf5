#include "base/RegValues.h"

#include "base/RegKey.h"

#include <atomic>
#include <vector>

namespace RegValues {

namespace {

// The largest string value accepted, in characters. A bigger value reads as missing rather than
// being allocated.
constexpr DWORD kMaxValueChars = 32767;

// Atomic, so the test switch can be flipped from a different thread than the one writing.
std::atomic<bool> g_deny_machine{false};

bool Denied(HKEY root) {
    if (root == HKEY_LOCAL_MACHINE && g_deny_machine.load()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return true;
    }
    return false;
}

} // namespace

bool Read(HKEY root, const wchar_t* key, const wchar_t* name, std::wstring& value) {
    DWORD type = 0, bytes = 0;
    // This first call passes no buffer and only learns the size in bytes, terminator included.
    if (RegGetValueW(root, key, name, RRF_RT_REG_SZ, &type, nullptr, &bytes) != ERROR_SUCCESS ||
        bytes > (kMaxValueChars + 1) * sizeof(wchar_t))
        return false;
    // The extra zeroed character guarantees a terminator before value is assigned from buf.data().
    // A value that grows between the two calls makes the second call fail, so Read answers false.
    std::vector<wchar_t> buf(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(buf.size() * sizeof(wchar_t));
    if (RegGetValueW(root, key, name, RRF_RT_REG_SZ, &type, buf.data(), &bytes) != ERROR_SUCCESS)
        return false;
    value = buf.data();
    return true;
}

bool ReadUserOrMachine(const wchar_t* key, const wchar_t* name, std::wstring& value, HKEY* from) {
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        if (Read(root, key, name, value)) {
            if (from)
                *from = root;
            return true;
        }
    }
    return false;
}

bool Write(HKEY root, const wchar_t* key, const wchar_t* name, const std::wstring& value) {
    if (Denied(root))
        return false;
    RegKey k;
    if (RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, k.out(), nullptr) != ERROR_SUCCESS)
        return false;
    const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(k.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes) ==
           ERROR_SUCCESS;
}

bool Delete(HKEY root, const wchar_t* key, const wchar_t* name) {
    DWORD bytes = 0;
    // A value that is already missing counts as deleted before the deny check runs, so it succeeds
    // even when the test switch is on.
    if (RegGetValueW(root, key, name, RRF_RT_ANY, nullptr, nullptr, &bytes) != ERROR_SUCCESS)
        return true;
    if (Denied(root))
        return false;
    const LSTATUS status = RegDeleteKeyValueW(root, key, name);
    // Not-found covers a value removed between the check and the delete.
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

void DenyMachineWrites(bool deny) {
    g_deny_machine.store(deny);
}

} // namespace RegValues
