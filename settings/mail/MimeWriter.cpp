/*
 * Builds a multipart/mixed mail as strings, in the order they are sent: the header block, the text
 * part, for each attachment its head followed by the caller's base64 lines, and the closing line.
 * The boundary given to the constructor appears in the Content-Type header and in every part
 * delimiter, so all pieces of one mail must come from one writer. Text is turned into UTF-8 and
 * header-encoded through MailCodec. FormatDate and SafeType are static and need no writer.
 */
#include "settings/mail/MimeWriter.h"

#include "settings/mail/MailCodec.h"

#include <cstdio>

namespace {

constexpr char kFallbackType[] = "application/octet-stream";
constexpr long long kSecondsPerDay = 86400;
constexpr int kUnixEpochWeekday = 4; // 1970-01-01 was a Thursday

// Rejects controls, space, non-ASCII and every character in the list. '/' is in the list, so
// SafeType skips the slash position itself.
bool IsTokenChar(wchar_t c) {
    if (c <= 0x20 || c >= 0x7F) {
        return false;
    }
    return std::wstring_view(L"()<>@,;:\\\"/[]?=").find(c) == std::wstring_view::npos;
}

// Days since 1970-01-01 to year, month (1-12), day: the proleptic Gregorian calendar computed in
// 400-year eras of 146097 days, the year taken to start in March.
void CivilFromDays(long long z, int& y, unsigned& m, unsigned& d) {
    // Shifts day 0 to 0000-03-01. Traced for z = 0: z becomes 719468, era 4, doe 135080, yoe 369,
    // doy 306, mp 10, giving d 1, m 1 and y 1970.
    z += 719468;
    // Floor division, so negative day counts fall into the era before.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

// Escapes '"' and '\' with a backslash so the text stays one quoted string.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

} // namespace

MimeWriter::MimeWriter(std::string boundary) : boundary_(std::move(boundary)) {}

std::string MimeWriter::HeaderBlock(const Header& header) const {
    std::string to;
    for (const std::wstring& address : header.to) {
        // Addresses after the first are folded onto continuation lines that begin with a space.
        to += (to.empty() ? "" : ",\r\n ") + MailCodec::ToUtf8(address);
    }
    std::string out;
    out += "From: " + MailCodec::ToUtf8(header.from) + "\r\n";
    out += "To: " + to + "\r\n";
    // The subject and mailer are header-encoded; From, To and the backup tag go in as raw UTF-8.
    out += "Subject: " + MailCodec::EncodeHeaderText(header.subject) + "\r\n";
    out += "Date: " + header.date + "\r\n";
    out += "Message-ID: <" + header.messageId + ">\r\n";
    out += "MIME-Version: 1.0\r\n";
    if (!header.mailer.empty()) {
        out += "X-Mailer: " + MailCodec::EncodeHeaderText(header.mailer) + "\r\n";
    }
    if (!header.backupTag.empty()) {
        out += std::string(kBackupTagField) + ": " + header.backupTag + "\r\n";
    }
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary_ + "\"\r\n";
    // The blank line ends the headers; the line after it is a preamble that only non-MIME readers
    // show.
    out += "\r\nThis is a multi-part message in MIME format.\r\n";
    return out;
}

std::string MimeWriter::TextPart(std::wstring_view text) const {
    std::string out = "\r\n--" + boundary_ + "\r\n";
    out += "Content-Type: text/plain; charset=UTF-8\r\n";
    out += "Content-Transfer-Encoding: base64\r\n\r\n";
    out += MailCodec::Base64Lines(MailCodec::ToUtf8(text));
    return out;
}

std::string MimeWriter::AttachmentHead(std::wstring_view type, std::wstring_view name) const {
    // Encoded once and used twice, in name and in filename.
    const std::string encodedName = Quoted(MailCodec::EncodeHeaderText(name));
    std::string out = "\r\n--" + boundary_ + "\r\n";
    // Readers that know RFC 2231 take filename*, older ones the encoded-word in name and filename.
    out += "Content-Type: " + SafeType(type) + ";\r\n name=" + encodedName + "\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    out += "Content-Disposition: attachment;\r\n filename*=" + MailCodec::EncodeExtendedValue(name) +
           ";\r\n filename=" + encodedName + "\r\n\r\n";
    return out;
}

std::string MimeWriter::Closing() const {
    return "\r\n--" + boundary_ + "--\r\n";
}

std::string MimeWriter::FormatDate(long long unixSeconds) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Integer division truncates toward zero. For -1 second, days is 0 and rest is -1, which
    // becomes 86399 on day -1: Wed, 31 Dec 1969 23:59:59.
    long long days = unixSeconds / kSecondsPerDay;
    long long rest = unixSeconds % kSecondsPerDay;
    if (rest < 0) {
        rest += kSecondsPerDay;
        --days;
    }
    int y = 0;
    unsigned m = 1, d = 1;
    CivilFromDays(days, y, m, d);
    // Day 0 is a Thursday (index 4). Adding 7 keeps negative day counts in range: day -1 gives (-1
    // + 7 + 4) % 7 = 3, Wednesday.
    const int weekday = static_cast<int>(((days % 7) + 7 + kUnixEpochWeekday) % 7);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02u %s %04d %02lld:%02lld:%02lld +0000", kDays[weekday], d,
                  kMonths[m - 1], y, rest / 3600, rest / 60 % 60, rest % 60);
    return text;
}

// Needs one slash with text on both sides, and every other character a token character.
// "image/png" is kept; "text/plain; charset=x" and "a/b/c" fall back.
std::string MimeWriter::SafeType(std::wstring_view type) {
    const size_t slash = type.find(L'/');
    if (slash == std::wstring_view::npos || slash == 0 || slash + 1 == type.size()) {
        return kFallbackType;
    }
    for (size_t i = 0; i < type.size(); ++i) {
        if (i != slash && !IsTokenChar(type[i])) {
            return kFallbackType;
        }
    }
    // Each character was checked to be ASCII, so narrowing to char keeps it unchanged.
    return std::string(type.begin(), type.end());
}
