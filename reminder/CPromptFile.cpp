/*
 * Reads and rewrites a note's reminder XML file through CXmlDoc, moving a cursor among the
 * children of the current parent with Rewind, FindNext, Into and OutOf. Every writer goes through
 * WriteCycle, which holds the shared WriteLock, opens or creates the file with its root, steps
 * into the root, runs one change and saves only when that change returns true. Time conditions
 * live in TimeGroup elements found by their Identify attribute, or directly under the root for the
 * legacy group, while styles, exec files, music, GIF and snooze sit under the root itself. The
 * music and GIF setters delete earlier copies from the note folder only after a successful save,
 * and only for names that pass the copy-name tests.
 */
#include "reminder/CPromptFile.h"

#include "base/fs/FileSystem.h"

#include "base/SysConfig.h"
#include "base/xml/CXmlDoc.h"
#include "reminder/ReminderMatch.h"

#include <windows.h>

#include <algorithm>
#include <functional>

namespace {

constexpr wchar_t kTimeGroup[] = L"TimeGroup";
constexpr wchar_t kIdentify[] = L"Identify";
constexpr wchar_t kDateTime[] = L"DateTime";
constexpr wchar_t kItem[] = L"item";
constexpr wchar_t kValue[] = L"value";
constexpr wchar_t kFilePath[] = L"FilePath";
constexpr wchar_t kCalendar[] = L"Calendar";
constexpr wchar_t kPromptCount[] = L"PromptCount";
constexpr wchar_t kStyle[] = L"Style";
constexpr wchar_t kExecFile[] = L"ExecFile";
constexpr wchar_t kMusicFile[] = L"MusicFile";
constexpr wchar_t kGifFile[] = L"GifFile";
constexpr const wchar_t* kListNames[kPromptListCount] = {L"Minute", L"Hour",  L"Day",
                                                         L"Week",   L"Month", L"Year"};

// Steps through the following siblings named name until one has the attribute equal to value.
bool FindElemByAttr(CXmlDoc& doc, std::wstring_view name, std::wstring_view attr, std::wstring_view value) {
    // The search resumes from the current position, which is why callers Rewind first; on success
    // the position is the matching element, which callers then enter or remove.
    while (doc.FindNext(name)) {
        if (doc.GetAttr(attr) == value)
            return true;
    }
    return false;
}

// Same scan as FindElemByAttr but on element text; RemoveItemByText calls it again after each
// removal to reach duplicates further on.
bool FindElemByData(CXmlDoc& doc, std::wstring_view name, std::wstring_view text) {
    while (doc.FindNext(name)) {
        if (doc.GetText() == text)
            return true;
    }
    return false;
}

// Inside the root: moves into the group with that identity, adding it when it is missing.
bool LocateGroup(CXmlDoc& doc, std::wstring_view identity, bool create) {
    // The legacy group has no element of its own: its conditions sit directly under the root,
    // which is already the current parent, so nothing moves.
    if (identity == kLegacyGroupIdentity)
        return true;
    doc.Rewind();
    if (FindElemByAttr(doc, kTimeGroup, kIdentify, identity))
        return doc.Into();
    // Removers pass create false, so a missing group fails the write instead of adding an empty
    // group, and WriteCycle then skips the save.
    if (!create)
        return false;
    doc.Rewind(); // new elements go after the last one
    return doc.AddNext(kTimeGroup) && doc.SetAttr(kIdentify, identity) && doc.Into();
}

// Adds "item" with the text unless one with that text exists; the current parent is the list.
bool AddItem(CXmlDoc& doc, std::wstring_view text, std::wstring_view attr, std::wstring_view attr_value) {
    // An item with the same text makes this return true without touching its attribute, so
    // re-adding a label with a new value keeps the old value.
    doc.Rewind();
    if (FindElemByData(doc, kItem, text))
        return true;
    doc.Rewind();
    return doc.AddNext(kItem, text) && doc.SetAttr(attr, attr_value);
}

// Returns false when the list element is absent or no item matched, so removing an unknown label
// leaves the file unsaved.
bool RemoveItemByText(CXmlDoc& doc, std::wstring_view list, std::wstring_view text) {
    doc.Rewind();
    if (!doc.FindNext(list) || !doc.Into())
        return false;
    doc.Rewind();
    bool removed = false;
    // RemoveCurrent is written before removed so short-circuiting never skips it; the loop ends
    // only when no item with that text remains.
    while (FindElemByData(doc, kItem, text))
        removed = doc.RemoveCurrent() || removed;
    return removed;
}

// The results are not checked, so callers report success whether or not any element existed.
void RemoveAll(CXmlDoc& doc, std::wstring_view name) {
    doc.Rewind();
    while (doc.FindNext(name))
        doc.RemoveCurrent();
}

// A name read from the file names a file in the note folder only when it holds no folder part.
bool IsPlainFileName(std::wstring_view name) {
    // For example "a.wav" passes, while "", "..", "sub\\a.wav", "x/a.wav" and "C:a.wav" are
    // rejected.
    return !name.empty() && name != L"." && name != L".." &&
           name.find_first_of(L"\\/:") == std::wstring_view::npos;
}

// Returns an empty vector when the list is missing; the closing OutOf brings the position back to
// the list's level, so the next call can Rewind and search its siblings.
std::vector<PromptLabel> ReadItems(CXmlDoc& doc, std::wstring_view list, std::wstring_view attr) {
    std::vector<PromptLabel> items;
    doc.Rewind();
    if (!doc.FindNext(list) || !doc.Into())
        return items;
    while (doc.FindNext(kItem))
        items.push_back({doc.GetText(), doc.GetAttr(attr)});
    doc.OutOf();
    return items;
}

// Reads the conditions among the children of the current parent; false when there are none.
bool ReadConditions(CXmlDoc& doc, PromptGroup& g) {
    bool any = false;
    for (int i = 0; i < kPromptListCount; ++i) {
        doc.Rewind();
        // FindNext is written first so it runs on every pass; an empty list element still counts,
        // so a bare Minute element is enough to report a legacy group.
        any = doc.FindNext(kListNames[i]) || any;
        g.lists[i] = ReadItems(doc, kListNames[i], kValue);
    }
    doc.Rewind();
    if (doc.FindNext(kCalendar)) {
        any = true;
        g.has_calendar = true;
        g.calendar = {doc.GetText(), doc.GetAttr(kValue)};
    }
    doc.Rewind();
    // The bool result of GetChildInt says whether PromptCount exists and becomes has_count.
    g.has_count = doc.GetChildInt(kPromptCount, g.count);
    return any || g.has_count;
}

// Fails on an unloadable file, an empty document or a root other than kPromptRoot; on success the
// position is inside the root, where every reader starts.
bool LoadForRead(CXmlDoc& doc, const std::wstring& path) {
    return doc.Load(path) && doc.FindNext() && doc.GetTagName() == kPromptRoot && doc.Into();
}

} // namespace

// path_ is built from folder_, which works only because folder_ is declared before path_;
// reordering the members would read a moved-from string.
CPromptFile::CPromptFile(std::wstring note_folder, int creator_id)
    : folder_(std::move(note_folder)), path_(folder_ + kPromptFileName), creator_id_(creator_id) {}

std::mutex& CPromptFile::WriteLock() {
    // A function-local static is initialised exactly once even when first calls race, so every
    // instance and every caller share one mutex.
    static std::mutex lock;
    return lock;
}

const wchar_t* CPromptFile::ListElement(PromptList kind) {
    // kind must be one of the six enumerators, since its integer value indexes kListNames with no
    // check.
    return kListNames[static_cast<int>(kind)];
}

namespace {

// One write cycle: open (creating the file with its root), go into the root, change, save.
bool WriteCycle(const std::wstring& path, int id, const std::function<bool(CXmlDoc&)>& change) {
    // The lock covers load, change and save together, so two writers cannot both load the old file
    // and have one overwrite the other's change.
    std::lock_guard guard(CPromptFile::WriteLock());
    CXmlDoc doc;
    if (!OpenSettingsFile(doc, path, kPromptRoot, id) || !doc.Into())
        return false;
    // Returning here skips Save, so any partial edits the change made to doc are dropped and the
    // disk file stays as it was.
    if (!change(doc))
        return false;
    return doc.Save(path);
}

} // namespace

bool CPromptFile::AddTimeLabel(PromptList kind, std::wstring_view identity, std::wstring_view text,
                               int value) {
    return WriteCycle(path_, creator_id_, [&](CXmlDoc& doc) {
        if (!LocateGroup(doc, identity, true))
            return false;
        // Rewind restarts the search from the group's first child, so an existing list element is
        // found wherever it stands in the group.
        doc.Rewind();
        if (!doc.EnsureChild(ListElement(kind)) || !doc.Into())
            return false;
        // The number is stored as decimal text, for example 30 becomes "30".
        return AddItem(doc, text, kValue, std::to_wstring(value));
    });
}

bool CPromptFile::RemoveTimeLabel(PromptList kind, std::wstring_view identity, std::wstring_view text) {
    return WriteCycle(path_, creator_id_, [&](CXmlDoc& doc) {
        return LocateGroup(doc, identity, false) && RemoveItemByText(doc, ListElement(kind), text);
    });
}

bool CPromptFile::SetCalendar(std::wstring_view identity, std::wstring_view text, std::wstring_view value) {
    return WriteCycle(path_, creator_id_, [&](CXmlDoc& doc) {
        if (!LocateGroup(doc, identity, true))
            return false;
        doc.Rewind();
        // SetChildText replaces an existing Calendar, so a group holds at most one, and the value
        // attribute lands on that element.
        return doc.SetChildText(kCalendar, text) && doc.SetAttr(kValue, value);
    });
}

bool CPromptFile::RemoveCalendar(std::wstring_view identity) {
    return WriteCycle(path_, creator_id_, [&](CXmlDoc& doc) {
        if (!LocateGroup(doc, identity, false))
            return false;
        // Succeeds even when the group had no Calendar; only a missing group fails.
        RemoveAll(doc, kCalendar);
        return true;
    });
}

bool CPromptFile::SetOnce(std::wstring_view identity, int count) {
    return WriteCycle(path_, creator_id_, [&](CXmlDoc& doc) {
        if (!LocateGroup(doc, identity, true))
            return false;
        doc.Rewind();
        // A count below 1 later switches the group off, and the matcher writes 0 when it uses up a
        // count of 1 or less.
        return doc.SetChildInt(kPromptCount, count);
    });
}

bool CPromptFile::RemoveOnce(std::wstring_view identity) {
    return WriteCycle(path_, creator_id_, [&](CXmlDoc& doc) {
        if (!LocateGroup(doc, identity, false))
            return false;
        RemoveAll(doc, kPromptCount);
        return true;
    });
}

bool CPromptFile::AddStyle(std::wstring_view text, int value) {
    return WriteCycle(path_, creator_id_, [&](CXmlDoc& doc) {
        // Style and ExecFile lists sit directly under the root, so no group lookup is needed.
        return doc.EnsureChild(kStyle) && doc.Into() && AddItem(doc, text, kValue, std::to_wstring(value));
    });
}

bool CPromptFile::RemoveStyle(std::wstring_view text) {
    return WriteCycle(path_, creator_id_, [&](CXmlDoc& doc) { return RemoveItemByText(doc, kStyle, text); });
}

bool CPromptFile::AddExecFile(std::wstring_view name, std::wstring_view path) {
    return WriteCycle(path_, creator_id_, [&](CXmlDoc& doc) {
        // The item text is the name and FilePath holds the path; a name already present keeps its
        // earlier path.
        return doc.EnsureChild(kExecFile) && doc.Into() && AddItem(doc, name, kFilePath, path);
    });
}

bool CPromptFile::RemoveExecFile(std::wstring_view name) {
    return WriteCycle(path_, creator_id_,
                      [&](CXmlDoc& doc) { return RemoveItemByText(doc, kExecFile, name); });
}

namespace {

// tail must already be lower case, since only ASCII A to Z in name are folded: "SONG.MP3" matches
// ".mp3", but other letters compare exactly.
bool EndsWithNoCase(std::wstring_view name, std::wstring_view tail) {
    if (name.size() < tail.size())
        return false;
    for (size_t i = 0; i < tail.size(); ++i) {
        wchar_t c = name[name.size() - tail.size() + i];
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != tail[i])
            return false;
    }
    return true;
}

// The copies named by the removed items, deleted once the file no longer names them; a name that
// is not one of our copies (a hand-edited file naming the note's record) is never deleted.
void DeleteCopies(const std::wstring& folder, const std::vector<std::wstring>& names, std::wstring_view keep,
                  bool (*is_copy)(std::wstring_view)) {
    // keep spares the name just written, so setting the same file again keeps its copy: old
    // {"a.wav"} with name "a.wav" deletes nothing. Delete failures are ignored.
    for (const std::wstring& name : names)
        if (name != keep && is_copy(name))
            Fs::Delete(folder + name);
}

// Removes every "item" of the list element under the root, remembering their texts.
bool TakeItems(CXmlDoc& doc, std::wstring_view list, bool create, std::vector<std::wstring>& taken) {
    // Setters pass create true to add a missing list; RemoveMusic passes false, so a missing list
    // fails the write and nothing is deleted.
    if (!(create ? doc.EnsureChild(list) : doc.FindNext(list)) || !doc.Into())
        return false;
    doc.Rewind();
    while (doc.FindNext(kItem)) {
        taken.push_back(doc.GetText());
        doc.RemoveCurrent();
    }
    // The position is left inside the emptied list, where SetMusic appends its single new item.
    doc.Rewind();
    return true;
}

} // namespace

bool CPromptFile::IsGifCopyName(std::wstring_view name) {
    // A GIF copy needs kGifCopyMark anywhere in a plain name, so "12_gif_cat.gif" qualifies and
    // "cat.gif" does not.
    return IsPlainFileName(name) && name.find(kGifCopyMark) != std::wstring_view::npos;
}

bool CPromptFile::IsMusicName(std::wstring_view name) {
    return IsPlainFileName(name) && (EndsWithNoCase(name, L".wav") || EndsWithNoCase(name, L".mp3"));
}

bool CPromptFile::SetMusic(std::wstring_view name, std::wstring_view path) {
    std::vector<std::wstring> old;
    const bool ok = WriteCycle(path_, creator_id_, [&](CXmlDoc& doc) {
        // All old items go and one new item is added, so a successful set leaves exactly one music
        // entry.
        return TakeItems(doc, kMusicFile, true, old) && doc.AddNext(kItem, name) &&
               doc.SetAttr(kFilePath, path);
    });
    // Deleting only after a successful save means a failed write never leaves the file naming a
    // deleted copy.
    if (ok)
        DeleteCopies(folder_, old, name, IsMusicName);
    return ok;
}

bool CPromptFile::RemoveMusic() {
    std::vector<std::wstring> old;
    const bool ok =
        WriteCycle(path_, creator_id_, [&](CXmlDoc& doc) { return TakeItems(doc, kMusicFile, false, old); });
    if (ok)
        DeleteCopies(folder_, old, {}, IsMusicName);
    return ok;
}

bool CPromptFile::SetGif(std::wstring_view name) {
    std::vector<std::wstring> old;
    const bool ok = WriteCycle(path_, creator_id_, [&](CXmlDoc& doc) {
        return TakeItems(doc, kGifFile, true, old) && doc.SetChildText(kItem, name);
    });
    if (ok)
        DeleteCopies(folder_, old, name, IsGifCopyName);
    return ok;
}

bool CPromptFile::RemoveGif() {
    std::vector<std::wstring> old;
    const bool ok = WriteCycle(path_, creator_id_, [&](CXmlDoc& doc) {
        // The element goes with its items: an empty one would still say a picture was set.
        bool found = false;
        doc.Rewind();
        while (doc.FindNext(kGifFile)) {
            found = true;
            // Item texts are gathered before the element is removed, because afterwards nothing
            // names the copies left to delete.
            if (doc.Into()) {
                while (doc.FindNext(kItem))
                    old.push_back(doc.GetText());
                doc.OutOf();
            }
            doc.RemoveCurrent();
        }
        // With no GifFile element the write fails, so nothing is saved or deleted.
        return found;
    });
    if (ok)
        DeleteCopies(folder_, old, {}, IsGifCopyName);
    return ok;
}

bool CPromptFile::Clear() {
    PromptActions actions;
    // The copy names must be read before the file goes; on a failed read actions stays empty, so
    // only the file itself is deleted.
    ReadActions(actions);
    std::lock_guard guard(WriteLock());
    // The file goes first: a reminder is never left naming copies that are gone.
    if (!Fs::Delete(path_) && GetLastError() != ERROR_FILE_NOT_FOUND)
        return false;
    // Only names that pass the copy tests are deleted, and their delete failures still return
    // true.
    if (IsGifCopyName(actions.gif))
        Fs::Delete(folder_ + actions.gif);
    if (actions.has_music && IsMusicName(actions.music.name))
        Fs::Delete(folder_ + actions.music.name);
    return true;
}

bool CPromptFile::SetSnooze(std::wstring_view due) {
    return WriteCycle(path_, creator_id_, [&](CXmlDoc& doc) {
        doc.Rewind();
        // The snooze time sits under the root, outside any group, so it applies to the whole
        // reminder.
        return doc.SetChildText(kSnoozeElement, due);
    });
}

bool CPromptFile::AddGroup(std::wstring_view identity, std::wstring_view created) {
    return WriteCycle(path_, creator_id_, [&](CXmlDoc& doc) {
        doc.Rewind();
        // Appended after the last root child with no duplicate check; ReadGroups later orders
        // groups by this DateTime text.
        return doc.AddNext(kTimeGroup) && doc.SetAttr(kIdentify, identity) && doc.SetAttr(kDateTime, created);
    });
}

bool CPromptFile::RemoveGroup(std::wstring_view identity) {
    return WriteCycle(path_, creator_id_, [&](CXmlDoc& doc) {
        // The legacy group has no enclosing element, so its time lists and count are removed one
        // by one from the root.
        if (identity == kLegacyGroupIdentity) {
            for (const wchar_t* name : {L"Minute", L"Hour", L"Month", L"Week", L"Day", L"Year", kPromptCount})
                RemoveAll(doc, name);
            return true;
        }
        doc.Rewind();
        // An unknown identity fails the write and leaves the file unsaved.
        return FindElemByAttr(doc, kTimeGroup, kIdentify, identity) && doc.RemoveCurrent();
    });
}

bool CPromptFile::ReadGroups(std::vector<PromptGroup>& out) const {
    out.clear();
    CXmlDoc doc;
    // out was cleared first, so a failed load returns false with no groups.
    if (!LoadForRead(doc, path_))
        return false;
    PromptGroup legacy;
    legacy.identity = kLegacyGroupIdentity;
    // The legacy group's created stays empty, and an empty string sorts before every dated group.
    if (ReadConditions(doc, legacy))
        out.push_back(std::move(legacy));
    doc.Rewind();
    while (doc.FindNext(kTimeGroup)) {
        PromptGroup g;
        g.identity = doc.GetAttr(kIdentify);
        g.created = doc.GetAttr(kDateTime);
        // A group that cannot be entered is skipped, not listed with empty conditions.
        if (!doc.Into())
            continue;
        // Unlike the legacy group, a TimeGroup is listed even when it holds no conditions.
        ReadConditions(doc, g);
        doc.OutOf();
        out.push_back(std::move(g));
    }
    // The fixed-width "%Y-%m-%d %H:%M:%S" text compares chronologically as a string, and
    // stable_sort keeps file order among equal times.
    std::stable_sort(out.begin(), out.end(),
                     [](const PromptGroup& a, const PromptGroup& b) { return a.created < b.created; });
    return true;
}

bool CPromptFile::ReadActions(PromptActions& out) const {
    // Reset first, so a failed load returns false with no actions, no music and an empty gif.
    out = PromptActions{};
    CXmlDoc doc;
    if (!LoadForRead(doc, path_))
        return false;
    // Each ReadItems call rewinds to the root's first child, so the lists are found in any order.
    out.styles = ReadItems(doc, kStyle, kValue);
    for (PromptLabel& f : ReadItems(doc, kExecFile, kFilePath))
        out.exec_files.push_back({std::move(f.text), std::move(f.value)});
    const std::vector<PromptLabel> music = ReadItems(doc, kMusicFile, kFilePath);
    // Only the first music item counts; further items are ignored.
    if (!music.empty()) {
        out.has_music = true;
        out.music = {music.front().text, music.front().value};
    }
    const std::vector<PromptLabel> gif = ReadItems(doc, kGifFile, kValue);
    // A GIF name with a folder part is dropped, so Clear never joins it to the note folder.
    if (!gif.empty() && IsPlainFileName(gif.front().text))
        out.gif = gif.front().text;
    return true;
}
