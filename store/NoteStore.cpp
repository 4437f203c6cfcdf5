/*
 * Lists, shows, hides, moves and deletes note folders across the default folder, the group folders
 * and the recycle bin. Each note is a folder holding a record with the folder's name plus ".xml".
 * StoreLayout supplies the folders and the record root, NoteStore keeps its GroupList in groups_,
 * and window work is handed to events_, with show-group and reload messages posted after changes.
 * Moves copy the folder first and retire the source only once the copy is whole, so a failure
 * leaves the note complete in one place.
 */
#include "store/NoteStore.h"

#include "base/fs/FileSystem.h"

#include <windows.h>

#include <set>

#include "base/AppPaths.h"
#include "base/DirUtils.h"
#include "base/SysConfig.h"
#include "base/xml/CXmlDoc.h"
#include "base/xml/FileBytes.h"
#include "base/xml/FileHandle.h"
#include "base/xml/FindHandle.h"
#include "store/NoteRecord.h"

namespace {

bool IsDefaultGroup(const std::wstring& group) {
    // Both the system group's name and an empty group mean the default folder, since records leave
    // group empty for it.
    return group.empty() || group == SystemGroupName;
}

bool PathExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring RecordPath(const std::wstring& base, const std::wstring& name) {
    // Example: base "X\" and name "n" give "X\n\n.xml".
    return base + name + L"\\" + name + L".xml";
}

// A group name read from a record (a restored backup is outside input) must name one folder
// directly under the groups folder.
bool IsPlainGroupName(const std::wstring& group) {
    // "Work" passes, while "a\b", "..", " . " and the recycle bin's name do not. The first check
    // stops any path, and the second stops a name made only of dots and spaces.
    return group.find_first_of(L"\\/:") == std::wstring::npos &&
           group.find_first_not_of(L". ") != std::wstring::npos && group != RecycleBinName;
}

// Creation time of the file in local time, or the local time now when it cannot be read.
std::wstring FileCreationTime(const std::wstring& path) {
    SYSTEMTIME st;
    // The time now is taken first, so st still holds it when the file cannot be opened or its time
    // converted.
    GetLocalTime(&st);
    FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    FILETIME created, local;
    if (file && GetFileTime(file.get(), &created, nullptr, nullptr) &&
        FileTimeToLocalFileTime(&created, &local))
        FileTimeToSystemTime(&local, &st);
    return FormatNoteTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

std::wstring FolderIn(const StoreLayout& layout, const std::wstring& group) {
    if (IsDefaultGroup(group))
        return layout.default_dir();
    if (group == RecycleBinName)
        return layout.recycle_dir();
    // Any other group is a folder of that name under the groups folder.
    return layout.groups_dir() + group + L"\\";
}

} // namespace

StoreLayout NoteLayout() {
    return {&NoteItemsDir, &GroupItemsDir, &RecycleDir, NoteKey::kNoteRoot};
}

std::wstring GroupFolderFor(const std::wstring& group) {
    return FolderIn(NoteLayout(), group);
}

std::wstring NoteStore::FolderOf(const std::wstring& group) const {
    return FolderIn(layout_, group);
}

std::vector<std::wstring> ListSubFolders(const std::wstring& folder) {
    std::vector<std::wstring> names;
    std::wstring pattern = folder;
    // A separator is added when missing, so "X" and "X\" list the same folders. A failed search
    // gives an empty list.
    if (!pattern.empty() && pattern.back() != L'\\')
        pattern += L'\\';
    FindHandle find(pattern + L"*");
    if (!find.ok())
        return names;
    do {
        // Plain files and the "." and ".." entries are skipped.
        if (find.IsFolder() && !find.IsDots())
            names.emplace_back(find.data().cFileName);
    } while (find.next());
    return names;
}

std::vector<NoteSummary> LoadNoteList(const std::wstring& folder) {
    return LoadSummaryList(folder, NoteKey::kNoteRoot);
}

std::vector<NoteSummary> LoadSummaryList(const std::wstring& folder, const wchar_t* root) {
    std::vector<NoteSummary> rows;
    std::wstring base = folder;
    if (!base.empty() && base.back() != L'\\')
        base += L'\\';
    for (const std::wstring& name : ListSubFolders(base)) {
        const std::wstring path = RecordPath(base, name);
        // A note folder without its record is deleted during the listing.
        if (!PathExists(path)) {
            DeleteTree(base + name + L"\\");
            continue;
        }
        const NoteRecord record(path, root);
        NoteFields f;
        // An unreadable record is left out of the list but stays on disk.
        if (!record.ReadFields(f))
            continue;
        // A missing datetime is filled in from the file's creation time and written back, so later
        // listings show the same value.
        if (f.datetime.empty()) {
            f.datetime = FileCreationTime(path);
            record.WriteText(NoteKey::kDateTime, f.datetime);
        }
        // A record without all four edges is left out, after its datetime was filled in.
        if (!f.has_rect)
            continue;
        NoteSummary row;
        row.name = name;
        row.folder = base;
        row.id = f.id;
        // Sizes come from the edges; for example, left 10 and right 190 give a width of 180.
        row.width = f.rect.Width();
        row.height = f.rect.Height();
        row.created = f.datetime;
        row.hidden = f.ishide;
        row.preview = f.pngview;
        row.group = f.group.empty() ? SystemGroupName : f.group;
        row.state = f.ishide != 0 ? kNoteStateHidden : kNoteStateShown;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<StoredNote> ListNotesToOpen(const std::function<bool(const std::wstring&)>& is_open,
                                        std::vector<int>* stored_ids, bool starting) {
    // Group folders come before the default folder, so a name found in both opens from the group.
    std::vector<std::wstring> bases;
    const std::wstring groups = GroupItemsDir();
    for (const std::wstring& group : ListSubFolders(groups))
        bases.push_back(groups + group + L"\\");
    bases.push_back(NoteItemsDir());

    // Stale temporaries are cleared only on the call made at start, first in the template folders,
    // then in the data folder and each note folder.
    if (starting) {
        RemoveStaleSettingsTemporaries();
        std::vector<std::wstring> template_bases{TplsDir()};
        for (const std::wstring& group : ListSubFolders(GroupTplsDir()))
            template_bases.push_back(GroupTplsDir() + group + L"\\");
        for (const std::wstring& base : template_bases)
            for (const std::wstring& name : ListSubFolders(base))
                RemoveStaleTemporaries(base + name + L"\\");
    }
    std::vector<StoredNote> notes;
    std::set<std::wstring> listed;
    if (starting)
        RemoveStaleTemporaries(DataDir());
    for (const std::wstring& base : bases) {
        for (const std::wstring& name : ListSubFolders(base)) {
            if (starting)
                RemoveStaleTemporaries(base + name + L"\\");
            if (is_open && is_open(name))
                continue;
            // The same name in two groups is opened once.
            if (listed.count(name))
                continue;
            const std::wstring path = RecordPath(base, name);
            // A record that cannot be read opens with default values; a folder without one goes.
            CXmlDoc doc;
            // A record that exists but does not parse still gives a StoredNote with id 0 and no
            // document, so the note opens with defaults.
            const bool well_formed = doc.Load(path);
            if (!well_formed && !PathExists(path)) {
                DeleteTree(base + name + L"\\");
                continue;
            }
            StoredNote note{name, base, 0};
            doc.Rewind();
            if (well_formed && doc.FindNext(NoteKey::kNoteRoot) && doc.Into()) {
                int hidden = 0;
                doc.GetChildInt(NoteKey::kId, note.id);
                // Ids are collected before the hidden check, so hidden notes' ids are included.
                if (stored_ids && note.id != 0)
                    stored_ids->push_back(note.id);
                doc.Rewind();
                // A hidden note is skipped before its name enters `listed`, so the same name in a
                // later folder can still be listed.
                if (doc.GetChildInt(NoteKey::kIsHide, hidden) && hidden != 0)
                    continue;
                note.has_rect = ReadNoteEdges(doc, note.rect);
                // The parsed document travels with the note, so the file need not be loaded again.
                note.record = std::make_shared<CXmlDoc>(std::move(doc));
            }
            listed.insert(name);
            notes.push_back(std::move(note));
        }
    }
    return notes;
}

namespace {

// A note folder that was copied elsewhere leaves in one step: renamed out of the way first, so that
// a failure half way through its deletion leaves a folder without a record of its name, which the
// next listing removes, and never half a note in its place.
bool RetireFolder(const std::wstring& folder) {
    // The folder ends with a backslash, which is dropped to get the folder's own path; for
    // example, "B\n\" gives "B\n" plus kRetiredSuffix.
    const std::wstring plain = folder.substr(0, folder.size() - 1);
    const std::wstring retired = plain + kRetiredSuffix;
    // A retired folder left by an earlier try is removed first, so the rename has a free target.
    if (FolderExists(retired))
        DeleteTree(retired + L"\\");
    if (!Fs::Move(plain, retired, 0))
        return false;
    DeleteTree(retired + L"\\");
    return true;
}

} // namespace

bool MoveNoteFolder(const std::wstring& from, const std::wstring& to) {
    // Checks before the copy whether the target was already there, so a failure removes only a
    // target this call created.
    const bool existed = FolderExists(to.substr(0, to.size() - 1));
    // A half copy, or a whole one whose source stays, would show the note twice.
    if (!EnsureFolder(to) || !CopyTree(from, to, true) || !RetireFolder(from)) {
        if (!existed)
            DeleteTree(to);
        return false;
    }
    return true;
}

int NoteStore::RowOf(const std::wstring& group) const {
    int row = groups_.IndexOf(group);
    // A group not in the list falls back to the selected row.
    return row >= 0 ? row : groups_.Selected();
}

void NoteStore::ShowNotes(const std::wstring& current, const std::vector<std::wstring>& names) {
    const std::wstring base = FolderOf(current);
    bool changed = false;
    for (const std::wstring& name : names) {
        const NoteRecord record(RecordPath(base, name), layout_.root);
        // A note without a record is skipped, so that the write below never creates one.
        if (!record.Exists())
            continue;
        int hidden = 0;
        // ishide is set to 0 for each note that has a record, but messages go out only when at
        // least one note was hidden.
        if (record.ReadInt(NoteKey::kIsHide, hidden) && hidden != 0)
            changed = true;
        record.WriteInt(NoteKey::kIsHide, 0);
    }
    if (changed) {
        events_.PostShowGroup(RowOf(current));
        events_.PostReloadNotes();
    }
}

void NoteStore::HideNotes(const std::wstring& current, const std::vector<std::wstring>& names) {
    bool any = false;
    for (const std::wstring& name : names) {
        // Only notes that have an open window are hidden, through that window; a zero id counts as
        // not open.
        if (int id = events_.FindOpenNote(name)) {
            events_.PostHideNote(id);
            any = true;
        }
    }
    if (any) {
        events_.PostShowGroup(RowOf(current));
        events_.PostReloadNotes();
    }
}

void NoteStore::DeleteNotes(const std::wstring& current, const std::vector<std::wstring>& names) {
    if (current == RecycleBinName) {
        // The only way a single note is erased for good.
        const std::wstring bin = layout_.recycle_dir();
        for (const std::wstring& name : names)
            if (!name.empty())
                DeleteTree(bin + name + L"\\");
    } else {
        // Open windows are told before their folders move, as DeleteGroup does.
        events_.SendNotesDeleted(NoteNameSet(names.begin(), names.end()));
        const std::wstring base = FolderOf(current), bin = layout_.recycle_dir();
        for (const std::wstring& name : names) {
            const std::wstring source = base + name + L"\\";
            // An empty name would make the source the group folder itself, so it is skipped.
            if (!name.empty() && FolderExists(base + name))
                MoveNoteFolder(source, bin + name + L"\\");
        }
    }
    events_.PostShowGroup(RowOf(current));
}

void NoteStore::RestoreNotes(const std::vector<std::wstring>& names) {
    const std::wstring bin = layout_.recycle_dir();
    bool group_added = false;
    for (const std::wstring& name : names) {
        const NoteRecord record(RecordPath(bin, name), layout_.root);
        // An empty name would point at the bin folder itself, so it is skipped.
        if (name.empty() || !PathExists(record.Path()))
            continue;
        std::wstring group;
        record.ReadText(NoteKey::kGroup, group);
        std::wstring target_base = layout_.default_dir();
        // A group that is not a plain name, e.g. "..\x", restores to the default folder instead.
        if (!IsDefaultGroup(group) && IsPlainGroupName(group)) {
            // A group missing from the list gets a row now, and the list is rebuilt once after the
            // loop.
            if (groups_.IndexOf(group) < 0) {
                groups_.AddRow(group);
                group_added = true;
            }
            target_base = layout_.groups_dir() + group + L"\\";
        }
        if (!EnsureFolder(target_base))
            continue;
        MoveNoteFolder(bin + name + L"\\", target_base + name + L"\\");
    }
    if (group_added)
        RebuildGroupList();
    // The bin's row is shown again, since restored notes left it.
    events_.PostShowGroup(RowOf(RecycleBinName));
    events_.PostReloadNotes();
}

bool NoteStore::MoveNotesToGroup(const std::wstring& current, const std::vector<std::wstring>& names,
                                 const std::wstring& target) {
    const std::wstring source_base = FolderOf(current);
    // Any default name, whether empty or the system group, maps to the default folder.
    const std::wstring target_base =
        IsDefaultGroup(target) ? layout_.default_dir() : layout_.groups_dir() + target + L"\\";
    // A move within the same folder has nothing to do and counts as success.
    if (source_base == target_base)
        return true;
    if (!EnsureFolder(target_base))
        return false;
    // The default group is written as an empty group, as records keep it.
    const std::wstring target_group = IsDefaultGroup(target) ? std::wstring() : target;
    bool all = true;
    for (const std::wstring& name : names) {
        if (name.empty() || !FolderExists(source_base + name))
            continue;
        const std::wstring from = source_base + name + L"\\", to = target_base + name + L"\\";
        // Notes the target already held before the copy are never deleted on failure.
        const bool existed = FolderExists(target_base + name);
        if (!EnsureFolder(to) || !CopyTree(from, to, true)) {
            if (!existed)
                DeleteTree(to);
            // The note stays where it was, whole; an open window goes on saving there.
            all = false;
            continue;
        }
        const NoteRecord record(RecordPath(target_base, name), layout_.root);
        // The group key is rewritten only when the copied record exists. If that write or retiring
        // the source fails, a new copy is removed and the source stays whole.
        if ((record.Exists() && !record.WriteText(NoteKey::kGroup, target_group)) || !RetireFolder(from)) {
            if (!existed)
                DeleteTree(to);
            all = false;
            continue;
        }
        // Only now: the window's record writes (its "dir" first) land in the moved folder.
        if (events_.FindOpenNote(name) != 0)
            events_.SetBaseFolder(name, target_base);
    }
    // Moving out of the bin reloads notes, as the moved ones may now be opened.
    if (current == RecycleBinName)
        events_.PostReloadNotes();
    return all;
}

bool NoteStore::ValidateGroupName(std::wstring& name, const std::wstring& base) {
    // Trims spaces at both ends, e.g. "  Work  " gives "Work", and a name of only spaces becomes
    // empty.
    const size_t first = name.find_first_not_of(L' ');
    name = first == std::wstring::npos ? std::wstring()
                                       : name.substr(first, name.find_last_not_of(L' ') - first + 1);
    const std::wstring folder = base.empty() ? layout_.groups_dir() : base;
    // An empty name makes the path the groups folder itself, so it reports as already existing
    // whenever that folder is there.
    if (PathExists(folder + name)) {
        events_.ShowMessage(kMsgGroupExists);
        return false;
    }
    if (name == SystemGroupName || name == RecycleBinName) {
        events_.ShowMessage(kMsgGroupReserved);
        return false;
    }
    // A separator would make a folder inside another group; Windows drops a trailing dot.
    if (name.empty() || name.find_first_of(L"\\/") != std::wstring::npos || name.back() == L'.' ||
        !Fs::CreateFolder(folder + name)) {
        // On success the group's folder has been created by the check above.
        events_.ShowMessage(kMsgGroupInvalid);
        return false;
    }
    return true;
}

void NoteStore::DeleteGroup(const std::wstring& group) {
    if (IsDefaultGroup(group) || group == RecycleBinName)
        return;
    const std::wstring folder = layout_.groups_dir() + group + L"\\", bin = layout_.recycle_dir();
    const std::vector<std::wstring> names = ListSubFolders(folder);
    // The open notes of the group close (and go to the bin) first: a note still open after its
    // folder moved would write a stub folder back into the group.
    events_.SendNotesDeleted(NoteNameSet(names.begin(), names.end()));
    // Note by note, so that a note that could not be copied stays in its group.
    for (const std::wstring& name : ListEntries(folder)) {
        const std::wstring from = folder + name;
        if (FolderExists(from)) {
            MoveNoteFolder(from + L"\\", bin + name + L"\\");
        } else if (Fs::Copy(from, bin + name, true)) {
            Fs::Delete(from);
        }
    }
    // Removed only when empty.
    Fs::RemoveFolder(layout_.groups_dir() + group);
    RebuildGroupList();
    // After the rebuild, the first row is selected and shown.
    groups_.Select(0);
    events_.PostShowGroup(0);
    events_.ForgetColumnMode(group);
}

void NoteStore::DeleteGroupAndMove(const std::wstring& group, const std::wstring& target) {
    if (IsDefaultGroup(group) || group == RecycleBinName)
        return;
    // Notes that could not be moved keep their group: the user asked for them to move, not to go
    // to the bin.
    if (!MoveNotesToGroup(group, ListSubFolders(layout_.groups_dir() + group + L"\\"), target)) {
        events_.ShowMessage(kMsgNotAllMoved);
        RebuildGroupList();
        return;
    }
    // Every note has moved, so DeleteGroup finds no note folder to send to the bin. It still
    // selects row 0, which the SelectName below replaces.
    DeleteGroup(group);
    RebuildGroupList();
    groups_.SelectName(IsDefaultGroup(target) ? std::wstring(SystemGroupName) : target);
    events_.PostShowGroup(groups_.Selected());
}

bool NoteStore::RenameGroup(const std::wstring& from, const std::wstring& to) {
    if (IsDefaultGroup(from) || from == RecycleBinName || from == to)
        return false;
    const bool all = MoveNotesToGroup(from, ListSubFolders(layout_.groups_dir() + from + L"\\"), to);
    // The column mode follows the new name even when some notes stay under the old one.
    events_.RenameColumnMode(from, to);
    // Notes that could not be moved keep the old group.
    const bool removed = all && DeleteTree(layout_.groups_dir() + from + L"\\");
    RebuildGroupList();
    groups_.SelectName(to);
    events_.PostShowGroup(groups_.Selected());
    return removed;
}

void NoteStore::EmptyRecycleBin() {
    const std::wstring bin = layout_.recycle_dir();
    DeleteTree(bin);
    // The bin is recreated empty, so later deletions have a folder to move into.
    EnsureFolder(bin);
    events_.ClearNoteList();
}

void NoteStore::RebuildGroupList() {
    groups_.Rebuild();
}
