/*
 * Builds the pass-through submenu from two commands, gives only the first an icon, and names the
 * object.
 */
#include "note/MerlaMenuTransSub.h"

#include "note/MerlaItem.h"

MerlaMenuTransSub::MerlaMenuTransSub()
    : MerlaItemMenu({{NoteCmd::kPassThrough, L"鼠标穿透", L"trans.png"},
                     {NoteCmd::kPassThroughAll, L"鼠标穿透所有", L""}}) {
    SetObjectName(L"MerlaMenuTransSub");
}
