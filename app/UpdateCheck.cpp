/*
 * Runs the periodic check for a newer version. RunUpdateCheck reads the last-check time and the
 * skipped version from the config file, fetches the descriptor from UpdateSite, and compares its
 * version with both the skipped one and the product's own. It then asks through the hooks, and on
 * "update" downloads the updater from the same host, checks its optional hash and starts it. The
 * hooks supply the time, the question, the progress notice and the launch, so callers can replace
 * them. UpdateCheck binds them to messages sent to the main window.
 */
#include "app/UpdateCheck.h"

#include "base/fs/FileSystem.h"

#include "app/HttpDownload.h"
#include "app/Product.h"
#include "app/UpdateDescriptor.h"
#include "base/AppPaths.h"
#include "base/xml/CXmlDoc.h"

#include <shellapi.h>

#include <cryptopp/sha.h>

#include <cstdio>
#include <cwctype>
#include <vector>

namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Enters "sysconfig" and then "updateinfo" (added when missing); false when the file cannot be
// read or has another root.
bool OpenUpdateInfo(CXmlDoc& doc) {
    if (!doc.Load(SysConfigPath()) || !doc.FindNext(L"sysconfig") || !doc.Into())
        return false;
    // EnsureChild adds "updateinfo" when it is missing, so the writers below always have a
    // container.
    return doc.EnsureChild(UpdateKey::kContainer) && doc.Into();
}

bool ParseStrict(const std::wstring& text, CDateTime& out) {
    int y, mo, d, h, mi, s;
    wchar_t tail = 0;
    // A character after the seconds makes swscanf return 7, so trailing text rejects the stored
    // time.
    if (swscanf(text.c_str(), L"%4d-%2d-%2d %2d:%2d:%2d%lc", &y, &mo, &d, &h, &mi, &s, &tail) != 6)
        return false;
    out = CDateTime(y, mo, d, h, mi, s);
    return true;
}

int64_t SecondsBetween(const CDateTime& from, const CDateTime& to) {
    const CDateTimeSpan span = to.Difference(from);
    // Days are widened to 64 bits before multiplying; 1 day and 2 hours give 86400 + 7200 = 93600.
    return int64_t{span.days} * kSecondsPerDay + span.hours * 3600 + span.minutes * 60 + span.seconds;
}

// Steps before the download: whether a look is due, and the skipped version.
bool IsDue(const CDateTime& now, std::wstring& skip) {
    CXmlDoc doc;
    if (!OpenUpdateInfo(doc))
        return true; // nothing can be recorded, so every start looks
    bool save = false;
    std::wstring last;
    CDateTime stored;
    doc.Rewind();
    if (!doc.GetChildText(UpdateKey::kLastCheck, last) || !ParseStrict(last, stored) ||
        SecondsBetween(stored, now) < 0) {
        // Missing, broken, or in the future (a clock once set ahead would stop every look).
        doc.Rewind();
        // A reset time also counts as a look now. Only this branch saves here; otherwise
        // RecordAnswer writes the time.
        doc.SetChildText(UpdateKey::kLastCheck, now.Format());
        save = true;
    } else if (SecondsBetween(stored, now) / kSecondsPerDay <= kUpdateCheckDays) {
        return false;
    }
    if (save)
        doc.Save(SysConfigPath());
    doc.Rewind();
    doc.GetChildText(UpdateKey::kSkipVersion, skip);
    return true;
}

void RecordAnswer(const CDateTime& now, int choice, const UpdateVersion& remote) {
    CXmlDoc doc;
    if (!OpenUpdateInfo(doc))
        return;
    // The answer's time is always written; the skip version is set only for kSkip, and any other
    // answer removes it.
    doc.SetChildText(UpdateKey::kLastCheck, now.Format());
    doc.Rewind();
    if (choice == UpdateChoice::kSkip) {
        doc.SetChildText(UpdateKey::kSkipVersion, remote.Format());
    } else if (doc.FindNext(UpdateKey::kSkipVersion)) {
        doc.RemoveCurrent();
    }
    doc.Save(SysConfigPath());
}

std::wstring Lower(std::wstring text) {
    for (auto& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// The SHA-256 of the file as lower-case hexadecimal; empty when it cannot be read.
std::wstring FileSha256(const std::wstring& path) {
    // Read in 64 KiB blocks; a failed open or read gives an empty result.
    constexpr DWORD kBlock = 64 * 1024;
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    CryptoPP::SHA256 hash;
    std::vector<CryptoPP::byte> block(kBlock);
    bool ok = true;
    for (DWORD got = 0;;) {
        if (!ReadFile(file, block.data(), kBlock, &got, nullptr)) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        hash.Update(block.data(), got);
    }
    CloseHandle(file);
    if (!ok)
        return {};
    CryptoPP::byte digest[CryptoPP::SHA256::DIGESTSIZE];
    hash.Final(digest);
    // Each byte becomes two lower-case digits, high nibble first: 0xA7 gives "a7".
    static constexpr wchar_t kHex[] = L"0123456789abcdef";
    std::wstring text;
    for (CryptoPP::byte b : digest) {
        text += kHex[b >> 4];
        text += kHex[b & 0xF];
    }
    return text;
}

} // namespace

std::wstring UpdateSite() {
    std::wstring site;
    CXmlDoc doc;
    if (doc.Load(SysConfigPath()) && doc.FindNext(L"sysconfig") && doc.Into() &&
        doc.FindNext(UpdateKey::kContainer) && doc.Into() && doc.GetChildText(UpdateKey::kSite, site)) {
        // Trailing slashes are dropped, and the site is kept only when CrackUrl then reports its
        // path as "/". Anything else falls back to kMakerSite.
        while (!site.empty() && site.back() == L'/')
            site.pop_back();
        UrlParts parts;
        if (CrackUrl(site, parts) && parts.path == L"/")
            return site;
    }
    return kMakerSite;
}

UpdateOutcome RunUpdateCheck(const UpdateCheckHooks& hooks) {
    const CDateTime now = hooks.now();
    std::wstring skip_text;
    if (!IsDue(now, skip_text))
        return UpdateOutcome::kNotDue;

    const std::wstring site = UpdateSite();
    const std::wstring descriptor_file = ExeDir() + kDescriptorFile;
    UpdateDescriptor descriptor;
    if (!HttpDownload(site + kDescriptorPath, descriptor_file, kMaxDescriptorBytes) ||
        !UpdateDescriptor::FromFile(descriptor_file, descriptor))
        return UpdateOutcome::kNoDescriptor;
    UpdateVersion skip, ours;
    // A skip hides only versions up to the skipped one: with skip 1.4.1 and remote 1.10.0, the
    // user is asked again.
    if (UpdateVersion::Parse(skip_text, skip) && skip >= descriptor.version)
        return UpdateOutcome::kNotNewer;
    // If the product version does not parse, ours stays 0.0.0 and every version above it counts as
    // newer.
    UpdateVersion::Parse(kProductVersion, ours);
    if (ours >= descriptor.version)
        return UpdateOutcome::kNotNewer;
    if (!descriptor.has_notes)
        return UpdateOutcome::kNoNotes;

    // Without an ask hook, the run ends as kNotAsked.
    const int choice = hooks.ask ? hooks.ask(descriptor.notes) : UpdateChoice::kNoAnswer;
    // Nobody saw the question: nothing is recorded, so the next start asks again.
    if (choice == UpdateChoice::kNoAnswer)
        return UpdateOutcome::kNotAsked;
    // The dialog may have stood open for days.
    const CDateTime answered = hooks.now();
    if (choice == UpdateChoice::kUpdate) {
        // Only an updater from the configured site is ever run.
        UrlParts exe, home;
        // Only the host is compared, without regard to case; scheme and port are not.
        if (descriptor.exe_url.empty() || !CrackUrl(descriptor.exe_url, exe) || !CrackUrl(site, home) ||
            Lower(exe.host) != Lower(home.host))
            return UpdateOutcome::kNoUpdater;
        const std::wstring download = ExeDir() + L"download";
        // Falls back to the executable's folder when "download" cannot be created.
        const std::wstring target =
            Fs::CreateFolder(download) ? download + L"\\" + kUpdaterFile : ExeDir() + kUpdaterFile;
        if (hooks.downloading)
            hooks.downloading();
        if (!HttpDownload(descriptor.exe_url, target))
            return UpdateOutcome::kDownloadFailed;
        // Checked only when the descriptor gives a hash, compared in lower case; a mismatching
        // file is deleted.
        if (descriptor.has_sha256 && FileSha256(target) != Lower(descriptor.sha256)) {
            Fs::Delete(target);
            return UpdateOutcome::kDownloadFailed;
        }
        if (hooks.start)
            hooks.start(target);
        // Recorded with the time of the answer, after the updater was started.
        RecordAnswer(answered, choice, descriptor.version);
        return UpdateOutcome::kStarted;
    }
    RecordAnswer(answered, choice, descriptor.version);
    return UpdateOutcome::kAnswered;
}

DWORD WINAPI UpdateCheck(LPVOID main_window) {
    const HWND main = static_cast<HWND>(main_window);
    UpdateCheckHooks hooks;
    hooks.ask = [main](const std::wstring& notes) {
        // A window that is gone answers 0: no answer, not "later".
        if (!IsWindow(main))
            return UpdateChoice::kNoAnswer;
        // SendMessageW blocks this thread until the main window's thread returns the button, so
        // the notes pointer stays valid throughout.
        return static_cast<int>(SendMessageW(main, MSG_MAIN_UPDATE_ASK, 0, reinterpret_cast<LPARAM>(&notes)));
    };
    // Posted, so the download does not wait for the window.
    hooks.downloading = [main] { PostMessageW(main, MSG_MAIN_UPDATE_DOWNLOADING, 0, 0); };
    hooks.start = [](const std::wstring& path) {
        ShellExecuteW(GetDesktopWindow(), L"open", path.c_str(), nullptr, nullptr, SW_SHOW);
    };
    RunUpdateCheck(hooks);
    return 0;
}
