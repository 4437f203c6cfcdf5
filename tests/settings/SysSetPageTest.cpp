// The system settings page: the Run value, the rich text options and pixel limits it writes, the
// mail account it keeps, and the names of mail backups.
#include "tests/settings/BackupCapture.h"
#include "tests/toolkit/ToolkitTestSupport.h"

#include "base/AppPaths.h"
#include "base/RegKey.h"
#include "base/RegValues.h"
#include "base/SysConfig.h"
#include "settings/MailBackup.h"
#include "settings/MailPassword.h"
#include "settings/MerlaNewBackUpName.h"
#include "settings/MxMiSysSet.h"
#include "settings/TextCipher.h"

#include <gtest/gtest.h>

namespace {

// The Run key path, opened under the current user or, in the second test, under the local machine.
const wchar_t kRun[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kValue[] = L"merla_autorun";

// The running test program's own path, which the page is expected to register in quotes.
std::wstring ExePath() {
    wchar_t buf[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, buf, MAX_PATH);
    return buf;
}

// The Run value exactly as stored; "<none>" when missing.
std::wstring RunValue(HKEY root = HKEY_CURRENT_USER) {
    RegKey key;
    wchar_t buf[MAX_PATH + 8] = {};
    DWORD bytes = sizeof(buf) - sizeof(wchar_t);
    if (RegOpenKeyExW(root, kRun, 0, KEY_QUERY_VALUE, key.out()) != ERROR_SUCCESS ||
        RegQueryValueExW(key.get(), kValue, nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &bytes) !=
            ERROR_SUCCESS)
        return L"<none>";
    return buf;
}

// Empty text deletes the value instead of writing an empty one, and the written size counts the
// terminating zero.
void SetRunValue(const std::wstring& text, HKEY root = HKEY_CURRENT_USER) {
    RegKey key;
    ASSERT_EQ(RegCreateKeyExW(root, kRun, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.out(), nullptr),
              ERROR_SUCCESS);
    if (text.empty())
        RegDeleteValueW(key.get(), kValue);
    else
        RegSetValueExW(key.get(), kValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

std::wstring Key(const wchar_t* key) {
    std::wstring v;
    return SysConfig::ReadText(key, v) ? v : L"<none>";
}

// Builds the page once per instance and destroys its window at scope exit, so each block in a test
// sees the page read the registry and settings afresh.
struct Page {
    Page() {
        PumpMessages();
        // The page gets the three ints it updates when an option box is pressed; they start as {0,
        // 1, 1}, the states the boxes show when there are no settings.
        page.BindOptions(&options[0], &options[1], &options[2]);
        EXPECT_TRUE(page.Create(20032, L"系统管理", 0, WS_POPUP, 0, 0, 900, 480, nullptr));
    }
    ~Page() { DestroyWindow(page.GetHandle()); }
    // Sends the page the click notice of a command synchronously, as its own button would.
    void Press(int command) { SendMessageW(page.GetHandle(), LNotify::kButtonClicked, command, 0); }
    void SetText(MerlaEdit& edit, const std::wstring& text) {
        edit.Clear();
        edit.InsertText(text, 0, 0, false);
    }
    // Sends the notice to which the page responds by clamping the image limit and writing both
    // pixel limits.
    void LeaveImageLimit() {
        SendMessageW(page.GetHandle(), LRichEdit::kNumericRewritten, page.ImageLimitEdit().GetId(), 0);
    }
    int options[3] = {0, 1, 1};
    MxMiSysSet page;
};

} // namespace

TEST(SysSetPage, RunValueIsWrittenQuotedRewrittenForAnotherPathAndTheBoxFollowsTheRegistry) {
    SetRunValue(L"");
    const std::wstring quoted = L"\"" + ExePath() + L"\"";
    {
        Page p;
        EXPECT_FALSE(p.page.AutorunBox().IsChecked());
        // With no value present, 20019 writes the quoted path and ticks the box.
        p.Press(20019);
        EXPECT_EQ(RunValue(), quoted);
        EXPECT_TRUE(p.page.AutorunBox().IsChecked());
    }
    {
        Page p; // read back quoted: left as it is
        EXPECT_TRUE(p.page.AutorunBox().IsChecked());
        EXPECT_EQ(RunValue(), quoted);
    }
    // An unquoted other path still ticks the box, and merely opening the page rewrites it to the
    // quoted path of this program.
    SetRunValue(L"C:\\Old place\\Velin.exe");
    {
        Page p;
        EXPECT_TRUE(p.page.AutorunBox().IsChecked());
        EXPECT_EQ(RunValue(), quoted);
        p.Press(20019);
        // Pressed while ticked, the value is deleted.
        EXPECT_EQ(RunValue(), L"<none>");
        EXPECT_FALSE(p.page.AutorunBox().IsChecked());
    }
    // Leaves the user's Run key as the test found it.
    SetRunValue(L"");
}

TEST(SysSetPage, AsAnOrdinaryUserTheRunValueIsThisUsersAndAnOlderMachineWideOneIsStillSeen) {
    SetRunValue(L"");
    SetRunValue(L"", HKEY_LOCAL_MACHINE);
    // From here on, machine-wide writes fail, as they would for a user without administrator
    // rights.
    RegValues::DenyMachineWrites(true);
    const std::wstring quoted = L"\"" + ExePath() + L"\"";
    {
        Page p;
        p.Press(20019);
        // The press still succeeds because the value goes to the current user.
        EXPECT_TRUE(p.page.AutorunBox().IsChecked()) << "the box does not flip back";
        EXPECT_EQ(RunValue(), quoted);
        EXPECT_EQ(RunValue(HKEY_LOCAL_MACHINE), L"<none>") << "never a machine-wide Run value";
    }
    {
        Page p;
        EXPECT_TRUE(p.page.AutorunBox().IsChecked());
        p.Press(20019);
        EXPECT_FALSE(p.page.AutorunBox().IsChecked());
        EXPECT_EQ(RunValue(), L"<none>");
    }
    // An older version registered another path machine-wide: seen, and this user gets the new path.
    SetRunValue(L"C:\\Old place\\Velin.exe", HKEY_LOCAL_MACHINE);
    {
        Page p;
        EXPECT_TRUE(p.page.AutorunBox().IsChecked());
        EXPECT_EQ(RunValue(), quoted);
        EXPECT_EQ(RunValue(HKEY_LOCAL_MACHINE), L"C:\\Old place\\Velin.exe");
        p.Press(20019);
        EXPECT_FALSE(p.page.AutorunBox().IsChecked());
        // Unticking is checked only against the user's value.
        EXPECT_EQ(RunValue(), L"<none>");
    }
    // Writes are allowed again before the machine-wide value is deleted.
    RegValues::DenyMachineWrites(false);
    SetRunValue(L"", HKEY_LOCAL_MACHINE);
}

TEST(SysSetPage, WithoutSysconfigTheDefaultsShowAndEveryChangeIsWrittenAtOnce) {
    // Needs a run without a settings file, so that the defaults come from the page.
    ASSERT_EQ(GetFileAttributesW(SysConfigPath().c_str()), INVALID_FILE_ATTRIBUTES);
    Page p;
    EXPECT_FALSE(p.page.OptionBox(20065).IsChecked());
    EXPECT_TRUE(p.page.OptionBox(20066).IsChecked());
    EXPECT_TRUE(p.page.OptionBox(20067).IsChecked());
    EXPECT_EQ(p.page.ImageLimitEdit().GetText(), L"100");

    // Each press flips one box, and both the bound ints and the settings file change at once, with
    // no separate save.
    p.Press(20065);
    p.Press(20066);
    p.Press(20067);
    EXPECT_EQ(p.options[0], 1);
    EXPECT_EQ(p.options[1], 0);
    EXPECT_EQ(p.options[2], 0);
    EXPECT_EQ(Key(L"EditIsDoubleClick"), L"1");
    EXPECT_EQ(Key(L"EditIsAutoChangeLine"), L"0");
    EXPECT_EQ(Key(L"EditIsShowFloatWnd"), L"0");

    // Leaving the limit writes it together with the row icon limit, whose default is 18, even
    // though only the image limit is shown.
    p.LeaveImageLimit();
    EXPECT_EQ(Key(L"richedit_image_max_pixel"), L"100");
    EXPECT_EQ(Key(L"richedit_rowicon_max_pixel"), L"18");
}

TEST(SysSetPage, PixelLimitsAreClampedIntoTheirRanges) {
    Page p;
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"5000", L"1024"}, {L"8", L"16"}, {L"abc", L"16"}, {L"640", L"640"}};
    for (const auto& [typed, stored] : cases) {
        p.SetText(p.page.ImageLimitEdit(), typed);
        p.LeaveImageLimit();
        EXPECT_EQ(p.page.ImageLimitEdit().GetText(), stored) << typed;
        EXPECT_EQ(Key(L"richedit_image_max_pixel"), stored) << typed;
    }
    // A second page reads the saved 640 and the out-of-range row icon value 500, which is clamped
    // to 128 when the limits are written.
    SysConfig::WriteText(L"richedit_rowicon_max_pixel", L"500");
    Page again;
    EXPECT_EQ(again.page.ImageLimitEdit().GetText(), L"640");
    again.LeaveImageLimit();
    EXPECT_EQ(Key(L"richedit_rowicon_max_pixel"), L"128");
}

TEST(SysSetPage, TheAccountIsKeptOnlyWhileRememberIsTicked) {
    // Sets up a remembered account whose password is stored in the EncryptText form.
    SysConfig::WriteInt(L"bsavenamecheck", 1);
    SysConfig::WriteText(L"mailname", L"me@example.org");
    SysConfig::WriteText(L"mailpwd", EncryptText(L"p@ss"));
    Page p;
    EXPECT_TRUE(p.page.RememberBox().IsChecked());
    EXPECT_EQ(p.page.AccountEdit().GetText(), L"me@example.org");
    EXPECT_EQ(p.page.PasswordEdit().GetText(), L"p@ss");

    // Unticking remember writes 0 and removes both the name and the password.
    p.Press(20058);
    EXPECT_EQ(Key(L"bsavenamecheck"), L"0");
    EXPECT_EQ(Key(L"mailname"), L"<none>");
    EXPECT_EQ(Key(L"mailpwd"), L"<none>");

    // Ticking again saves the name still in the box and the newly typed password.
    p.SetText(p.page.PasswordEdit(), L"secret");
    p.Press(20058);
    EXPECT_EQ(Key(L"bsavenamecheck"), L"1");
    EXPECT_EQ(Key(L"mailname"), L"me@example.org");
    EXPECT_EQ(Key(L"mailpwd").rfind(L"~dpapi~", 0), 0u) << "protected for this user";
    EXPECT_EQ(Key(L"mailpwd").find(L"secret"), std::wstring::npos);
    // ReadMailPassword turns the stored form back into the typed text.
    EXPECT_EQ(ReadMailPassword(Key(L"mailpwd")), L"secret");
}

TEST(SysSetPage, MailPasswordsOfEarlierFormsAreReadAndRewrittenProtected) {
    SysConfig::WriteInt(L"bsavenamecheck", 1);
    SysConfig::WriteText(L"mailname", L"me@example.org");
    // Three passwords, one of them non-ASCII, are each stored in the EncryptText form, shown, and
    // then saved again by SaveAccount.
    for (const wchar_t* password : {L"p@ss", L"secret", L"邮箱密码"}) {
        SysConfig::WriteText(L"mailpwd", EncryptText(password));
        Page p;
        EXPECT_EQ(p.page.PasswordEdit().GetText(), password);
        p.page.SaveAccount();
        EXPECT_EQ(Key(L"mailpwd").rfind(L"~dpapi~", 0), 0u);
        // A fresh page shows the same text from the rewritten value, so the round trip keeps
        // non-ASCII text intact.
        Page again;
        EXPECT_EQ(again.page.PasswordEdit().GetText(), password);
    }
    // A value that cannot be opened (another user's) gives an empty box, not garbage.
    SysConfig::WriteText(L"mailpwd", L"~dpapi~00ff");
    Page p;
    EXPECT_EQ(p.page.PasswordEdit().GetText(), L"");
}

TEST(MailBackupNames, ArchiveNameSubjectAndServers) {
    // ".zip" is appended unless the name already ends in it, in any letter case; a name that is
    // only ".zip" still gets one, and "abzip" gets one because it lacks the dot.
    EXPECT_EQ(BackupArchiveName(L"周报"), L"周报.zip");
    EXPECT_EQ(BackupArchiveName(L"a.ZIP"), L"a.ZIP");
    EXPECT_EQ(BackupArchiveName(L".zip"), L".zip.zip");
    EXPECT_EQ(BackupArchiveName(L"abzip"), L"abzip.zip");

    // With no server settings, the send server is "smtp." followed by the part after the first
    // '@', and the port is 0.
    const MailSendRequest r = MakeMailSendRequest(L"me@mail.example.org", L"pw", L"周报", {});
    EXPECT_EQ(r.subject, L"周报");
    EXPECT_EQ(r.attachment_name, L"周报.zip");
    EXPECT_EQ(r.attachment_path, BackupDir() + L"周报.zip");
    EXPECT_EQ(r.server, L"smtp.mail.example.org");
    EXPECT_EQ(r.port, 0);
    // "me@a@b" splits at the first '@', giving "pop.a@b"; a name without '@' gives no server.
    EXPECT_EQ(MakeMailReceiveRequest(L"me@a@b", L"pw", L"F\\", {}).server, L"pop.a@b");
    EXPECT_EQ(MakeMailReceiveRequest(L"nobody", L"pw", L"F\\", {}).server, L"");

    MailServerSettings servers;
    servers.smtp_server = L"127.0.0.1";
    servers.smtp_port = 2465;
    // Saved settings override the send server and port, while the receive server, not set here, is
    // still derived from the address.
    ASSERT_TRUE(WriteMailServerSettings(servers));
    const MailSendRequest o =
        MakeMailSendRequest(L"me@example.org", L"pw", L"x.zip", ReadMailServerSettings());
    EXPECT_EQ(o.server, L"127.0.0.1");
    EXPECT_EQ(o.port, 2465);
    // A subject already ending in ".zip" is used unchanged as the attachment name.
    EXPECT_EQ(o.attachment_name, L"x.zip");
    EXPECT_EQ(MakeMailReceiveRequest(L"me@example.org", L"pw", L"F\\", ReadMailServerSettings()).server,
              L"pop.example.org");
}

TEST(MailBackupNames, TheNameDialogRefusesTakenAndIllegalNames) {
    BackupCapture boxes;
    // A directory of that name is enough to count as taken.
    CreateDirectoryW((BackupDir() + L"taken.zip").c_str(), nullptr);
    // Each offer uses a fresh dialog and returns the last message shown, or "accepted " followed
    // by the name when OK raised none.
    auto offer = [&](const std::wstring& typed) {
        MerlaNewBackUpName dialog;
        dialog.Edit().InsertText(typed, 0, 0, false);
        boxes.asked.clear();
        dialog.OnOk();
        return boxes.asked.empty() ? L"accepted " + dialog.GetEnteredName() : boxes.asked.back();
    };
    // "  taken " is trimmed and given ".zip", which names the existing directory.
    EXPECT_EQ(offer(L"  taken "), L"存在相同的文件或者文件夹！");
    EXPECT_EQ(offer(L"a<b"), L"文件命名不合法！");
    // Separators, parent references, reserved device names with or without an extension, and a
    // trailing dot are all refused.
    for (const wchar_t* illegal : {L"..\\..\\x", L"a\\b", L"a/b", L"..", L"CON", L"nul.zip", L"com1", L"x."})
        EXPECT_EQ(offer(illegal), L"文件命名不合法！") << testing::PrintToString(std::wstring(illegal));
    // Typed with ".zip", the name is checked as the same file it will be sent as.
    EXPECT_EQ(offer(L"taken.zip"), L"存在相同的文件或者文件夹！");
    EXPECT_EQ(offer(L"  周报 "), L"accepted 周报");
    // Accepting a name creates no file.
    EXPECT_EQ(GetFileAttributesW((BackupDir() + L"周报.zip").c_str()), INVALID_FILE_ATTRIBUTES);
}
