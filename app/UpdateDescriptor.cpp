/*
 * Reads version strings and the update descriptor XML. ReadNumber is shared by
 * UpdateVersion::Parse and the descriptor reader, so a version read from a descriptor and one
 * parsed from a stored skip text follow the same digit rules.
 */
#include "app/UpdateDescriptor.h"

#include "base/xml/CXmlDoc.h"

#include <cwchar>

namespace {

// Reads decimal digits from pos and leaves pos after them. It fails when there is no digit or the
// value passes kMaxPart: "1000000" passes, "1000001" fails at its last digit. Checking after each
// digit keeps value from overflowing.
bool ReadNumber(std::wstring_view text, size_t& pos, int& out) {
    constexpr int kMaxPart = 1000000;
    const size_t start = pos;
    long value = 0;
    while (pos < text.size() && text[pos] >= L'0' && text[pos] <= L'9') {
        value = value * 10 + (text[pos] - L'0');
        if (value > kMaxPart)
            return false;
        ++pos;
    }
    out = static_cast<int>(value);
    return pos > start;
}

bool Read(CXmlDoc& doc, UpdateDescriptor& out) {
    if (!doc.IsWellFormed() || !doc.FindNext(L"update") || !doc.Into())
        return false;
    // Cleared before filling, so a descriptor without some element leaves that field at its
    // default.
    out = UpdateDescriptor{};
    if (doc.FindNext(L"version") && doc.Into()) {
        // A missing number counts as 0; one that is there is read by the rule of a stored skip
        // version, so that skipping this version is remembered as the same version.
        int* parts[] = {&out.version.major, &out.version.minor, &out.version.patch};
        const wchar_t* names[] = {L"v1", L"v2", L"v3"};
        for (int i = 0; i < 3; ++i) {
            doc.Rewind();
            std::wstring text;
            if (!doc.GetChildText(names[i], text))
                continue;
            size_t pos = 0;
            // A part with trailing characters, such as "3a", rejects the whole descriptor.
            if (!ReadNumber(text, pos, *parts[i]) || pos != text.size())
                return false;
        }
        doc.OutOf();
    }
    doc.Rewind();
    if (doc.FindNext(L"description") && doc.Into()) {
        // Items are joined without a separator; has_notes is set by any item, even an empty one.
        while (doc.FindNext(L"item")) {
            out.notes += doc.GetText();
            out.has_notes = true;
        }
        doc.OutOf();
    }
    doc.Rewind();
    doc.GetChildText(L"exe", out.exe_url);
    doc.Rewind();
    // has_sha256 tells whether the element was there, whatever its text.
    out.has_sha256 = doc.GetChildText(L"sha256", out.sha256);
    return true;
}

} // namespace

bool UpdateVersion::Parse(std::wstring_view text, UpdateVersion& out) {
    UpdateVersion v;
    size_t pos = 0;
    // Exactly three dot-separated numbers: "1.2" fails at the missing dot, and "1.2.3." fails
    // because text remains.
    if (!ReadNumber(text, pos, v.major) || pos >= text.size() || text[pos++] != L'.' ||
        !ReadNumber(text, pos, v.minor) || pos >= text.size() || text[pos++] != L'.' ||
        !ReadNumber(text, pos, v.patch) || pos != text.size())
        return false;
    out = v;
    return true;
}

std::wstring UpdateVersion::Format() const {
    wchar_t text[48] = {};
    std::swprintf(text, 48, L"%d.%d.%d", major, minor, patch);
    return text;
}

bool UpdateDescriptor::FromText(std::wstring_view xml, UpdateDescriptor& out) {
    CXmlDoc doc;
    return doc.SetDoc(xml) && Read(doc, out);
}

bool UpdateDescriptor::FromFile(const std::wstring& path, UpdateDescriptor& out) {
    CXmlDoc doc;
    return doc.Load(path) && Read(doc, out);
}
