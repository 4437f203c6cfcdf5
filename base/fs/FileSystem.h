#pragma once
// The one way the program changes the file system: every create, write, replace, copy, move and
// delete of a file and every folder made or removed goes through here, so that a test can make any
// step fail on purpose. A failure answers false (or an invalid handle) with the platform's error
// code left in GetLastError.
#include <windows.h>

#include <string>
#include <string_view>

namespace Fs {

// CreateFileW for writing (any access that can change the file).
HANDLE CreateForWrite(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                      DWORD flags = FILE_ATTRIBUTE_NORMAL);
bool Write(HANDLE file, const void* data, DWORD size, DWORD* written);
bool Flush(HANDLE file);
bool SetEnd(HANDLE file);
bool Copy(const std::wstring& from, const std::wstring& to, bool overwrite);
// MoveFileExW with the flags given (MOVEFILE_REPLACE_EXISTING to replace).
bool Move(const std::wstring& from, const std::wstring& to, DWORD flags);
bool Delete(const std::wstring& path);
bool CreateFolder(const std::wstring& path);
bool RemoveFolder(const std::wstring& path);
bool SetAttributes(const std::wstring& path, DWORD attributes);

// Faults for tests: the Nth changing call from now on (1 the next one) fails with `error`, and
// every later one too unless `only_once`. Reads are never failed.
void FailAt(int nth, DWORD error, bool only_once = false);
void ClearFaults();
// Changing calls made since the last FailAt or ClearFaults; a fault reached counts too.
int ChangingCalls();
// Whether a fault was given out since the last FailAt.
bool FaultReached();

// For tests that must order one thread's file step against another's: called on the calling thread
// after every changing call that names a path and reaches the platform, whatever its result, with
// that path (the target of a copy or move). Null stops the watching; change it only while no other
// thread changes files.
enum class Call { CreateForWrite, Copy, Move, Delete, CreateFolder, RemoveFolder, SetAttributes };
using Watcher = void (*)(Call call, const std::wstring& path, void* context);
void Watch(Watcher watcher, void* context);

} // namespace Fs
