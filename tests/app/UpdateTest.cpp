// The weekly update check against a real web server on 127.0.0.1 (scripts/update-site.py), with an
// injected clock and the dialog's answer given by the test.
#include "app/HttpDownload.h"
#include "app/UpdateCheck.h"
#include "app/UpdateDescriptor.h"
#include "base/AppPaths.h"
#include "base/xml/CXmlDoc.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cryptopp/hex.h>
#include <cryptopp/sha.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The buffer starts zeroed, so an unset environment variable gives an empty string, which SetUp
// asserts against. A non-empty folder gets a trailing backslash so that callers can append file
// names directly.
std::wstring SiteDir() {
    wchar_t dir[MAX_PATH] = {};
    GetEnvironmentVariableW(L"VELIN_UPDATE_SITE", dir, MAX_PATH);
    std::wstring d(dir);
    if (!d.empty() && d.back() != L'\\')
        d += L'\\';
    return d;
}

// Reads the whole file in binary, in 4096-byte chunks. A file that cannot be opened gives an empty
// string rather than an error, so a missing request log counts as zero requests.
std::string ReadFile(const std::wstring& path) {
    std::string bytes;
    if (FILE* f = _wfopen(path.c_str(), L"rb")) {
        char chunk[4096];
        for (size_t n; (n = fread(chunk, 1, sizeof(chunk), f)) > 0;)
            bytes.append(chunk, n);
        fclose(f);
    }
    return bytes;
}

// Failure is silent: a path that cannot be opened writes nothing and reports nothing.
void WriteFile(const std::wstring& path, const std::string& bytes) {
    if (FILE* f = _wfopen(path.c_str(), L"wb")) {
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
}

// Any attributes count, so this is true for folders as well as files.
bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring Site() {
    const std::string port = ReadFile(SiteDir() + L"port");
    return L"http://127.0.0.1:" + std::wstring(port.begin(), port.end());
}

// Serves bytes under name, without any earlier failure count, mode or redirect.
void Serve(const std::wstring& name, const std::string& bytes) {
    // The ".fail", ".mode" and ".redirect" files beside a name steer how the site answers it.
    // Deleting them means settings from an earlier step do not carry over to a later one.
    WriteFile(SiteDir() + name, bytes);
    DeleteFileW((SiteDir() + name + L".fail").c_str());
    DeleteFileW((SiteDir() + name + L".mode").c_str());
    DeleteFileW((SiteDir() + name + L".redirect").c_str());
}

// name answers with a redirect to location.
void Redirect(const std::wstring& name, const std::string& location) {
    // The body stays empty because the ".redirect" file decides the answer.
    Serve(name, "");
    WriteFile(SiteDir() + name + L".redirect", location);
}

// Crypto++ pipeline: StringSource pushes the bytes through the hash and the hex encoder into hex.
// The encoder writes uppercase digits by default, which the flip in the sha256 test relies on.
std::string Sha256Hex(const std::string& bytes) {
    std::string hex;
    CryptoPP::SHA256 hash;
    CryptoPP::StringSource(
        bytes, true, new CryptoPP::HashFilter(hash, new CryptoPP::HexEncoder(new CryptoPP::StringSink(hex))));
    return hex;
}

// Builds a CRLF-lined descriptor: the version split into v1..v3, two note items unless with_items
// is false, the exe URL, and a sha256 element only when a digest is given. For example, "1.5.0"
// gives <v1>1</v1><v2>5</v2><v3>0</v3>, and any part sscanf cannot read stays 0.
std::string Descriptor(const char* version, const std::string& exe_url, bool with_items = true,
                       const std::string& sha256 = {}) {
    int v[3] = {};
    sscanf(version, "%d.%d.%d", &v[0], &v[1], &v[2]);
    std::string xml = "<update>\r\n<version>\r\n<v1>" + std::to_string(v[0]) + "</v1>\r\n<v2>" +
                      std::to_string(v[1]) + "</v2>\r\n<v3>" + std::to_string(v[2]) +
                      "</v3>\r\n</version>\r\n<description>\r\n";
    // The dialog receives these two items joined with no separator, as the first-start test
    // checks.
    if (with_items)
        xml += "<item>修复了提醒。</item>\r\n<item>更快的启动。</item>\r\n";
    xml += "</description>\r\n<exe>" + exe_url + "</exe>\r\n";
    if (!sha256.empty())
        xml += "<sha256>" + sha256 + "</sha256>\r\n";
    return xml + "</update>\r\n";
}

std::string Utf8(const std::wstring& text) {
    // With length -1, the first call returns the size including the terminating NUL. The second
    // call fills the string, and pop_back then drops that NUL.
    std::string out(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), static_cast<int>(out.size()), nullptr,
                        nullptr);
    out.pop_back();
    return out;
}

// Counts newline characters in the site's request log. Tests compare the count before and after a
// run to tell whether the site was contacted at all.
size_t RequestCount() {
    const std::string log = ReadFile(SiteDir() + L"requests.log");
    size_t lines = 0;
    for (char c : log)
        lines += c == '\n';
    return lines;
}

std::wstring UpdateInfo(const wchar_t* key) {
    CXmlDoc doc;
    // value keeps "<missing>" unless the file loads and both containers are found, so tests can
    // tell an absent entry from an empty one.
    std::wstring value = L"<missing>";
    if (doc.Load(SysConfigPath()) && doc.FindNext(L"sysconfig") && doc.Into() &&
        doc.FindNext(L"updateinfo") && doc.Into())
        doc.GetChildText(key, value);
    return value;
}

class UpdateCheckTest : public ::testing::Test {
protected:
    // Each test starts from a config naming only the local site and a descriptor offering 1.5.0,
    // with notes and the site's update.exe. The port file must already be present in the site
    // folder.
    void SetUp() override {
        ASSERT_FALSE(SiteDir().empty()) << "VELIN_UPDATE_SITE is not set";
        ASSERT_TRUE(Exists(SiteDir() + L"port"));
        site_ = Site();
        Configure(L"");
        Serve(L"downloadupdate.xml", Descriptor("1.5.0", Utf8(site_) + "/update.exe"));
    }

    // sysconfig.xml naming the local site and holding the given "updateinfo" children.
    void Configure(const std::wstring& children) {
        // Rewrites the whole file on every call, so any stored skipversion or lassupdatetime is
        // dropped. children must be complete elements, each ended with CRLF.
        WriteFile(SysConfigPath(),
                  Utf8(L"<sysconfig>\r\n<updateinfo>\r\n<updatesite>" + site_ + L"</updatesite>\r\n" +
                       children + L"</updateinfo>\r\n</sysconfig>\r\n"));
    }

    // answered_at: the clock after the question, when the user took time to answer.
    UpdateOutcome Run(const CDateTime& now, int answer = UpdateChoice::kLater,
                      const CDateTime* answered_at = nullptr) {
        // The hooks replace the clock, the dialog and the launcher. One clock object is shared by
        // now and ask, so an answer given later moves the time RunUpdateCheck reads after the
        // question.
        UpdateCheckHooks hooks;
        auto clock = std::make_shared<CDateTime>(now);
        hooks.now = [clock] { return *clock; };
        hooks.ask = [this, answer, clock, answered_at](const std::wstring& notes) {
            // asked_ keeps every notes text offered, so its size counts how many times the dialog
            // appeared across runs in one test.
            asked_.push_back(notes);
            if (answered_at)
                *clock = *answered_at;
            return answer;
        };
        hooks.start = [this](const std::wstring& path) {
            started_ = path;
            // The downloaded file is really launched; the download test relies on this to see the
            // updater-ran marker.
            ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOW);
        };
        return RunUpdateCheck(hooks);
    }

    // A look as at a first start: nothing recorded yet.
    UpdateOutcome Look(int answer = UpdateChoice::kLater) {
        // Clears the config so that neither a stored time nor a skipped version affects the
        // outcome.
        Configure(L"");
        return Run(kLastLook, answer);
    }

    // Holds the same instant as kLast; Look runs at this time.
    static inline const CDateTime kLastLook{2026, 12, 1, 10, 0, 0};
    std::wstring site_;
    std::vector<std::wstring> asked_;
    // Stays empty as long as no run reaches the start hook.
    std::wstring started_;
};

// The expected lassupdatetime text "2026-12-01 10:00:00" below is this value formatted.
const CDateTime kLast(2026, 12, 1, 10, 0, 0);

TEST_F(UpdateCheckTest, FirstStartRecordsTheTimeAndLooksAtOnce) {
    // With no stored time, the check looks at once and records the clock at that moment.
    EXPECT_EQ(Run(kLast), UpdateOutcome::kAnswered);
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0], L"修复了提醒。更快的启动。");
    EXPECT_EQ(UpdateInfo(L"lassupdatetime"), L"2026-12-01 10:00:00");
}

TEST_F(UpdateCheckTest, LooksOnlyWhenMoreThanAWeekHasPassed) {
    Configure(L"<lassupdatetime>2026-12-01 10:00:00</lassupdatetime>\r\n");
    const size_t before = RequestCount();
    // 2026-12-06 is five days after the stored time, so the check stops before any request.
    EXPECT_EQ(Run(CDateTime(2026, 12, 6, 10, 0, 0)), UpdateOutcome::kNotDue);
    EXPECT_EQ(RequestCount(), before) << "five days later the site was asked";
    // 2026-12-09 is eight days after the stored time, so the site is asked.
    EXPECT_EQ(Run(CDateTime(2026, 12, 9, 10, 0, 0)), UpdateOutcome::kAnswered);
    EXPECT_GT(RequestCount(), before);
    // A broken stored time is replaced and the look goes on.
    Configure(L"<lassupdatetime>gestern</lassupdatetime>\r\n");
    // A stored time that cannot be parsed is overwritten with the current clock, as on a first
    // start.
    EXPECT_EQ(Run(kLast), UpdateOutcome::kAnswered);
    EXPECT_EQ(UpdateInfo(L"lassupdatetime"), L"2026-12-01 10:00:00");
}

TEST_F(UpdateCheckTest, VersionsCompareAsNumbers) {
    UpdateVersion v;
    // Parse accepts only three numeric parts.
    EXPECT_TRUE(UpdateVersion::Parse(L"1.10.0", v));
    EXPECT_FALSE(UpdateVersion::Parse(L"1.10", v));
    EXPECT_FALSE(UpdateVersion::Parse(L"1.a.0", v));
    for (const char* same_or_older : {"1.4.1", "1.4.0", "0.9.99"}) {
        // Each of these versions is 1.4.1 or lower, so the check stops before the dialog; the
        // empty exe URL is never used.
        Serve(L"downloadupdate.xml", Descriptor(same_or_older, ""));
        EXPECT_EQ(Look(), UpdateOutcome::kNotNewer) << same_or_older;
    }
    EXPECT_TRUE(asked_.empty());
    // As text, 1.10.0 would sort before 1.4.1.
    Serve(L"downloadupdate.xml", Descriptor("1.10.0", ""));
    EXPECT_EQ(Look(), UpdateOutcome::kAnswered);
    EXPECT_EQ(asked_.size(), 1u);
}

TEST_F(UpdateCheckTest, ASkippedVersionIsNotOfferedAgainButAHigherOneIs) {
    // Skip stores the offered version. A week later, the same 1.5.0 gives kNotNewer, while 1.5.1
    // is above the stored skip and is offered again.
    EXPECT_EQ(Run(kLast, UpdateChoice::kSkip), UpdateOutcome::kAnswered);
    EXPECT_EQ(UpdateInfo(L"skipversion"), L"1.5.0");
    const CDateTime week_later(2026, 12, 9, 10, 0, 0);
    EXPECT_EQ(Run(week_later), UpdateOutcome::kNotNewer);
    EXPECT_EQ(asked_.size(), 1u);
    Serve(L"downloadupdate.xml", Descriptor("1.5.1", ""));
    EXPECT_EQ(Run(week_later), UpdateOutcome::kAnswered);
    EXPECT_EQ(asked_.size(), 2u);
    // After the later answer on 1.5.1, the stored skip entry is absent.
    EXPECT_EQ(UpdateInfo(L"skipversion"), L"<missing>") << "\"以后再说\" keeps a skipped version";
    EXPECT_EQ(UpdateInfo(L"lassupdatetime"), L"2026-12-09 10:00:00");
}

TEST_F(UpdateCheckTest, AQuestionNobodySawIsNoAnswerAndTheTimeRecordedIsThatOfTheAnswer) {
    // The main window is gone: the thread cannot ask, and the skipped version stays.
    Configure(L"<skipversion>1.4.5</skipversion>\r\n");
    const HWND gone =
        CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(gone, nullptr);
    DestroyWindow(gone);
    UpdateCheck(gone);
    EXPECT_EQ(UpdateInfo(L"skipversion"), L"1.4.5");

    const CDateTime three_days_later(2026, 12, 4, 18, 30, 0);
    // The clock moves from 12-01 10:00 to 12-04 18:30 while the dialog is open, and the later time
    // is the one recorded.
    EXPECT_EQ(Run(kLast, UpdateChoice::kSkip, &three_days_later), UpdateOutcome::kAnswered);
    EXPECT_EQ(UpdateInfo(L"lassupdatetime"), L"2026-12-04 18:30:00");
    EXPECT_EQ(UpdateInfo(L"skipversion"), L"1.5.0");

    // A version a stored skip version could not name is no version.
    for (const char* v : {"1.5.1000001", "-1.6.0"}) {
        std::string xml = Descriptor("1.5.0", "");
        if (v[0] == '-')
            xml.replace(xml.find("<v1>1</v1>"), 10, "<v1>-1</v1>");
        else
            xml.replace(xml.find("<v3>0</v3>"), 10, "<v3>1000001</v3>");
        Serve(L"downloadupdate.xml", xml);
        EXPECT_EQ(Look(), UpdateOutcome::kNoDescriptor) << v;
    }
}

TEST_F(UpdateCheckTest, UpdateDownloadsAndStartsTheUpdaterFromTheSite) {
    // The site answers "busy" a few times first.
    WriteFile(SiteDir() + L"downloadupdate.xml.fail", "3");
    // The ".fail" file makes the site answer busy to the first 3 descriptor requests, yet the run
    // still reaches kStarted.
    EXPECT_EQ(Run(kLast, UpdateChoice::kUpdate), UpdateOutcome::kStarted);
    const std::wstring updater = ExeDir() + L"download\\update.exe";
    EXPECT_EQ(started_, updater);
    EXPECT_EQ(ReadFile(updater), ReadFile(SiteDir() + L"update.exe"));
    bool ran = false;
    // Polls in 100 ms steps, for up to 20 s, for the marker file whose appearance shows the
    // launched file ran.
    for (int waited = 0; waited < 20000 && !ran; waited += 100, Sleep(100))
        ran = Exists(ExeDir() + L"download\\updater-ran");
    EXPECT_TRUE(ran);
    EXPECT_EQ(UpdateInfo(L"lassupdatetime"), L"2026-12-01 10:00:00");
}

TEST_F(UpdateCheckTest, UntrustedOrIncompleteUpdatersAreNeverRun) {
    // The same server under another name is another host.
    std::wstring other = site_;
    other.replace(other.find(L"127.0.0.1"), 9, L"localhost");
    Serve(L"downloadupdate.xml", Descriptor("1.5.0", Utf8(other) + "/update.exe"));
    EXPECT_EQ(Look(UpdateChoice::kUpdate), UpdateOutcome::kNoUpdater);
    // A body shorter than announced.
    Serve(L"downloadupdate.xml", Descriptor("1.5.0", Utf8(site_) + "/short.exe"));
    Serve(L"short.exe", std::string(4000, 'x'));
    // In "truncate" mode the site sends fewer bytes than the length it announced.
    WriteFile(SiteDir() + L"short.exe.mode", "truncate");
    EXPECT_EQ(Look(UpdateChoice::kUpdate), UpdateOutcome::kDownloadFailed);
    // A body without an announced length.
    WriteFile(SiteDir() + L"short.exe.mode", "nolength");
    EXPECT_EQ(Look(UpdateChoice::kUpdate), UpdateOutcome::kDownloadFailed);
    // Redirects to another host and to plain http off this machine.
    Serve(L"downloadupdate.xml", Descriptor("1.5.0", Utf8(site_) + "/moved.exe"));
    for (const std::string& to :
         {Utf8(other) + "/update.exe", std::string("http://velin.example/update.exe")}) {
        // Each redirect leads off the descriptor's host and must end in kDownloadFailed.
        Redirect(L"moved.exe", to);
        EXPECT_EQ(Look(UpdateChoice::kUpdate), UpdateOutcome::kDownloadFailed) << to;
    }
    // None of the runs above launched anything or left an updater in either folder.
    EXPECT_TRUE(started_.empty());
    EXPECT_FALSE(Exists(ExeDir() + L"download\\update.exe"));
    EXPECT_FALSE(Exists(ExeDir() + L"update.exe"));
    EXPECT_EQ(UpdateInfo(L"lassupdatetime"), L"2026-12-01 10:00:00") << "written on entry only";
}

TEST_F(UpdateCheckTest, AnAnnouncedSha256MustMatchTheUpdater) {
    const std::string updater = ReadFile(SiteDir() + L"update.exe");
    ASSERT_FALSE(updater.empty());
    std::string wrong = Sha256Hex(updater);
    // With uppercase hex, an 'A' becomes 'B' and any other digit becomes 'A', so the digest always
    // differs.
    wrong[0] = wrong[0] == 'A' ? 'B' : 'A';
    Serve(L"downloadupdate.xml", Descriptor("1.5.0", Utf8(site_) + "/update.exe", true, wrong));
    EXPECT_EQ(Look(UpdateChoice::kUpdate), UpdateOutcome::kDownloadFailed);
    EXPECT_TRUE(started_.empty());
    EXPECT_FALSE(Exists(ExeDir() + L"download\\update.exe"));
    EXPECT_FALSE(Exists(ExeDir() + L"update.exe"));
    // The matching digest lets the same updater through.
    Serve(L"downloadupdate.xml", Descriptor("1.5.0", Utf8(site_) + "/update.exe", true, Sha256Hex(updater)));
    EXPECT_EQ(Look(UpdateChoice::kUpdate), UpdateOutcome::kStarted);
    EXPECT_FALSE(started_.empty());
}

TEST_F(UpdateCheckTest, ABrokenOrMissingDescriptorEndsSilently) {
    // The XML is cut off mid-element, so it cannot be parsed.
    Serve(L"downloadupdate.xml", "<update><version><v1>2</v1></version");
    EXPECT_EQ(Look(), UpdateOutcome::kNoDescriptor);
    // A descriptor without items has no notes to show.
    Serve(L"downloadupdate.xml", Descriptor("1.5.0", "", false));
    EXPECT_EQ(Look(), UpdateOutcome::kNoNotes);
    // 25 busy answers outlast the retries.
    WriteFile(SiteDir() + L"downloadupdate.xml.fail", "25");
    EXPECT_EQ(Look(), UpdateOutcome::kNoDescriptor) << "ten busy answers end the look";
    // Over 1 MB, however well-formed.
    std::string big = Descriptor("1.5.0", "");
    // A single item of 1 << 20 = 1048576 bytes pushes the file over the size limit while the XML
    // stays well-formed.
    big.insert(big.find("</description>"), "<item>" + std::string(1u << 20, 'x') + "</item>");
    Serve(L"downloadupdate.xml", big);
    EXPECT_EQ(Look(), UpdateOutcome::kNoDescriptor);
    EXPECT_TRUE(asked_.empty());
}

TEST(HttpDownload, RefusesPlainHttpOffLoopbackAndBodiesOverTheLimit) {
    UrlParts parts;
    // The path part keeps the query string.
    ASSERT_TRUE(CrackUrl(L"http://velin.example:8080/a/b.xml?x=1", parts));
    EXPECT_EQ(parts.host, L"velin.example");
    EXPECT_EQ(parts.port, 8080);
    EXPECT_EQ(parts.path, L"/a/b.xml?x=1");
    // Plain http to a host that is not loopback is not trusted.
    EXPECT_FALSE(IsTrustedUrl(parts));
    EXPECT_FALSE(CrackUrl(L"ftp://127.0.0.1/x", parts));
    // Any 127.x.y.z, localhost and ::1 count as loopback; names that merely start or end like them
    // do not.
    for (const wchar_t* host : {L"localhost", L"127.0.0.1", L"127.1.2.3", L"::1"})
        EXPECT_TRUE(IsLoopbackHost(host)) << host;
    for (const wchar_t* host : {L"127.0.0.1.example", L"10.0.0.1", L"localhost.example"})
        EXPECT_FALSE(IsLoopbackHost(host)) << host;
    // The untrusted URL is refused before any file is created.
    EXPECT_FALSE(HttpDownload(L"http://velin.example/downloadupdate.xml", L"refused.xml"));
    EXPECT_FALSE(Exists(L"refused.xml"));

    const std::wstring site = Site();
    Serve(L"big.bin", std::string(5000, 'b'));
    // The third argument is the byte limit. An announced 5000 over a limit of 1000 is refused.
    EXPECT_FALSE(HttpDownload(site + L"/big.bin", L"big.bin", 1000)) << "announced length over the limit";
    WriteFile(SiteDir() + L"big.bin.mode", "nolength");
    EXPECT_FALSE(HttpDownload(site + L"/big.bin", L"big.bin", 1000)) << "unannounced body over the limit";
    // Even within the limit, a body without an announced length is refused.
    EXPECT_FALSE(HttpDownload(site + L"/big.bin", L"big.bin", 5000)) << "no announced length";
    EXPECT_FALSE(Exists(L"big.bin"));
    // Serve clears the "nolength" mode again.
    Serve(L"big.bin", std::string(5000, 'b'));
    // A folder name the ANSI code page cannot hold.
    const std::wstring folder = L"\uD55C\uAE00\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    // The download must handle the path as wide characters to write into this folder.
    EXPECT_TRUE(HttpDownload(site + L"/big.bin", folder + L"big.bin", 5000));
    EXPECT_EQ(ReadFile(folder + L"big.bin"), std::string(5000, 'b'));
}

TEST(HttpDownload, RedirectsAreFollowedOnlyOnTheSameTrustedHost) {
    const std::wstring site = Site();
    Serve(L"real.bin", "the real file");
    // A path-only redirect stays on the same host and is followed.
    Redirect(L"moved.bin", "/real.bin");
    EXPECT_TRUE(HttpDownload(site + L"/moved.bin", L"got.bin"));
    EXPECT_EQ(ReadFile(L"got.bin"), "the real file");
    std::wstring other = site;
    other.replace(other.find(L"127.0.0.1"), 9, L"localhost");
    for (const std::wstring& to : {other + L"/real.bin", std::wstring(L"http://velin.example/real.bin")}) {
        Redirect(L"moved.bin", Utf8(to));
        EXPECT_FALSE(HttpDownload(site + L"/moved.bin", L"refused.bin")) << Utf8(to);
        EXPECT_FALSE(Exists(L"refused.bin"));
    }
    // Redirects that never end.
    Redirect(L"moved.bin", "/moved.bin");
    // A redirect to itself must end in failure rather than loop forever.
    EXPECT_FALSE(HttpDownload(site + L"/moved.bin", L"refused.bin"));

    UrlParts origin, hop;
    ASSERT_TRUE(CrackUrl(L"https://velin.example/update.exe", origin));
    ASSERT_TRUE(CrackUrl(L"https://VELIN.example:8443/u.exe", hop));
    // Host names compare without regard to case, and the port may change, as long as the scheme
    // stays https.
    EXPECT_TRUE(IsAllowedHop(origin, hop));
    ASSERT_TRUE(CrackUrl(L"http://velin.example/u.exe", hop));
    EXPECT_FALSE(IsAllowedHop(origin, hop)) << "https does not fall back to plain http";
    ASSERT_TRUE(CrackUrl(L"https://cdn.example/u.exe", hop));
    EXPECT_FALSE(IsAllowedHop(origin, hop));
}

} // namespace
