/*
 * Shows a picture item on a note and keeps its record in step with it. A new or stored item
 * creates its window first. It keeps the image name only when it is a plain file name, loads a
 * copy of the picture from the note folder and paints once. RenderContent draws the picture faded
 * by alpha_, plus a frame and corner handles while the item has the focus and is enabled. A new
 * picture is copied in under a fresh name, and SetImage writes the record before showing it; when
 * the record keeps the old name, the copy is deleted again. SaveRect writes the rectangle, the
 * file name and the alpha together.
 */
#include "note/MerlaItemImage.h"

#include "base/fs/FileSystem.h"

#include "base/UniqueStamp.h"
#include "note/PictureChoice.h"
#include "store/NoteRecord.h"
#include "toolkit/FileDialogs.h"
#include "toolkit/MerlaDraw.h"

#include <algorithm>

namespace {
// The frame and the four corner handles are drawn in this one colour.
constexpr uint32_t kFrameColor = 0xFF808080;

// The picture stretched over the surface, its own alpha scaled by alpha / kOpaque.
void DrawFaded(Gdiplus::Image& picture, LSurface& s, int alpha) {
    // All drawing goes to a bitmap made over the surface; without one the surface stays as it was
    // created.
    auto bitmap = s.MakeBitmap();
    if (!bitmap)
        return;
    Gdiplus::Graphics g(bitmap.get());
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    const Gdiplus::Rect rect(0, 0, s.width(), s.height());
    // At full opacity the picture is stretched over the surface directly, with no colour matrix.
    if (alpha >= MerlaItemImage::kOpaque) {
        g.DrawImage(&picture, rect);
        return;
    }
    // Only the alpha row is scaled, so colours keep their values; for alpha 128 each pixel's own
    // alpha is multiplied by 128/255, about one half.
    Gdiplus::ColorMatrix fade = {{{1, 0, 0, 0, 0},
                                  {0, 1, 0, 0, 0},
                                  {0, 0, 1, 0, 0},
                                  {0, 0, 0, static_cast<Gdiplus::REAL>(alpha) / MerlaItemImage::kOpaque, 0},
                                  {0, 0, 0, 0, 1}}};
    Gdiplus::ImageAttributes attributes;
    attributes.SetColorMatrix(&fade);
    // This overload names the whole source in pixels so the attributes apply; it still stretches
    // into rect.
    g.DrawImage(&picture, rect, 0, 0, static_cast<INT>(picture.GetWidth()),
                static_cast<INT>(picture.GetHeight()), Gdiplus::UnitPixel, &attributes);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// MerlaItemImageMenu

MerlaItemImageMenu::MerlaItemImageMenu()
    : MerlaItemMenu({{kChangeCommand, L"更换图片", L""}, {kDeleteCommand, L"删除", L"delete.png"}}) {
    SetObjectName(L"MerlaItemImageMenu");
}

MerlaItemImageMenu* MerlaItemImageMenu::Make(HWND item) {
    // Null when the menu could not be made; OnContextMenu then shows nothing.
    return MakeOwned<MerlaItemImageMenu>(item, kId, kCaption);
}

// ---------------------------------------------------------------------------------------------
// MerlaItemImage

MerlaItemImage::MerlaItemImage(std::wstring folder, std::wstring note_name)
    : NoteChildItem(*this, kKind, std::move(folder), std::move(note_name)) {
    SetObjectName(kKind.cls);
}

std::unique_ptr<LWnd> MerlaItemImage::MakeStored(const NoteChildPlace& place, int child_id) {
    return MakeStoredItem<MerlaItemImage>(place, child_id, SIZE{kNewSide, kNewSide});
}

bool MerlaItemImage::CreateStored(int id, HWND note, const RECT& rect, NoteRecordReader& stored) {
    std::wstring image;
    // A record without the key leaves the name empty, and the item is created with no picture.
    stored.ReadText(NoteKey::kImage, image);
    int alpha = kOpaque;
    // Without the key the item stays opaque; a stored 300 becomes 255 and a stored -5 becomes 0.
    if (stored.ReadInt(NoteKey::kAlpha, alpha))
        alpha_ = std::clamp(alpha, 0, kOpaque);
    return CreateItem(id, note, rect, image);
}

bool MerlaItemImage::CreateItem(int id, HWND note, const RECT& rect, const std::wstring& image) {
    // The window is made before the picture is loaded, so a missing or unreadable file still gives
    // an item; false comes only from a failed window.
    if (!Create(id, L"", 0, WS_CHILD | WS_VISIBLE, rect.left, rect.top, rect.right - rect.left,
                rect.bottom - rect.top, note))
        return false;
    // A name read from a record names a file in the note folder only when it is a plain name.
    image_ = IsPlainFileName(image) ? image : std::wstring();
    LoadPicture();
    if (Redraw())
        Present();
    return true;
}

void MerlaItemImage::LoadPicture() {
    // An empty name clears the picture; when the load gives null, RenderContent simply draws no
    // picture.
    picture_ = image_.empty() ? nullptr : LoadPictureCopy(folder_ + image_);
}

bool MerlaItemImage::SetImage(const std::wstring& image) {
    // Shown only once the record names it: a picture the next start would not find is no change.
    if (!IsPlainFileName(image) || !Record().WriteText(NoteKey::kImage, image))
        return false;
    image_ = image;
    LoadPicture();
    if (Redraw())
        Present();
    // The record and image_ have already changed here, so false can also mean the new file did not
    // load.
    return picture_ != nullptr;
}

LSurface MerlaItemImage::RenderContent() {
    const RECT rc = ClientRect();
    // The surface matches the client area; a failed surface is returned as it is.
    LSurface s = CreateSurface(handle_, rc.right, rc.bottom, 0);
    if (!s)
        return s;
    // Alpha 0 skips the picture entirely.
    if (picture_ && alpha_ > 0)
        DrawFaded(*picture_, s, alpha_);
    if (Focused() == this && IsWindowEnabled(handle_)) {
        // For a 64-wide client and an inset of 2 pixels, the frame starts at 2 and is 60 wide.
        const int inset = Px(kFrameInset), side = Px(kHandleSide);
        const int w = rc.right - 2 * inset, h = rc.bottom - 2 * inset;
        FrameRect(s, inset, inset, w, h, kFrameColor);
        // The resize handles at the corners.
        for (int x : {0, static_cast<int>(rc.right) - side})
            for (int y : {0, static_cast<int>(rc.bottom) - side})
                s.FillRect(x, y, side, side, kFrameColor);
    }
    return s;
}

void MerlaItemImage::OnContextMenu(HWND window, int x, int y) {
    // The base handling runs first; the menu is popped up at the same screen point.
    LWndMoveResize::OnContextMenu(window, x, y);
    if (MerlaItemImageMenu* menu = MerlaItemImageMenu::Make(handle_))
        menu->PopupAt(x, y);
}

LRESULT MerlaItemImage::OnNotify(UINT message, WPARAM wp, LPARAM lp) {
    if (message != LNotify::kCommand)
        return LWndMoveResize::OnNotify(message, wp, lp);
    // Any other command is ignored, but it is still answered with 0.
    if (static_cast<int>(wp) == MerlaItemImageMenu::kChangeCommand)
        ChangePicture();
    else if (static_cast<int>(wp) == MerlaItemImageMenu::kDeleteCommand)
        RemoveMe();
    return 0;
}

void MerlaItemImage::ChangePicture() {
    std::wstring path;
    // The dialog is parented to the note; when it is cancelled, nothing changes.
    if (AskPictureFile(GetParent(handle_), path))
        UsePictureFile(path);
}

bool MerlaItemImage::UsePictureFile(const std::wstring& path) {
    // The stamp made from the item id sits between the prefix and the source's own file name.
    const std::wstring name =
        std::wstring(kPicturePrefix) + MakeUniqueStamp(GetId()) + L"_" + FileNameOfPath(path);
    // The old picture stays until the copy is in place.
    if (!CopyPictureIn(GetParent(handle_), path, folder_ + name))
        return false;
    const bool shown = SetImage(name);
    // SetImage sets image_ only after the record write succeeds, so equality means the record
    // names the copy; shown can still be false if the load failed.
    if (image_ == name)
        return shown;
    // The record still names the old picture: the copy goes again.
    Fs::Delete(folder_ + name);
    // The user is told the picture was not saved; the old picture remains shown.
    TellPictureNotSaved(GetParent(handle_));
    return false;
}

void MerlaItemImage::RemoveMe() {
    // The note deletes the item's record once its own no longer lists it; the picture file is
    // left to the note's cleanup.
    AskNoteToRemove();
}

void MerlaItemImage::SaveRect() {
    // The image name and the alpha go in one write after the rectangle, so the record never holds
    // one without the other.
    LWndMoveResize::SaveRect();
    RecordRect();
    Record().WriteValues({{NoteKey::kImage, image_}, {NoteKey::kAlpha, alpha_}});
}

bool MerlaItemImage::LayoutForNoteSize() {
    // The picture is stretched over the client area, so a new size needs only a redraw.
    return Redraw();
}
