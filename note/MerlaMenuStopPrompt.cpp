/*
 * Builds the reminder's stop menu, with a stop item followed by one item per kSnoozes entry. It
 * also maps a snooze command back to its minutes.
 */
#include "note/MerlaMenuStopPrompt.h"

namespace {

std::vector<MerlaMenuEntry> StopPromptEntries() {
    // Stop comes first with its picture; the snoozes follow in kSnoozes order, with no pictures.
    std::vector<MerlaMenuEntry> entries{{MerlaMenuStopPrompt::kStopCommand, L"停止", L"prompt.png"}};
    for (const MerlaMenuStopPrompt::Snooze& s : MerlaMenuStopPrompt::kSnoozes)
        entries.push_back({s.command, s.text, L""});
    return entries;
}

} // namespace

MerlaMenuStopPrompt::MerlaMenuStopPrompt() : MerlaItemMenu(StopPromptEntries(), kWidth) {
    SetObjectName(L"MerlaMenuStopPrompt");
}

MerlaMenuStopPrompt* MerlaMenuStopPrompt::Make(HWND note) {
    return MakeOwned<MerlaMenuStopPrompt>(note, kId, kCaption);
}

int MerlaMenuStopPrompt::SnoozeMinutes(int command) {
    for (const Snooze& s : kSnoozes)
        if (s.command == command)
            return s.minutes;
    // A command that is not a snooze, kStopCommand included, gives 0.
    return 0;
}
