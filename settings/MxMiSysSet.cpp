/*
 * The system settings page builds its controls at fixed places in OnCreate, then fills them from
 * the registry Run value, the settings file, the stored passwords and the bound option integers.
 * Button clicks reach OnNotify, which sends each command to its own handler. Most changes are
 * written at once: autorun to the Run key, rich text options and pixel limits to the settings
 * file, the account when Remember is toggled, and the mail servers when a server field loses
 * focus. Mail backup and restore first save the account, refuse to run while a job of that kind is
 * running, then build a request and start it in the background. BindOptions must come before
 * OnCreate for the boxes to show the bound values.
 */
#include "settings/MxMiSysSet.h"

#include "base/fs/FileSystem.h"

#include "base/AppPaths.h"
#include "base/DirUtils.h"
#include "base/RegValues.h"
#include "base/SysConfig.h"
#include "settings/BackupTell.h"
#include "settings/DisplayPassword.h"
#include "settings/MerlaAddPwd.h"
#include "settings/MailPassword.h"
#include "settings/MerlaNewBackUpName.h"
#include "settings/TextCipher.h"
#include "base/xml/CXmlDoc.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace {

// A control's x, y, width and height on the page, given to Create by CreateAt.
struct Place {
    int x, y, w, h;
};

constexpr Place kHeadingSettings{24, 12, 64, 24}, kAutorun{40, 46, 84, 24}, kPasswordLabel{40, 73, 96, 24};
constexpr Place kDisplayPassword{132, 70, 150, 28}, kSetPassword{295, 70, 40, 24};
constexpr Place kHeadingBackup{24, 99, 144, 24}, kBackupLocal{40, 133, 96, 24};
constexpr Place kAccount{200, 160, 164, 28}, kPassword{374, 160, 164, 28}, kBackupMail{40, 163, 96, 24};
constexpr Place kRemember{548, 163, 108, 24}, kRestoreMail{40, 193, 192, 24}, kHint{240, 193, 260, 24};
constexpr Place kRestoreLocal{40, 223, 150, 24}, kHeadingRichEdit{24, 257, 244, 24};
constexpr Place kDoubleClick{40, 291, 200, 24}, kAutoChangeLine{40, 325, 200, 24},
    kShowFloatWnd{40, 359, 200, 24};
constexpr Place kImageLimitLabel{40, 396, 260, 24}, kImageLimit{300, 393, 196, 28};
// The mail servers, on the free space right of the restore rows.
constexpr Place kServerPlaces[] = {
    {520, 190, 150, 28}, {676, 190, 64, 28}, {520, 220, 150, 28}, {676, 220, 64, 28}};
// In the same order as servers_ and kServerPlaces: smtp server, smtp port, pop3 server, pop3 port.
constexpr const wchar_t* kServerCues[] = {L"smtp服务器", L"端口", L"pop3服务器", L"端口"};
constexpr wchar_t kHintText[] = L"请确定邮箱已经开启了 smtp 和 pop3 服务！";

struct Line {
    int x1, x2, y;
};
// Each heading's underline runs from x1 to x2 at height y; RenderContent draws them.
constexpr Line kHeadingLines[] = {{24, 88, 36}, {24, 144, 123}, {24, 272, 281}};
constexpr uint32_t kLineColor = 0xFF000000;
constexpr int kLineWidth = 1;

constexpr wchar_t kImageMaxKey[] = L"richedit_image_max_pixel";
constexpr wchar_t kRowIconMaxKey[] = L"richedit_rowicon_max_pixel";
constexpr wchar_t kImageMaxDefault[] = L"100";
constexpr wchar_t kRowIconMaxDefault[] = L"18";
// The text and int limits must agree: the ints decide when to clamp, the texts are what the edits
// are rewritten to.
constexpr wchar_t kImageMin[] = L"16", kImageMax[] = L"1024", kRowIconMax[] = L"128";
constexpr int kImageMinValue = 16, kImageMaxValue = 1024, kRowIconMaxValue = 128;
// Indexed by command - kDoubleClickId, like options_, so the three command ids must stay
// consecutive.
constexpr const wchar_t* kOptionKeys[] = {L"EditIsDoubleClick", L"EditIsAutoChangeLine",
                                          L"EditIsShowFloatWnd"};

constexpr wchar_t kRememberKey[] = L"bsavenamecheck";
constexpr wchar_t kAccountKey[] = L"mailname";
constexpr wchar_t kPasswordKey[] = L"mailpwd";

constexpr wchar_t kSendRunning[] = L"正在后台备份数据到邮箱，请稍等！";
constexpr wchar_t kReceiveRunning[] = L"正在后台获取邮箱数据，请稍等！";
constexpr wchar_t kEmptyAccount[] = L"邮箱账户或者密码不能为空！";
constexpr wchar_t kMailCopyLog[] = L" 本地备份复制文件过程出错：";
constexpr wchar_t kSendStarted[] = L"正在后台备份数据到邮箱，您可以进行其他操作！";
constexpr wchar_t kReceiveStarted[] = L"正在后台获取邮箱数据，您可以进行其他操作！";
constexpr wchar_t kArchiveFailed[] = L"创建备份文件失败！";
constexpr wchar_t kArchiveInScratch[] = L"NoteData.zip";

constexpr DWORD kPathChars = MAX_PATH;

std::wstring ExePath() {
    wchar_t buf[kPathChars] = {};
    // The returned length excludes the terminator; on failure it is zero and the path is empty.
    const DWORD n = GetModuleFileNameW(nullptr, buf, kPathChars);
    return std::wstring(buf, n);
}

std::wstring Unquoted(std::wstring text) {
    // Only a pair of quotes enclosing the whole text is removed; a lone leading quote stays.
    if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"')
        return text.substr(1, text.size() - 2);
    return text;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
    // Ordinal and case-insensitive, so "C:\App.exe" and "c:\app.exe" match.
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Only ever for this user: a machine-wide Run value needs an administrator.
bool WriteQuotedExePath() {
    return RegValues::Write(HKEY_CURRENT_USER, MxMiSysSet::kRunKey, MxMiSysSet::kRunValue,
                            L"\"" + ExePath() + L"\"");
}

bool RunsThisProgram(HKEY root) {
    std::wstring stored;
    // False when the value is missing or names another path, for example a previous location of
    // the program.
    return RegValues::Read(root, MxMiSysSet::kRunKey, MxMiSysSet::kRunValue, stored) &&
           SamePath(Unquoted(stored), ExePath());
}

// Whether Windows starts this program: the user's value, or one an older version wrote machine-wide.
bool AutorunRegistered() {
    return RunsThisProgram(HKEY_CURRENT_USER) || RunsThisProgram(HKEY_LOCAL_MACHINE);
}

// Controls that send no command keep id 0.
void CreateAt(LWnd& w, const Place& p, const wchar_t* text, HWND parent, int id = 0) {
    w.Create(id, text, 0, WS_CHILD | WS_VISIBLE, p.x, p.y, p.w, p.h, parent);
}

} // namespace

bool KeepAutorunOnThisProgram() {
    // A moved program registers its new path.
    return !ReadAutorunValue().empty() && (AutorunRegistered() || WriteQuotedExePath());
}

std::wstring ReadAutorunValue() {
    std::wstring value;
    // On a failed read the result is empty, which callers take to mean no autorun.
    return RegValues::ReadUserOrMachine(MxMiSysSet::kRunKey, MxMiSysSet::kRunValue, value) ? value
                                                                                           : std::wstring();
}

bool MxMiSysSet::ServerField::OnKillFocus(LWnd* new_focus) {
    // The base handling runs first; the save happens only when the parent really is this page.
    const bool result = MerlaEdit::OnKillFocus(new_focus);
    if (auto* page = dynamic_cast<MxMiSysSet*>(GetParentWnd()))
        page->SaveServerSettings();
    return result;
}

MxMiSysSet::MxMiSysSet() {
    SetObjectName(L"sysconfig");
}

MxMiSysSet::~MxMiSysSet() = default;

std::wstring MxMiSysSet::SettingsPath() {
    return SysConfigPath();
}

void MxMiSysSet::BindOptions(int* double_click, int* auto_change_line, int* show_float_wnd) {
    // The pointed-to ints must outlive the page: ToggleOption writes each change through them.
    options_[0] = double_click;
    options_[1] = auto_change_line;
    options_[2] = show_float_wnd;
}

MerlaBtCheck& MxMiSysSet::OptionBox(int command) {
    // Any other command falls through to show_float_wnd_.
    return command == kDoubleClickId      ? double_click_
           : command == kAutoChangeLineId ? auto_change_line_
                                          : show_float_wnd_;
}

HWND MxMiSysSet::Owner() const {
    // Message boxes are owned by the top-level window, not by this child page.
    return GetAncestor(handle_, GA_ROOT);
}

bool MxMiSysSet::OnCreate() {
    const bool ok = MerlaList::OnCreate();
    LWndBatch batch(*this);
    EnsureMailHostWindow();
    CreateAt(heading_settings_, kHeadingSettings, L"功能设置", handle_);
    autorun_.SetButtonText(L"开机启动");
    CreateAt(autorun_, kAutorun, L"开机启动", handle_, kAutorunId);
    CreateAt(password_label_, kPasswordLabel, L"加密显示密码：", handle_);
    display_password_.SetReadOnly(true);
    display_password_.SetPasswordMode(true);
    CreateAt(display_password_, kDisplayPassword, L"", handle_);
    CreateAt(set_password_, kSetPassword, L"设置", handle_, kSetPasswordId);
    CreateAt(heading_backup_, kHeadingBackup, L"备份、还原、同步", handle_);
    CreateAt(backup_local_, kBackupLocal, L"备份到本地", handle_, kBackupLocalId);
    account_.SetCueText(L"请输入邮箱帐户...");
    CreateAt(account_, kAccount, L"", handle_);
    password_.SetCueText(L"请输入邮箱密码...");
    password_.SetPasswordMode(true);
    password_.SetSingleLine(true);
    CreateAt(password_, kPassword, L"", handle_);
    CreateAt(backup_mail_, kBackupMail, L"备份到邮箱", handle_, kBackupMailId);
    remember_.SetButtonText(L"记住账户信息");
    CreateAt(remember_, kRemember, L"记住账户信息", handle_, kRememberId);
    CreateAt(restore_mail_, kRestoreMail, L"从邮箱备份还原数据、同步", handle_, kRestoreMailId);
    CreateAt(hint_, kHint, kHintText, handle_);
    FitHintToText();
    CreateAt(restore_local_, kRestoreLocal, L"从本地备份还原数据", handle_, kRestoreLocalId);
    for (int i = 0; i < kServerFields; ++i) {
        servers_[i].SetCueText(kServerCues[i]);
        servers_[i].SetSingleLine(true);
        CreateAt(servers_[i], kServerPlaces[i], L"", handle_);
    }
    CreateAt(heading_richedit_, kHeadingRichEdit, L"富文本编辑框设置", handle_);
    double_click_.SetButtonText(L"鼠标单击创建或者修改文本");
    CreateAt(double_click_, kDoubleClick, L"鼠标单击创建或者修改文本", handle_, kDoubleClickId);
    auto_change_line_.SetButtonText(L"创建编辑框时默认自动换行");
    CreateAt(auto_change_line_, kAutoChangeLine, L"创建编辑框时默认自动换行", handle_, kAutoChangeLineId);
    show_float_wnd_.SetButtonText(L"激活时显示浮动字体编辑窗口");
    CreateAt(show_float_wnd_, kShowFloatWnd, L"激活时显示浮动字体编辑窗口", handle_, kShowFloatWndId);
    CreateAt(image_limit_label_, kImageLimitLabel, L"插入图片宽高最大质量像素值(16 - 1024)：", handle_);
    image_limit_.SetCueText(L"请输入像素值(16 - 1024)");
    image_limit_.SetNumericMode(true);
    image_limit_.SetSingleLine(true);
    image_limit_.SetNumericRange(kImageMin, kImageMax);
    CreateAt(image_limit_, kImageLimit, L"", handle_);
    // When the edit rewrites its number, the page receives kNumericRewritten and WindowProc saves
    // the limits.
    image_limit_.Subscribe(LRichEdit::kNumericRewritten, handle_);
    // The row-icon limit has no visible control: it is only carried through and clamped.
    row_icon_limit_.SetNumericMode(true);

    // Only when a Run value exists; this may also rewrite a stale value to point at this program.
    if (!ReadAutorunValue().empty())
        autorun_.SetChecked(KeepAutorunOnThisProgram());
    // The edit, in password mode and read-only, shows the stored encrypted value, not the
    // password.
    SetEditText(display_password_, GetEncryptPwd());
    double_click_.SetChecked(*options_[0] != 0);
    auto_change_line_.SetChecked(*options_[1] != 0);
    show_float_wnd_.SetChecked(*options_[2] != 0);
    LoadPixelLimits();
    LoadAccount();
    LoadServerSettings();
    hot_keys_.Create(handle_);
    return ok;
}

void MxMiSysSet::SetEditText(MerlaEdit& edit, const std::wstring& text) {
    edit.Clear();
    // The edit is cleared first, so its text ends up exactly equal to text.
    edit.InsertText(text, 0, 0, false);
    // Not the edit's own Refresh: that one skips a hidden edit and records the view it showed.
    if (edit.GetHandle())
        edit.LWnd::Refresh();
}

bool MxMiSysSet::OnSize(UINT type, int width, int height) {
    // The controls keep their places whatever the page's size.
    return MerlaList::OnSize(type, width, height);
}

void MxMiSysSet::OnDpiChanged(int old_dpi) {
    MerlaList::OnDpiChanged(old_dpi);
    FitHintToText();
}

void MxMiSysSet::FitHintToText() {
    // The hint's place holds its text at 96 DPI with little to spare, and glyphs made for another
    // display may be wider than their 96-DPI size times the scale: the text would wrap out of its
    // height. There the label grows to the text drawn for the display; it never shrinks below its
    // place.
    if (!hint_.GetHandle())
        return;
    const TextSize text = MeasureUiText(kHintText, kAlignNear, Dpi());
    // The width is never less than the scaled place; for example, with Px(kHint.w) at 390 and the
    // text measuring 401.3, the width becomes ceil(401.3) + 1 = 403.
    const int width = std::max(Px(kHint.w), static_cast<int>(std::ceil(text.width)) + 1);
    const RECT r = hint_.WindowRect();
    // An unchanged width skips the resize, so repeated DPI notifications cause no extra moves.
    if (r.right - r.left == width)
        return;
    SetWindowPos(hint_.GetHandle(), nullptr, 0, 0, width, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LSurface MxMiSysSet::RenderContent() {
    LSurface s = MerlaList::RenderContent();
    // An empty surface from the base is returned without drawing.
    if (!s)
        return s;
    for (const Line& l : kHeadingLines)
        s.FillRect(Px(l.x1), Px(l.y), Px(l.x2 - l.x1), Px(kLineWidth), kLineColor);
    hot_keys_.Paint(s, Dpi());
    return s;
}

LRESULT MxMiSysSet::WindowProc(UINT message, WPARAM wp, LPARAM lp) {
    // Only the image limit edit's rewrite is handled here; every other message goes on to the hot
    // keys, then to the base.
    if (message == LRichEdit::kNumericRewritten && static_cast<int>(wp) == image_limit_.GetId()) {
        SavePixelLimits();
        return 0;
    }
    if (hot_keys_.OnMessage(message, wp, lp))
        return 0;
    return MerlaList::WindowProc(message, wp, lp);
}

LRESULT MxMiSysSet::OnNotify(UINT message, WPARAM wp, LPARAM lp) {
    // Only button clicks are handled here; any other notification goes straight to the base.
    if (message != LNotify::kButtonClicked)
        return MerlaList::OnNotify(message, wp, lp);
    const int command = static_cast<int>(wp);
    switch (command) {
    case kAutorunId:
        ToggleAutorun();
        break;
    case kSetPasswordId:
        // The edit is reloaded only when a new value was actually saved.
        if (SetDisplayPasswordFromDialog(Owner()))
            SetEditText(display_password_, GetEncryptPwd());
        break;
    case kBackupLocalId:
        BackupToLocalFile(handle_);
        break;
    case kRestoreLocalId:
        RestoreFromLocalFile(handle_);
        break;
    case kBackupMailId:
        BackupToMail();
        break;
    case kRestoreMailId:
        RestoreFromMail();
        break;
    case kRememberId:
        // The box flips before SaveAccount, which reads it to decide whether to keep or remove the
        // account keys.
        remember_.SetChecked(!remember_.IsChecked());
        remember_.Refresh();
        SaveAccount();
        break;
    case kDoubleClickId:
    case kAutoChangeLineId:
    case kShowFloatWndId:
        ToggleOption(command);
        break;
    default:
        // Unknown ids are offered to the hot key section before the base.
        if (hot_keys_.OnButton(command))
            break;
        return MerlaList::OnNotify(message, wp, lp);
    }
    return 0;
}

void MxMiSysSet::ToggleAutorun() {
    // The box still shows the state before the click. Unchecked means register, unless a
    // machine-wide value already names this program. Checked means remove the values.
    if (!autorun_.IsChecked()) {
        if (!RunsThisProgram(HKEY_LOCAL_MACHINE))
            WriteQuotedExePath();
    } else {
        RegValues::Delete(HKEY_CURRENT_USER, kRunKey, kRunValue);
        // An older version's machine-wide value goes too, where this user may remove it.
        RegValues::Delete(HKEY_LOCAL_MACHINE, kRunKey, kRunValue);
    }
    // The box tells what the registry holds, not what was asked.
    autorun_.SetChecked(AutorunRegistered());
    autorun_.Refresh();
}

void MxMiSysSet::ToggleOption(int command) {
    // For example, kAutoChangeLineId 20066 - 20065 gives index 1.
    const int index = command - kDoubleClickId;
    MerlaBtCheck& box = OptionBox(command);
    box.SetChecked(!box.IsChecked());
    box.Refresh();
    *options_[index] = box.IsChecked() ? 1 : 0;
    SysConfig::WriteInt(kOptionKeys[index], *options_[index]);
}

void MxMiSysSet::LoadPixelLimits() {
    // The defaults are set before the reads.
    std::wstring image = kImageMaxDefault, row_icon = kRowIconMaxDefault;
    SysConfig::ReadText(kImageMaxKey, image);
    SysConfig::ReadText(kRowIconMaxKey, row_icon);
    SetEditText(image_limit_, image);
    SetEditText(row_icon_limit_, row_icon);
}

void MxMiSysSet::SavePixelLimits() {
    // _wtoi gives 0 for empty or non-numeric text, so such an entry becomes 16; 2000 becomes 1024.
    // The row icon limit is kept within 16 to 128.
    const int image = _wtoi(image_limit_.GetText().c_str());
    const int row_icon = _wtoi(row_icon_limit_.GetText().c_str());
    if (image < kImageMinValue)
        SetEditText(image_limit_, kImageMin);
    else if (image > kImageMaxValue)
        SetEditText(image_limit_, kImageMax);
    if (row_icon < kImageMinValue)
        SetEditText(row_icon_limit_, kImageMin);
    else if (row_icon > kRowIconMaxValue)
        SetEditText(row_icon_limit_, kRowIconMax);
    // The edits are clamped even when the settings file cannot be opened; only the file write is
    // skipped.
    CXmlDoc doc;
    if (!OpenSettings(doc) || !doc.Into())
        return;
    doc.SetChildText(kImageMaxKey, image_limit_.GetText());
    doc.Rewind();
    doc.SetChildText(kRowIconMaxKey, row_icon_limit_.GetText());
    doc.Save(SysConfigPath());
}

void MxMiSysSet::LoadAccount() {
    int remember = 0;
    SysConfig::ReadInt(kRememberKey, remember);
    // Only a stored 1 turns Remember on; any other value leaves the account fields empty.
    remember_.SetChecked(remember == 1);
    if (remember != 1)
        return;
    std::wstring account, password;
    SysConfig::ReadText(kAccountKey, account);
    SetEditText(account_, account);
    if (SysConfig::ReadText(kPasswordKey, password) && !password.empty())
        SetEditText(password_, ReadMailPassword(password));
}

void MxMiSysSet::SaveAccount() {
    CXmlDoc doc;
    // With Remember on, the account and the protected password are written; with it off, both keys
    // are removed so no copy remains.
    if (OpenSettings(doc) && doc.Into()) {
        const bool remember = remember_.IsChecked();
        doc.SetChildInt(kRememberKey, remember ? 1 : 0);
        if (remember) {
            const std::wstring password = password_.GetText();
            doc.Rewind();
            doc.SetChildText(kAccountKey, account_.GetText());
            doc.Rewind();
            doc.SetChildText(kPasswordKey, ProtectMailPassword(password));
        } else {
            for (const wchar_t* key : {kAccountKey, kPasswordKey}) {
                doc.Rewind();
                if (doc.FindNext(key))
                    doc.RemoveCurrent();
            }
        }
        doc.Save(SysConfigPath());
    }
    // Runs even when the settings file could not be opened.
    SaveServerSettings();
}

void MxMiSysSet::LoadServerSettings() {
    const MailServerSettings s = ReadMailServerSettings();
    SetEditText(servers_[0], s.smtp_server);
    // A port of 0 is shown as empty text, so the field's cue stays visible.
    SetEditText(servers_[1], s.smtp_port ? std::to_wstring(s.smtp_port) : std::wstring());
    SetEditText(servers_[2], s.pop_server);
    SetEditText(servers_[3], s.pop_port ? std::to_wstring(s.pop_port) : std::wstring());
}

void MxMiSysSet::SaveServerSettings() {
    MailServerSettings s;
    s.smtp_server = TrimSpaces(servers_[0].GetText());
    // A non-numeric port is saved as 0, which LoadServerSettings shows as empty.
    s.smtp_port = _wtoi(servers_[1].GetText().c_str());
    s.pop_server = TrimSpaces(servers_[2].GetText());
    s.pop_port = _wtoi(servers_[3].GetText().c_str());
    WriteMailServerSettings(s);
}

void MxMiSysSet::BackupToMail() {
    // The account is saved before any check, so the Remember choice persists even when the backup
    // does not start.
    SaveAccount();
    if (IsMailSendRunning()) {
        TellBackup(Owner(), kSendRunning, kBackupWideBoxWidth);
        return;
    }
    // Spaces are trimmed, so an entry of spaces only counts as empty.
    const std::wstring account = TrimSpaces(account_.GetText()), password = TrimSpaces(password_.GetText());
    if (account.empty() || password.empty()) {
        TellBackup(Owner(), kEmptyAccount);
        return;
    }
    MerlaNewBackUpName dialog;
    if (dialog.DoModal(0, Owner()) != IDOK)
        return;
    // The request is built first because its attachment_path is where the archive is copied.
    MailSendRequest request =
        MakeMailSendRequest(account, password, dialog.GetEnteredName(), ReadMailServerSettings());
    std::wstring scratch;
    // When building the archive fails, nothing more happens here.
    if (!BuildBackupArchive(Owner(), kMailCopyLog, scratch))
        return;
    // The scratch copy goes in any case: no plain copy of the notes stays behind.
    const bool copied = Fs::Copy(scratch + kArchiveInScratch, request.attachment_path, true) != FALSE;
    // The scratch folder is deleted before the copy result is checked, so it is removed whether or
    // not the copy succeeded.
    DeleteTree(scratch);
    if (!copied) {
        TellBackup(Owner(), kArchiveFailed);
        return;
    }
    // The started message appears only when StartMailSend accepts the request.
    if (StartMailSend(std::move(request)))
        TellBackup(Owner(), kSendStarted, kBackupWideBoxWidth);
}

void MxMiSysSet::RestoreFromMail() {
    // Follows the same order as BackupToMail, but asks for no name; the download folder name comes
    // from MakeDownloadFolderName.
    SaveAccount();
    if (IsMailReceiveRunning()) {
        TellBackup(Owner(), kReceiveRunning);
        return;
    }
    const std::wstring account = TrimSpaces(account_.GetText()), password = TrimSpaces(password_.GetText());
    if (account.empty() || password.empty()) {
        TellBackup(Owner(), kEmptyAccount);
        return;
    }
    // The started message appears only when StartMailReceive accepts the request.
    if (StartMailReceive(
            MakeMailReceiveRequest(account, password, MakeDownloadFolderName(), ReadMailServerSettings())))
        TellBackup(Owner(), kReceiveStarted, kBackupWideBoxWidth);
}
