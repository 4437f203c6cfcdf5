/*
 * A submenu that shows the note's reminder panel with two buttons under it: one clears the
 * reminder, the other closes the menu and asks the owner to open the reminder dialog. OnCreate
 * builds the panel and the buttons, and Refit then sizes the menu to the panel's real height and
 * right-aligns the buttons under it. Refit runs again whenever kPromptChanged arrives or the
 * reminder is cleared, because the panel grows and shrinks with its content. All sizes are kept in
 * 96-DPI units and go through Px only when a window is moved.
 */
#include "reminder/editor/MerlaMenuSetPromptSub.h"

namespace {
constexpr int kButtonGap = 7, kButtonSpace = 10; // under the panel; between the two buttons
// Added to the panel's size and to twice the shadow width to give the menu's size; the height
// share has to hold the inset, the button gap and the button row under the panel.
constexpr int kExtraWidth = 14, kExtraHeight = 45;
} // namespace

MerlaMenuSetPromptSub::MerlaMenuSetPromptSub(std::wstring folder, std::wstring name)
    : folder_(std::move(folder)), name_(std::move(name)) {
    SetObjectName(L"MerlaMenuSetPromptSub");
}

MerlaMenuSetPromptSub* MerlaMenuSetPromptSub::Make(HWND note, const std::wstring& folder,
                                                   const std::wstring& name) {
    // Hands a heap-allocated instance to BuildOwned with kId, kCaption and the note window, and
    // returns what BuildOwned gives back.
    return BuildOwned(new MerlaMenuSetPromptSub(folder, name), kId, kCaption, note);
}

int MerlaMenuSetPromptSub::GetMenuWidth() {
    return kPanelWidth + 2 * shadow_width_ + kExtraWidth;
}

int MerlaMenuSetPromptSub::GetMenuHeight() {
    // Uses the panel's nominal height. Refit's last resize replaces it with the height the panel
    // really took.
    return kPanelHeight + 2 * shadow_width_ + kExtraHeight;
}

bool MerlaMenuSetPromptSub::OnCreate() {
    const bool ok = MerlaMenu::OnCreate();
    const int s = shadow_width_;
    // The folder is set before Create so that the panel and its list read this note's prompt file.
    show_.SetNoteFolder(folder_);
    show_.Create(0, L"提醒标签", 0, WS_CHILD | WS_VISIBLE, s + kPanelInset, s + kPanelInset, kPanelWidth,
                 kPanelHeight, handle_);
    // Both buttons start at the origin; Refit places them once the panel knows its height.
    clear_.Create(kClearId, L"", 0, WS_CHILD | WS_VISIBLE, 0, 0, kButtonWidth, kButtonHeight, handle_);
    set_.Create(kSetId, L"", 0, WS_CHILD | WS_VISIBLE, 0, 0, kButtonWidth, kButtonHeight, handle_);
    show_.ReloadGifPreview();
    Refit();
    return ok;
}

void MerlaMenuSetPromptSub::Refit() {
    // The menu's numbers are 96-DPI units; the windows are moved in the display's pixels.
    const RECT wr = WindowRect();
    // The first resize gives the panel its full nominal room. LayoutPanel measures its room
    // against this window's client bottom, so a smaller menu would clip the list.
    SetWindowPos(handle_, nullptr, 0, 0, Px(GetMenuWidth()), Px(GetMenuHeight()),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Rereads the file and lays the panel out; its new window height is read back just below.
    show_.ReloadGroups();
    const RECT panel = show_.WindowRect();
    const int panel_height = panel.bottom - panel.top;
    const int s = shadow_width_;
    const int panel_right = Px(s + kPanelInset + kPanelWidth);
    // The buttons sit kButtonGap under the panel's actual bottom: shadow plus inset gives the
    // panel's top, and panel_height is already in pixels.
    const int buttons_top = Px(s + kPanelInset) + panel_height + Px(kButtonGap);
    const int width = Px(kButtonWidth), height = Px(kButtonHeight);
    MoveWindow(clear_.GetHandle(), panel_right - width, buttons_top, width, height, FALSE);
    // The clear button is flush with the panel's right edge, and the set button sits one button
    // width plus kButtonSpace further left.
    MoveWindow(set_.GetHandle(), panel_right - 2 * width - Px(kButtonSpace), buttons_top, width, height,
               FALSE);
    // The frame picture follows the size (OnSize rebuilds the shadow).
    SetWindowPos(handle_, nullptr, wr.left, wr.top, Px(GetMenuWidth()),
                 panel_height + Px(2 * s + kExtraHeight), SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT MerlaMenuSetPromptSub::WindowProc(UINT message, WPARAM wp, LPARAM lp) {
    // Posted by the panel's list, which subscribes the panel's parent (this menu) to
    // kPromptChanged.
    if (message == kPromptChanged) {
        Refit();
        if (IsWindowVisible(handle_))
            Refresh();
        return 0;
    }
    return MerlaMenu::WindowProc(message, wp, lp);
}

LRESULT MerlaMenuSetPromptSub::OnNotify(UINT message, WPARAM wp, LPARAM lp) {
    if (message != LNotify::kButtonClicked)
        return MerlaMenu::OnNotify(message, wp, lp);
    if (static_cast<int>(wp) == kSetId) {
        OnKillFocus(nullptr); // the dialog takes over: the menu closes first
        // Posted rather than sent, so the owner opens the dialog after this handler and the menu's
        // close have finished.
        PostMessageW(owner_, LNotify::kCommand, kOpenDialogCommand, 0);
    } else if (static_cast<int>(wp) == kClearId) {
        // Clearing removes the file, so the preview is hidden and the panel shrinks; Refit then
        // fits the menu to the smaller panel.
        show_.ClearReminder();
        show_.ReloadGifPreview();
        Refit();
        Refresh();
    }
    return 0;
}
