/*
 * Runs the note store's operations over template folders by giving NoteStore the template layout.
 * Its events go through the PageStoreEvents part of the same object. Listed rows are always shown,
 * with no preview. AddTemplate builds a new template from a picture file.
 */
#include "store/TemplateStore.h"

#include "base/fs/FileSystem.h"

#include <windows.h>

#include "base/AppPaths.h"
#include "base/DirUtils.h"
#include "base/UniqueStamp.h"
#include "store/NoteTemplate.h"

namespace {

// Takes the text after the last "\" or "/", or the whole path if it has neither. For example,
// "C:\a\sea.png" gives "sea.png".
std::wstring FileNameOf(const std::wstring& path) {
    const size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

} // namespace

StoreLayout TemplateLayout() {
    return {&TplsDir, &GroupTplsDir, &TplRecycleDir, kTemplateRoot};
}

std::vector<NoteSummary> LoadTemplateList(const std::wstring& folder) {
    std::vector<NoteSummary> rows = LoadSummaryList(folder, kTemplateRoot);
    for (NoteSummary& row : rows) {
        row.hidden = 0;
        row.preview.clear();
        row.state = kNoteStateShown;
    }
    return rows;
}

TemplateStore::TemplateStore(StoreEvents& page, GroupList& groups)
    : PageStoreEvents(page), NoteStore(static_cast<PageStoreEvents&>(*this), groups, TemplateLayout()) {}

bool TemplateStore::AddTemplate(const std::wstring& group, const std::wstring& picture_path,
                                std::wstring& name) {
    // The stamp is both the folder name and the record's file name.
    name = MakeUniqueStamp(1);
    const bool default_group = group.empty() || group == SystemGroupName;
    const std::wstring folder = TemplateFolderFor(group, name);
    if (folder.empty())
        return false;
    // The picture is renamed to the prefix, the stamp, "_" and its original file name.
    const std::wstring picture = kTemplatePicturePrefix + name + L"_" + FileNameOf(picture_path);
    // A template without its picture would be an empty card: the folder goes again.
    if (!Fs::Copy(picture_path, folder + picture, true)) {
        DeleteTree(folder);
        return false;
    }
    // A new template is a kNewTemplateSide square at the origin. The default group is written as
    // an empty "group".
    const TemplateFields fields{true,
                                {},
                                {0, 0, kNewTemplateSide, kNewTemplateSide},
                                picture,
                                default_group ? std::wstring() : group};
    if (WriteTemplateFile(folder + name + L".xml", fields))
        return true;
    // A failed record write also removes the folder and the copied picture.
    DeleteTree(folder);
    return false;
}
