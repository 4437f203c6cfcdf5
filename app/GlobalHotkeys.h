#pragma once
// The program's system-wide keys, registered on the main window. A key another program holds is
// remembered as failed, so that the settings page can say so; nothing is registered twice.
#include "base/HotKeySettings.h"

#include <windows.h>

class GlobalHotkeys {
public:
    GlobalHotkeys() = default;
    ~GlobalHotkeys();
    GlobalHotkeys(const GlobalHotkeys&) = delete;
    GlobalHotkeys& operator=(const GlobalHotkeys&) = delete;

    // Lets go of what it holds, then registers each key of the settings that is on, on the window.
    // Answers the HotKeyBit of every key that is on but could not be registered.
    unsigned Apply(HWND window, const HotKeySettings& settings);
    void ReleaseAll();
    unsigned Failed() const { return failed_; }
    // The action of a WM_HOTKEY's id; false for an id that is not one of these keys.
    static bool ActionOf(WPARAM id, HotKeyAction& action);

private:
    HWND window_ = nullptr;
    bool held_[kHotKeyCount] = {};
    unsigned failed_ = 0;
};
