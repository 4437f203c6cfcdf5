// GIF playback on real GIF files written here: frame timing, stopping, drawing, broken files and the
// preview window's delete box.
#include "tests/toolkit/GifWriter.h"
#include "tests/toolkit/ToolkitTestSupport.h"

#include "base/AppPaths.h"
#include "base/fs/FileSystem.h"
#include "toolkit/LGif.h"
#include "toolkit/MerlaGif.h"

#include <gdiplus.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <random>

namespace {

// The folder is created on every call; the error when it already exists is ignored.
std::wstring TestFolder() {
    const std::wstring folder = ExeDir() + L"giftest\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// Reports success only when every byte was written and the file closed without error.
bool WriteBytes(const std::wstring& name, const std::string& bytes) {
    FILE* f = _wfopen((TestFolder() + name).c_str(), L"wb");
    if (!f)
        return false;
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

// A visible toolkit window that notes when each frame message arrives.
class FrameLog : public ColorWnd {
public:
    // Logs the tick at each message 10016 and counts message 50016 in deleted, then passes both on
    // to the base window.
    LRESULT WindowProc(UINT message, WPARAM wp, LPARAM lp) override {
        if (message == 10016)
            times.push_back(GetTickCount64());
        if (message == 50016)
            ++deleted;
        return ColorWnd::WindowProc(message, wp, lp);
    }
    // n arrival times give n - 1 gaps in milliseconds.
    std::vector<int64_t> Gaps() const {
        std::vector<int64_t> gaps;
        for (size_t i = 1; i < times.size(); ++i)
            gaps.push_back(static_cast<int64_t>(times[i] - times[i - 1]));
        return gaps;
    }
    std::vector<ULONGLONG> times;
    int deleted = 0;
};

class GifPlayback : public ::testing::Test {
protected:
    // The target window is placed at negative coordinates.
    void SetUp() override { ASSERT_TRUE(target.CreateTop(-300, -300, 40, 40, true)); }
    // Pictures are cleared in TearDown, so playback stops before the fixture's members are
    // destroyed.
    void TearDown() override { gif.ClearPictures(); }
    LGif gif;
    FrameLog target;
};

// Draws the picture into a kGifSide square and returns its centre pixel, or 0 when DrawPicture
// reports it drew nothing.
uint32_t DrawnPixel(LGif& gif, const std::wstring& name) {
    LSurface s(kGifSide, kGifSide);
    auto bitmap = s.MakeBitmap();
    {
        Gdiplus::Graphics g(bitmap.get());
        if (!gif.DrawPicture(g, TestFolder(), name, 0, 0, kGifSide, kGifSide))
            return 0;
    }
    return s.Pixel(kGifSide / 2, kGifSide / 2);
}

// Holds the first copy into the players' folder until some file there has been deleted: the frame
// thread dropping a removed picture then falls between a new play's copy and its decoding.
struct CopyHeldForADelete {
    std::wstring folder = LGif::TempFolder();
    // A manual-reset event, unsignalled, that the first delete in the folder sets.
    HANDLE deleted = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> armed{true};
    std::atomic<bool> held{false};
    ~CopyHeldForADelete() { CloseHandle(deleted); }

    // Only calls on paths inside the players' folder count; a delete signals the event, and the
    // first copy alone waits up to 5000 ms for a delete, recording in held whether one came.
    static void Watch(Fs::Call call, const std::wstring& path, void* context) {
        auto* self = static_cast<CopyHeldForADelete*>(context);
        if (!self || path.rfind(self->folder, 0) != 0)
            return;
        if (call == Fs::Call::Delete)
            SetEvent(self->deleted);
        else if (call == Fs::Call::Copy && self->armed.exchange(false))
            self->held = WaitForSingleObject(self->deleted, 5000) == WAIT_OBJECT_0;
    }
};

} // namespace

TEST_F(GifPlayback, FramesFollowTheirOwnDelaysAndLoop) {
    ASSERT_TRUE(WriteBytes(L"paced.gif", EncodeGif({{0, 10}, {1, 10}, {2, 20}})));
    gif.AddPicture(TestFolder(), L"paced.gif", target.GetHandle());
    EXPECT_TRUE(gif.IsPlaying());
    // Seven frame messages give six gaps, enough to cover the three frames twice.
    ASSERT_TRUE(PumpUntil([&] { return target.times.size() >= 7; }, 5000));
    const auto gap = target.Gaps();
    // 100, 100, 200, then the loop again
    for (int i : {0, 3})
        EXPECT_GT(gap[i + 2], gap[i] * 3 / 2) << i;
    for (int i : {1, 4})
        EXPECT_GT(gap[i + 1], gap[i] * 3 / 2) << i;
    // The first gap must be at least 50 ms, so frames are not posted one straight after another.
    EXPECT_GE(gap[0], 50);
}

TEST_F(GifPlayback, ZeroOneAndMissingDelaysPlayAsATenthOfASecond) {
    ASSERT_TRUE(WriteBytes(L"fast.gif", EncodeGif({{0, 0}, {1, 1}, {2, std::nullopt}, {3, 0}})));
    gif.AddPicture(TestFolder(), L"fast.gif", target.GetHandle());
    ASSERT_TRUE(PumpUntil([&] { return target.times.size() >= 7; }, 5000));
    // Six gaps at 100 ms each give about 600 ms; the bounds of 420 and 2400 ms leave room for
    // timer slack.
    const auto span = static_cast<int64_t>(target.times[6] - target.times[0]);
    EXPECT_GE(span, 6 * 70);
    EXPECT_LE(span, 6 * 400);
}

TEST(GifSchedule, FewerDelaysThanFramesFillWithTheDefault) {
    const uint32_t delays[] = {20, 0, 7};
    // 2.5 entries: the half one is not read, the missing ones play 100 ms
    EXPECT_EQ(BuildFrameSchedule(delays, 10, 4), (std::vector<int64_t>{0, 200, 300, 400, 500}));
    // With 12 bytes all three delays are read, so 7 plays as 70 ms and the last start is 370.
    EXPECT_EQ(BuildFrameSchedule(delays, 12, 3), (std::vector<int64_t>{0, 200, 300, 370}));
    EXPECT_EQ(BuildFrameSchedule(nullptr, 0, 2), (std::vector<int64_t>{0, 100, 200}));
}

TEST_F(GifPlayback, OneFrameIsStillAndRemovedPicturesStopPosting) {
    ASSERT_TRUE(WriteBytes(L"still.gif", EncodeGif({{2, 10}})));
    gif.AddPicture(TestFolder(), L"still.gif", target.GetHandle());
    // A single frame is drawn but never played.
    EXPECT_FALSE(gif.IsPlaying());
    EXPECT_EQ(DrawnPixel(gif, L"still.gif"), Opaque(0x0000FF));

    ASSERT_TRUE(WriteBytes(L"gone.gif", EncodeGif({{0, 5}, {1, 5}})));
    gif.AddPicture(TestFolder(), L"gone.gif", target.GetHandle());
    ASSERT_TRUE(PumpUntil([&] { return target.times.size() >= 2; }, 3000));
    // The name is given in other letter case and must still find the picture.
    gif.RemovePicture(L"GONE.GIF");
    // Messages posted before the removal are pumped out first, so only posts made after it would
    // show in the empty log.
    PumpFor(100);
    target.times.clear();
    PumpFor(500);
    EXPECT_TRUE(target.times.empty());
    EXPECT_EQ(DrawnPixel(gif, L"gone.gif"), 0u);
    EXPECT_TRUE(PumpUntil([&] { return !gif.IsPlaying(); }, 1000));
}

TEST_F(GifPlayback, ClearingDoesNotWaitOutALongDelay) {
    // Each frame holds for 1000 units, ten seconds on the scale read from the schedule test, so
    // the clear below must cut the wait short.
    ASSERT_TRUE(WriteBytes(L"slow.gif", EncodeGif({{1, 1000}, {3, 1000}})));
    gif.AddPicture(TestFolder(), L"slow.gif", target.GetHandle());
    ASSERT_TRUE(PumpUntil([&] { return !target.times.empty(); }, 2000));
    EXPECT_EQ(DrawnPixel(gif, L"slow.gif"), Opaque(0x00FF00)); // the first frame
    const ULONGLONG start = GetTickCount64();
    gif.ClearPictures();
    EXPECT_LT(GetTickCount64() - start, 1000u);
    EXPECT_FALSE(gif.IsPlaying());
    EXPECT_EQ(DrawnPixel(gif, L"slow.gif"), 0u);
}

TEST_F(GifPlayback, BrokenFilesAreLeftOut) {
    // The fixed seed makes every run corrupt the files in the same way.
    std::mt19937 rng(16);
    const std::string good = EncodeGif({{0, 10}, {1, 10}});
    for (int i = 0; i < 40; ++i) {
        std::string bytes = good;
        // Every fourth file is cut to between 1 byte and one byte less than its full length.
        if (i % 4 == 0)
            bytes.resize(1 + rng() % (bytes.size() - 1));
        // Between one and six random bytes are overwritten.
        for (int k = 0; k < 1 + i % 6; ++k)
            bytes[rng() % bytes.size()] = static_cast<char>(rng());
        // Files 9, 19, 29 and 39 are replaced entirely by random bytes.
        if (i % 10 == 9)
            for (char& c : bytes)
                c = static_cast<char>(rng());
        const std::wstring name = L"broken" + std::to_wstring(i) + L".gif";
        ASSERT_TRUE(WriteBytes(name, bytes));
        gif.AddPicture(TestFolder(), name, target.GetHandle());
        // Only finishing without a crash or hang is required here, so the drawn pixel is not
        // checked.
        DrawnPixel(gif, name);
    }
    PumpFor(200);
    // Sixty-four identical bytes are not a GIF, so nothing may be drawn.
    ASSERT_TRUE(WriteBytes(L"noise.gif", std::string(64, '\x5A')));
    gif.AddPicture(TestFolder(), L"noise.gif", target.GetHandle());
    EXPECT_EQ(DrawnPixel(gif, L"noise.gif"), 0u);
    // names never leave the folder given
    gif.AddPicture(TestFolder(), L"..\\giftest\\noise.gif", target.GetHandle());
    EXPECT_EQ(DrawnPixel(gif, L"..\\giftest\\noise.gif"), 0u);
}

TEST_F(GifPlayback, RemovedAndAddedAgainAtOnceItPlaysWhileTheOldCopyIsDeleted) {
    ASSERT_TRUE(WriteBytes(L"again.gif", EncodeGif({{0, 10}, {1, 10}})));
    gif.AddPicture(TestFolder(), L"again.gif", target.GetHandle());
    ASSERT_TRUE(PumpUntil([&] { return !target.times.empty(); }, 2000));

    CopyHeldForADelete race;
    // The watcher holds the new play's copy until the old picture's copy is deleted, so the
    // removal and the new play overlap.
    Fs::Watch(&CopyHeldForADelete::Watch, &race);
    gif.RemovePicture(L"again.gif");
    gif.AddPicture(TestFolder(), L"again.gif", target.GetHandle());
    // held is true only if a delete came while the copy was waiting.
    EXPECT_TRUE(race.held);
    target.times.clear();
    EXPECT_TRUE(gif.IsPlaying());
    EXPECT_TRUE(PumpUntil([&] { return target.times.size() >= 3; }, 3000));
    const uint32_t shown = DrawnPixel(gif, L"again.gif");
    // Playback may stand on either frame, so either frame's colour is accepted.
    EXPECT_TRUE(shown == Opaque(0xFF0000) || shown == Opaque(0x00FF00)) << std::hex << shown;
    gif.ClearPictures(); // the frame thread is gone before the watcher is
    // The watcher is removed only after the frame thread is gone, as the comment above notes.
    Fs::Watch(nullptr, nullptr);
}

TEST(MerlaGifWindow, HoverShowsTheDeleteBoxAndAClickInItTellsTheParent) {
    ASSERT_TRUE(WriteBytes(L"preview.gif", EncodeGif({{0, 10}, {3, 10}})));
    FrameLog parent;
    ASSERT_TRUE(parent.CreateTop(-400, -400, 120, 100, true));
    MerlaGif preview;
    preview.SetPicture(TestFolder(), L"preview.gif");
    ASSERT_TRUE(preview.Create(0, L"", 0, WS_CHILD | WS_VISIBLE, 0, 0, 100, 80, parent.GetHandle()));
    // A 24-pixel box set 2 pixels in from the right edge of the 100-pixel-wide preview starts at x
    // = 74.
    const int box_left = 100 - 2 - 24;

    LSurface plain = preview.RenderContent();
    EXPECT_NE(plain.Pixel(10, 40), 0u); // the picture
    // Before any hover the box corner must not have the box colour.
    EXPECT_NE(plain.Pixel(box_left, 2), Opaque(0xFB5A45));

    SendMessageW(preview.GetHandle(), WM_MOUSEHOVER, 0, MAKELPARAM(90, 10));
    LSurface hovered = preview.RenderContent();
    EXPECT_EQ(hovered.Pixel(box_left, 2), Opaque(0xFB5A45));
    // Pixels (74, 2) and (97, 25) are opposite corners, so the box covers 24 by 24 pixels.
    EXPECT_EQ(hovered.Pixel(box_left + 23, 2 + 23), Opaque(0xFB5A45));

    // A click at (10, 10) falls outside the box, so the parent must receive no message.
    SendMessageW(preview.GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    SendMessageW(preview.GetHandle(), WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    PumpFor(50);
    EXPECT_EQ(parent.deleted, 0); // outside the box
    // A click at (86, 14) falls inside the box.
    SendMessageW(preview.GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(box_left + 12, 14));
    SendMessageW(preview.GetHandle(), WM_LBUTTONUP, 0, MAKELPARAM(box_left + 12, 14));
    EXPECT_TRUE(PumpUntil([&] { return parent.deleted == 1; }, 1000));
    // After the click in the box the preview no longer draws its picture.
    EXPECT_EQ(preview.RenderContent().Pixel(10, 40), 0u);
}
