// The note's context menus: what a right click opens, their items in order with texts and pictures,
// the states they show, the group lists they hand to the note and the opacity item.
#include "tests/note/NoteTestSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"

#include "base/AppPaths.h"
#include "base/DirUtils.h"
#include "note/MerlaItem.h"
#include "note/MerlaMenuMiniSub.h"
#include "note/MerlaMenuNote.h"
#include "note/MerlaMenuTransSub.h"
#include "note/MerlaMenuStopPrompt.h"
#include "reminder/editor/MerlaMenuSetPromptSub.h"
#include "store/NoteRecord.h"
#include "toolkit/MxMiMenuMoveToSub.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

void RightClick(MerlaItem& note) {
    // The note itself is the source window, and (250, 200) is a screen point inside kTestNoteRect
    // (200, 150, 380, 330), so the click falls on the note.
    SendMessageW(note.GetHandle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(note.GetHandle()),
                 MAKELPARAM(250, 200));
    PumpMessages();
}

// The ids under which LWnd::FromId finds the note's main menu and its stop menu after a right
// click.
constexpr int kNoteMenuId = 30200, kStopMenuId = 30216;

template <class Menu> Menu* OpenMenu() {
    // The ordinary menu and MerlaMenuModifying share kNoteMenuId. The cast yields null when no
    // window has that id or it is of another kind; this is how the reminder test checks that no
    // ordinary menu opened.
    return dynamic_cast<Menu*>(LWnd::FromId(kNoteMenuId));
}

void CloseMenus() {
    for (int id : {kNoteMenuId, kStopMenuId})
        if (auto* menu = dynamic_cast<LWndMenu*>(LWnd::FromId(id)))
            menu->HideMenu();
    // Without this wait the next RightClick could find the old, hidden menu still registered under
    // the same id.
    PumpFor(1200); // closed menus free themselves on their next tick
}

struct Expected {
    int command;
    const wchar_t* text;
    // An icon file name, or an empty string where the item shows none.
    const wchar_t* picture;
};

void ExpectItems(MerlaMenuNoteBase& menu, const std::vector<Expected>& expected) {
    // Comparing against Entries() catches items the list does not name.
    ASSERT_EQ(expected.size(), menu.Entries().size());
    int last_top = -1;
    for (const Expected& e : expected) {
        // Items are looked up by command, not position; the position is checked through the rising
        // tops below.
        MerlaMenuItem* item = menu.ItemOf(e.command);
        ASSERT_NE(nullptr, item) << e.command;
        wchar_t text[64] = {};
        // The 64-character buffer is wide enough for every text expected here.
        GetWindowTextW(item->GetHandle(), text, 64);
        EXPECT_STREQ(e.text, text) << e.command;
        EXPECT_EQ(std::wstring(e.picture), item->GetIcon()) << e.command;
        const RECT r = item->WindowRect();
        EXPECT_GT(r.top, last_top) << e.command; // top to bottom in this order
        last_top = r.top;
    }
}

std::wstring TextOf(HWND window) {
    wchar_t text[64] = {};
    GetWindowTextW(window, text, 64);
    return text;
}

void ExpectSubmenu(const MerlaItemMenu& sub, const wchar_t* caption, HWND note,
                   const std::vector<Expected>& expected) {
    EXPECT_EQ(caption, TextOf(sub.GetHandle()));
    // A submenu must be owned by the note window, not by the menu that opened it.
    EXPECT_EQ(note, sub.GetOwner());
    ASSERT_EQ(expected.size(), sub.Items().size());
    // Unlike ExpectItems, items here are compared by index in Items(), so order comes from the
    // list rather than from screen positions.
    for (size_t i = 0; i < expected.size(); ++i) {
        MerlaMenuItem* item = sub.Items()[i].get();
        EXPECT_EQ(expected[i].command, item->GetId());
        EXPECT_EQ(expected[i].text, TextOf(item->GetHandle()));
        EXPECT_EQ(std::wstring(expected[i].picture), item->GetIcon());
    }
}

// The submenu that resting on the item opens.
template <class Sub> Sub* HoverSubmenu(MerlaMenuNoteBase& menu, int command) {
    MerlaMenuItem* item = menu.ItemOf(command);
    if (!item)
        return nullptr;
    // The hover is sent straight to the item instead of moving the mouse; the result is null when
    // the item is missing or the open submenu is of another type.
    SendMessageW(item->GetHandle(), WM_MOUSEHOVER, 0, MAKELPARAM(5, 5));
    PumpMessages();
    return dynamic_cast<Sub*>(menu.GetOpenSubmenu());
}

void Command(MerlaItem& note, int command) {
    // Sends the command to the note as its menu would, with no menu involved.
    SendMessageW(note.GetHandle(), LNotify::kCommand, static_cast<WPARAM>(command), 0);
}

} // namespace

TEST(NoteMenu, ItemsInOrderTheNoteStatesAndTheGroupListsOfThisOpening) {
    // The group folders must exist before the note opens, since the menu's group lists are read
    // when the menu opens.
    EnsureFolder(GroupItemsDir() + L"工作");
    EnsureFolder(GroupTplsDir() + L"彩色");
    auto note = OpenPreparedNote(L"menu_note");
    RightClick(*note);
    MerlaMenuNote* menu = OpenMenu<MerlaMenuNote>();
    ASSERT_NE(nullptr, menu);
    EXPECT_TRUE(IsWindowVisible(menu->GetHandle()));
    ExpectItems(*menu, {{30210, L"新建", L"addnote.png"},
                        {30218, L"隐藏", L"invisible.png"},
                        {30202, L"删除", L"delete.png"},
                        {30220, L"最小化", L"minisize.png"},
                        {30223, L"鼠标穿透", L"trans.png"},
                        {30214, L"设置提醒...", L"prompt.png"},
                        {30201, L"设置背景...", L"images.png"},
                        {30206, L"添加图像...", L""},
                        {30212, L"添加文字", L""},
                        {30213, L"", L""},
                        {30205, L"嵌入桌面", L""},
                        {30203, L"置顶显示", L""},
                        {30208, L"选择模板...", L""},
                        {30207, L"保存为模板...", L""},
                        {30211, L"管理", L"manager.png"},
                        {30204, L"退出", L""}});
    EXPECT_EQ(std::vector<std::wstring>{L"工作"}, menu->NoteGroups());
    EXPECT_EQ(std::vector<std::wstring>{L"彩色"}, menu->TemplateGroups());
    // The group submenus: the folders from 31001 and 31201 up, then the default group.
    auto* groups = HoverSubmenu<MxMiMenuMoveToSub>(*menu, 30210);
    ASSERT_NE(nullptr, groups);
    EXPECT_TRUE(IsWindowVisible(groups->GetHandle()));
    ExpectSubmenu(*groups, L"添加便签选择分组子菜单", note->GetHandle(),
                  {{31001, L"工作", L""}, {31000, L"系统分组", L""}});
    auto* templates = HoverSubmenu<MxMiMenuMoveToSub>(*menu, 30207);
    ASSERT_NE(nullptr, templates);
    ExpectSubmenu(*templates, L"添加模板选择分组子菜单", note->GetHandle(),
                  {{31201, L"彩色", L""}, {31200, L"系统分组", L""}});
    ASSERT_NE(nullptr, menu->ReminderSubmenu());
    EXPECT_EQ(std::wstring(L"设置提醒子菜单"), [&] {
        wchar_t caption[64] = {};
        GetWindowTextW(menu->ReminderSubmenu()->GetHandle(), caption, 64);
        return std::wstring(caption);
    }());

    // The opacity item shows the transparency and tells the note the alpha it is moved to.
    ASSERT_NE(nullptr, menu->OpacityItem());
    // A freshly prepared note has no stored alpha, so the slider starts at 0.
    EXPECT_EQ(0, menu->OpacityItem()->Slider().GetValue());
    menu->OpacityItem()->Slider().SetValue(55);
    menu->OpacityItem()->Slider().OnValueChanged();
    PumpMessages();
    int alpha = -1;
    NoteRecord::ForNote(note->Folder(), note->Name()).ReadInt(L"alpha", alpha);
    // The slider shows transparency, so 55 on it stores alpha 255 − 55 = 200.
    EXPECT_EQ(200, alpha);
    CloseMenus();

    // A group made while no menu is open is listed the next time; the states show ticked.
    EnsureFolder(GroupItemsDir() + L"生活");
    // Sending 30203 ticks that state before the menu is opened again; the later text and icon
    // checks see it.
    Command(*note, 30203);
    RightClick(*note);
    menu = OpenMenu<MerlaMenuNote>();
    ASSERT_NE(nullptr, menu);
    EXPECT_EQ(2u, menu->NoteGroups().size());
    groups = HoverSubmenu<MxMiMenuMoveToSub>(*menu, 30210);
    ASSERT_NE(nullptr, groups);
    ExpectSubmenu(*groups, L"添加便签选择分组子菜单", note->GetHandle(),
                  {{31001, L"工作", L""}, {31002, L"生活", L""}, {31000, L"系统分组", L""}});
    EXPECT_EQ(std::wstring(L"check.png"), menu->ItemOf(30203)->GetIcon());
    wchar_t text[64] = {};
    GetWindowTextW(menu->ItemOf(30203)->GetHandle(), text, 64);
    EXPECT_STREQ(L"取消置顶", text);
    GetWindowTextW(menu->ItemOf(30205)->GetHandle(), text, 64);
    EXPECT_STREQ(L"嵌入桌面", text);
    // The slider is set again from the stored alpha 200, so it shows the same 55.
    EXPECT_EQ(55, menu->OpacityItem()->Slider().GetValue());
    CloseMenus();

    // Tied to the desktop: that item is ticked and top-most is not.
    Command(*note, 30205);
    RightClick(*note);
    menu = OpenMenu<MerlaMenuNote>();
    ASSERT_NE(nullptr, menu);
    EXPECT_EQ(L"取消嵌入桌面", TextOf(menu->ItemOf(30205)->GetHandle()));
    EXPECT_EQ(L"check.png", menu->ItemOf(30205)->GetIcon());
    EXPECT_EQ(L"置顶显示", TextOf(menu->ItemOf(30203)->GetHandle()));
    EXPECT_EQ(L"", menu->ItemOf(30203)->GetIcon());
    CloseMenus();
    // 30205 is sent a second time; the earlier send turned the tie on, so this turns it back off.
    Command(*note, 30205);
}

TEST(NoteMenu, AReminderOpensTheStopMenuAndTheManagersNoteItsOwnMenu) {
    auto note = OpenPreparedNote(L"menu_remind");
    SendMessageW(note->GetHandle(), 50017, 0, 0);
    PumpMessages();
    RightClick(*note);
    // While the note reminds, a right click opens the stop menu under kStopMenuId and no ordinary
    // menu.
    auto* stop = dynamic_cast<MerlaMenuStopPrompt*>(LWnd::FromId(kStopMenuId));
    ASSERT_NE(nullptr, stop);
    EXPECT_EQ(nullptr, OpenMenu<MerlaMenuNote>());
    ExpectSubmenu(*stop, L"停止提醒菜单", note->GetHandle(),
                  {{30217, L"停止", L"prompt.png"},
                   {30226, L"5分钟后再提醒", L""},
                   {30227, L"10分钟后再提醒", L""},
                   {30228, L"30分钟后再提醒", L""}});
    Command(*note, 30217);
    EXPECT_FALSE(note->IsReminding());
    CloseMenus();

    // from_manager set to true makes the right click open MerlaMenuModifying, under the same id,
    // with a shorter list.
    auto modified = OpenPreparedNote(L"menu_modify", kTestNoteRect, true);
    RightClick(*modified);
    auto* menu = OpenMenu<MerlaMenuModifying>();
    ASSERT_NE(nullptr, menu);
    ExpectItems(*menu, {{30219, L"退出修改", L""},
                        {30214, L"设置提醒...", L""},
                        {30201, L"设置背景...", L"images.png"},
                        {30206, L"添加图像...", L""},
                        {30212, L"添加文字", L""},
                        {30213, L"", L""},
                        {30208, L"选择模板...", L""},
                        {30207, L"保存为模板...", L""}});
    CloseMenus();
}

TEST(NoteMenu, TheMinimiseAndPassThroughSubmenusOfferThisNoteAndEveryNote) {
    auto note = OpenNote(L"menu_subs");
    RightClick(*note);
    ASSERT_NE(nullptr, OpenMenu<MerlaMenuNote>());
    // These two submenus exist as soon as the main menu opens, so they are found by id without any
    // hover, unlike the group submenus.
    auto* mini = dynamic_cast<MerlaMenuMiniSub*>(LWnd::FromId(30221));
    auto* trans = dynamic_cast<MerlaMenuTransSub*>(LWnd::FromId(30224));
    ASSERT_NE(nullptr, mini);
    ASSERT_NE(nullptr, trans);
    ExpectSubmenu(*mini, L"最小化子菜单", note->GetHandle(),
                  {{30220, L"最小化", L"minisize.png"}, {30222, L"最小化所有", L"minisizeall.png"}});
    ExpectSubmenu(*trans, L"鼠标穿透子菜单", note->GetHandle(),
                  {{30223, L"鼠标穿透", L"trans.png"}, {30225, L"鼠标穿透所有", L""}});
    CloseMenus();
}
