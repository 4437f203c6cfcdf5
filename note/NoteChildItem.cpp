/*
 * Implements what all child items share. A record is always found from the window's current id and
 * the kind's class, so following the note into another folder only needs folder_ rebuilt. The
 * focus comes in through TakeFocusFromHolder and KeysToItem. FocusLeaves filters out losses that
 * are none, and HandFocusBack sets leaving_ so that the next loss counts. KeptAfterEditing ends
 * the writing and, for an empty item, posts the removal request to the note.
 */
#include "note/NoteChildItem.h"

#include "base/AppPaths.h"

#include <algorithm>

NoteChildItem::NoteChildItem(LWnd& window, NoteChildKind kind, std::wstring folder, std::wstring note_name)
    : folder_(std::move(folder)), window_(window), kind_(kind), note_name_(std::move(note_name)) {}

void NoteChildItem::SetBaseFolder(const std::wstring& base_folder) {
    // note_name_ is kept so the folder can be rebuilt under any new base; folder_ is what RecordOf
    // reads from then on.
    folder_ = NoteFolder(note_name_, base_folder);
}

void NoteChildItem::OnNoteClick(POINT) {
    TakeFocusFromHolder();
}

NoteRecord NoteChildItem::RecordOf(int child_id) const {
    return NoteRecord::ForChild(folder_, child_id, kind_.cls);
}

NoteRecord NoteChildItem::Record() const {
    return RecordOf(window_.GetId());
}

std::wstring NoteChildItem::RecordPath() const {
    return Record().Path();
}

RECT NoteChildItem::StoredRect(NoteRecordReader& stored, SIZE fresh) {
    NoteRect r;
    if (!stored.ReadRect(r))
        return RECT{0, 0, fresh.cx, fresh.cy};
    // A stored rectangle with right <= left or bottom <= top is widened to one pixel: left 10,
    // right 5 gives right 11.
    return RECT{r.left, r.top, std::max(r.right, r.left + 1), std::max(r.bottom, r.top + 1)};
}

RECT NoteChildItem::RectOnNote() const {
    RECT r = window_.WindowRect();
    // Both corners are mapped as two points from screen to the note's client coordinates, then
    // converted by the window's DPI before they are stored.
    MapWindowPoints(nullptr, GetParent(window_.GetHandle()), reinterpret_cast<POINT*>(&r), 2);
    return RectFromDpi(r, window_.Dpi());
}

bool NoteChildItem::RecordRect() const {
    const RECT r = RectOnNote();
    return Record().WriteRect(NoteRect{r.left, r.top, r.right, r.bottom});
}

void NoteChildItem::TakeFocusFromHolder() {
    LWnd* focused = LWnd::Focused();
    if (focused == &window_)
        return;
    if (focused)
        focused->OnKillFocus(&window_);
    window_.SetFocusWnd();
}

void NoteChildItem::KeysToItem() {
    const HWND item = window_.GetHandle();
    const HWND note = GetParent(item);
    // The note is made foreground and then active before SetFocus, so the keys reach the item
    // rather than whatever program was in front.
    if (GetForegroundWindow() != note)
        SetForegroundWindow(note);
    if (GetActiveWindow() != note)
        SetActiveWindow(note);
    SetFocus(item);
}

bool NoteChildItem::IsPartOfEditing(const LWnd* window) const {
    return window && (window == &window_ || window_.Contains(window));
}

bool NoteChildItem::FrontIsOurs() const {
    const HWND front = GetForegroundWindow();
    // No foreground window, the desktop, or the item's own note all count as ours.
    if (!front || front == GetDesktopWindow() || front == GetParent(window_.GetHandle()))
        return true;
    const LWnd* window = LWnd::FromHandle(front);
    return window && IsPartOfEditing(window);
}

bool NoteChildItem::FocusLeaves(const LWnd* new_focus) {
    // A dialog or question the item opened over its note takes the activation: that is no leaving.
    if (taking_focus_ || IsPartOfEditing(new_focus) || window_.DialogOpenOver())
        return false;
    // Activation leaving for no known window went to one of the item's menus or nowhere (Wine names
    // none then), unless another window is in front now.
    if (!new_focus && editing_ && !leaving_ && FrontIsOurs())
        return false;
    // A counted loss clears leaving_, so only the one loss that follows HandFocusBack is taken as
    // meant; while leaving_ is set, the null-focus exception above does not apply.
    leaving_ = false;
    return true;
}

void NoteChildItem::HandFocusBack() {
    leaving_ = true;
    window_.GiveFocusToParent();
}

bool NoteChildItem::KeptAfterEditing(bool left_empty) {
    // The item is disabled before the removal is posted; once false is returned, the note may
    // destroy the item when it handles the message.
    window_.Enable(false);
    if (!left_empty)
        return true;
    AskNoteToRemove();
    return false;
}

void NoteChildItem::AskNoteToRemove() {
    // Posted rather than sent, so the note removes the item only after the current handler has
    // returned.
    PostMessageW(GetParent(window_.GetHandle()), kind_.remove_message, static_cast<WPARAM>(window_.GetId()),
                 0);
}
