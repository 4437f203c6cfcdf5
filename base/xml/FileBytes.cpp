/*
 * Reads files whole and replaces them by writing a uniquely named temporary beside the target,
 * flushing it, and then moving it over the target. A process-wide set guarded by a mutex holds the
 * names of temporaries being written. WritingTemp adds a name before the temporary is created and
 * removes it only once that temporary has been moved or deleted. RemoveStaleTemporaries deletes
 * leftovers under the same lock and skips every name still in the set.
 */
#include "base/xml/FileBytes.h"

#include "base/fs/FileSystem.h"

#include <windows.h>

#include "base/xml/FileHandle.h"
#include "base/xml/FindHandle.h"

#include <atomic>
#include <mutex>
#include <set>
#include <vector>

namespace {

constexpr int kReplaceAttempts = 40;
constexpr DWORD kReplaceRetryMs = 5;
constexpr wchar_t kTempMark[] = L".~tmp";

struct Writing {
    std::mutex lock;
    std::set<std::wstring> temps;
};

Writing& InFlight() {
    static Writing writing;
    return writing;
}

// Keeps the temporary's name known while the write runs.
class WritingTemp {
public:
    explicit WritingTemp(const std::wstring& temp) : temp_(temp) {
        std::lock_guard<std::mutex> guard(InFlight().lock);
        InFlight().temps.insert(temp_);
    }
    ~WritingTemp() {
        std::lock_guard<std::mutex> guard(InFlight().lock);
        InFlight().temps.erase(temp_);
    }

private:
    std::wstring temp_;
};

} // namespace

// Returns true with the bytes read. missing is set only when the open fails with file-not-found or
// path-not-found, so a locked file gives false with missing still false. Files larger than
// 0x7FFFFFFF bytes are refused.
bool ReadFileBytes(const std::wstring& path, std::string& out, bool* missing) {
    if (missing)
        *missing = false;
    FileHandle f(CreateFileW(path.c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) {
        const DWORD error = GetLastError();
        if (missing)
            *missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return false;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(f.get(), &size) || size.QuadPart > 0x7FFFFFFF)
        return false;
    out.resize(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (done < out.size()) {
        DWORD got = 0;
        if (!ReadFile(f.get(), out.data() + done, static_cast<DWORD>(out.size() - done), &got, nullptr))
            return false;
        // A read of zero bytes means the file shrank after its size was taken, so out is cut to
        // what was actually read.
        if (got == 0)
            break;
        done += got;
    }
    out.resize(done);
    return true;
}

namespace {

// A name of its own for every save: two threads (the reminder thread and the window thread) or
// two processes may save one file at once.
std::wstring TempBeside(const std::wstring& path) {
    // Example: "a.xml" saved for the fourth time by process 1200 gives "a.xml.~tmp1200_3".
    static std::atomic<unsigned> saves{0};
    return path + kTempMark + std::to_wstring(GetCurrentProcessId()) + L"_" +
           std::to_wstring(saves.fetch_add(1, std::memory_order_relaxed));
}

// Puts the finished temporary in the file's place, or deletes it.
bool ReplaceWith(const std::wstring& temp, const std::wstring& path) {
    // A reader holding the file for a moment (another thread loading it) keeps it from being
    // replaced: try again briefly before giving up.
    for (int attempt = 1;; ++attempt) {
        if (Fs::Move(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        const DWORD error = GetLastError();
        // Only access-denied and sharing-violation errors are retried, for at most 40 attempts
        // with 5 ms pauses. Any other error gives up at once.
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || attempt >= kReplaceAttempts)
            break;
        Sleep(kReplaceRetryMs);
    }
    // The error is kept across Fs::Delete so the caller sees why the move failed, not the result
    // of the delete.
    const DWORD error = GetLastError();
    Fs::Delete(temp);
    SetLastError(error);
    return false;
}

} // namespace

bool WriteFileAtomic(const std::wstring& path, std::string_view bytes) {
    const std::wstring temp = TempBeside(path);
    const WritingTemp writing(temp);
    {
        // The handle lives only inside this block, so it is closed before ReplaceWith moves the
        // temporary.
        FileHandle f(Fs::CreateForWrite(temp, GENERIC_WRITE, 0, CREATE_ALWAYS));
        if (!f)
            return false;
        size_t done = 0;
        bool ok = true;
        while (ok && done < bytes.size()) {
            DWORD wrote = 0;
            // A write that reports zero bytes counts as a failure, which keeps the loop from
            // spinning forever.
            ok = Fs::Write(f.get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &wrote) &&
                 wrote > 0;
            done += wrote;
        }
        // Flushing before the move puts the full contents on disk before the file takes the
        // target's name. On any failure the temporary is deleted and the target is left as it was.
        if (!ok || !Fs::Flush(f.get())) {
            const DWORD error = GetLastError();
            f.reset();
            Fs::Delete(temp);
            SetLastError(error);
            return false;
        }
    }
    return ReplaceWith(temp, path);
}

bool CopyFileAtomic(const std::wstring& from, const std::wstring& to) {
    const std::wstring temp = TempBeside(to);
    const WritingTemp writing(temp);
    if (!Fs::Copy(from, temp, true)) {
        const DWORD error = GetLastError();
        Fs::Delete(temp);
        SetLastError(error);
        return false;
    }
    return ReplaceWith(temp, to);
}

void RemoveStaleTemporaries(const std::wstring& folder) {
    std::vector<std::wstring> stale;
    {
        // folder must end with a path separator, because the pattern and each found name are
        // appended to it directly.
        FindHandle find(folder + L"*" + kTempMark + L"*");
        if (!find.ok())
            return;
        do {
            if (!find.IsFolder())
                stale.push_back(folder + find.data().cFileName);
        } while (find.next());
    }
    // Names are collected and the find handle closed before the lock is taken. A temporary
    // registered by a save still in progress is skipped.
    std::lock_guard<std::mutex> guard(InFlight().lock);
    for (const std::wstring& temp : stale) {
        if (!InFlight().temps.count(temp))
            Fs::Delete(temp);
    }
}

bool FileExists(const std::wstring& path) {
    DWORD attr = GetFileAttributesW(path.c_str());
    // Returns false for folders as well as for paths whose attributes cannot be read.
    return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}
