/*
 * Builds the minimise submenu's two items, each sending its note command with a picture.
 */
#include "note/MerlaMenuMiniSub.h"

#include "note/MerlaItem.h"

MerlaMenuMiniSub::MerlaMenuMiniSub()
    : MerlaItemMenu({{NoteCmd::kMinimise, L"最小化", L"minisize.png"},
                     {NoteCmd::kMinimiseAll, L"最小化所有", L"minisizeall.png"}}) {
    SetObjectName(L"MerlaMenuMiniSub");
}
