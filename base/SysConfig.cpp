/*
 * Each reader and writer opens its own CXmlDoc on sysconfig.xml. Readers go through OpenForRead
 * and answer false on the first missing step, and writers go through OpenForWrite, set one child
 * and save. OpenSettingsFile is the shared load-or-start step for files that have their own root.
 * The typed helpers add defaults and clamping on top of ReadInt and WriteInt. CustomColors keeps
 * its table in one static array, which Load fills and Save writes out whole.
 */
#include "base/SysConfig.h"

#include "base/AppPaths.h"
#include "base/xml/CXmlDoc.h"
#include "base/xml/FileBytes.h"

#include <algorithm>

namespace {

const wchar_t kRoot[] = L"sysconfig";

// Loads "sysconfig.xml" and steps into its root; false leaves the caller with its defaults.
bool OpenForRead(CXmlDoc& doc) {
    // Each step must succeed in order, so a missing file or root answers false before any key is
    // looked up.
    return doc.Load(SysConfigPath()) && doc.FindNext(kRoot) && doc.Into();
}

// Loads (or starts) "sysconfig.xml" with the root current and stepped into, and container when given.
bool OpenForWrite(CXmlDoc& doc, const std::wstring& container) {
    if (!OpenSettingsFile(doc, SysConfigPath(), kRoot, 0) || !doc.Into())
        return false;
    // Only one container level is supported: EnsureChild adds it when missing, and Into makes the
    // key land inside it.
    if (!container.empty())
        return doc.EnsureChild(container) && doc.Into();
    return true;
}

} // namespace

bool OpenSettingsFile(CXmlDoc& doc, const std::wstring& path, const std::wstring& root_name, int id) {
    if (path.empty())
        return false;
    if (!doc.LoadForEdit(path))
        return false;
    // Searches for the root from the start of the document.
    doc.Rewind();
    // A new root is written with the caller's change, in its one save: a file never holds the
    // root alone.
    if (!doc.FindNext(root_name)) {
        doc.AddNext(root_name);
        if (id != 0) {
            // The ID goes inside the new root, and OutOf leaves the root itself current for the
            // caller.
            doc.Into();
            doc.SetChildInt(L"ID", id);
            doc.OutOf();
        }
    }
    return true;
}

namespace SysConfig {

bool ReadInt(const std::wstring& key, int& out) {
    CXmlDoc doc;
    return OpenForRead(doc) && doc.GetChildInt(key, out);
}

bool ReadText(const std::wstring& key, std::wstring& out) {
    CXmlDoc doc;
    return OpenForRead(doc) && doc.GetChildText(key, out);
}

bool ReadContainerText(const std::wstring& container, const std::wstring& key, std::wstring& out) {
    CXmlDoc doc;
    return OpenForRead(doc) && doc.FindNext(container) && doc.Into() && doc.GetChildText(key, out);
}

bool WriteInt(const std::wstring& key, int value, const std::wstring& container) {
    CXmlDoc doc;
    // Short-circuits, so nothing is saved when opening or setting fails.
    return OpenForWrite(doc, container) && doc.SetChildInt(key, value) && doc.Save(SysConfigPath());
}

bool WriteText(const std::wstring& key, const std::wstring& value, const std::wstring& container) {
    CXmlDoc doc;
    return OpenForWrite(doc, container) && doc.SetChildText(key, value) && doc.Save(SysConfigPath());
}

EditOptions ReadEditOptions() {
    EditOptions opt;
    CXmlDoc doc;
    if (!OpenForRead(doc))
        return opt;
    // In the order the settings page writes them; each lookup starts from the first child.
    doc.GetChildInt(L"EditIsDoubleClick", opt.double_click);
    doc.Rewind();
    doc.GetChildInt(L"EditIsAutoChangeLine", opt.auto_change_line);
    doc.Rewind();
    doc.GetChildInt(L"EditIsShowFloatWnd", opt.show_float_wnd);
    return opt;
}

int ClampImageMaxPixel(int value) {
    return std::clamp(value, kImageMaxPixelMin, kImageMaxPixelMax);
}
int ClampRowIconMaxPixel(int value) {
    return std::clamp(value, kRowIconMaxPixelMin, kRowIconMaxPixelMax);
}

int ReadImageMaxPixel(int fallback) {
    int v = fallback;
    // The result of ReadInt is ignored. A stored value is returned unclamped here; only the
    // writers clamp.
    ReadInt(L"richedit_image_max_pixel", v);
    return v;
}

int ReadRowIconMaxPixel() {
    int v = kRowIconMaxPixelDefault;
    ReadInt(L"richedit_rowicon_max_pixel", v);
    return v;
}

bool WriteImageMaxPixel(int value) {
    return WriteInt(L"richedit_image_max_pixel", ClampImageMaxPixel(value));
}
bool WriteRowIconMaxPixel(int value) {
    return WriteInt(L"richedit_rowicon_max_pixel", ClampRowIconMaxPixel(value));
}

int ReadScaleColorValue() {
    int v = kScaleColorMax;
    // A missing key or file is written back as the maximum. A stored value is clamped, so 300
    // reads as 245 and -5 reads as 0.
    if (!ReadInt(L"dscalecolorvalue", v)) {
        WriteInt(L"dscalecolorvalue", kScaleColorMax);
        return kScaleColorMax;
    }
    return std::clamp(v, 0, kScaleColorMax);
}

} // namespace SysConfig

void RemoveStaleSettingsTemporaries() {
    for (const std::wstring& folder : {ExeDir(), NormalSetDir(), DataDir()})
        RemoveStaleTemporaries(folder);
}

std::array<uint32_t, CustomColors::kCount>& CustomColors::Table() {
    // Zero-initialised. Slots beyond the items Load finds keep their earlier values.
    static std::array<uint32_t, kCount> table{};
    return table;
}

void CustomColors::Load() {
    CXmlDoc doc;
    doc.Load(CustomColorPath());
    if (!doc.FindNext(L"customcolor") || !doc.Into())
        return;
    int slot = 0;
    int value = 0;
    // Fills at most kCount slots, in file order; any further coloritem entries are ignored.
    while (slot < kCount && doc.GetChildInt(L"coloritem", value))
        Table()[slot++] = static_cast<uint32_t>(value);
}

bool CustomColors::Save() {
    const std::wstring path = CustomColorPath();
    CXmlDoc doc;
    if (!doc.LoadForEdit(path))
        return false;
    doc.Rewind();
    // Replaces the first customcolor element with a fresh one that holds all kCount entries of the
    // table.
    if (doc.FindNext(L"customcolor"))
        doc.RemoveCurrent();
    doc.Rewind();
    doc.AddNext(L"customcolor");
    doc.Into();
    for (uint32_t c : Table())
        doc.AddNextInt(L"coloritem", static_cast<int>(c));
    return doc.Save(path);
}
