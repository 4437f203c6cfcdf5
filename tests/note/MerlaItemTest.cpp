// The note window on the screen: its record, where it opens, how it is dragged and sized, its paper,
// and the window states its commands switch.
#include "tests/note/NoteTestSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"

#include "base/NoteRegistries.h"
#include "base/AppPaths.h"
#include "base/DirUtils.h"
#include "note/MerlaItem.h"
#include "note/NoteChildItem.h"
#include "store/NoteRecord.h"
#include "toolkit/MerlaMessageBox.h"

#include <gdiplus.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Each coordinate is cut to 16 bits so negative values pack into the LPARAM the way mouse messages
// carry them.
LPARAM Point(int x, int y) {
    return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Sent, not posted, so the command has run by the time this returns.
void Command(MerlaItem& note, int command) {
    SendMessageW(note.GetHandle(), LNotify::kCommand, static_cast<WPARAM>(command), 0);
}

// A box is made only to set the no-more-show flag for the id, which IsNoMoreShow then reports;
// later commands that check this flag do not stop the test on that notice.
void SuppressNotice(int id) {
    MerlaMessageBox box(kMbOk | kMbNoMoreShow, L"", L"", 0);
    box.SetNoMoreShow(id, true);
    ASSERT_TRUE(IsNoMoreShow(id));
}

// Stands in for the main window: records the commands posted to it.
class FakeMain : public LWnd {
public:
    // Commands for the main window arrive with the command in wp and the note's data in lp, and
    // are kept in arrival order.
    LRESULT OnNotify(UINT message, WPARAM wp, LPARAM lp) override {
        if (message == LNotify::kCommand)
            commands.push_back({static_cast<int>(wp), lp});
        return 0;
    }
    // Recycle requests keep the note id from wp, desktop checks are counted, and each message from
    // WM_APP up is logged; every message still reaches the base handler.
    LRESULT WindowProc(UINT message, WPARAM wp, LPARAM lp) override {
        if (message == NoteMsg::kMainRecycleNote)
            recycled.push_back(static_cast<int>(wp));
        if (message == NoteMsg::kMainCheckDesktop)
            ++desktop_checks;
        if (message >= WM_APP)
            messages.push_back(message);
        return LWnd::WindowProc(message, wp, lp);
    }
    std::vector<std::pair<int, LPARAM>> commands;
    std::vector<int> recycled;
    std::vector<UINT> messages;
    int desktop_checks = 0;
};

// Presses a button of the delete question as soon as it is up.
int g_answer = 0;
std::wstring g_asked, g_asked_caption;
bool g_asked_ok_and_cancel = false;
// Fires from a thread timer, also inside the modal loop of box 30701; once the box exists the
// timer is killed, its text, caption and visible buttons are kept, and g_answer is sent as the
// button clicked.
void CALLBACK AnswerDeleteQuestion(HWND, UINT, UINT_PTR timer, DWORD) {
    if (auto* box = dynamic_cast<MerlaMessageBox*>(LWnd::FromId(30701))) {
        KillTimer(nullptr, timer);
        g_asked = box->GetMessage();
        wchar_t caption[32] = {};
        GetWindowTextW(box->GetHandle(), caption, 32);
        g_asked_caption = caption;
        const auto shown = [&](int button) {
            return IsWindowVisible(box->ButtonOf(button)->GetHandle()) != FALSE;
        };
        // The question must offer OK and Cancel but no Yes.
        g_asked_ok_and_cancel = shown(kMbOk) && shown(kMbCancel) && !shown(kMbYes);
        SendMessageW(box->GetHandle(), LNotify::kButtonClicked, static_cast<WPARAM>(g_answer), 0);
    }
}

// Closes any message box of this thread as soon as it is up, keeping what it said.
std::vector<std::wstring> g_told;
// This timer is not killed here; the caller stops it. Every visible message box of the thread has
// its text kept and is closed with OK.
void CALLBACK CloseAnyMessageBox(HWND, UINT, UINT_PTR, DWORD) {
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM) -> BOOL {
            if (auto* box = dynamic_cast<MerlaMessageBox*>(LWnd::FromHandle(window));
                box && IsWindowVisible(window)) {
                g_told.push_back(box->GetMessage());
                SendMessageW(window, LNotify::kButtonClicked, static_cast<WPARAM>(MerlaMessageBox::kOkId), 0);
            }
            return TRUE;
        },
        0);
}

} // namespace

TEST(MerlaItem, NewNoteIsNamedRegisteredAndShowsGreyPaperWithTheGrip) {
    auto note = OpenNote();
    ASSERT_FALSE(note->Name().empty());
    EXPECT_TRUE(Exists(note->Folder() + note->Name() + L".xml"));
    std::wstring unique, dir;
    EXPECT_TRUE(RecordOf(*note).ReadText(NoteKey::kUnique, unique));
    EXPECT_EQ(unique, note->Name());
    EXPECT_TRUE(RecordOf(*note).ReadText(NoteKey::kDir, dir));
    EXPECT_EQ(dir, NoteItemsDir());
    EXPECT_EQ(ReadInt(*note, NoteKey::kId), note->GetId());
    // Opening registers the note under its name; resetting it below removes the entry.
    EXPECT_EQ(OpenNotesByName()[note->Name()], note.get());
    EXPECT_TRUE(IsWindowVisible(note->GetHandle()));
    // Grey paper at the centre of a new 180 x 180 note.
    EXPECT_EQ(note->BackBuffer().Pixel(90, 90), 0xFFADADACu);
    // The grip is drawn over the presented picture only.
    LSurface shown = CreateSurface(note->GetHandle(), 180, 180);
    note->CopyBackBuffer(shown);
    // In the presented picture the grip corner has alpha 1 and no colour, which still takes the
    // mouse; one pixel inward the paper shows, and the back buffer has no grip at all.
    EXPECT_EQ(shown.Pixel(170, 170), 0x01000000u);
    EXPECT_EQ(shown.Pixel(169, 169), 0xFFADADACu);
    const std::wstring name = note->Name();
    note.reset();
    EXPECT_EQ(OpenNotesByName().count(name), 0u);
}

TEST(MerlaItem, OffScreenNotesComeBackAndPartlyVisibleOnesStay) {
    // The virtual screen's width and height serve as its right and bottom edges here, which
    // matches a screen starting at (0, 0); the next test covers a negative origin.
    const int cx = GetSystemMetrics(SM_CXVIRTUALSCREEN), cy = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    PrepareNote(L"far_right", {5000, 100, 5180, 280});
    PrepareNote(L"sticks_out", {cx - 80, 100, cx + 100, 280});
    PrepareNote(L"far_left_up", {-500, -400, -320, -220});
    PrepareNote(L"below", {300, cy + 50, 480, cy + 230});
    auto a = OpenNote(L"far_right");
    auto b = OpenNote(L"sticks_out");
    auto c = OpenNote(L"far_left_up");
    auto d = OpenNote(L"below");
    RECT r = a->WindowRect();
    // A note wholly right of the screen is pulled back so 7 pixels stay visible: left = cx - 7,
    // with its size kept.
    EXPECT_EQ(r.left, cx - 7); // 1913 on a 1920-pixel screen
    EXPECT_EQ(r.top, 100);
    EXPECT_EQ(r.right - r.left, 180);
    r = b->WindowRect();
    // Already 80 pixels on screen, so it stays.
    EXPECT_EQ(r.left, cx - 80);
    r = c->WindowRect();
    // Wholly above and left: moved so its right and bottom edges are 7 pixels inside the screen.
    EXPECT_EQ(r.right, 7);
    EXPECT_EQ(r.bottom, 7);
    r = d->WindowRect();
    EXPECT_EQ(r.top, cy - 7);
    EXPECT_EQ(r.left, 300);
}

TEST(MerlaItem, ReachabilityFollowsTheVirtualScreenLeftOfAndAboveThePrimary) {
    // A second monitor left of the primary, reaching higher than it.
    const RECT screen{-1920, -200, 1920, 1080};
    const RECT on_left_monitor{-1500, -150, -1320, 30};
    // Fully inside the virtual screen, though left of and above the primary, so unchanged.
    RECT r = MerlaItem::KeepReachable(on_left_monitor, screen);
    EXPECT_EQ(r.left, -1500);
    EXPECT_EQ(r.top, -150);
    // Beyond the top-left corner: right = -1920 + 7 = -1913 and bottom = -200 + 7 = -193, with the
    // 180 x 180 size kept.
    r = MerlaItem::KeepReachable(RECT{-3000, -900, -2820, -720}, screen);
    EXPECT_EQ(r.right, -1913);
    EXPECT_EQ(r.bottom, -193);
    EXPECT_EQ(r.right - r.left, 180);
    EXPECT_EQ(r.bottom - r.top, 180);
    // Beyond the bottom-right corner: left = 1920 - 7 = 1913 and top = 1080 - 7 = 1073.
    r = MerlaItem::KeepReachable(RECT{2000, 1100, 2180, 1280}, screen);
    EXPECT_EQ(r.left, 1913);
    EXPECT_EQ(r.top, 1073);
}

TEST(MerlaItem, DraggingAnywhereMovesOnlyTheGripResizesAndTheRecordFollows) {
    auto note = OpenNote({}, {300, 200, 480, 380});
    HWND h = note->GetHandle();
    // A press on the very edge moves the note: it has no sizing edges.
    SendMessageW(h, WM_MOUSEHOVER, 0, Point(1, 90));
    EXPECT_EQ(note->GetSizingEdges(), 0);
    SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, Point(1, 90));
    EXPECT_TRUE(note->IsMoving());
    // A drag by (40, 20) moves the note from (300, 200) to (340, 220); its stored bottom becomes
    // 220 + 180 = 400.
    SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, Point(41, 110));
    SendMessageW(h, WM_LBUTTONUP, 0, Point(41, 110));
    RECT r = note->WindowRect();
    EXPECT_EQ(r.left, 340);
    EXPECT_EQ(r.top, 220);
    NoteRect stored;
    ASSERT_TRUE(RecordOf(*note).ReadRect(stored));
    EXPECT_EQ(stored.left, 340);
    EXPECT_EQ(stored.bottom, 400);

    // The grip in the bottom-right corner sizes.
    SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, Point(175, 175));
    EXPECT_TRUE(note->IsResizing());
    EXPECT_FALSE(note->IsMoving());
    // Dragging the grip by (50, 20) gives 230 x 200; the record stores right 340 + 230 = 570 and
    // bottom 220 + 200 = 420, and the back buffer takes the new width.
    SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, Point(225, 195));
    SendMessageW(h, WM_LBUTTONUP, 0, Point(225, 195));
    r = note->WindowRect();
    EXPECT_EQ(r.left, 340);
    EXPECT_EQ(r.right - r.left, 230);
    EXPECT_EQ(r.bottom - r.top, 200);
    ASSERT_TRUE(RecordOf(*note).ReadRect(stored));
    EXPECT_EQ(stored.right, 570);
    EXPECT_EQ(stored.bottom, 420);
    EXPECT_EQ(note->BackBuffer().width(), 230);
    // After release no move frame is visible and the dragged note is the last active one.
    EXPECT_FALSE(LWndMoveResize::MoveFrameVisible());
    EXPECT_EQ(LastActiveNote(), note.get());
}

TEST(MerlaItem, PassThroughOnAndOff) {
    // Notice 20063 is silenced so turning pass-through on does not stop the test.
    SuppressNotice(20063);
    auto note = OpenNote();
    // Pass-through sets WS_EX_TRANSPARENT and stores istrans = 1; clearing it undoes both.
    Command(*note, NoteCmd::kPassThrough);
    EXPECT_TRUE(GetWindowLongW(note->GetHandle(), GWL_EXSTYLE) & WS_EX_TRANSPARENT);
    EXPECT_EQ(ReadInt(*note, L"istrans"), 1);
    Command(*note, NoteCmd::kClearPassThrough);
    EXPECT_FALSE(GetWindowLongW(note->GetHandle(), GWL_EXSTYLE) & WS_EX_TRANSPARENT);
    EXPECT_EQ(ReadInt(*note, L"istrans"), 0);
    // A pass-through note opens pass-through again.
    Command(*note, NoteCmd::kPassThrough);
    const std::wstring name = note->Name();
    note.reset();
    auto again = OpenNote(name);
    EXPECT_TRUE(again->IsPassThrough());
    EXPECT_TRUE(GetWindowLongW(again->GetHandle(), GWL_EXSTYLE) & WS_EX_TRANSPARENT);
}

TEST(MerlaItem, TopMostAndDesktopTieExcludeEachOther) {
    auto note = OpenNote();
    HWND h = note->GetHandle();
    // Each of TopMost and ToDesk clears the other, in the window style and in the record.
    Command(*note, NoteCmd::kTopMost);
    EXPECT_TRUE(GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(ReadInt(*note, NoteKey::kTopMost), 1);
    Command(*note, NoteCmd::kToDesk);
    EXPECT_FALSE(GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(ReadInt(*note, NoteKey::kTopMost), 0);
    EXPECT_EQ(ReadInt(*note, NoteKey::kToDesk), 1);
    EXPECT_TRUE(note->IsToDesk());
    Command(*note, NoteCmd::kTopMost);
    EXPECT_EQ(ReadInt(*note, NoteKey::kToDesk), 0);
    EXPECT_EQ(ReadInt(*note, NoteKey::kTopMost), 1);
    EXPECT_FALSE(note->IsToDesk());
    // Both set by hand: the desktop tie wins when the note opens.
    RecordOf(*note).WriteInt(NoteKey::kToDesk, 1);
    const std::wstring name = note->Name();
    note.reset();
    auto again = OpenNote(name);
    EXPECT_TRUE(again->IsToDesk());
    EXPECT_FALSE(again->IsTopMost());
    EXPECT_FALSE(GetWindowLongW(again->GetHandle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST(MerlaItem, AlphaZeroLeavesOnlyTheItemsVisible) {
    auto note = OpenNote();
    auto item = std::make_unique<ColorWnd>(0xFF0000FF);
    // A blue child at (20, 20), 50 x 40, covers (30, 30); (120, 120) shows only paper.
    ASSERT_TRUE(item->CreateChild(*note, 20, 20, 50, 40));
    // The alpha arrives in lp and is stored; at 128 the paper's alpha lands between 0x60 and 0xA0.
    SendMessageW(note->GetHandle(), NoteMsg::kSetAlpha, 0, 128);
    EXPECT_EQ(ReadInt(*note, NoteKey::kAlpha), 128);
    const uint32_t half = note->BackBuffer().Pixel(120, 120);
    EXPECT_GT(half >> 24, 0x60u);
    EXPECT_LT(half >> 24, 0xA0u);
    SendMessageW(note->GetHandle(), NoteMsg::kSetAlpha, 0, 0);
    EXPECT_EQ(ReadInt(*note, NoteKey::kAlpha), 0);
    // At alpha 0 the paper vanishes while the child stays fully opaque.
    EXPECT_EQ(note->BackBuffer().Pixel(120, 120), 0u);
    EXPECT_EQ(note->BackBuffer().Pixel(30, 30), Opaque(0x0000FF));
    // The grip still takes the mouse.
    LSurface shown = CreateSurface(note->GetHandle(), 180, 180);
    note->CopyBackBuffer(shown);
    // The grip keeps alpha 1 even at note alpha 0, so the note can still be grabbed.
    EXPECT_EQ(shown.Pixel(171, 171) >> 24, 1u);
    // Alpha is read back when the note opens again.
    const std::wstring name = note->Name();
    // The child is released before the note whose window holds it.
    item.reset();
    note.reset();
    auto again = OpenNote(name);
    EXPECT_EQ(again->GetAlpha(), 0);
}

TEST(MerlaItem, BackgroundPictureReplacesAndDeletesTheOldFile) {
    auto note = OpenNote();
    const std::wstring red = ExeDir() + L"red.png", blue = ExeDir() + L"blue.png";
    ASSERT_TRUE(WriteSolidPng(red, 0xFFFF0000));
    ASSERT_TRUE(WriteSolidPng(blue, 0xFF0000FF));
    // The copy's name starts with "bkimage_" and ends with "_red.png", and kBkImage in the record
    // holds that name.
    ASSERT_TRUE(note->UseBackgroundFile(red, L"red.png"));
    const std::wstring first = note->BackgroundFile();
    EXPECT_EQ(first.rfind(L"bkimage_", 0), 0u);
    EXPECT_EQ(first.substr(first.size() - 8), L"_red.png");
    EXPECT_TRUE(Exists(note->Folder() + first));
    EXPECT_EQ(note->BackBuffer().Pixel(90, 90), Opaque(0xFF0000));
    std::wstring stored;
    EXPECT_TRUE(RecordOf(*note).ReadText(NoteKey::kBkImage, stored));
    EXPECT_EQ(stored, first);

    // Replacing the picture deletes the previous copy from the note's folder.
    ASSERT_TRUE(note->UseBackgroundFile(blue, L"blue.png"));
    EXPECT_FALSE(Exists(note->Folder() + first));
    EXPECT_EQ(note->BackBuffer().Pixel(90, 90), Opaque(0x0000FF));

    // A picture file gone from the folder leaves grey paper on the next opening.
    DeleteFileW((note->Folder() + note->BackgroundFile()).c_str());
    const std::wstring name = note->Name();
    note.reset();
    auto again = OpenNote(name);
    EXPECT_EQ(again->BackBuffer().Pixel(90, 90), 0xFFADADACu);
    std::wstring kept;
    EXPECT_TRUE(RecordOf(*again).ReadText(NoteKey::kBkImage, kept));
    EXPECT_FALSE(kept.empty());
}

// An idle note keeps only the smaller form of its picture, as decoded or as drawn at its size; the
// paper is the same when the note is next composed or resized.
TEST(MerlaItem, AnIdleNoteKeepsOneFormOfItsPictureAndItsPaperStaysTheSame) {
    const std::wstring pattern_file = ExeDir() + L"pattern.png", photo_file = ExeDir() + L"photo.png";
    ASSERT_TRUE(WriteSolidPng(pattern_file, 0xFFFF0000));
    // The second picture is 900 x 600, far larger than its note, unlike the first.
    ASSERT_TRUE(WriteSolidPng(photo_file, 0xFF0000FF, 900, 600));
    auto pattern = OpenNote({}, {100, 100, 280, 280});
    auto photo = OpenNote({}, {300, 100, 480, 280});
    ASSERT_TRUE(pattern->UseBackgroundFile(pattern_file, L"pattern.png"));
    ASSERT_TRUE(photo->UseBackgroundFile(photo_file, L"photo.png"));
    ColorWnd elsewhere(Opaque(0x00FF00));
    // This window takes the activation so both notes are left idle.
    ASSERT_TRUE(elsewhere.CreateTop(600, 100, 50, 50, true)); // takes the activation
    // Both notes compose once; the 800 ms of pumping that follows lets them settle while idle.
    pattern->PresentAll();
    photo->PresentAll();
    PumpFor(800);
    EXPECT_EQ(pattern->BackBuffer().Pixel(90, 90), Opaque(0xFF0000));
    // Resized to 200 x 200, the photo note must still draw its picture from whichever form it
    // kept.
    SetWindowPos(photo->GetHandle(), nullptr, 0, 0, 200, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PumpMessages();
    EXPECT_EQ(photo->BackBuffer().Pixel(150, 150), Opaque(0x0000FF));
}

TEST(MerlaItem, HidingWritesTheFlagAndASnapshotThatGoesWhenTheNoteReturns) {
    auto note = OpenNote();
    // WriteHidden sets kIsHide to 1 and saves a PNG snapshot whose name goes into kPngView.
    ASSERT_TRUE(note->WriteHidden());
    EXPECT_EQ(ReadInt(*note, NoteKey::kIsHide), 1);
    std::wstring png;
    ASSERT_TRUE(RecordOf(*note).ReadText(NoteKey::kPngView, png));
    const std::wstring path = note->Folder() + png;
    ASSERT_TRUE(Exists(path));
    {
        Gdiplus::Bitmap shot(path.c_str());
        EXPECT_EQ(shot.GetWidth(), 180u);
        Gdiplus::Color c;
        shot.GetPixel(90, 90, &c);
        EXPECT_EQ(c.GetValue(), 0xFFADADACu);
    }
    const std::wstring name = note->Name();
    note.reset();
    auto again = OpenNote(name);
    EXPECT_FALSE(Exists(path));
    // The snapshot command of a note shown over the manager writes one as well.
    Command(*again, NoteCmd::kSnapshotAndClose);
    std::wstring second;
    ASSERT_TRUE(RecordOf(*again).ReadText(NoteKey::kPngView, second));
    EXPECT_NE(second, png);
    EXPECT_TRUE(Exists(again->Folder() + second));
    // Deleting the note's files takes its whole folder.
    const std::wstring folder = again->Folder();
    // DeleteFiles removes the note's whole folder, not just the files in it.
    again->DeleteFiles();
    EXPECT_FALSE(Exists(folder));
}

TEST(MerlaItem, CommandsForTheMainWindowCarryTheNoteAndGroupCommandsClamp) {
    FakeMain main;
    // The note sends its commands to the window with id kMainWindowId, so the fake takes that id.
    ASSERT_TRUE(main.Create(LWndMoveResize::kMainWindowId, L"", 0, WS_POPUP, 0, 0, 1, 1, nullptr));
    auto note = OpenNote({}, {400, 300, 580, 480});
    // Index 7 lies past the two groups and is clamped to the last one.
    note->SetNoteGroupList({L"工作", L"生活"});
    Command(*note, NoteCmd::kNewInGroupFirst + 7);
    EXPECT_EQ(CurrentGroup(), L"生活");
    // New-in-default clears the current group.
    Command(*note, NoteCmd::kNewInDefaultGroup);
    EXPECT_EQ(CurrentGroup(), L"");
    Command(*note, NoteCmd::kHide);
    Command(*note, NoteCmd::kExit);
    note->SetNoteGroupList({});
    // With an empty list no command is sent, so the four recorded are new in group, new in
    // default, hide and exit.
    Command(*note, NoteCmd::kNewInGroupFirst); // nothing to choose from: nothing happens
    PumpFor(100);
    ASSERT_EQ(main.commands.size(), 4u);
    EXPECT_EQ(main.commands[0].first, NoteCmd::kMainNewNote);
    // A new-note command carries the sender's top-left corner, (400, 300), packed as a point.
    EXPECT_EQ(main.commands[0].second, Point(400, 300));
    EXPECT_EQ(main.commands[2].first, NoteCmd::kHide);
    // Hide carries the note's id.
    EXPECT_EQ(main.commands[2].second, note->GetId());
    EXPECT_EQ(main.commands[3].first, NoteCmd::kMainExit);
}

TEST(MerlaItem, ColourBaseFolderAndMinimise) {
    // Notice 20064 is silenced so the test is not stopped on it.
    SuppressNotice(20064);
    auto note = OpenNote();
    // The colour arrives in wp and is stored as a 64-bit value whose low 32 bits are the ARGB
    // colour.
    SendMessageW(note->GetHandle(), NoteMsg::kSetColor, 0xFF112233, 0);
    int64_t color = 0;
    EXPECT_TRUE(RecordOf(*note).ReadInt64(NoteKey::kCurColor, color));
    EXPECT_EQ(static_cast<uint32_t>(color), 0xFF112233u);
    Command(*note, NoteCmd::kMinimise);
    EXPECT_FALSE(IsWindowVisible(note->GetHandle()));

    // The store moved the folder to a group: the note writes there from now on.
    const std::wstring base = GroupItemsDir() + L"工作\\";
    CreateDirectoryW(base.c_str(), nullptr);
    const std::wstring old_folder = note->Folder();
    // Folder() ends with a backslash, removed here because MoveFileW takes the folder's own path.
    MoveFileW(old_folder.substr(0, old_folder.size() - 1).c_str(), (base + note->Name()).c_str());
    // After SetBaseFolder, Folder() and the stored kDir point to the new base, later writes such
    // as alpha go there, and the old folder is not recreated.
    note->SetBaseFolder(base);
    EXPECT_EQ(note->Folder(), base + note->Name() + L"\\");
    std::wstring dir;
    EXPECT_TRUE(RecordOf(*note).ReadText(NoteKey::kDir, dir));
    EXPECT_EQ(dir, base);
    SendMessageW(note->GetHandle(), NoteMsg::kSetAlpha, 0, 200);
    EXPECT_EQ(ReadInt(*note, NoteKey::kAlpha), 200);
    EXPECT_FALSE(Exists(old_folder));
}

TEST(MerlaItem, DeletingAsksAndHandsTheNoteToTheMainWindowAndTellsTheManager) {
    FakeMain main, manager;
    // The note reaches the main window and the manager by the ids 20000 and 20001.
    ASSERT_TRUE(main.Create(20000, L"", 0, WS_POPUP, 0, 0, 1, 1, nullptr));
    ASSERT_TRUE(manager.Create(20001, L"", 0, WS_POPUP, 0, 0, 1, 1, nullptr));
    auto note = OpenNote();
    g_answer = MerlaMessageBox::kCancelId;
    SetTimer(nullptr, 0, 50, AnswerDeleteQuestion);
    // Command 30202 shows the question in box 30701 inside this call; with Cancel nothing reaches
    // either window.
    Command(*note, 30202);
    EXPECT_EQ(g_asked, L"确定要删除这个便签吗？");
    EXPECT_EQ(g_asked_caption, L"Velin");
    EXPECT_TRUE(g_asked_ok_and_cancel);
    PumpMessages();
    EXPECT_TRUE(main.recycled.empty());
    EXPECT_TRUE(manager.messages.empty());
    g_answer = MerlaMessageBox::kOkId;
    SetTimer(nullptr, 0, 50, AnswerDeleteQuestion);
    Command(*note, 30202);
    // The recycle request with the note's id is sent before the command returns; the manager's
    // 50010 arrives only after pumping, so it is posted.
    ASSERT_EQ(main.recycled.size(), 1u);
    EXPECT_EQ(main.recycled[0], note->GetId());
    PumpMessages();
    EXPECT_EQ(manager.messages, std::vector<UINT>{50010});
}

TEST(MerlaItem, DesktopTieRetriesOnceWhenTheDesktopViewIsMissing) {
    FakeMain main;
    ASSERT_TRUE(main.Create(LWndMoveResize::kMainWindowId, L"", 0, WS_POPUP, 0, 0, 1, 1, nullptr));
    auto note = OpenNote();
    // The test covers both cases: with the desktop view present, tying makes it the note's owner;
    // with it absent, the main window is asked to check the desktop.
    HWND progman = FindWindowW(L"Progman", L"Program Manager");
    HWND view = progman ? FindWindowExW(progman, nullptr, L"SHELLDLL_DefView", nullptr) : nullptr;
    Command(*note, NoteCmd::kToDesk);
    if (view) {
        // With a view, the note is owned by it and no check reaches the main window.
        EXPECT_EQ(GetWindow(note->GetHandle(), GW_OWNER), view);
        EXPECT_EQ(main.desktop_checks, 0);
    } else {
        // Without a view, one check goes out at once and exactly one retry follows within 3 s; 1.5
        // s more shows no further retries, and the note stays unowned.
        EXPECT_EQ(main.desktop_checks, 1);
        EXPECT_TRUE(PumpUntil([&] { return main.desktop_checks == 2; }, 3000));
        PumpFor(1500);
        EXPECT_EQ(main.desktop_checks, 2); // once, not again and again
        EXPECT_EQ(GetWindow(note->GetHandle(), GW_OWNER), nullptr);
    }
    // Untying stops a pending retry.
    Command(*note, NoteCmd::kToDesk);
    const int checks = main.desktop_checks;
    Command(*note, NoteCmd::kToDesk);
    Command(*note, NoteCmd::kToDesk);
    PumpFor(1300);
    EXPECT_LE(main.desktop_checks, checks + 1);
}

namespace {

// A 240 x 160 note on a picture of one colour, as a template is saved from.
std::unique_ptr<MerlaItem> TemplateSource(const std::wstring& file, uint32_t argb) {
    // Notice 20059 is silenced so the test is not stopped on it.
    SuppressNotice(20059);
    // 340 - 100 = 240 wide and 260 - 100 = 160 high.
    auto note = OpenNote({}, {100, 100, 340, 260});
    const std::wstring picture = ExeDir() + file;
    EXPECT_TRUE(WriteSolidPng(picture, argb));
    EXPECT_TRUE(note->UseBackgroundFile(picture, file));
    // The record is written with the 240 x 160 rectangle that the saved template takes.
    RecordOf(*note).WriteRect({100, 100, 340, 260});
    return note;
}

} // namespace

TEST(MerlaItem, SaveAsTemplateItselfUsesTheTemplateGroupChosenLast) {
    auto note = TemplateSource(L"blue.png", 0xFF0000FF);
    // Counts only subfolders, one per saved template.
    auto count = [](const std::wstring& folder) {
        size_t n = 0;
        for (const std::wstring& name : ListEntries(folder))
            n += FolderExists(folder + name) ? 1 : 0;
        return n;
    };
    // Clearing the remembered group sends the first save to the default group.
    MerlaItem::LastTemplateGroup().clear();
    const size_t in_default = count(TplsDir());
    Command(*note, 30207); // nothing chosen yet: the default group
    EXPECT_EQ(count(TplsDir()), in_default + 1);
    note->SetTemplateGroupList({L"周报"});
    // Command 31201 saves into the first listed group and remembers it, so the next plain save,
    // 30207, goes there while the default group stays one up.
    Command(*note, 31201);
    const std::wstring group = GroupTplsDir() + L"周报\\";
    EXPECT_EQ(count(group), 1u);
    Command(*note, 30207);
    EXPECT_EQ(count(group), 2u);
    EXPECT_EQ(count(TplsDir()), in_default + 1);
}

TEST(MerlaItem, SavedTemplateGivesAnotherNoteItsSizeAndPicture) {
    auto source = TemplateSource(L"red.png", 0xFFFF0000);
    source->SetTemplateGroupList({L"旅行"});
    // Index 3 lies past a one-entry list and is clamped to its only group.
    Command(*source, NoteCmd::kTemplateToGroupFirst + 3); // clamped to the only group
    const std::wstring tpl_root = GroupTplsDir() + L"旅行\\";
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW((tpl_root + L"*").c_str(), &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    std::wstring tpl_name;
    // Picks the template's subfolder, skipping "." and "..".
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && found.cFileName[0] != L'.')
            tpl_name = found.cFileName;
    } while (FindNextFileW(find, &found));
    FindClose(find);
    ASSERT_FALSE(tpl_name.empty());

    auto target = OpenNote({}, {600, 300, 780, 480});
    // The template's name goes in wp and its group in lp, as pointers to strings that outlive this
    // synchronous send.
    SendMessageW(target->GetHandle(), NoteMsg::kApplyTemplate, reinterpret_cast<WPARAM>(tpl_name.c_str()),
                 reinterpret_cast<LPARAM>(L"旅行"));
    const RECT r = target->WindowRect();
    // The note keeps its left at 600 but takes the template's 240 x 160 size and red picture, and
    // its record stores the new width.
    EXPECT_EQ(r.left, 600);
    EXPECT_EQ(r.right - r.left, 240);
    EXPECT_EQ(r.bottom - r.top, 160);
    EXPECT_EQ(target->BackBuffer().Pixel(120, 80), Opaque(0xFF0000));
    NoteRect stored;
    ASSERT_TRUE(RecordOf(*target).ReadRect(stored));
    EXPECT_EQ(stored.Width(), 240);

    // A template whose picture cannot be copied leaves a note as it was, and says so.
    for (const std::wstring& file : ListEntries(tpl_root + tpl_name))
        if (file.rfind(L"bkimage", 0) == 0)
            ASSERT_TRUE(DeleteFileW((tpl_root + tpl_name + L"\\" + file).c_str()));
    auto other = OpenNote({}, {600, 300, 780, 480});
    const uint32_t paper = other->BackBuffer().Pixel(90, 90);
    g_told.clear();
    // This timer closes the failure box and keeps its text; it is killed after 300 ms of pumping.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, CloseAnyMessageBox);
    SendMessageW(other->GetHandle(), NoteMsg::kApplyTemplate, reinterpret_cast<WPARAM>(tpl_name.c_str()),
                 reinterpret_cast<LPARAM>(L"旅行"));
    PumpFor(300);
    KillTimer(nullptr, timer);
    EXPECT_EQ(g_told, std::vector<std::wstring>{L"模板无法使用，便签保持原样。"});
    // After the failure the note keeps its 180 width and its paper, and its record names no
    // background picture.
    EXPECT_EQ(other->WindowRect().right - other->WindowRect().left, 180);
    EXPECT_EQ(other->BackBuffer().Pixel(90, 90), paper);
    std::wstring bkimage;
    EXPECT_FALSE(RecordOf(*other).ReadText(NoteKey::kBkImage, bkimage) && !bkimage.empty()) << bkimage;
}

namespace {
// A stored item that reports what its note asks of it.
class BlueBox : public ColorWnd, public NoteChildItem {
public:
    // Registers under kItemEdit with kRemoveEditItem, the message that the test later sends to the
    // note to remove this item.
    BlueBox()
        : ColorWnd(0xFF0000FF), NoteChildItem(*this, {NoteKey::kItemEdit, NoteMsg::kRemoveEditItem}, {}, {}) {
    }
    // Keeps the base folder the note passes down, and counts each layout call.
    void SetBaseFolder(const std::wstring& base_folder) override { base = base_folder; }
    bool LayoutForNoteSize() override {
        ++layouts;
        return true;
    }
    std::wstring base;
    int layouts = 0;
};

// Builds the item from the rectangle in its own child record; a failed Create gives nullptr.
std::unique_ptr<LWnd> MakeBlueBox(const NoteChildPlace& place, int id) {
    auto box = std::make_unique<BlueBox>();
    NoteRect r;
    NoteRecord::ForChild(place.folder, id, NoteKey::kItemEdit).ReadRect(r);
    if (!box->Create(id, L"", 0, WS_CHILD | WS_VISIBLE, r.left, r.top, r.Width(), r.Height(), place.note))
        return nullptr;
    return box;
}
} // namespace

TEST(MerlaItem, StoredItemsOfKnownKindsLoadAndARemovedOneLeavesTheRecord) {
    // Records of kind kItemEdit now load through MakeBlueBox.
    MerlaItem::RegisterChildItemKind(NoteKey::kItemEdit, MakeBlueBox);
    const std::wstring name = L"with_items";
    PrepareNote(name, {100, 100, 280, 280});
    NoteRecord record = NoteRecord::ForNote(NoteFolder(name), name);
    // Three children: 300001 of the registered kind, 300002 of an unknown kind and id 0 of the
    // registered kind; only the first loads.
    record.AddChildItem(300001, NoteKey::kItemEdit);
    record.AddChildItem(300002, L"SomethingElse");
    record.AddChildItem(0, NoteKey::kItemEdit);
    // The item spans 10..60 by 10..40, which contains (20, 20).
    NoteRecord::ForChild(NoteFolder(name), 300001, NoteKey::kItemEdit).WriteRect({10, 10, 60, 40});
    auto note = OpenNote(name);
    ASSERT_EQ(note->AllItems().size(), 1u);
    EXPECT_EQ(note->AllItems()[0]->GetId(), 300001);
    EXPECT_EQ(note->BackBuffer().Pixel(20, 20), Opaque(0x0000FF));
    // The item follows its note into another folder and through a change of size.
    auto* box = dynamic_cast<BlueBox*>(note->AllItems()[0]);
    ASSERT_NE(box, nullptr);
    const int layouts = box->layouts;
    // Resizing the note calls LayoutForNoteSize on its items.
    SetWindowPos(note->GetHandle(), nullptr, 0, 0, 220, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_GT(box->layouts, layouts);
    const std::wstring base = NoteItemsDir();
    // SetBaseFolder is passed on to each item.
    note->SetBaseFolder(base);
    EXPECT_EQ(box->base, base);

    // The id in wp picks the item; removing it drops it from the note, shows grey paper again,
    // writes kUpdateTime, takes it out of the children list and deletes 300001.xml.
    SendMessageW(note->GetHandle(), NoteMsg::kRemoveEditItem, 300001, 0);
    EXPECT_TRUE(note->AllItems().empty());
    EXPECT_EQ(note->BackBuffer().Pixel(20, 20), 0xFFADADACu);
    std::wstring updated;
    EXPECT_TRUE(RecordOf(*note).ReadText(NoteKey::kUpdateTime, updated));
    for (const ChildItemRef& ref : RecordOf(*note).LoadChildren())
        EXPECT_NE(ref.id, 300001);
    EXPECT_FALSE(Exists(note->Folder() + L"300001.xml"));
}
