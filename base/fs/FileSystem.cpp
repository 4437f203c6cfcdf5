#include "base/fs/FileSystem.h"

#include <atomic>

namespace Fs {
namespace {

// Shared by every thread: the reminder and mail threads write files too.
std::atomic<int> g_calls{0};
std::atomic<int> g_fail_at{0}; // 0: no fault set
std::atomic<DWORD> g_error{0};
std::atomic<bool> g_only_once{false};
std::atomic<bool> g_reached{false};

// Counts the call; true when it is to fail, with the error set.
bool Faulted() {
    const int n = g_calls.fetch_add(1) + 1;
    const int at = g_fail_at.load();
    if (at <= 0 || n < at || (g_only_once.load() && n != at))
        return false;
    g_reached = true;
    SetLastError(g_error.load());
    return true;
}

} // namespace

HANDLE CreateForWrite(const std::wstring& path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    if (Faulted())
        return INVALID_HANDLE_VALUE;
    return ::CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
}

bool Write(HANDLE file, const void* data, DWORD size, DWORD* written) {
    DWORD ignored = 0;
    DWORD* out = written ? written : &ignored;
    *out = 0;
    if (Faulted())
        return false;
    return WriteFile(file, data, size, out, nullptr) != FALSE;
}

bool Flush(HANDLE file) {
    if (Faulted())
        return false;
    return FlushFileBuffers(file) != FALSE;
}

bool SetEnd(HANDLE file) {
    if (Faulted())
        return false;
    return SetEndOfFile(file) != FALSE;
}

bool Copy(const std::wstring& from, const std::wstring& to, bool overwrite) {
    if (Faulted())
        return false;
    return ::CopyFileW(from.c_str(), to.c_str(), overwrite ? FALSE : TRUE) != FALSE;
}

bool Move(const std::wstring& from, const std::wstring& to, DWORD flags) {
    if (Faulted())
        return false;
    return ::MoveFileExW(from.c_str(), to.c_str(), flags) != FALSE;
}

bool Delete(const std::wstring& path) {
    if (Faulted())
        return false;
    return ::DeleteFileW(path.c_str()) != FALSE;
}

bool CreateFolder(const std::wstring& path) {
    if (Faulted())
        return false;
    return ::CreateDirectoryW(path.c_str(), nullptr) != FALSE;
}

bool RemoveFolder(const std::wstring& path) {
    if (Faulted())
        return false;
    return ::RemoveDirectoryW(path.c_str()) != FALSE;
}

bool SetAttributes(const std::wstring& path, DWORD attributes) {
    if (Faulted())
        return false;
    return SetFileAttributesW(path.c_str(), attributes) != FALSE;
}

void FailAt(int nth, DWORD error, bool only_once) {
    g_calls = 0;
    g_reached = false;
    g_error = error;
    g_only_once = only_once;
    g_fail_at = nth;
}

void ClearFaults() {
    g_fail_at = 0;
    g_calls = 0;
    g_reached = false;
}

int ChangingCalls() {
    return g_calls.load();
}

bool FaultReached() {
    return g_reached.load();
}

} // namespace Fs
