// Backup to and restore from a mail box through the settings page, against the private Postfix and
// Dovecot of scripts/mail-servers.sh. Boxes are answered by the hook as the GUI thread gets them.
#include "tests/settings/BackupCapture.h"
#include "tests/settings/BackupTestSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"

#include "MailServerSupport.h"
#include "base/SysConfig.h"
#include "settings/BackupTag.h"
#include "settings/LocalBackup.h"
#include "settings/MailBackup.h"
#include "settings/MerlaNewBackUpName.h"
#include "settings/MxMiSysSet.h"
#include "settings/mail/LPop.h"
#include "settings/mail/LSmtp.h"

#include <gtest/gtest.h>

namespace {

// kThreadMs bounds the wait for the mail worker threads, and kDeliveryMs the wait for a sent mail
// to show up in the mail folder.
constexpr DWORD kThreadMs = 60000;
constexpr unsigned kDeliveryMs = 20000;
const wchar_t kChoiceHead[] = L"选择重复的数据的处理方式...";

// Each wide character is cut to one byte, so only ASCII comes through unchanged. It is used only
// in failure messages.
std::string Narrow(const std::wstring& w) {
    return std::string(w.begin(), w.end());
}

class MailBackupTest : public ::testing::Test {
protected:
    // The server settings are written before the page is created. A page shows the servers it
    // found when it opened, as the certificate test relies on.
    void SetUp() override {
        std::wstring why;
        ASSERT_TRUE(servers_.Load(why)) << Narrow(why);
        ASSERT_TRUE(servers_.TrustCa(why)) << Narrow(why);
        MailServerSettings s;
        s.smtp_server = s.pop_server = servers_.host;
        s.smtp_port = servers_.smtpPort;
        s.pop_port = servers_.pop3Port;
        ASSERT_TRUE(WriteMailServerSettings(s));
        PumpMessages();
        ASSERT_TRUE(page_.Create(20032, L"系统管理", 0, WS_POPUP, 0, 0, 900, 480, nullptr));
    }
    void TearDown() override {
        // The wait comes first, so a worker a test started ends before its page is destroyed.
        WaitForMailThreads(kThreadMs);
        DestroyWindow(page_.GetHandle());
    }

    void SetAccount(const std::wstring& account, const std::wstring& password) {
        // Each edit is cleared before the text is inserted at its start, so a second call replaces
        // the first account.
        for (auto [edit, text] :
             {std::pair{&page_.AccountEdit(), account}, {&page_.PasswordEdit(), password}}) {
            edit->Clear();
            edit->InsertText(text, 0, 0, false);
        }
    }

    // Logged in as login (the sender when empty); tag as given, none when empty.
    bool Send(const std::wstring& from, const std::wstring& password, const std::wstring& to,
              const std::wstring& subject, const std::wstring& attachment, const std::wstring& tag = {},
              const std::wstring& login = {}) {
        // login lets the authenticated user differ from the From address; the forged mail below
        // uses that.
        LSmtp smtp;
        smtp.SetFromSubject(from.c_str(), subject.c_str());
        smtp.AddTo(to.c_str());
        // With no attachment the mail carries no archive, like the test's own mail without one.
        if (!attachment.empty())
            smtp.AddAttachment(attachment.c_str(), kBackupMimeType, L"b.zip");
        smtp.SetX_Mailer(kMailerName);
        smtp.SetBackupTag(tag.c_str());
        smtp.SetServerPort(servers_.host.c_str(), servers_.smtpPort);
        smtp.SetAuthData((login.empty() ? from : login).c_str(), password.c_str());
        return smtp.SendMail();
    }
    // The user's own backup of the archive, tagged as the program tags it.
    bool SendOwn(const std::wstring& subject, const std::wstring& archive) {
        // The tag is built from the user's own address, password and archive.
        return Send(servers_.user1, servers_.password1, servers_.user1, subject, archive,
                    MakeBackupTag(servers_.user1, servers_.password1, archive));
    }
    // A backup archive of a data folder whose "marker.txt" holds text.
    std::wstring Archive(const std::string& text) {
        // Each call rebuilds the data with a different marker, so the restored tree shows which
        // mail came back. The name comes from text, so "tagged" gives "tagged.zip".
        MakeData();
        WriteAll(DataDir() + L"marker.txt", text);
        const std::wstring path = ExeDir() + std::wstring(text.begin(), text.end()) + L".zip";
        BackupCapture quiet;
        EXPECT_TRUE(BackupToLocalPath(nullptr, path));
        return path;
    }
    void Deliver(size_t& count) {
        // count goes up before the wait, so each call waits for one more mail than the last.
        ASSERT_TRUE(MailServerSupport::WaitForMaildir(servers_.maildir1, ++count, kDeliveryMs));
    }

    MailServerSupport servers_;
    MxMiSysSet page_;
};

// Names the backup in the name dialog as soon as the page opens it.
void CALLBACK NameTheBackup(HWND, UINT, UINT_PTR timer, DWORD) {
    // The lambda can capture nothing, since it must convert to the enumeration callback, so the
    // timer id reaches it through the LPARAM.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM timer) {
            auto* d = dynamic_cast<MerlaNewBackUpName*>(LWnd::FromHandle(hwnd));
            // Windows that are not the name dialog, or not yet shown, are passed over; TRUE keeps
            // the enumeration going.
            if (!d || !IsWindowVisible(hwnd))
                return TRUE;
            // The timer goes first, or it would fire again every 50 ms and type into the next
            // dialog too.
            KillTimer(nullptr, static_cast<UINT_PTR>(timer));
            d->Edit().InsertText(L"weekly", 0, 0, false);
            // Returning FALSE after OK stops the enumeration at the dialog found.
            d->OnOk();
            return FALSE;
        },
        static_cast<LPARAM>(timer));
}

} // namespace

TEST_F(MailBackupTest, BackupIsMailedToTheAccountWithTheArchiveAndOurMailer) {
    MakeData();
    SetAccount(servers_.user1, servers_.password1);
    const size_t before = MailServerSupport::ReadMaildir(servers_.maildir1).size();
    BackupCapture boxes;
    // The timer has no window, so id 0 asks for a new id, which reaches the callback as timer. It
    // is set before BackupToMail, so it fires while the page waits on the name dialog.
    SetTimer(nullptr, 0, 50, NameTheBackup);
    page_.BackupToMail();
    WaitForMailThreads(kThreadMs);
    EXPECT_FALSE(IsMailSendRunning());
    EXPECT_EQ(boxes.asked,
              (std::vector<std::wstring>{L"正在后台备份数据到邮箱，您可以进行其他操作！", L"备份成功！"}));
    // The archive, named from the typed name, is gone from the backup folder after sending.
    EXPECT_EQ(GetFileAttributesW((BackupDir() + L"weekly.zip").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the archive is removed once sent";
    ASSERT_TRUE(MailServerSupport::WaitForMaildir(servers_.maildir1, before + 1, kDeliveryMs));
    const std::string mail = MailServerSupport::ReadMaildir(servers_.maildir1).back();
    EXPECT_NE(mail.find("X-Mailer: kivpad"), std::string::npos);
    EXPECT_NE(mail.find("weekly.zip"), std::string::npos);
    LPop pop;
    pop.SetServerPort(servers_.host.c_str(), servers_.pop3Port);
    pop.SetAuthData(servers_.user1.c_str(), servers_.password1.c_str());
    ASSERT_TRUE(pop.Login());
    const int count = pop.GetMailCount();
    ASSERT_GT(count, 0);
    // The last mail the server lists must have the typed name as its subject.
    EXPECT_STREQ(pop.GetSubject(count - 1), L"weekly") << "the subject is the name as typed";
}

TEST_F(MailBackupTest, RestoreTakesTheNewestOwnBackupAskingOnceAboutAMailWithoutArchive) {
    MakeData();
    {
        BackupCapture quiet;
        ASSERT_TRUE(BackupToLocalPath(nullptr, ExeDir() + L"own.zip"));
    }
    // Oldest first: our backup, a stranger's mail that looks like one, our mail without an archive.
    const size_t before = MailServerSupport::ReadMaildir(servers_.maildir1).size();
    // Each send is followed by a wait for delivery, so the mails arrive in the order sent.
    ASSERT_TRUE(SendOwn(L"alice-backup", ExeDir() + L"own.zip"));
    ASSERT_TRUE(MailServerSupport::WaitForMaildir(servers_.maildir1, before + 1, kDeliveryMs));
    ASSERT_TRUE(Send(servers_.user2, servers_.password2, servers_.user1, L"stranger", ExeDir() + L"own.zip"));
    ASSERT_TRUE(MailServerSupport::WaitForMaildir(servers_.maildir1, before + 2, kDeliveryMs));
    ASSERT_TRUE(Send(servers_.user1, servers_.password1, servers_.user1, L"empty", L""));
    ASSERT_TRUE(MailServerSupport::WaitForMaildir(servers_.maildir1, before + 3, kDeliveryMs));

    StandInMain main;
    std::vector<std::wstring> asked;
    // The hook skips at the choice question, says Yes to going on to earlier backups, and answers
    // OK to everything else.
    const BackupTellHook previous = SetBackupTellHook([&](HWND, const std::wstring& m, int) {
        asked.push_back(m);
        if (m.rfind(kChoiceHead, 0) == 0)
            return static_cast<int>(kMbSkip);
        return static_cast<int>(m == L"获得备份数据错误,是否继续获得更早的备份数据？" ? kMbYes : kMbOk);
    });
    // The account is typed with two leading spaces, and the user's mails are still found.
    SetAccount(L"  " + servers_.user1, servers_.password1);
    const std::set<std::wstring> folders = ExeFolders();
    page_.RestoreFromMail();
    WaitForMailThreads(kThreadMs);
    SetBackupTellHook(previous);

    // The four boxes are the start notice, the error about the newest mail having no archive, the
    // choice question, and the done message.
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0], L"正在后台获取邮箱数据，您可以进行其他操作！");
    EXPECT_EQ(asked[1], L"获得备份数据错误,是否继续获得更早的备份数据？");
    const size_t line = asked[2].rfind(L"\n邮件：");
    ASSERT_NE(line, std::wstring::npos);
    // 18 characters are the newline, the three-character label, the 12 of "alice-backup" and two
    // spaces, so the question names the user's own backup and not the stranger's newer one.
    EXPECT_EQ(asked[2].substr(line, 18), L"\n邮件：alice-backup  ") << "the stranger's mail is skipped";
    EXPECT_GT(asked[2].size(), line + 18) << "the date follows the subject";
    EXPECT_EQ(asked[3], L"获取邮箱数据完毕！");
    ASSERT_EQ(main.requests.size(), 1u);
    EXPECT_FALSE(main.requests[0].replace);
    EXPECT_EQ(main.contents[0], TreeOf(DataDir()));
    EXPECT_EQ(ExeFolders(), folders) << "the download folder is removed";
}

TEST_F(MailBackupTest, AWrongPasswordIsToldAndLoggedWithoutThePasswordAndOneReceiverRunsAtATime) {
    SetAccount(servers_.user1, L"Wrong-pw-123");
    BackupCapture boxes;
    page_.RestoreFromMail();
    // The worker cannot end before this thread takes its box: it still runs.
    page_.RestoreFromMail();
    WaitForMailThreads(kThreadMs);
    EXPECT_EQ(boxes.asked,
              (std::vector<std::wstring>{
                  L"正在后台获取邮箱数据，您可以进行其他操作！", L"正在后台获取邮箱数据，请稍等！",
                  L"从邮箱获取数据过程错误，请检查账户密码是否正确或者是否开启了 smtp 和 pop3 服务！"}));
    const std::string log = ReadAll(ExeDir() + L"kivpad_log.txt");
    EXPECT_FALSE(log.empty());
    // The log holds something, but not the wrong password.
    EXPECT_EQ(log.find("Wrong-pw-123"), std::string::npos);
}

TEST_F(MailBackupTest, ADamagedArchiveInTheNewestBackupIsToldAndNeverReportedDone) {
    MakeData();
    const std::set<std::wstring> folders = ExeFolders();
    WriteAll(ExeDir() + L"junk.bin", "PK\x03\x04 not really an archive");
    const size_t before = MailServerSupport::ReadMaildir(servers_.maildir1).size();
    // The junk is tagged as the user's own, so it is the newest trusted backup and must fail on
    // its content.
    ASSERT_TRUE(SendOwn(L"damaged", ExeDir() + L"junk.bin"));
    ASSERT_TRUE(MailServerSupport::WaitForMaildir(servers_.maildir1, before + 1, kDeliveryMs));
    StandInMain main;
    const Tree data = TreeOf(DataDir());
    SetAccount(servers_.user1, servers_.password1);
    BackupCapture boxes;
    page_.RestoreFromMail();
    WaitForMailThreads(kThreadMs);
    EXPECT_EQ(boxes.asked, (std::vector<std::wstring>{L"正在后台获取邮箱数据，您可以进行其他操作！",
                                                      L"备份文件已损坏或无法读取，没有还原任何数据！"}));
    // Neither a request nor a folder change follows the damaged-archive message, and the done
    // message never comes.
    EXPECT_TRUE(main.requests.empty());
    EXPECT_EQ(TreeOf(DataDir()), data);
    EXPECT_EQ(ExeFolders(), folders);
}

TEST_F(MailBackupTest, AForgedOrUntaggedBackupIsRestoredOnlyWhenTheUserSaysSo) {
    // Oldest first: our tagged backup, one from a version before the tag, and one that another
    // account sent with our address as "From" and a tag made without our password.
    const std::wstring tagged = Archive("tagged"), untagged = Archive("untagged"), forged = Archive("forged");
    size_t count = MailServerSupport::ReadMaildir(servers_.maildir1).size();
    ASSERT_TRUE(SendOwn(L"tagged", tagged));
    Deliver(count);
    ASSERT_TRUE(Send(servers_.user1, servers_.password1, servers_.user1, L"untagged", untagged));
    Deliver(count);
    // This mail is sent as the user's address but authenticated as user2, with a tag built from a
    // guessed password.
    ASSERT_TRUE(Send(servers_.user1, servers_.password2, servers_.user1, L"forged", forged,
                     MakeBackupTag(servers_.user1, L"guessed", forged), servers_.user2));
    Deliver(count);
    SetAccount(servers_.user1, servers_.password1);

    const std::wstring head = L"这封备份邮件无法验证是否由您发出（发件人：" + servers_.user1 + L"，时间：";
    const std::wstring tail = L"）。是否仍然还原？";
    StandInMain main;
    std::vector<std::wstring> asked;
    // A new hook is set for each run, answering Skip at the choice, the given answer to the
    // unverification question, and OK otherwise.
    auto restore = [&](int unverified_answer) {
        asked.clear();
        const BackupTellHook previous = SetBackupTellHook([&](HWND, const std::wstring& m, int) {
            asked.push_back(m);
            if (m.rfind(kChoiceHead, 0) == 0)
                return static_cast<int>(kMbSkip);
            return static_cast<int>(m.rfind(head, 0) == 0 ? unverified_answer : kMbOk);
        });
        page_.RestoreFromMail();
        WaitForMailThreads(kThreadMs);
        SetBackupTellHook(previous);
    };
    auto unverified = [&](size_t i) {
        // A question only counts when something stands between its head and tail, which is where
        // the sender's time goes.
        return i < asked.size() && asked[i].rfind(head, 0) == 0 && asked[i].ends_with(tail) &&
               asked[i].size() > head.size() + tail.size();
    };

    // Not restored without the question; Yes restores the mail asked about.
    restore(kMbYes);
    // Yes at once: the start notice, the question about the forged mail, the choice and the done
    // message.
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_TRUE(unverified(1)) << Narrow(asked[1]);
    ASSERT_EQ(main.requests.size(), 1u);
    EXPECT_EQ(main.contents[0].at(L"marker.txt"), "forged");

    // No goes on to the next older backup: the untagged one is asked about too, and the tagged one
    // is restored without a question.
    restore(kMbNo);
    // No twice: the forged and the untagged mails are both asked about, and the tagged one goes
    // straight to the choice.
    ASSERT_EQ(asked.size(), 5u);
    EXPECT_TRUE(unverified(1));
    EXPECT_TRUE(unverified(2));
    EXPECT_EQ(asked[3].rfind(kChoiceHead, 0), 0u);
    EXPECT_EQ(asked[4], L"获取邮箱数据完毕！");
    ASSERT_EQ(main.requests.size(), 2u);
    EXPECT_EQ(main.contents[1].at(L"marker.txt"), "tagged");
}

TEST_F(MailBackupTest, ACutConnectionAndARefusedCertificateSaySo) {
    const std::wstring forged = Archive("forged"), tagged = Archive("tagged");
    size_t count = MailServerSupport::ReadMaildir(servers_.maildir1).size();
    ASSERT_TRUE(SendOwn(L"tagged", tagged));
    Deliver(count);
    // The archive named "forged" is sent untagged, so restoring it brings the unverification
    // question.
    ASSERT_TRUE(Send(servers_.user1, servers_.password1, servers_.user1, L"untagged", forged));
    Deliver(count);
    SetAccount(servers_.user1, servers_.password1);
    StandInMain main;
    std::vector<std::wstring> asked;
    // The server cuts the connection while the user looks at the question.
    BackupTellHook previous = SetBackupTellHook([&](HWND, const std::wstring& m, int) {
        asked.push_back(m);
        if (m.rfind(L"这封备份邮件无法验证", 0) == 0) {
            // The user is cut off while the question is open, and the No that follows moves on
            // over the dead connection.
            EXPECT_TRUE(servers_.KickUser(servers_.user1));
            return static_cast<int>(kMbNo);
        }
        return static_cast<int>(kMbOk);
    });
    page_.RestoreFromMail();
    WaitForMailThreads(kThreadMs);
    SetBackupTellHook(previous);
    ASSERT_EQ(asked.size(), 3u);
    // The third box is the connection-interrupted message, and nothing was restored.
    EXPECT_EQ(asked[2], L"读取邮箱时连接中断，请稍后再试。");
    EXPECT_TRUE(main.requests.empty());
    EXPECT_NE(ReadAll(ExeDir() + L"kivpad_log.txt").find("POP3"), std::string::npos)
        << "the reason is logged";

    // A certificate for another host, receiving and sending alike. The page shows the servers it
    // found when it opened: a page opened anew takes the other host.
    MailServerSettings s = ReadMailServerSettings();
    s.pop_server = s.smtp_server = servers_.otherHost;
    // Both servers now point at the host whose certificate does not match.
    ASSERT_TRUE(WriteMailServerSettings(s));
    // The old page is destroyed and a new one made, since only a page opened after the change uses
    // the other host.
    DestroyWindow(page_.GetHandle());
    MxMiSysSet page;
    ASSERT_TRUE(page.Create(20032, L"系统管理", 0, WS_POPUP, 0, 0, 900, 480, nullptr));
    // The new page's edits are empty, so the text is inserted without clearing.
    for (auto [edit, text] : {std::pair{&page.AccountEdit(), servers_.user1},
                              std::pair{&page.PasswordEdit(), servers_.password1}})
        edit->InsertText(text, 0, 0, false);
    BackupCapture boxes;
    page.RestoreFromMail();
    WaitForMailThreads(kThreadMs);
    // The start notice and the certificate message are the only boxes.
    ASSERT_EQ(boxes.asked.size(), 2u) << testing::PrintToString(boxes.asked);
    EXPECT_EQ(boxes.asked[1], L"邮件服务器的证书无法验证，连接已中止。");
    boxes.asked.clear();
    // Backing up also fails on the certificate; the name dialog is answered by the timer as
    // before.
    SetTimer(nullptr, 0, 50, NameTheBackup);
    page.BackupToMail();
    WaitForMailThreads(kThreadMs);
    DestroyWindow(page.GetHandle());
    ASSERT_EQ(boxes.asked.size(), 2u) << testing::PrintToString(boxes.asked);
    EXPECT_EQ(boxes.asked[1], L"邮件服务器的证书无法验证，连接已中止。");
}
