/*
 * Sends a backup archive by mail and restores the newest verifiable backup mail, each on its own
 * worker thread. Workers never show UI themselves: AskOnGui and RestoreOnGui block in SendMessageW
 * to a message-only host window, so message boxes and the restore run on the thread that created
 * that window. EnsureMailHostWindow must run on the GUI thread before a worker starts; without the
 * host, every ask answers 0 and every restore answers kFailed. Each atomic slot holds the handle
 * of its running worker, which allows at most one sender and one receiver at a time. The worker
 * clears its own slot as its final step.
 */
#include "settings/MailBackup.h"

#include "base/fs/FileSystem.h"

#include "base/AppPaths.h"
#include "base/DirUtils.h"
#include "base/Log.h"
#include "base/SysConfig.h"
#include "base/UniqueStamp.h"
#include "settings/BackupTag.h"
#include "settings/BackupTell.h"
#include "settings/MerlaNewBackUpName.h"
#include "settings/mail/LPop.h"
#include "settings/mail/LSmtp.h"
#include "toolkit/LWnd.h"
#include "toolkit/LWndMoveResize.h"

#include <atomic>
#include <initializer_list>
#include <memory>

namespace {

// Window id that BoxOwner looks up first, so boxes stay above the manager while it is open.
constexpr int kManagerId = 20001;
constexpr int kDownloadTag = 78;
// MakeDownloadFolderName tries up to this many further stamps, one second apart, so it waits about
// five seconds at most.
constexpr int kDownloadRetries = 5;
constexpr DWORD kDownloadRetryMs = 1000;
constexpr DWORD kWaitSliceMs = 20;
// lParam points at a call on the worker's stack; this works only because SendMessageW does not
// return until HostProc has finished with it.
constexpr UINT kHostAsk = WM_APP + 1;     // lParam: AskCall*
constexpr UINT kHostRestore = WM_APP + 2; // lParam: RestoreCall*
constexpr wchar_t kHostClass[] = L"VelinMailHost";

constexpr wchar_t kSendDone[] = L"备份成功！";
constexpr wchar_t kSendLog[] = L"上传邮箱错误 message：";
constexpr wchar_t kSendFailed[] =
    L"备份到邮箱过程出现错误，请检查账户密码是否正确或者是否开启了 smtp 和 pop3 服务 ！";
constexpr wchar_t kReceiveLog[] = L"从邮箱接受数据错误 message：";
constexpr wchar_t kReceiveFailed[] =
    L"从邮箱获取数据过程错误，请检查账户密码是否正确或者是否开启了 smtp 和 pop3 服务！";
constexpr wchar_t kReceiveDone[] = L"获取邮箱数据完毕！";
constexpr wchar_t kAskOlder[] = L"获得备份数据错误,是否继续获得更早的备份数据？";
constexpr wchar_t kNoBackup[] = L"无法从邮箱中获得备份数据，请检查邮箱里是否存在备份数据！";
constexpr wchar_t kConnectionLost[] = L"读取邮箱时连接中断，请稍后再试。";
constexpr wchar_t kCertificateRefused[] = L"邮件服务器的证书无法验证，连接已中止。";
constexpr wchar_t kAskUnverified[] =
    L"这封备份邮件无法验证是否由您发出（发件人：%s，时间：%s）。是否仍然还原？";
constexpr wchar_t kMailLine[] = L"邮件：";
constexpr wchar_t kMailLineGap[] = L"  ";

// text is held by reference, which is valid for the whole blocking SendMessageW; result stays 0
// when there is no host window.
struct AskCall {
    const std::wstring& text;
    int flags;
    int width;
    int result = 0;
};

// result stays kFailed when no host window exists to run the restore.
struct RestoreCall {
    const std::wstring& archive;
    const std::wstring& extra_line;
    RestoreResult result = RestoreResult::kFailed;
};

// A non-null slot means that kind of worker is running; the IsMail*Running functions read nothing
// else.
std::atomic<HWND> g_host{nullptr};
std::atomic<HANDLE> g_send_thread{nullptr};
std::atomic<HANDLE> g_receive_thread{nullptr};

// The manager while it is open, else the main window.
HWND BoxOwner() {
    const HWND manager = LWnd::HandleFromId(kManagerId);
    return manager ? manager : LWnd::HandleFromId(LWndMoveResize::kMainWindowId);
}

// Runs on the thread that created the host window, so AskBackup and RestoreFromArchive never run
// on a worker thread.
LRESULT CALLBACK HostProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
    if (message == kHostAsk) {
        auto* call = reinterpret_cast<AskCall*>(lp);
        call->result = AskBackup(BoxOwner(), call->text, call->flags, call->width);
        return 0;
    }
    if (message == kHostRestore) {
        auto* call = reinterpret_cast<RestoreCall*>(lp);
        call->result = RestoreFromArchive(BoxOwner(), call->archive, call->extra_line);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wp, lp);
}

// From a worker: the GUI thread shows the box; answers its button (0 without the host window).
int AskOnGui(const std::wstring& text, int flags, int width = kBackupBoxWidth) {
    AskCall call{text, flags, width};
    if (const HWND host = g_host.load())
        SendMessageW(host, kHostAsk, 0, reinterpret_cast<LPARAM>(&call));
    return call.result;
}

RestoreResult RestoreOnGui(const std::wstring& archive, const std::wstring& extra_line) {
    RestoreCall call{archive, extra_line};
    if (const HWND host = g_host.load())
        SendMessageW(host, kHostRestore, 0, reinterpret_cast<LPARAM>(&call));
    return call.result;
}

// A running thread's own handle: closed and cleared as the thread's last step.
class ThreadSlotRelease {
public:
    explicit ThreadSlotRelease(std::atomic<HANDLE>& slot) : slot_(slot) {}
    ~ThreadSlotRelease() {
        // exchange makes sure the handle is closed once; because this runs last, IsMail*Running
        // stays true until the worker has fully finished.
        if (const HANDLE h = slot_.exchange(nullptr))
            CloseHandle(h);
    }
    ThreadSlotRelease(const ThreadSlotRelease&) = delete;
    ThreadSlotRelease& operator=(const ThreadSlotRelease&) = delete;

private:
    std::atomic<HANDLE>& slot_;
};

bool EqualsNoCase(const std::wstring& a, const std::wstring& b) {
    // Ordinal comparison ignoring case, not linguistic; -1 lengths stop at the first null
    // character.
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// The pattern with each "%s" replaced by the next value, in order.
std::wstring Fill(std::wstring pattern, std::initializer_list<std::wstring> values) {
    size_t at = 0;
    for (const std::wstring& value : values) {
        at = pattern.find(L"%s", at);
        if (at == std::wstring::npos)
            break;
        pattern.replace(at, 2, value);
        // Moving past the inserted text keeps a "%s" inside a value from being replaced: Fill("%s
        // at %s", {"a%s", "b"}) gives "a%s at b". Extra values are dropped, and placeholders
        // without a value stay as they are.
        at += value.size();
    }
    return pattern;
}

DWORD WINAPI SendProc(void* param) {
    // Declared first so it is destroyed last, after the request is freed and the attachment
    // deleted.
    ThreadSlotRelease release(g_send_thread);
    const std::unique_ptr<MailSendRequest> request(static_cast<MailSendRequest*>(param));
    LSmtp smtp;
    smtp.SetFromSubject(request->account.c_str(), request->subject.c_str());
    smtp.AddTo(request->account.c_str());
    smtp.AddAttachment(request->attachment_path.c_str(), kBackupMimeType, request->attachment_name.c_str());
    smtp.SetX_Mailer(kMailerName);
    // Proves to the restore that the sender knew the password.
    const std::wstring tag = MakeBackupTag(request->account, request->password, request->attachment_path);
    smtp.SetBackupTag(tag.c_str());
    smtp.SetServerPort(request->server.c_str(), request->port);
    smtp.SetAuthData(request->account.c_str(), request->password.c_str());
    if (smtp.SendMail()) {
        AskOnGui(kSendDone, kMbOk);
    } else {
        WriteLog(std::wstring(kSendLog) + smtp.GetLastErrorMsg());
        if (smtp.CertificateRejected())
            AskOnGui(kCertificateRefused, kMbOk, kBackupWideBoxWidth);
        else
            AskOnGui(kSendFailed, kMbOk, kBackupWideBoxWidth);
    }
    // The temporary archive is removed whether or not the send succeeded.
    Fs::Delete(request->attachment_path);
    return 0;
}

// The newest backup mail of the account that yields an archive, restored; asks before trying older ones.
void ReceiveBackup(LPop& pop, const MailReceiveRequest& request) {
    const int count = pop.GetMailCount();
    // -1 is the failure answer; a count of 0 falls through to the no-backup message.
    if (count == -1) {
        WriteLog(kReceiveLog + pop.GetLastErrorMsg());
        AskOnGui(kReceiveFailed, kMbOk, kBackupWideBoxWidth);
        return;
    }
    // Every candidate is downloaded to this same path, overwriting the previous one.
    const std::wstring archive = request.download_folder + kDownloadedArchive;
    // A failed step of the scan is not an empty mail box.
    auto connection_lost = [&] {
        WriteLog(kReceiveLog + pop.GetLastErrorMsg());
        AskOnGui(kConnectionLost, kMbOk, kBackupWideBoxWidth);
    };
    // Scans from the highest mail index down to 0.
    for (int mail = count - 1; mail >= 0; --mail) {
        // Only what looks like our own backups: "From" alone proves nothing, the tag below does.
        const std::wstring from = pop.GetFrom(mail);
        const std::wstring mailer = pop.GetX_Mailer(mail);
        // Checked before filtering, so a broken connection is reported rather than treated as a
        // foreign mail and skipped.
        if (pop.ConnectionFailed())
            return connection_lost();
        if (!EqualsNoCase(from, request.account) || mailer.find(kMailerName) == std::wstring::npos)
            continue;
        const std::wstring subject = pop.GetSubject(mail);
        const std::wstring date = pop.GetDate(mail);
        const std::wstring tag = pop.GetBackupTag(mail);
        const std::wstring line = kMailLine + subject + kMailLineGap + date;
        // The attribute check makes sure the attachment file really exists on disk.
        if (pop.GetMailAttachment(mail, 0, archive.c_str()) &&
            GetFileAttributesW(archive.c_str()) != INVALID_FILE_ATTRIBUTES) {
            // Checked before anything is unpacked: an older sender wrote no tag, a changed password
            // or a forger makes one that does not verify.
            if (!VerifyBackupTag(request.account, request.password, archive, tag) &&
                AskOnGui(Fill(kAskUnverified, {from, date}), kMbYes | kMbNo, kBackupWideBoxWidth) != kMbYes) {
                // A refused archive is deleted, and the scan moves on to older mails without
                // asking first.
                Fs::Delete(archive);
                continue;
            }
            // A failed restore has told why; a cancelled one tells nothing.
            if (RestoreOnGui(archive, line) == RestoreResult::kMerged)
                AskOnGui(kReceiveDone, kMbOk);
            // The scan ends at the first archive that verifies or is accepted, whatever the
            // restore's outcome.
            return;
        }
        if (pop.ConnectionFailed())
            return connection_lost();
        // Reached when a matching mail gave no attachment; answering no ends the scan without the
        // no-backup message.
        WriteLog(kAskOlder);
        if (AskOnGui(kAskOlder, kMbYes | kMbNo, kBackupWideBoxWidth) != kMbYes)
            return;
    }
    // Reached when the scan runs out: no matching mail, or every candidate was refused or failed
    // while the user kept choosing to go on.
    WriteLog(kNoBackup);
    AskOnGui(kNoBackup, kMbOk);
}

DWORD WINAPI ReceiveProc(void* param) {
    ThreadSlotRelease release(g_receive_thread);
    const std::unique_ptr<MailReceiveRequest> request(static_cast<MailReceiveRequest*>(param));
    EnsureFolder(request->download_folder);
    {
        // The inner scope ends the POP session before the download folder is deleted.
        LPop pop;
        pop.SetServerPort(request->server.c_str(), request->port);
        pop.SetAuthData(request->account.c_str(), request->password.c_str());
        if (pop.Login()) {
            ReceiveBackup(pop, *request);
        } else {
            WriteLog(kReceiveLog + pop.GetLastErrorMsg());
            AskOnGui(pop.CertificateRejected() ? kCertificateRefused : kReceiveFailed, kMbOk,
                     kBackupWideBoxWidth);
        }
    }
    // Removes the download folder on every path, together with any archive still in it.
    DeleteTree(request->download_folder);
    return 0;
}

template <class Request>
bool StartThread(std::atomic<HANDLE>& slot, LPTHREAD_START_ROUTINE proc, Request request) {
    if (slot.load())
        return false;
    auto owned = std::make_unique<Request>(std::move(request));
    // Suspended until the handle is kept: a quick thread must find its own handle to clear.
    const HANDLE h = CreateThread(nullptr, 0, proc, owned.get(), CREATE_SUSPENDED, nullptr);
    if (!h)
        return false;
    // Ownership passes to the thread only once it exists; the thread's unique_ptr frees the
    // request.
    owned.release();
    slot.store(h);
    ResumeThread(h);
    return true;
}

} // namespace

// "pop." with "user@host" gives "pop.host"; an account without '@' gives an empty server.
std::wstring MailServerOf(const wchar_t* prefix, const std::wstring& account) {
    const size_t at = account.find(L'@');
    if (at == std::wstring::npos)
        return {};
    return prefix + account.substr(at + 1);
}

MailServerSettings ReadMailServerSettings() {
    MailServerSettings s;
    SysConfig::ReadText(L"smtpserver", s.smtp_server);
    SysConfig::ReadText(L"popserver", s.pop_server);
    SysConfig::ReadInt(L"smtpport", s.smtp_port);
    SysConfig::ReadInt(L"popport", s.pop_port);
    return s;
}

bool WriteMailServerSettings(const MailServerSettings& s) {
    // Writes in order and stops at the first failure; values already written are kept.
    return SysConfig::WriteText(L"smtpserver", s.smtp_server) &&
           SysConfig::WriteInt(L"smtpport", s.smtp_port) &&
           SysConfig::WriteText(L"popserver", s.pop_server) && SysConfig::WriteInt(L"popport", s.pop_port);
}

MailSendRequest MakeMailSendRequest(const std::wstring& account, const std::wstring& password,
                                    const std::wstring& name, const MailServerSettings& servers) {
    const std::wstring archive_name = BackupArchiveName(name);
    // The attachment lives in BackupDir; SendProc deletes it after the attempt.
    MailSendRequest r{account, password, BackupDir() + archive_name, name, archive_name};
    // An empty configured server is built from the account's domain; the port is used as given.
    r.server = servers.smtp_server.empty() ? MailServerOf(L"smtp.", account) : servers.smtp_server;
    r.port = servers.smtp_port;
    return r;
}

MailReceiveRequest MakeMailReceiveRequest(const std::wstring& account, const std::wstring& password,
                                          const std::wstring& download_folder,
                                          const MailServerSettings& servers) {
    MailReceiveRequest r{account, password, download_folder};
    r.server = servers.pop_server.empty() ? MailServerOf(L"pop.", account) : servers.pop_server;
    r.port = servers.pop_port;
    return r;
}

bool EnsureMailHostWindow() {
    // The host belongs to the calling thread, so this must be called from the GUI thread.
    if (g_host.load())
        return true;
    WNDCLASSW wc{};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kHostClass;
    RegisterClassW(&wc);
    // HWND_MESSAGE makes the window invisible; it only receives sent and posted messages.
    const HWND host =
        CreateWindowExW(0, kHostClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    // Null is stored too, so a later call tries again.
    g_host.store(host);
    return host != nullptr;
}

bool IsMailSendRunning() {
    return g_send_thread.load() != nullptr;
}

bool IsMailReceiveRunning() {
    return g_receive_thread.load() != nullptr;
}

bool StartMailSend(MailSendRequest request) {
    return StartThread(g_send_thread, SendProc, std::move(request));
}

bool StartMailReceive(MailReceiveRequest request) {
    return StartThread(g_receive_thread, ReceiveProc, std::move(request));
}

void WaitForMailThreads(DWORD timeout_ms) {
    const DWORD start = GetTickCount();
    // The unsigned subtraction stays correct when GetTickCount wraps. Messages are pumped because
    // workers block in SendMessageW to the host; waiting without pumping would stall them until
    // the timeout.
    while ((IsMailSendRunning() || IsMailReceiveRunning()) && GetTickCount() - start < timeout_ms) {
        // With no handles, this sleeps up to one slice or until input arrives.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, kWaitSliceMs, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

std::wstring MakeDownloadFolderName() {
    std::wstring folder = ExeDir() + MakeUniqueStamp(kDownloadTag) + L"\\";
    for (int retry = 0;
         retry < kDownloadRetries && GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES; ++retry) {
        Sleep(kDownloadRetryMs);
        folder = ExeDir() + MakeUniqueStamp(kDownloadTag) + L"\\";
    }
    return folder;
}
