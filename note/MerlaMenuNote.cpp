/*
 * Builds both note context menus from one table: a row's picture column for a menu is null when
 * that menu leaves the row out. Build makes the hidden window owned by the note and attaches the
 * submenus. OnCreate stacks the items in one column and sets the opacity slider. A one-shot timer
 * then makes the template chooser shortly after the window appears. Hiding the menu stops that
 * timer and destroys the reminder panel's window.
 */
#include "note/MerlaMenuNote.h"

#include "base/AppPaths.h"
#include "note/MerlaItem.h"
#include "note/MerlaMenuMiniSub.h"
#include "note/MerlaMenuTransSub.h"
#include "reminder/editor/MerlaMenuSetPromptSub.h"
#include "toolkit/MxMiMenuMoveToSub.h"

namespace {

constexpr wchar_t kTick[] = L"check.png";
constexpr wchar_t kGroupSubCaption[] = L"添加便签选择分组子菜单";
constexpr wchar_t kTemplateSubCaption[] = L"添加模板选择分组子菜单";
constexpr int kTemplateSubId = 31199;
constexpr int kReminderSubId = 30215;

// The items of both note menus in their order, each with its picture on the note menu and on the
// modification menu; null where that menu does not show the item.
struct NoteMenuRow {
    int command;
    const wchar_t* text;
    const wchar_t* note_picture;
    const wchar_t* modifying_picture;
};

// Rows show in this order. An empty picture still shows the row, with no icon; null hides it. So
// the note menu gets every row but the first (16 items) and the modification menu gets 8.
constexpr NoteMenuRow kNoteMenuRows[] = {
    {NoteCmd::kSnapshotAndClose, L"退出修改", nullptr, L""},
    {NoteCmd::kNewNote, L"新建", L"addnote.png", nullptr},
    {NoteCmd::kHide, L"隐藏", L"invisible.png", nullptr},
    {NoteCmd::kDelete, L"删除", L"delete.png", nullptr},
    {NoteCmd::kMinimise, L"最小化", L"minisize.png", nullptr},
    {NoteCmd::kPassThrough, L"鼠标穿透", L"trans.png", nullptr},
    {NoteCmd::kReminder, L"设置提醒...", L"prompt.png", L""},
    {NoteCmd::kChooseBackground, L"设置背景...", L"images.png", L"images.png"},
    {NoteCmd::kAddImage, L"添加图像...", L"", L""},
    {NoteCmd::kAddRichItem, L"添加文字", L"", L""},
    {MerlaMenuNoteBase::kOpacityCommand, L"", L"", L""},
    {NoteCmd::kToDesk, L"嵌入桌面", L"", nullptr},
    {NoteCmd::kTopMost, L"置顶显示", L"", nullptr},
    {NoteCmd::kChooseTemplate, L"选择模板...", L"", L""},
    {NoteCmd::kSaveTemplate, L"保存为模板...", L"", L""},
    {NoteCmd::kManager, L"管理", L"manager.png", nullptr},
    {NoteCmd::kExit, L"退出", L"", nullptr},
};

// The entries of one menu: picture names the column of kNoteMenuRows that menu shows.
std::vector<NoteMenuEntry> EntriesShowing(const wchar_t* NoteMenuRow::*picture) {
    // The pointer to member picks which picture column decides whether a row is shown and which
    // icon it carries.
    std::vector<NoteMenuEntry> entries;
    for (const NoteMenuRow& row : kNoteMenuRows) {
        if (row.*picture)
            entries.push_back(NoteMenuEntry{row.command, row.text, row.*picture});
    }
    return entries;
}

// Shared by every note menu; while it is null, no chooser is ever made.
MerlaMenuNoteBase::ChooserMaker g_chooser_maker = nullptr;

} // namespace

// ---------------------------------------------------------------------------------------------
// MerlaMenuNoteBase

MerlaMenuNoteBase::MerlaMenuNoteBase(std::vector<NoteMenuEntry> entries, int alpha, std::wstring name,
                                     std::wstring folder)
    : entries_(std::move(entries)), alpha_(alpha), name_(std::move(name)), folder_(std::move(folder)),
      tpl_sub_(std::make_unique<MxMiMenuMoveToSub>(GroupTplsDir(), kTemplateGroupBase)) {}

MerlaMenuNoteBase::~MerlaMenuNoteBase() = default;

bool MerlaMenuNoteBase::Build(int id, const std::wstring& caption, HWND note) {
    if (!MerlaMenu::Build(id, caption, note))
        return false;
    SetOwner(note);
    // prompt_sub_ may be null, and then the reminder item has no submenu.
    tpl_sub_->Build(kTemplateSubId, kTemplateSubCaption, note);
    SetSubmenu(NoteCmd::kSaveTemplate, tpl_sub_.get());
    prompt_sub_.reset(MerlaMenuSetPromptSub::Make(note, folder_, name_));
    if (prompt_sub_)
        SetSubmenu(NoteCmd::kReminder, prompt_sub_.get());
    return true;
}

void MerlaMenuNoteBase::SetTemplateChooserMaker(ChooserMaker maker) {
    g_chooser_maker = maker;
}

bool MerlaMenuNoteBase::OnCreate() {
    const bool ok = MerlaMenu::OnCreate();
    // The chooser timer counts from window creation, so the chooser appears a moment after the
    // menu.
    SetTimer(handle_, kChooserTimer, kChooserDelayMs, nullptr);
    const int s = shadow_width_;
    // Items stack below the top shadow: with a shadow of 4 and an item height of 30, the third
    // item's top is at 64.
    int y = s;
    for (const NoteMenuEntry& e : entries_) {
        std::unique_ptr<MerlaMenuItem> item;
        if (e.command == kOpacityCommand) {
            auto alpha_item = std::make_unique<MerlaMenuItemSetAlpha>();
            opacity_ = alpha_item.get();
            item = std::move(alpha_item);
        } else {
            item = std::make_unique<MerlaMenuItem>();
            item->SetIcon(e.picture);
        }
        if (item->Create(e.command, e.text, 0, WS_CHILD | WS_VISIBLE, s, y, kWidth, item_height_, handle_))
            items_.push_back(std::move(item));
        // y advances even when an item fails, so the other items keep their rows and GetMenuHeight
        // still matches.
        y += item_height_;
    }
    if (opacity_) {
        // The slider shows the transparency; moving it tells the note the new alpha.
        opacity_->Slider().SetReceiver(owner_ ? owner_ : GetWindow(handle_, GW_OWNER));
        // The slider is inverted against the note's alpha, so it reads as transparency.
        opacity_->Slider().SetValue(MerlaMenuItemSetAlpha::kMaxAlpha - alpha_);
    }
    return ok;
}

void MerlaMenuNoteBase::OnTimer(UINT_PTR timer_id) {
    if (timer_id != kChooserTimer) {
        MerlaMenu::OnTimer(timer_id);
        return;
    }
    // Killed first, so the timer fires once; chooser_ also stops a second chooser being made.
    KillTimer(handle_, kChooserTimer);
    if (!g_chooser_maker || chooser_)
        return;
    chooser_.reset(g_chooser_maker(owner_ ? owner_ : GetWindow(handle_, GW_OWNER)));
    if (chooser_)
        SetSubmenu(NoteCmd::kChooseTemplate, chooser_.get());
}

void MerlaMenuNoteBase::HideMenu() {
    // A menu closed before its chooser's moment never builds it.
    KillTimer(handle_, kChooserTimer);
    MerlaMenu::HideMenu();
    // The reminder panel plays its GIF preview: its window goes with the menu.
    if (prompt_sub_ && prompt_sub_->GetHandle())
        DestroyWindow(prompt_sub_->GetHandle());
}

int MerlaMenuNoteBase::GetMenuHeight() {
    // Every entry counts, including an item whose window failed to be made.
    return static_cast<int>(entries_.size()) * item_height_ + 2 * shadow_width_;
}

int MerlaMenuNoteBase::GetMenuWidth() {
    return kWidth + 2 * shadow_width_;
}

MerlaMenuItem* MerlaMenuNoteBase::ItemOf(int command) {
    // Null when this menu does not hold the command, for example kToDesk on the modification menu;
    // the setters below then do nothing.
    for (auto& item : items_)
        if (item->GetId() == command)
            return item.get();
    return nullptr;
}

const std::vector<std::wstring>& MerlaMenuNoteBase::TemplateGroups() const {
    return tpl_sub_->GroupNames();
}

// ---------------------------------------------------------------------------------------------
// MerlaMenuNote

MerlaMenuNote::MerlaMenuNote(int alpha, std::wstring name, std::wstring folder)
    : MerlaMenuNoteBase(EntriesShowing(&NoteMenuRow::note_picture), alpha, std::move(name),
                        std::move(folder)),
      group_sub_(std::make_unique<MxMiMenuMoveToSub>(GroupItemsDir(), kNoteGroupBase)) {
    SetObjectName(L"MerlaMenuNote");
}

MerlaMenuNote::~MerlaMenuNote() = default;

MerlaMenuNote* MerlaMenuNote::Make(HWND note, int alpha, const std::wstring& name,
                                   const std::wstring& folder) {
    return BuildOwned(new MerlaMenuNote(alpha, name, folder), kId, kCaption, note);
}

bool MerlaMenuNote::Build(int id, const std::wstring& caption, HWND note) {
    if (!MerlaMenuNoteBase::Build(id, caption, note))
        return false;
    // The group submenu's id is one below its group base, 30999.
    group_sub_->Build(kNoteGroupBase - 1, kGroupSubCaption, note);
    // The submenus belong to this menu once they are set on it.
    mini_sub_.reset(
        MerlaItemMenu::MakeOwned<MerlaMenuMiniSub>(note, MerlaMenuMiniSub::kId, MerlaMenuMiniSub::kCaption));
    trans_sub_.reset(MerlaItemMenu::MakeOwned<MerlaMenuTransSub>(note, MerlaMenuTransSub::kId,
                                                                 MerlaMenuTransSub::kCaption));
    SetSubmenu(NoteCmd::kNewNote, group_sub_.get());
    SetSubmenu(NoteCmd::kMinimise, mini_sub_.get());
    SetSubmenu(NoteCmd::kPassThrough, trans_sub_.get());
    return true;
}

void MerlaMenuNote::SetDeskTied(bool on) {
    if (MerlaMenuItem* item = ItemOf(NoteCmd::kToDesk)) {
        // An empty icon name removes the tick.
        item->SetIcon(on ? kTick : L"");
        item->SetItemText(on ? L"取消嵌入桌面" : L"嵌入桌面");
    }
}

void MerlaMenuNote::SetTopMost(bool on) {
    if (MerlaMenuItem* item = ItemOf(NoteCmd::kTopMost)) {
        item->SetIcon(on ? kTick : L"");
        item->SetItemText(on ? L"取消置顶" : L"置顶显示");
    }
}

const std::vector<std::wstring>& MerlaMenuNote::NoteGroups() const {
    return group_sub_->GroupNames();
}

// ---------------------------------------------------------------------------------------------
// MerlaMenuModifying

MerlaMenuModifying::MerlaMenuModifying(int alpha, std::wstring name, std::wstring folder)
    : MerlaMenuNoteBase(EntriesShowing(&NoteMenuRow::modifying_picture), alpha, std::move(name),
                        std::move(folder)) {
    SetObjectName(L"MerlaMenuModifying");
}

MerlaMenuModifying* MerlaMenuModifying::Make(HWND note, int alpha, const std::wstring& name,
                                             const std::wstring& folder) {
    return BuildOwned(new MerlaMenuModifying(alpha, name, folder), kId, kCaption, note);
}
