/*
 * Reads the settings that the test mail servers' start script leaves in a state folder, and gives
 * tests ways to check what the servers did. Load must run first: it parses the key=value lines of
 * servers.txt into the public fields and turns Linux paths into Wine's Z: drive form, and TrustCa
 * and KickUser then use caPath and dovecotConf. TrustCa imports the test CA from PEM into the
 * machine Root store. The Maildir helpers list the files of new and cur, order them by the time
 * encoded in their names and read them raw. KickUser runs doveadm through a shell and polls for a
 * marker file, since the process cannot be waited on.
 */
#include "MailServerSupport.h"

#include <windows.h>
#include <wincrypt.h>

#include <algorithm>
#include <map>

namespace {

// Pause between Maildir polls in WaitForMaildir; KickUser declares its own.
constexpr unsigned kPollMs = 50;

// Every sharing mode is allowed, so a file still open in another process can be read; data is
// cleared only once the file has opened.
bool ReadWholeFile(const std::wstring& path, std::string& data) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    data.clear();
    char buffer[64 * 1024];
    DWORD n = 0;
    bool ok = true;
    // The assignment keeps ReadFile's result. The loop stops at a zero-byte read, which is the end
    // of the file, or at a failure, which makes the function return false with the data read so
    // far.
    while ((ok = ReadFile(h, buffer, sizeof buffer, &n, nullptr) != 0) && n > 0) {
        data.append(buffer, n);
    }
    CloseHandle(h);
    return ok;
}

// Asks for the length first, then converts into a string of exactly that size; empty input gives n
// = 0 and an empty result.
std::wstring FromUtf8(const std::string& text) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// The path to read, plus the two numbers the listing sorts by.
struct MaildirEntry {
    std::wstring path;
    unsigned long long seconds = 0, micros = 0;
};

// Dovecot names delivered files "<seconds>.M<microseconds>P<pid>...".
MaildirEntry ParseName(const std::wstring& folder, const std::wstring& name) {
    // wcstoull stops at the first non-digit, so a name like "12.M34P5" gives 12 seconds and 34
    // microseconds. A name without a leading number gives 0 and sorts first, and one without ".M"
    // keeps micros at 0.
    MaildirEntry e{folder + L"\\" + name};
    e.seconds = wcstoull(name.c_str(), nullptr, 10);
    const size_t m = name.find(L".M");
    if (m != std::wstring::npos) {
        e.micros = wcstoull(name.c_str() + m + 2, nullptr, 10);
    }
    return e;
}

std::vector<MaildirEntry> ListMaildir(const std::wstring& maildir) {
    std::vector<MaildirEntry> entries;
    // Mail may sit in either folder, so both are merged into one list, and a missing folder is
    // skipped.
    for (const wchar_t* sub : {L"new", L"cur"}) {
        const std::wstring folder = maildir + L"\\" + sub;
        WIN32_FIND_DATAW found{};
        HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &found);
        if (h == INVALID_HANDLE_VALUE) {
            continue;
        }
        do {
            // Skips directories, which include the "." and ".." entries of the listing.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                entries.push_back(ParseName(folder, found.cFileName));
            }
        } while (FindNextFileW(h, &found));
        FindClose(h);
    }
    // Oldest first by seconds, then microseconds; std::sort is not stable, so entries with equal
    // numbers come in no set order.
    std::sort(entries.begin(), entries.end(), [](const MaildirEntry& a, const MaildirEntry& b) {
        return a.seconds != b.seconds ? a.seconds < b.seconds : a.micros < b.micros;
    });
    return entries;
}

} // namespace

bool MailServerSupport::KickUser(const std::wstring& user) const {
    constexpr DWORD kWaitMs = 10000, kPollMs = 50;
    // Wine starts a Linux program without a handle to wait on: it leaves a file when done.
    const std::wstring done = dovecotConf + L".kicked";
    // A marker left from an earlier kick would end the wait at once, so it is removed first.
    DeleteFileW(WindowsPath(done).c_str());
    // Arguments are wrapped in single quotes for the shell, and because the commands are joined
    // with ';' the marker is touched after doveadm whatever doveadm returns.
    std::wstring command =
        L"Z:\\bin\\sh -c \"doveadm -c '" + dovecotConf + L"' kick '" + user + L"'; touch '" + done + L"'\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // With no Dovecot configuration loaded, nothing is started.
    if (dovecotConf.empty() || !CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                               nullptr, &startup, &process)) {
        return false;
    }
    // Both handles are closed at once; completion is known only from the marker.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Checks first and sleeps after, so there are at most 10000 / 50 = 200 checks over about ten
    // seconds; the result is false when the marker never appears.
    for (DWORD waited = 0; waited < kWaitMs; waited += kPollMs, Sleep(kPollMs)) {
        if (GetFileAttributesW(WindowsPath(done).c_str()) != INVALID_FILE_ATTRIBUTES) {
            return true;
        }
    }
    return false;
}

std::wstring MailServerSupport::WindowsPath(const std::wstring& path) {
    // Only a leading '/' marks a Linux path, so an empty or relative path comes back unchanged,
    // its slashes included.
    if (path.empty() || path[0] != L'/') {
        return path;
    }
    std::wstring out = L"Z:" + path;
    std::replace(out.begin(), out.end(), L'/', L'\\');
    return out;
}

bool MailServerSupport::Load(std::wstring& why) {
    wchar_t state[MAX_PATH * 2] = {};
    // A return of 0 means the variable is unset; the value may be in Linux form and is converted
    // below.
    if (GetEnvironmentVariableW(L"VELIN_MAIL_STATE", state, MAX_PATH * 2) == 0) {
        why = L"VELIN_MAIL_STATE is not set";
        return false;
    }
    const std::wstring file = WindowsPath(state) + L"\\servers.txt";
    std::string text;
    if (!ReadWholeFile(file, text)) {
        why = L"cannot read " + file + L" (are the mail servers started?)";
        return false;
    }
    std::map<std::string, std::wstring> values;
    size_t pos = 0;
    // Splits on LF and skips any line without '='. The key ends at the first '=', so values may
    // contain '=', and a repeated key keeps its last value.
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        const size_t eq = line.find('=');
        if (eq != std::string::npos) {
            values[line.substr(0, eq)] = FromUtf8(line.substr(eq + 1));
        }
    }
    // operator[] gives empty text for a missing key.
    host = values["host"];
    otherHost = values["other_host"];
    untrustedHost = values["untrusted_host"];
    expiredHost = values["expired_host"];
    clientOnlyHost = values["client_only_host"];
    dovecotConf = values["dovecot_conf"];
    domain = values["domain"];
    user1 = values["user1"];
    password1 = values["password1"];
    user2 = values["user2"];
    password2 = values["password2"];
    // _wtoi gives 0 for a missing or non-numeric port, which the check below refuses.
    smtpPort = _wtoi(values["smtp_port"].c_str());
    pop3Port = _wtoi(values["pop3_port"].c_str());
    caPath = WindowsPath(values["ca"]);
    maildir1 = WindowsPath(values["maildir1"]);
    maildir2 = WindowsPath(values["maildir2"]);
    // Only these five are required; the other hosts, the second user and the Maildirs may be
    // empty.
    if (host.empty() || smtpPort == 0 || pop3Port == 0 || user1.empty() || caPath.empty()) {
        why = L"incomplete " + file;
        return false;
    }
    return true;
}

namespace {

// The test CA in DER form and the machine Root store of the prefix; false with the reason.
bool OpenRoot(const std::wstring& caPath, std::vector<BYTE>& der, HCERTSTORE& store, std::wstring& why) {
    std::string pem;
    if (!ReadWholeFile(caPath, pem)) {
        why = L"cannot read " + caPath;
        return false;
    }
    // The first call, with a null buffer, only measures; it fails when no base64 block with a
    // header is found.
    DWORD size = 0;
    if (!CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                              &size, nullptr, nullptr)) {
        why = L"the CA file holds no certificate";
        return false;
    }
    der.resize(size);
    CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, der.data(),
                         &size, nullptr, nullptr);
    // Shrinks to the size the second call actually wrote.
    der.resize(size);
    // On success the caller owns the store and must close it.
    store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"ROOT");
    if (!store) {
        why = L"cannot open the machine Root store (" + std::to_wstring(GetLastError()) + L")";
        return false;
    }
    return true;
}

} // namespace

bool MailServerSupport::TrustCa(std::wstring& why) const {
    std::vector<BYTE> der;
    HCERTSTORE store = nullptr;
    if (!OpenRoot(caPath, der, store, why)) {
        return false;
    }
    // USE_EXISTING keeps a CA already in the store and still reports success, so repeated runs
    // pass.
    const BOOL added =
        CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()),
                                         CERT_STORE_ADD_USE_EXISTING, nullptr);
    // Read before CertCloseStore, which may change the last error.
    const DWORD error = GetLastError();
    CertCloseStore(store, 0);
    if (!added) {
        why = L"cannot add the test CA (" + std::to_wstring(error) + L")";
        return false;
    }
    return true;
}

// Files that fail to read are left out, so the result can be shorter than the listing; the order
// follows ListMaildir.
std::vector<std::string> MailServerSupport::ReadMaildir(const std::wstring& maildir) {
    std::vector<std::string> mails;
    for (const MaildirEntry& e : ListMaildir(maildir)) {
        std::string data;
        if (ReadWholeFile(e.path, data)) {
            mails.push_back(std::move(data));
        }
    }
    return mails;
}

// Counts files only, without reading them; when enough are already present it returns true before
// any sleep.
bool MailServerSupport::WaitForMaildir(const std::wstring& maildir, size_t count, unsigned timeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (ListMaildir(maildir).size() < count) {
        if (GetTickCount64() > end) {
            return false;
        }
        Sleep(kPollMs);
    }
    return true;
}
