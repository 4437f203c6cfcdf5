/*
 * This dialog edits a template's size and background picture. The constructor reads the template's
 * record and sizes the window so its content area matches the stored size, clamped to limits.
 * After opening, each resize that changes the content size writes it back. The picture is changed
 * by double click, by the picture button or by the context menu item; all three end in
 * ChangePictureFrom, which copies the file into the template folder and stores its name. changed_
 * is set whenever the record is written.
 */
#include "manager/MerlaModifyTpl.h"

#include "base/UniqueStamp.h"
#include "note/PictureChoice.h"
#include "store/NoteTemplate.h"
#include "store/TemplateStore.h"
#include "toolkit/FileDialogs.h"
#include "toolkit/MerlaDraw.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace {

constexpr wchar_t kTitle[] = L"拖动边框调整大小...";
constexpr wchar_t kTitlePicture[] = L"tpl.png";
constexpr wchar_t kMenuCaption[] = L"修改模板菜单";

// The record is the XML file named after the template inside its folder: folder "tpl\" with name
// "a" gives "tpl\a.xml".
NoteRecord TemplateRecord(const std::wstring& folder, const std::wstring& name) {
    return NoteRecord(folder + name + L".xml", kTemplateRoot);
}

// The content height the dialog is built with before it takes the template's size.
int InitialContentHeight() {
    return GetSystemMetrics(SM_CYCAPTION) + kNewTemplateSide;
}

} // namespace

MerlaTplModifyMenu::MerlaTplModifyMenu() : MerlaItemMenu({{kChangePicture, L"修改图片...", L"images.png"}}) {
    SetObjectName(L"MerlaTplModifyMenu");
}

MerlaModifyTpl::MerlaModifyTpl(std::wstring folder, std::wstring name)
    : MerlaCaption(kWidth, InitialContentHeight()), folder_(std::move(folder)), name_(std::move(name)) {
    SetObjectName(L"MerlaModifyTpl");
    SetTitle(kTitle);
    SetTitleIcon(kTitlePicture);
    edges_enabled_ = 1;
    const NoteRecord record = TemplateRecord(folder_, name_);
    NoteRect rect;
    // If the rect cannot be read, the window keeps kWidth and the initial content height.
    // Otherwise each side is clamped between its minimum and kMaxTemplateSide, and the window adds
    // the margins and the caption strip.
    if (record.ReadRect(rect)) {
        tpl_width_ = std::clamp(rect.Width(), kMinContentWidth, kMaxTemplateSide);
        tpl_height_ = std::clamp(rect.Height(), kMinContentHeight, kMaxTemplateSide);
        window_width_ = tpl_width_ + 2 * margin_;
        window_height_ = tpl_height_ + caption_height_ + 2 * margin_;
    }
    // bkimage_ is a file name relative to folder_.
    record.ReadText(NoteKey::kBkImage, bkimage_);
}

bool MerlaModifyTpl::OnCreate() {
    const bool ok = MerlaCaption::OnCreate();
    PlaceOverParent(3);
    picture_bt_.Create(kPictureButtonId, L"", 0, WS_CHILD | WS_VISIBLE, 0, margin_, kPictureButtonSide,
                       kPictureButtonSide, handle_);
    PlacePictureButton();
    // This is set only after creation and placement, so their size changes are not written back to
    // the record.
    opened_ = true;
    Refresh();
    return ok;
}

// The content area in pixels is the client area less the margin on every side and the caption
// strip at the top.
RECT MerlaModifyTpl::ContentRect() const {
    const RECT rc = ClientRect();
    const int margin = Px(margin_);
    return RECT{margin, margin + Px(caption_height_), rc.right - margin, rc.bottom - margin};
}

void MerlaModifyTpl::PlacePictureButton() {
    if (!picture_bt_.GetHandle())
        return;
    const RECT rc = ClientRect();
    const int side = Px(kPictureButtonSide);
    // The picture button sits just left of the close button, one margin down from the top.
    MoveWindow(picture_bt_.GetHandle(), rc.right - Px(margin_ + kCloseSide) - side, Px(margin_), side, side,
               FALSE);
}

bool MerlaModifyTpl::OnSize(UINT type, int width, int height) {
    const bool result = MerlaCaption::OnSize(type, width, height);
    PlacePictureButton();
    // The record keeps 96-DPI units.
    const RECT content = RectFromDpi(ContentRect(), Dpi());
    const int w = content.right - content.left, h = content.bottom - content.top;
    // The size the dialog opens with is the stored one: only a real change is written.
    if (opened_ && w > 0 && h > 0 && (w != tpl_width_ || h != tpl_height_)) {
        tpl_width_ = w;
        tpl_height_ = h;
        // tpl_width_ and tpl_height_ follow the window even when the write fails; changed_ is set
        // only when it succeeds.
        if (TemplateRecord(folder_, name_)
                .WriteRect({content.left, content.top, content.right, content.bottom}))
            changed_ = true;
    }
    return result;
}

RECT MerlaModifyTpl::GetMinSizeRect() {
    const RECT wr = WindowRect();
    const int min_w = Px(kMinContentWidth + 2 * margin_);
    const int min_h = Px(kMinContentHeight + caption_height_ + 2 * margin_);
    // Each field is the limit for one dragged edge rather than a real rectangle. For example, the
    // left edge may not pass wr.right - min_w and the right edge may not fall below wr.left +
    // min_w. The minimum covers the content, both margins and the caption.
    return RECT{wr.right - min_w, wr.bottom - min_h, wr.left + min_w, wr.top + min_h};
}

LSurface MerlaModifyTpl::RenderContent() {
    LSurface s = MerlaCaption::RenderContent();
    if (!s)
        return s;
    const RECT content = ContentRect();
    // The picture is stretched over the content area, but only when IsPlainFileName accepts the
    // stored name, and it is always looked up under folder_.
    if (IsPlainFileName(bkimage_))
        DrawPictureFile(folder_ + bkimage_, s, content.left, content.top, content.right - content.left,
                        content.bottom - content.top);
    wchar_t size[32];
    // The label reads width*height in record units, for example "240*180", and is drawn at the
    // bottom right, inside the right margin.
    swprintf(size, std::size(size), L"%d*%d", tpl_width_, tpl_height_);
    const TextSize measured = MeasureUiText(size, kAlignFar);
    // The measured size is rounded up before conversion to pixels; an empty measure means no label
    // is drawn.
    const int tw = Px(static_cast<int>(std::ceil(measured.width))),
              th = Px(static_cast<int>(std::ceil(measured.height)));
    if (tw <= 0 || th <= 0)
        return s;
    auto format = MakeStringFormat(kAlignFar, kAlignFar);
    LSurface text = DrawTextSurface(handle_, *format, size, kDefaultTextColor, tw, th);
    BlendWithAlpha(s, text, s.width() - Px(margin_) - tw, s.height() - th,
                   static_cast<int>(kDefaultTextColor >> 24));
    return s;
}

void MerlaModifyTpl::ChangePicture() {
    std::wstring path;
    if (AskPictureFile(handle_, path))
        ChangePictureFrom(path);
}

bool MerlaModifyTpl::ChangePictureFrom(const std::wstring& path) {
    // Because the unique stamp sits in the name, choosing the same picture twice yields two
    // distinct file names.
    const std::wstring file = kTemplatePicturePrefix + MakeUniqueStamp(GetId()) + L"_" + FileNameOfPath(path);
    const std::wstring target = folder_ + file;
    // Choosing the target file itself returns false without copying, as does a failed copy.
    if (_wcsicmp(path.c_str(), target.c_str()) == 0 || !CopyPictureIn(handle_, path, target))
        return false;
    // The record is written only after the copy succeeds. If the write fails, bkimage_ and the
    // drawing stay as they were.
    if (!TemplateRecord(folder_, name_).WriteText(NoteKey::kBkImage, file))
        return false;
    bkimage_ = file;
    changed_ = true;
    Refresh();
    return true;
}

void MerlaModifyTpl::OnLButtonDblClk(WPARAM keys, int x, int y) {
    MerlaCaption::OnLButtonDblClk(keys, x, y);
    // The base class handles the double click first; then the file dialog opens.
    ChangePicture();
}

void MerlaModifyTpl::OnContextMenu(HWND window, int x, int y) {
    MerlaCaption::OnContextMenu(window, x, y);
    if (auto* menu =
            MerlaItemMenu::MakeOwned<MerlaTplModifyMenu>(handle_, MerlaTplModifyMenu::kId, kMenuCaption))
        menu->PopupAt(x, y);
}

LRESULT MerlaModifyTpl::OnNotify(UINT message, WPARAM wp, LPARAM lp) {
    if ((message == LNotify::kButtonClicked && static_cast<int>(wp) == kPictureButtonId) ||
        (message == LNotify::kCommand && static_cast<int>(wp) == MerlaTplModifyMenu::kChangePicture)) {
        ChangePicture();
        return 0;
    }
    return MerlaCaption::OnNotify(message, wp, lp);
}
