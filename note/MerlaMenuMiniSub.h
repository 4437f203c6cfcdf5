#pragma once
// The note menu's submenu of "最小化": this note, or every note.
#include "toolkit/MerlaMenu.h"

class MerlaMenuMiniSub : public MerlaItemMenu {
public:
    static constexpr int kId = 30221;
    static constexpr wchar_t kCaption[] = L"最小化子菜单";

    MerlaMenuMiniSub();
};
