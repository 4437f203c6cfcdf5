// A note as its own reminder: what message 50017 turns on from the note's "prompt.xml", and what
// stopping puts back.
#include "tests/note/NoteTestSupport.h"
#include "tests/toolkit/GifWriter.h"
#include "tests/toolkit/ToolkitTestSupport.h"

#include "base/AppPaths.h"
#include "note/MerlaItem.h"
#include "reminder/CPromptFile.h"
#include "reminder/ChosenExecFiles.h"
#include "reminder/ReminderScheduler.h"
#include "reminder/ReminderStopStamps.h"
#include "store/NoteRecord.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
    FILE* f = _wfopen(path.c_str(), L"wb");
    if (!f)
        return false;
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

// Two seconds of a loud square wave, 8 kHz, 8-bit mono.
std::string ToneWav() {
    constexpr uint32_t kRate = 8000, kBytes = 2 * kRate;
    std::string b = "RIFF";
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    put(36 + kBytes, 4);
    b += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(kRate, 4);
    put(kRate, 4);
    put(1, 2);
    put(8, 2);
    b += "data";
    put(kBytes, 4);
    for (uint32_t i = 0; i < kBytes; ++i)
        b.push_back(static_cast<char>((i / 9) % 2 ? 0xE0 : 0x20));
    return b;
}

// Bytes of what the sound device was given in this test's run, when the run captures it.
bool HeardSomething(size_t& bytes) {
    bytes = 0;
    if (GetEnvironmentVariableW(L"ALSA_CONFIG_PATH", nullptr, 0) == 0)
        return false;
    FILE* f = _wfopen((ExeDir() + L"played.raw").c_str(), L"rb");
    if (!f)
        return true;
    int c;
    while ((c = fgetc(f)) != EOF)
        if (c != 0 && c != 0x80) // silence in 16-bit or 8-bit samples
            ++bytes;
    fclose(f);
    return true;
}

void Fire(MerlaItem& note) {
    SendMessageW(note.GetHandle(), 50017, 0, 0);
    PumpMessages();
}

} // namespace

TEST(ReminderPopup, CentredAndWobblingUntilStoppedThenBackWithTheStopMinute) {
    auto note = OpenPreparedNote(L"remind_centre", {40, 50, 220, 230});
    CPromptFile prompt(note->Folder());
    ASSERT_TRUE(prompt.AddStyle(L"居中", 4));
    ASSERT_TRUE(prompt.AddStyle(L"晃动", 2));
    ReminderStopStamps::Set(note->GetHandle(), L"2026-01-01 00:00");
    Fire(*note);
    EXPECT_TRUE(note->IsReminding());
    // The starting reminder forgets the earlier stop.
    EXPECT_EQ(L"", ReminderStopStamps::Get(note->GetHandle()));
    MONITORINFO mi{sizeof(mi)};
    GetMonitorInfoW(MonitorFromWindow(note->GetHandle(), MONITOR_DEFAULTTONEAREST), &mi);
    RECT r = note->WindowRect();
    EXPECT_NEAR((r.left + r.right) / 2, (mi.rcWork.left + mi.rcWork.right) / 2, 1);
    EXPECT_EQ(10u, note->ShakeEntries().size());
    EXPECT_TRUE(PumpUntil([&] { return note->ShakeStep() >= 3; }, 2000));

    // A click opens the stop menu; its one command stops.
    note->OnClick(0, 90, 90);
    EXPECT_NE(nullptr, LWnd::HandleFromId(30216));
    SendMessageW(note->GetHandle(), LNotify::kCommand, 30217, 0);
    PumpMessages();
    EXPECT_FALSE(note->IsReminding());
    EXPECT_EQ(0, note->ShakeStep());
    r = note->WindowRect();
    EXPECT_EQ(40, r.left);
    EXPECT_EQ(50, r.top);
    EXPECT_EQ(ReminderStopStamps::CurrentMinuteStamp(), ReminderStopStamps::Get(note->GetHandle()));
    if (HWND menu = LWnd::HandleFromId(30216))
        DestroyWindow(menu);
}

TEST(ReminderPopup, MusicShowsItsPathAndOnlyFilesInTheNoteFolderAreUsed) {
    auto note = OpenPreparedNote(L"remind_music", {300, 50, 480, 230});
    CPromptFile prompt(note->Folder());
    // Neither a path outside the folder nor a missing file plays or changes the paper.
    ASSERT_TRUE(prompt.SetMusic(L"..\\song.wav", L"C:\\music\\song.wav"));
    ASSERT_TRUE(prompt.SetGif(L"..\\..\\x.gif"));
    const uint32_t paper = note->BackBuffer().Pixel(90, 90);
    Fire(*note);
    EXPECT_FALSE(note->Sound().IsOpen());
    EXPECT_TRUE(note->GifName().empty());
    EXPECT_TRUE(IsWindowVisible(note->ReminderLabel().GetHandle()));
    wchar_t shown[64] = {};
    GetWindowTextW(note->ReminderLabel().GetHandle(), shown, 64);
    EXPECT_STREQ(L"C:\\music\\song.wav", shown);
    EXPECT_TRUE(note->ReminderLabel().IsScrolling());
    EXPECT_EQ(paper, note->BackBuffer().Pixel(90, 90));
    SendMessageW(note->GetHandle(), LNotify::kCommand, 30217, 0);
    PumpMessages();
    EXPECT_FALSE(IsWindowVisible(note->ReminderLabel().GetHandle()));
}

TEST(ReminderPopup, WaveIsHeardAndRestartedAndTheGifPlaysOnThePaperUntilStopped) {
    auto note = OpenPreparedNote(L"remind_media", {600, 50, 780, 230});
    const std::wstring folder = note->Folder();
    ASSERT_TRUE(WriteBytes(folder + L"tone.wav", ToneWav()));
    const std::wstring gif = L"20260101000000000_20100_gif_flash.gif";
    ASSERT_TRUE(WriteBytes(folder + gif, EncodeGif({{0, 10}, {2, 10}})));
    CPromptFile prompt(folder);
    ASSERT_TRUE(prompt.SetMusic(L"tone.wav", L"C:\\music\\tone.wav"));
    ASSERT_TRUE(prompt.SetGif(gif));
    Fire(*note);
    ASSERT_TRUE(note->Sound().IsOpen());
    EXPECT_EQ(gif, note->GifName());
    // The paper shows the picture's frames in turn: red, then blue.
    std::set<uint32_t> seen;
    PumpUntil(
        [&] {
            seen.insert(note->BackBuffer().Pixel(90, 90) & 0xFFFFFF);
            return seen.count(0xFF0000) && seen.count(0x0000FF);
        },
        3000);
    EXPECT_TRUE(seen.count(0xFF0000));
    EXPECT_TRUE(seen.count(0x0000FF));

    // Firing again starts the music over.
    PumpFor(500);
    MCI_STATUS_PARMS before{};
    before.dwItem = MCI_STATUS_POSITION;
    ASSERT_EQ(0u, mciSendCommandW(note->Sound().DeviceId(), MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT,
                                  reinterpret_cast<DWORD_PTR>(&before)));
    Fire(*note);
    EXPECT_TRUE(note->Sound().IsOpen());
    MCI_STATUS_PARMS status{};
    status.dwItem = MCI_STATUS_POSITION;
    ASSERT_EQ(0u, mciSendCommandW(note->Sound().DeviceId(), MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT,
                                  reinterpret_cast<DWORD_PTR>(&status)));
    EXPECT_LT(status.dwReturn, before.dwReturn);
    PumpFor(1000);
    size_t heard = 0;
    if (HeardSomething(heard)) {
        EXPECT_GT(heard, 1000u); // the tone reached the sound device
    }

    SendMessageW(note->GetHandle(), LNotify::kCommand, 30217, 0);
    PumpMessages();
    EXPECT_FALSE(note->Sound().IsOpen());
    EXPECT_TRUE(note->GifName().empty());
}

TEST(ReminderPopup, ANoteWithoutAReminderFileStillRemindsAndATinyOneDoesNotWobble) {
    auto note = OpenPreparedNote(L"remind_none", {500, 300, 501, 301});
    EXPECT_TRUE(note->ShakeEntries().empty());
    Fire(*note);
    EXPECT_TRUE(note->IsReminding());
}

namespace {

// "5分钟后再提醒" and its kin, against a clock the test moves: the note's own clock and the
// scheduler's are one.
class ReminderSnooze : public testing::Test {
protected:
    static constexpr int kStop = 30217, kFiveMinutes = 30226, kTenMinutes = 30227, kHalfHour = 30228;
    static constexpr NoteRect kRect{650, 350, 830, 530};

    void SetUp() override {
        ReminderStopStamps::Clear();
        ReminderStopStamps::SetClock([this] { return now_; });
        At(10, 30, 20);
    }
    void TearDown() override {
        ReminderStopStamps::SetClock({});
        ReminderStopStamps::Clear();
    }

    void At(int hour, int minute, int second) { now_ = {2026, 3, 9, 1, hour, minute, second}; }

    // A note with a full reminder (a style and a file to run) whose own time group is 3:00 only.
    void OpenNoteWithReminder(const std::wstring& name) {
        note_ = OpenPreparedNote(name, kRect);
        ASSERT_NO_FATAL_FAILURE(KeepIdInRecord());
        CPromptFile prompt(note_->Folder());
        ASSERT_TRUE(prompt.AddTimeLabel(PromptList::kMinute, L"g", L"0分", 0));
        ASSERT_TRUE(prompt.AddTimeLabel(PromptList::kHour, L"g", L"3时", 3));
        ASSERT_TRUE(prompt.AddStyle(L"晃动", 2));
        run_ = ExeDir() + L"snooze_run.txt";
        FILE* f = _wfopen(run_.c_str(), L"wb");
        ASSERT_NE(nullptr, f);
        fclose(f);
        ASSERT_TRUE(ChosenExecFiles::Remember(run_));
        ASSERT_TRUE(prompt.AddExecFile(L"snooze_run.txt", run_));
    }

    // As the main window does for every note it opens: the scheduler finds the window by it.
    void KeepIdInRecord() {
        ASSERT_NE(0, note_->GetId());
        ASSERT_TRUE(
            NoteRecord::ForNote(note_->Folder(), note_->Name()).WriteInt(NoteKey::kId, note_->GetId()));
    }

    // The program starting again: the note's window and the scheduler made anew from the files.
    void Restart() {
        const std::wstring name = note_->Name();
        scheduler_.reset();
        note_.reset();
        ReminderStopStamps::Clear();
        note_ = OpenNote(name, kRect);
        ASSERT_NE(nullptr, note_);
        ASSERT_NO_FATAL_FAILURE(KeepIdInRecord());
    }

    ReminderScheduler& Scheduler() {
        if (!scheduler_) {
            // Only this test's note: notes other tests left in the data folder stay out.
            scheduler_ = std::make_unique<ReminderScheduler>([this](int id) {
                const HWND h = LWnd::HandleFromId(id);
                return note_ && h == note_->GetHandle() ? h : nullptr;
            });
            scheduler_->SetClock([this] { return now_; });
            scheduler_->SetRunner([this](const std::wstring& path) { ran_.push_back(path); });
        }
        return *scheduler_;
    }

    // One scheduler pass at that time; true when it made the note remind.
    bool PassAt(int hour, int minute, int second) {
        At(hour, minute, second);
        const size_t ran = ran_.size();
        Scheduler().RunPass();
        PumpMessages();
        const bool reminding = note_->IsReminding();
        EXPECT_EQ(reminding ? ran + 1 : ran, ran_.size()) << "the file to run goes with the reminder";
        if (reminding)
            Command(kStop);
        return reminding;
    }

    void Command(int command) {
        SendMessageW(note_->GetHandle(), LNotify::kCommand, command, 0);
        PumpMessages();
    }

    void Remind() {
        Fire(*note_);
        ASSERT_TRUE(note_->IsReminding());
    }

    MatchTime now_;
    std::unique_ptr<MerlaItem> note_;
    std::unique_ptr<ReminderScheduler> scheduler_;
    std::wstring run_;
    std::vector<std::wstring> ran_;
};

} // namespace

TEST_F(ReminderSnooze, FiveMinutesLaterOnceAndPlainStopPutsNothingOff) {
    OpenNoteWithReminder(L"snooze_five");
    // "停止" alone reminds nothing later.
    Remind();
    Command(kStop);
    EXPECT_FALSE(PassAt(10, 35, 20));
    EXPECT_FALSE(PassAt(10, 35, 40));

    At(10, 40, 20);
    Remind();
    Command(kFiveMinutes);
    EXPECT_FALSE(note_->IsReminding()) << "it stops as 停止 does";
    EXPECT_EQ(L"2026-03-09 10:40", ReminderStopStamps::Get(note_->GetHandle()));
    EXPECT_FALSE(PassAt(10, 40, 35));
    EXPECT_FALSE(PassAt(10, 45, 19));
    EXPECT_TRUE(PassAt(10, 45, 20));
    EXPECT_FALSE(PassAt(10, 45, 35));
    EXPECT_FALSE(PassAt(10, 50, 20));
    // Nothing of it is left in the file for the next start either.
    Restart();
    EXPECT_FALSE(PassAt(10, 45, 50));
}

TEST_F(ReminderSnooze, ARestartBeforeTheTimeStillRemindsOnceAndOneDueWhileClosedRemindsAtTheNextLook) {
    OpenNoteWithReminder(L"snooze_restart");
    Remind();
    Command(kTenMinutes);
    EXPECT_FALSE(PassAt(10, 31, 0));
    Restart();
    EXPECT_FALSE(PassAt(10, 40, 19));
    EXPECT_TRUE(PassAt(10, 40, 20));
    Restart();
    EXPECT_FALSE(PassAt(10, 40, 50));

    // A time that passed while the program was closed is kept, once.
    At(11, 0, 0);
    Remind();
    Command(kHalfHour);
    Restart();
    EXPECT_TRUE(PassAt(12, 30, 0));
    EXPECT_FALSE(PassAt(12, 30, 15));
}
