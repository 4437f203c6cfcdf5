/*
 * Creates and applies templates. A note's rectangle and background picture can be saved as a
 * template record with its picture copied beside it, and a template's size and picture can be
 * given to a note. Shipped template folders are copied into TplsDir. Pictures are copied only
 * through CopyKeepingExisting, which leaves any file of the same name untouched. When saving
 * fails, a template folder made by that call is deleted. ApplyTemplate writes nothing to the note
 * until the picture is in place, and then writes once.
 */
#include "store/NoteTemplate.h"

#include "base/fs/FileSystem.h"

#include <windows.h>

#include <algorithm>

#include "base/AppPaths.h"
#include "base/DirUtils.h"
#include "base/xml/CXmlDoc.h"

namespace {

// Copies a picture unless the target already has a file of that name; false when it is not there
// afterwards.
bool CopyKeepingExisting(const std::wstring& from, const std::wstring& to) {
    // An existing target counts as success with no copy, so a picture already there is never
    // overwritten.
    if (GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
    // An ERROR_FILE_EXISTS from the copy is also taken as the picture being present.
    return Fs::Copy(from, to, false) || GetLastError() == ERROR_FILE_EXISTS;
}

} // namespace

std::wstring TemplateFolderFor(const std::wstring& group, const std::wstring& name) {
    if (group.empty() || group == SystemGroupName)
        return TplFolder(name);
    return GroupTplFolder(group, name);
}

bool WriteTemplateFile(const std::wstring& path, const TemplateFields& fields) {
    // The record is loaded from path for editing, and its TplItem root is created if missing. Into
    // steps inside the root, so every key below is written as its child.
    CXmlDoc doc;
    if (!doc.LoadForEdit(path))
        return false;
    doc.Rewind();
    if (!doc.EnsureChild(kTemplateRoot) || !doc.Into())
        return false;
    if (fields.with_name) {
        doc.SetChildText(kTemplateNameKey, fields.tpl_name);
        doc.Rewind();
    }
    doc.SetChildInt(NoteKey::kLeft, fields.rect.left);
    doc.SetChildInt(NoteKey::kTop, fields.rect.top);
    doc.SetChildInt(NoteKey::kRight, fields.rect.right);
    doc.SetChildInt(NoteKey::kBottom, fields.rect.bottom);
    doc.Rewind();
    doc.SetChildText(NoteKey::kBkImage, fields.bkimage);
    doc.Rewind();
    doc.SetChildText(NoteKey::kGroup, fields.group);
    doc.Rewind();
    // The "datetime" is always the current time, so saving over a template replaces its old date.
    doc.SetChildText(NoteKey::kDateTime, NoteTimeNow());
    return doc.Save(path);
}

bool SaveNoteAsTemplate(const std::wstring& note_folder, const std::wstring& note_name,
                        const std::wstring& group, const std::wstring& tpl_name, bool* write_failed) {
    if (write_failed)
        *write_failed = false;
    const NoteRecord note = NoteRecord::ForNote(note_folder, note_name);
    NoteRect rect;
    std::wstring bkimage;
    // If either the rectangle or "bkimage" is missing, the function returns false with
    // write_failed still false, which the caller can tell apart from a failed write.
    if (!note.ReadRect(rect) || !note.ReadText(NoteKey::kBkImage, bkimage))
        return false;
    const bool default_group = group.empty() || group == SystemGroupName;
    // This is checked before TemplateFolderFor, so a rollback deletes only a folder this call
    // created and never an existing template being saved over.
    const bool existed =
        FolderExists((default_group ? TplsDir() : GroupTplsDir() + group + L"\\") + tpl_name);
    const std::wstring folder = TemplateFolderFor(group, tpl_name);
    // A template without its picture would show grey: both arrive, or a new template goes again.
    if (folder.empty() ||
        (IsPlainFileName(bkimage) && !CopyKeepingExisting(note_folder + bkimage, folder + bkimage)) ||
        !WriteTemplateFile(folder + tpl_name + L".xml", {false, {}, rect, bkimage, group})) {
        // If the folder was empty, there was nothing created to delete.
        if (!existed && !folder.empty())
            DeleteTree(folder);
        if (write_failed)
            *write_failed = true;
        return false;
    }
    return true;
}

bool ApplyTemplate(const std::wstring& tpl_folder, const std::wstring& tpl_name,
                   const std::wstring& note_folder, const std::wstring& note_name, int note_id,
                   const NoteRect& current, AppliedTemplate& out) {
    // Resetting out first means a false return reports nothing as written.
    out = AppliedTemplate{};
    const NoteRecord tpl(tpl_folder + tpl_name + L".xml", kTemplateRoot);
    if (!tpl.Exists())
        return false;
    const NoteRecord note = NoteRecord::ForNote(note_folder, note_name, note_id);
    // The picture is in place first, and the size and picture are written in one save: a failing
    // disk leaves the note as it was, never half made over.
    std::vector<RecordValue> values;
    NoteRect size, rect;
    const bool sized = tpl.ReadRect(size);
    if (sized) {
        // Kept to what a note can be, as the cards are: a damaged size makes no giant or empty note.
        const int width = std::clamp(size.Width(), 1, kMaxTemplateSide);
        const int height = std::clamp(size.Height(), 1, kMaxTemplateSide);
        // Only the size comes from the template. The note keeps its current left and top, so with
        // current (100,50) and size 300×200 the result is (100,50,400,250).
        rect = {current.left, current.top, current.left + width, current.top + height};
        values.insert(values.end(), {{NoteKey::kLeft, rect.left},
                                     {NoteKey::kTop, rect.top},
                                     {NoteKey::kRight, rect.right},
                                     {NoteKey::kBottom, rect.bottom}});
    }
    std::wstring bkimage;
    // A "bkimage" that is not a plain file name is neither copied nor written, and is cleared so
    // out reports no new background.
    if (tpl.ReadText(NoteKey::kBkImage, bkimage) && IsPlainFileName(bkimage)) {
        if (!CopyKeepingExisting(tpl_folder + bkimage, note_folder + bkimage))
            return false;
        values.push_back({NoteKey::kBkImage, bkimage});
    } else {
        bkimage.clear();
    }
    // A template with neither size nor picture returns true and leaves out empty.
    if (values.empty())
        return true;
    if (!note.WriteValues(values))
        return false;
    out.resized = sized;
    out.rect = rect;
    out.bkimage = bkimage;
    return true;
}

bool InstallShippedTemplates(const std::wstring& shipped) {
    bool ok = true;
    for (const std::wstring& name : ListEntries(shipped)) {
        // Entries that are not folders, and names already in TplsDir, are skipped.
        if (!FolderExists(shipped + name) || FolderExists(TplsDir() + name))
            continue;
        const std::wstring to = TplFolder(name);
        // ok comes last in the expression so that one failure does not stop later folders from
        // being copied.
        ok = !to.empty() && CopyTree(shipped + name + L"\\", to, false) && ok;
    }
    return ok;
}
