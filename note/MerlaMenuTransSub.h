#pragma once
// The note menu's submenu of "鼠标穿透": the mouse falls through this note, or through every note.
#include "toolkit/MerlaMenu.h"

class MerlaMenuTransSub : public MerlaItemMenu {
public:
    static constexpr int kId = 30224;
    static constexpr wchar_t kCaption[] = L"鼠标穿透子菜单";

    MerlaMenuTransSub();
};
