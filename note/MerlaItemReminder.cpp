// The note as its own reminder: music, scrolling label, GIF paper, top-most, centred or wobbling,
// until the user stops it.
#include "note/MerlaItem.h"

#include "base/xml/FileBytes.h"
#include "note/MerlaMenuStopPrompt.h"
#include "note/NoteNotices.h"
#include "reminder/CPromptFile.h"
#include "reminder/ReminderStopStamps.h"
#include "store/NoteRecord.h"
#include "toolkit/MerlaMessageBox.h"

namespace {

// Each style read from the prompt file is compared as text against these values; any other value
// is ignored.
constexpr wchar_t kStyleTopMost[] = L"1";
constexpr wchar_t kStyleShake[] = L"2";
constexpr wchar_t kStyleCentre[] = L"4";

bool HasFile(const std::wstring& folder, const std::wstring& name) {
    // A name with a path part is refused before the disk is checked, so only files directly in the
    // note folder count.
    return IsPlainFileName(name) && FileExists(folder + name);
}

} // namespace

void MerlaItem::StopReminderSound() {
    sound_.Stop();
    reminder_label_.StopScrolling();
    // The label is hidden only when its window exists.
    if (reminder_label_.GetHandle())
        reminder_label_.Show(SW_HIDE);
}

void MerlaItem::StartReminder() {
    const std::wstring folder = Folder();
    PromptActions actions;
    // When the actions cannot be read, the note is still marked as reminding and redrawn, but
    // nothing plays and nothing moves.
    if (CPromptFile(folder).ReadActions(actions)) {
        ReminderStopStamps::Remove(handle_);
        if (actions.has_music) {
            // Only a file in the note's own folder is played: the editor copied it there.
            if (HasFile(folder, actions.music.name))
                sound_.Play(folder + actions.music.name);
            // The label shows the path when one is given, otherwise the name; it is shown even
            // when the file is missing and no sound plays.
            const std::wstring& shown = actions.music.path.empty() ? actions.music.name : actions.music.path;
            if (EnsureReminderLabel()) {
                SetWindowTextW(reminder_label_.GetHandle(), shown.c_str());
                PlaceReminderLabel();
                reminder_label_.Show(SW_SHOWNA);
                reminder_label_.StartScrolling();
            }
        }
        if (HasFile(folder, actions.gif)) {
            // The previous GIF is removed first, so gif_name_ names the only picture this method
            // has added.
            if (!gif_name_.empty())
                gif_.RemovePicture(gif_name_);
            gif_.AddPicture(folder, actions.gif, handle_);
            gif_name_ = actions.gif;
            PaintBackground();
        }
        for (const PromptLabel& style : actions.styles) {
            // Styles are applied in the order the file lists them; a repeated style runs again.
            if (style.value == kStyleTopMost) {
                SetForegroundWindow(handle_);
                SetWindowPos(handle_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW);
            } else if (style.value == kStyleShake) {
                shake_step_ = 0;
                // The step starts at 0, so the wobble begins at the first entry of the table.
                SetTimer(handle_, kShakeTimerId, kShakeFrameMs, nullptr);
            } else if (style.value == kStyleCentre) {
                CenterOnCursorMonitor();
            }
        }
    }
    reminding_ = true;
    if (Redraw())
        Present();
}

void MerlaItem::StopReminder() {
    KillTimer(handle_, kShakeTimerId);
    shake_step_ = 0;
    reminding_ = false;
    StopReminderSound();
    // The paper as the record has it; no file is deleted.
    std::wstring bkimage;
    NoteRecordReader stored(Record());
    stored.ReadText(NoteKey::kBkImage, bkimage);
    // The GIF is kept when it is also the record's paper, so SetBackground can still find it.
    if (!gif_name_.empty() && gif_name_ != bkimage) {
        gif_.RemovePicture(gif_name_);
        gif_name_.clear();
    }
    SetBackground(bkimage, false);
    // Top-most is dropped first and then restored only as the record says.
    SetWindowPos(handle_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW);
    int top_most = 0, to_desk = 0;
    stored.ReadInt(NoteKey::kTopMost, top_most);
    stored.ReadInt(NoteKey::kToDesk, to_desk);
    // Embedding in the desktop wins: top_most 1 with to_desk 1 gives to_desk_ true and top_most_
    // false.
    top_most_ = top_most != 0 && to_desk == 0;
    to_desk_ = to_desk != 0;
    if (to_desk_)
        SetDesktopEmbed(true);
    else if (top_most_)
        SetWindowPos(handle_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW);
    // The stored rectangle undoes any centring done by the reminder.
    LoadRect();
    if (Redraw())
        Present();
    ReminderStopStamps::SetNow(handle_);
}

bool MerlaItem::SnoozeReminder(int minutes) {
    StopReminder();
    // StopReminder has already restored the note, so a failed snooze write leaves it stopped.
    if (CPromptFile(Folder()).SetSnooze(SnoozeDueText(ReminderStopStamps::Now(), minutes)))
        return true;
    // Nothing of the note is used after the box: its loop may have ended the note.
    ShowMessageBox(handle_, NoteNotice::kSnoozeNotSavedText, kMbOk, 0, NoteNotice::kSnoozeNoticeWidth);
    return false;
}

void MerlaItem::BuildShakeTable(const RECT& client, double angle_degrees) {
    shake_ =
        ::BuildShakeTable(ShakeRect{client.left, client.top, client.right, client.bottom}, angle_degrees);
    // A rebuilt table can be shorter, so the step is reset rather than left past its end.
    if (shake_step_ >= static_cast<int>(shake_.size()))
        shake_step_ = 0;
}

void MerlaItem::OnShakeTimer() {
    Present();
    // At step 0 the timer is switched back from the rest interval to the frame rate.
    if (shake_step_ == 0)
        SetTimer(handle_, kShakeTimerId, kShakeFrameMs, nullptr);
    ++shake_step_;
    // For a table of 3 entries, ticks move the step 0→1, 1→2, then 2→3, which wraps to 0 and waits
    // the rest interval.
    if (shake_step_ >= static_cast<int>(shake_.size())) {
        shake_step_ = 0;
        SetTimer(handle_, kShakeTimerId, kShakeRestMs, nullptr);
    }
}

bool MerlaItem::EnsureReminderLabel() {
    if (!reminder_label_.GetHandle())
        reminder_label_.Create(0, L"", 0, WS_CHILD, 0, 0, 1, 1, handle_);
    return reminder_label_.GetHandle() != nullptr;
}

void MerlaItem::PlaceReminderLabel() {
    if (!reminder_label_.GetHandle())
        return;
    const RECT rc = ClientRect();
    const int height = Px(kReminderLabelHeight);
    // The label fills the bottom strip, clamped to the client: a client 20 high with a 30-pixel
    // label gives top 0 and height 20.
    MoveWindow(reminder_label_.GetHandle(), 0, std::max<int>(0, rc.bottom - height), rc.right,
               std::min<int>(height, rc.bottom), FALSE);
}

void MerlaItem::OpenStopMenu(int screen_x, int screen_y) {
    // When the menu cannot be made, nothing is shown.
    if (MerlaMenuStopPrompt* menu = MerlaMenuStopPrompt::Make(handle_))
        menu->PopupAt(screen_x, screen_y);
}
