/*
 * Converts archive entry names between the program's form, with "\" between folders, and the bytes
 * stored in the archive, and rejects names that could land outside the extraction folder. Encode
 * turns "\" into "/" and then encodes as UTF-8. Decode chooses UTF-8 or the ANSI code page from
 * the flag and host byte, then turns "/" back into "\". IsSafeRelative splits on "\" only, so it
 * expects names in the form Decode returns.
 */
#include "store/ZipNames.h"

#include "base/xml/Encoding.h"

namespace ZipNames {

namespace {

wchar_t Upper(wchar_t c) {
    // Folds only ASCII letters; the superscript digits tested below have no case and are compared
    // exactly.
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

bool SameNoCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i]))
            return false;
    return true;
}

// Windows opens the device whatever extension follows ("nul.txt", "COM1 .xml").
bool IsDeviceName(std::wstring_view part) {
    // With no dot, find returns npos and substr keeps the whole part: "nul.txt" gives "nul", and
    // "COM1 .xml" gives "COM1 ", whose trailing space the loop below removes.
    std::wstring_view stem = part.substr(0, part.find(L'.'));
    while (!stem.empty() && stem.back() == L' ')
        stem.remove_suffix(1);
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
        if (SameNoCase(stem, device))
            return true;
    if (stem.size() != 4)
        return false;
    const wchar_t digit = stem[3];
    // COM0 and LPT0 and the superscripts one to three are reserved as well.
    const bool numbered =
        (digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
    return numbered && (SameNoCase(stem.substr(0, 3), L"COM") || SameNoCase(stem.substr(0, 3), L"LPT"));
}

} // namespace

std::string Encode(std::wstring_view name) {
    std::wstring slashed(name);
    for (wchar_t& c : slashed)
        if (c == L'\\')
            c = L'/';
    return WideToUtf8(slashed);
}

std::wstring Decode(std::string_view bytes, uint32_t flag, uint32_t version_made_by) {
    // Bit 11 decides first. Without it, UTF-8 is used only when the host byte (the high byte of
    // version made by) is Unix and the bytes validate; every other name goes through code page 0.
    const bool utf8 = (flag & kUtf8Flag) || ((version_made_by >> 8) == kHostUnix && IsValidUtf8(bytes));
    std::wstring name = utf8 ? Utf8ToWide(bytes) : CodePageToWide(0, bytes);
    for (wchar_t& c : name)
        if (c == L'/')
            c = L'\\';
    return name;
}

bool IsSafeRelative(std::wstring_view name) {
    if (name.empty() || name.front() == L'\\' || name.find(L':') != std::wstring_view::npos)
        return false;
    for (wchar_t c : name)
        if (c < L' ')
            return false;
    size_t begin = 0;
    // The condition uses <= so a trailing "\" still yields one last empty part: "a\" gives "a" and
    // "". Empty parts pass every check below.
    while (begin <= name.size()) {
        size_t end = name.find(L'\\', begin);
        if (end == std::wstring_view::npos)
            end = name.size();
        std::wstring_view part = name.substr(begin, end - begin);
        // Windows drops trailing dots and spaces, so "..." and ". ." climb like "..", and "a." lands
        // on "a". "." alone stays where it is.
        if (!part.empty() && part != L"." && (part.back() == L'.' || part.back() == L' '))
            return false;
        if (IsDeviceName(part))
            return false;
        begin = end + 1;
    }
    return true;
}

} // namespace ZipNames
