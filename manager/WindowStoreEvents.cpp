/*
 * Forwards store events to the manager and main windows as window messages, and reaches open notes
 * through the global note lookup. Each window is looked up by its id at call time, so a call made
 * while that window does not exist does nothing.
 */
#include "manager/WindowStoreEvents.h"

#include "base/NoteRegistries.h"
#include "note/MerlaItem.h"
#include "toolkit/MerlaMessageBox.h"

namespace {

HWND MainWindow() {
    return LWnd::HandleFromId(LWndMoveResize::kMainWindowId);
}

} // namespace

void WindowStoreEvents::PostShowGroup(int group_row) {
    if (HWND manager = LWnd::HandleFromId(kManagerId))
        PostMessageW(manager, MSG_MGR_SHOW_GROUP, 0, group_row);
}

void WindowStoreEvents::PostReloadNotes() {
    if (HWND main = MainWindow())
        PostMessageW(main, MSG_MAIN_RELOAD_NOTES, 0, 0);
}

// SendMessageW is used rather than PostMessageW because it returns only after the main window has
// handled the message, so the pointer to names stays valid for the whole handling.
void WindowStoreEvents::SendNotesDeleted(const NoteNameSet& names) {
    if (HWND main = MainWindow())
        SendMessageW(main, MSG_MAIN_NOTES_DELETED, 0, reinterpret_cast<LPARAM>(&names));
}

void WindowStoreEvents::PostHideNote(int note_id) {
    if (HWND main = MainWindow())
        PostMessageW(main, kToolkitCommand, kCmdHideNote, note_id);
}

int WindowStoreEvents::FindOpenNote(const std::wstring& name) {
    MerlaItem* note = ::FindOpenNote(name);
    return note ? note->GetId() : 0;
}

void WindowStoreEvents::SetBaseFolder(const std::wstring& name, const std::wstring& base_folder) {
    if (MerlaItem* note = ::FindOpenNote(name))
        note->SetBaseFolder(base_folder);
}

void WindowStoreEvents::ShowMessage(const std::wstring& text) {
    ShowMessageBox(LWnd::HandleFromId(kManagerId), text, kMbOk);
}
