#pragma once
// A field that takes a key combination: clicked, it waits for the user to press one (Ctrl, Alt or
// Win with another key) and shows it as "Ctrl + Alt + N"; Esc leaves it unchanged. A combination
// the program itself holds as a system-wide key never reaches a window, so whoever receives that
// key hands it to the field that is taking one (Capturing).
#include "base/HotKeySettings.h"
#include "toolkit/LWnd.h"

#include <string>

class MerlaHotKeyEdit : public LWnd {
public:
    // Raised to the subscribers when a combination is taken; wParam: the field's id, lParam: the
    // combination packed as "sysconfig.xml" keeps it.
    static constexpr UINT kHotKeyChosen = 10017;
    static constexpr int kDimmedAlpha = 90;
    static constexpr int kCueAlpha = 110;

    MerlaHotKeyEdit();
    ~MerlaHotKeyEdit() override;

    LSurface RenderContent() override;
    LRESULT WindowProc(UINT message, WPARAM wp, LPARAM lp) override;
    bool PreTranslateMessage(MSG* msg) override;
    void OnSetFocus(LWnd* previous) override;
    bool OnKillFocus(LWnd* new_focus) override;
    void OnDestroy() override;

    void SetHotKey(const HotKey& key);
    const HotKey& GetHotKey() const { return key_; }
    // A key that is turned off is shown faint.
    void SetDimmed(bool dimmed);
    bool IsDimmed() const { return dimmed_; }
    bool IsCapturing() const { return capturing_; }
    // Takes a combination as if it had been pressed here: false (and a beep) when it is not usable.
    bool TakeCombination(unsigned modifiers, unsigned key);
    // What the field shows.
    std::wstring ShownText() const;

    // The field that has the focus and waits for a combination, or null.
    static MerlaHotKeyEdit* Capturing();

private:
    void StopCapturing();
    // Key and character messages while capturing; true when taken.
    bool HandleKeyMessage(UINT message, WPARAM wp);

    HotKey key_;
    unsigned held_ = 0; // modifiers pressed so far while capturing
    bool capturing_ = false;
    bool dimmed_ = false;
};

// "Ctrl + Alt + N"; "无" for a key that is off.
std::wstring HotKeyText(const HotKey& key);
