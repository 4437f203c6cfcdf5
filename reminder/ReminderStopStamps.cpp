/*
 * Keeps one minute stamp per note window in a process-wide map, with a single function-local mutex
 * guarding both that map and the replaceable clock. Because of this, writes from the UI thread and
 * reads from the scheduler thread never overlap.
 */
#include "reminder/ReminderStopStamps.h"

#include "reminder/ReminderScheduler.h"

#include "reminder/ReminderMatch.h"

#include <map>
#include <mutex>

namespace {

std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}

std::map<HWND, std::wstring>& Stamps() {
    static std::map<HWND, std::wstring> stamps;
    return stamps;
}

std::function<MatchTime()>& ReplacedClock() {
    static std::function<MatchTime()> clock;
    return clock;
}

} // namespace

void ReminderStopStamps::Set(HWND note, const std::wstring& minute_stamp) {
    std::lock_guard guard(Lock());
    Stamps()[note] = minute_stamp;
}

// Now releases the lock before Set takes it again, so the two locks never nest.
void ReminderStopStamps::SetNow(HWND note) {
    Set(note, CurrentMinuteStamp());
}

void ReminderStopStamps::Remove(HWND note) {
    std::lock_guard guard(Lock());
    Stamps().erase(note);
}

std::wstring ReminderStopStamps::Get(HWND note) {
    std::lock_guard guard(Lock());
    const auto it = Stamps().find(note);
    return it == Stamps().end() ? std::wstring() : it->second;
}

void ReminderStopStamps::Clear() {
    std::lock_guard guard(Lock());
    Stamps().clear();
}

std::wstring ReminderStopStamps::CurrentMinuteStamp() {
    return MinuteStamp(Now());
}

// The replaced clock runs while the lock is held, so it must not call back into any function here
// that takes the same lock.
MatchTime ReminderStopStamps::Now() {
    std::lock_guard guard(Lock());
    return ReplacedClock() ? ReplacedClock()() : ReminderScheduler::LocalClock();
}

void ReminderStopStamps::SetClock(std::function<MatchTime()> clock) {
    std::lock_guard guard(Lock());
    ReplacedClock() = std::move(clock);
}
