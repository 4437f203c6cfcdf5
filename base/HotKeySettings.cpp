/*
 * Reads and writes the two hot keys in the HotKeys container of sysconfig.xml, each packed as its
 * modifiers shifted 8 bits above the virtual key.
 */
#include "base/HotKeySettings.h"

#include "base/SysConfig.h"

#include <cwchar>

namespace {

constexpr wchar_t kContainer[] = L"HotKeys";
constexpr const wchar_t* kKeyNames[kHotKeyCount] = {L"NewNote", L"ShowAll"};
constexpr unsigned kDefaultModifiers = HotKey::kControl | HotKey::kAlt;
constexpr unsigned kDefaultKeys[kHotKeyCount] = {L'N', L'S'};
constexpr int kDecimal = 10;

} // namespace

HotKey HotKey::FromPacked(int value) {
    HotKey k;
    if (value <= 0)
        return k;
    // For example, 846 is 0x34E, giving key 0x4E and modifiers 3 (Ctrl+Alt). A value of 0 or
    // below, or one with no key or only Shift, gives the off key.
    const unsigned v = static_cast<unsigned>(value);
    k.key = v & kKeyMask;
    k.modifiers = (v >> kModifierShift) & kModifierMask;
    if (!k.IsUsable())
        return HotKey{};
    return k;
}

namespace HotKeyConfig {

HotKey Default(HotKeyAction action) {
    return HotKey{kDefaultModifiers, kDefaultKeys[action]};
}

HotKeySettings Read() {
    HotKeySettings s;
    for (int i = 0; i < kHotKeyCount; ++i) {
        const auto action = static_cast<HotKeyAction>(i);
        // The default is set first, so a missing file, container or key keeps it.
        s.keys[i] = Default(action);
        std::wstring text;
        if (!SysConfig::ReadContainerText(kContainer, kKeyNames[i], text))
            continue;
        wchar_t* end = nullptr;
        const long value = std::wcstol(text.c_str(), &end, kDecimal);
        // Only text that starts with a number replaces the default; 0 or an unusable value then
        // turns the key off.
        if (end != text.c_str())
            s.keys[i] = HotKey::FromPacked(static_cast<int>(value));
    }
    return s;
}

bool Write(HotKeyAction action, const HotKey& key) {
    // An unusable key is stored as 0, which Read gives back as off.
    return SysConfig::WriteInt(kKeyNames[action], key.IsUsable() ? key.Packed() : 0, kContainer);
}

} // namespace HotKeyConfig
