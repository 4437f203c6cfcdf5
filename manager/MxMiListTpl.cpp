/*
 * Specialises the card list for templates. Each card shows the template's background image
 * stretched to the card. A double-click opens the template in a modal edit dialog, and the list is
 * reloaded from its folder when the dialog reports a change. Nothing can be edited in the
 * recycle-bin group.
 */
#include "manager/MxMiListTpl.h"

#include "base/DirUtils.h"
#include "manager/MerlaModifyTpl.h"
#include "store/GroupList.h"
#include "store/NoteTemplate.h"
#include "store/TemplateStore.h"
#include "toolkit/MerlaDraw.h"

MxMiListTpl::MxMiListTpl() {
    SetObjectName(L"MxMiListTpl");
}

void MxMiListTpl::Reload() {
    // A folder that vanished leaves the list as it is, as for notes.
    const size_t end = folder_.find_last_not_of(L'\\');
    // Trailing backslashes are stripped before the existence test: "D:\tpl\" is tested as
    // "D:\tpl". An empty folder, or one made only of backslashes, gives npos and loads nothing.
    if (end != std::wstring::npos && FolderExists(folder_.substr(0, end + 1)))
        SetNotes(LoadTemplateList(folder_));
}

LSurface MxMiListTpl::GetCardSurface(Card& card) {
    const std::wstring folder = card.note.folder + card.note.name + L"\\";
    std::wstring bkimage;
    const NoteRecord record(folder + card.note.name + L".xml", kTemplateRoot);
    // The image name comes from the template's XML record. It is used only when it is a plain file
    // name, and without one the card gets an empty surface and draws no picture.
    if (!record.ReadText(NoteKey::kBkImage, bkimage) || !IsPlainFileName(bkimage))
        return {};
    // Drawn for the display, the card's size in its pixels.
    const int width = Px(card.width), height = Px(card.height);
    LSurface picture = CreateSurface(handle_, width, height, 0);
    // The image is stretched over the whole card. A failed drawing also yields an empty surface
    // rather than a half-drawn one.
    if (!picture || !DrawPictureFile(folder + bkimage, picture, 0, 0, width, height))
        return {};
    return picture;
}

bool MxMiListTpl::EditTemplate(size_t index) {
    if (index >= cards_.size() || group_ == RecycleBinName)
        return false;
    // The row is copied, because Clear and Reload below replace cards_ while it is still needed.
    const NoteSummary row = cards_[index].note;
    // The card is added to the selection before the dialog opens, so it is shown marked while
    // being edited. It stays selected afterwards.
    selection_.insert(KeyOf(row.name));
    Refresh();
    HWND owner = GetTopLevel() ? GetTopLevel()->GetHandle() : handle_;
    bool changed = false;
    {
        MerlaModifyTpl dialog(row.folder + row.name + L"\\", row.name);
        dialog.DoModal(MerlaModifyTpl::kId, owner);
        // The change flag is read before the dialog leaves its scope and is destroyed.
        changed = dialog.Changed();
    }
    if (changed) {
        Clear();
        Reload();
        LayoutCards();
    }
    return true;
}

void MxMiListTpl::OnLButtonDblClk(WPARAM keys, int x, int y) {
    MxMiNList::OnLButtonDblClk(keys, x, y);
    const int card = CardAt(x, y);
    if (card >= 0)
        EditTemplate(static_cast<size_t>(card));
}
