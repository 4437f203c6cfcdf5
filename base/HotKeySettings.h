#pragma once
// The two system-wide keys of the program and how "sysconfig.xml" keeps them: the container
// "HotKeys" holds "NewNote" and "ShowAll", each one combination as decimal text, modifiers x 256 +
// virtual key, with the modifiers in RegisterHotKey's bits (Alt 1, Ctrl 2, Shift 4, Win 8).
// Worked example: Ctrl+Alt+N is (2 | 1) x 256 + 0x4E = 846. The value 0 turns that key off.
#include <string>

// Sent to the main window when the page changes a key and when it opens: the main window reads the
// keys again, registers each one that is on, and answers the HotKeyBit of each that failed.
inline constexpr unsigned MSG_MAIN_APPLY_HOTKEYS = 50060;

enum HotKeyAction : int { kHotKeyNewNote = 0, kHotKeyShowAll = 1, kHotKeyCount = 2 };

inline constexpr unsigned HotKeyBit(HotKeyAction action) {
    return 1u << static_cast<unsigned>(action);
}

struct HotKey {
    static constexpr unsigned kAlt = 0x1, kControl = 0x2, kShift = 0x4, kWin = 0x8;
    static constexpr unsigned kModifierMask = kAlt | kControl | kShift | kWin;
    static constexpr unsigned kKeyMask = 0xFF;
    static constexpr unsigned kModifierShift = 8;

    unsigned modifiers = 0;
    unsigned key = 0; // virtual key; 0: off

    bool IsOn() const { return key != 0; }
    // Shift alone would steal what the user types: a key needs Ctrl, Alt or Win.
    bool IsUsable() const { return key != 0 && (modifiers & (kAlt | kControl | kWin)) != 0; }
    int Packed() const { return IsOn() ? static_cast<int>((modifiers << kModifierShift) | key) : 0; }
    static HotKey FromPacked(int value);
    bool operator==(const HotKey& other) const { return modifiers == other.modifiers && key == other.key; }
};

struct HotKeySettings {
    HotKey keys[kHotKeyCount];
};

namespace HotKeyConfig {
// Ctrl+Alt+N and Ctrl+Alt+S.
HotKey Default(HotKeyAction action);
// A missing file, container or key gives the default; an unusable value turns the key off.
HotKeySettings Read();
bool Write(HotKeyAction action, const HotKey& key);
} // namespace HotKeyConfig
