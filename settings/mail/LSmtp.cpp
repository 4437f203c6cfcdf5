/*
 * SendMail does the whole delivery in one call. It checks the fields, opens every attachment,
 * connects over TLS, sends EHLO, and authenticates with PLAIN or LOGIN as the server advertises.
 * It then names the sender and recipients and streams the MIME mail built by MimeWriter through
 * DotStuff, ending with a lone dot. The setters only store copies of their arguments; nothing
 * reaches the network before SendMail. SmtpDialog handles each command and reply and keeps the
 * last reply for error texts. The stream is local to SendMail, so each call uses its own
 * connection.
 */
#include "settings/mail/LSmtp.h"

#include "settings/mail/MailCodec.h"
#include "settings/mail/MimeWriter.h"
#include "settings/mail/TlsStream.h"

#include <windows.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>

namespace {

constexpr int kDefaultPort = 465;
// Attachment bytes read per round: whole base64 lines.
constexpr size_t kFileChunk = MailCodec::kBase64LineInput * 1024;
constexpr int kReplyReady = 220;
constexpr int kReplyOk = 250;
constexpr int kReplyForwarded = 251;
constexpr int kReplyAuthOk = 235;
constexpr int kReplyAuthMore = 334;
constexpr int kReplyStartData = 354;
// What a hostile server may make us hold or wait for.
constexpr size_t kMaxReplyLine = 4096;
// A reply made of more continuation lines than this is treated like a broken connection: Reply
// returns 0.
constexpr size_t kMaxReplyLines = 100;
// Set once before Connect and never changed, so it is the deadline for everything in this send.
constexpr unsigned kSendDeadlineMs = 30 * 60 * 1000;

// FILE_SHARE_READ lets other readers open the file but not writers while the mail is sent.
class ReadFileHandle {
public:
    explicit ReadFileHandle(const std::wstring& path)
        : h_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr)) {}
    ~ReadFileHandle() {
        if (h_ != INVALID_HANDLE_VALUE) {
            CloseHandle(h_);
        }
    }
    ReadFileHandle(const ReadFileHandle&) = delete;
    ReadFileHandle& operator=(const ReadFileHandle&) = delete;
    bool Ok() const { return h_ != INVALID_HANDLE_VALUE; }
    // Fills buffer as far as the file goes; false on a read error.
    bool Read(std::string& buffer, size_t size) {
        // The buffer is sized to the request and then cut to what was read, so at end of file it
        // comes back empty. SendMail takes that as the end of the attachment.
        buffer.resize(size);
        size_t got = 0;
        while (got < size) {
            DWORD n = 0;
            if (!ReadFile(h_, buffer.data() + got, static_cast<DWORD>(size - got), &n, nullptr)) {
                return false;
            }
            if (n == 0) {
                break;
            }
            got += n;
        }
        buffer.resize(got);
        return true;
    }

private:
    HANDLE h_;
};

// One SMTP exchange at a time over the stream; the last reply is kept for error texts.
class SmtpDialog {
public:
    explicit SmtpDialog(TlsStream& stream) : stream_(stream) {}

    // Reads a whole (possibly multi-line) reply; its code, or 0 when the connection failed.
    int Reply() {
        // Both are cleared, so a failed read leaves no text from an earlier reply for Why.
        text_.clear();
        lines_.clear();
        std::string line;
        for (;;) {
            if (lines_.size() >= kMaxReplyLines || !stream_.ReadLine(line, kMaxReplyLine)) {
                return 0;
            }
            lines_.push_back(line);
            text_ = line;
            // Continuation lines carry '-' after the code, as in "250-AUTH PLAIN". The last line
            // has a space or nothing there, as in "250 OK".
            if (line.size() < 4 || line[3] != '-') {
                break;
            }
        }
        // The code is taken from the last line only, and it must begin with three digits. "250 OK"
        // gives 250; "OK" gives 0.
        if (text_.size() < 3 || !isdigit(static_cast<unsigned char>(text_[0])) ||
            !isdigit(static_cast<unsigned char>(text_[1])) ||
            !isdigit(static_cast<unsigned char>(text_[2]))) {
            return 0;
        }
        return std::stoi(text_.substr(0, 3));
    }
    int Command(const std::string& command) {
        if (!stream_.Send(command + "\r\n")) {
            return 0;
        }
        return Reply();
    }
    // Every line of the last reply. SendMail reads the EHLO extensions from them.
    const std::vector<std::string>& Lines() const { return lines_; }
    // The server's last reply, or the connection's failure when there was none.
    std::wstring Why() const { return text_.empty() ? stream_.Error() : MailCodec::FromUtf8(text_); }

private:
    TlsStream& stream_;
    std::string text_;
    std::vector<std::string> lines_;
};

// Only ASCII letters change, so the result does not depend on the locale.
std::string Upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return s;
}

// Seeded from two 32-bit random_device draws and the clock. Two 64-bit outputs make 32 hex digits,
// which fit the 40-byte buffer with its terminator.
std::string RandomHex() {
    std::random_device device;
    std::mt19937_64 engine(
        (static_cast<uint64_t>(device()) << 32) ^ device() ^
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    char text[40];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(engine()),
                  static_cast<unsigned long long>(engine()));
    return text;
}

// Doubles a dot at the start of each line, carrying the line state over chunk borders.
std::string DotStuff(std::string_view data, bool& atLineStart) {
    // Example: with atLineStart true, "a\n.b" becomes "a\n..b". Because the flag is carried over,
    // a chunk that starts with '.' right after a chunk ending in '\n' is still doubled.
    std::string out;
    out.reserve(data.size() + data.size() / 64);
    for (char c : data) {
        if (atLineStart && c == '.') {
            out += '.';
        }
        out += c;
        atLineStart = c == '\n';
    }
    return out;
}

} // namespace

LSmtp::LSmtp() = default;
LSmtp::~LSmtp() = default;

void LSmtp::SetFromSubject(const wchar_t* from, const wchar_t* subject) {
    from_ = from ? from : L"";
    subject_ = subject ? subject : L"";
}

void LSmtp::AddTo(const wchar_t* to) {
    if (to && *to) {
        to_.emplace_back(to);
    }
}

void LSmtp::AddAttachment(const wchar_t* path, const wchar_t* type, const wchar_t* name) {
    attachments_.push_back({path ? path : L"", type ? type : L"", name ? name : L""});
}

void LSmtp::SetX_Mailer(const wchar_t* mailer) {
    mailer_ = mailer ? mailer : L"";
}

void LSmtp::SetBackupTag(const wchar_t* tag) {
    // Only characters from '!' to '~' are kept. For example, "a b\r\n" becomes "ab", and a null
    // tag gives an empty one.
    tag_.clear();
    // Anything else could break the header block.
    for (const wchar_t* c = tag; c && *c; ++c)
        if (*c > L' ' && *c < 0x7F)
            tag_ += *c;
}

void LSmtp::SetServerPort(const wchar_t* server, int port) {
    server_ = server ? server : L"";
    port_ = port;
}

void LSmtp::SetAuthData(const wchar_t* user, const wchar_t* password) {
    user_ = user ? user : L"";
    password_ = password ? password : L"";
}

const wchar_t* LSmtp::GetLastErrorMsg() const {
    return error_.c_str();
}

bool LSmtp::SendMail() {
    error_.clear();
    if (server_.empty()) {
        error_ = L"no SMTP server name";
        return false;
    }
    if (from_.empty() || to_.empty()) {
        error_ = L"the mail has no sender or no recipient";
        return false;
    }
    // Open every attachment before talking to the server, so a missing file sends nothing.
    std::vector<std::unique_ptr<ReadFileHandle>> files;
    for (const Attachment& a : attachments_) {
        files.push_back(std::make_unique<ReadFileHandle>(a.path));
        // GetLastError is read right after CreateFileW failed. Handles opened so far are closed
        // when files goes out of scope.
        if (!files.back()->Ok()) {
            error_ = L"cannot open the attachment " + a.path + L" (" + std::to_wstring(GetLastError()) + L")";
            return false;
        }
    }

    TlsStream stream;
    stream.SetDeadline(kSendDeadlineMs);
    const int port = port_ == 0 ? kDefaultPort : port_;
    // Reset for each send and set only when Connect fails.
    certificateRejected_ = false;
    if (!stream.Connect(server_, port)) {
        error_ = L"SMTP: " + stream.Error();
        certificateRejected_ = stream.CertificateRejected();
        return false;
    }
    SmtpDialog smtp(stream);
    // Builds the error text from the step name and the server's last reply, then returns false so
    // each caller can return it directly.
    auto fail = [&](const wchar_t* step) {
        error_ = std::wstring(L"SMTP ") + step + L": " + smtp.Why();
        return false;
    };
    if (smtp.Reply() != kReplyReady) {
        return fail(L"greeting");
    }
    if (smtp.Command("EHLO " + stream.LocalAddressLiteral()) != kReplyOk) {
        return fail(L"EHLO");
    }
    bool plain = false, login = false;
    // Skips the four-character code prefix of each EHLO line. "250-AUTH LOGIN PLAIN" becomes "AUTH
    // LOGIN PLAIN", which sets both flags.
    for (const std::string& line : smtp.Lines()) {
        const std::string upper = Upper(line.size() > 4 ? line.substr(4) : std::string());
        if (upper.rfind("AUTH", 0) == 0) {
            plain = plain || upper.find(" PLAIN") != std::string::npos;
            login = login || upper.find(" LOGIN") != std::string::npos;
        }
    }
    const std::string user = MailCodec::ToUtf8(user_);
    const std::string password = MailCodec::ToUtf8(password_);
    // PLAIN wins when both are offered, because it needs a single round.
    if (plain) {
        // An empty authorization identity, then the user and the password, each field led by a NUL
        // byte.
        const std::string credentials = std::string(1, '\0') + user + std::string(1, '\0') + password;
        if (smtp.Command("AUTH PLAIN " + MailCodec::Base64Encode(credentials)) != kReplyAuthOk) {
            return fail(L"authentication");
        }
    } else if (login) {
        // Each of the three steps must get its expected code: 334 twice, then 235.
        if (smtp.Command("AUTH LOGIN") != kReplyAuthMore ||
            smtp.Command(MailCodec::Base64Encode(user)) != kReplyAuthMore ||
            smtp.Command(MailCodec::Base64Encode(password)) != kReplyAuthOk) {
            return fail(L"authentication");
        }
    } else {
        // When neither mechanism is advertised, no credentials are sent at all.
        error_ = L"SMTP: the server offers no password authentication";
        return false;
    }
    if (smtp.Command("MAIL FROM:<" + MailCodec::ToUtf8(from_) + ">") != kReplyOk) {
        return fail(L"MAIL FROM");
    }
    for (const std::wstring& to : to_) {
        const int code = smtp.Command("RCPT TO:<" + MailCodec::ToUtf8(to) + ">");
        // 251 (forwarded) is accepted as well as 250. Any other code for any recipient stops the
        // send.
        if (code != kReplyOk && code != kReplyForwarded) {
            return fail(L"RCPT TO");
        }
    }
    if (smtp.Command("DATA") != kReplyStartData) {
        return fail(L"DATA");
    }

    // One random value serves both the MIME boundary and the left part of the Message-ID.
    const std::string id = RandomHex();
    MimeWriter writer("=_velin_" + id);
    MimeWriter::Header header;
    header.from = from_;
    header.to = to_;
    header.subject = subject_;
    header.mailer = mailer_;
    header.backupTag = MailCodec::ToUtf8(tag_);
    const auto now = std::chrono::system_clock::now();
    header.date = MimeWriter::FormatDate(
        std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
    const size_t at = from_.find(L'@');
    header.messageId =
        id + "@" +
        (at == std::wstring::npos ? std::string("localhost") : MailCodec::ToUtf8(from_.substr(at + 1)));

    // True at the start, because the data section begins on a fresh line after the DATA reply.
    bool atLineStart = true;
    auto put = [&](std::string_view text) { return stream.Send(DotStuff(text, atLineStart)); };
    // The subject text is also sent as the plain-text body part.
    bool ok = put(writer.HeaderBlock(header)) && put(writer.TextPart(subject_));
    for (size_t i = 0; ok && i < attachments_.size(); ++i) {
        ok = put(writer.AttachmentHead(attachments_[i].type, attachments_[i].name));
        std::string chunk;
        while (ok) {
            if (!files[i]->Read(chunk, kFileChunk)) {
                error_ = L"cannot read the attachment " + attachments_[i].path;
                return false; // the server drops a mail whose DATA never ended
            }
            if (chunk.empty()) {
                break;
            }
            // Each chunk holds whole base64 input lines (see kFileChunk), so the lines stay whole
            // across chunks.
            ok = put(MailCodec::Base64Lines(chunk));
        }
    }
    // Closing ends with CR LF, so the "." sent next stands on a line of its own.
    ok = ok && put(writer.Closing());
    if (!ok) {
        error_ = L"SMTP: " + stream.Error();
        return false;
    }
    if (smtp.Command(".") != kReplyOk) {
        return fail(L"end of data");
    }
    // The mail is already accepted at this point, so the QUIT reply is ignored.
    smtp.Command("QUIT");
    return true;
}
