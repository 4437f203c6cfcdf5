// The reminder editor on real windows: what the palette, the group list, the pickers and the note
// menu's submenu write into "prompt.xml", and what the dialog asks before closing.
#include "tests/toolkit/GifWriter.h"
#include "tests/toolkit/PickerTestSupport.h"

#include "base/AppPaths.h"
#include "reminder/CDateTime.h"
#include "reminder/CPromptFile.h"
#include "reminder/ChosenExecFiles.h"
#include "reminder/editor/MerlaMenuSetPromptSub.h"
#include "reminder/editor/MerlaPrompt.h"
#include "base/xml/CXmlDoc.h"
#include "toolkit/MerlaMessageBox.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Drives the reminder editor through real windows and checks what each click leaves in the note
// folder's "prompt.xml" and on screen. The Editor fixture opens a MerlaPrompt on a folder named
// after the running test. Each test clicks palette buttons, cards, chips or the preview through
// ClickAt, pumps messages, and then reads the file again through a fresh CPromptFile. Tests that
// need a file written beforehand call TearDown, write the file and call Open again. BoxAnswer
// answers the message boxes that open inside modal loops, and the file-ask hook stands in for the
// file dialog.
bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Writes in binary mode so the "\r\n" pairs reach the file unchanged. Returns false if the file
// cannot be opened, if fewer bytes are written than given, or if closing fails. The file is closed
// even after a short write.
bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    FILE* f = _wfopen(path.c_str(), L"wb");
    if (!f)
        return false;
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

// Integer midpoint, truncated: a rect from left 10 to right 21 gives x 15.
POINT Centre(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The rect must be in w's client coordinates. The pump lets the click's handler finish before the
// test reads the file.
void ClickRect(LWnd& w, const RECT& r) {
    const POINT p = Centre(r);
    ClickAt(w, p.x, p.y);
    PumpMessages();
}

// Clicks a fixed point 3 pixels in and 11 down, so the button must be at least that large.
void ClickButton(LWnd& b) {
    ClickAt(b, 3, 11);
    PumpMessages();
}

// Builds a new CPromptFile on each call, so the result reflects the file as it stands after the
// last click. Without groups the vector is empty.
std::vector<PromptGroup> Groups(const std::wstring& folder) {
    std::vector<PromptGroup> groups;
    CPromptFile(folder).ReadGroups(groups);
    return groups;
}

// Joins each label as "text=value". A label with text "25分" and value 25 gives "25分=25", so one
// string checks both fields.
std::vector<std::wstring> Texts(const std::vector<PromptLabel>& labels) {
    std::vector<std::wstring> out;
    for (const PromptLabel& l : labels)
        out.push_back(l.text + L"=" + l.value);
    return out;
}

// Indexes the group's lists by the enum's integer value.
const std::vector<PromptLabel>& List(const PromptGroup& g, PromptList kind) {
    return g.lists[static_cast<int>(kind)];
}

// Answers the next message box of the id with the button of the flag, while a modal loop runs or
// at the next pump; remembers its text.
class BoxAnswer {
public:
    // Puts itself into the single static slot and starts a 30 ms thread timer with no window. Tick
    // therefore runs from whatever message loop this thread is in, including the message box's own
    // modal loop.
    BoxAnswer(int id, int flag) : id_(id), flag_(flag) {
        self() = this;
        timer_ = SetTimer(nullptr, 0, 30, &Tick);
    }
    // Stopping the timer and emptying the slot makes any Tick still queued return at once, before
    // this object is gone.
    ~BoxAnswer() {
        KillTimer(nullptr, timer_);
        self() = nullptr;
    }
    // Text of the last box answered.
    std::wstring message;
    // How many times a box was answered; the tests expect 0 or 1.
    int answered = 0;

private:
    // A plain timer callback has no object pointer, so Tick finds the active BoxAnswer through
    // this function-local slot.
    static BoxAnswer*& self() {
        static BoxAnswer* current = nullptr;
        return current;
    }
    // Does nothing until a window with the id exists as a visible MerlaMessageBox. It then records
    // the text, counts the answer and clicks the flag's button 5 pixels inside its corner.
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        BoxAnswer* a = self();
        if (!a)
            return;
        auto* box = dynamic_cast<MerlaMessageBox*>(LWnd::FromId(a->id_));
        if (!box || !IsWindowVisible(box->GetHandle()))
            return;
        a->message = box->GetMessage();
        ++a->answered;
        ClickAt(*box->ButtonOf(a->flag_), 5, 5);
    }
    int id_, flag_;
    UINT_PTR timer_ = 0;
};

// Each test gets its own note folder through NoteFolder, named after the test, so files from one
// test do not leak into another.
class Editor : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name is widened one char at a time.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder_ = NoteFolder(std::wstring(name.begin(), name.end()));
        Open();
    }
    // Also called in the middle of tests that rewrite the folder, so it checks that the dialog
    // still exists before destroying it. It clears the file-ask hook so a lambda that captures a
    // test's locals cannot outlive them.
    void TearDown() override {
        MerlaAddPrompt::SetFileAskHook(nullptr);
        if (dialog_ && IsWindow(dialog_->GetHandle()))
            DestroyWindow(dialog_->GetHandle());
        dialog_.reset();
        PumpMessages();
    }
    // Makes a layered popup at the origin with the dialog's own size, then pumps so it finishes
    // loading the folder. The ASSERT only returns from Open.
    void Open() {
        dialog_ = std::make_unique<MerlaPrompt>(folder_);
        ASSERT_TRUE(dialog_->Create(MerlaPrompt::kId, L"", WS_EX_LAYERED, WS_POPUP | WS_VISIBLE, 0, 0,
                                    dialog_->WindowWidth(), dialog_->WindowHeight(), nullptr));
        PumpMessages();
    }
    MerlaAddPrompt& Palette() { return dialog_->Palette(); }
    // The card list of the panel the dialog currently shows.
    MerlaListMPL& Cards() { return dialog_->ShownPanel().List(); }
    // Clicks a palette label button, which writes the label into the selected group.
    void Label(int label) { ClickButton(Palette().LabelButton(label)); }

    std::wstring folder_;
    std::unique_ptr<MerlaPrompt> dialog_;
};

// With no group yet, the first label click creates one group and writes it. Later clicks go into
// that same group.
TEST_F(Editor, PaletteLabelsBuildTheSelectedGroup) {
    EXPECT_TRUE(Cards().Cards().empty());
    // The value buttons start ten minutes from now.
    const CDateTime soon = CDateTime::Now().Add(0, 0, 10, 0);
    EXPECT_EQ(std::to_wstring(soon.year) + L"年",
              Palette().ValueButton(MerlaAddPrompt::kYear).GetButtonText());

    // Taken before the click, so the group's created stamp must fall between this string and one
    // taken after.
    const std::wstring before = CDateTime::Now().Format();
    Label(MerlaAddPrompt::kWed);
    auto groups = Groups(folder_);
    ASSERT_EQ(1u, groups.size());
    EXPECT_EQ(std::vector<std::wstring>{L"周三=3"}, Texts(List(groups[0], PromptList::kWeek)));
    EXPECT_LE(before, groups[0].created);
    EXPECT_GE(CDateTime::Now().Format(), groups[0].created);
    EXPECT_EQ(21u, groups[0].identity.size()); // stamp of 17 digits, "_101"
    EXPECT_EQ(L"_101", groups[0].identity.substr(17));
    ASSERT_EQ(1u, Cards().Cards().size()); // the list was reloaded from the file

    // The minute button is given the text "25分" and clicked twice, yet the file holds the single
    // label "25分=25". A repeated value adds nothing.
    MerlaBtLB& minute = Palette().ValueButton(MerlaAddPrompt::kMinute);
    minute.SetButtonText(L"25分");
    ClickButton(minute);
    ClickButton(minute);
    // Once sets the count to 1, Lunar sets the calendar, and Top, Shake and Centre go to the
    // actions' styles with the values 1, 2 and 4, in the order clicked.
    Label(MerlaAddPrompt::kOnce);
    Label(MerlaAddPrompt::kLunar);
    Label(MerlaAddPrompt::kTop);
    Label(MerlaAddPrompt::kShake);
    Label(MerlaAddPrompt::kCentre);
    groups = Groups(folder_);
    ASSERT_EQ(1u, groups.size());
    EXPECT_EQ(std::vector<std::wstring>{L"25分=25"}, Texts(List(groups[0], PromptList::kMinute)));
    EXPECT_TRUE(groups[0].has_count);
    EXPECT_EQ(1, groups[0].count);
    EXPECT_EQ(L"Lunar", groups[0].calendar.value);
    EXPECT_EQ(L"农历", groups[0].calendar.text);
    PromptActions actions;
    CPromptFile(folder_).ReadActions(actions);
    EXPECT_EQ((std::vector<std::wstring>{L"置顶=1", L"晃动=2", L"居中=4"}), Texts(actions.styles));
    EXPECT_TRUE(Cards().AllGroupsHaveMinute());
}

// A picked value only changes the button. The year list runs from last year past 2050, and a lunar
// group refuses any year the message names 2050 as the limit for.
TEST_F(Editor, DropDownSetsTheButtonOnlyAndYearsGoPastTheLunarTable) {
    MerlaBtLB& hour = Palette().ValueButton(MerlaAddPrompt::kHour);
    ASSERT_TRUE(dialog_->Redraw()); // the arrow's place is known once drawn
    const RECT arrow = hour.GetPictureRect();
    ASSERT_FALSE(IsRectEmpty(&arrow));
    // Clicking the arrow opens the shared drop-down: 24 rows, aligned with the button's left edge,
    // 1 pixel below it, 164 pixels tall.
    ClickRect(hour, arrow);
    MerlaListBoxAP& drop = Palette().DropDown();
    ASSERT_TRUE(drop.IsOpen());
    ASSERT_EQ(24, drop.GetItemCount());
    const RECT button = hour.WindowRect(), list = drop.WindowRect();
    EXPECT_EQ(button.left, list.left);
    EXPECT_EQ(button.bottom + 1, list.top);
    EXPECT_EQ(164, list.bottom - list.top);
    // Row rects are in content coordinates. After scrolling row 7 into view, subtracting the
    // vertical position gives its client y, and picking it sets the text "7时".
    const RECT seven = drop.Rows()[7].rect;
    drop.EnsureItemVisible(7);
    ClickAt(drop, 5, (seven.top + seven.bottom) / 2 - drop.GetVerticalPos());
    PumpMessages();
    EXPECT_FALSE(drop.IsOpen());
    EXPECT_EQ(L"7时", hour.GetButtonText());
    EXPECT_TRUE(Groups(folder_).empty()); // choosing a value adds no label

    const int year = CDateTime::Now().year;
    // For the current year Y, the first row is Y-1.
    const std::vector<int> years = MerlaAddPrompt::ValueRows(MerlaAddPrompt::kYear, year);
    EXPECT_EQ(year - 1, years.front());
    EXPECT_GT(years.back(), 2050);

    // A lunar group cannot reach past the lunar table; a solar one can.
    MerlaBtLB& year_button = Palette().ValueButton(MerlaAddPrompt::kYear);
    // The button is set to 2051 and clicked, which adds a year label. Asking for Lunar afterwards
    // shows a box, and the group keeps no calendar.
    year_button.SetButtonText(L"2051年");
    ClickButton(year_button);
    {
        BoxAnswer refused(30803, kMbOk);
        Label(MerlaAddPrompt::kLunar);
        // The box may open after the click returns, so the test waits up to 3 seconds for the
        // answer.
        PumpUntil([&] { return refused.answered > 0; }, 3000);
        EXPECT_NE(std::wstring::npos, refused.message.find(L"2050"));
    }
    auto groups = Groups(folder_);
    ASSERT_EQ(1u, groups.size());
    EXPECT_FALSE(groups[0].has_calendar);
    EXPECT_EQ(std::vector<std::wstring>{L"2051年=2051"}, Texts(List(groups[0], PromptList::kYear)));
    // A second card is made lunar first. Clicking year 2051 is then refused, while 2050 is
    // accepted into group 1.
    ClickRect(Cards(), Cards().CardAddButton(Cards().Cards()[0]));
    Label(MerlaAddPrompt::kLunar);
    {
        BoxAnswer refused(30803, kMbOk);
        ClickButton(year_button);
        PumpUntil([&] { return refused.answered > 0; }, 3000);
    }
    year_button.SetButtonText(L"2050年");
    ClickButton(year_button);
    groups = Groups(folder_);
    ASSERT_EQ(2u, groups.size());
    EXPECT_EQ(L"Lunar", groups[1].calendar.value);
    EXPECT_EQ(std::vector<std::wstring>{L"2050年=2050"}, Texts(List(groups[1], PromptList::kYear)));
}

// Deleting a chip removes just that label from the file. Deleting a root chip removes the style it
// shows.
TEST_F(Editor, ChipsAndCardsRemoveWhatTheyShow) {
    Label(MerlaAddPrompt::kMon);
    Label(MerlaAddPrompt::kTue);
    Label(MerlaAddPrompt::kCentre);
    ASSERT_EQ(1u, Cards().Cards().size());
    const PromptCard first = Cards().Cards()[0];
    ASSERT_EQ(2u, first.chips.size());
    EXPECT_EQ(L"周一", first.chips[0].text);
    // The first chip's delete box removes Mon and leaves only Tue in the week list.
    ClickRect(Cards(), Cards().ChipDeleteBox(first.chips[0]));
    EXPECT_EQ(std::vector<std::wstring>{L"周二=2"}, Texts(List(Groups(folder_)[0], PromptList::kWeek)));
    // The Centre style is shown as a root chip, outside any card.
    ASSERT_EQ(1u, Cards().RootChips().size());
    ClickRect(Cards(), Cards().ChipDeleteBox(Cards().RootChips()[0]));
    PromptActions actions;
    CPromptFile(folder_).ReadActions(actions);
    EXPECT_TRUE(actions.styles.empty());

    // A second card takes the next labels; deleting it (after the question) selects the first.
    ClickRect(Cards(), Cards().CardAddButton(Cards().Cards()[0]));
    ASSERT_EQ(2u, Cards().Cards().size());
    EXPECT_EQ(Cards().Cards()[1].identity, Cards().SelectedIdentity());
    Label(MerlaAddPrompt::kFri);
    auto groups = Groups(folder_);
    ASSERT_EQ(2u, groups.size());
    EXPECT_EQ(std::vector<std::wstring>{L"周五=5"}, Texts(List(groups[1], PromptList::kWeek)));
    {
        BoxAnswer cancel(30802, kMbCancel);
        ClickRect(Cards(), Cards().CardDeleteButton(Cards().Cards()[1]));
        EXPECT_EQ(L"确定要删除选择的时间标签组吗？", cancel.message);
    }
    EXPECT_EQ(2u, Groups(folder_).size());
    {
        // OK deletes the group, and the selection falls back to the first card.
        BoxAnswer ok(30802, kMbOk);
        ClickRect(Cards(), Cards().CardDeleteButton(Cards().Cards()[1]));
    }
    ASSERT_EQ(1u, Groups(folder_).size());
    EXPECT_EQ(first.identity, Cards().SelectedIdentity());
}

// A file with the time lists, count and calendar written directly under the root, and no group
// element, is shown as one lunar card with the identity "before1_3_1".
TEST_F(Editor, OldSingleGroupIsShownAndDeletingItKeepsTheCalendar) {
    TearDown();
    ASSERT_TRUE(
        WriteFileBytes(folder_ + L"prompt.xml",
                       "<MerlaPrompt>\r\n<Minute>\r\n<item value=\"5\">5\xE5\x88\x86</item>\r\n</Minute>\r\n"
                       "<Week>\r\n<item value=\"1\">\xE5\x91\xA8\xE4\xB8\x80</item>\r\n</Week>\r\n"
                       "<PromptCount>1</PromptCount>\r\n<Calendar value=\"Lunar\">\xE5\x86\x9C\xE5\x8E\x86"
                       "</Calendar>\r\n</MerlaPrompt>\r\n"));
    Open();
    ASSERT_EQ(1u, Cards().Cards().size());
    EXPECT_EQ(L"before1_3_1", Cards().Cards()[0].identity);
    EXPECT_TRUE(Cards().Cards()[0].lunar);
    {
        BoxAnswer ok(30802, kMbOk);
        // Deleting that card removes the root-level lists and count but keeps the Calendar
        // element.
        ClickRect(Cards(), Cards().CardDeleteButton(Cards().Cards()[0]));
    }
    CXmlDoc doc;
    ASSERT_TRUE(doc.Load(folder_ + L"prompt.xml"));
    const std::wstring text = doc.GetDoc();
    EXPECT_EQ(std::wstring::npos, text.find(L"Minute"));
    EXPECT_EQ(std::wstring::npos, text.find(L"Week"));
    EXPECT_EQ(std::wstring::npos, text.find(L"PromptCount"));
    EXPECT_NE(std::wstring::npos, text.find(L"Calendar"));
}

// One wheel notch scrolls the list by the system's wheel lines times 32 pixels; the notch back
// returns to 0.
TEST_F(Editor, TheGroupListScrollsBySystemWheelLines) {
    UINT lines = 0;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
    // The limit of 5 lines keeps one notch inside the scroll range. The content must be taller
    // than the list by more than 5 × 32 pixels, so a setting of 3 gives 96 without clamping.
    ASSERT_GT(lines, 0u);
    ASSERT_LT(lines, 5u);
    TearDown();
    {
        CPromptFile file(folder_);
        // Thirty groups g0 to g29 share one fixed creation stamp.
        for (int i = 0; i < 30; ++i)
            ASSERT_TRUE(file.AddGroup(L"g" + std::to_wstring(i), L"2026-01-02 00:00:00"));
    }
    Open();
    ASSERT_EQ(30u, Cards().Cards().size());
    ASSERT_GT(Cards().ContentHeight(), MerlaShowPrompt::kListHeight + 5 * 32);
    // The list is given focus before the wheel messages are sent.
    Cards().SetFocusWnd();
    SendMessageW(Cards().GetHandle(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
    // A line is one line of labels, 32 pixels.
    EXPECT_EQ(static_cast<int>(lines) * 32, Cards().GetVerticalPos());
    SendMessageW(Cards().GetHandle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(0, Cards().GetVerticalPos());
}

// Closing asks while any group lacks a minute label, and an empty list also asks. Once every group
// has one, closing goes through without a box.
TEST_F(Editor, ClosingAsksWhileAGroupHasNoMinute) {
    {
        // An empty list asks too; Cancel keeps the dialog.
        BoxAnswer cancel(MerlaPrompt::kNoMinuteBoxId, kMbCancel);
        dialog_->Close();
        EXPECT_EQ(1, cancel.answered);
        EXPECT_NE(std::wstring::npos, cancel.message.find(L"存在没有具体分钟标签的时间组"));
    }
    EXPECT_TRUE(IsWindow(dialog_->GetHandle()));
    Label(MerlaAddPrompt::kMon);
    {
        BoxAnswer cancel(MerlaPrompt::kNoMinuteBoxId, kMbCancel);
        dialog_->Close();
        EXPECT_EQ(1, cancel.answered);
    }
    EXPECT_TRUE(IsWindow(dialog_->GetHandle()));
    // Clicking the minute value button adds a minute label to the selected group, so the last
    // group no longer lacks one.
    ClickButton(Palette().ValueButton(MerlaAddPrompt::kMinute));
    {
        BoxAnswer none(MerlaPrompt::kNoMinuteBoxId, kMbCancel);
        dialog_->Close();
        PumpMessages();
        EXPECT_EQ(0, none.answered);
    }
    EXPECT_FALSE(IsWindow(dialog_->GetHandle()));
}

// WM_CLOSE and OnCancel go through the same question as Close. Cancel keeps the window and OK lets
// it close.
TEST_F(Editor, EscapeAndAltF4AskAsTheCloseButtonDoes) {
    {
        BoxAnswer cancel(MerlaPrompt::kNoMinuteBoxId, kMbCancel);
        SendMessageW(dialog_->GetHandle(), WM_CLOSE, 0, 0); // what Alt+F4 sends
        EXPECT_EQ(1, cancel.answered);
    }
    EXPECT_TRUE(IsWindow(dialog_->GetHandle()));
    {
        BoxAnswer cancel(MerlaPrompt::kNoMinuteBoxId, kMbCancel);
        dialog_->OnCancel(); // what Esc reaches in the running dialog
        EXPECT_EQ(1, cancel.answered);
    }
    EXPECT_TRUE(IsWindow(dialog_->GetHandle()));
    {
        BoxAnswer ok(MerlaPrompt::kNoMinuteBoxId, kMbOk);
        SendMessageW(dialog_->GetHandle(), WM_CLOSE, 0, 0);
        EXPECT_EQ(1, ok.answered);
    }
    // The pump lets the closing started by OK finish before the window is checked.
    PumpMessages();
    EXPECT_FALSE(IsWindow(dialog_->GetHandle()));
}

// Music, GIF and run-file picks are copied into the note folder before the file names them. A
// failed copy changes nothing.
TEST_F(Editor, PickedFilesAreCopiedIntoTheNoteFolderBeforeTheyAreNamed) {
    const std::wstring outside = ExeDir() + L"picked\\";
    CreateDirectoryW(outside.c_str(), nullptr);
    ASSERT_TRUE(WriteFileBytes(outside + L"ring.wav", "RIFF----WAVE"));
    ASSERT_TRUE(WriteFileBytes(outside + L"one.gif", EncodeGif({{0, 10}, {2, 10}})));
    ASSERT_TRUE(WriteFileBytes(outside + L"two.gif", EncodeGif({{1, 10}})));
    ASSERT_TRUE(WriteFileBytes(outside + L"tool.bat", "@echo off\r\n"));
    std::wstring answer;
    // Stands in for the file dialog. An empty answer returns false, as a cancelled dialog would.
    MerlaAddPrompt::SetFileAskHook([&](HWND, const wchar_t*, const wchar_t*, std::wstring& path) {
        path = answer;
        return !answer.empty();
    });
    // Sets the path the hook will return, then clicks the chosen picker button.
    auto picker = [&](int which, const std::wstring& path) {
        answer = path;
        ClickButton(Palette().PickerButton(which));
    };

    picker(MerlaAddPrompt::kMusicPicker, outside + L"ring.wav");
    PromptActions a;
    CPromptFile(folder_).ReadActions(a);
    EXPECT_EQ(L"ring.wav", a.music.name);
    // The music keeps its outside path as well as its copy in the note folder.
    EXPECT_EQ(outside + L"ring.wav", a.music.path);
    EXPECT_TRUE(Exists(folder_ + L"ring.wav"));
    {
        // A copy that cannot be made names nothing.
        BoxAnswer failed(30803, kMbOk);
        picker(MerlaAddPrompt::kMusicPicker, outside + L"gone.mp3");
        PumpUntil([&] { return failed.answered > 0; }, 3000);
        EXPECT_EQ(1, failed.answered);
    }
    CPromptFile(folder_).ReadActions(a);
    EXPECT_EQ(L"ring.wav", a.music.name);

    picker(MerlaAddPrompt::kGifPicker, outside + L"one.gif");
    PumpMessages();
    CPromptFile(folder_).ReadActions(a);
    const std::wstring first = a.gif;
    // The stored GIF name has a prefix ending in "_gif_" before the picked name. A second pick
    // replaces it and deletes the first copy.
    EXPECT_NE(std::wstring::npos, first.find(L"_gif_one.gif"));
    EXPECT_TRUE(Exists(folder_ + first));
    EXPECT_TRUE(dialog_->ShownPanel().PreviewShown());
    picker(MerlaAddPrompt::kGifPicker, outside + L"two.gif");
    PumpMessages();
    CPromptFile(folder_).ReadActions(a);
    EXPECT_NE(std::wstring::npos, a.gif.find(L"_gif_two.gif"));
    EXPECT_FALSE(Exists(folder_ + first));

    // The preview's delete box drops the picture and its copy.
    MerlaGif& preview = dialog_->ShownPanel().Preview();
    const RECT pr = preview.ClientRect();
    const std::wstring second = a.gif;
    // Clicks the middle of the delete box, which sits kDeleteBoxInset in from the preview's
    // top-right corner.
    ClickAt(preview, pr.right - MerlaGif::kDeleteBoxInset - MerlaGif::kDeleteBoxSize / 2,
            MerlaGif::kDeleteBoxInset + MerlaGif::kDeleteBoxSize / 2);
    PumpMessages();
    CPromptFile(folder_).ReadActions(a);
    EXPECT_TRUE(a.gif.empty());
    EXPECT_FALSE(Exists(folder_ + second));
    EXPECT_FALSE(dialog_->ShownPanel().PreviewShown());

    // A file to run is remembered as chosen here, and only then may it run.
    const std::wstring tool = outside + L"tool.bat";
    // Cleared first so that IsChosen can only be true because of this pick.
    ChosenExecFiles::Forget(tool);
    picker(MerlaAddPrompt::kExecPicker, tool);
    CPromptFile(folder_).ReadActions(a);
    ASSERT_EQ(1u, a.exec_files.size());
    EXPECT_EQ(L"tool.bat", a.exec_files[0].name);
    EXPECT_EQ(tool, a.exec_files[0].path);
    EXPECT_TRUE(ChosenExecFiles::IsChosen(tool));
    ASSERT_EQ(2u, Cards().RootChips().size()); // the file to run and the music
}

// A once-only group whose count is 0 shows a "已用" mark and is drawn grey. Clicking "一次" on it sets
// the count back to 1 and removes the mark.
TEST_F(Editor, AUsedUpOnceOnlyGroupIsMarkedAndGreyedAndOnceArmsItAgain) {
    TearDown();
    CPromptFile file(folder_);
    ASSERT_TRUE(file.AddGroup(L"g1", L"2026-01-01 09:00:00"));
    ASSERT_TRUE(file.AddTimeLabel(PromptList::kMinute, L"g1", L"6分", 6));
    ASSERT_TRUE(file.AddGroup(L"g2", L"2026-01-01 09:30:00"));
    ASSERT_TRUE(file.AddTimeLabel(PromptList::kMinute, L"g2", L"5分", 5));
    // Group g2 is written with count 0 through SetOnce.
    ASSERT_TRUE(file.SetOnce(L"g2", 0)); // what the scheduler leaves after the one firing
    Open();
    ASSERT_EQ(2u, Cards().Cards().size());
    auto chip_texts = [&](size_t card) {
        std::vector<std::wstring> texts;
        for (const PromptChip& c : Cards().Cards()[card].chips)
            texts.push_back(c.text);
        return texts;
    };
    EXPECT_EQ(std::vector<std::wstring>{L"6分"}, chip_texts(0));
    EXPECT_EQ((std::vector<std::wstring>{L"5分", L"一次", L"已用"}), chip_texts(1));
    EXPECT_EQ(L"g1", Cards().SelectedIdentity());

    // The used card is grey where the repeating one is white.
    auto free_pixel = [&](size_t card) {
        const RECT r = Cards().ToClient(Cards().Cards()[card].rect);
        return Cards().RenderContent().Pixel(r.right - 3, r.bottom - 3);
    };
    // Adding a third card moves the selection off both cards, so the sampled pixels show only
    // their used or repeating colour.
    ClickRect(Cards(), Cards().CardAddButton(Cards().Cards()[1])); // a third card takes the selection
    ASSERT_EQ(3u, Cards().Cards().size());
    EXPECT_EQ(0xFFFFFFFFu, free_pixel(0));
    // Samples 3 pixels inside the card's bottom-right corner. The checks read the value as alpha
    // in the top byte: fully opaque, with equal red, green and blue, but not white.
    const uint32_t used = free_pixel(1);
    EXPECT_NE(0xFFFFFFFFu, used);
    EXPECT_EQ(0xFFu, used >> 24);
    EXPECT_EQ(used & 0xFF, (used >> 8) & 0xFF) << std::hex << used;
    EXPECT_EQ(used & 0xFF, (used >> 16) & 0xFF) << std::hex << used;

    // The mark has no "×": a click where one would be changes nothing.
    ASSERT_EQ(3u, Cards().Cards()[1].chips.size());
    const PromptChip mark = Cards().Cards()[1].chips[2];
    const RECT mr = Cards().ToClient(mark.rect);
    // Clicks where a chip's delete box would be; the count stays 0.
    ClickAt(Cards(), mr.right - 3, (mr.top + mr.bottom) / 2);
    PumpMessages();
    EXPECT_TRUE(Groups(folder_)[1].has_count);
    EXPECT_EQ(0, Groups(folder_)[1].count);

    // "一次" on the used group arms it for one more firing.
    const RECT used_card = Cards().ToClient(Cards().Cards()[1].rect);
    // Clicking an empty corner of the used card selects g2, so the next label goes into it.
    ClickAt(Cards(), used_card.right - 3, used_card.bottom - 3);
    PumpMessages();
    ASSERT_EQ(L"g2", Cards().SelectedIdentity());
    Label(MerlaAddPrompt::kOnce);
    const auto groups = Groups(folder_);
    ASSERT_EQ(3u, groups.size());
    EXPECT_EQ(L"g2", groups[1].identity);
    EXPECT_EQ(1, groups[1].count);
    EXPECT_EQ((std::vector<std::wstring>{L"5分", L"一次"}), chip_texts(1));
}

// A GifFile naming any picture in the folder, even without the picker's prefix, shows the preview.
// Its delete box removes the GifFile element.
TEST_F(Editor, TheGifPreviewShowsAnyPictureTheFileNamesAndItsDeleteBoxTakesTheElement) {
    TearDown();
    ASSERT_TRUE(WriteFileBytes(folder_ + L"paper.gif", EncodeGif({{0, 10}, {2, 10}})));
    ASSERT_TRUE(CPromptFile(folder_).SetGif(L"paper.gif"));
    Open();
    EXPECT_TRUE(dialog_->ShownPanel().PreviewShown());

    MerlaGif& preview = dialog_->ShownPanel().Preview();
    const RECT pr = preview.ClientRect();
    ClickAt(preview, pr.right - MerlaGif::kDeleteBoxInset - MerlaGif::kDeleteBoxSize / 2,
            MerlaGif::kDeleteBoxInset + MerlaGif::kDeleteBoxSize / 2);
    PumpMessages();
    CXmlDoc doc;
    ASSERT_TRUE(doc.Load(folder_ + L"prompt.xml"));
    EXPECT_EQ(std::wstring::npos, doc.GetDoc().find(L"GifFile")) << doc.GetDoc();
    EXPECT_FALSE(dialog_->ShownPanel().PreviewShown());
}

// Runs without the fixture, on its own folder and a RecordingParent standing in for the note. Make
// returns a menu the test never frees.
TEST(ReminderSubmenu, ClearRemovesTheReminderAndSetAsksTheNoteForTheDialog) {
    const std::wstring folder = NoteFolder(L"submenu");
    CPromptFile file(folder);
    ASSERT_TRUE(file.AddTimeLabel(PromptList::kMinute, L"g1", L"5分", 5));
    // This name has the picker's prefix and "_gif_", and Clear is expected to delete the file as
    // well.
    const std::wstring gif = L"20260101000000000_7_gif_a.gif";
    ASSERT_TRUE(WriteFileBytes(folder + gif, EncodeGif({{0, 10}, {1, 10}})));
    ASSERT_TRUE(file.SetGif(gif));
    RecordingParent note;
    ASSERT_TRUE(note.Create(0, L"", WS_EX_LAYERED, WS_POPUP | WS_VISIBLE, 10, 10, 100, 100, nullptr));
    MerlaMenuSetPromptSub* menu = MerlaMenuSetPromptSub::Make(note.GetHandle(), folder, L"submenu");
    ASSERT_NE(nullptr, menu);
    menu->PopupAt(200, 200);
    PumpMessages();
    EXPECT_EQ(1u, menu->Panel().List().Cards().size());
    EXPECT_TRUE(menu->Panel().PreviewShown());
    const RECT before = menu->WindowRect();

    // Clear deletes "prompt.xml" and the GIF copy, empties the card list and hides the preview.
    // The menu then shrinks to fit the smaller panel.
    ClickButton(menu->ClearButton());
    EXPECT_FALSE(Exists(folder + L"prompt.xml"));
    EXPECT_FALSE(Exists(folder + gif));
    EXPECT_TRUE(menu->Panel().List().Cards().empty());
    EXPECT_FALSE(menu->Panel().PreviewShown());
    const RECT after = menu->WindowRect();
    EXPECT_LT(after.bottom - after.top, before.bottom - before.top); // the menu fits the emptier panel

    // Set sends the note a command whose wparam is 30214. The test waits up to 2 seconds for it to
    // arrive.
    ClickButton(menu->SetButton());
    EXPECT_TRUE(PumpUntil([&] { return !note.Of(LNotify::kCommand).empty(); }, 2000));
    ASSERT_FALSE(note.Of(LNotify::kCommand).empty());
    EXPECT_EQ(30214u, note.Of(LNotify::kCommand).front().wp);
    PumpFor(1200); // the closed menu frees itself
    DestroyWindow(note.GetHandle());
}

} // namespace
