/*
 * Shows the common open and save dialogs over an owner window and hands back the chosen path, and
 * cuts a path down to its last component. Both dialogs share one OPENFILENAMEW setup around a
 * MAX_PATH buffer on the caller's stack. An LDialogScope over the owner is held while the dialog
 * runs, and a cancelled or empty choice gives false with path unchanged.
 */
#include "toolkit/FileDialogs.h"

#include "toolkit/LWnd.h"

#include <commdlg.h>

namespace {

constexpr DWORD kPathChars = MAX_PATH;

OPENFILENAMEW Prepared(HWND owner, const wchar_t* filter, const wchar_t* title, wchar_t* file, DWORD flags) {
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = kPathChars;
    ofn.lpstrTitle = title;
    ofn.Flags = flags;
    return ofn;
}

} // namespace

bool AskOpenFileName(HWND owner, const wchar_t* filter, const wchar_t* title, std::wstring& path,
                     DWORD extra_flags) {
    // Starts empty, so the dialog proposes no name; a chosen path longer than the buffer makes the
    // call fail.
    wchar_t file[kPathChars] = L"";
    OPENFILENAMEW ofn =
        Prepared(owner, filter, title, file, OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | extra_flags);
    const LDialogScope over(owner);
    if (!GetOpenFileNameW(&ofn))
        return false;
    path = file;
    return !path.empty();
}

bool AskSaveFileName(HWND owner, const wchar_t* filter, const wchar_t* title, std::wstring& path) {
    wchar_t file[kPathChars] = L"";
    OPENFILENAMEW ofn = Prepared(owner, filter, title, file, OFN_PATHMUSTEXIST | OFN_HIDEREADONLY);
    const LDialogScope over(owner);
    if (!GetSaveFileNameW(&ofn))
        return false;
    path = file;
    return !path.empty();
}

// Either kind of slash counts; a path without one comes back whole, and one ending in a slash
// gives an empty name.
std::wstring FileNameOfPath(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}
