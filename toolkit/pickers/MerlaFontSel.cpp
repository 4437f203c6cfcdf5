/*
 * Specializes the two-list picker for font families. Recent families are stored in the settings
 * under "RecentUseFont" items named "fontname", each row is drawn in its own family, and the full
 * list is filled with the installed families in collection order.
 */
#include "toolkit/pickers/MerlaFontSel.h"

#include "toolkit/pickers/PickerLook.h"

namespace {

constexpr wchar_t kRecentCaption[] = L"最近使用的字体";
constexpr wchar_t kFullCaption[] = L"所有字体";

} // namespace

MerlaFontList::MerlaFontList() : MerlaPickList(L"MerlaFontList", L"RecentUseFont", L"fontname") {}

std::unique_ptr<Gdiplus::Font> MerlaFontList::RowFont(int index) {
    if (index < 0 || index >= GetItemCount())
        return CreateUiFont(Px(kUiFontSize));
    return MakeFamilyFont(Rows()[static_cast<size_t>(index)].text, Px(kRowFontSize),
                          Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
}

bool MerlaFontList::AcceptsStored(const std::wstring& text) {
    // Face names need LF_FACESIZE including the terminator, so longer stored names are dropped on
    // load, as IsFamilyInstalled would reject them.
    return !text.empty() && text.size() < LF_FACESIZE;
}

MerlaFontSel::MerlaFontSel() : MerlaListSel(recent_list_, full_list_, kRecentCaption, kFullCaption) {
    SetObjectName(L"MerlaFontSel");
}

void MerlaFontSel::FillFullList() {
    for (const std::wstring& family : InstalledFamilies())
        full_list_.AddItem(family);
}
