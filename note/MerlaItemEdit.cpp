/*
 * A plain text item on a note: an edit control whose place, text, font and colour live in the
 * note's record, plus its right-click menu, which has a transparency slider under its entries.
 * LoadStored reads the record back with clamping and fallbacks, and Save writes every value in one
 * call. The item stays disabled until SetFocusWnd enables it for writing. OnKillFocus ends the
 * writing, removes the caret and saves an item that is kept. SaveAtEnd runs at most once, from
 * OnDestroy or the destructor, and WM_ENDSESSION saves without destroying anything.
 */
#include "note/MerlaItemEdit.h"

#include "base/DialogDpiScope.h"
#include "base/DirUtils.h"
#include "base/SysConfig.h"
#include "store/NoteRecord.h"
#include "toolkit/LCaret.h"

#include <commdlg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwchar>

namespace {

constexpr DWORD kFontDialogFlags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS; // 0x141
constexpr DWORD kColorDialogFlags = CC_RGBINIT | CC_FULLOPEN;                            // 3
constexpr uint32_t kAlphaMask = 0xFF000000;
constexpr uint32_t kOpaque = 0xFF000000;
constexpr int kAlphaShift = 24;
constexpr int kMaxAlpha = 255;
constexpr int kBoldWeight = 700;
constexpr int kStyleBits = Gdiplus::FontStyleBold | Gdiplus::FontStyleItalic | Gdiplus::FontStyleUnderline |
                           Gdiplus::FontStyleStrikeout;
constexpr int kEmSizeChars = 32;
constexpr float kPointsPerInch = 72.0f;
constexpr float kScreenDpi = 96.0f;

// Drops the alpha byte and reorders the channels into COLORREF's layout: 0x80112233 becomes
// RGB(0x11, 0x22, 0x33).
COLORREF ToColorRef(uint32_t argb) {
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// The result is always fully opaque, because a COLORREF has no alpha; callers that must keep
// transparency mask the alpha back in, as ChooseColorDialog does.
uint32_t FromColorRef(COLORREF c) {
    return kOpaque | (static_cast<uint32_t>(GetRValue(c)) << 16) |
           (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

// Line breaks kept in a record may come back as CR LF; the edit holds line feeds only.
std::wstring LineFeedsOnly(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A lone CR and a CR LF pair each become one line feed, so "a\r\nb\rc" gives three lines.
        if (text[i] == L'\r') {
            out += LEdit::kLineFeed;
            // Skips the LF that follows a CR, so the pair yields one break, not two.
            if (i + 1 < text.size() && text[i + 1] == LEdit::kLineFeed)
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Accepts the Gdiplus units from UnitWorld to UnitMillimeter except UnitDisplay; a corrupt stored
// number fails here, and LoadStored then uses pixels.
bool IsKnownUnit(int unit) {
    return unit >= Gdiplus::UnitWorld && unit <= Gdiplus::UnitMillimeter && unit != Gdiplus::UnitDisplay;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// MerlaItemEditMenu

MerlaItemEditMenu::MerlaItemEditMenu(int alpha)
    : MerlaItemMenu({{kCutCommand, L"剪切", L"cut.png"},
                     {kCopyCommand, L"复制", L"copy.png"},
                     {kPasteCommand, L"粘贴", L"paste.png"},
                     {kDeleteCommand, L"删除", L""},
                     {kFontCommand, L"字体", L""},
                     {kColorCommand, L"颜色", L""}}),
      alpha_(std::clamp(alpha, 0, kMaxAlpha)) {
    SetObjectName(L"MerlaItemEditMenu");
}

// receiver_ is set before BuildOwned because OnCreate reads it to aim the slider at the item.
MerlaItemEditMenu* MerlaItemEditMenu::Make(HWND item, int alpha) {
    auto* menu = new MerlaItemEditMenu(alpha);
    menu->receiver_ = item;
    return BuildOwned(menu, kId, kCaption, item);
}

bool MerlaItemEditMenu::OnCreate() {
    const bool ok = MerlaItemMenu::OnCreate();
    const int s = shadow_width_;
    // The slider row sits below the last entry: with a shadow of 4 and six entries 24 high, y = 4
    // + 6 * 24 = 148.
    const int y = s + static_cast<int>(Entries().size()) * item_height_;
    alpha_item_ = std::make_unique<MerlaMenuItemSetAlpha>();
    if (alpha_item_->Create(kAlphaCommand, kAlphaText, 0, WS_CHILD | WS_VISIBLE, s, y, GetMenuWidth() - 2 * s,
                            item_height_, handle_)) {
        alpha_item_->Slider().SetReceiver(receiver_);
        // The slider shows the slider's maximum minus the alpha, so it measures transparency, not
        // opacity.
        alpha_item_->Slider().SetValue(MerlaMenuItemSetAlpha::kMaxAlpha - alpha_);
    }
    // The base menu's result is returned even when the slider failed; the menu then has no slider
    // row.
    return ok;
}

int MerlaItemEditMenu::GetMenuHeight() {
    // One row taller than the base menu, to make room for the slider.
    return MerlaItemMenu::GetMenuHeight() + item_height_;
}

// ---------------------------------------------------------------------------------------------
// MerlaItemEdit

MerlaItemEdit::MerlaItemEdit(std::wstring folder, std::wstring note_name)
    : NoteChildItem(*this, kKind, std::move(folder), std::move(note_name)) {
    SetObjectName(kKind.cls);
}

// Saves only while the window lives, since Save needs handle_; the ended_ flag in SaveAtEnd stops
// a second save after OnDestroy.
MerlaItemEdit::~MerlaItemEdit() {
    // A note closing (exit, hiding, logoff) with the item on it.
    if (handle_ && IsWindow(handle_))
        SaveAtEnd();
}

std::unique_ptr<LWnd> MerlaItemEdit::MakeStored(const NoteChildPlace& place, int child_id) {
    return MakeStoredItem<MerlaItemEdit>(place, child_id, SIZE{kNewWidth, kNewHeight});
}

bool MerlaItemEdit::CreateItem(int id, HWND note, const RECT& rect, NoteRecordReader* stored) {
    if (!CreateEdit(id, note, rect))
        return false;
    // Without a stored record (a new item) the item keeps its default font, colour and empty text.
    if (stored)
        LoadStored(*stored);
    // Editable only while it has the focus: a press on it reaches the note, which decides.
    Enable(false);
    return true;
}

bool MerlaItemEdit::CreateStored(int id, HWND note, const RECT& rect, NoteRecordReader& stored) {
    return CreateItem(id, note, rect, &stored);
}

// Each value starts from the current font and colour, so a missing key keeps what the item has
// now.
void MerlaItemEdit::LoadStored(NoteRecordReader& stored) {
    std::wstring family = FontFamily(), size_text;
    float em_size = FontEmSize();
    int style = FontStyle(), unit = FontUnit(), color = static_cast<int>(Color());
    stored.ReadText(NoteKey::kFontFamily, family);
    if (stored.ReadText(NoteKey::kFontEmSize, size_text)) {
        wchar_t* end = nullptr;
        // Text with no number in front, such as "abc", leaves end at the start and is ignored;
        // "12.5x" gives 12.5.
        const float value = std::wcstof(size_text.c_str(), &end);
        if (end != size_text.c_str() && std::isfinite(value))
            em_size = std::clamp(value, kMinEmSize, kMaxEmSize);
    }
    // Only the bold, italic, underline and strikeout bits survive.
    if (stored.ReadInt(NoteKey::kFontStyle, style))
        style &= kStyleBits;
    if (!stored.ReadInt(NoteKey::kFontUnit, unit) || !IsKnownUnit(unit))
        unit = Gdiplus::UnitPixel;
    // The colour is stored as a signed int and cast back: -16777216 reads as 0xFF000000.
    stored.ReadInt(NoteKey::kColor, color);
    SetFont(family, em_size, style, unit);
    SetColor(static_cast<uint32_t>(color));
    std::wstring text;
    if (stored.ReadText(NoteKey::kText, text))
        SetText(LineFeedsOnly(text));
}

bool MerlaItemEdit::Save() {
    if (!handle_)
        return false;
    wchar_t size[kEmSizeChars];
    // Stored with one decimal, so a size of 14 is written as "14.0".
    swprintf(size, kEmSizeChars, L"%0.1f", static_cast<double>(FontEmSize()));
    const RECT r = RectOnNote();
    // One save: a failing disk never leaves the new text with the old font.
    return Record().WriteValues({{NoteKey::kLeft, static_cast<int>(r.left)},
                                 {NoteKey::kTop, static_cast<int>(r.top)},
                                 {NoteKey::kRight, static_cast<int>(r.right)},
                                 {NoteKey::kBottom, static_cast<int>(r.bottom)},
                                 {NoteKey::kText, Text()},
                                 {NoteKey::kFontFamily, FontFamily()},
                                 {NoteKey::kFontEmSize, size},
                                 {NoteKey::kFontStyle, FontStyle()},
                                 {NoteKey::kFontUnit, FontUnit()},
                                 {NoteKey::kColor, static_cast<int>(Color())}});
}

void MerlaItemEdit::SaveRect() {
    // Both the toolkit's own place and the item's record entry are written.
    LEdit::SaveRect();
    RecordRect();
}

void MerlaItemEdit::SaveAtEnd() {
    if (ended_)
        return;
    // Set before any check, so a later call (the destructor after OnDestroy) does nothing even
    // when nothing was saved.
    ended_ = true;
    // An empty item is the note's to remove; a note folder that went away (the note deleted) is
    // not made again.
    std::wstring folder = folder_;
    // The trailing backslash goes before the existence test: "notes\a\" is checked as "notes\a".
    if (!folder.empty() && folder.back() == L'\\')
        folder.pop_back();
    if (Text().empty() || !FolderExists(folder))
        return;
    Save();
}

void MerlaItemEdit::OnDestroy() {
    SaveAtEnd();
    LEdit::OnDestroy();
}

bool MerlaItemEdit::LayoutForNoteSize() {
    Relayout();
    return Redraw();
}

// Unlike SaveAtEnd, this has no folder check and may run any number of times.
void MerlaItemEdit::SaveWritten() {
    if (!Text().empty())
        Save();
}

// ---------------------------------------------------------------------------------------------
// Focus

bool MerlaItemEdit::IsPartOfEditing(const LWnd* window) const {
    if (!window)
        return false;
    if (NoteChildItem::IsPartOfEditing(window))
        return true;
    // A window whose top level is this item's edit menu also counts, so using the menu does not
    // end the writing.
    return dynamic_cast<MerlaItemEditMenu*>(const_cast<LWnd*>(window)->GetTopLevel()) != nullptr;
}

void MerlaItemEdit::SetFocusWnd() {
    // The edit is enabled here because CreateItem left it disabled.
    Enable(true);
    editing_ = true;
    TakeFocusWith([this] { LEdit::SetFocusWnd(); });
    ShowCaretWindow();
}

bool MerlaItemEdit::OnKillFocus(LWnd* new_focus) {
    // When the focus moves to a part of the editing, as FocusLeaves decides, the writing goes on
    // and the base handler is skipped.
    if (!FocusLeaves(new_focus))
        return false;
    const bool result = LEdit::OnKillFocus(new_focus);
    // Only the first loss of focus after SetFocusWnd ends the writing.
    if (!editing_)
        return result;
    editing_ = false;
    DestroyCaretWindow();
    // KeptAfterEditing is told whether the text is empty; only an item it keeps is refreshed and
    // saved.
    if (KeptAfterEditing(Text().empty())) {
        Refresh();
        Save();
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Messages and commands

LRESULT MerlaItemEdit::WindowProc(UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
    case WM_ACTIVATE:
        // The note's own activation tells the item where the focus went.
        return DefWindowProcW(handle_, message, wp, lp);
    case kSetAlpha:
        // lp carries the new alpha, clamped to 0..255 in SetItemAlpha.
        SetItemAlpha(static_cast<int>(lp));
        return 0;
    case WM_ENDSESSION:
        // The session ends without the windows being destroyed.
        if (wp)
            SaveWritten();
        return 0;
    default:
        break;
    }
    return LEdit::WindowProc(message, wp, lp);
}

LRESULT MerlaItemEdit::OnNotify(UINT message, WPARAM wp, LPARAM lp) {
    // Menu commands arrive as kCommand notifications with the command number in wp.
    if (message == LNotify::kCommand) {
        RunCommand(static_cast<int>(wp));
        return 0;
    }
    return LEdit::OnNotify(message, wp, lp);
}

void MerlaItemEdit::OnContextMenu(HWND window, int x, int y) {
    LEdit::OnContextMenu(window, x, y);
    // The menu's slider starts from the alpha byte of the text colour.
    const int alpha = static_cast<int>(Color() >> kAlphaShift);
    if (MerlaItemEditMenu* menu = MerlaItemEditMenu::Make(handle_, alpha))
        menu->PopupAt(x, y);
}

void MerlaItemEdit::RunCommand(int command) {
    switch (command) {
    case MerlaItemEditMenu::kCutCommand:
        SendMessageW(handle_, WM_CUT, 0, 0);
        break;
    case MerlaItemEditMenu::kCopyCommand:
        SendMessageW(handle_, WM_COPY, 0, 0);
        break;
    case MerlaItemEditMenu::kPasteCommand:
        SendMessageW(handle_, WM_PASTE, 0, 0);
        break;
    case MerlaItemEditMenu::kDeleteCommand:
        DeleteAllText();
        break;
    case MerlaItemEditMenu::kFontCommand:
        ChooseFontDialog();
        break;
    case MerlaItemEditMenu::kColorCommand:
        ChooseColorDialog();
        break;
    default:
        break;
    }
}

void MerlaItemEdit::DeleteAllText() {
    // Empties the edit through its own selection removal, then hands the focus back.
    SelectAll();
    RemoveSelection();
    HandFocusBack();
}

void MerlaItemEdit::SetItemAlpha(int alpha) {
    const uint32_t a = static_cast<uint32_t>(std::clamp(alpha, 0, kMaxAlpha));
    // Only the alpha byte changes: alpha 128 on 0xFF336699 gives 0x80336699.
    SetColor((a << kAlphaShift) | (Color() & ~kAlphaMask));
    Save();
    // The new colour is posted to the note after the save.
    PostMessageW(GetParent(handle_), kTellNoteColor, static_cast<WPARAM>(Color()), 0);
}

bool MerlaItemEdit::ChooseFontDialog() {
    LOGFONTW lf{};
    // A size in points is first turned into 96-DPI pixels: 12 pt becomes 16.
    const float size =
        FontUnit() == Gdiplus::UnitPoint ? FontEmSize() * kScreenDpi / kPointsPerInch : FontEmSize();
    // Bold becomes weight 700, and on return any weight of 700 or more is bold, so a semibold
    // weight of 600 comes back regular.
    lf.lfWeight = (FontStyle() & Gdiplus::FontStyleBold) ? kBoldWeight : FW_NORMAL;
    lf.lfItalic = (FontStyle() & Gdiplus::FontStyleItalic) ? TRUE : FALSE;
    lf.lfUnderline = (FontStyle() & Gdiplus::FontStyleUnderline) ? TRUE : FALSE;
    lf.lfStrikeOut = (FontStyle() & Gdiplus::FontStyleStrikeout) ? TRUE : FALSE;
    lf.lfCharSet = DEFAULT_CHARSET;
    // Copies at most LF_FACESIZE - 1 characters; the zeroed struct keeps the name terminated.
    wcsncpy(lf.lfFaceName, FontFamily().c_str(), LF_FACESIZE - 1);
    CHOOSEFONTW cf{};
    cf.lStructSize = sizeof(cf);
    cf.hwndOwner = GetParent(handle_);
    cf.lpLogFont = &lf;
    cf.Flags = kFontDialogFlags;
    // The dialog's effects colour starts at the text colour without its alpha; the colour it
    // returns is not used.
    cf.rgbColors = ToColorRef(Color());
    {
        const LDialogScope over(cf.hwndOwner);
        const DialogDpiScope dpi;
        // The dialog's heights are pixels of its DPI; the note keeps 96-DPI units.
        lf.lfHeight = -static_cast<LONG>(std::lround(ScaleToDpi(size, dpi.Dpi())));
        // A cancelled dialog, or an item that was marked for deletion while the dialog was open,
        // changes nothing.
        if (!ChooseFontW(&cf) || IsDeletePending())
            return false;
        // Back to 96-DPI pixels: at 144 DPI a height of 24 returns 16.
        lf.lfHeight = ScaleFromDpi(static_cast<int>(std::abs(lf.lfHeight)), dpi.Dpi());
    }
    int style = Gdiplus::FontStyleRegular;
    if (lf.lfWeight >= kBoldWeight)
        style |= Gdiplus::FontStyleBold;
    if (lf.lfItalic)
        style |= Gdiplus::FontStyleItalic;
    if (lf.lfUnderline)
        style |= Gdiplus::FontStyleUnderline;
    if (lf.lfStrikeOut)
        style |= Gdiplus::FontStyleStrikeout;
    // The result is always stored in pixels, whatever unit the font had before.
    const float em = std::clamp(static_cast<float>(std::abs(lf.lfHeight)), kMinEmSize, kMaxEmSize);
    SetFont(lf.lfFaceName, em, style, Gdiplus::UnitPixel);
    Save();
    // The modal dialog took the focus; an item being written in gets it back.
    if (editing_)
        SetFocusWnd();
    return true;
}

bool MerlaItemEdit::ChooseColorDialog() {
    COLORREF custom[CustomColors::kCount] = {};
    // The custom colours are shared through CustomColors: they are turned into COLORREFs for the
    // dialog and back to opaque ARGB afterwards.
    for (int i = 0; i < CustomColors::kCount; ++i)
        custom[i] = ToColorRef(CustomColors::Table()[static_cast<size_t>(i)]);
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof(cc);
    cc.hwndOwner = GetParent(handle_);
    cc.lpCustColors = custom;
    cc.rgbResult = ToColorRef(Color());
    cc.Flags = kColorDialogFlags;
    {
        const LDialogScope over(cc.hwndOwner);
        const DialogDpiScope dpi;
        if (!ChooseColorW(&cc) || IsDeletePending())
            return false;
    }
    for (int i = 0; i < CustomColors::kCount; ++i)
        CustomColors::Table()[static_cast<size_t>(i)] = FromColorRef(custom[i]);
    // Saved only after an accepted dialog, so custom colours changed in a cancelled one are lost.
    CustomColors::Save();
    // The item's transparency stays.
    SetColor((Color() & kAlphaMask) | (FromColorRef(cc.rgbResult) & ~kAlphaMask));
    Save();
    // The new colour is posted to the note, as SetItemAlpha does.
    PostMessageW(GetParent(handle_), kTellNoteColor, static_cast<WPARAM>(Color()), 0);
    if (editing_)
        SetFocusWnd();
    return true;
}
