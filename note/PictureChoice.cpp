/*
 * Wraps the open-file dialog and the copy of a chosen picture into the note folder, with message
 * boxes that ask before replacing a file and report a failure.
 */
#include "note/PictureChoice.h"

#include "base/DialogDpiScope.h"
#include "base/xml/FileBytes.h"

#include "toolkit/FileDialogs.h"
#include "toolkit/MerlaMessageBox.h"

namespace {
constexpr wchar_t kPictureFilter[] = L"png gif jpg bmp 格式文件\0*.PNG;*.gif;*.jpg;*.bmp\0\0";
constexpr wchar_t kPictureDialogTitle[] = L"选择一个图像文件";
constexpr wchar_t kReplaceQuestion[] = L"存在同名文件，是否替换？";
constexpr wchar_t kCopyFailed[] = L"图片复制失败，图片没有更换。";
constexpr wchar_t kNotSaved[] = L"图片无法保存，图片没有更换。";
} // namespace

bool AskPictureFile(HWND owner, std::wstring& path) {
    // The scope object lives for the dialog's whole life, so the dialog is shown under its DPI
    // setting.
    const DialogDpiScope dpi;
    return AskOpenFileName(owner, kPictureFilter, kPictureDialogTitle, path);
}

bool CopyPictureIn(HWND owner, const std::wstring& path, const std::wstring& target) {
    // An existing target is replaced only after a yes; any other answer keeps the old file and
    // returns false with no further message.
    if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES &&
        ShowMessageBox(owner, kReplaceQuestion, kMbYes | kMbNo) != kMbYes)
        return false;
    if (CopyFileAtomic(path, target))
        return true;
    // The copy failure and the not-saved message share one box id.
    ShowMessageBox(owner, kCopyFailed, kMbOk, kPictureCopyFailedBoxId);
    return false;
}

void TellPictureNotSaved(HWND owner) {
    ShowMessageBox(owner, kNotSaved, kMbOk, kPictureCopyFailedBoxId);
}
