#pragma once
// What every child item of a note does as an item of that note, whatever its kind: it keeps a record
// "<id>.xml" in the note folder with its rectangle, follows the note into another folder, takes the
// focus when the note is clicked on it, hands the focus back to the note and asks the note to remove
// it. The note talks to its items through this base; each kind keeps its own behaviour.
#include "store/NoteRecord.h"
#include "toolkit/LWnd.h"

#include <memory>
#include <string>

namespace NoteMsg {
// A child item asks its note to remove it; wParam: the item's id.
inline constexpr UINT kRemoveEditItem = 50002;
inline constexpr UINT kRemoveImageItem = 50003;
inline constexpr UINT kRemoveRichItem = 50018;
} // namespace NoteMsg

// What tells a kind of item apart: the name of its class in the note's record (the root of its own
// record too) and the message by which it asks the note to remove it.
struct NoteChildKind {
    const wchar_t* cls;
    UINT remove_message;
};

// The note a stored item is made on: its window, its folder (ending with "\") and its name.
struct NoteChildPlace {
    HWND note;
    std::wstring folder;
    std::wstring note_name;
};

// Makes one stored child item with its window inside the note; null when it cannot.
using NoteChildMaker = std::unique_ptr<LWnd> (*)(const NoteChildPlace& place, int child_id);

class NoteChildItem {
public:
    virtual ~NoteChildItem() = default;

    // The item's files are found in the note's new base folder from now on.
    virtual void SetBaseFolder(const std::wstring& base_folder);
    // False when the item could not draw itself again.
    virtual bool LayoutForNoteSize() = 0;
    // The note's click on the item (client point of the item): it takes the focus.
    virtual void OnNoteClick(POINT inside);
    // The session ends without the windows being destroyed: what is written in the item is kept.
    virtual void SaveWritten() {}

    NoteRecord Record() const;
    std::wstring RecordPath() const;

protected:
    // window: the item itself; folder: the note folder (ending with "\").
    NoteChildItem(LWnd& window, NoteChildKind kind, std::wstring folder, std::wstring note_name);

    // A stored item of the kind Item: its record read once, its window made on the note at the stored
    // rectangle, or of the size fresh when the record has none. Item provides
    // CreateStored(id, note, rect, stored).
    template <class Item>
    static std::unique_ptr<LWnd> MakeStoredItem(const NoteChildPlace& place, int child_id, SIZE fresh) {
        auto item = std::make_unique<Item>(place.folder, place.note_name);
        NoteRecordReader stored(item->RecordOf(child_id));
        if (!item->CreateStored(child_id, place.note, StoredRect(stored, fresh), stored))
            return nullptr;
        return item;
    }
    NoteRecord RecordOf(int child_id) const;
    // At least one pixel each way.
    static RECT StoredRect(NoteRecordReader& stored, SIZE fresh);
    // The window's rectangle in the note's client coordinates, written to the record.
    RECT RectOnNote() const;
    bool RecordRect() const;

    // Whichever window holds the toolkit focus loses it to the item.
    void TakeFocusFromHolder();
    // take is the window class's own focus taking. The note is activated and the keys come here:
    // a note that never took the activation from a click would leave them with whatever program
    // was in front.
    template <class Take> void TakeFocusWith(Take&& take) {
        // Activating a child window deactivates its note under Wine, with no window named: that is
        // no focus loss.
        taking_focus_ = true;
        take();
        taking_focus_ = false;
        KeysToItem();
    }
    // A focus going there keeps the writing: the item and the windows inside it, and what each kind
    // adds (its menus, its caret).
    virtual bool IsPartOfEditing(const LWnd* window) const;
    // Nothing is in front, or the note or a window of the editing is.
    bool FrontIsOurs() const;
    // False when a focus loss is none: the item taking the focus itself, a window of the editing
    // taking it, or the activation leaving for no window named while ours are in front.
    bool FocusLeaves(const LWnd* new_focus);
    // Back to the note; the focus loss that follows ends the writing.
    void HandFocusBack();
    // The writing ended: the item is disabled. One left empty asks the note to remove it and answers
    // false: nothing of it may be used afterwards.
    bool KeptAfterEditing(bool left_empty);
    // The note removes the item and its record when it handles the request.
    void AskNoteToRemove();

    std::wstring folder_;
    bool editing_ = false;
    bool taking_focus_ = false;
    bool leaving_ = false; // the next focus loss is meant: it ends the writing

private:
    void KeysToItem();

    LWnd& window_;
    NoteChildKind kind_;
    std::wstring note_name_;
};
