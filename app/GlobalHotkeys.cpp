/*
 * Registers the usable keys of a HotKeySettings on one window, each under id kFirstId plus its
 * index. held_ records which registrations took and failed_ collects the HotKeyBit of each that
 * did not. ReleaseAll undoes only held registrations, so Apply can run again on new settings, and
 * ActionOf maps a WM_HOTKEY id back to its action by the same index.
 */
#include "app/GlobalHotkeys.h"

namespace {

// Ids of our own range (below 0xC000, which is for shared atoms).
constexpr int kFirstId = 1;

// A HotKey's modifiers go to RegisterHotKey unchanged, so its bits must equal the system's.
static_assert(HotKey::kAlt == MOD_ALT && HotKey::kControl == MOD_CONTROL && HotKey::kShift == MOD_SHIFT &&
              HotKey::kWin == MOD_WIN);

} // namespace

GlobalHotkeys::~GlobalHotkeys() {
    ReleaseAll();
}

void GlobalHotkeys::ReleaseAll() {
    for (int i = 0; i < kHotKeyCount; ++i) {
        if (held_[i] && window_)
            UnregisterHotKey(window_, kFirstId + i);
        held_[i] = false;
    }
    failed_ = 0;
}

unsigned GlobalHotkeys::Apply(HWND window, const HotKeySettings& settings) {
    ReleaseAll();
    window_ = window;
    for (int i = 0; i < kHotKeyCount; ++i) {
        const HotKey& key = settings.keys[i];
        if (!key.IsUsable())
            continue;
        // Held down, a key would toggle again and again.
        held_[i] = RegisterHotKey(window, kFirstId + i, key.modifiers | MOD_NOREPEAT, key.key) != FALSE;
        if (!held_[i])
            failed_ |= HotKeyBit(static_cast<HotKeyAction>(i));
    }
    return failed_;
}

bool GlobalHotkeys::ActionOf(WPARAM id, HotKeyAction& action) {
    const WPARAM first = kFirstId;
    // With N keys, ids 1 to N map to actions 0 to N-1; id 0 and anything above N are refused.
    if (id < first || id >= first + kHotKeyCount)
        return false;
    action = static_cast<HotKeyAction>(id - first);
    return true;
}
