// The main window's part of the global keys: registering them from the settings, and what their
// WM_HOTKEY does.
#include "app/MerlaMain.h"

#include "app/MerlaMenuTray.h"
#include "base/HotKeySettings.h"
#include "toolkit/controls/MerlaHotKeyEdit.h"

unsigned MerlaMain::ApplyHotkeys() {
    return hotkeys_.Apply(handle_, HotKeyConfig::Read());
}

void MerlaMain::OnHotkey(WPARAM id, LPARAM lp) {
    // A combination of ours pressed while the settings page takes one never reaches the page.
    if (MerlaHotKeyEdit* field = MerlaHotKeyEdit::Capturing()) {
        field->TakeCombination(LOWORD(lp), HIWORD(lp));
        return;
    }
    HotKeyAction action;
    if (!data_settled_ || destroyed_ || !GlobalHotkeys::ActionOf(id, action))
        return;
    if (action == kHotKeyNewNote)
        RunCommand(TrayCmd::kNewNote, 0);
    else
        on_top_.Toggle(notes_);
}
