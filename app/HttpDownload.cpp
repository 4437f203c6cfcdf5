/*
 * Downloads one URL into a file through WinINet. HttpDownload checks the URL, then sends HEAD and
 * GET through OpenFollowingChecked, which cracks each hop, checks it against the first URL, sends
 * it with SendUntilAnswered and follows redirects itself. The GET body is streamed in chunks into
 * the target name plus ".part". The part file is moved over the target only when the body matches
 * the announced Content-Length and stays within max_bytes; otherwise it is deleted. InternetHandle
 * and FileHandle close their handles when they leave scope, so each early return releases what was
 * opened.
 */
#include "app/HttpDownload.h"

#include "base/fs/FileSystem.h"

#include <windows.h>
#include <wininet.h>

#include <cwctype>
#include <memory>
#include <vector>

namespace {

constexpr wchar_t kAgent[] = L"MyAppByKetovB";
constexpr DWORD kChunkBytes = 10240;
constexpr DWORD kStatusOk = 200;

class InternetHandle {
public:
    explicit InternetHandle(HINTERNET h = nullptr) : h_(h) {}
    ~InternetHandle() {
        if (h_)
            InternetCloseHandle(h_);
    }
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
    HINTERNET get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }

private:
    HINTERNET h_;
};

class FileHandle {
public:
    explicit FileHandle(HANDLE h) : h_(h) {}
    ~FileHandle() { Close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    HANDLE get() const { return h_; }
    bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
    // The handle becomes INVALID_HANDLE_VALUE after closing, so the destructor does nothing later;
    // HttpDownload closes early because the part file must be closed before it is moved.
    void Close() {
        if (ok())
            CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE h_;
};

// Hosts are compared through this, so "LocalHost" and "localhost" count as the same.
std::wstring Lower(std::wstring text) {
    for (auto& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

bool IsRedirect(DWORD status) {
    return status == HTTP_STATUS_MOVED || status == HTTP_STATUS_REDIRECT ||
           status == HTTP_STATUS_REDIRECT_METHOD || status == HTTP_STATUS_REDIRECT_KEEP_VERB ||
           status == HTTP_STATUS_PERMANENT_REDIRECT;
}

// Reads until a read fails or returns 0 bytes, consuming a refused answer's body before the same
// request is sent again.
void DrainBody(HINTERNET request) {
    char sink[512];
    DWORD read = 0;
    while (InternetReadFile(request, sink, sizeof(sink), &read) && read > 0) {
    }
}

enum class Answer { kOk, kRedirect, kFailed };

// Sends the request until it answers 200 or a redirect, at most kDownloadAttempts times; a redirect
// leaves its target in location.
Answer SendUntilAnswered(HINTERNET request, std::wstring& location) {
    // A failed send or status query uses up an attempt, and so does any status other than 200 or a
    // redirect; with 10 attempts, a server answering 500 gets ten requests before kFailed.
    for (int attempt = 0; attempt < kDownloadAttempts; ++attempt) {
        if (!HttpSendRequestW(request, nullptr, 0, nullptr, 0))
            continue;
        DWORD status = 0, size = sizeof(status);
        if (HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                           nullptr)) {
            if (status == kStatusOk)
                return Answer::kOk;
            if (IsRedirect(status)) {
                std::vector<wchar_t> text(INTERNET_MAX_URL_LENGTH + 1, L'\0');
                // The count leaves out the last element, so the zero-filled vector still ends in a
                // terminator when the header fills the buffer.
                DWORD bytes = static_cast<DWORD>((text.size() - 1) * sizeof(wchar_t));
                if (!HttpQueryInfoW(request, HTTP_QUERY_LOCATION, text.data(), &bytes, nullptr))
                    return Answer::kFailed;
                location = text.data();
                return Answer::kRedirect;
            }
        }
        // The body of a refused attempt is dropped before the next one.
        DrainBody(request);
    }
    return Answer::kFailed;
}

// A connection and a request to one URL.
struct OpenRequest {
    std::unique_ptr<InternetHandle> connection, request;
};

// Opens verb on url and sends it, following redirects by hand: every hop must pass IsAllowedHop
// against the URL first asked for.
bool OpenFollowingChecked(HINTERNET session, const wchar_t* verb, const std::wstring& url, OpenRequest& out) {
    UrlParts origin;
    if (!CrackUrl(url, origin) || !IsTrustedUrl(origin))
        return false;
    std::wstring current = url;
    // hop runs from 0 to kMaxRedirects, so with 5 at most six requests go out and five redirects
    // are followed; a sixth redirect falls out of the loop as a failure.
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        UrlParts parts;
        if (!CrackUrl(current, parts) || !IsAllowedHop(origin, parts))
            return false;
        out.connection = std::make_unique<InternetHandle>(
            InternetConnectW(session, parts.host.c_str(), static_cast<INTERNET_PORT>(parts.port), nullptr,
                             nullptr, INTERNET_SERVICE_HTTP, 0, 0));
        if (!*out.connection)
            return false;
        // NO_AUTO_REDIRECT leaves redirects to this loop so each target is checked; RELOAD and
        // NO_CACHE_WRITE keep the cache out of the download.
        const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                            INTERNET_FLAG_NO_AUTO_REDIRECT | (parts.secure ? INTERNET_FLAG_SECURE : 0);
        out.request = std::make_unique<InternetHandle>(HttpOpenRequestW(
            out.connection->get(), verb, parts.path.c_str(), L"HTTP/1.1", nullptr, nullptr, flags, 0));
        if (!*out.request)
            return false;
        std::wstring location;
        switch (SendUntilAnswered(out.request->get(), location)) {
        case Answer::kOk:
            return true;
        case Answer::kFailed:
            return false;
        case Answer::kRedirect:
            break;
        }
        // A relative target is taken against the URL that answered.
        std::vector<wchar_t> combined(INTERNET_MAX_URL_LENGTH + 1, L'\0');
        // InternetCombineUrlW takes its buffer size in characters, unlike HttpQueryInfoW, which
        // takes bytes.
        DWORD chars = static_cast<DWORD>(combined.size());
        if (!InternetCombineUrlW(current.c_str(), location.c_str(), combined.data(), &chars, ICU_NO_ENCODE))
            return false;
        current = combined.data();
    }
    return false;
}

// The announced length; false when the answer carries none.
bool ContentLength(HINTERNET request, uint64_t& length) {
    wchar_t text[32] = {};
    DWORD size = sizeof(text);
    if (!HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH, text, &size, nullptr))
        return false;
    wchar_t* end = nullptr;
    length = wcstoull(text, &end, 10);
    // Only text that is all digits passes: "1024" gives 1024 and true, while "12a" (end stops at
    // 'a') and an empty value (end equals text) give false.
    return end != text && *end == 0;
}

} // namespace

bool CrackUrl(const std::wstring& url, UrlParts& out) {
    if (url.empty())
        return false;
    wchar_t host[INTERNET_MAX_HOST_NAME_LENGTH] = {};
    std::vector<wchar_t> path(url.size() + 1), extra(url.size() + 1);
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof(parts);
    parts.lpszHostName = host;
    parts.dwHostNameLength = INTERNET_MAX_HOST_NAME_LENGTH;
    parts.lpszUrlPath = path.data();
    parts.dwUrlPathLength = static_cast<DWORD>(path.size());
    parts.lpszExtraInfo = extra.data();
    parts.dwExtraInfoLength = static_cast<DWORD>(extra.size());
    if (!InternetCrackUrlW(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts))
        return false;
    // Any other scheme, such as ftp or file, is refused, as is a URL without a host.
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)
        return false;
    if (host[0] == 0)
        return false;
    out.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    out.host = host;
    out.port = parts.nPort;
    // The query is appended so the request keeps it; a URL with neither path nor query gets "/".
    out.path = std::wstring(path.data()) + extra.data();
    if (out.path.empty())
        out.path = L"/";
    return true;
}

bool IsLoopbackHost(const std::wstring& host) {
    const std::wstring h = Lower(host);
    if (h == L"localhost" || h == L"::1" || h == L"[::1]")
        return true;
    unsigned a = 0, b = 0, c = 0, d = 0;
    wchar_t tail = 0;
    return swscanf(h.c_str(), L"%u.%u.%u.%u%lc", &a, &b, &c, &d, &tail) == 4 && a == 127 && b < 256 &&
           c < 256 && d < 256;
}

bool IsTrustedUrl(const UrlParts& url) {
    return url.secure || IsLoopbackHost(url.host);
}

bool IsAllowedHop(const UrlParts& origin, const UrlParts& hop) {
    return IsTrustedUrl(hop) && Lower(hop.host) == Lower(origin.host) && (hop.secure || !origin.secure);
}

bool HttpDownload(const std::wstring& url, const std::wstring& file, uint64_t max_bytes) {
    UrlParts parts;
    if (file.empty() || !CrackUrl(url, parts) || !IsTrustedUrl(parts))
        return false;
    InternetHandle session(InternetOpenW(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!session)
        return false;
    uint64_t announced = 0;
    {
        OpenRequest head;
        if (!OpenFollowingChecked(session.get(), L"HEAD", url, head))
            return false;
        // A HEAD announcing more than max_bytes stops the download before any body is fetched; a
        // HEAD without a length leaves the decision to the GET.
        if (ContentLength(head.request->get(), announced) && announced > max_bytes)
            return false;
    }
    OpenRequest get;
    if (!OpenFollowingChecked(session.get(), L"GET", url, get))
        return false;
    // Without an announced length a cut body could not be told from a whole one.
    if (!ContentLength(get.request->get(), announced) || announced > max_bytes)
        return false;

    // Written beside the target and put in place only when whole.
    const std::wstring part = file + L".part";
    FileHandle out(Fs::CreateForWrite(part, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS));
    if (!out.ok())
        return false;
    std::vector<char> chunk(kChunkBytes);
    uint64_t total = 0;
    bool ok = true;
    for (;;) {
        DWORD read = 0;
        // A failed read ends the loop as a failure; a read of 0 bytes marks the end of the body.
        if (!InternetReadFile(get.request->get(), chunk.data(), kChunkBytes, &read)) {
            ok = false;
            break;
        }
        if (read == 0)
            break;
        total += read;
        DWORD written = 0;
        // total is checked after every chunk, so a body that runs past max_bytes is cut off
        // whatever length was announced.
        if (total > max_bytes || !Fs::Write(out.get(), chunk.data(), read, &written) || written != read) {
            ok = false;
            break;
        }
    }
    // With 20480 announced and the body ending after 10240 bytes, total is 10240 and ok turns
    // false; Flush runs only when the counts match.
    ok = ok && total == announced && Fs::Flush(out.get());
    out.Close();
    if (ok && Fs::Move(part, file, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    // The part file is deleted on every failure after it was created, including a failed move.
    Fs::Delete(part);
    return false;
}
