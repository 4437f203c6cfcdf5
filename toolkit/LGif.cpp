/*
 * Plays animated GIF pictures from private copies in a temporary folder, with one background
 * thread stepping their frames. AddPicture sorts each name into the stills, which are decoded from
 * the original file at every draw, or into an animation record that holds a decoder on its copy
 * and a schedule of due times; the first record added while no thread runs starts the thread.
 * RunFrames, under lock_, finds the earliest due time, selects the due frames, posts
 * LNotify::kGifFrame to visible toolkit windows and sleeps on stop_event_ until the next due time.
 * RemovePicture only marks records, which the thread then drops; ClearPictures stops the thread
 * and deletes every copy. DrawPicture takes the same lock and draws whichever frame the thread
 * last selected.
 */
#include "toolkit/LGif.h"

#include "base/fs/FileSystem.h"

#include "base/AppPaths.h"
#include "base/DirUtils.h"
#include "base/UniqueStamp.h"
#include "toolkit/LObject.h"

#include <gdiplus.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// AddPicture ignores shorter names, so a name such as "a.b" never reaches the lists or the file
// system.
constexpr int kMinNameLength = 4; // names of three characters or fewer are no pictures
constexpr wchar_t kGifExtension[] = L".gif";
constexpr size_t kGifExtensionLength = 4;
constexpr uint32_t kHundredthMs = 10;
// A delay of 0 or 1 hundredth plays as kDefaultFrameDelayMs (100 ms), while a delay of 2 plays as
// 20 ms.
constexpr uint32_t kShortestDelay = 1; // hundredths; at or below this browsers play 100 ms too
// Marks a record that has no frame due; a minimum over all the records stays kNoTime only when
// none of them is due.
constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
constexpr int kClassNameChars = 16;
constexpr int kCopyStampNumber = 0; // stamps are unique in the process whatever the number

// Ordinal comparison with case ignored and no locale rules, so "Cat.GIF" and "cat.gif" are the
// same name.
bool SameName(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

// Names reach the file system only as plain names inside the folder given.
bool IsPlainName(const std::wstring& name) {
    // The ".." test is on a substring, so a name like "x..y.gif" is refused as well.
    return !name.empty() && name.find_first_of(L"\\/:") == std::wstring::npos &&
           name.find(L"..") == std::wstring::npos;
}

bool HasGifExtension(const std::wstring& name) {
    // A name shorter than the extension cannot end in it, and this test also keeps the substr
    // below in range.
    if (name.size() < kGifExtensionLength)
        return false;
    return SameName(name.substr(name.size() - kGifExtensionLength), kGifExtension);
}

int TimeFrameCount(Gdiplus::Image& image) {
    // GetFrameCount takes a non-const GUID pointer, which is why the dimension is copied into a
    // local; a failed call counts as 0 frames, so the picture is not animated.
    GUID time = Gdiplus::FrameDimensionTime;
    const UINT count = image.GetFrameCount(&time);
    return image.GetLastStatus() == Gdiplus::Ok ? static_cast<int>(count) : 0;
}

std::vector<int64_t> ReadSchedule(Gdiplus::Image& image, int frames) {
    std::vector<uint8_t> buffer;
    // When there is no frame delay property the size is too small for the test below, and every
    // frame falls back to the default delay.
    const UINT size = image.GetPropertyItemSize(PropertyTagFrameDelay);
    if (size >= sizeof(Gdiplus::PropertyItem)) {
        buffer.resize(size);
        auto* item = reinterpret_cast<Gdiplus::PropertyItem*>(buffer.data());
        if (image.GetPropertyItem(PropertyTagFrameDelay, size, item) == Gdiplus::Ok && item->value) {
            // The value lies inside the buffer; never trust a length that says otherwise.
            const auto* value = static_cast<const uint8_t*>(item->value);
            const uint8_t* end = buffer.data() + buffer.size();
            if (value >= buffer.data() && value <= end) {
                // Length clipped to the buffer: in a 40-byte buffer whose value starts at offset
                // 16, a claimed length of 100 gives 24 bytes, which is six delays; any later
                // frames get the default.
                const size_t bytes = std::min<size_t>(item->length, static_cast<size_t>(end - value));
                return BuildFrameSchedule(value, bytes, frames);
            }
        }
    }
    return BuildFrameSchedule(nullptr, 0, frames);
}

bool IsVisibleToolkitWindow(HWND window) {
    wchar_t name[kClassNameChars] = {};
    // A target that is hidden, destroyed or of another class receives no message, but its
    // animation still advances.
    return window && IsWindowVisible(window) && GetClassNameW(window, name, kClassNameChars) > 0 &&
           std::wcscmp(name, LObjectSub::kClassName) == 0;
}

// Users' pictures stretched to the window are resampled smoothly; one drawn at its own size is
// copied as it is.
bool DrawSmooth(Gdiplus::Graphics& graphics, Gdiplus::Image& picture, const Gdiplus::Rect& rect) {
    // Scaled when either dimension differs, so a picture drawn at its own size keeps the caller's
    // interpolation mode.
    const bool scaled = picture.GetWidth() != static_cast<UINT>(rect.Width) ||
                        picture.GetHeight() != static_cast<UINT>(rect.Height);
    const Gdiplus::InterpolationMode before = graphics.GetInterpolationMode();
    if (scaled)
        graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    const bool ok = graphics.DrawImage(&picture, rect) == Gdiplus::Ok;
    // The caller's mode is restored whether or not the draw succeeded.
    graphics.SetInterpolationMode(before);
    return ok;
}

} // namespace

// Example: frames 3 with delays {5, 0, 10} give 50, 100 and 100 ms, so the schedule is {0, 50,
// 150, 250}. When frames is 0 or less the result is just {0}.
std::vector<int64_t> BuildFrameSchedule(const void* delays, size_t bytes, int frames) {
    std::vector<int64_t> schedule{0};
    if (frames <= 0)
        return schedule;
    // Only whole 32-bit entries count and a trailing partial entry is ignored; memcpy reads each
    // entry because the bytes may be unaligned.
    const size_t entries = delays ? bytes / sizeof(uint32_t) : 0;
    int64_t time = 0;
    for (int i = 0; i < frames; ++i) {
        uint32_t delay = 0;
        if (static_cast<size_t>(i) < entries)
            std::memcpy(&delay, static_cast<const uint8_t*>(delays) + i * sizeof(uint32_t), sizeof(delay));
        time += delay <= kShortestDelay ? kDefaultFrameDelayMs : static_cast<int64_t>(delay) * kHundredthMs;
        schedule.push_back(time);
    }
    return schedule;
}

// schedule[frame] is the due time of the frame to show next; steps is frames + 1, and the last
// entry is the point where the loop restarts.
struct LGif::Animation {
    std::unique_ptr<Gdiplus::Image> picture;
    std::wstring copy_path;
    int frame = 0;
    std::vector<int64_t> schedule;
    int steps = 0;
    bool active = true;
    HWND target = nullptr;
    std::wstring name;
    bool removed = false;
};

// A manual-reset event that starts unset; if creating it fails, AddPicture never starts a thread.
LGif::LGif() : stop_event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

LGif::~LGif() {
    // The frame thread uses this object, so it is stopped and joined before any member is
    // destroyed.
    ClearPictures();
}

bool LGif::IsGifName(const std::wstring& name) {
    return HasGifExtension(name);
}

std::wstring LGif::TempFolder() {
    return ExeDir() + L"tempgif\\";
}

bool LGif::IsPlaying() const {
    std::lock_guard guard(lock_);
    return thread_running_;
}

void LGif::AddPicture(const std::wstring& folder, const std::wstring& name, HWND window) {
    if (name.size() < kMinNameLength || !IsPlainName(name))
        return;
    if (!HasGifExtension(name)) {
        std::lock_guard guard(lock_);
        stills_.push_back(name);
        return;
    }
    const std::wstring temp = TempFolder();
    if (!EnsureFolder(temp))
        return;
    // A copy of its own for every play: a removed play of the same name, or another player, deletes
    // only the copy it made, whenever its frame thread gets to that.
    const std::wstring copy = temp + MakeUniqueStamp(kCopyStampNumber) + L"_" + name;
    // The original file is never opened for decoding here; only the copy is, and a failed copy
    // drops the picture.
    if (!Fs::Copy(folder + name, copy, false))
        return;
    auto picture = std::make_unique<Gdiplus::Image>(copy.c_str());
    const bool decoded =
        picture->GetLastStatus() == Gdiplus::Ok && picture->GetWidth() != 0 && picture->GetHeight() != 0;
    const int frames = decoded ? TimeFrameCount(*picture) : 0;
    // A picture that fails to decode is dropped altogether; one that decodes but has a single
    // frame becomes a still drawn from the original file, and its copy is deleted first.
    if (!decoded || frames < 2) {
        picture.reset();
        Fs::Delete(copy);
        if (!decoded)
            return;
        std::lock_guard guard(lock_);
        stills_.push_back(name);
        return;
    }
    auto record = std::make_unique<Animation>();
    record->schedule = ReadSchedule(*picture, frames);
    record->steps = static_cast<int>(record->schedule.size());
    record->picture = std::move(picture);
    record->copy_path = copy;
    record->target = window;
    record->name = name;

    bool start = false;
    {
        std::lock_guard guard(lock_);
        // A picture added to a running clock starts now, not at the clock's beginning.
        if (thread_running_)
            for (int64_t& t : record->schedule)
                t += clock_;
        animations_.push_back(std::move(record));
        start = !thread_running_;
    }
    if (!start)
        return;
    // Joined outside the lock, because an ending thread takes lock_ to clear thread_running_.
    JoinThread(); // a thread that found its list empty may still be on its way out
    std::lock_guard guard(lock_);
    // Checked again because another caller may have started a thread, or ClearPictures may have
    // emptied the list, while the lock was free.
    if (thread_running_ || animations_.empty() || !stop_event_)
        return;
    // ClearPictures leaves the event set; without this reset the new thread would stop at once.
    ResetEvent(stop_event_.get());
    clock_ = 0;
    // Each record is rebased so that its pending frame is due at 0; a record left at frame 2 due
    // at 3400 shifts by -3400.
    for (auto& a : animations_) {
        const int64_t base = a->schedule[static_cast<size_t>(a->frame)];
        for (int64_t& t : a->schedule)
            t -= base;
    }
    thread_.reset(CreateThread(nullptr, 0, &LGif::ThreadProc, this, 0, nullptr));
    // If CreateThread fails this stays false, and the next GIF added tries again.
    thread_running_ = static_cast<bool>(thread_);
}

void LGif::RemovePicture(const std::wstring& name) {
    // Records are only marked: DrawPicture skips them at once, while the decoder and the copy go
    // when the frame thread next drops marked records, or at ClearPictures.
    std::lock_guard guard(lock_);
    std::erase_if(stills_, [&](const std::wstring& s) { return SameName(s, name); });
    for (auto& a : animations_)
        if (SameName(a->name, name))
            a->removed = true;
}

void LGif::JoinThread() {
    if (thread_)
        WaitForSingleObject(thread_.get(), INFINITE);
    thread_.reset();
}

void LGif::ClearPictures() {
    // Setting the event first wakes a thread sleeping between frames, so the join below does not
    // wait out the delay.
    if (stop_event_)
        SetEvent(stop_event_.get());
    JoinThread();
    std::vector<std::unique_ptr<Animation>> gone;
    {
        std::lock_guard guard(lock_);
        thread_running_ = false;
        gone.swap(animations_);
        stills_.clear();
        clock_ = 0;
    }
    for (auto& a : gone) {
        a->picture.reset(); // the decoder holds the copy open until then
        Fs::Delete(a->copy_path);
    }
    const std::wstring temp = TempFolder();
    // The folder path without its trailing backslash.
    Fs::RemoveFolder(temp.substr(0, temp.size() - 1));
}

bool LGif::DrawPicture(Gdiplus::Graphics& graphics, const std::wstring& folder, const std::wstring& name,
                       int left, int top, int width, int height) {
    if (!IsPlainName(name))
        return false;
    const Gdiplus::Rect rect(left, top, width, height);
    // Held through the draw, so the frame thread cannot select another frame in the middle of
    // drawing it.
    std::lock_guard guard(lock_);
    for (const std::wstring& still : stills_) {
        if (!SameName(still, name))
            continue;
        // Stills are decoded from the original file at every draw. A name that is neither a still
        // nor a live animation returns false.
        Gdiplus::Bitmap picture((folder + name).c_str());
        return picture.GetLastStatus() == Gdiplus::Ok && DrawSmooth(graphics, picture, rect);
    }
    for (auto& a : animations_)
        if (!a->removed && SameName(a->name, name))
            return DrawSmooth(graphics, *a->picture, rect);
    return false;
}

DWORD WINAPI LGif::ThreadProc(void* self) {
    static_cast<LGif*>(self)->RunFrames();
    return 0;
}

// The caller must hold lock_. Each decoder is released before its copy is deleted, because the
// decoder keeps the file open.
void LGif::DropRemovedLocked() {
    for (auto it = animations_.begin(); it != animations_.end();) {
        if (!(*it)->removed) {
            ++it;
            continue;
        }
        (*it)->picture.reset();
        Fs::Delete((*it)->copy_path);
        it = animations_.erase(it);
    }
}

void LGif::RunFrames() {
    GUID time = Gdiplus::FrameDimensionTime;
    for (;;) {
        int64_t wait = 0;
        {
            std::lock_guard guard(lock_);
            DropRemovedLocked();
            // Ending here leaves the thread handle to be joined by the next AddPicture that starts
            // a thread.
            if (animations_.empty()) {
                thread_running_ = false;
                return;
            }
            auto current = [](const Animation& a) {
                return a.active && !a.removed && a.frame >= 0 && a.frame < a.steps
                           ? a.schedule[static_cast<size_t>(a.frame)]
                           : kNoTime;
            };
            int64_t due = kNoTime;
            for (auto& a : animations_)
                due = std::min(due, current(*a));
            if (due == kNoTime) {
                thread_running_ = false;
                return;
            }
            // The clock jumps to the due time, so it counts summed delays rather than elapsed wall
            // time.
            clock_ = due;
            for (auto& a : animations_) {
                if (current(*a) > due)
                    continue;
                // Trace with {0, 50, 150, 250}: frames 0, 1 and 2 are shown at 0, 50 and 150; at
                // 250 no frame is selected, the frame index wraps and the schedule shifts by 250,
                // so frame 0 is due again at once.
                const int frames = a->steps - 1;
                if (a->frame < frames &&
                    a->picture->SelectActiveFrame(&time, static_cast<UINT>(a->frame)) == Gdiplus::Ok &&
                    IsVisibleToolkitWindow(a->target))
                    PostMessageW(a->target, LNotify::kGifFrame, 0, 0);
                if (++a->frame >= a->steps) {
                    a->frame = 0;
                    const int64_t loop = a->schedule.back() - a->schedule.front();
                    for (int64_t& t : a->schedule)
                        t += loop;
                }
            }
            int64_t next = kNoTime;
            for (auto& a : animations_)
                next = std::min(next, current(*a));
            // A wait of 0 makes the loop run again immediately, which the wrap in the trace above
            // relies on.
            wait = next == kNoTime ? 0 : next - due;
        }
        if (wait > 0) {
            // Any result other than a timeout, a failure included, ends the loop.
            if (WaitForSingleObject(stop_event_.get(), static_cast<DWORD>(wait)) != WAIT_TIMEOUT)
                break;
        } else if (WaitForSingleObject(stop_event_.get(), 0) != WAIT_TIMEOUT) {
            break;
        }
    }
    std::lock_guard guard(lock_);
    thread_running_ = false;
}
