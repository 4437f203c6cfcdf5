/*
 * The templates page built on MxMiPage. A static table gives the base class the tool buttons with
 * their placement for each kind of group, the hint label, the refusals for commands that need
 * chosen cards, the settings keys, the delete question and the move-menu base command. The
 * constructor hands that table and the template groups folder to the base. Only the add-template
 * command is handled here. It asks for a picture file, has the store copy it into the current
 * group, then rebuilds the card list.
 */
#include "manager/MxMiTpl.h"

#include "base/AppPaths.h"
#include "manager/MxMiItemMenu.h"
#include "note/MerlaItem.h"
#include "note/PictureChoice.h"

namespace {

// Zero width hides a button. With it, rename and delete group appear only for user groups, while
// emptying the bin and restoring appear only in the recycle bin.
constexpr MxMiPage::ToolPlace kHidden{false, 0, 0};

const MxMiPage::ToolEntry kTools[] = {
    {L"新建分组", MxMiCmd::kNewGroup, L"add.png", {false, 7, 90}, {false, 7, 90}, {false, 7, 90}},
    {L"重命名", MxMiCmd::kRename, L"rename.png", kHidden, {false, 97, 90}, kHidden},
    {L"删除分组", MxMiCmd::kDeleteGroup, L"delete.png", kHidden, {false, 187, 90}, kHidden},
    {L"清空回收站", MxMiCmd::kEmptyBin, L"recycle.png", kHidden, kHidden, {true, 497, 100}},
    {L"恢复模板", MxMiCmd::kRestore, L"recovery.png", kHidden, kHidden, {true, 397, 90}},
    {L"全选", MxMiCmd::kSelectAll, L"selectall.png", {true, 397, 60}, {true, 397, 60}, {true, 307, 60}},
    {L"反选", MxMiCmd::kInvert, L"reversesel.png", {true, 337, 60}, {true, 337, 60}, {true, 247, 60}},
    {L"移动至-->", MxMiCmd::kMoveTo, L"moveto.png", {true, 277, 90}, {true, 277, 90}, {true, 187, 90}},
    {L"添加模板", MxMiTplCmd::kAddTemplate, L"add.png", {true, 187, 90}, {true, 187, 90}, kHidden},
    {L"删除模板",
     MxMiTplCmd::kDeleteTemplates,
     L"delete.png",
     {true, 97, 90},
     {true, 97, 90},
     {true, 97, 90}},
};

// The hint stands 557 units left of the right edge and is 160 wide. It is used for system and user
// groups and is hidden in the recycle bin.
constexpr MxMiPage::ToolPlace kHintPlace{true, 557, 160};

constexpr MxMiPage::Refusal kRefusals[] = {
    {MxMiTplCmd::kDeleteTemplates, L"请选择要删除的模板！"},
    {MxMiCmd::kMoveTo, L"请选择要移动的模板！"},
    {MxMiCmd::kRestore, L"请选择要恢复的模板！"},
};

// The base class keeps a reference to this table, and it stays valid because the table lives at
// namespace scope for the whole run.
const MxMiPage::PageTable kTemplatesPage = {
    L"tpllastsel",
    L"tpltab",
    {MxMiTpl::kColumnTabId, L"tab标签"},
    0,
    {MxMiTpl::kCardListId, L"模板管理列表"},
    kTools,
    std::size(kTools),
    {L"双击模板，修改图片和大小", MxMiTpl::kHintId, nullptr, kHintPlace, kHintPlace, kHidden},
    kRefusals,
    std::size(kRefusals),
    MxMiTplCmd::kDeleteTemplates,
    L"确定要删选择的模板吗？",
    NoteCmd::kTemplateToDefaultGroup,
};

} // namespace

MxMiTpl::MxMiTpl() : MxMiPage(kTemplatesPage, GroupTplsDir()) {
    SetObjectName(L"MxMiTpl");
}

MxMiTpl::~MxMiTpl() = default;

void MxMiTpl::RunPageCommand(int command) {
    if (command == MxMiTplCmd::kAddTemplate)
        AddTemplate();
}

// The dialog is owned by the top-level window. When the user chooses no file, nothing happens.
void MxMiTpl::AddTemplate() {
    std::wstring path;
    if (AskPictureFile(GetAncestor(handle_, GA_ROOT), path))
        AddTemplateFrom(path);
}

// The list is cleared, read again from the group folder and laid out, so the new template appears
// among the cards. A failed copy tells kCopyFailed and leaves the list as it was.
bool MxMiTpl::AddTemplateFrom(const std::wstring& picture_path) {
    // The recycle bin takes no new templates.
    if (CurrentGroup() == RecycleBinName)
        return false;
    std::wstring name;
    if (!store_.AddTemplate(CurrentGroup(), picture_path, name)) {
        Tell(kCopyFailed);
        return false;
    }
    cards_.Clear();
    cards_.Reload();
    cards_.LayoutCards();
    return true;
}
