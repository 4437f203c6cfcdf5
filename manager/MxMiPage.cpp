/*
 * Runs a manager page made of a group list on the left, a column-mode tab above a card list, and a
 * tool row along the bottom. Its tools, hint, refusals, and delete and move commands come from a
 * PageTable. The last selected group and each group's column mode are read from the settings XML
 * under sysconfig/manager, and written back on destroy and whenever a group's mode is forgotten.
 * Button clicks go through RunCommand, and deletions are posted as a confirm command. pending_
 * records whether a later move-menu pick moves the selected notes or deletes the current group and
 * moves its notes. Subclasses add controls in CreateExtras and OnOpened and handle further
 * commands in RunPageCommand.
 */
#include "manager/MxMiPage.h"

#include "base/AppPaths.h"
#include "base/SysConfig.h"
#include "manager/MerlaNewNameGroup.h"
#include "manager/MxMiItemMenu.h"
#include "note/MerlaItem.h"
#include "base/xml/CXmlDoc.h"
#include "toolkit/MerlaMessageBox.h"

#include <algorithm>
#include <cwchar>

namespace {

constexpr wchar_t kSysConfigRoot[] = L"sysconfig";
constexpr wchar_t kManagerKey[] = L"manager";
constexpr wchar_t kItemKey[] = L"item";
constexpr wchar_t kTabAttr[] = L"tab";

constexpr wchar_t kEmptyBinQuestion[] = L"确定要清空回收站吗？";
constexpr wchar_t kDeleteGroupQuestion[] = L"确定要删选择的分组吗？";

// When set, Ask calls it with the top-level window instead of showing the message box.
MxMiPage::AskFn g_ask_hook = nullptr;

// Only ForgetColumnMode matches group names ignoring case; RememberedMode and RememberMode compare
// them exactly.
bool SameNoCase(const std::wstring& a, const std::wstring& b) {
    return _wcsicmp(a.c_str(), b.c_str()) == 0;
}

} // namespace

void MxMiPage::SetMessageBoxHook(AskFn fn) {
    g_ask_hook = fn;
}

MxMiPage::MxMiPage(const PageTable& table, std::wstring groups_dir)
    : rows_(std::move(groups_dir)), table_(table) {}

MxMiPage::~MxMiPage() = default;

std::wstring MxMiPage::SettingsPath() {
    return SysConfigPath();
}

// Returns the button chosen, which callers compare with kMbOk; the box is owned by the top-level
// window.
int MxMiPage::Ask(const std::wstring& text, int flags) {
    HWND top = GetAncestor(handle_, GA_ROOT);
    if (g_ask_hook)
        return g_ask_hook(top, text, flags);
    return ShowMessageBox(top, text, flags);
}

void MxMiPage::Tell(const std::wstring& text) {
    Ask(text, kMbOk);
}

void MxMiPage::CreateExtras(int, int) {}

void MxMiPage::OnOpened() {}

void MxMiPage::RunPageCommand(int) {}

// ---------------------------------------------------------------------------------------------
// Opening and state

bool MxMiPage::OnCreate() {
    const bool ok = LWnd::OnCreate();
    LWndBatch batch(*this);
    // Children are created in 96-DPI units here; OnSize later places them in pixels.
    const RECT rc = ClientRectUnits();
    const int W = rc.right, H = rc.bottom;
    // The list is given its rows before it is created and before the store fills them.
    group_list_.SetRows(&rows_);
    group_list_.Create(kGroupListId, L"分组显示列表", 0, WS_CHILD | WS_VISIBLE, 0, 0, kGroupListWidth,
                       H - kToolRowHeight, handle_);
    PageStore().RebuildGroupList();
    // A width of zero in the table makes the column tab fill everything right of the group list,
    // and OnSize keeps it filling.
    const int tab_width = table_.column_tab_width > 0 ? table_.column_tab_width : W - kGroupListWidth;
    column_tab_.Create(table_.column_tab.id, table_.column_tab.text, 0, WS_CHILD | WS_VISIBLE,
                       kGroupListWidth, 0, std::max(1, tab_width), kTabHeight, handle_);
    column_tab_.AddItem(kByDay);
    column_tab_.AddItem(kNoColumns);
    CreateExtras(W, H);
    PageCards().Create(table_.cards.id, table_.cards.text, 0, WS_CHILD | WS_VISIBLE, kGroupListWidth,
                       kTabHeight, std::max(1, W - kGroupListWidth),
                       std::max(1, H - kToolRowHeight - kTabHeight), handle_);
    // The read ahead of the first group has just read it; nothing writes it in between.
    if (!state_read_ahead_)
        LoadState();
    // The flag is cleared here so that any later creation reads the file itself unless
    // ReadAheadFirstGroup runs again first.
    state_read_ahead_ = false;
    column_tab_.Subscribe(MxMiTab::kTabChanged, handle_);
    group_list_.Subscribe(MSG_MGR_SHOW_GROUP, handle_);
    group_list_.Subscribe(MxMiGroupList::kContextMenu, handle_);
    // Buttons are created without WS_VISIBLE at x 0, and LayoutToolButtons then places and shows
    // them for the group's kind. A button that fails to create is left out of tools_.
    for (size_t i = 0; i < table_.tool_count; ++i) {
        const ToolEntry& t = table_.tools[i];
        auto bt = std::make_unique<MerlaBt>(t.picture, t.text);
        if (bt->Create(t.command, t.text, 0, WS_CHILD, 0, H - kToolTop, t.system.width, kToolHeight, handle_))
            tools_.push_back(std::move(bt));
    }
    hint_.SetColor(kHintColor);
    hint_.Create(table_.hint.command, table_.hint.text, 0, WS_CHILD, 0, H - kToolTop,
                 table_.hint.system.width, kToolHeight, handle_);
    OnOpened();
    // Falls back to the first row when no group was saved or the saved one is no longer listed.
    if (!rows_.SelectName(last_sel_))
        rows_.Select(0);
    group_list_.RowsChanged();
    // At once rather than posted: the group is read before the window first reaches the screen, which
    // then shows it drawn once, with its cards, instead of empty and again.
    ShowGroup(rows_.Selected());
    // A read ahead that ShowGroup's reload did not take, for example one of a folder no longer
    // shown, is discarded.
    PageCards().DropReadAhead();
    return ok;
}

void MxMiPage::ReadAheadFirstGroup() {
    // Reads the settings early so the last group's folder is known; OnCreate sees
    // state_read_ahead_ and skips its own read.
    LoadState();
    state_read_ahead_ = true;
    if (!last_sel_.empty())
        PageCards().ReadAhead(PageStore().FolderOf(last_sel_));
}

void MxMiPage::LoadState() {
    // Cleared first, so a missing or unreadable file, or one without the manager element, leaves
    // no remembered group and no modes.
    last_sel_.clear();
    modes_.clear();
    CXmlDoc doc;
    if (!doc.Load(SysConfigPath()) || !doc.FindNext(kSysConfigRoot) || !doc.Into() ||
        !doc.FindNext(kManagerKey) || !doc.Into())
        return;
    // The last group is the text of the table's last_sel_key child of the manager element.
    doc.GetChildText(table_.last_sel_key, last_sel_);
    doc.Rewind();
    if (!doc.FindNext(table_.group_tab_key) || !doc.Into())
        return;
    // Each item holds a group name as its text and that group's mode in the tab attribute, kept in
    // file order.
    while (doc.FindNext(kItemKey))
        modes_.emplace_back(doc.GetText(), doc.GetAttr(kTabAttr));
}

void MxMiPage::SaveState() {
    CXmlDoc doc;
    if (!OpenSettingsFile(doc, SysConfigPath(), kSysConfigRoot, 0) || !doc.Into() ||
        !doc.EnsureChild(kManagerKey) || !doc.Into())
        return;
    doc.SetChildText(table_.last_sel_key, CurrentGroup());
    doc.Rewind();
    if (!doc.EnsureChild(table_.group_tab_key) || !doc.Into())
        return;
    // Over the existing items in order, then new ones; surplus items go.
    size_t i = 0;
    // Example: with three items in the file and two modes, the first two items are overwritten and
    // the third is removed; with four modes, three are overwritten and one is appended after the
    // loop.
    while (doc.FindNext(kItemKey)) {
        if (i < modes_.size()) {
            doc.SetText(modes_[i].first);
            doc.SetAttr(kTabAttr, modes_[i].second);
            ++i;
        } else {
            doc.RemoveCurrent();
        }
    }
    for (; i < modes_.size(); ++i) {
        doc.AddNext(kItemKey, modes_[i].first);
        doc.SetAttr(kTabAttr, modes_[i].second);
    }
    doc.Save(SysConfigPath());
}

void MxMiPage::OnDestroy() {
    // Settings are written when the page closes, before the base handler runs.
    SaveState();
    LWnd::OnDestroy();
}

// An empty result means no mode was remembered, and ShowGroup then uses kNoColumns.
std::wstring MxMiPage::RememberedMode(const std::wstring& group) const {
    for (const auto& m : modes_) {
        if (m.first == group)
            return m.second;
    }
    return {};
}

// Updates in place so the group keeps its position among the saved items; a new group is added at
// the end.
void MxMiPage::RememberMode(const std::wstring& group, const std::wstring& text) {
    for (auto& m : modes_) {
        if (m.first == group) {
            m.second = text;
            return;
        }
    }
    modes_.emplace_back(group, text);
}

void MxMiPage::ForgetColumnMode(const std::wstring& group) {
    // Removes every entry for the group, ignoring case.
    modes_.erase(std::remove_if(modes_.begin(), modes_.end(),
                                [&](const auto& m) { return SameNoCase(m.first, group); }),
                 modes_.end());
    // A deleted or renamed group's mode leaves the file at once.
    SaveState();
}

void MxMiPage::RenameColumnMode(const std::wstring& from, const std::wstring& to) {
    // Read before forgetting: the card list's present mode moves to the new name, or kNoColumns
    // when it has none.
    const std::wstring mode = PageCards().ColumnModeText();
    ForgetColumnMode(from);
    RememberMode(to, mode.empty() ? std::wstring(kNoColumns) : mode);
}

// ---------------------------------------------------------------------------------------------
// Store events

void MxMiPage::PostShowGroup(int group_row) {
    // Posted, so the group is shown only after the current message has been handled.
    PostMessageW(handle_, MSG_MGR_SHOW_GROUP, 0, group_row);
}

void MxMiPage::ShowMessage(const std::wstring& text) {
    Tell(text);
}

void MxMiPage::ClearNoteList() {
    PageCards().Clear();
    // Laid out after clearing so the empty list repaints and its scroll ranges shrink.
    PageCards().LayoutCards();
}

// ---------------------------------------------------------------------------------------------
// Groups, tabs and cards

MxMiPage::GroupKind MxMiPage::KindOf(const std::wstring& group) {
    if (group == RecycleBinName)
        return GroupKind::kRecycleBin;
    // An empty name and the system group's name both count as system; every other name except the
    // recycle bin's is a user group.
    if (group.empty() || group == SystemGroupName)
        return GroupKind::kSystem;
    return GroupKind::kUser;
}

void MxMiPage::ShowGroup(int row) {
    // Rows out of range, including -1, are ignored.
    if (row < 0 || row >= static_cast<int>(rows_.Rows().size()))
        return;
    LWndBatch batch(*this);
    rows_.Select(row);
    group_list_.RowsChanged();
    const std::wstring name = rows_.Rows()[row];
    const GroupKind kind = KindOf(name);
    MxMiNList& cards = PageCards();
    // A group folder that vanished while shown gives an empty list.
    cards.Clear();
    cards.SetGroupName(name);
    cards.SetFolder(PageStore().FolderOf(name));
    ReloadCards();
    // The by-group mode is offered only in the recycle bin: it is added there once and removed
    // everywhere else.
    if (kind == GroupKind::kRecycleBin) {
        if (std::find(column_tab_.Items().begin(), column_tab_.Items().end(), kByGroup) ==
            column_tab_.Items().end())
            column_tab_.AddItem(kByGroup);
    } else {
        column_tab_.RemoveItem(kByGroup);
    }
    LayoutToolButtons();
    // If no mode was remembered, or a by-group mode is remembered outside the bin, the page falls
    // back to no columns. A text the tab cannot select falls back to no columns too.
    std::wstring mode = RememberedMode(name);
    if (mode.empty() || (mode == kByGroup && kind != GroupKind::kRecycleBin))
        mode = kNoColumns;
    if (!column_tab_.SelectText(mode))
        column_tab_.SelectText(kNoColumns);
    Redraw();
}

void MxMiPage::OnTabChanged(int strip_id) {
    // Only the column tab is handled here; subclasses route their own strips before calling this.
    if (strip_id != table_.column_tab.id)
        return;
    LWndBatch batch(*this);
    const std::wstring text = column_tab_.SelectedText();
    // The choice is remembered under the current group and saved with the other modes.
    RememberMode(CurrentGroup(), text);
    PageCards().SetColumnMode(text);
    PageCards().LayoutCards();
}

void MxMiPage::LayoutToolButtons() {
    // Placement is in pixels from the client rect, with table values scaled by Px. Example: at 96
    // DPI on a page 1000 pixels wide, a place of {true, 577, 90} puts the button's left edge at
    // 423, 90 pixels wide.
    const RECT rc = ClientRect();
    const int W = rc.right, H = rc.bottom;
    const GroupKind kind = KindOf(CurrentGroup());
    auto place = [&](LWnd& window, const ToolEntry& t) {
        const ToolPlace& p =
            kind == GroupKind::kRecycleBin ? t.bin : (kind == GroupKind::kUser ? t.user : t.system);
        if (!window.GetHandle())
            return;
        if (p.width == 0) {
            // A zero width hides the control for this kind of group.
            window.Show(SW_HIDE);
            return;
        }
        const int x = p.from_right ? W - Px(p.x) : Px(p.x);
        MoveWindow(window.GetHandle(), x, H - Px(kToolTop), Px(p.width), Px(kToolHeight), FALSE);
        // SW_SHOWNA shows the control without activating it.
        window.Show(SW_SHOWNA);
    };
    // Buttons and table entries are paired by index, up to the shorter of the two.
    for (size_t i = 0; i < tools_.size() && i < table_.tool_count; ++i)
        place(*tools_[i], table_.tools[i]);
    // The hint follows the same placement rules as the buttons.
    place(hint_, table_.hint);
}

MerlaBt* MxMiPage::ToolButton(int command) {
    for (auto& bt : tools_) {
        if (bt->GetId() == command)
            return bt.get();
    }
    return nullptr;
}

bool MxMiPage::OnSize(UINT type, int width, int height) {
    LWndBatch batch(*this);
    // Skips sizing the children when OnSize arrives before OnCreate has made them.
    if (group_list_.GetHandle()) {
        const int list_width = Px(kGroupListWidth), tab_height = Px(kTabHeight),
                  tool_row = Px(kToolRowHeight);
        MoveWindow(group_list_.GetHandle(), 0, 0, list_width, std::max(1, height - tool_row), FALSE);
        // A fixed-width column tab keeps its size; only one that fills is stretched.
        if (table_.column_tab_width == 0)
            MoveWindow(column_tab_.GetHandle(), list_width, 0, std::max(1, width - list_width), tab_height,
                       FALSE);
        MoveWindow(PageCards().GetHandle(), list_width, tab_height, std::max(1, width - list_width),
                   std::max(1, height - tool_row - tab_height), FALSE);
        LayoutToolButtons();
    }
    return LWnd::OnSize(type, width, height);
}

LSurface MxMiPage::RenderContent() {
    LSurface s = LWnd::RenderContent();
    if (!s)
        return s;
    const int W = s.width(), H = s.height(), row = Px(kToolRowHeight);
    // The tool row is a filled band with a 1-pixel line along its top.
    s.FillRect(0, H - row, W, row, kToolBand);
    s.FillRect(0, H - row, W, Px(1), kToolLine);
    return s;
}

std::vector<std::wstring> MxMiPage::SelectedVector() {
    const std::set<std::wstring> names = PageCards().SelectedNames();
    // The names come in the set's sorted order, with no duplicates.
    return {names.begin(), names.end()};
}

// ---------------------------------------------------------------------------------------------
// Commands

void MxMiPage::PopupAtButton(LWndMenu* menu, int command) {
    RECT r{};
    // With no button for the command, the rect stays zero and the menu opens at the screen origin.
    if (MerlaBt* bt = ToolButton(command))
        GetWindowRect(bt->GetHandle(), &r);
    menu->PopupAt(r.left, r.bottom);
}

void MxMiPage::NewGroup() {
    MerlaNewNameGroup dialog(PageStore());
    if (dialog.DoModal(MerlaNewNameGroup::kId, GetAncestor(handle_, GA_ROOT)) != IDOK)
        return;
    // The list selects the group selected before again.
    PageStore().RebuildGroupList();
    group_list_.RowsChanged();
}

void MxMiPage::RenameCurrentGroup() {
    const std::wstring old_name = CurrentGroup();
    // Only user groups can be renamed.
    if (KindOf(old_name) != GroupKind::kUser)
        return;
    MerlaRenameGroup dialog(PageStore());
    if (dialog.DoModal(MerlaNewNameGroup::kId, GetAncestor(handle_, GA_ROOT)) != IDOK)
        return;
    PageStore().RenameGroup(old_name, dialog.AcceptedName());
    group_list_.RowsChanged();
}

void MxMiPage::RunCommand(int command) {
    const bool none = PageCards().SelectedNames().empty();
    // A listed command is stopped with its message when nothing is selected; commands not listed
    // run with or without a selection.
    for (size_t i = 0; i < table_.refusal_count; ++i) {
        if (table_.refusals[i].command == command && none) {
            Tell(table_.refusals[i].text);
            return;
        }
    }
    if (command == table_.delete_command) {
        // The delete is confirmed through a posted kConfirm, so the question is asked after the
        // click's handling has returned.
        pending_ = table_.delete_command;
        PostMessageW(handle_, LNotify::kCommand, MxMiCmd::kConfirm, 0);
        return;
    }
    switch (command) {
    case MxMiCmd::kNewGroup:
        NewGroup();
        break;
    case MxMiCmd::kRename:
        RenameCurrentGroup();
        break;
    case MxMiCmd::kDeleteGroup: {
        if (KindOf(CurrentGroup()) != GroupKind::kUser)
            break;
        // Picks from this menu come back through OnNotify: a move command reaches MoveTo, which
        // moves the group's notes and deletes it, and kDeleteGroup goes to Confirm.
        pending_ = MxMiCmd::kDeleteGroup;
        auto* menu = new MxMiMenuDel();
        if (!menu->Build(MxMiMenuDel::kId, L"删除菜单", handle_, true, CurrentGroup(),
                         PageStore().Layout().groups_dir(), table_.move_base)) {
            // A menu that could not be built is released through DeleteLater.
            menu->DeleteLater();
            break;
        }
        PopupAtButton(menu, command);
        break;
    }
    case MxMiCmd::kEmptyBin:
        if (Ask(kEmptyBinQuestion, kMbOk | kMbCancel) == kMbOk)
            PageStore().EmptyRecycleBin();
        break;
    case MxMiCmd::kRestore: {
        const std::vector<std::wstring> names = SelectedVector();
        // The cards leave the list before the store restores their notes.
        PageCards().RemoveCards(names);
        PageStore().RestoreNotes(names);
        group_list_.RowsChanged();
        break;
    }
    case MxMiCmd::kSelectAll:
        PageCards().SelectAll();
        break;
    case MxMiCmd::kInvert:
        PageCards().InvertSelection();
        break;
    case MxMiCmd::kMoveTo: {
        // Marks the coming move-menu pick as a move of the selected notes rather than of the whole
        // group.
        pending_ = table_.delete_command;
        if (MxMiMenuMoveToSub* menu =
                NewMoveMenu(handle_, CurrentGroup(), PageStore().Layout().groups_dir(), table_.move_base))
            PopupAtButton(menu, command);
        break;
    }
    default:
        RunPageCommand(command);
        break;
    }
}

void MxMiPage::Confirm() {
    // Reached from the delete-group menu and the context menu, both of which set this pending
    // command.
    if (pending_ == MxMiCmd::kDeleteGroup) {
        if (Ask(kDeleteGroupQuestion, kMbOk | kMbCancel) != kMbOk)
            return;
        PageStore().DeleteGroup(CurrentGroup());
        group_list_.RowsChanged();
    } else if (pending_ == table_.delete_command) {
        if (Ask(table_.delete_question, kMbOk | kMbCancel) != kMbOk)
            return;
        const std::vector<std::wstring> names = SelectedVector();
        // The cards leave the list before the store deletes their notes.
        PageCards().RemoveCards(names);
        PageStore().DeleteNotes(CurrentGroup(), names);
    }
}

void MxMiPage::MoveTo(int command) {
    const std::wstring current = CurrentGroup();
    // The entries of the move menu as it was built: groups other than the current one.
    std::wstring target;
    // move_base itself stands for the system group, whose target name stays empty.
    if (command != table_.move_base) {
        // The entries are listed again the same way the menu listed them, so the command's offset
        // from move_base picks the same group. A negative entry means the command fell outside the
        // list.
        const std::vector<std::wstring> entries =
            MxMiMenuMoveToSub::ListGroups(PageStore().Layout().groups_dir(), current);
        const int entry = GroupListEntry(command, table_.move_base, entries.size());
        if (entry < 0)
            return;
        target = entries[static_cast<size_t>(entry)];
    }
    // The system group counts as the empty name, so moving it onto itself is caught as well.
    const std::wstring current_name = current == SystemGroupName ? std::wstring() : current;
    if (target == current_name)
        return;
    // pending_ was set by the menu that opened: the delete-group and context menus set
    // kDeleteGroup, while the move button sets the delete command.
    if (pending_ == MxMiCmd::kDeleteGroup) {
        if (KindOf(current) != GroupKind::kUser)
            return;
        // Every folder of the group moves, not only the cards the list shows.
        PageStore().DeleteGroupAndMove(current, target);
        group_list_.RowsChanged();
        return;
    }
    const std::vector<std::wstring> names = SelectedVector();
    PageCards().RemoveCards(names);
    PageStore().MoveNotesToGroup(current, names, target);
    // Posted, so the group is shown again after this command finishes.
    PostShowGroup(rows_.Selected());
}

void MxMiPage::OpenGroupMenu(int x, int y) {
    // Moves picked from this context menu move the whole group.
    pending_ = MxMiCmd::kDeleteGroup;
    const bool user = KindOf(CurrentGroup()) == GroupKind::kUser;
    auto* menu = new MerlaMenuGroupOp(user);
    if (!menu->Build(MerlaMenuGroupOp::kId, L"分组编辑菜单", handle_, user, CurrentGroup(),
                     PageStore().Layout().groups_dir(), table_.move_base)) {
        menu->DeleteLater();
        return;
    }
    // The menu opens offset from the clicked point by kMenuOffset.
    menu->PopupAt(x + kMenuOffset, y + kMenuOffset);
}

// ---------------------------------------------------------------------------------------------
// Messages

LRESULT MxMiPage::OnNotify(UINT message, WPARAM wp, LPARAM lp) {
    if (message == LNotify::kButtonClicked) {
        RunCommand(static_cast<int>(wp));
        return 0;
    }
    if (message == LNotify::kCommand) {
        const int command = static_cast<int>(wp);
        if (command == MxMiCmd::kConfirm) {
            // Arrives from the kConfirm that RunCommand posts for a delete.
            Confirm();
        } else if (command == MxMiCmd::kDeleteGroup) {
            // A delete picked in a group menu still goes through the question in Confirm.
            pending_ = MxMiCmd::kDeleteGroup;
            Confirm();
        } else if (command == MxMiCmd::kNewGroup || command == MxMiCmd::kRename) {
            RunCommand(command);
        } else if (command >= table_.move_base && command <= table_.move_base + NoteCmd::kGroupRange) {
            MoveTo(command);
        } else {
            // Everything else, such as export picks, is left to the page's own commands.
            RunPageCommand(command);
        }
        return 0;
    }
    return LWnd::OnNotify(message, wp, lp);
}

LRESULT MxMiPage::WindowProc(UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
    case MxMiTab::kTabChanged:
        OnTabChanged(static_cast<int>(wp));
        return 0;
    case MSG_MGR_SHOW_GROUP:
        ShowGroup(static_cast<int>(lp));
        return 0;
    case MxMiGroupList::kContextMenu:
        // The cast to short keeps negative screen coordinates, as on a monitor left of or above
        // the primary one.
        OpenGroupMenu(static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
        return 0;
    default:
        break;
    }
    return LWnd::WindowProc(message, wp, lp);
}
