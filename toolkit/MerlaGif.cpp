/*
 * Shows a picture from a folder through gif_ and repaints on each kGifFrame message. When
 * delete_offer_ is set, it also draws a framed delete button in the top-right corner while the
 * mouse hovers. A picture is handed to gif_ only once a window handle exists: OnCreate adds a
 * picture stored earlier by SetPicture, and SetPicture adds it directly when the window is already
 * there. A click inside the button removes the picture from gif_ and posts kPictureDeleted to the
 * parent. RenderContent records in drawn_ whether a picture appeared, and that flag decides
 * whether the button is drawn.
 */
#include "toolkit/MerlaGif.h"

#include "toolkit/MerlaDraw.h"

#include <gdiplus.h>

namespace {
constexpr wchar_t kDeletePicture[] = L"delete.png";
constexpr int kFrameWidth = 1;
} // namespace

MerlaGif::MerlaGif() {
    SetObjectName(L"MerlaGif");
}

MerlaGif::~MerlaGif() {
    // Cleared here as well as in OnDestroy, so pictures are released even if the window was never
    // destroyed.
    gif_.ClearPictures();
}

bool MerlaGif::OnCreate() {
    // A picture set before the window existed was only stored; it reaches gif_ now that handle_ is
    // valid.
    if (!name_.empty())
        gif_.AddPicture(folder_, name_, handle_);
    return LWnd::OnCreate();
}

void MerlaGif::OnDestroy() {
    gif_.ClearPictures();
    LWnd::OnDestroy();
}

void MerlaGif::SetPicture(const std::wstring& folder, const std::wstring& name) {
    gif_.ClearPictures();
    folder_ = folder;
    name_ = name;
    // Without a window the names are only kept, and OnCreate registers them later.
    if (handle_ && !name_.empty())
        gif_.AddPicture(folder_, name_, handle_);
}

LRESULT MerlaGif::WindowProc(UINT message, WPARAM wp, LPARAM lp) {
    // Each frame message only triggers a repaint, so RenderContent draws whatever gif_ shows now.
    if (message == LNotify::kGifFrame) {
        Refresh();
        return 0;
    }
    return LWnd::WindowProc(message, wp, lp);
}

RECT MerlaGif::DeleteBox() const {
    const RECT rc = ClientRect();
    // The box is a square of side kDeleteBoxSize, inset by kDeleteBoxInset from the top and right
    // edges, both scaled with Px; e.g. a client 200 px wide with inset 4 and side 16 gives {180,
    // 4, 196, 20}.
    const int inset = Px(kDeleteBoxInset), side = Px(kDeleteBoxSize);
    const int left = rc.right - inset - side;
    return RECT{left, inset, left + side, inset + side};
}

void MerlaGif::OnMouseMove(WPARAM keys, int x, int y) {
    const RECT box = DeleteBox();
    SetCursorType(PtInRect(&box, POINT{x, y}) ? kCursorHand : kCursorNormal);
    LWnd::OnMouseMove(keys, x, y);
}

void MerlaGif::OnClick(WPARAM, int x, int y) {
    const RECT box = DeleteBox();
    // Clicks outside the box are ignored, and so is any click while deletion is not offered.
    if (!delete_offer_ || !PtInRect(&box, POINT{x, y}))
        return;
    gif_.RemovePicture(name_);
    // The message is posted, not sent, so the parent handles it after this click has returned.
    PostMessageW(GetParent(handle_), kPictureDeleted, 0, 0);
    Refresh();
}

LSurface MerlaGif::RenderContent() {
    const RECT rc = ClientRect();
    LSurface s = CreateSurface(handle_, rc.right, rc.bottom, 0);
    // This is reset before the early return, so a failed surface counts as nothing drawn and hides
    // the button.
    drawn_ = false;
    if (!s)
        return s;
    const std::wstring path = folder_ + name_;
    // The file is checked on disk at every render; once it is gone nothing is drawn and drawn_
    // stays false.
    if (!name_.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        auto bitmap = s.MakeBitmap();
        Gdiplus::Graphics g(bitmap.get());
        drawn_ = gif_.DrawPicture(g, folder_, name_, 0, 0, rc.right, rc.bottom);
    }
    if (drawn_ && delete_offer_ && (mouse_flags_ & kMouseHover)) {
        const RECT box = DeleteBox();
        const int w = box.right - box.left, h = box.bottom - box.top;
        const int line = Px(kFrameWidth);
        // The frame is four strips, each Px(kFrameWidth) thick (top, bottom, left and right), and
        // the delete picture then fills the box.
        s.FillRect(box.left, box.top, w, line, kThemeColor);
        s.FillRect(box.left, box.bottom - line, w, line, kThemeColor);
        s.FillRect(box.left, box.top, line, h, kThemeColor);
        s.FillRect(box.right - line, box.top, line, h, kThemeColor);
        DrawPictureFile(ResPicture(kDeletePicture, Scale()), s, box.left, box.top, w, h);
    }
    return s;
}
