// The manager window and its notes page: placement, pages, the refusals of the tool commands, the
// group commands with their menus and questions, the column modes kept per group, and the search
// stepping through groups.
#include "tests/toolkit/ToolkitTestSupport.h"

#include "base/AppPaths.h"
#include "base/DirUtils.h"
#include "base/RegValues.h"
#include "manager/MxMiItemMenu.h"
#include "manager/MxMiManager.h"
#include "note/MerlaItem.h"
#include "store/NoteRecord.h"
#include "base/xml/CXmlDoc.h"
#include "base/xml/FileBytes.h"
#include "toolkit/MerlaMessageBox.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Collects the text of each message box the page raises through the hook, in order, so a test can
// compare the whole run of questions and refusals at once.
std::vector<std::wstring> g_told;
// The button the hook reports back; SetUp resets it to kMbOk so every question is accepted unless
// a test sets kMbCancel, as the bin-emptying test does.
int g_answer = kMbOk;

// Installed by SetUp through MxMiNote::SetMessageBoxHook: it records the text and returns g_answer
// without showing a window, so the page's questions never wait for a user.
int Answer(HWND, const std::wstring& text, int) {
    g_told.push_back(text);
    return g_answer;
}

// Wraps the text in a one-paragraph RTF document; the text goes in unescaped, so RTF escapes
// written by a caller, as in the search test, stay RTF.
std::string Rtf(const std::string& text) {
    return "{\\rtf1\\ansi\\ansicpg936\\f0\\fs20 " + text + "\\par}";
}

// A note on disk in a group folder ("" for the default group), with one rich text box.
void MakeNote(const std::wstring& group, const std::wstring& name, const std::string& text = "x",
              int hidden = 0) {
    // An empty group name lands in NoteItemsDir, any other in its own folder under GroupItemsDir;
    // both bases end in a backslash, which NoteIn and HiddenFlag also expect.
    const std::wstring base = group.empty() ? NoteItemsDir() : GroupItemsDir() + group + L"\\";
    EnsureFolder(base);
    const std::wstring folder = NoteFolder(name, base);
    const NoteRecord rec = NoteRecord::ForNote(folder, name, 0);
    rec.WriteRect(NoteRect{100, 100, 280, 280});
    rec.WriteText(NoteKey::kDateTime, L"2026年12月09日 10时00分00秒");
    rec.WriteText(NoteKey::kGroup, group);
    rec.WriteInt(NoteKey::kIsHide, hidden);
    // The child id is also the prefix of the box's content file, so the record and the file name
    // "100002_rtf" must agree.
    constexpr int kBox = 100002;
    rec.AddChildItem(kBox, NoteKey::kRichEdit);
    WriteFileAtomic(folder + std::to_wstring(kBox) + L"_rtf", Rtf(text));
}

// Stands in for the main window: keeps the commands and messages the page sends it.
class FakeMain : public LWnd {
public:
    // Keeps only kCommand notifications, with wp as the command id and lp as its argument; the
    // hide step reads both back.
    LRESULT OnNotify(UINT message, WPARAM wp, LPARAM lp) override {
        if (message == LNotify::kCommand)
            commands.push_back({static_cast<int>(wp), lp});
        return 0;
    }
    // Records just the application-range messages, then hands every message on to LWnd so the
    // window keeps working normally.
    LRESULT WindowProc(UINT message, WPARAM wp, LPARAM lp) override {
        if (message >= WM_APP)
            messages.push_back(message);
        return LWnd::WindowProc(message, wp, lp);
    }
    std::vector<std::pair<int, LPARAM>> commands;
    std::vector<UINT> messages;
};

// Reads at most 63 characters; longer titles come back cut, which is enough for the button and
// menu labels compared here.
std::wstring TextOf(HWND window) {
    wchar_t text[64] = {};
    GetWindowTextW(window, text, 64);
    return text;
}

// Starts at -1, which stays the result if ReadInt does not set the value.
int HiddenFlag(const std::wstring& base, const std::wstring& name) {
    int hidden = -1;
    NoteRecord::ForNote(base + name + L"\\", name).ReadInt(NoteKey::kIsHide, hidden);
    return hidden;
}

// A note counts as present when its record file name\name.xml exists under the base.
bool NoteIn(const std::wstring& base, const std::wstring& name) {
    return FileExists(base + name + L"\\" + name + L".xml");
}

class NotesPageTest : public ::testing::Test {
protected:
    // Wiping the data folder and the system config gives each test no notes, groups, placement or
    // column modes; the hook is in place before any window opens.
    void SetUp() override {
        DeleteTree(DataDir());
        DeleteFileW(SysConfigPath().c_str());
        g_told.clear();
        g_answer = kMbOk;
        MxMiNote::SetMessageBoxHook(&Answer);
    }
    // The manager is destroyed and its pending messages pumped while the hook is still installed,
    // so a late question is still answered by Answer.
    void TearDown() override {
        manager_.reset();
        PumpMessages();
        MxMiNote::SetMessageBoxHook(nullptr);
    }
    // Pumping after Create lets the work posted during creation finish before the test reads the
    // window or its pages.
    MxMiManager& Open() {
        manager_ = std::make_unique<MxMiManager>();
        EXPECT_TRUE(manager_->Create(MxMiManager::kId, L"", WS_EX_LAYERED | WS_EX_TOOLWINDOW,
                                     WS_POPUP | WS_VISIBLE, 0, 0, MxMiManager::kWidth, MxMiManager::kHeight,
                                     nullptr));
        PumpMessages();
        return *manager_;
    }
    MxMiNote& Page() { return manager_->NotesPage(); }
    // ASSERT_GE leaves only this helper on a missing group; the test goes on and later checks fail
    // instead.
    void ShowGroup(const std::wstring& name) {
        const int row = Page().Groups().IndexOf(name);
        ASSERT_GE(row, 0);
        Page().ShowGroup(row);
        PumpMessages();
    }
    // Clicks one pixel inside the card's top-left corner; SelectOnly relies on a click on an
    // already chosen card to unchoose it.
    void Select(const std::wstring& name) {
        const auto& cards = Page().Cards().Cards();
        for (size_t i = 0; i < cards.size(); ++i) {
            if (cards[i].note.name == name) {
                const RECT r = Page().Cards().CardClientRect(i);
                Page().Cards().OnClick(0, r.left + 1, r.top + 1);
                return;
            }
        }
        ADD_FAILURE() << "no card";
    }
    // Only that card chosen, whatever the list kept chosen before.
    void SelectOnly(const std::wstring& name) {
        // First unchooses every other chosen card, then chooses the wanted one only if it is not
        // chosen already, so it is never toggled off.
        for (const std::wstring& chosen : Page().Cards().SelectedNames())
            if (chosen != name)
                Select(chosen);
        if (!Page().Cards().SelectedNames().count(name))
            Select(name);
    }
    std::unique_ptr<MxMiManager> manager_;
};

} // namespace

// A stored rectangle at -30000 is off every screen, so the window opens at 1024 by 732 on screen;
// after moving to 40,30 with size 900 by 640 the stored right and bottom are 40+900=940 and
// 30+640=670, and a new window uses them.
TEST_F(NotesPageTest, PlacementIsRememberedAndAPlaceOffEveryScreenIsIgnored) {
    CXmlDoc doc;
    ASSERT_TRUE(doc.SetDoc(L"<MxMiCaption><left>-30000</left><top>-30000</top><right>-29000</right>"
                           L"<bottom>-29000</bottom></MxMiCaption>"));
    ASSERT_TRUE(doc.Save(NormalSetDir() + L"MxMiCaption.xml"));
    MxMiManager& m = Open();
    RECT wr{};
    GetWindowRect(m.GetHandle(), &wr);
    EXPECT_EQ(1024, wr.right - wr.left);
    EXPECT_EQ(732, wr.bottom - wr.top);
    EXPECT_GE(wr.left, 0);

    MoveWindow(m.GetHandle(), 40, 30, 900, 640, TRUE);
    PumpMessages();
    RECT stored{};
    ASSERT_TRUE(MxMiManager::ReadPlacement(stored));
    EXPECT_EQ(40, stored.left);
    EXPECT_EQ(30, stored.top);
    EXPECT_EQ(940, stored.right);
    EXPECT_EQ(670, stored.bottom);
    manager_.reset();
    MxMiManager& again = Open();
    GetWindowRect(again.GetHandle(), &wr);
    EXPECT_EQ(40, wr.left);
    EXPECT_EQ(900, wr.right - wr.left);
}

// Button 20004 switches the title and hides the notes page, 20016 shows another title, and 20039
// brings the notes page back; only the pressed page button reports IsPagePressed.
TEST_F(NotesPageTest, PageButtonsSwitchPageAndTitle) {
    MxMiManager& m = Open();
    wchar_t title[64] = {};
    GetWindowTextW(m.GetHandle(), title, 64);
    EXPECT_STREQ(L"便签管理", title);
    SendMessageW(m.GetHandle(), LNotify::kButtonClicked, 20004, 0);
    GetWindowTextW(m.GetHandle(), title, 64);
    EXPECT_STREQ(L"模板管理", title);
    EXPECT_FALSE(IsWindowVisible(Page().GetHandle()));
    EXPECT_TRUE(m.PageButton(20004).IsPagePressed());
    EXPECT_FALSE(m.PageButton(20039).IsPagePressed());
    SendMessageW(m.GetHandle(), LNotify::kButtonClicked, 20016, 0);
    GetWindowTextW(m.GetHandle(), title, 64);
    EXPECT_STREQ(L"系统管理", title);
    SendMessageW(m.GetHandle(), LNotify::kButtonClicked, 20039, 0);
    EXPECT_TRUE(IsWindowVisible(Page().GetHandle()));
}

// An autorun value pointing at another path is rewritten on opening to the quoted path of the
// running program, without the settings page being created; the value is removed afterwards so it
// leaves no trace.
TEST_F(NotesPageTest, OpeningPointsTheAutorunOfAMovedProgramHereWithoutTheSettingsPage) {
    const wchar_t kRun[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    ASSERT_TRUE(RegValues::Write(HKEY_CURRENT_USER, kRun, L"merla_autorun", L"C:\\Old place\\Velin.exe"));
    MxMiManager& m = Open();
    EXPECT_EQ(m.SettingsPage().GetHandle(), nullptr);
    std::wstring stored;
    EXPECT_TRUE(RegValues::Read(HKEY_CURRENT_USER, kRun, L"merla_autorun", stored));
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    EXPECT_EQ(stored, L"\"" + std::wstring(exe) + L"\"");
    RegValues::Delete(HKEY_CURRENT_USER, kRun, L"merla_autorun");
}

// With one card shown but none chosen, each command raises exactly one refusal, in the same order
// as the command list, and the note stays where it was.
TEST_F(NotesPageTest, NoteCommandsWithoutAChosenCardTellWhyAndChangeNothing) {
    MakeNote(L"", L"n1");
    Open();
    ShowGroup(L"系统分组");
    ASSERT_EQ(1u, Page().Cards().Cards().size());
    for (int command : {20043, 20044, 20047, 20048, 20049, 20051})
        Page().RunCommand(command);
    EXPECT_EQ((std::vector<std::wstring>{L"请选择要删除的便签！", L"请选择要恢复的便签！",
                                         L"请选择要移动的便签！", L"请选择要显示的便签！",
                                         L"请选择要隐藏的便签！", L"请选择要导出的便签！"}),
              g_told);
    PumpMessages();
    EXPECT_TRUE(NoteIn(NoteItemsDir(), L"n1"));
}

// Command 20043 asks once, then moves n1 to the bin; deleting the group through 20041 removes its
// folder and bins n2 too, and restoring n1 with 20044 recreates both the folder and the group row.
TEST_F(NotesPageTest, DeletedNotesGoToTheBinAndComeBackToTheirGroup) {
    MakeNote(L"工作", L"n1");
    MakeNote(L"工作", L"n2");
    Open();
    ShowGroup(L"工作");
    Select(L"n1");
    Page().RunCommand(20043);
    PumpMessages();
    EXPECT_EQ(std::vector<std::wstring>{L"确定要删选择的便签吗？"}, g_told);
    EXPECT_TRUE(NoteIn(RecycleDir(), L"n1"));
    EXPECT_TRUE(NoteIn(GroupItemsDir() + L"工作\\", L"n2"));

    // The group goes too; restoring brings it back with the note.
    g_told.clear();
    SendMessageW(Page().GetHandle(), LNotify::kCommand, 20041, 0);
    PumpMessages();
    EXPECT_EQ(std::vector<std::wstring>{L"确定要删选择的分组吗？"}, g_told);
    EXPECT_FALSE(FolderExists(GroupItemsDir() + L"工作"));
    EXPECT_TRUE(NoteIn(RecycleDir(), L"n2"));
    ShowGroup(L"回收站");
    EXPECT_EQ(2u, Page().Cards().Cards().size());
    Select(L"n1");
    Page().RunCommand(20044);
    PumpMessages();
    EXPECT_TRUE(NoteIn(GroupItemsDir() + L"工作\\", L"n1"));
    EXPECT_GE(Page().Groups().IndexOf(L"工作"), 0);
}

// The view filter shows one of the two cards, yet the group delete pending from 20041 followed by
// menu command 31001 moves both notes to B, removes A and leaves B current.
TEST_F(NotesPageTest, DeleteAndMoveTakesEveryNoteOfTheGroupWhateverTheFilterShows) {
    MakeNote(L"A", L"shown");
    MakeNote(L"A", L"hidden", "x", 1);
    EnsureFolder(GroupItemsDir() + L"B\\");
    Open();
    ShowGroup(L"A");
    Page().ViewTab().SelectText(L"仅显示的");
    PumpMessages();
    ASSERT_EQ(1u, Page().Cards().Cards().size());
    // The move menu of group A: the default group first, A itself left out.
    std::unique_ptr<MxMiMenuMoveToSub> menu(NewMoveMenu(Page().GetHandle(), L"a"));
    ASSERT_TRUE(menu);
    ASSERT_EQ(2u, menu->Items().size());
    EXPECT_EQ(31000, menu->Items()[0]->GetId());
    EXPECT_EQ(std::vector<std::wstring>{L"B"}, menu->GroupNames());
    menu.reset();

    SendMessageW(Page().GetHandle(), LNotify::kButtonClicked, 20041, 0); // pending: the group
    PumpMessages();
    SendMessageW(Page().GetHandle(), LNotify::kCommand, 31001, 0);
    PumpMessages();
    EXPECT_TRUE(NoteIn(GroupItemsDir() + L"B\\", L"shown"));
    EXPECT_TRUE(NoteIn(GroupItemsDir() + L"B\\", L"hidden"));
    EXPECT_FALSE(FolderExists(GroupItemsDir() + L"A"));
    EXPECT_EQ(L"B", Page().CurrentGroup());
}

// A column mode chosen for A survives visiting the bin, which offers a third mode, and the system
// group, which falls back to its default; closing and reopening restores both the group and its
// mode.
TEST_F(NotesPageTest, ColumnModesAreKeptPerGroupAndTheBinAddsItsOwn) {
    MakeNote(L"", L"n1");
    EnsureFolder(GroupItemsDir() + L"A\\");
    Open();
    ShowGroup(L"A");
    EXPECT_EQ(L"无分栏", Page().ColumnTab().SelectedText());
    Page().ColumnTab().SelectText(L"创建时间分栏");
    PumpMessages();
    EXPECT_EQ(1, Page().Cards().ColumnMode());
    ShowGroup(L"回收站");
    EXPECT_EQ(3u, Page().ColumnTab().Items().size());
    EXPECT_EQ(L"分组分栏显示", Page().ColumnTab().Items().back());
    ShowGroup(L"系统分组");
    EXPECT_EQ(2u, Page().ColumnTab().Items().size());
    EXPECT_EQ(L"无分栏", Page().ColumnTab().SelectedText());
    ShowGroup(L"A");
    manager_.reset(); // closing writes "lastsel" and "grouptab"

    Open();
    EXPECT_EQ(L"A", Page().CurrentGroup());
    EXPECT_EQ(L"创建时间分栏", Page().ColumnTab().SelectedText());
    // Deleting the group forgets its mode in the file at once.
    SendMessageW(Page().GetHandle(), LNotify::kCommand, 20041, 0);
    PumpMessages();
    CXmlDoc doc;
    ASSERT_TRUE(doc.Load(SysConfigPath()));
    EXPECT_EQ(std::wstring::npos, doc.GetDoc().find(L">A</item>"));
}

// The lowercase query matches the note in 工作, so the page steps into that group and marks the
// card; an empty query and a query with no match each raise one message.
TEST_F(NotesPageTest, SearchStepsIntoOtherGroupsAndSaysWhenNothingMatches) {
    MakeNote(L"", L"n1", "nothing");
    MakeNote(L"工作", L"w1", "Velin \\'b1\\'e3\\'c7\\'a9");
    Open();
    ShowGroup(L"系统分组");
    Page().Search(L"velin");
    PumpMessages();
    EXPECT_EQ(L"工作", Page().CurrentGroup());
    ASSERT_EQ(1u, Page().Cards().Cards().size());
    EXPECT_TRUE(Page().Cards().Cards()[0].search_hit);
    Page().Search(L"");
    Page().Search(L"absent");
    EXPECT_EQ((std::vector<std::wstring>{L"请输入搜索文本！", L"没有找到含有搜索文本的便签！"}), g_told);
}

// FakeMain is created before the manager so the page's commands and messages reach it; the open
// note is a real window so the hide command can carry its id.
TEST_F(NotesPageTest, EmptyingTheBinMovingShowingAndHidingActOnTheChosenCards) {
    FakeMain main;
    ASSERT_TRUE(main.Create(20000, L"", 0, WS_POPUP, 0, 0, 1, 1, nullptr));
    MakeNote(L"", L"open");
    MakeNote(L"", L"hidden", "x", 1);
    EnsureFolder(GroupItemsDir() + L"工作\\");
    MerlaItem note(L"open", NoteItemsDir(), false);
    ASSERT_TRUE(note.Create(0, L"", MerlaItem::kExStyle, MerlaItem::kStyle, 100, 100, 180, 180, nullptr));
    Open();
    ShowGroup(L"系统分组");
    for (const auto& [command, text] :
         {std::pair{20048, L"显示便签"}, std::pair{20049, L"隐藏便签"}, std::pair{20047, L"移动至-->"}}) {
        ASSERT_NE(nullptr, Page().ToolButton(command));
        EXPECT_EQ(text, TextOf(Page().ToolButton(command)->GetHandle()));
        EXPECT_TRUE(IsWindowVisible(Page().ToolButton(command)->GetHandle())) << command;
    }
    // The bin-emptying button is hidden while the system group is shown; it appears only in the
    // bin.
    EXPECT_FALSE(IsWindowVisible(Page().ToolButton(20042)->GetHandle()));

    // "显示便签" clears the flag in the record and has the main window load the note again.
    SelectOnly(L"hidden");
    Page().RunCommand(20048);
    PumpMessages();
    EXPECT_EQ(0, HiddenFlag(NoteItemsDir(), L"hidden"));
    // Showing a hidden note clears the flag to 0 in its record and sends message 50008 to the main
    // window.
    EXPECT_NE(main.messages.end(), std::find(main.messages.begin(), main.messages.end(), 50008u));

    // "隐藏便签" asks the main window to hide the open note, by its id.
    ShowGroup(L"系统分组");
    SelectOnly(L"open");
    Page().RunCommand(20049);
    PumpMessages();
    // Hiding sends one command, 30218, whose argument is the open note's window id.
    ASSERT_EQ(1u, main.commands.size());
    EXPECT_EQ(30218, main.commands[0].first);
    EXPECT_EQ(note.GetId(), static_cast<int>(main.commands[0].second));

    // "移动至-->": the default group first, the current one left out; the choice moves the card.
    ShowGroup(L"系统分组");
    SelectOnly(L"hidden");
    Page().RunCommand(20047);
    PumpMessages();
    // The move menu is found by its fixed id; its first item, 31000, is the default group and the
    // current group is left out.
    auto* menu = dynamic_cast<MxMiMenuMoveToSub*>(LWnd::FromId(MxMiItemMenu::kMoveMenuId));
    ASSERT_NE(nullptr, menu);
    EXPECT_TRUE(IsWindowVisible(menu->GetHandle()));
    ASSERT_EQ(2u, menu->Items().size());
    EXPECT_EQ(31000, menu->Items()[0]->GetId());
    EXPECT_EQ(L"系统分组", TextOf(menu->Items()[0]->GetHandle()));
    EXPECT_EQ(31001, menu->Items()[1]->GetId());
    EXPECT_EQ(L"工作", TextOf(menu->Items()[1]->GetHandle()));
    menu->OnCommand(31001, 0);
    PumpMessages();
    EXPECT_TRUE(NoteIn(GroupItemsDir() + L"工作\\", L"hidden"));
    EXPECT_FALSE(NoteIn(NoteItemsDir(), L"hidden"));
    std::wstring group;
    NoteRecord::ForNote(GroupItemsDir() + L"工作\\hidden\\", L"hidden").ReadText(NoteKey::kGroup, group);
    EXPECT_EQ(L"工作", group);
    // Gives the closed menu time to free itself before the steps that follow.
    PumpFor(1200); // the closed menu frees itself

    // "清空回收站" asks first; Cancel keeps the bin, OK empties it and keeps its folder.
    MakeNote(L"工作", L"binned");
    ShowGroup(L"工作");
    SelectOnly(L"binned");
    Page().RunCommand(20043);
    PumpMessages();
    ASSERT_TRUE(NoteIn(RecycleDir(), L"binned"));
    ShowGroup(L"回收站");
    ASSERT_NE(nullptr, Page().ToolButton(20042));
    EXPECT_EQ(L"清空回收站", TextOf(Page().ToolButton(20042)->GetHandle()));
    EXPECT_TRUE(IsWindowVisible(Page().ToolButton(20042)->GetHandle()));
    g_told.clear();
    // With Cancel the bin keeps the note; the second run with OK empties it, keeps the bin folder
    // and leaves no cards, and both runs asked the same question.
    g_answer = kMbCancel;
    Page().RunCommand(20042);
    EXPECT_TRUE(NoteIn(RecycleDir(), L"binned"));
    g_answer = kMbOk;
    Page().RunCommand(20042);
    PumpMessages();
    EXPECT_EQ((std::vector<std::wstring>{L"确定要清空回收站吗？", L"确定要清空回收站吗？"}), g_told);
    EXPECT_FALSE(NoteIn(RecycleDir(), L"binned"));
    EXPECT_TRUE(FolderExists(RecycleDir()));
    EXPECT_TRUE(Page().Cards().Cards().empty());
}
