/*
 * Wraps each Win32 call that changes files or folders behind one shared fault counter, so a test
 * can make the Nth changing call fail with a chosen error. Each wrapper first asks Faulted, which
 * counts the call and, once the count reaches the fail point, sets the last error so the wrapper
 * returns false or INVALID_HANDLE_VALUE without touching the disk. Calls that name a path and
 * reach the platform then pass through Seen, which reports them to an optional watcher. The state
 * is held in atomics because several threads make these calls.
 */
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
std::atomic<Watcher> g_watcher{nullptr};
std::atomic<void*> g_watch_context{nullptr};

// Counts the call; true when it is to fail, with the error set.
bool Faulted() {
    // fetch_add gives each call its own number across threads, 1 for the first call after FailAt.
    // E.g. FailAt(3, e) lets calls 1 and 2 through and fails 3, 4 and so on; with only_once, only
    // call 3 fails.
    const int n = g_calls.fetch_add(1) + 1;
    const int at = g_fail_at.load();
    if (at <= 0 || n < at || (g_only_once.load() && n != at))
        return false;
    g_reached = true;
    SetLastError(g_error.load());
    return true;
}

// Passes the call's result through once the watcher, if any, has seen it.
template <class Result> Result Seen(Call call, const std::wstring& path, Result result) {
    if (const Watcher watcher = g_watcher.load()) {
        // The watcher may change the last error, so it is saved first and restored afterwards,
        // leaving the wrapped call's error for its caller.
        const DWORD error = GetLastError();
        watcher(call, path, g_watch_context.load());
        SetLastError(error);
    }
    return result;
}

} // namespace

HANDLE CreateForWrite(const std::wstring& path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    if (Faulted())
        return INVALID_HANDLE_VALUE;
    return Seen(Call::CreateForWrite, path,
                ::CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr));
}

bool Write(HANDLE file, const void* data, DWORD size, DWORD* written) {
    DWORD ignored = 0;
    // written may be null, and then the count lands in a local; it is zeroed first so a faulted
    // write reports 0 bytes.
    DWORD* out = written ? written : &ignored;
    *out = 0;
    if (Faulted())
        return false;
    // Write, Flush and SetEnd take a handle, not a path, so they are counted but never reported to
    // the watcher.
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
    // CopyFileW's third argument means fail if the target exists, the inverse of overwrite.
    return Seen(Call::Copy, to, ::CopyFileW(from.c_str(), to.c_str(), overwrite ? FALSE : TRUE) != FALSE);
}

bool Move(const std::wstring& from, const std::wstring& to, DWORD flags) {
    if (Faulted())
        return false;
    return Seen(Call::Move, to, ::MoveFileExW(from.c_str(), to.c_str(), flags) != FALSE);
}

bool Delete(const std::wstring& path) {
    if (Faulted())
        return false;
    return Seen(Call::Delete, path, ::DeleteFileW(path.c_str()) != FALSE);
}

bool CreateFolder(const std::wstring& path) {
    if (Faulted())
        return false;
    return Seen(Call::CreateFolder, path, ::CreateDirectoryW(path.c_str(), nullptr) != FALSE);
}

bool RemoveFolder(const std::wstring& path) {
    if (Faulted())
        return false;
    return Seen(Call::RemoveFolder, path, ::RemoveDirectoryW(path.c_str()) != FALSE);
}

bool SetAttributes(const std::wstring& path, DWORD attributes) {
    if (Faulted())
        return false;
    return Seen(Call::SetAttributes, path, SetFileAttributesW(path.c_str(), attributes) != FALSE);
}

void FailAt(int nth, DWORD error, bool only_once) {
    // The count is reset before the new fail point is stored, so the Nth call is counted from
    // here.
    g_calls = 0;
    g_reached = false;
    g_error = error;
    g_only_once = only_once;
    g_fail_at = nth;
}

void ClearFaults() {
    // A fail point of zero turns faults off; the stored error and only_once stay but go unused
    // until the next FailAt.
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

void Watch(Watcher watcher, void* context) {
    // The context is stored before the watcher, so a thread that loads the new watcher also loads
    // its context.
    g_watch_context = context;
    g_watcher = watcher;
}

} // namespace Fs
