/*
 * Builds the rich text box's popup menu: a column of command items beside a font bar, plus two
 * submenus, a grid of row icon pictures and a list of line heights. Open hides any menu still
 * showing under the same id, builds a new one from a snapshot of the box's wrap, protection,
 * alpha, font and colours, and pops it up offset from the request point. The box's window is
 * parent and owner of all three menus. A picked row icon reaches the box as kSetRowIcon with the
 * picture's path, and the bar's font and colour messages are passed on to the box unchanged or
 * with the bar's current font.
 */
#include "note/LRichEditNIMenu.h"

#include "base/AppPaths.h"
#include "base/DirUtils.h"
#include "base/ScaledPicture.h"
#include "note/LRichEditNI.h"
#include "note/MerlaFcbtFF.h"

#include <algorithm>
#include <iterator>

namespace {

// Layered tool windows: WS_EX_TOOLWINDOW keeps the menus off the taskbar.
constexpr DWORD kMenuExStyle = WS_EX_LAYERED | WS_EX_TOOLWINDOW;
constexpr DWORD kItemStyle = WS_CHILD | WS_VISIBLE;
// The one icon set whose folder is both counted for the grid's size and loaded into it, so the two
// agree.
constexpr wchar_t kRowIconSet[] = L"default";
// Shown on the wrap item only while wrapping is on; items without a picture get an empty name.
constexpr wchar_t kCheckPicture[] = L"check.png";

struct LineHeightItem {
    int command;
    const wchar_t* text;
};
// Eight entries laid top to bottom in this order, commands 30509 through 30516; 30508, the first
// command the box accepts, serves as this submenu's window id.
constexpr LineHeightItem kLineHeightItems[] = {
    {30509, L"1.0"}, {30510, L"1.15"}, {30511, L"1.5"}, {30512, L"2.0"},
    {30513, L"2.5"}, {30514, L"3.0"},  {30515, L"3.5"}, {30516, L"4.0"},
};

struct BoxItem {
    int command;
    const wchar_t* text;
    const wchar_t* picture;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// MerlaMenuLineHeight

MerlaMenuLineHeight::MerlaMenuLineHeight() {
    SetObjectName(L"MerlaMenuLineHeight");
}

int MerlaMenuLineHeight::GetMenuHeight() {
    // Eight rows plus a shadow above and below: with item_height_ 24 and shadow_width_ 5 that is 8
    // × 24 + 10 = 202.
    return static_cast<int>(std::size(kLineHeightItems)) * item_height_ + 2 * shadow_width_;
}

int MerlaMenuLineHeight::GetMenuWidth() {
    return kWidth + 2 * shadow_width_;
}

// The base creation runs first; an item whose Create fails is not kept, but y still advances, so
// the later items keep their rows. The base result alone is returned.
bool MerlaMenuLineHeight::OnCreate() {
    const bool ok = MerlaMenu::OnCreate();
    int y = shadow_width_;
    for (const LineHeightItem& entry : kLineHeightItems) {
        auto item = std::make_unique<MerlaMenuItem>();
        if (item->Create(entry.command, entry.text, 0, kItemStyle, shadow_width_, y, kWidth, item_height_,
                         handle_))
            items_.push_back(std::move(item));
        y += item_height_;
    }
    return ok;
}

// ---------------------------------------------------------------------------------------------
// LRichEditNIMenuMark

LRichEditNIMenuMark::LRichEditNIMenuMark() {
    SetObjectName(L"LRichEditNIMenuMark");
}

// The folder is listed again on every call; both GetMenuHeight and OnCreate reach it through
// GridHeight. Entries with an empty name or for which IsScaledRendering holds are not counted.
int LRichEditNIMenuMark::CellCount() const {
    int count = 0;
    const std::wstring folder = RowIconDir(kRowIconSet);
    for (const std::wstring& name : ListEntries(folder))
        count += name.empty() || IsScaledRendering(folder + name) ? 0 : 1;
    return count;
}

int LRichEditNIMenuMark::GridHeight() const {
    const int step = MerlaListImage::kCellSide + MerlaListImage::kCellGap;
    // Rows are the count divided by six, rounded up, then held to 1..5: 13 pictures give (13 + 5)
    // / 6 = 3 rows, none still give one row, and 40 give five, with the list's bar width reserved
    // in GetMenuWidth.
    const int rows = std::clamp((CellCount() + kColumns - 1) / kColumns, 1, kMaxGridRows);
    return rows * step + MerlaListImage::kCellGap;
}

// Six cells each followed by a gap, one leading gap, the list's bar and the shadow on both sides.
int LRichEditNIMenuMark::GetMenuWidth() {
    return kColumns * (MerlaListImage::kCellSide + MerlaListImage::kCellGap) + MerlaListImage::kCellGap +
           MerlaList::kBarWidth + 2 * shadow_width_;
}

// The grid plus the two items below it and the shadows.
int LRichEditNIMenuMark::GetMenuHeight() {
    return GridHeight() + 2 * item_height_ + 2 * shadow_width_;
}

bool LRichEditNIMenuMark::OnCreate() {
    const bool ok = MerlaMenu::OnCreate();
    const int s = shadow_width_, w = GetMenuWidth() - 2 * s, grid = GridHeight();
    grid_.Create(0, L"", 0, kItemStyle, s, s, w, grid, handle_);
    grid_.LoadFolder(RowIconDir(kRowIconSet), true);
    // The cell clicks come to this menu's window, where WindowProc turns them into the row icon
    // message.
    grid_.Subscribe(MerlaListImage::kCellClicked, handle_);
    // The two items sit under the grid, one item height each, spanning the grid's width.
    none_.Create(RichItemCmd::kRowIconNone, L"无", 0, kItemStyle, s, s + grid, w, item_height_, handle_);
    manage_.Create(RichItemCmd::kRowIconManage, L"管理", 0, kItemStyle, s, s + grid + item_height_, w,
                   item_height_, handle_);
    return ok;
}

LRESULT LRichEditNIMenuMark::WindowProc(UINT message, WPARAM wp, LPARAM lp) {
    if (message == MerlaListImage::kCellClicked) {
        // A click that names no cell is ignored.
        if (!lp)
            return 0;
        // The cell goes with the grid when the menu closes: the path travels as a copy.
        const std::wstring path = reinterpret_cast<const MerlaImageCell*>(lp)->path;
        // The owner is read before OnKillFocus closes the menu. The send is synchronous, so the
        // local path stays alive until the box has handled it.
        HWND owner = owner_;
        OnKillFocus(nullptr);
        if (owner)
            SendMessageW(owner, RichItemMsg::kSetRowIcon, 0, reinterpret_cast<LPARAM>(path.c_str()));
        return 0;
    }
    return MerlaMenu::WindowProc(message, wp, lp);
}

// ---------------------------------------------------------------------------------------------
// LRichEditNIMenu

LRichEditNIMenu::LRichEditNIMenu(LRichEditNI& box)
    : box_(box.GetHandle()), wrap_(box.IsWrap()), protected_(box.IsProtected()), alpha_(box.GetAlpha()),
      font_(box.CurrentFont()), text_color_(box.CurrentColor()), highlight_(box.CurrentHighlight()) {
    // The box's state is captured once in the initialisers; OnCreate labels the items from it, so
    // the menu shows the box as it was when opened.
    SetObjectName(L"LRichEditNIMenu");
}

LRichEditNIMenu::~LRichEditNIMenu() = default;

LRichEditNIMenu* LRichEditNIMenu::Open(LRichEditNI& box, POINT request) {
    // One menu at a time: a menu still open from an earlier request closes first.
    if (LWnd* old = LWnd::FromId(kId))
        old->Show(SW_HIDE);
    // The box's modified flag is reset each time the menu opens.
    box.ClearModified();
    // Allocated with new: a failed build is handed to DeleteLater, a shown menu is left to free
    // itself.
    auto* menu = new LRichEditNIMenu(box);
    if (!menu->Build()) {
        menu->DeleteLater();
        return nullptr;
    }
    // (-1, -1) is what a keyboard-invoked context menu reports; the request then becomes the
    // top-left corner of the box's window rectangle.
    if (request.x == -1 && request.y == -1) {
        // From the keyboard: at the caret.
        RECT rc = box.WindowRect();
        request = POINT{rc.left, rc.top};
    }
    const POINT at = PopupPoint(request);
    menu->PopupAt(at.x, at.y);
    return menu;
}

POINT LRichEditNIMenu::PopupPoint(POINT request) {
    // For (500, 300) this gives (507, 220); for (500, 50) the y would be −30 and is held at 0.
    return POINT{request.x + LRichEditNI::kMenuOffsetX, std::max(0L, request.y - LRichEditNI::kMenuOffsetY)};
}

bool LRichEditNIMenu::Build() {
    // Only the main menu's creation decides the result; the submenus are created as popups under
    // the same box window and attached by the commands of the items that open them.
    if (!Create(kId, kCaption, kMenuExStyle, WS_POPUP, 0, 0, GetMenuWidth(), GetMenuHeight(), box_))
        return false;
    mark_sub_ = std::make_unique<LRichEditNIMenuMark>();
    height_sub_ = std::make_unique<MerlaMenuLineHeight>();
    mark_sub_->Create(LRichEditNIMenuMark::kId, LRichEditNIMenuMark::kCaption, kMenuExStyle, WS_POPUP, 0, 0,
                      mark_sub_->GetMenuWidth(), mark_sub_->GetMenuHeight(), box_);
    height_sub_->Create(MerlaMenuLineHeight::kId, MerlaMenuLineHeight::kCaption, kMenuExStyle, WS_POPUP, 0, 0,
                        height_sub_->GetMenuWidth(), height_sub_->GetMenuHeight(), box_);
    SetSubmenu(RichItemCmd::kRowIconSub, mark_sub_.get());
    SetSubmenu(RichItemCmd::kLineHeightSub, height_sub_.get());
    SetOwner(box_);
    return true;
}

int LRichEditNIMenu::GetMenuHeight() {
    // Ten rows, nine items and the alpha item, or the bar with a gap above and below if that is
    // taller; with item_height_ 24 the rows give 240 before the shadows.
    constexpr int kItems = 10;
    return std::max(kItems * item_height_, MerlaFCBT::kHeight + 2 * kBarGap) + 2 * shadow_width_;
}

int LRichEditNIMenu::GetMenuWidth() {
    // The item column, the bar, a gap on each side of the bar and the shadows.
    return kItemWidth + MerlaFCBT::kWidth + 2 * kBarGap + 2 * shadow_width_;
}

bool LRichEditNIMenu::OnCreate() {
    const bool ok = MerlaMenu::OnCreate();
    // The protect item's label follows the protection state captured when the menu was made.
    const BoxItem items[] = {
        {RichItemCmd::kCut, L"剪切", L"cut.png"},
        {RichItemCmd::kCopy, L"复制", L"copy.png"},
        {RichItemCmd::kPaste, L"粘贴", L"paste.png"},
        {RichItemCmd::kDelete, L"删除", L"delete.png"},
        {RichItemCmd::kRowIconSub, L"设置图标", L""},
        {RichItemCmd::kInsertPicture, L"插入图片", L"images.png"},
        {RichItemCmd::kWrap, L"自动换行", wrap_ ? kCheckPicture : L""},
        {RichItemCmd::kLineHeightSub, L"行高", L""},
        {RichItemCmd::kProtect, protected_ ? L"解密显示" : L"加密显示", L"encrypt.png"},
    };
    const int s = shadow_width_;
    int y = s;
    for (const BoxItem& entry : items) {
        auto item = std::make_unique<MerlaMenuItem>();
        item->SetIcon(entry.picture);
        // As in the line height submenu, a failed item is dropped but keeps its row.
        if (item->Create(entry.command, entry.text, 0, kItemStyle, s, y, kItemWidth, item_height_, handle_))
            items_.push_back(std::move(item));
        y += item_height_;
    }
    // The alpha item takes the tenth row. Its slider reports to the box's window and is inverted:
    // it shows kMaxAlpha minus the box's alpha, so its value falls as the box grows more opaque.
    alpha_item_ = std::make_unique<MerlaMenuItemSetAlpha>();
    if (alpha_item_->Create(RichItemCmd::kSetAlpha, L"设置透明度", 0, kItemStyle, s, y, kItemWidth,
                            item_height_, handle_)) {
        alpha_item_->Slider().SetReceiver(box_);
        alpha_item_->Slider().SetValue(MerlaMenuItemSetAlpha::kMaxAlpha - alpha_);
    }
    // The bar lies right of the item column, kBarGap in from it and from the top shadow, and
    // starts from the font and colours captured at construction.
    bar_.CreateBar(handle_, s + kItemWidth + kBarGap, s + kBarGap);
    bar_.SetFromFont(font_);
    bar_.ShowColors(text_color_, highlight_);
    return ok;
}

// Searches only the nine command items; the alpha item and unknown commands give null.
MerlaMenuItem* LRichEditNIMenu::ItemOf(int command) {
    for (auto& item : items_) {
        if (item->GetId() == command)
            return item.get();
    }
    return nullptr;
}

LRESULT LRichEditNIMenu::WindowProc(UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
    case RichItemMsg::kBarFont:
        // The bar names no font: the box gets the one the bar now shows.
        if (IsWindow(box_))
            SendMessageW(box_, RichItemMsg::kBarFont, reinterpret_cast<WPARAM>(bar_.GetBarFont()), lp);
        return 0;
    case RichItemMsg::kBarColor:
        // The colour and its mode (1 text, 2 highlight) pass through as they came. Either message
        // is dropped if the box's window is gone, and neither reaches the base menu.
        if (IsWindow(box_))
            SendMessageW(box_, RichItemMsg::kBarColor, wp, lp);
        return 0;
    default:
        break;
    }
    return MerlaMenu::WindowProc(message, wp, lp);
}
