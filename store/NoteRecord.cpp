/*
 * Reads and writes the XML records of notes and their child items. Each NoteRecord call loads its
 * file afresh through CXmlDoc, enters the root, rewinds before each key lookup and, for writes,
 * saves; NoteRecordReader keeps one loaded document for many reads. A note lists its children
 * under ChildItems as Item elements, with the id as text and the class in identify. Removing a
 * child or a whole note deletes the files its records name, and each name is first checked by
 * IsPlainFileName so that none can point outside the note folder.
 */
#include "store/NoteRecord.h"

#include "base/fs/FileSystem.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

#include "base/AppPaths.h"
#include "base/DirUtils.h"
#include "base/UniqueStamp.h"
#include "base/SysConfig.h"
#include "base/xml/CXmlDoc.h"

namespace {

constexpr wchar_t kRtfSuffix[] = L"_rtf";

// Loads the file for reading and enters its root; false when either is missing.
bool OpenForRead(CXmlDoc& doc, const std::wstring& path, const std::wstring& root) {
    // A failed load that still leaves document text goes on to the root search; false comes only
    // when the load fails and nothing was loaded.
    if (!doc.Load(path) && doc.GetDoc().empty())
        return false;
    doc.Rewind();
    return doc.FindNext(root) && doc.Into();
}

bool OpenForWrite(CXmlDoc& doc, const std::wstring& path, const std::wstring& root, int id) {
    // Into enters the root, so the Set calls that follow work on the root's own keys.
    return OpenSettingsFile(doc, path, root, id) && doc.Into();
}

// The files a child's record names (its rich content and, when asked, its picture), with the one
// the box itself writes; only plain names, so a record never reaches outside the note folder.
std::vector<std::wstring> ChildContentFiles(const std::wstring& folder, int child_id, bool with_picture) {
    // The rich content file is listed even when the child's record is missing; for example, child
    // 100002 gives "100002_rtf".
    std::vector<std::wstring> names{std::to_wstring(child_id) + kRtfSuffix};
    CXmlDoc doc;
    if (doc.Load(folder + std::to_wstring(child_id) + L".xml")) {
        doc.Rewind();
        // The root is the child's class.
        if (doc.FindNext() && doc.Into()) {
            for (const wchar_t* key : {NoteKey::kRtfText, NoteKey::kImage}) {
                std::wstring name;
                // Rewinds before each key so that rtftext and image are each searched from the
                // record's start. When the picture is not wanted, the image key is skipped before
                // any lookup.
                doc.Rewind();
                if (key == NoteKey::kImage && !with_picture)
                    continue;
                if (doc.GetChildText(key, name) && IsPlainFileName(name))
                    names.push_back(name);
            }
        }
    }
    return names;
}

} // namespace

// Edges are read forward from "left", as they are always written together in this order.
bool ReadNoteEdges(CXmlDoc& doc, NoteRect& rect) {
    // Reads into a copy, so rect changes only when all four edges are found.
    NoteRect r;
    doc.Rewind();
    if (!doc.GetChildInt(NoteKey::kLeft, r.left) || !doc.GetChildInt(NoteKey::kTop, r.top) ||
        !doc.GetChildInt(NoteKey::kRight, r.right) || !doc.GetChildInt(NoteKey::kBottom, r.bottom))
        return false;
    rect = r;
    return true;
}

namespace {

bool FindItem(CXmlDoc& doc, int child_id) {
    doc.Rewind();
    // On success the position is left on the matching Item, which RemoveChildItem then removes
    // with RemoveCurrent.
    if (!doc.FindNext(NoteKey::kChildItems) || !doc.Into())
        return false;
    const std::wstring wanted = std::to_wstring(child_id);
    while (doc.FindNext(NoteKey::kItem))
        if (doc.GetText() == wanted)
            return true;
    return false;
}

} // namespace

NoteRecord::NoteRecord(std::wstring path, std::wstring root, int id)
    : path_(std::move(path)), root_(std::move(root)), id_(id) {}

NoteRecord NoteRecord::ForNote(const std::wstring& folder, const std::wstring& name, int id) {
    return NoteRecord(folder + name + L".xml", NoteKey::kNoteRoot, id);
}

NoteRecord NoteRecord::ForChild(const std::wstring& folder, int child_id, const std::wstring& cls) {
    return NoteRecord(folder + std::to_wstring(child_id) + L".xml", cls, child_id);
}

bool NoteRecord::WriteInt(std::wstring_view key, int value) const {
    CXmlDoc doc;
    // Each write is a full open, set and save. A failing step returns false before Save, so the
    // file on disk keeps its earlier content.
    return OpenForWrite(doc, path_, root_, id_) && doc.SetChildInt(key, value) && doc.Save(path_);
}

bool NoteRecord::WriteText(std::wstring_view key, std::wstring_view text) const {
    CXmlDoc doc;
    return OpenForWrite(doc, path_, root_, id_) && doc.SetChildText(key, text) && doc.Save(path_);
}

bool NoteRecord::WriteRect(const NoteRect& rect) const {
    CXmlDoc doc;
    // All four edges go in one save, in the order ReadNoteEdges reads them back.
    return OpenForWrite(doc, path_, root_, id_) && doc.SetChildInt(NoteKey::kLeft, rect.left) &&
           doc.SetChildInt(NoteKey::kTop, rect.top) && doc.SetChildInt(NoteKey::kRight, rect.right) &&
           doc.SetChildInt(NoteKey::kBottom, rect.bottom) && doc.Save(path_);
}

bool NoteRecord::WriteValues(const std::vector<RecordValue>& values) const {
    CXmlDoc doc;
    if (!OpenForWrite(doc, path_, root_, id_))
        return false;
    for (const RecordValue& value : values) {
        // Each key is looked up from the first one, as a write of its own would.
        doc.Rewind();
        if (!doc.SetChildText(value.key, value.text))
            return false;
    }
    return doc.Save(path_);
}

bool NoteRecord::Exists() const {
    CXmlDoc doc;
    // True as soon as the root is found, even in a record that has no keys.
    return OpenForRead(doc, path_, root_);
}

bool NoteRecord::ReadInt(std::wstring_view key, int& out) const {
    CXmlDoc doc;
    return OpenForRead(doc, path_, root_) && doc.GetChildInt(key, out);
}

bool NoteRecord::ReadInt64(std::wstring_view key, int64_t& out) const {
    CXmlDoc doc;
    return OpenForRead(doc, path_, root_) && doc.GetChildInt64(key, out);
}

bool NoteRecord::ReadText(std::wstring_view key, std::wstring& out) const {
    CXmlDoc doc;
    return OpenForRead(doc, path_, root_) && doc.GetChildText(key, out);
}

bool NoteRecord::ReadRect(NoteRect& rect) const {
    CXmlDoc doc;
    return OpenForRead(doc, path_, root_) && ReadNoteEdges(doc, rect);
}

NoteRecordReader::NoteRecordReader(const NoteRecord& record)
    : ok_(OpenForRead(doc_, record.Path(), record.Root())) {}

NoteRecordReader::NoteRecordReader(CXmlDoc loaded, const std::wstring& root) : doc_(std::move(loaded)) {
    // Climbs out of whatever level the loaded document was left at, so the root search starts at
    // the top.
    while (doc_.OutOf()) {
    }
    doc_.Rewind();
    // Unlike OpenForRead, an empty document never counts as found.
    ok_ = !doc_.GetDoc().empty() && doc_.FindNext(root) && doc_.Into();
}

std::vector<ChildItemRef> NoteRecordReader::LoadChildren() {
    std::vector<ChildItemRef> children;
    doc_.Rewind();
    if (!ok_ || !doc_.FindNext(NoteKey::kChildItems) || !doc_.Into())
        return children;
    while (doc_.FindNext(NoteKey::kItem)) {
        ChildItemRef ref;
        ref.identify = doc_.GetAttr(NoteKey::kIdentify);
        ref.id = _wtoi(doc_.GetText().c_str());
        // An id that does not parse reads as 0 through _wtoi and is dropped. For example, the text
        // "abc" gives 0. A class other than the three known ones is dropped too.
        if (ref.id != 0 && IsKnownChildClass(ref.identify))
            children.push_back(std::move(ref));
    }
    // Back to the root's level for the keyed reads.
    doc_.OutOf();
    return children;
}

bool NoteRecordReader::ReadInt(std::wstring_view key, int& out) {
    doc_.Rewind();
    // Rewinds first, so each key is found wherever an earlier read or LoadChildren left the
    // position.
    return ok_ && doc_.GetChildInt(key, out);
}

bool NoteRecordReader::ReadInt64(std::wstring_view key, int64_t& out) {
    doc_.Rewind();
    return ok_ && doc_.GetChildInt64(key, out);
}

bool NoteRecordReader::ReadText(std::wstring_view key, std::wstring& out) {
    doc_.Rewind();
    return ok_ && doc_.GetChildText(key, out);
}

bool NoteRecordReader::ReadRect(NoteRect& rect) {
    return ok_ && ReadNoteEdges(doc_, rect);
}

bool NoteRecord::ReadFields(NoteFields& f) const {
    CXmlDoc doc;
    if (!OpenForRead(doc, path_, root_))
        return false;
    // Resets every field, so that values from a previous read never survive a missing key. Missing
    // keys stay empty or 0, and the call still returns true once the root was found.
    f = NoteFields{};
    auto text = [&doc](const wchar_t* key, std::wstring& out) {
        doc.Rewind();
        doc.GetChildText(key, out);
    };
    doc.Rewind();
    doc.GetChildInt(NoteKey::kId, f.id);
    text(NoteKey::kUnique, f.unique);
    text(NoteKey::kGroup, f.group);
    // ReadNoteEdges rewinds by itself, so its place among the other lookups does not matter.
    f.has_rect = ReadNoteEdges(doc, f.rect);
    text(NoteKey::kDateTime, f.datetime);
    text(NoteKey::kBkImage, f.bkimage);
    text(NoteKey::kPngView, f.pngview);
    doc.Rewind();
    doc.GetChildInt(NoteKey::kIsHide, f.ishide);
    return true;
}

namespace {

// The keys written with a change of the child list, in the same save.
bool SetValues(CXmlDoc& doc, const std::vector<RecordValue>& values) {
    // Climbs back from ChildItems to the top and then enters the first element, the record's root,
    // whatever its name. Each key is then set from the start.
    while (doc.OutOf()) {
    }
    doc.Rewind();
    if (!doc.FindNext() || !doc.Into())
        return false;
    for (const RecordValue& value : values) {
        doc.Rewind();
        if (!doc.SetChildText(value.key, value.text))
            return false;
    }
    return true;
}

} // namespace

bool NoteRecord::AddChildItem(int child_id, std::wstring_view cls,
                              const std::vector<RecordValue>& also) const {
    CXmlDoc doc;
    if (!OpenForWrite(doc, path_, root_, id_) || !doc.EnsureChild(NoteKey::kChildItems) || !doc.Into())
        return false;
    const std::wstring wanted = std::to_wstring(child_id);
    // An id already listed returns true without a save, so a second add leaves one Item and leaves
    // `also` unwritten.
    while (doc.FindNext(NoteKey::kItem))
        if (doc.GetText() == wanted)
            return true;
    // The identify attribute is set on the new Item before SetValues moves the position back to
    // the root.
    return doc.AddNextInt(NoteKey::kItem, child_id) && doc.SetAttr(NoteKey::kIdentify, cls) &&
           SetValues(doc, also) && doc.Save(path_);
}

bool NoteRecord::RemoveChildItem(int child_id, const std::vector<RecordValue>& also) const {
    CXmlDoc doc;
    if (!OpenForWrite(doc, path_, root_, id_) || !FindItem(doc, child_id))
        return false;
    // The folder is the record path up to and including its last backslash; for example,
    // "C:\n\x\x.xml" gives "C:\n\x\".
    const std::wstring folder = path_.substr(0, path_.rfind(L'\\') + 1);
    // The picture stays: a note's picture may be shown elsewhere too.
    std::vector<std::wstring> gone = ChildContentFiles(folder, child_id, false);
    // The record is saved before any file is deleted, so a failed save deletes nothing.
    if (!doc.RemoveCurrent() || !SetValues(doc, also) || !doc.Save(path_))
        return false;
    // A file another box still names stays: records from elsewhere may share one.
    for (const ChildItemRef& other : LoadChildren()) {
        for (const std::wstring& kept : ChildContentFiles(folder, other.id, true))
            gone.erase(std::remove(gone.begin(), gone.end(), kept), gone.end());
    }
    for (const std::wstring& name : gone)
        Fs::Delete(folder + name);
    // The child's own record goes last, after the files it named were gathered from it.
    Fs::Delete(folder + std::to_wstring(child_id) + L".xml");
    return true;
}

std::vector<ChildItemRef> NoteRecord::LoadChildren() const {
    return NoteRecordReader(*this).LoadChildren();
}

std::wstring EnsureNoteUnique(const std::wstring& base, std::wstring name, int id) {
    // A missing name becomes a stamp of the id. The unique key is written only when the record
    // lacks it, so an existing value is never overwritten.
    if (name.empty())
        name = MakeUniqueStamp(id);
    const NoteRecord record = NoteRecord::ForNote(NoteFolder(name, base), name, id);
    std::wstring unique;
    if (!record.ReadText(NoteKey::kUnique, unique))
        record.WriteText(NoteKey::kUnique, name);
    return name;
}

bool IsKnownChildClass(std::wstring_view cls) {
    return cls == NoteKey::kItemEdit || cls == NoteKey::kItemImage || cls == NoteKey::kRichEdit;
}

std::wstring FormatNoteTime(int year, int month, int day, int hour, int minute, int second) {
    wchar_t text[64];
    // A normal time takes 21 characters, e.g. "2026年12月09日 05时15分30秒", well within the 64 of the
    // buffer.
    swprintf(text, 64, L"%04d年%02d月%02d日 %02d时%02d分%02d秒", year, month, day, hour, minute, second);
    return text;
}

std::wstring NoteTimeNow() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return FormatNoteTime(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
}

bool IsPlainFileName(const std::wstring& name) {
    // Rejects any separator or colon and the two relative names: "a.png" passes, while "..\x.png"
    // and "C:x" do not.
    return !name.empty() && name.find_first_of(L"\\/:") == std::wstring::npos && name != L"." &&
           name != L"..";
}

void DeleteChildFiles(const std::wstring& folder, int child_id) {
    // Unlike RemoveChildItem, this deletes the picture too and does not look at other children.
    for (const std::wstring& name : ChildContentFiles(folder, child_id, true))
        Fs::Delete(folder + name);
    Fs::Delete(folder + std::to_wstring(child_id) + L".xml");
}

void DeleteNoteFiles(const std::wstring& folder, const std::wstring& name) {
    NoteRecord record = NoteRecord::ForNote(folder, name);
    std::wstring bkimage;
    // Names come from the record: never let one reach outside the note folder.
    if (record.ReadText(NoteKey::kBkImage, bkimage) && IsPlainFileName(bkimage))
        Fs::Delete(folder + bkimage);
    // Children are listed from the record before it is deleted on the next line.
    for (const ChildItemRef& child : record.LoadChildren())
        DeleteChildFiles(folder, child.id);
    Fs::Delete(record.Path());
    DeleteTree(folder);
}
