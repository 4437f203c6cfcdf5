// Export of the selected notes and a note's picture read off-screen: notes made on disk in the
// test's own data folder, exported through the real progress dialog and thread, files read back.
#include "tests/note/NoteTestSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"

#include "base/AppPaths.h"
#include "base/MessageBoxBits.h"
#include "base/fs/FileSystem.h"
#include "manager/ExportRequest.h"
#include "manager/MerlaExportMsg.h"
#include "manager/MxMiMenuExport.h"
#include "note/MerlaItem.h"
#include "note/NotePicture.h"
#include "note/NoteRichContent.h"
#include "richtext/GlyphDocument.h"
#include "store/NoteRecord.h"
#include "store/NoteStore.h"
#include "base/xml/FileBytes.h"

#include <gdiplus.h>
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The group whose folder holds every note made here.
const std::wstring kGroup = L"导出";
// The names sort as kFirst, kSecond, kThird, which is the order the exports below list them.
const std::wstring kFirst = L"20240101080000001_01", kSecond = L"20240101080000002_02",
                   kThird = L"20240101080000003_03";
// Notes default to 180 x 150, which is the picture size expected for a note drawn from its folder.
constexpr NoteRect kNoteRect{100, 100, 280, 250}; // 180 x 150
constexpr NoteRect kBoxRect{10, 10, 170, 60};
constexpr NoteRect kOpenNoteRect{0, 0, 180, 180}; // where a note opened for a test stands

// One text box of a note. masked sets the record's flag that hides its characters.
struct Box {
    int id;
    std::wstring text;
    bool masked = false;
    NoteRect rect = kBoxRect;
};

std::wstring Base() {
    return GroupFolderFor(kGroup);
}

// Note folders sit directly under the group folder and end in a backslash, so file names can be
// appended.
std::wstring FolderOf(const std::wstring& name) {
    return Base() + name + L"\\";
}

// A note as the program leaves it on disk: its record listing the boxes in the given order, each
// box's record and content file.
void MakeNote(const std::wstring& name, const std::vector<Box>& boxes, NoteRect rect = kNoteRect) {
    // The folders may already exist from an earlier call, so CreateDirectoryW's result is not
    // checked.
    CreateDirectoryW(Base().c_str(), nullptr);
    const std::wstring folder = FolderOf(name);
    CreateDirectoryW(folder.c_str(), nullptr);
    const NoteRecord note = NoteRecord::ForNote(folder, name);
    note.WriteText(NoteKey::kUnique, name);
    note.WriteRect(rect);
    for (const Box& box : boxes) {
        // Boxes are listed in the note record in the order given, not by id.
        note.AddChildItem(box.id, NoteKey::kRichEdit);
        const NoteRecord child = NoteRecord::ForChild(folder, box.id, NoteKey::kRichEdit);
        // Each box's content file is named after its id plus "_rtf". The child record points to it
        // by that name.
        const std::wstring content = std::to_wstring(box.id) + L"_rtf";
        child.WriteRect(box.rect);
        child.WriteText(NoteKey::kRtfText, content);
        child.WriteInt(NoteKey::kEncryptShow, box.masked ? 1 : 0);
        GlyphDocument doc;
        doc.InsertText(box.text);
        ASSERT_TRUE(doc.Save(folder + content));
    }
}

// Three notes: one box; two boxes listed in an order that is not their ids'; a protected box.
void MakeThreeNotes() {
    // The second note lists box 303 before 302, so its text reads "second" then "third". The third
    // note's box is masked.
    MakeNote(kFirst, {{201, L"first"}});
    MakeNote(kSecond, {{303, L"second"}, {302, L"third"}});
    MakeNote(kThird, {{401, L"secret\rab", true}});
}

// Written out of order: the set sorts it, so exports see the three names in name order.
const std::set<std::wstring> kAll{kThird, kFirst, kSecond};

std::string Bytes(const std::wstring& path) {
    std::string bytes;
    ReadFileBytes(path, bytes);
    return bytes;
}

// Only plain files are kept, keyed by name. A missing folder gives an empty map.
std::map<std::wstring, std::string> FolderBytes(const std::wstring& folder) {
    std::map<std::wstring, std::string> files;
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW((folder + L"*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return files;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            files[found.cFileName] = Bytes(folder + found.cFileName);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return files;
}

// Gives {0, 0} when GDI+ cannot load the file, so a missing picture fails the size check.
std::pair<UINT, UINT> PngSize(const std::wstring& path) {
    Gdiplus::Bitmap png(path.c_str());
    if (png.GetLastStatus() != Gdiplus::Ok)
        return {0, 0};
    return {png.GetWidth(), png.GetHeight()};
}

// The step number and total the dialog reported, and the text it showed at that moment.
struct Step {
    int step, total;
    std::wstring shown;
};
std::vector<Step> g_steps;
int g_close_at = 0;
std::vector<std::wstring> g_asked;
// Kept across calls, so SetUp resets them. By default a replace question is answered No.
int g_answer = kMbNo;

// Progress hook. It records each step and, at g_close_at, clicks Cancel on the dialog. A value of
// 0 is never reached by the steps recorded here, so no cancel happens.
void RecordStep(MerlaExportMsg& dialog, int step, int total) {
    g_steps.push_back({step, total, dialog.Text().GetText()});
    // As the user's click on Cancel: the dialog ends while the thread waits for this answer.
    if (step == g_close_at)
        SendMessageW(dialog.GetHandle(), LNotify::kButtonClicked, MerlaMessageBox::kCancelId, 0);
}

// Replaces the question box: keeps each text asked and gives g_answer.
int RecordAsk(HWND, const std::wstring& text, int) {
    g_asked.push_back(text);
    return g_answer;
}

struct ExportTest : ::testing::Test {
    void SetUp() override {
        g_steps.clear();
        g_asked.clear();
        g_close_at = 0;
        g_answer = kMbNo;
        // Hooks are process-wide, so TearDown removes them and restores the default answer timeout
        // and file-system faults.
        MerlaExportMsg::SetProgressHook(&RecordStep);
        SetExportAskHook(&RecordAsk);
        MakeThreeNotes();
    }
    void TearDown() override {
        MerlaExportMsg::SetProgressHook(nullptr);
        SetExportAskHook(nullptr);
        SetExportBeforeWriteHook(nullptr);
        SetExportAnswerTimeout(ExportRequest::kAnswerTimeoutMs);
        Fs::ClearFaults();
    }
    // Runs the export to its end; answers what happened once the thread is gone.
    ExportOutcome Export(int command, const std::wstring& target,
                         const std::set<std::wstring>& names = kAll) {
        std::shared_ptr<ExportRequest> request;
        // The request is handed back so the test can wait on it. When there is one, its thread has
        // up to 10 s to finish before the outcome is returned, so the checks see the final files.
        const ExportOutcome outcome = RunExportTo(nullptr, command, kGroup, names, target, &request);
        if (request) {
            EXPECT_TRUE(PumpUntil([&] { return request->Finished(); }, 10000));
        }
        return outcome;
    }
};

TEST_F(ExportTest, PlainTextHoldsEveryItemThenCrLfWithHiddenCharactersMasked) {
    // An open note is read from its window: what its file says now is not what it shows.
    auto open = std::make_unique<MerlaItem>(kSecond, Base());
    // Note two is opened in a window, then its first box's file is overwritten. The exported
    // "second" shows the text came from the window, not the file.
    ASSERT_TRUE(CreateNoteWindow(*open, kOpenNoteRect));
    GlyphDocument other;
    other.InsertText(L"changed on disk");
    ASSERT_TRUE(other.Save(FolderOf(kSecond) + L"303_rtf"));

    const std::wstring target = ExeDir() + L"export.txt";
    ASSERT_EQ(Export(ExportCmd::kPlainText, target), kExportCompleted);
    // Each box gives one line ending in CRLF. Masked characters become asterisks one for one: 6
    // for "secret" and 2 for "ab", split at the \r.
    EXPECT_EQ(Bytes(target), "first\r\nsecond\r\nthird\r\n******\r\n**\r\n");
    // Progress: each note, then the finishing step; the dialog closes on the last.
    ASSERT_EQ(g_steps.size(), 4u);
    EXPECT_EQ(g_steps[0].total, 5);
    EXPECT_EQ(g_steps[0].shown, L"正在导出，已完成 1/3...");
    EXPECT_EQ(g_steps[2].shown, L"正在导出，已完成 3/3...");
    EXPECT_EQ(g_steps[3].shown, L"正在完成导出...");
}

TEST_F(ExportTest, RichTextIsOneDocumentThatReadsBack) {
    // Left in the test's folder: a later step reads it with pandoc.
    const std::wstring target = ExeDir() + L"export.rtf";
    ASSERT_EQ(Export(ExportCmd::kRichText, target), kExportCompleted);
    const std::string bytes = Bytes(target);
    EXPECT_EQ(bytes.rfind("{\\rtf1\\ansi\\ansicpg936", 0), 0u);
    EXPECT_EQ(bytes.find("secret"), std::string::npos);
    GlyphDocument back;
    ASSERT_EQ(back.Load(target), 0);
    EXPECT_EQ(back.GetText(), L"first\rsecond\rthird\r******\r**\r");
}

TEST_F(ExportTest, PicturesOnePerNoteFromTheLiveWindowTheSnapshotOrTheFolder) {
    // Note two gets a snapshot picture named in its record. Its export must be that file byte for
    // byte.
    const std::wstring snapshot = FolderOf(kSecond) + L"shot.png";
    ASSERT_TRUE(WriteSolidPng(snapshot, 0xFF3366CC));
    NoteRecord::ForNote(FolderOf(kSecond), kSecond).WriteText(NoteKey::kPngView, L"shot.png");
    auto open = std::make_unique<MerlaItem>(kThird, Base());
    ASSERT_TRUE(CreateNoteWindow(*open, kOpenNoteRect));
    // The window's size now differs from its record's: only the live look has it.
    SetWindowPos(open->GetHandle(), nullptr, 0, 0, 150, 120, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PumpMessages();

    const std::wstring folder = ExeDir() + L"pictures";
    CreateDirectoryW(folder.c_str(), nullptr);
    ASSERT_EQ(Export(ExportCmd::kPictures, folder), kExportCompleted);
    EXPECT_EQ(FolderBytes(folder + L"\\").size(), 3u);
    // Note one has no window and no snapshot, so it is drawn from its folder at the record's 180 x
    // 150.
    EXPECT_EQ(PngSize(folder + L"\\" + kFirst + L".png"), std::make_pair(180u, 150u));
    EXPECT_EQ(Bytes(folder + L"\\" + kSecond + L".png"), Bytes(snapshot));
    EXPECT_EQ(PngSize(folder + L"\\" + kThird + L".png"), std::make_pair(150u, 120u));
}

TEST_F(ExportTest, ClosingTheDialogStopsAtTheNextNote) {
    // A cancel at step 2 stops the text and RTF exports before their single file is written, so
    // neither file exists.
    g_close_at = 2;
    const std::wstring text = ExeDir() + L"stopped.txt", rich = ExeDir() + L"stopped.rtf";
    EXPECT_EQ(Export(ExportCmd::kPlainText, text), kExportStopped);
    EXPECT_EQ(Export(ExportCmd::kRichText, rich), kExportStopped);
    EXPECT_FALSE(FileExists(text));
    EXPECT_FALSE(FileExists(rich));
    const std::wstring folder = ExeDir() + L"stopped";
    CreateDirectoryW(folder.c_str(), nullptr);
    // A picture step counts the pictures written: the user stops on seeing the first one done.
    g_close_at = 1;
    // Pictures are written one per step. A cancel at step 1 leaves exactly the first note's file.
    EXPECT_EQ(Export(ExportCmd::kPictures, folder), kExportStopped);
    const auto pictures = FolderBytes(folder + L"\\");
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures.begin()->first, kFirst + L".png");
}

TEST_F(ExportTest, ExistingFilesAreReplacedOnlyOnYesAskedOnceForPictures) {
    const std::wstring target = ExeDir() + L"kept.txt";
    // With an existing target, a No answer ends the export as declined and the old bytes stay.
    ASSERT_TRUE(WriteFileAtomic(target, "old"));
    EXPECT_EQ(Export(ExportCmd::kPlainText, target), kExportDeclined);
    EXPECT_EQ(Bytes(target), "old");
    ASSERT_EQ(g_asked.size(), 1u);
    EXPECT_EQ(g_asked[0], L"目标文件已经存在，是否替换？");

    const std::wstring folder = ExeDir() + L"kept\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    // Two of the three pictures already exist. The picture export still asks only once, and a No
    // writes nothing new.
    ASSERT_TRUE(WriteFileAtomic(folder + kFirst + L".png", "old"));
    ASSERT_TRUE(WriteFileAtomic(folder + kSecond + L".png", "old"));
    EXPECT_EQ(Export(ExportCmd::kPictures, folder), kExportDeclined);
    EXPECT_EQ(g_asked.size(), 2u);
    EXPECT_EQ(FolderBytes(folder).size(), 2u);

    // A Yes replaces the text file with the full export.
    g_answer = kMbYes;
    EXPECT_EQ(Export(ExportCmd::kPlainText, target), kExportCompleted);
    EXPECT_EQ(Bytes(target), "first\r\nsecond\r\nthird\r\n******\r\n**\r\n");
}

TEST_F(ExportTest, NotesWithoutTextWriteNoFile) {
    const std::wstring empty = L"20240101080000004_04";
    // A note with no boxes gives no text, so the export completes without creating a file.
    MakeNote(empty, {});
    const std::wstring target = ExeDir() + L"empty.txt";
    EXPECT_EQ(Export(ExportCmd::kPlainText, target, {empty}), kExportCompleted);
    EXPECT_FALSE(FileExists(target));
}

TEST_F(ExportTest, FilesThatCannotBeWrittenAreNotCountedAndTheirNotesAreTold) {
    // How many changes one picture makes, measured on a second run (the first may make folders).
    for (const wchar_t* probe : {L"probe1", L"probe2"}) {
        CreateDirectoryW((ExeDir() + probe).c_str(), nullptr);
        Fs::ClearFaults();
        ASSERT_EQ(Export(ExportCmd::kPictures, ExeDir() + probe, {kFirst}), kExportCompleted);
    }
    const int per_picture = Fs::ChangingCalls();
    g_steps.clear();
    const std::wstring folder = ExeDir() + L"full";
    CreateDirectoryW(folder.c_str(), nullptr);
    // The second picture meets a full disk; the third is written again.
    Fs::FailAt(per_picture + 1, ERROR_DISK_FULL, /*only_once*/ true);
    EXPECT_EQ(Export(ExportCmd::kPictures, folder), kExportFailed);
    Fs::ClearFaults();
    ASSERT_EQ(g_steps.size(), 3u);
    EXPECT_EQ(g_steps[0].shown, L"正在导出，已完成 1/3...");
    EXPECT_EQ(g_steps[1].shown, L"正在导出，已完成 1/3...");
    EXPECT_EQ(g_steps[2].shown, L"正在导出，已完成 2/3...");
    EXPECT_EQ(g_asked, std::vector<std::wstring>{L"有 1 个便签没有导出成功，请检查目标文件夹是否可写。"});
    const auto pictures = FolderBytes(folder + L"\\");
    EXPECT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures.count(kSecond + L".png"), 0u);

    // One text file holds all three notes.
    g_asked.clear();
    const std::wstring text = ExeDir() + L"denied.txt";
    // The text export writes one file for all three notes. When its first change is denied, all
    // three are reported as not exported and no file is left.
    Fs::FailAt(1, ERROR_ACCESS_DENIED);
    EXPECT_EQ(Export(ExportCmd::kPlainText, text), kExportFailed);
    Fs::ClearFaults();
    EXPECT_FALSE(FileExists(text));
    EXPECT_EQ(g_asked, std::vector<std::wstring>{L"有 3 个便签没有导出成功，请检查目标文件夹是否可写。"});
}

namespace {

// The user's click on Cancel once the file's content is ready, just before it is written.
void StopBeforeTheWrite(ExportRequest& request) {
    SendMessageW(request.Dialog(), LNotify::kButtonClicked, MerlaMessageBox::kCancelId, 0);
}

HWND g_dialog = nullptr;
// The GUI thread sleeps 1500 ms at step 2, longer than the 200 ms the export thread is set to
// wait. The user's fallback cancel at 6000 ms should never be needed.
constexpr UINT kPatienceMs = 200, kBusyMs = 1500, kUserGivesUpMs = 6000;

// The GUI thread busy with the second step far longer than the export thread waits for it.
void BusyAtTheSecondStep(MerlaExportMsg& dialog, int step, int) {
    g_dialog = dialog.GetHandle();
    if (step == 2)
        Sleep(kBusyMs);
}

bool g_gave_up = false;
// Clicks Cancel only if the dialog is still open. g_gave_up then records that the export did not
// end on its own.
void CALLBACK UserGivesUp(HWND, UINT, UINT_PTR, DWORD) {
    if (IsWindow(g_dialog)) {
        g_gave_up = true;
        SendMessageW(g_dialog, LNotify::kButtonClicked, MerlaMessageBox::kCancelId, 0);
    }
}

} // namespace

TEST_F(ExportTest, AStopAfterTheLastNoteWasGatheredWritesNothing) {
    SetExportBeforeWriteHook(&StopBeforeTheWrite);
    const std::wstring text = ExeDir() + L"late.txt", rich = ExeDir() + L"late.rtf";
    EXPECT_EQ(Export(ExportCmd::kPlainText, text), kExportStopped);
    EXPECT_EQ(Export(ExportCmd::kRichText, rich), kExportStopped);
    EXPECT_EQ(Export(ExportCmd::kPictures, ExeDir(), {kFirst}), kExportStopped);
    EXPECT_FALSE(FileExists(text));
    EXPECT_FALSE(FileExists(rich));
    EXPECT_FALSE(FileExists(ExeDir() + kFirst + L".png"));
    EXPECT_TRUE(g_asked.empty()) << "a stop is not told";
}

TEST_F(ExportTest, AStepLeftUnansweredEndsTheDialogAndIsTold) {
    // With the shortened wait, the unanswered step fails the export. All three notes are reported
    // and no text file is written.
    SetExportAnswerTimeout(kPatienceMs);
    MerlaExportMsg::SetProgressHook(&BusyAtTheSecondStep);
    // Were the dialog left waiting, the user would close it at last.
    g_gave_up = false;
    const UINT_PTR timer = SetTimer(nullptr, 0, kUserGivesUpMs, UserGivesUp);
    const std::wstring text = ExeDir() + L"unanswered.txt";
    EXPECT_EQ(Export(ExportCmd::kPlainText, text), kExportFailed);
    KillTimer(nullptr, timer);
    EXPECT_FALSE(g_gave_up) << "the dialog ended on its own";
    EXPECT_FALSE(FileExists(text));
    EXPECT_EQ(g_asked, std::vector<std::wstring>{L"有 3 个便签没有导出成功，请检查目标文件夹是否可写。"});
}

TEST_F(ExportTest, ChosenNamesGetTheirExtension) {
    // The extension is added only when the name has none. A name ending in .doc is kept as it is.
    EXPECT_EQ(WithExtension(L"C:\\a\\notes", L".rtf"), L"C:\\a\\notes.rtf");
    EXPECT_EQ(WithExtension(L"C:\\a\\notes.doc", L".rtf"), L"C:\\a\\notes.doc");
    EXPECT_EQ(WithExtension(L"a", L".txt"), L"a.txt");
}

// Stands in for the notes page: records the commands its menus send.
class FakePage : public LWnd {
public:
    // Records the wp of every command message. Everything else is ignored and returns 0.
    LRESULT OnNotify(UINT message, WPARAM wp, LPARAM lp) override {
        if (message == LNotify::kCommand)
            commands.push_back(static_cast<int>(wp));
        return 0;
    }
    std::vector<int> commands;
};

TEST(ExportMenuTest, ItemsCarryTheirTextsPicturesAndCommands) {
    FakePage page;
    // The menu needs a parent window to send its commands to. A hidden layered tool window serves
    // for that.
    ASSERT_TRUE(page.Create(0, L"", WS_EX_LAYERED | WS_EX_TOOLWINDOW, WS_POPUP, 0, 0, 50, 50, nullptr));
    std::unique_ptr<MxMiMenuExport> menu(MxMiMenuExport::Make(0, page.GetHandle()));
    ASSERT_TRUE(menu);
    wchar_t caption[32] = {};
    GetWindowTextW(menu->GetHandle(), caption, 32);
    EXPECT_STREQ(caption, L"导出菜单");
    // For each item: its id, its label, and its icon file, in menu order.
    const std::vector<std::tuple<int, std::wstring, std::wstring>> expected{
        {32001, L"富文本.rtf", L"rtf.png"},
        {32002, L"文本.txt", L"txt.png"},
        {32003, L"图片.png", L"png.png"}};
    ASSERT_EQ(menu->Items().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        MerlaMenuItem& item = *menu->Items()[i];
        wchar_t text[32] = {};
        GetWindowTextW(item.GetHandle(), text, 32);
        EXPECT_EQ(item.GetId(), std::get<0>(expected[i]));
        EXPECT_EQ(text, std::get<1>(expected[i]));
        EXPECT_EQ(item.GetIcon(), std::get<2>(expected[i]));
    }
    // Choosing an item passes its id on to the page as a command.
    menu->OnCommand(32002, 0);
    EXPECT_EQ(page.commands, std::vector<int>{32002});
}

struct NotePictureTest : ::testing::Test {};

TEST_F(NotePictureTest, DrawingAClosedNoteLeavesItsFolderByteForByte) {
    const std::wstring name = L"20240101090000000_05";
    // The note has a visible box and a masked one, a paper opacity of 128, and a snapshot file.
    // Its folder bytes are kept so the final check can show drawing changed nothing.
    MakeNote(name, {{501, L"Hello"}, {502, L"hidden", true}}, NoteRect{0, 0, 200, 160});
    const std::wstring folder = FolderOf(name);
    const NoteRecord record = NoteRecord::ForNote(folder, name);
    record.WriteInt(NoteKey::kAlpha, 128);
    ASSERT_TRUE(WriteSolidPng(folder + L"shot.png", 0xFFCC3300));
    record.WriteText(NoteKey::kPngView, L"shot.png");
    const auto before = FolderBytes(folder);

    // Drawing from the folder ignores the snapshot. The picture has the record's 200 x 160, and
    // the corner pixel shows the paper's premultiplied colour.
    const LSurface drawn = RenderNotePicture(folder, name);
    ASSERT_EQ(drawn.width(), 200);
    ASSERT_EQ(drawn.height(), 160);
    const uint32_t paper = LSurface::Premultiply(0x80ADADAC);
    EXPECT_EQ(drawn.Pixel(195, 155), paper);
    bool written = false;
    // At least one pixel in the first box's area differs from the paper, so its text was drawn.
    for (int y = kBoxRect.top; y < kBoxRect.bottom && !written; ++y) {
        for (int x = kBoxRect.left; x < kBoxRect.right && !written; ++x)
            written = drawn.Pixel(x, y) != paper;
    }
    EXPECT_TRUE(written);

    // The snapshot serves the cards and is passed on unchanged.
    const LSurface card = NotePicture(folder, name, 90, 75);
    EXPECT_EQ(card.width(), 90);
    EXPECT_EQ(card.height(), 75);
    EXPECT_EQ(NotePicture(folder, name).Pixel(5, 5), 0xFFCC3300u);
    std::string png;
    ASSERT_TRUE(NotePicturePng(folder, name, png));
    EXPECT_EQ(png, Bytes(folder + L"shot.png"));

    EXPECT_EQ(FolderBytes(folder), before);
}

TEST_F(NotePictureTest, AClosedNoteIsDrawnAsItsWindowShowsIt) {
    const std::wstring name = L"20240101090000000_07";
    // The first box holds a line long enough to wrap plus a second line. Comparing every pixel
    // with the open window's own picture checks that wrapping, masking and opacity come out the
    // same.
    MakeNote(name,
             {{701, L"A line long enough to be wrapped by the note's edge\rnext", false, {10, 10, 200, 100}},
              {702, L"hidden", true, {20, 110, 190, 150}}},
             NoteRect{0, 0, 200, 160});
    const std::wstring folder = FolderOf(name);
    NoteRecord::ForNote(folder, name).WriteInt(NoteKey::kAlpha, 200);
    const LSurface drawn = RenderNotePicture(folder, name);
    auto open = std::make_unique<MerlaItem>(name, Base());
    ASSERT_TRUE(CreateNoteWindow(*open, kOpenNoteRect));
    PumpMessages();
    const LSurface live = LiveNotePicture(*open);
    ASSERT_EQ(live.width(), drawn.width());
    ASSERT_EQ(live.height(), drawn.height());
    int differing = 0;
    for (int y = 0; y < live.height(); ++y) {
        for (int x = 0; x < live.width(); ++x)
            differing += live.Pixel(x, y) != drawn.Pixel(x, y);
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(NotePictureTest, DamagedRecordsGiveABoundedPictureAndReadNothingOutside) {
    const std::wstring name = L"20240101090000000_06";
    // The note's rectangle is nearly the full int range wide and zero high. The picture is cut to
    // kMaxNotePictureSide wide and raised to 1 high.
    MakeNote(name, {{601, L"x"}, {602, L"y"}}, NoteRect{INT_MIN + 1, 0, INT_MAX, 0});
    const std::wstring folder = FolderOf(name);
    // A copy of a real content file is placed beside the note folder. Box 601 is pointed at it
    // through "..", and its content is expected empty, so the file outside the folder is not read.
    ASSERT_TRUE(WriteFileAtomic(Base() + L"outside_rtf", Bytes(folder + L"601_rtf")));
    const NoteRecord first = NoteRecord::ForChild(folder, 601, NoteKey::kRichEdit);
    first.WriteText(NoteKey::kRtfText, L"..\\outside_rtf");
    first.WriteRect(NoteRect{INT_MAX - 1, INT_MIN, INT_MIN, INT_MAX});
    // The other box's content: a cut-off file, then random bytes.
    std::string content = Bytes(folder + L"602_rtf");
    std::mt19937 random(6);
    // Box 602 is tried twice: once cut to half its size and once as 4000 bytes. In both, the
    // second half is overwritten with seeded random bytes. Both boxes must still be listed and the
    // picture must keep the same bounds.
    for (std::string damaged : {content.substr(0, content.size() / 2), std::string(4000, '\0')}) {
        for (size_t i = damaged.size() / 2; i < damaged.size(); ++i)
            damaged[i] = static_cast<char>(random());
        ASSERT_TRUE(WriteFileAtomic(folder + L"602_rtf", damaged));
        const NoteRichContent boxes(folder, name);
        ASSERT_EQ(boxes.Boxes().size(), 2u);
        EXPECT_TRUE(boxes.Boxes()[0].content.empty());
        const LSurface drawn = RenderNotePicture(folder, name);
        EXPECT_EQ(drawn.width(), kMaxNotePictureSide);
        EXPECT_EQ(drawn.height(), 1);
    }
}

} // namespace
