// The main window in this process: its commands and messages posted as the tray menu, the note
// menus, the manager and the restore would, with the note records read back from the data folder.
#include "tests/note/NoteTestSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"

#include "base/NoteRegistries.h"
#include "base/AppPaths.h"
#include "base/DirUtils.h"
#include "app/MerlaAbout.h"
#include "app/MerlaMain.h"
#include "app/MerlaMenuTray.h"
#include "base/RunFolder.h"
#include "manager/WindowStoreEvents.h"
#include "manager/ExportRequest.h"
#include "manager/MxMiManager.h"
#include "toolkit/MxMiMenuMoveToSub.h"
#include "note/LRichEditNI.h"
#include "note/MerlaItem.h"
#include "reminder/CPromptFile.h"
#include "reminder/ReminderStopStamps.h"
#include "base/xml/CXmlDoc.h"
#include "base/xml/FileBytes.h"
#include "store/GroupList.h"
#include "store/NoteRecord.h"
#include "store/NoteStore.h"
#include "store/NoteTemplate.h"
#include "store/StoreEvents.h"
#include "toolkit/MerlaMessageBox.h"

#include <gdiplus.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>

namespace {

// The WORD casts keep each coordinate in its own 16 bits of the lParam that the new-note command
// reads as a point.
LPARAM Point(int x, int y) {
    return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Reads the rect kept in the note's record, not its live window rect; the fields stay zero when
// the read fails.
NoteRect StoredRect(const MerlaItem& note) {
    NoteRect r{};
    RecordOf(note).ReadRect(r);
    return r;
}

// The box is never shown: it serves only to set the "no more show" flag for that id, so a later
// notice with the id does not stop a send in a modal loop.
void SuppressNotice(int id) {
    MerlaMessageBox box(kMbOk | kMbNoMoreShow, L"", L"", 0);
    box.SetNoMoreShow(id, true);
}

// Work area of the monitor containing (0,0), which is the primary monitor; the default new-note
// place is measured from its right edge.
int WorkAreaRight() {
    MONITORINFO info{sizeof(info)};
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTONEAREST), &info);
    return info.rcWork.right;
}

// Runs the check on this thread inside the modal loop of the window with that id, once it is up.
struct ModalVisit {
    // Toolkit id of the modal window to wait for.
    int id = 0;
    std::function<void(LWnd&)> check;
    // Set once check has run, so a test can tell whether the window ever appeared.
    bool visited = false;
};
// Only one visit at a time: each test sets it right before the call that enters the modal loop and
// clears it right after.
ModalVisit* g_visit = nullptr;

// A thread timer with no window is dispatched by whichever loop pumps this thread, here the modal
// window's loop. Once the window is up and visible, the callback kills its timer, runs the check
// and ends the dialog with kMbOk, so the blocked send returns.
void CALLBACK VisitModal(HWND, UINT, UINT_PTR timer, DWORD) {
    if (!g_visit)
        return;
    LWnd* window = LWnd::FromId(g_visit->id);
    // If the window is not up yet, the timer fires again 50 ms later.
    if (!window || !IsWindowVisible(window->GetHandle()))
        return;
    KillTimer(nullptr, timer);
    g_visit->visited = true;
    g_visit->check(*window);
    EndDialog(window->GetHandle(), kMbOk);
}

class MainWindow : public testing::Test {
protected:
    void SetUp() override {
        wchar_t buf[MAX_PATH] = {};
        DWORD size = sizeof(buf);
        had_run_folder_ = RegGetValueW(HKEY_CURRENT_USER, kRunFolderKey, kRunFolderValue, RRF_RT_REG_SZ,
                                       nullptr, buf, &size) == ERROR_SUCCESS;
        saved_run_folder_ = buf;
        // This folder is where the program ran before: nothing to ask at start.
        StoreRunFolder(ExeDir());
        // The remembered group is process-wide and may be left over from earlier tests; it is
        // cleared so a new note starts in the default group.
        CurrentGroup().clear();
        // A data folder that has been used: the shipped templates are not installed again.
        TplsDir();
    }
    void TearDown() override {
        main_.reset();
        // Lets messages posted while the main window is torn down run before the registry is
        // restored.
        PumpFor(50);
        if (had_run_folder_)
            StoreRunFolder(saved_run_folder_);
        else
            RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunFolderKey, kRunFolderValue);
    }

    static void StoreRunFolder(const std::wstring& path) {
        HKEY key;
        ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, kRunFolderKey, &key), ERROR_SUCCESS);
        RegSetValueExW(key, kRunFolderValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                       static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }

    MerlaMain& Start() {
        main_ = std::make_unique<MerlaMain>();
        EXPECT_TRUE(main_->Create(MerlaMain::kId, L"", MerlaMain::kExStyle, MerlaMain::kStyle, 960, 412, 0, 0,
                                  nullptr));
        PumpMessages();
        return *main_;
    }

    LRESULT Command(int command, LPARAM lp = 0) {
        // Sent, not posted, so the command has run when this returns; anything the handler posts
        // still waits for a pump.
        return SendMessageW(main_->GetHandle(), LNotify::kCommand, static_cast<WPARAM>(command), lp);
    }
    LRESULT Message(UINT message, WPARAM wp = 0, LPARAM lp = 0) {
        return SendMessageW(main_->GetHandle(), message, wp, lp);
    }
    MerlaItem& NewNote(LPARAM lp = 0) {
        const size_t before = main_->Notes().size();
        Command(TrayCmd::kNewNote, lp);
        // Checks that the command added exactly one note; back() is that note because new notes
        // are appended.
        EXPECT_EQ(main_->Notes().size(), before + 1);
        PumpMessages();
        return *main_->Notes().back();
    }
    // Opens the tray menu as a right click on the icon does, and closes it again at once.
    std::vector<std::wstring> OpenAndCloseTrayMenu() {
        MerlaMenuTray* menu = main_->OpenTrayMenu(POINT{300, 300});
        EXPECT_NE(menu, nullptr);
        // These names are the list that later group commands index into.
        std::vector<std::wstring> groups = menu ? menu->GroupNames() : std::vector<std::wstring>{};
        if (menu)
            menu->HideMenu();
        return groups;
    }

    std::unique_ptr<MerlaMain> main_;

private:
    bool had_run_folder_ = false;
    std::wstring saved_run_folder_;
};

} // namespace

TEST_F(MainWindow, IsTheToolkitWindowOfItsIdWithATrayIcon) {
    // A picture copy a player left when the program last ended without stopping it.
    const std::wstring left = ExeDir() + L"tempgif\\20261213120000000_0_a.gif";
    // The folder has to exist before the file is written; start-up is expected to delete this
    // leftover copy.
    EnsureFolder(ExeDir() + L"tempgif\\");
    ASSERT_TRUE(WriteFileAtomic(left, "GIF89a"));
    MerlaMain& main = Start();
    EXPECT_EQ(GetFileAttributesW(left.c_str()), INVALID_FILE_ATTRIBUTES);
    // The toolkit maps the main id to this window, and the static accessor returns the same
    // handle.
    EXPECT_EQ(LWnd::HandleFromId(MerlaMain::kId), main.GetHandle());
    EXPECT_EQ(MerlaMain::MainWindow(), main.GetHandle());
    EXPECT_TRUE(main.HasTrayIcon());
    // Start-up makes the note, group and recycle folders.
    EXPECT_TRUE(FolderExists(NoteItemsDir()) && FolderExists(GroupItemsDir()) && FolderExists(RecycleDir()));
}

TEST_F(MainWindow, NewNoteWithoutNotesOrTemplatesIsPlainAtTheDefaultPlace) {
    Start();
    MerlaItem& note = NewNote();
    const RECT r = note.WindowRect();
    // Default place: 296 pixels left of the work area's right edge and 180 down, 180 by 180
    // pixels. With a right edge of 1920, the note spans x 1624 to 1804.
    EXPECT_EQ(r.left, WorkAreaRight() - 296);
    EXPECT_EQ(r.top, 180);
    EXPECT_EQ(r.right - r.left, 180);
    EXPECT_EQ(r.bottom - r.top, 180);
    const NoteRect stored = StoredRect(note);
    // The record is written at creation with the same rect as the window.
    EXPECT_EQ(stored.left, r.left);
    EXPECT_EQ(stored.bottom, r.bottom);
    std::wstring created, updated, bkimage;
    EXPECT_TRUE(RecordOf(note).ReadText(NoteKey::kDateTime, created));
    EXPECT_TRUE(RecordOf(note).ReadText(NoteKey::kUpdateTime, updated));
    // A plain note stores no background picture.
    EXPECT_FALSE(RecordOf(note).ReadText(NoteKey::kBkImage, bkimage));
    // The centre pixel is compared with the value a plain note paints; the template test below
    // expects it to differ.
    EXPECT_EQ(note.BackBuffer().Pixel(90, 90), 0xFFADADACu);
    EXPECT_TRUE(IsWindowVisible(note.GetHandle()));
}

TEST_F(MainWindow, AFreshDataFolderGetsTheShippedTemplatesOnceAndTheFirstNoteUsesOne) {
    // Without a template folder, start-up installs the shipped templates.
    DeleteTree(TplsDir());
    Start();
    const std::wstring first = TplsDir() + L"20261201000000001_01\\";
    EXPECT_TRUE(FileExists(first + L"20261201000000001_01.xml"));
    EXPECT_TRUE(FileExists(first + L"bkimage_20261201000000001_01_paper.png"));
    EXPECT_GE(ListEntries(TplsDir()).size(), 3u);
    MerlaItem& note = NewNote();
    const RECT r = note.WindowRect();
    // The first note takes the 240 by 240 size and the picture of the first shipped template.
    EXPECT_EQ(r.right - r.left, 240);
    EXPECT_EQ(r.bottom - r.top, 240);
    std::wstring bkimage;
    EXPECT_TRUE(RecordOf(note).ReadText(NoteKey::kBkImage, bkimage));
    EXPECT_EQ(bkimage, L"bkimage_20261201000000001_01_paper.png");
    EXPECT_NE(note.BackBuffer().Pixel(120, 120), 0xFFADADACu);

    // Templates the user deleted stay deleted.
    main_.reset();
    PumpFor(50);
    // The template folder exists now, so the restart must not install the deleted template again.
    DeleteTree(first);
    Start();
    EXPECT_FALSE(FolderExists(TplsDir() + L"20261201000000001_01"));
}

TEST_F(MainWindow, NewNoteFromAPointLiesLeftOfAndBelowIt) {
    Start();
    MerlaItem& note = NewNote(Point(500, 300));
    const RECT r = note.WindowRect();
    // The point (500,300) gives left 470 and top 330: the note is placed 30 pixels left of the x
    // and 30 below the y.
    EXPECT_EQ(r.left, 470);
    EXPECT_EQ(r.top, 330);
    EXPECT_EQ(StoredRect(note).left, 470);
    EXPECT_EQ(StoredRect(note).top, 330);
}

TEST_F(MainWindow, NewNoteTakesSizePictureAndColourOfTheLastActiveNote) {
    Start();
    MerlaItem& source = NewNote(Point(400, 200));
    // A solid-colour picture next to the executable becomes the source note's background.
    ASSERT_TRUE(WriteSolidPng(ExeDir() + L"sea.png", 0xFF2080C0));
    ASSERT_TRUE(source.UseBackgroundFile(ExeDir() + L"sea.png", L"sea.png"));
    // Resized to 240 by 200 and saved, so that the new note can copy the stored size.
    SetWindowPos(source.GetHandle(), nullptr, 0, 0, 240, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    source.SaveRect();
    source.SetCurColor(0xFF112233);
    NewNote(Point(900, 100)); // the last note, but not the one last pressed
    // A click makes the first note the last active one, although the second note was made later.
    SendMessageW(source.GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 50));
    SendMessageW(source.GetHandle(), WM_LBUTTONUP, 0, MAKELPARAM(50, 50));
    ASSERT_EQ(LastActiveNote(), &source);

    MerlaItem& made = NewNote(Point(600, 500));
    const RECT r = made.WindowRect();
    // Placed from the point as before (600 - 30, 500 + 30) but sized like the source, so the
    // stored right edge is 570 + 240 = 810.
    EXPECT_EQ(r.left, 570);
    EXPECT_EQ(r.top, 530);
    EXPECT_EQ(r.right - r.left, 240);
    EXPECT_EQ(r.bottom - r.top, 200);
    EXPECT_EQ(StoredRect(made).right, 570 + 240);
    std::wstring bkimage;
    ASSERT_TRUE(RecordOf(made).ReadText(NoteKey::kBkImage, bkimage));
    // The new note stores the same picture name and has its own copy of the picture in its folder.
    EXPECT_EQ(bkimage, source.BackgroundFile());
    EXPECT_TRUE(Exists(made.Folder() + bkimage));
    EXPECT_EQ(made.CurColor(), 0xFF112233u);
    EXPECT_EQ(static_cast<uint32_t>(ReadInt(made, NoteKey::kCurColor)), 0xFF112233u);
    // The program's own template served once and is gone.
    EXPECT_FALSE(FolderExists(TplsDir() + kTempTemplateName));
}

TEST_F(MainWindow, NewNoteFromAPlainNoteTakesItsColourButNoTemplate) {
    Start();
    MerlaItem& plain = NewNote(Point(400, 200));
    // The source has no picture, so only its colour is expected to carry over.
    plain.SetCurColor(0xFF336699);
    // A template with a picture is there now, but a note to copy from comes first.
    const std::wstring pictured = TplsDir() + L"pictured\\";
    EnsureFolder(pictured);
    ASSERT_TRUE(WriteSolidPng(pictured + L"meadow.png", 0xFF40A040));
    {
        CXmlDoc doc;
        ASSERT_TRUE(doc.SetDoc(L"<TplItem>\r\n<left>0</left>\r\n<top>0</top>\r\n<right>200</right>\r\n"
                               L"<bottom>150</bottom>\r\n<bkimage>meadow.png</bkimage>\r\n</TplItem>\r\n"));
        ASSERT_TRUE(doc.Save(pictured + L"pictured.xml"));
    }
    MerlaItem& made = NewNote(Point(700, 200));
    // The width is still the default 180: a note to copy from wins over the template, and a plain
    // source brings no size or picture.
    EXPECT_EQ(made.WindowRect().right - made.WindowRect().left, 180);
    EXPECT_TRUE(made.BackgroundFile().empty());
    EXPECT_EQ(made.CurColor(), 0xFF336699u);
    EXPECT_EQ(static_cast<uint32_t>(ReadInt(made, NoteKey::kCurColor)), 0xFF336699u);
    // The program's temporary template is gone here too.
    EXPECT_FALSE(FolderExists(TplsDir() + kTempTemplateName));
}

TEST_F(MainWindow, WithoutNotesTheFirstTemplateWithItsPictureGivesTheLook) {
    // A template whose picture is missing is passed over; a stale template of the program's own goes.
    const std::wstring plain = TplsDir() + L"a_plain\\";
    EnsureFolder(plain);
    {
        CXmlDoc doc;
        // Named to sort before the other template; its picture is never written, so it is passed
        // over.
        ASSERT_TRUE(doc.SetDoc(L"<TplItem>\r\n<left>0</left>\r\n<top>0</top>\r\n<right>300</right>\r\n"
                               L"<bottom>300</bottom>\r\n<bkimage>gone.png</bkimage>\r\n</TplItem>\r\n"));
        ASSERT_TRUE(doc.Save(plain + L"a_plain.xml"));
    }
    const std::wstring pictured = TplsDir() + L"b_pictured\\";
    EnsureFolder(pictured);
    ASSERT_TRUE(WriteSolidPng(pictured + L"meadow.png", 0xFF40A040));
    {
        CXmlDoc doc;
        ASSERT_TRUE(doc.SetDoc(L"<TplItem>\r\n<left>0</left>\r\n<top>0</top>\r\n<right>200</right>\r\n"
                               L"<bottom>150</bottom>\r\n<bkimage>meadow.png</bkimage>\r\n</TplItem>\r\n"));
        ASSERT_TRUE(doc.Save(pictured + L"b_pictured.xml"));
    }
    // A leftover temporary template folder, which is expected to be gone once the note has been
    // made.
    EnsureFolder(TplsDir() + kTempTemplateName + L"\\");
    Start();
    MerlaItem& note = NewNote();
    const RECT r = note.WindowRect();
    // The default place, with the template's 200 by 150 size.
    EXPECT_EQ(r.left, WorkAreaRight() - 296);
    EXPECT_EQ(r.right - r.left, 200);
    EXPECT_EQ(r.bottom - r.top, 150);
    EXPECT_EQ(note.BackgroundFile(), L"meadow.png");
    // The template's picture is copied into the new note's folder.
    EXPECT_TRUE(Exists(note.Folder() + L"meadow.png"));
    EXPECT_FALSE(FolderExists(TplsDir() + kTempTemplateName));
}

TEST_F(MainWindow, GroupCommandsUseTheGroupsOfTheLastTrayMenuClamped) {
    // Two group folders exist before the program starts.
    EnsureFolder(GroupItemsDir() + L"工作\\");
    EnsureFolder(GroupItemsDir() + L"生活\\");
    MerlaMain& main = Start();
    // Before any tray menu the list is empty: a group command does nothing.
    Command(TrayCmd::kNewInDefaultGroup + 1);
    // With an empty group list, the group command makes no note.
    EXPECT_TRUE(main.Notes().empty());

    // Opening the tray menu fills the main window's group list. The menu decides the order, so the
    // names are compared as a set.
    const std::vector<std::wstring> groups = OpenAndCloseTrayMenu();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(main.GroupList(), groups);
    EXPECT_EQ(std::set<std::wstring>(groups.begin(), groups.end()),
              (std::set<std::wstring>{L"工作", L"生活"}));
    // Beyond the list: the last group.
    Command(TrayCmd::kNewInDefaultGroup + 1 + 7);
    // An offset of 8 means index 7, which is clamped to index 1, the last of the two groups.
    ASSERT_EQ(main.Notes().size(), 1u);
    const MerlaItem& in_group = *main.Notes().back();
    EXPECT_EQ(in_group.Group(), groups.back());
    EXPECT_EQ(in_group.Folder(), GroupItemsDir() + groups.back() + L"\\" + in_group.Name() + L"\\");
    std::wstring stored_group;
    RecordOf(in_group).ReadText(NoteKey::kGroup, stored_group);
    EXPECT_EQ(stored_group, groups.back());
    EXPECT_EQ(CurrentGroup(), groups.back());
    // The first group, then the default group.
    Command(TrayCmd::kNewInDefaultGroup + 1);
    EXPECT_EQ(main.Notes().back()->Group(), groups.front());
    // The base command means the default group: its notes go under NoteItems, and it clears the
    // current group.
    Command(TrayCmd::kNewInDefaultGroup);
    EXPECT_EQ(main.Notes().back()->Folder(), NoteItemsDir() + main.Notes().back()->Name() + L"\\");
    EXPECT_TRUE(CurrentGroup().empty());
    // A group made in between shows in the next menu.
    EnsureFolder(GroupItemsDir() + L"旅行\\");
    // The group folders are read again each time the menu opens, so the new group shows up.
    EXPECT_EQ(OpenAndCloseTrayMenu().size(), 3u);
}

TEST_F(MainWindow, TrayMenuItemsPicturesAndSubmenus) {
    EnsureFolder(GroupItemsDir() + L"工作\\");
    MerlaMain& main = Start();
    MerlaItem& shown = NewNote(Point(300, 200));
    MerlaItem& minimised = NewNote(Point(600, 200));
    MerlaItem& through = NewNote(Point(900, 200));
    minimised.Show(SW_HIDE);
    // Turning on pass-through puts this note in the pass-through list submenu.
    through.WritePassThrough(true);

    MerlaMenuTray* menu = main.OpenTrayMenu(POINT{400, 400});
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetId(), MerlaMenuTray::kId);
    wchar_t caption[64] = {};
    GetWindowTextW(menu->GetHandle(), caption, 64);
    EXPECT_STREQ(caption, L"系统托盘菜单");
    EXPECT_TRUE(IsWindowVisible(menu->GetHandle()));
    // Each command id with its text and its picture name; exit has none. The loop also expects the
    // items to run from top to bottom in this order.
    const struct {
        int command;
        const wchar_t* text;
        const wchar_t* picture;
    } expected[] = {{30102, L"添加便签", L"addnote.png"},     {30109, L"还原最小化", L"visible.png"},
                    {30111, L"还原鼠标穿透", L"retrans.png"}, {30104, L"管理", L"manager.png"},
                    {30113, L"留言反馈", L"message.png"},     {30105, L"关于...", L"Merla.png"},
                    {30114, L"捐助", L"donate.png"},          {30103, L"退出", L""}};
    int last_top = -1;
    for (const auto& e : expected) {
        MerlaMenuItem* item = menu->ItemOf(e.command);
        ASSERT_NE(item, nullptr) << e.command;
        wchar_t text[64] = {};
        GetWindowTextW(item->GetHandle(), text, 64);
        EXPECT_STREQ(text, e.text);
        EXPECT_EQ(item->GetIcon(), e.picture);
        // Only named pictures must exist in the resource folder.
        if (*e.picture) {
            EXPECT_TRUE(Exists(ResDir() + e.picture)) << e.picture;
        }
        const RECT r = item->WindowRect();
        // Each item's top must lie strictly below the previous item's top.
        EXPECT_GT(r.top, last_top);
        last_top = r.top;
    }
    // The group submenu: the folder, then the default group.
    const auto& group_items = menu->GroupSub().Items();
    // The group submenu holds one user group (31001) followed by the default group (31000).
    ASSERT_EQ(group_items.size(), 2u);
    EXPECT_EQ(group_items[0]->GetId(), 31001);
    EXPECT_EQ(group_items[1]->GetId(), 31000);
    // The list submenus hold the minimised and the pass-through notes.
    ASSERT_EQ(menu->ShowSub().View().Entries().size(), 1u);
    EXPECT_EQ(menu->ShowSub().View().Entries()[0].name, minimised.Name());
    ASSERT_EQ(menu->ReTransSub().View().Entries().size(), 1u);
    EXPECT_EQ(menu->ReTransSub().View().Entries()[0].name, through.Name());
    EXPECT_EQ(menu->ShowSub().AllItem().GetId(), 30109);
    EXPECT_EQ(menu->ReTransSub().AllItem().GetId(), 30111);
    // Hovering the first item opens the group submenu.
    SendMessageW(menu->ItemOf(30102)->GetHandle(), WM_MOUSEHOVER, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(IsWindowVisible(menu->GroupSub().GetHandle()));

    // Choosing the minimised note shows it again and closes the menu.
    menu->ShowSub().View().Pick(0);
    // Picking the first entry shows the hidden note again and closes the menu.
    EXPECT_TRUE(IsWindowVisible(minimised.GetHandle()));
    EXPECT_FALSE(IsWindowVisible(menu->GetHandle()));
    EXPECT_TRUE(IsWindowVisible(shown.GetHandle()));
    PumpFor(1200); // the closed menu frees itself

    // A new menu is opened; the old pointer is not used again, since the closed menu has freed
    // itself.
    menu = main.OpenTrayMenu(POINT{400, 400});
    ASSERT_NE(menu, nullptr);
    // The shown note is no longer listed as minimised.
    EXPECT_TRUE(menu->ShowSub().View().Entries().empty());
    menu->ReTransSub().View().Pick(0);
    EXPECT_FALSE(through.IsPassThrough());
    // Picking from the pass-through list clears the window style and writes istrans 0 to the
    // record.
    EXPECT_FALSE(GetWindowLongPtrW(through.GetHandle(), GWL_EXSTYLE) & WS_EX_TRANSPARENT);
    EXPECT_EQ(ReadInt(through, L"istrans"), 0);
}

TEST_F(MainWindow, HidingWritesTheRecordClosesTheWindowAndItStaysHidden) {
    // Suppressed so that no notice box with this id stops the hide command in a modal loop.
    SuppressNotice(20060);
    MerlaMain& main = Start();
    MerlaItem& note = NewNote(Point(400, 300));
    const std::wstring name = note.Name(), folder = note.Folder();
    const HWND window = note.GetHandle();
    // The lParam is the note's id. The note is taken off the list, its window is destroyed, and
    // its record keeps the hidden flag and the name of a saved picture.
    Command(NoteCmd::kHide, note.GetId());
    EXPECT_TRUE(main.Notes().empty());
    EXPECT_FALSE(IsWindow(window));
    // Read through a new record because the note object is gone.
    NoteRecord record = NoteRecord::ForNote(folder, name);
    int hidden = 0;
    std::wstring pngview;
    EXPECT_TRUE(record.ReadInt(NoteKey::kIsHide, hidden));
    EXPECT_EQ(hidden, 1);
    ASSERT_TRUE(record.ReadText(NoteKey::kPngView, pngview));
    EXPECT_TRUE(Exists(folder + pngview));
    // A reload does not bring it back, nor does an unknown id do anything.
    Message(MSG_MAIN_RELOAD_NOTES);
    EXPECT_TRUE(main.Notes().empty());
    // An id that belongs to no open note changes nothing.
    Command(NoteCmd::kHide, 999999);
    EXPECT_TRUE(main.Notes().empty());
}

TEST_F(MainWindow, NoticesShowUntilTheyAreTicked) {
    MerlaMain& main = Start();
    MerlaItem& a = NewNote(Point(300, 300));
    MerlaItem& b = NewNote(Point(600, 300));
    std::wstring shown_text;
    // The check reads the notice's text before the visit closes the box.
    ModalVisit visit{20064, [&](LWnd& box) {
                         if (auto* m = dynamic_cast<MerlaMessageBox*>(&box))
                             shown_text = m->GetMessage();
                     }};
    g_visit = &visit;
    // Set up before the send, because Command blocks in the notice's modal loop, where the timer
    // fires.
    SetTimer(nullptr, 0, 50, VisitModal);
    Command(NoteCmd::kMinimiseAll);
    // Cleared at once, so a stray tick of an unkilled timer finds nothing to do.
    g_visit = nullptr;
    EXPECT_TRUE(visit.visited);
    EXPECT_EQ(shown_text, L"便签已最小化，您可以通过右键托盘菜单中的显示便签重新显示！");
    EXPECT_FALSE(IsWindowVisible(a.GetHandle()));
    EXPECT_FALSE(IsWindowVisible(b.GetHandle()));
    // A note's own minimise and pass-through tell it over the main window, not over the note.
    Command(TrayCmd::kShowAll);
    // Commands 30220 and 30223, sent to the note itself, bring up notices 20064 and 20063; each
    // box must be owned by the main window.
    for (const auto& [command, id] : {std::pair{30220, 20064}, std::pair{30223, 20063}}) {
        HWND owner = nullptr;
        ModalVisit own{id, [&](LWnd& box) { owner = GetWindow(box.GetHandle(), GW_OWNER); }};
        g_visit = &own;
        SetTimer(nullptr, 0, 50, VisitModal);
        SendMessageW(a.GetHandle(), LNotify::kCommand, static_cast<WPARAM>(command), 0);
        g_visit = nullptr;
        EXPECT_TRUE(own.visited) << command;
        EXPECT_EQ(owner, main.GetHandle()) << command;
    }
    // Pass-through turned on by 30223 is cleared before the next steps.
    SendMessageW(a.GetHandle(), LNotify::kCommand, NoteCmd::kClearPassThrough, 0);
    // Ticked: minimising again hides without a word; the tray's left click shows them all.
    SuppressNotice(20064);
    Command(TrayCmd::kShowAll);
    EXPECT_TRUE(IsWindowVisible(a.GetHandle()) && IsWindowVisible(b.GetHandle()));
    // With the notice suppressed, minimise-all hides the notes without a modal box, so no visit is
    // needed.
    Command(NoteCmd::kMinimiseAll);
    EXPECT_FALSE(IsWindowVisible(a.GetHandle()));
    // Tray notifications carry the mouse message in lParam; a left-button release shows every
    // note.
    SendMessageW(main.GetHandle(), LNotify::kTray, 0, WM_LBUTTONUP);
    EXPECT_TRUE(IsWindowVisible(a.GetHandle()) && IsWindowVisible(b.GetHandle()));
}

TEST_F(MainWindow, RecyclingMovesTheFolderAndDeletedNamesGoToo) {
    MerlaMain& main = Start();
    MerlaItem& a = NewNote(Point(300, 300));
    MerlaItem& b = NewNote(Point(500, 300));
    MerlaItem& c = NewNote(Point(700, 300));
    const std::wstring a_name = a.Name(), a_folder = a.Folder();
    // The note's id goes in wParam; its folder moves into the recycle folder under the same name.
    Message(MSG_MAIN_RECYCLE_NOTE, static_cast<WPARAM>(a.GetId()));
    EXPECT_EQ(main.Notes().size(), 2u);
    EXPECT_FALSE(FolderExists(a_folder));
    EXPECT_TRUE(Exists(RecycleDir() + a_name + L"\\" + a_name + L".xml"));

    const std::wstring b_name = b.Name(), c_name = c.Name();
    // A name with no open note is skipped, so only b closes.
    NoteNameSet names{b_name, L"not_open"};
    // The name set is passed by pointer in lParam and is read during the send.
    Message(MSG_MAIN_NOTES_DELETED, 0, reinterpret_cast<LPARAM>(&names));
    ASSERT_EQ(main.Notes().size(), 1u);
    EXPECT_EQ(main.Notes().front()->Name(), c_name);
    EXPECT_TRUE(Exists(RecycleDir() + b_name + L"\\" + b_name + L".xml"));
    // Recycled notes are not reloaded.
    Message(MSG_MAIN_RELOAD_NOTES);
    // The reload leaves recycled notes closed.
    EXPECT_EQ(main.Notes().size(), 1u);
}

TEST_F(MainWindow, PassThroughForAllAndBackFromTheTray) {
    SuppressNotice(20063);
    MerlaMain& main = Start();
    NewNote(Point(300, 300));
    NewNote(Point(600, 300));
    // Applies to every open note at once: the window style, the note's own state and istrans 1 in
    // its record.
    Command(NoteCmd::kPassThroughAll);
    for (const auto& note : main.Notes()) {
        EXPECT_TRUE(GetWindowLongPtrW(note->GetHandle(), GWL_EXSTYLE) & WS_EX_TRANSPARENT);
        EXPECT_TRUE(note->IsPassThrough());
        EXPECT_EQ(ReadInt(*note, L"istrans"), 1);
    }
    Command(TrayCmd::kClearPassThrough);
    PumpMessages(); // the notes get the command posted
    for (const auto& note : main.Notes()) {
        EXPECT_FALSE(GetWindowLongPtrW(note->GetHandle(), GWL_EXSTYLE) & WS_EX_TRANSPARENT);
        EXPECT_EQ(ReadInt(*note, L"istrans"), 0);
    }
}

TEST_F(MainWindow, ToggleMessagesNameTheirNote) {
    Start();
    MerlaItem& note = NewNote(Point(300, 300));
    // The entry is matched by name only; its surface and rect stay empty.
    MerlaMTEntry entry{note.Name(), LSurface(), RECT{}};
    // Each toggle flips the note's state and answers 1; a second send flips it back.
    EXPECT_EQ(Message(MSG_MAIN_TOGGLE_SHOW, reinterpret_cast<WPARAM>(&entry)), 1);
    EXPECT_FALSE(IsWindowVisible(note.GetHandle()));
    EXPECT_EQ(Message(MSG_MAIN_TOGGLE_SHOW, reinterpret_cast<WPARAM>(&entry)), 1);
    EXPECT_TRUE(IsWindowVisible(note.GetHandle()));
    EXPECT_EQ(Message(MSG_MAIN_TOGGLE_TRANS, reinterpret_cast<WPARAM>(&entry)), 1);
    EXPECT_TRUE(note.IsPassThrough());
    EXPECT_EQ(ReadInt(note, L"istrans"), 1);
    EXPECT_EQ(Message(MSG_MAIN_TOGGLE_TRANS, reinterpret_cast<WPARAM>(&entry)), 1);
    EXPECT_EQ(ReadInt(note, L"istrans"), 0);
    // No entry, or a note that is not open: nothing.
    EXPECT_EQ(Message(MSG_MAIN_TOGGLE_SHOW, 0), 0);
    // A name with no open note still answers 1; only a missing entry answers 0.
    MerlaMTEntry stranger{L"not_open", LSurface(), RECT{}};
    EXPECT_EQ(Message(MSG_MAIN_TOGGLE_TRANS, reinterpret_cast<WPARAM>(&stranger)), 1);
}

TEST_F(MainWindow, ReloadOpensOnlyNotesNotOpenYet) {
    // A record prepared before start is opened at start.
    PrepareNote(L"first", {100, 100, 280, 280}, NoteItemsDir());
    MerlaMain& main = Start();
    ASSERT_EQ(main.Notes().size(), 1u);
    // A note in a group folder, added after start, is picked up by the reload with its stored
    // rect.
    PrepareNote(L"second", {400, 100, 580, 280}, GroupItemsDir() + L"工作\\");
    Message(MSG_MAIN_RELOAD_NOTES);
    ASSERT_EQ(main.Notes().size(), 2u);
    EXPECT_EQ(main.Notes().back()->Name(), L"second");
    EXPECT_EQ(main.Notes().back()->WindowRect().left, 400);
    // Open notes can be found by name through the static lookup.
    EXPECT_EQ(MerlaMain::FindOpenNote(L"second"), main.Notes().back().get());
}

TEST_F(MainWindow, EveryOpenNoteHasAnIdOfItsOwn) {
    // Ids a fresh window would take next, held by hidden notes of an earlier run.
    LObject probe;
    // The probe draws an id from the same counter that windows use, so next is the id a fresh
    // window would take after it.
    const int next = probe.GetId() + 1;
    std::set<int> hidden_ids;
    for (int i = 0; i < 40; ++i) {
        const std::wstring name = L"hidden" + std::to_wstring(i);
        PrepareNote(name, {100, 100, 280, 280}, NoteItemsDir());
        NoteRecord record = NoteRecord::ForNote(NoteItemsDir() + name + L"\\", name);
        // Forty hidden notes hold the ids next to next + 39. They stay closed, but no note opened
        // later may reuse their ids.
        record.WriteInt(NoteKey::kId, next + i);
        record.WriteInt(NoteKey::kIsHide, 1);
        hidden_ids.insert(next + i);
    }
    // A copied folder: two notes with one stored id.
    for (const wchar_t* name : {L"copy1", L"copy2"}) {
        PrepareNote(name, {300, 100, 480, 280}, NoteItemsDir());
        // Both copies record id 4242, so at least one of them has to take a different id when it
        // opens.
        NoteRecord::ForNote(NoteItemsDir() + name + L"\\", name).WriteInt(NoteKey::kId, 4242);
    }
    MerlaMain& main = Start();
    ASSERT_EQ(main.Notes().size(), 2u);
    MerlaItem& first = *main.Notes()[0];
    MerlaItem& second = *main.Notes()[1];
    EXPECT_NE(first.GetId(), second.GetId());
    // Whatever id each note ends up with is written back to its record.
    EXPECT_EQ(ReadInt(first, NoteKey::kId), first.GetId());
    EXPECT_EQ(ReadInt(second, NoteKey::kId), second.GetId());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(hidden_ids.count(NewNote().GetId()), 0u) << "a new note took a hidden note's id";
}

TEST_F(MainWindow, RestoreReplacesTheOpenNotesWithTheUnpackedData) {
    PrepareNote(L"kept", {100, 100, 280, 280}, NoteItemsDir());
    MerlaMain& main = Start();
    ASSERT_EQ(main.Notes().size(), 1u);
    const HWND before = main.Notes().front()->GetHandle();
    // The unpacked tree has the shape of a data folder: NoteData\NoteItems\<name>.
    const std::wstring unpacked = ExeDir() + L"unpacked\\NoteData\\";
    EnsureFolder(ExeDir() + L"unpacked\\");
    EnsureFolder(unpacked);
    // Same name as the open note but a different left edge (700 against 100), so the result shows
    // which record won.
    PrepareNote(L"kept", {700, 100, 880, 280}, unpacked + L"NoteItems\\");
    PrepareNote(L"restored", {300, 300, 480, 480}, unpacked + L"NoteItems\\");
    // The second field is false: records already there are kept.
    RestoreRequest keep_existing{unpacked, false};
    Message(MSG_MAIN_RESTORE_DATA, reinterpret_cast<WPARAM>(&keep_existing));
    ASSERT_EQ(main.Notes().size(), 2u);
    // Reopened: a new window (it may take the id its record now keeps).
    EXPECT_NE(main.Notes().front()->GetHandle(), before);
    // Without "替换" the note already there keeps its own record.
    EXPECT_EQ(MerlaMain::FindOpenNote(L"kept")->WindowRect().left, 100);
    // A note that exists only in the unpacked data is added and opened.
    EXPECT_EQ(MerlaMain::FindOpenNote(L"restored")->WindowRect().left, 300);
    RestoreRequest replace{unpacked, true};
    // With replace, the unpacked record overwrites the existing one, and the note reopens at 700.
    Message(MSG_MAIN_RESTORE_DATA, reinterpret_cast<WPARAM>(&replace));
    ASSERT_EQ(main.Notes().size(), 2u);
    EXPECT_EQ(MerlaMain::FindOpenNote(L"kept")->WindowRect().left, 700);
}

TEST_F(MainWindow, DesktopCheckFlashesTheClickHelperWhereNoDesktopViewIs) {
    MerlaMain& main = Start();
    // Gives start-up time to create the click helper window.
    PumpFor(400);
    ASSERT_NE(main.ClickHelper(), nullptr);
    EXPECT_FALSE(IsWindowVisible(main.ClickHelper()));
    HWND progman = FindWindowW(L"Progman", L"Program Manager");
    // The check acts only when no desktop view sits under Progman, so the rest is skipped on an
    // ordinary desktop.
    if (progman && FindWindowExW(progman, nullptr, L"SHELLDLL_DefView", nullptr))
        GTEST_SKIP() << "the desktop view is where it belongs: nothing to do";
    // The helper should appear 2 pixels wide with its left edge at cursor x - 1, then hide itself
    // within 2 s.
    Message(MSG_MAIN_CHECK_DESKTOP);
    POINT cursor{};
    GetCursorPos(&cursor);
    EXPECT_TRUE(IsWindowVisible(main.ClickHelper()));
    RECT r{};
    GetWindowRect(main.ClickHelper(), &r);
    EXPECT_EQ(r.left, cursor.x - 1);
    EXPECT_EQ(r.right - r.left, 2);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(main.ClickHelper()); }, 2000));
}

TEST_F(MainWindow, AboutBoxShowsTheProductAndTheSite) {
    Start();
    std::wstring text, link;
    // Both texts are read while the about box is up; the visit then closes it with kMbOk.
    ModalVisit visit{MerlaAbout::kId, [&](LWnd& window) {
                         if (auto* about = dynamic_cast<MerlaAbout*>(&window)) {
                             text = about->Text().GetText();
                             link = about->Link().GetText();
                         }
                     }};
    g_visit = &visit;
    SetTimer(nullptr, 0, 50, VisitModal);
    Command(TrayCmd::kAbout);
    g_visit = nullptr;
    ASSERT_TRUE(visit.visited);
    // rfind from position 0 checks only whether the text begins with the prefix.
    EXPECT_EQ(text.rfind(L"Velin\r", 0), 0u) << "begins with the name and a line break";
    EXPECT_NE(text.find(L"版本："), std::wstring::npos);
    EXPECT_EQ(link.rfind(L"网址：", 0), 0u);
}

TEST_F(MainWindow, ExitClosesEveryNoteAndTheTrayIconAndEndsTheLoop) {
    MerlaMain& main = Start();
    NewNote(Point(300, 300));
    NewNote(Point(600, 300));
    std::vector<HWND> windows;
    for (const auto& note : main.Notes())
        windows.push_back(note->GetHandle());
    // Exit closes every note and the tray icon and leaves WM_QUIT in this thread's queue, rather
    // than ending the process here.
    Command(TrayCmd::kExit);
    EXPECT_TRUE(main.Notes().empty());
    for (HWND w : windows)
        EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(main.HasTrayIcon());
    MSG msg;
    // Removing the quit message also keeps it from ending a later pump on this thread.
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    // The records stay for the next start.
    EXPECT_EQ(ListEntries(NoteItemsDir()).size(), 2u);
}

// What follows the notes at exit can be slow (the shell over the tray icon, the process going):
// a new start meanwhile, with nothing of this one left on the screen, must be let in.
TEST_F(MainWindow, ExitFreesTheInstanceOnceTheNotesAreGoneAndTakesItsScratchPictures) {
    // The single-instance mutex. Creating it without ERROR_ALREADY_EXISTS shows that this instance
    // has already let it go.
    const wchar_t kMutex[] = L"5c0e2a9b-7d41-4f63-9b2e-81d4a6f0c317";
    // The scratch picture folder next to the executable; exit must delete it.
    const std::wstring scratch = ExeDir() + L"_temp_kivpad_image_path";
    MerlaMain& main = Start();
    NewNote(Point(300, 300));
    EnsureFolder(scratch + L"\\");
    ASSERT_TRUE(WriteFileAtomic(scratch + L"\\picture.png", "data"));
    Command(TrayCmd::kExit);
    ASSERT_TRUE(main.Notes().empty());
    // The controller still stands, as it does until the loop has ended and the program is leaving.
    HANDLE next = CreateMutexW(nullptr, FALSE, kMutex);
    // Read at once, before any other call can overwrite the last error.
    const DWORD error = GetLastError();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(error, static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "a new start would be refused";
    CloseHandle(next);
    EXPECT_FALSE(FolderExists(scratch)) << "left for the next instance to lose its pictures in";
    MSG msg;
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(MainWindow, TheStoresEventsReachTheOpenNotes) {
    SuppressNotice(20060);
    MerlaMain& main = Start();
    MerlaItem& a = NewNote(Point(300, 300));
    MerlaItem& b = NewNote(Point(600, 300));
    MerlaItem& c = NewNote(Point(900, 300));
    const std::wstring a_name = a.Name(), b_name = b.Name(), c_name = c.Name();
    // A store wired to window events, acting on this process's open notes. FindOpenNote through
    // the events returns the note's window id, or 0 when no open note has the name.
    WindowStoreEvents events;
    GroupList groups;
    NoteStore store(events, groups);
    EXPECT_EQ(events.FindOpenNote(a_name), a.GetId());
    EXPECT_EQ(events.FindOpenNote(L"not_open"), 0);

    // Deleted from the manager: the open note closes and its folder is in the bin.
    store.DeleteNotes(L"", {a_name});
    // Deleting through the store closes the open note and moves its folder to the recycle folder.
    EXPECT_EQ(MerlaMain::FindOpenNote(a_name), nullptr);
    EXPECT_TRUE(Exists(RecycleDir() + a_name + L"\\" + a_name + L".xml"));

    // Moved to a group: the open note writes into its new folder from now on.
    ASSERT_TRUE(store.MoveNotesToGroup(L"", {b_name}, L"工作"));
    const std::wstring moved = GroupItemsDir() + L"工作\\";
    // After the move, the live note points at the group folder, its record's dir names that
    // folder, and the old folder is gone.
    EXPECT_EQ(b.BaseFolder(), moved);
    std::wstring dir;
    NoteRecord::ForNote(moved + b_name + L"\\", b_name).ReadText(NoteKey::kDir, dir);
    EXPECT_EQ(dir, moved);
    // A change made after the move must be written to the record in the new folder.
    b.SetNoteAlpha(120);
    int alpha = 0;
    EXPECT_TRUE(NoteRecord::ForNote(moved + b_name + L"\\", b_name).ReadInt(NoteKey::kAlpha, alpha));
    EXPECT_EQ(alpha, 120);
    EXPECT_FALSE(FolderExists(NoteItemsDir() + b_name));

    // Hidden from the manager: the hide is posted to the main window.
    store.HideNotes(L"", {c_name});
    // Hides are posted, so the test pumps until the note has closed.
    EXPECT_TRUE(PumpUntil([&] { return MerlaMain::FindOpenNote(c_name) == nullptr; }, 2000));
    EXPECT_EQ(main.Notes().size(), 1u);
}

TEST_F(MainWindow, ManageOpensTheManagerWindowOnce) {
    Start();
    std::wstring title;
    bool owned = true;
    // The manager runs modally; the visit reads its title and its owner before closing it.
    ModalVisit visit{MxMiManager::kId, [&](LWnd& window) {
                         wchar_t text[64] = {};
                         GetWindowTextW(window.GetHandle(), text, 64);
                         title = text;
                         owned = GetWindow(window.GetHandle(), GW_OWNER) != nullptr;
                     }};
    g_visit = &visit;
    SetTimer(nullptr, 0, 50, VisitModal);
    Command(TrayCmd::kManager);
    g_visit = nullptr;
    ASSERT_TRUE(visit.visited);
    EXPECT_EQ(title, L"便签管理");
    // The manager has no owner window.
    EXPECT_FALSE(owned);
    // Once closed, its id no longer maps to any window.
    EXPECT_EQ(LWnd::HandleFromId(MxMiManager::kId), nullptr);
}

namespace {
// Takes the place of the manager's message boxes and answers OK to each one without showing
// anything.
int AnswerOk(HWND, const std::wstring&, int) {
    return kMbOk;
}
} // namespace

// As a user goes through the manager from the tray: a group picked, a word searched, a note deleted
// and restored, two notes exported as pictures; once the manager is closed the desktop agrees.
TEST_F(MainWindow, TheManagerFromTheTrayAndTheDesktopAgree) {
    SuppressNotice(20060);
    const std::wstring work = GroupItemsDir() + L"工作\\";
    const std::wstring w_name = L"20261201000000000_100500";
    // A group note with a rich-text item whose file holds the word searched for below, in a
    // different case.
    PrepareNote(w_name, NoteRect{300, 500, 480, 680}, work);
    NoteRecord::ForNote(work + w_name + L"\\", w_name).AddChildItem(100501, NoteKey::kRichEdit);
    ASSERT_TRUE(WriteFileAtomic(work + w_name + L"\\100501_rtf",
                                "{\\rtf1\\ansi\\ansicpg936\\f0\\fs20 Velin notes\\par}"));
    MerlaMain& main = Start();
    MerlaItem& a = NewNote(Point(300, 300));
    MerlaItem& b = NewNote(Point(600, 300));
    const std::wstring a_name = a.Name(), b_name = b.Name();
    ASSERT_EQ(main.Notes().size(), 3u);
    const std::wstring pictures = ExeDir() + L"pictures\\";
    EnsureFolder(pictures);
    // From here on every manager message box answers OK; the hook is cleared right after the
    // visit.
    MxMiNote::SetMessageBoxHook(&AnswerOk);
    bool found_in_work = false, deleted_closed = false, restored_open = false;
    ExportOutcome exported = kExportNotStarted;
    ModalVisit visit{
        MxMiManager::kId, [&](LWnd& window) {
            MxMiNote& page = static_cast<MxMiManager&>(window).NotesPage();
            MxMiNList& cards = page.Cards();
            // Clicks 2 pixels inside the card's top-left corner; a name with no card clicks
            // nothing.
            auto pick = [&](const std::wstring& name) {
                for (size_t i = 0; i < cards.Cards().size(); ++i) {
                    if (cards.Cards()[i].note.name == name) {
                        const RECT r = cards.CardClientRect(i);
                        cards.OnClick(0, r.left + 2, r.top + 2);
                    }
                }
            };
            // Group "工作" from the group list, then a search from the default group.
            const RECT row = {0, page.Groups().IndexOf(L"工作") * 36};
            // Group rows are 36 pixels high, so the row's top is the group's index times 36, and
            // the click lands 10 pixels inside it.
            page.GroupListCtl().OnClick(0, row.left + 10, row.top + 10);
            PumpMessages();
            // Picking the group must show its one note.
            const bool picked = page.CurrentGroup() == L"工作" && cards.Cards().size() == 1;
            page.ShowGroup(page.Groups().IndexOf(L"系统分组"));
            // The search starts in the default group but must move to the group of its only hit
            // and mark that card as a hit.
            page.Search(L"VELIN");
            found_in_work = picked && page.CurrentGroup() == L"工作" && cards.Cards().size() == 1 &&
                            cards.Cards()[0].search_hit;
            page.ShowGroup(page.Groups().IndexOf(L"系统分组"));
            pick(a_name);
            // 20043 deletes the picked note; with the hook answering OK, its desktop window
            // closes.
            page.RunCommand(20043);
            PumpMessages();
            deleted_closed = MerlaMain::FindOpenNote(a_name) == nullptr;
            page.ShowGroup(page.Groups().IndexOf(L"回收站"));
            pick(a_name);
            // 20044 restores the note from the recycle bin; it reopens only after posted messages
            // run, so the test pumps for up to 3 s.
            page.RunCommand(20044);
            restored_open = PumpUntil([&] { return MerlaMain::FindOpenNote(a_name) != nullptr; }, 3000);
            page.ShowGroup(page.Groups().IndexOf(L"系统分组"));
            // Exports both notes of the default group as pictures into the folder; the outcome is
            // checked after the manager closes.
            exported = RunExportTo(window.GetHandle(), 32003, L"系统分组", {a_name, b_name}, pictures);
        }};
    g_visit = &visit;
    SetTimer(nullptr, 0, 50, VisitModal);
    Command(TrayCmd::kManager);
    g_visit = nullptr;
    // Cleared before any assertion can leave the test early.
    MxMiNote::SetMessageBoxHook(nullptr);
    ASSERT_TRUE(visit.visited);
    EXPECT_TRUE(found_in_work);
    EXPECT_TRUE(deleted_closed);
    EXPECT_TRUE(restored_open);
    EXPECT_EQ(exported, kExportCompleted);
    EXPECT_TRUE(Exists(pictures + a_name + L".png"));
    EXPECT_TRUE(Exists(pictures + b_name + L".png"));
    // The desktop: the same three notes, the restored one back in the default group.
    PumpMessages();
    // The desktop agrees: three open notes, with the restored one back in the default group.
    EXPECT_EQ(main.Notes().size(), 3u);
    EXPECT_TRUE(Exists(NoteItemsDir() + a_name + L"\\" + a_name + L".xml"));
    // Restoring took the note's folder back out of the recycle folder.
    EXPECT_TRUE(ListEntries(RecycleDir()).empty());
}

namespace {

// While the start-up question is open, the tray's "添加便签" arrives; then the question is answered
// "否" and the one after it "是".
int g_startup_boxes = 0;
// Polls this thread's windows for a visible message box. While the first box is up, it sends the
// new-note command and a tray left click, then answers that box with kNoId. It answers the second
// box with kYesId and stops its timer.
void CALLBACK DuringStartupQuestion(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND found = nullptr;
    // The enumeration stops at the first visible message box and leaves its handle in found.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM out) {
            if (dynamic_cast<MerlaMessageBox*>(LWnd::FromHandle(w)) && IsWindowVisible(w)) {
                *reinterpret_cast<HWND*>(out) = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    auto* box = dynamic_cast<MerlaMessageBox*>(LWnd::FromHandle(found));
    // No box is up yet, so the callback tries again on the next tick.
    if (!box)
        return;
    // The tray commands arrive only while the first box is open.
    if (++g_startup_boxes == 1) {
        SendMessageW(MerlaMain::MainWindow(), LNotify::kCommand, TrayCmd::kNewNote, 0);
        SendMessageW(MerlaMain::MainWindow(), LNotify::kTray, 0, WM_LBUTTONUP);
    }
    // The timer is killed before the second box is answered, so no tick runs once the question is
    // done.
    if (g_startup_boxes >= 2)
        KillTimer(nullptr, timer);
    SendMessageW(box->GetHandle(), LNotify::kButtonClicked,
                 g_startup_boxes == 1 ? MerlaMessageBox::kNoId : MerlaMessageBox::kYesId, 0);
}

} // namespace

TEST_F(MainWindow, NothingMakesANoteWhileTheStartUpQuestionIsOpen) {
    const std::wstring old_place = ExeDir() + L"old_place\\";
    EnsureFolder(old_place + L"NoteData\\");
    // A different stored run folder that contains a NoteData folder makes start-up ask its
    // question.
    StoreRunFolder(old_place);
    g_startup_boxes = 0;
    // Set up before Start, which blocks in the question's modal loop.
    SetTimer(nullptr, 0, 50, DuringStartupQuestion);
    MerlaMain& main = Start();
    // Both boxes were answered, and the commands sent while the first was open made no note.
    EXPECT_EQ(2, g_startup_boxes);
    EXPECT_TRUE(main.Notes().empty());
    EXPECT_TRUE(ListEntries(NoteItemsDir()).empty());
    EXPECT_TRUE(main.HasTrayIcon());
}

// Explorer restarted: its new tray knows no icon of ours until the program hears "TaskbarCreated".
TEST_F(MainWindow, TheTrayIconComesBackWhenTheShellMakesItsTaskbarAgain) {
    MerlaMain& main = Start();
    ASSERT_TRUE(main.HasTrayIcon());
    // The same window and icon id 0 as the program's icon, so these calls act on it.
    NOTIFYICONDATAW icon{};
    icon.cbSize = sizeof(icon);
    icon.hWnd = main.GetHandle();
    icon.uID = 0;
    // The icon is removed without the program knowing, as a restarted shell would have lost it.
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &icon));
    icon.uFlags = NIF_TIP;
    wcscpy(icon.szTip, L"Velin...");
    // Changing an icon the tray does not have fails: that is how its presence is told.
    ASSERT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &icon));
    // The shell's registered message, sent directly; the program must add the icon again.
    Message(RegisterWindowMessageW(L"TaskbarCreated"));
    EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &icon)) << "the icon was not added again";
    EXPECT_TRUE(main.HasTrayIcon());
    // Sent again while the icon is there, it stays one icon.
    Message(RegisterWindowMessageW(L"TaskbarCreated"));
    EXPECT_TRUE(main.HasTrayIcon());
    // No retry is left pending once the icon is in place.
    EXPECT_FALSE(main.IsRetryingTrayIcon());
}

// A monitor removed, or the screens rearranged: notes left off every screen come back, as at start.
TEST_F(MainWindow, NotesLeftOffTheScreensComeBackWhenTheScreensChange) {
    Start();
    MerlaItem& gone = NewNote(Point(300, 300));
    MerlaItem& stays = NewNote(Point(600, 300));
    MONITORINFO info{sizeof(info)};
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTONEAREST), &info));
    const RECT work = info.rcWork;
    // x 3000 must lie beyond the primary work area.
    ASSERT_LT(work.right, 3000);
    // Where a second monitor on the right had it.
    MoveWindow(gone.GetHandle(), 3000, 200, 180, 180, FALSE);
    // Partly on the screen: left where it is.
    MoveWindow(stays.GetHandle(), work.right - 50, 400, 180, 180, FALSE);
    // Sent as a display change would be: 32 bits per pixel in wParam, the screen size in lParam.
    Message(WM_DISPLAYCHANGE, 32, MAKELPARAM(work.right, work.bottom));
    RECT r = gone.WindowRect();
    // The note comes back with 7 pixels inside the right edge, keeping its top and size, and the
    // record is updated too. With a right edge of 1920, left becomes 1913.
    EXPECT_EQ(r.left, work.right - 7);
    EXPECT_EQ(r.top, 200);
    EXPECT_EQ(r.right - r.left, 180);
    NoteRect stored = StoredRect(gone);
    EXPECT_EQ(stored.left, work.right - 7);
    EXPECT_EQ(stored.top, 200);
    EXPECT_EQ(stored.right, work.right - 7 + 180);
    // Still 50 pixels on screen, so this note is not moved.
    EXPECT_EQ(stays.WindowRect().left, work.right - 50);

    // The work area changed: one above every screen comes down to it.
    MoveWindow(gone.GetHandle(), 500, work.top - 400, 180, 180, FALSE);
    // A work-area change brings the note down until its bottom is 7 pixels inside the work area:
    // at top - 400 with height 180, the bottom moves from top - 220 to top + 7.
    Message(WM_SETTINGCHANGE, SPI_SETWORKAREA);
    r = gone.WindowRect();
    EXPECT_EQ(r.left, 500);
    EXPECT_EQ(r.bottom, work.top + 7);
    EXPECT_EQ(StoredRect(gone).bottom, work.top + 7);
}

// The session ends (logoff, shutdown): nothing waits for its delayed save, and the program leaves.
TEST_F(MainWindow, TheSessionsEndSavesTheTypingAtOnceStopsRemindersAndLeaves) {
    MerlaMain& main = Start();
    MerlaItem& note = NewNote(Point(300, 300));
    // A reminder style in the note's folder; after message 50017, the note must be reminding.
    CPromptFile prompt(note.Folder());
    ASSERT_TRUE(prompt.AddStyle(L"晃动", 2));
    SendMessageW(note.GetHandle(), 50017, 0, 0);
    ASSERT_TRUE(note.IsReminding());
    LRichEditNI* box = note.AddRichItem(POINT{10, 10});
    ASSERT_NE(box, nullptr);
    // The rich item's text is saved to <id>_rtf in the note's folder.
    const std::wstring content = note.Folder() + std::to_wstring(box->GetId()) + L"_rtf";
    auto type = [&](const std::wstring& text) {
        // One WM_CHAR per character, with a repeat count of 1.
        for (wchar_t c : text)
            SendMessageW(box->GetHandle(), WM_CHAR, c, 1);
    };
    auto saved = [&] {
        std::string bytes;
        ReadFileBytes(content, bytes);
        return bytes;
    };
    type(L"logoff");
    // The query answers TRUE and already writes the pending typing to disk.
    EXPECT_EQ(Message(WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    EXPECT_NE(saved().find("logoff"), std::string::npos) << "typing waits for its delayed save";
    // Asked only: another program may still keep the session going.
    EXPECT_EQ(ReminderStopStamps::Get(note.GetHandle()), L"");

    type(L" tonight");
    // Taken before the end message. If the minute turns during the call, the stamp may belong to
    // the next minute, so both values are allowed below.
    const std::wstring minute = ReminderStopStamps::CurrentMinuteStamp();
    // The end itself saves the typing and stops the reminder, stamping it with the current minute.
    Message(WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    EXPECT_NE(saved().find("tonight"), std::string::npos) << "typing waits for its delayed save";
    const std::wstring stopped = ReminderStopStamps::Get(note.GetHandle());
    EXPECT_TRUE(stopped == minute || stopped == ReminderStopStamps::CurrentMinuteStamp()) << stopped;

    std::wstring recorded;
    // The same stamp is written to the note's record under promptstop.
    EXPECT_TRUE(RecordOf(note).ReadText(L"promptstop", recorded));
    EXPECT_EQ(recorded, stopped);
    const std::wstring name = note.Name();
    const std::wstring folder = note.Folder();

    // Then the usual exit, once the shell's message is answered.
    const HWND window = main.GetHandle();
    // After the session end the window destroys itself; the test waits up to 5 s.
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window); }, 5000));
    EXPECT_TRUE(main.Notes().empty());
    main_.reset();
    PumpFor(50);
    // A new process: nothing of this one's memory, and no reminder thread firing on its own.
    ReminderStopStamps::Clear();
    // With the in-memory stamps cleared and the style file removed, only the record can carry the
    // stop over to the next start.
    DeleteFileW((folder + L"prompt.xml").c_str());

    // Logged on again within the minute: the reminder stopped at the end does not play again.
    MerlaMain& again = Start();
    MerlaItem* reopened = MerlaMain::FindOpenNote(name);
    ASSERT_NE(reopened, nullptr);
    // The reopened note takes the recorded stamp from its record.
    EXPECT_EQ(ReminderStopStamps::Get(reopened->GetHandle()), recorded);
    EXPECT_EQ(again.Notes().size(), 1u);
}
