/*
 * Specialises the card list for notes. It turns filter text into the shown/hidden/all filter,
 * draws each card from the note's own picture and overlays a mark on hidden notes. It writes
 * selected notes out as PNG files, and opens a note in a modal editor on double-click, refusing a
 * note that is already open in a window.
 */
#include "manager/MxMiListNote.h"

#include "base/NoteRegistries.h"
#include "note/MerlaItem.h"
#include "note/NotePicture.h"
#include "base/xml/FileBytes.h"
#include "toolkit/MerlaMessageBox.h"

#include <algorithm>

MxMiListNote::MxMiListNote() {
    SetObjectName(L"MxMiListNote");
}

void MxMiListNote::SetFilter(const std::wstring& text) {
    MxMiNList::SetFilter(text);
    // Text that matches none of the three filter names changes only the stored text, not filter_.
    if (text == kFilterShownText)
        filter_ = kFilterShown;
    else if (text == kFilterHiddenText)
        filter_ = kFilterHidden;
    else if (text == kFilterAllText)
        filter_ = kFilterAll;
}

LSurface MxMiListNote::GetCardSurface(Card& card) {
    const std::wstring& name = card.note.name;
    // Drawn for the display, the card's size in its pixels.
    LSurface picture = NotePicture(card.note.folder + name + L"\\", name, Px(card.width), Px(card.height));
    // Shown notes, and cards whose picture could not be made, are returned without the mark.
    if (!picture || !card.Hidden())
        return picture;
    const std::wstring mark = ResPicture(kHiddenMark, Dpi() / static_cast<double>(kBaseDpi));
    int w = 0, h = 0;
    // The file's own size is read unscaled and then taken to pixels. If the size cannot be read,
    // no mark is drawn.
    if (PictureFileSize(ResPicture(kHiddenMark), w, h)) {
        w = Px(w);
        h = Px(h);
        // At its own size in the middle, smaller only on a card too small for it.
        const double fit = std::min(
            {1.0, static_cast<double>(picture.width()) / w, static_cast<double>(picture.height()) / h});
        // For example, a 48 by 48 pixel mark on a card picture 40 wide and 100 high gives fit =
        // min(1, 40/48, 100/48) ≈ 0.833, so the mark is drawn 40 by 40, centred.
        const int mw = std::max(1, static_cast<int>(w * fit)), mh = std::max(1, static_cast<int>(h * fit));
        DrawPictureFile(mark, picture, (picture.width() - mw) / 2, (picture.height() - mh) / 2, mw, mh);
    }
    return picture;
}

bool MxMiListNote::ExportPictures(const std::set<std::wstring>& names, const std::wstring& folder) {
    std::wstring dir = folder;
    // The target folder is given a trailing backslash so the file name can be appended directly.
    if (!dir.empty() && dir.back() != L'\\')
        dir += L'\\';
    bool all = true;
    for (const std::wstring& name : names) {
        std::wstring base = folder_;
        // The folder comes from the card with this name, the last one if several share it. A name
        // with no card falls back to the list's folder_.
        for (const Card& card : cards_)
            if (card.note.name == name)
                base = card.note.folder;
        if (!base.empty() && base.back() != L'\\')
            base += L'\\';
        std::string png;
        // A failed note does not stop the rest: the loop goes on, and the result is true only if
        // every file was written. An empty set gives true.
        if (!NotePicturePng(base + name + L"\\", name, png) || !WriteFileAtomic(dir + name + L".png", png))
            all = false;
    }
    return all;
}

bool MxMiListNote::EditNote(size_t index) {
    if (index >= cards_.size())
        return false;
    const std::wstring name = cards_[index].note.name;
    const std::wstring folder = cards_[index].note.folder;
    // Dialogs are owned by the top-level window when there is one, otherwise by the list itself.
    HWND owner = GetTopLevel() ? GetTopLevel()->GetHandle() : handle_;
    if (OpenNotesByName().count(name)) {
        ShowMessageBox(owner, kAlreadyOpen, kMbOk, 0, kNoticeWidth);
        return false;
    }
    {
        MerlaItem note(name, folder, /*opened_from_manager*/ true);
        // The stored id names the note for its reminders, unless an open window holds it already.
        const int stored_id = cards_[index].note.id;
        // For example, a stored id of 17 with no window holding it is passed to the editor as 17.
        // If a window already holds 17, or the stored id is 0, the editor gets 0.
        const int id = stored_id != 0 && LWnd::HandleFromId(stored_id) == nullptr ? stored_id : 0;
        // The editor lives in its own scope, so it is destroyed before the cards are read back
        // from disk.
        note.DoModal(id, owner);
    }
    // The page may have reloaded the list meanwhile: the card is looked up again.
    for (size_t i = 0; i < cards_.size(); ++i)
        if (cards_[i].note.name == name)
            RefreshCard(i);
    // The note's size may have changed in the editor, so the cards are laid out again. The result
    // is true whether or not anything changed.
    LayoutCards();
    return true;
}

void MxMiListNote::OnLButtonDblClk(WPARAM keys, int x, int y) {
    MxMiNList::OnLButtonDblClk(keys, x, y);
    const int card = CardAt(x, y);
    if (card >= 0)
        EditNote(static_cast<size_t>(card));
}
