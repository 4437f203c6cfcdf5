#pragma once
// The menu a reminding note opens on a click: stop the reminder, or stop it and have it fire again
// a few minutes later.
#include "toolkit/MerlaMenu.h"

class MerlaMenuStopPrompt : public MerlaItemMenu {
public:
    static constexpr int kId = 30216;
    static constexpr int kStopCommand = 30217;
    static constexpr int kWidth = 100;
    static constexpr wchar_t kCaption[] = L"停止提醒菜单";

    struct Snooze {
        int command;
        int minutes;
        const wchar_t* text;
    };
    static constexpr Snooze kSnoozes[] = {
        {30226, 5, L"5分钟后再提醒"},
        {30227, 10, L"10分钟后再提醒"},
        {30228, 30, L"30分钟后再提醒"},
    };

    MerlaMenuStopPrompt();

    // A new hidden menu owned by the note; it frees itself once shown and closed.
    static MerlaMenuStopPrompt* Make(HWND note);
    // The minutes a snooze command puts the reminder off by; 0 for any other command.
    static int SnoozeMinutes(int command);
};
