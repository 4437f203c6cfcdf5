#include "base/Log.h"

#include "base/AppPaths.h"
#include "base/fs/FileSystem.h"
#include "base/xml/Encoding.h"
#include "base/xml/FileHandle.h"

#include <windows.h>

#include <cstdio>

// Appends one time-stamped entry per message, converted to code page 0 (the system ANSI code
// page).
void WriteLog(const std::wstring& message) {
    if (message.empty())
        return;
    SYSTEMTIME t;
    GetLocalTime(&t);
    wchar_t head[64];
    swprintf(head, 64, L"\r\n  time:%04d-%02d-%02d %02d:%02d:%02d  --  ", t.wYear, t.wMonth, t.wDay, t.wHour,
             t.wMinute, t.wSecond);
    const std::string bytes = WideToCodePage(0, std::wstring(head) + message);
    // Appended: every write lands at the end, whoever else has the file open.
    FileHandle f(
        Fs::CreateForWrite(LogPath(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS));
    // A log file that cannot be opened, or a failed write, drops the message without any report.
    if (!f)
        return;
    DWORD written = 0;
    Fs::Write(f.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written);
}
