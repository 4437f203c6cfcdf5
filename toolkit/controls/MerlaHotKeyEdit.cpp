/*
 * Captures a key combination while the box has focus. OnSetFocus starts capture and records the
 * box in g_capturing. Key messages reach HandleKeyMessage through PreTranslateMessage, or through
 * WindowProc. Modifier presses update held_, which is shown as a partial text. Esc alone hands
 * focus back to the parent, and any other key goes to TakeCombination, which checks it and sends
 * kHotKeyChosen. Losing focus, OnDestroy or the destructor end capture. HotKeyText writes a key as
 * modifiers joined by " + ", as in "Ctrl + Shift + S".
 */
#include "toolkit/controls/MerlaHotKeyEdit.h"

#include "toolkit/MerlaDraw.h"

#include <cwchar>

namespace {

constexpr wchar_t kCue[] = L"请按下组合键...";
constexpr wchar_t kOff[] = L"无";
constexpr wchar_t kJoin[] = L" + ";
constexpr int kTextIndent = 7;
constexpr int kBorder = 1;
constexpr int kKeyNameChars = 64;
constexpr int kScanCodeShift = 16;
constexpr LPARAM kExtendedKeyBit = 1 << 24;
constexpr unsigned kFirstFunctionKey = VK_F1, kLastFunctionKey = VK_F24;

// The box now capturing; cleared by StopCapturing, OnDestroy and the destructor of that box.
MerlaHotKeyEdit* g_capturing = nullptr;

unsigned ModifierBitOf(unsigned vk) {
    switch (vk) {
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT:
        return HotKey::kShift;
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
        return HotKey::kControl;
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
        return HotKey::kAlt;
    case VK_LWIN:
    case VK_RWIN:
        return HotKey::kWin;
    default:
        return 0;
    }
}

bool IsModifierKey(unsigned vk) {
    return ModifierBitOf(vk) != 0;
}

bool Down(int vk) {
    // The high bit of GetKeyState marks the key as down in the thread's key state.
    return (GetKeyState(vk) & 0x8000) != 0;
}

unsigned ModifiersDown() {
    unsigned m = 0;
    if (Down(VK_CONTROL))
        m |= HotKey::kControl;
    if (Down(VK_MENU))
        m |= HotKey::kAlt;
    if (Down(VK_SHIFT))
        m |= HotKey::kShift;
    // Win has no combined virtual key, so both sides are checked.
    if (Down(VK_LWIN) || Down(VK_RWIN))
        m |= HotKey::kWin;
    return m;
}

// Keys whose scan code means another key without the extended bit (the arrows would read as the
// number pad's).
bool IsExtendedKey(unsigned vk) {
    switch (vk) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_INSERT:
    case VK_DELETE:
    case VK_DIVIDE:
    case VK_NUMLOCK:
        return true;
    default:
        return false;
    }
}

std::wstring KeyName(unsigned vk) {
    // Letters and digits have virtual keys equal to their character codes, so they show as-is;
    // VK_F5 gives "F5".
    if ((vk >= L'A' && vk <= L'Z') || (vk >= L'0' && vk <= L'9'))
        return std::wstring(1, static_cast<wchar_t>(vk));
    if (vk >= kFirstFunctionKey && vk <= kLastFunctionKey)
        return L"F" + std::to_wstring(vk - kFirstFunctionKey + 1);
    // Places the scan code in bits 16 to 23, as in a key message's lParam, which is the layout
    // GetKeyNameTextW reads.
    LPARAM lp = static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << kScanCodeShift;
    if (IsExtendedKey(vk))
        lp |= kExtendedKeyBit;
    wchar_t name[kKeyNameChars] = {};
    if (GetKeyNameTextW(static_cast<LONG>(lp), name, kKeyNameChars) > 0)
        return name;
    wchar_t code[kKeyNameChars] = {};
    // With no name available, the virtual key code is shown in hex, for example vk 7 as "0x07".
    swprintf(code, kKeyNameChars, L"0x%02X", vk);
    return code;
}

std::wstring ModifierText(unsigned modifiers) {
    std::wstring text;
    const struct {
        unsigned bit;
        const wchar_t* name;
    } names[] = {{HotKey::kControl, L"Ctrl"},
                 {HotKey::kAlt, L"Alt"},
                 {HotKey::kShift, L"Shift"},
                 {HotKey::kWin, L"Win"}};
    // The fixed order is Ctrl, Alt, Shift, Win, each followed by the joiner, so appending the key
    // name completes the text.
    for (const auto& n : names) {
        if (modifiers & n.bit)
            text += std::wstring(n.name) + kJoin;
    }
    return text;
}

} // namespace

std::wstring HotKeyText(const HotKey& key) {
    if (!key.IsOn())
        return kOff;
    return ModifierText(key.modifiers) + KeyName(key.key);
}

MerlaHotKeyEdit::MerlaHotKeyEdit() {
    SetObjectName(L"MerlaHotKeyEdit");
}

MerlaHotKeyEdit::~MerlaHotKeyEdit() {
    if (g_capturing == this)
        g_capturing = nullptr;
}

MerlaHotKeyEdit* MerlaHotKeyEdit::Capturing() {
    // Requires both the flag and the focus, so a box that lost focus without StopCapturing is not
    // reported.
    return g_capturing && g_capturing->capturing_ && Focused() == g_capturing ? g_capturing : nullptr;
}

void MerlaHotKeyEdit::SetHotKey(const HotKey& key) {
    key_ = key;
    if (handle_)
        Refresh();
}

void MerlaHotKeyEdit::SetDimmed(bool dimmed) {
    dimmed_ = dimmed;
    if (handle_)
        Refresh();
}

std::wstring MerlaHotKeyEdit::ShownText() const {
    if (capturing_)
        return held_ ? ModifierText(held_) : kCue;
    return HotKeyText(key_);
}

LSurface MerlaHotKeyEdit::RenderContent() {
    LSurface s = LWnd::RenderContent();
    if (!s)
        return s;
    const int W = s.width(), H = s.height();
    if (capturing_)
        DrawHighlightBox(handle_, s, 0, 0, W, H);
    const std::wstring text = ShownText();
    const int indent = Px(kTextIndent);
    const int w = W - 2 * indent;
    if (w > 0 && H > 2 * Px(kBorder)) {
        auto format = MakeStringFormat(kAlignNear, kAlignCenter);
        LSurface picture = DrawTextSurface(handle_, *format, text, kDefaultTextColor, w, H);
        // Faint means the cue while capturing with nothing held, or a dimmed key when not
        // capturing.
        const bool faint = (capturing_ && !held_) || (!capturing_ && dimmed_);
        BlendWithAlpha(s, picture, indent, 0,
                       faint ? (capturing_ ? kCueAlpha : kDimmedAlpha)
                             : static_cast<int>(kDefaultTextColor >> 24));
    }
    FrameRect(s, 0, 0, W, H, kThemeColor);
    return s;
}

bool MerlaHotKeyEdit::PreTranslateMessage(MSG* msg) {
    // Only messages aimed at this box's own window are taken.
    return msg && msg->hwnd == handle_ && HandleKeyMessage(msg->message, msg->wParam);
}

LRESULT MerlaHotKeyEdit::WindowProc(UINT message, WPARAM wp, LPARAM lp) {
    // Without the toolkit's message hook the keys arrive here.
    if (HandleKeyMessage(message, wp))
        return 0;
    return LWnd::WindowProc(message, wp, lp);
}

bool MerlaHotKeyEdit::HandleKeyMessage(UINT message, WPARAM wp) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        const unsigned vk = static_cast<unsigned>(wp);
        if (!capturing_)
            return false;
        const unsigned modifiers = ModifiersDown();
        if (IsModifierKey(vk)) {
            // The pressed key's own bit is added to the key state read.
            held_ = modifiers | ModifierBitOf(vk);
            Refresh();
        } else if (vk == VK_ESCAPE && !modifiers) {
            GiveFocusToParent();
        } else {
            TakeCombination(modifiers, vk);
        }
        // Alt would otherwise open the window's system menu.
        return true;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (!capturing_)
            return false;
        // On release, the released modifier's bit is removed from the current state.
        held_ = ModifiersDown() & ~ModifierBitOf(static_cast<unsigned>(wp));
        Refresh();
        return true;
    case WM_CHAR:
    case WM_SYSCHAR:
        // Characters are swallowed during capture, so no text input or mnemonic acts on them.
        return capturing_;
    default:
        return false;
    }
}

bool MerlaHotKeyEdit::TakeCombination(unsigned modifiers, unsigned key) {
    const HotKey candidate{modifiers & HotKey::kModifierMask, key & HotKey::kKeyMask};
    // A lone modifier or an unusable combination beeps and keeps the old key, and capture goes on.
    if (IsModifierKey(key) || !candidate.IsUsable()) {
        MessageBeep(MB_OK);
        return false;
    }
    key_ = candidate;
    held_ = 0;
    if (handle_)
        Refresh();
    // Subscribers get the box id in wParam and the packed key in lParam.
    SendToSubscribers(kHotKeyChosen, static_cast<WPARAM>(GetId()), static_cast<LPARAM>(key_.Packed()));
    return true;
}

void MerlaHotKeyEdit::OnSetFocus(LWnd* previous) {
    LWnd::OnSetFocus(previous);
    capturing_ = true;
    held_ = 0;
    // Any earlier capturing box loses its place here.
    g_capturing = this;
    Refresh();
}

bool MerlaHotKeyEdit::OnKillFocus(LWnd* new_focus) {
    const bool result = LWnd::OnKillFocus(new_focus);
    StopCapturing();
    return result;
}

void MerlaHotKeyEdit::OnDestroy() {
    capturing_ = false;
    if (g_capturing == this)
        g_capturing = nullptr;
    LWnd::OnDestroy();
}

void MerlaHotKeyEdit::StopCapturing() {
    // Calling it when not capturing causes no extra redraw.
    if (!capturing_)
        return;
    capturing_ = false;
    held_ = 0;
    if (g_capturing == this)
        g_capturing = nullptr;
    Refresh();
}
