/*
 * Builds a menu of the subfolders of groups_dir_ plus a default-group entry, and lists the folders
 * afresh on every Build. The default entry uses base_command_ and folder i uses base_command_ + 1
 * + i. A folder named like excluded_ is skipped, compared without regard to case.
 */
#include "toolkit/MxMiMenuMoveToSub.h"

#include "base/DirUtils.h"

#include <cwchar>

MxMiMenuMoveToSub::MxMiMenuMoveToSub(std::wstring groups_dir, int base_command)
    : MerlaItemMenu({}, kMinWidth), groups_dir_(std::move(groups_dir)), base_command_(base_command) {
    SetObjectName(L"MxMiMenuMoveToSub");
}

std::vector<std::wstring> MxMiMenuMoveToSub::ListGroups(const std::wstring& groups_dir,
                                                        const std::wstring& excluded) {
    std::vector<std::wstring> groups;
    // Only entries that are folders count; an empty excluded name excludes nothing.
    for (std::wstring& name : ListEntries(groups_dir)) {
        if (FolderExists(groups_dir + name) &&
            (excluded.empty() || _wcsicmp(name.c_str(), excluded.c_str()) != 0))
            groups.push_back(std::move(name));
    }
    return groups;
}

bool MxMiMenuMoveToSub::Build(int id, const std::wstring& caption, HWND owner) {
    groups_ = ListGroups(groups_dir_, excluded_);
    // Commands beyond the range would run into the next command block.
    if (groups_.size() > static_cast<size_t>(kMaxGroups))
        groups_.resize(kMaxGroups);
    entries_.clear();
    // default_first_ puts the default entry either at the top or at the bottom of the folder list.
    if (default_first_)
        entries_.push_back({base_command_, kDefaultGroupText, {}});
    for (size_t i = 0; i < groups_.size(); ++i)
        entries_.push_back({base_command_ + 1 + static_cast<int>(i), groups_[i], {}});
    if (!default_first_)
        entries_.push_back({base_command_, kDefaultGroupText, {}});
    return MerlaItemMenu::Build(id, caption, owner);
}
