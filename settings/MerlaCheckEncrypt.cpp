/*
 * A one-field dialog asks for the display password and compares the hash of the entry with the
 * hash it was built with. OK closes the dialog only when AcceptEntry sets matched_.
 * CheckDisplayPassword then requires both IDOK and that flag before it records the entry through
 * NoteDisplayPasswordEntered.
 */
#include "settings/MerlaCheckEncrypt.h"

#include "settings/DisplayPassword.h"
#include "settings/PasswordEdit.h"
#include "settings/PasswordTell.h"

namespace {

constexpr int kWidth = 240, kHeight = 110;
constexpr wchar_t kTitle[] = L"解密显示";
constexpr wchar_t kPicture[] = L"merla.png";
constexpr wchar_t kCue[] = L"输入密码...";
constexpr wchar_t kEmpty[] = L"输入密码为空！";
constexpr wchar_t kWrong[] = L"输入密码错误！";

} // namespace

MerlaCheckEncrypt::MerlaCheckEncrypt(std::string hash)
    : MerlaMessageBox(kMbOk | kMbCancel, kTitle, L"", kHeight, kWidth), hash_(std::move(hash)) {
    SetTitleIcon(kPicture);
}

bool MerlaCheckEncrypt::OnCreate() {
    const bool ok = MerlaMessageBox::OnCreate();
    CreatePasswordEdit(edit_, handle_, kCue, kPasswordEditFirstTop);
    Refresh();
    edit_.SetFocusWnd();
    return ok;
}

void MerlaCheckEncrypt::OnOk() {
    if (AcceptEntry(edit_.GetText()))
        MerlaMessageBox::OnOk();
}

bool MerlaCheckEncrypt::AcceptEntry(const std::wstring& typed) {
    // The password was stored trimmed and lowered: the entry is hashed in that form.
    if (NormalizePassword(typed).empty()) {
        TellPassword(handle_, kEmpty);
        return false;
    }
    const std::string hash = TypedPasswordHash(typed);
    // An empty computed hash counts as wrong; an empty expected hash therefore never matches any
    // entry.
    if (hash.empty() || hash != hash_) {
        TellPassword(handle_, kWrong);
        return false;
    }
    matched_ = true;
    return true;
}

bool CheckDisplayPassword(HWND parent, const std::string& hash) {
    MerlaCheckEncrypt dialog(hash);
    // IDOK alone is not enough: matched_ must also have been set by AcceptEntry.
    if (dialog.DoModal(0, parent) != IDOK || !dialog.IsMatched())
        return false;
    NoteDisplayPasswordEntered();
    return true;
}
