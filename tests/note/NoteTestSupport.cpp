/*
 * Helpers that set up and open note windows for tests. PrepareNote writes a note's record,
 * including its unique name and rectangle, where the loader looks for it. OpenNote builds a
 * MerlaItem, creates its window on the rectangle and pumps the messages that creation posted.
 * OpenPreparedNote chains the two. WhenPlatformDialogOpens leaves one pending action in a global
 * and starts a polling timer, which runs the action once a standard dialog shows.
 */
#include "tests/note/NoteTestSupport.h"

#include "base/AppPaths.h"
#include "base/DirUtils.h"
#include "tests/toolkit/ToolkitTestSupport.h"

#include <gtest/gtest.h>

void PrepareNote(const std::wstring& name, const NoteRect& rect, const std::wstring& base) {
    if (!base.empty())
        EnsureFolder(base);
    // The record goes in NoteFolder(name, base), so with an empty base it lands in the default
    // group. A non-empty base is created first so the write has a folder.
    const NoteRecord record = NoteRecord::ForNote(NoteFolder(name, base), name, 0);
    record.WriteText(NoteKey::kUnique, name);
    record.WriteRect(rect);
}

bool CreateNoteWindow(MerlaItem& note, const NoteRect& rect) {
    return note.Create(0, L"", MerlaItem::kExStyle, MerlaItem::kStyle, rect.left, rect.top, rect.Width(),
                       rect.Height(), nullptr);
}

std::unique_ptr<MerlaItem> OpenNote(const std::wstring& name, const NoteRect& rect, bool from_manager) {
    auto note = std::make_unique<MerlaItem>(name, std::wstring(), from_manager);
    // A failed create is reported as a test failure, but the note is still returned and the
    // messages pumped, so callers must not assume a live window.
    EXPECT_TRUE(CreateNoteWindow(*note, rect));
    PumpMessages();
    return note;
}

std::unique_ptr<MerlaItem> OpenPreparedNote(const std::wstring& name, const NoteRect& rect,
                                            bool from_manager) {
    PrepareNote(name, rect);
    return OpenNote(name, rect, from_manager);
}

NoteRecord RecordOf(const MerlaItem& note) {
    return NoteRecord::ForNote(note.Folder(), note.Name());
}

int ReadInt(const MerlaItem& note, const wchar_t* key, int fallback) {
    int value = fallback;
    RecordOf(note).ReadInt(key, value);
    return value;
}

namespace {

// Only one action can be pending; a second WhenPlatformDialogOpens before the first fires replaces
// it.
std::function<void(HWND)> g_dialog_action;

BOOL CALLBACK FindPlatformDialog(HWND window, LPARAM found) {
    wchar_t cls[16] = {};
    GetClassNameW(window, cls, 16);
    // "#32770" is the system class of standard dialog windows; hidden ones are skipped so a dialog
    // still being built is not acted on.
    if (wcscmp(cls, L"#32770") != 0 || !IsWindowVisible(window))
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

void CALLBACK ActOnPlatformDialog(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindPlatformDialog, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog)
        return;
    // Until a visible dialog exists, the timer keeps firing every 50 ms. Once one is found, the
    // timer is killed and the global is cleared before the action runs, so the action may register
    // the next one.
    KillTimer(nullptr, timer);
    auto action = std::move(g_dialog_action);
    g_dialog_action = nullptr;
    if (action)
        action(dialog);
}

} // namespace

void WhenPlatformDialogOpens(std::function<void(HWND dialog)> action) {
    g_dialog_action = std::move(action);
    // A thread timer with no window fires from whatever message loop runs on this thread,
    // including the dialog's own modal loop.
    SetTimer(nullptr, 0, 50, ActOnPlatformDialog);
}
