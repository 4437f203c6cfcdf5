/*
 * Login opens a TLS connection, checks the greeting, sends USER and PASS, and turns the LIST
 * answer into one size per mail. The new Session is kept only when every one of those steps
 * succeeds, so a failed login leaves no session. Later calls work through that Session. Headers
 * fetches one mail's header block with TOP and keeps it, the field getters copy one field into
 * field_, and GetMailAttachment fetches the whole mail with RETR and writes one attachment through
 * a temporary file. A failed command or read marks the session broken, which ConnectionFailed
 * reports.
 */
#include "settings/mail/LPop.h"

#include "base/fs/FileSystem.h"

#include "settings/mail/MailCodec.h"
#include "settings/mail/MimeReader.h"
#include "settings/mail/MimeWriter.h"
#include "settings/mail/TlsStream.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kDefaultPort = 995;
// What a hostile server may make us hold or wait for.
constexpr size_t kMaxReplyLine = 4096;
// Bounds the whole LIST block as ReadBlock builds it: each line's bytes plus two for its CR LF.
constexpr uint64_t kMaxListBytes = 8ull * 1024 * 1024;
constexpr uint64_t kMaxHeaderBytes = 256 * 1024;
// Each deadline is set on the stream just before its kind of work: login, each header fetch, each
// RETR. Later commands, such as the QUIT in the destructor, run under whichever deadline was set
// last.
constexpr unsigned kLoginDeadlineMs = 2 * 60 * 1000;
constexpr unsigned kHeaderDeadlineMs = 60 * 1000;
constexpr unsigned kMailDeadlineMs = 30 * 60 * 1000;
// Appended to the target path. An existing file of that name is overwritten (CREATE_ALWAYS) and is
// deleted when saving fails.
constexpr wchar_t kTempSuffix[] = L".part";
// Caps each write so the count fits a DWORD and very large attachments go out in pieces.
constexpr DWORD kWriteChunk = 1024 * 1024;

// rfind from position 0 is a prefix test, so "-ERR ..." and an empty reply both give false.
bool IsOk(const std::string& reply) {
    return reply.rfind("+OK", 0) == 0;
}

// Owns one handle, opened without sharing; a file already at that path is truncated. The
// destructor closes the handle if Close was not called.
class WriteFileHandle {
public:
    explicit WriteFileHandle(const std::wstring& path)
        : h_(Fs::CreateForWrite(path, GENERIC_WRITE, 0, CREATE_ALWAYS)) {}
    ~WriteFileHandle() { Close(); }
    WriteFileHandle(const WriteFileHandle&) = delete;
    WriteFileHandle& operator=(const WriteFileHandle&) = delete;
    bool Ok() const { return h_ != INVALID_HANDLE_VALUE; }
    // Loops because one write may take fewer bytes than asked. Zero bytes written counts as
    // failure, so the loop cannot spin. Empty data only flushes.
    bool Write(const std::string& data) {
        size_t done = 0;
        while (done < data.size()) {
            DWORD n = 0;
            const DWORD want = static_cast<DWORD>(std::min<size_t>(kWriteChunk, data.size() - done));
            if (!Fs::Write(h_, data.data() + done, want, &n) || n == 0) {
                return false;
            }
            done += n;
        }
        return Fs::Flush(h_);
    }
    // Returns the CloseHandle result so the caller can treat a failed close as a failed save. A
    // second call finds the handle gone and returns true.
    bool Close() {
        bool ok = true;
        if (h_ != INVALID_HANDLE_VALUE) {
            ok = CloseHandle(h_) != 0;
            h_ = INVALID_HANDLE_VALUE;
        }
        return ok;
    }

private:
    HANDLE h_;
};

} // namespace

// Everything tied to one login. Login replaces it as a whole, so counts, sizes and cached headers
// never outlive their connection.
struct LPop::Session {
    TlsStream stream;
    // Stays -1 until the LIST answer has been parsed.
    int count = -1;
    std::vector<uint64_t> sizes; // by POP3 number - 1
    // Only the headers of the mail last asked about are kept.
    int headersOf = -1;
    std::unique_ptr<MimeReader> headers;
    std::string reply;
    bool broken = false; // a command failed or the connection went after login

    // reply is cleared first, so when no line arrives Why reports the stream's error and not an
    // older reply. broken is sticky: a later success does not clear it.
    bool Command(const std::string& command) {
        reply.clear();
        const bool ok = stream.Send(command + "\r\n") && stream.ReadLine(reply, kMaxReplyLine) && IsOk(reply);
        broken = broken || !ok;
        return ok;
    }
    // The lines of a multi-line answer, dot-unstuffed, joined with CR LF; false past limit bytes.
    bool ReadBlock(std::string& block, uint64_t limit, bool& tooLarge) {
        // Example with limit 10: the block "abc\r\n" (5 bytes) plus the line "defg" needs 5 + 4 +
        // 2 = 11, which is over the limit, so the read stops as too large.
        block.clear();
        tooLarge = false;
        std::string line;
        for (;;) {
            if (!stream.ReadLine(line)) {
                broken = true;
                return false;
            }
            // A lone dot ends the answer. The test comes before unstuffing, so a stuffed line ".."
            // is kept as data ".".
            if (line == ".") {
                return true;
            }
            // Removes one leading dot, so "..x" becomes ".x".
            if (!line.empty() && line[0] == '.') {
                line.erase(0, 1);
            }
            if (block.size() + line.size() + 2 > limit) {
                tooLarge = true;
                // The rest of the answer would be read as replies.
                stream.Close();
                broken = true;
                return false;
            }
            block += line;
            block += "\r\n";
        }
    }
    // The server's last reply when there is one, otherwise the connection's own error.
    std::wstring Why() const { return reply.empty() ? stream.Error() : MailCodec::FromUtf8(reply); }
};

LPop::LPop() = default;

// QUIT goes out only while the stream is open; its result is ignored.
LPop::~LPop() {
    if (session_ && session_->stream.IsOpen()) {
        session_->Command("QUIT");
    }
}

void LPop::SetServerPort(const wchar_t* server, int port) {
    server_ = server ? server : L"";
    port_ = port;
}

void LPop::SetAuthData(const wchar_t* user, const wchar_t* password) {
    user_ = user ? user : L"";
    password_ = password ? password : L"";
}

std::wstring LPop::GetLastErrorMsg() const {
    return error_;
}

// The error is cleared and the old session dropped first, so after any failure GetMailCount gives
// -1.
bool LPop::Login() {
    error_.clear();
    session_.reset();
    if (server_.empty()) {
        error_ = L"no POP3 server name";
        return false;
    }
    auto s = std::make_unique<Session>();
    s->stream.SetDeadline(kLoginDeadlineMs);
    // Reset on every attempt and set only when Connect fails, so it describes the last Login
    // alone.
    certificateRejected_ = false;
    if (!s->stream.Connect(server_, port_ == 0 ? kDefaultPort : port_)) {
        error_ = L"POP3: " + s->stream.Error();
        certificateRejected_ = s->stream.CertificateRejected();
        return false;
    }
    if (!s->stream.ReadLine(s->reply, kMaxReplyLine) || !IsOk(s->reply)) {
        error_ = L"POP3 greeting: " + s->Why();
        return false;
    }
    if (!s->Command("USER " + MailCodec::ToUtf8(user_))) {
        error_ = L"POP3 login: " + s->Why();
        return false;
    }
    // The reply to PASS never echoes the password; the command itself is never reported.
    if (!s->stream.Send("PASS " + MailCodec::ToUtf8(password_) + "\r\n") ||
        !s->stream.ReadLine(s->reply, kMaxReplyLine) || !IsOk(s->reply)) {
        // PASS is sent directly, not through Command, so the command text never becomes part of
        // the reply used in error texts.
        error_ = L"POP3 login: " + s->Why();
        return false;
    }
    if (!s->Command("LIST")) {
        error_ = L"POP3 LIST: " + s->Why();
        return false;
    }
    std::string block;
    bool tooLarge = false;
    if (!s->ReadBlock(block, kMaxListBytes, tooLarge)) {
        error_ = L"POP3 LIST: " + (tooLarge ? std::wstring(L"answer too large") : s->stream.Error());
        return false;
    }
    // "n size" lines, in order of n.
    size_t pos = 0;
    // ReadBlock ends every line with CR LF, so while pos is inside the block the search always
    // finds one.
    while (pos < block.size()) {
        const size_t end = block.find("\r\n", pos);
        const std::string line = block.substr(pos, end - pos);
        pos = end + 2;
        unsigned long long number = 0, size = 0;
        // Numbers must run 1, 2, 3 without gaps. For example, "1 120" and "2 300" give sizes {120,
        // 300}, but "1 120" followed by "3 50" is refused. An empty listing gives zero mails.
        if (std::sscanf(line.c_str(), "%llu %llu", &number, &size) != 2 || number != s->sizes.size() + 1) {
            error_ = L"POP3 LIST: unexpected answer";
            return false;
        }
        s->sizes.push_back(size);
    }
    s->count = static_cast<int>(s->sizes.size());
    s->broken = false;
    session_ = std::move(s);
    return true;
}

bool LPop::ConnectionFailed() const {
    return session_ && session_->broken;
}

int LPop::GetMailCount() {
    return session_ ? session_->count : -1;
}

// field_ is cleared first, so a missing mail or field gives an empty string. Every getter returns
// a pointer into the same field_, and the next getter call overwrites it.
const wchar_t* LPop::GetX_Mailer(int mail) {
    field_.clear();
    if (const MimeReader* headers = Headers(mail)) {
        field_ = headers->Field("X-Mailer");
    }
    return field_.c_str();
}

const wchar_t* LPop::GetFrom(int mail) {
    field_.clear();
    if (const MimeReader* headers = Headers(mail)) {
        // The From field goes through MimeReader::BareAddress, so the name part is left out.
        field_ = MimeReader::BareAddress(headers->Field("From"));
    }
    return field_.c_str();
}

const wchar_t* LPop::GetSubject(int mail) {
    field_.clear();
    if (const MimeReader* headers = Headers(mail)) {
        field_ = headers->Field("Subject");
    }
    return field_.c_str();
}

const wchar_t* LPop::GetDate(int mail) {
    field_.clear();
    if (const MimeReader* headers = Headers(mail)) {
        field_ = headers->Field("Date");
    }
    return field_.c_str();
}

const wchar_t* LPop::GetBackupTag(int mail) {
    field_.clear();
    if (const MimeReader* headers = Headers(mail)) {
        field_ = headers->Field(kBackupTagField);
    }
    return field_.c_str();
}

// Mail numbers here start at 0; the TOP command below adds 1 to match POP3 numbering.
const MimeReader* LPop::Headers(int mail) {
    if (!session_ || mail < 0 || mail >= session_->count) {
        error_ = L"no mail number " + std::to_wstring(mail);
        return nullptr;
    }
    Session& s = *session_;
    if (s.headersOf == mail && s.headers) {
        return s.headers.get();
    }
    // The old cache is dropped before fetching, so a failed fetch cannot leave headers that belong
    // to another mail.
    s.headers.reset();
    s.headersOf = -1;
    std::string block;
    bool tooLarge = false;
    s.stream.SetDeadline(kHeaderDeadlineMs);
    // "TOP n 0" asks for the header block followed by no body lines.
    if (!s.Command("TOP " + std::to_string(mail + 1) + " 0") ||
        !s.ReadBlock(block, kMaxHeaderBytes, tooLarge)) {
        error_ = L"POP3 TOP: " + (tooLarge ? std::wstring(L"header too large") : s.Why());
        return nullptr;
    }
    s.headers = std::make_unique<MimeReader>(std::move(block));
    s.headersOf = mail;
    return s.headers.get();
}

// A mail whose LIST size is over kMaxMailBytes is refused before any RETR is sent. The limit on
// ReadBlock still applies when the mail turns out larger than listed.
bool LPop::GetMailAttachment(int mail, int attachment, const wchar_t* path) {
    error_.clear();
    if (!session_ || mail < 0 || mail >= session_->count) {
        error_ = L"no mail number " + std::to_wstring(mail);
        return false;
    }
    if (!path || !*path) {
        error_ = L"no target file";
        return false;
    }
    Session& s = *session_;
    if (s.sizes[mail] > kMaxMailBytes) {
        error_ = L"the mail is too large to fetch (" + std::to_wstring(s.sizes[mail]) + L" bytes)";
        return false;
    }
    std::string message;
    bool tooLarge = false;
    s.stream.SetDeadline(kMailDeadlineMs);
    if (!s.Command("RETR " + std::to_string(mail + 1)) || !s.ReadBlock(message, kMaxMailBytes, tooLarge)) {
        error_ = L"POP3 RETR: " + (tooLarge ? std::wstring(L"the mail is too large") : s.Why());
        return false;
    }
    MimeReader reader(std::move(message));
    MimeReader::Attachment found;
    // MimeReader decides how attachments are numbered.
    if (!reader.GetAttachment(attachment, found)) {
        error_ = L"the mail has no attachment number " + std::to_wstring(attachment);
        return false;
    }
    // Written beside the target and moved into place whole, so a failure leaves no partial file.
    const std::wstring target = path;
    const std::wstring temp = target + kTempSuffix;
    WriteFileHandle file(temp);
    if (!file.Ok()) {
        // GetLastError is read right after the failed create, before any other call can change it.
        error_ = L"cannot create " + temp + L" (" + std::to_wstring(GetLastError()) + L")";
        return false;
    }
    const bool written = file.Write(found.data);
    // Closed before the move. The handle was opened without sharing, so the file could not be
    // moved while it is still open.
    const bool closed = file.Close();
    // MOVEFILE_REPLACE_EXISTING overwrites an older target, and MOVEFILE_WRITE_THROUGH returns
    // only after the move has reached the disk.
    if (!written || !closed || !Fs::Move(temp, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error_ = L"cannot write " + target + L" (" + std::to_wstring(GetLastError()) + L")";
        // Runs on every failure path after the create, so no .part file is left behind.
        Fs::Delete(temp);
        return false;
    }
    return true;
}
