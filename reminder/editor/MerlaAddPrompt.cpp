/*
 * Builds the palette of the reminder editor out of value buttons, weekday, once, lunar and style
 * labels, and three file pickers, all placed at fixed spots as children of this window. A value
 * button's arrow opens one shared popup list filled by ValueRows, and a chosen row comes back as
 * kRowChosen to rewrite that button's text. Every button click arrives through OnNotify at
 * OnButton, which sorts the control id into one of three contiguous id ranges. It then writes into
 * the selected group of the note's prompt file through CPromptFile and posts a message so the
 * dialog reloads.
 */
#include "reminder/editor/MerlaAddPrompt.h"

#include "base/DialogDpiScope.h"
#include "base/fs/FileSystem.h"
#include "base/xml/FileBytes.h"

#include "base/UniqueStamp.h"
#include "reminder/CDateTime.h"
#include "reminder/ChosenExecFiles.h"
#include "reminder/LunarCalendar.h"
#include "reminder/editor/MerlaShowPrompt.h"
#include "toolkit/FileDialogs.h"
#include "toolkit/MerlaMessageBox.h"
#include "toolkit/pickers/PickerLook.h"

#include <algorithm>
#include <cwchar>

namespace {

constexpr int kRefuseBoxId = 30803;

// Left, top and width of one palette control; every control takes kButtonHeight as its height.
struct Place {
    int x, y, width;
};

// Rows of the palette.
constexpr Place kValuePlaces[] = {{7, 7, 57}, {79, 7, 57}, {7, 39, 57}, {79, 39, 57}, {151, 39, 73}};
// Index by index these follow the Label enum and kLabelTexts, so a label's enum value picks both
// its place and its text.
constexpr Place kLabelPlaces[] = {{7, 71, 42},   {61, 71, 42}, {115, 71, 42}, {169, 71, 42},
                                  {223, 71, 42}, {7, 103, 42}, {61, 103, 42}, {7, 135, 42},
                                  {61, 135, 42}, {7, 167, 42}, {61, 167, 42}, {115, 167, 42}};
// In the order of the Picker enum, like kPickerTexts and kPickerPictures.
constexpr Place kPickerPlaces[] = {{7, 199, 166}, {7, 221, 128}, {7, 243, 148}};

constexpr const wchar_t* kLabelTexts[] = {L"周一", L"周二", L"周三", L"周四", L"周五", L"周六",
                                          L"周日", L"一次", L"农历", L"置顶", L"居中", L"晃动"};
// Indexed by label minus kTop, so the order must stay kTop, kCentre, kShake.
constexpr int kStyleValues[] = {1, 4, 2}; // 置顶, 居中, 晃动
constexpr const wchar_t* kPickerTexts[] = {L"添加一个要执行的文件", L"设置播放的音乐", L"显示为一个gif动画"};
constexpr const wchar_t* kPickerPictures[] = {L"add.png", L"music.png", L"images.png"};
constexpr const wchar_t* kUnits[] = {L"分", L"时", L"日", L"月", L"年"};
// Follows the Value enum, so AddValueLabel turns kMinute into PromptList::kMinute and so on.
constexpr PromptList kValueLists[] = {PromptList::kMinute, PromptList::kHour, PromptList::kDay,
                                      PromptList::kMonth, PromptList::kYear};

// Each filter is pairs of description and pattern ended by an extra null, which is the form the
// open-file dialog reads; the array's own terminator supplies the last null.
constexpr wchar_t kExecFilter[] = L"所有文件(*.*)\0*.*\0";
constexpr wchar_t kMusicFilter[] = L"wav,mp3 文件(*.wav;*.mp3)\0*.wav;*.mp3\0";
constexpr wchar_t kGifFilter[] = L"gif 文件(*.gif)\0*.gif\0";

bool AskWithDialog(HWND owner, const wchar_t* filter, const wchar_t* title, std::wstring& path) {
    const DialogDpiScope dpi;
    return AskOpenFileName(owner, filter, title, path);
}

// A function-local static, so one hook set through SetFileAskHook serves every palette instance.
MerlaAddPrompt::FileAsker& Asker() {
    static MerlaAddPrompt::FileAsker asker = AskWithDialog;
    return asker;
}

// Ordinal and case-insensitive: "C:\A.WAV" equals "c:\a.wav", but two spellings of one file, such
// as one with "..", count as different.
bool SamePath(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

// A copy into the note folder; the chosen file may already be that copy.
// A music of the same name is replaced whole or not at all.
bool CopyInto(const std::wstring& source, const std::wstring& target) {
    return SamePath(source, target) || CopyFileAtomic(source, target);
}

// Rereads every group from the file on each call and moves out the first one whose identity
// matches; out is left untouched when none does.
bool FindGroup(const std::wstring& folder, const std::wstring& identity, PromptGroup& out) {
    std::vector<PromptGroup> groups;
    CPromptFile(folder).ReadGroups(groups);
    for (PromptGroup& g : groups)
        if (g.identity == identity) {
            out = std::move(g);
            return true;
        }
    return false;
}

bool IsLunar(const PromptGroup& g) {
    return g.has_calendar && g.calendar.value == kLunarCalendarValue;
}

// Values that wcstol cannot read count as 0, so a group without years gives 0 and never trips the
// lunar limit; years "2030" and "2101" give 2101.
int LatestYear(const PromptGroup& g) {
    int latest = 0;
    for (const PromptLabel& y : g.lists[static_cast<int>(PromptList::kYear)])
        latest = std::max(latest, static_cast<int>(std::wcstol(y.value.c_str(), nullptr, 10)));
    return latest;
}

std::wstring LunarLimitMessage() {
    return L"农历提醒只能设置到" + std::to_wstring(kLunarLastYear) + L"年，请选择" +
           std::to_wstring(kLunarLastYear) + L"年以前的年份。";
}

} // namespace

// ---------------------------------------------------------------------------------------------
// MerlaBtAPLabel

MerlaBtAPLabel::MerlaBtAPLabel(std::wstring text) : MerlaBt({}, std::move(text)) {
    SetObjectName(L"MerlaBtAPLabel");
}

LSurface MerlaBtAPLabel::RenderContent() {
    LSurface s = MerlaBt::RenderContent();
    if (s)
        FrameRect(s, 0, 0, s.width(), s.height(), kThemeColor);
    return s;
}

// ---------------------------------------------------------------------------------------------
// MerlaListBoxAP

MerlaListBoxAP::MerlaListBoxAP() : MerlaPickList(L"MerlaListBoxAP", L"values", L"item") {}

// Mouse activation is answered with the popup's own value before the popup or the base list sees
// it.
LRESULT MerlaListBoxAP::WindowProc(UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_MOUSEACTIVATE)
        return PickerPopup::kMouseActivateAnswer;
    bool closed = false;
    LWnd* new_focus = nullptr;
    // A message the popup handles stops here, except WM_ACTIVATEAPP, which also goes on to the
    // base list.
    if (popup_.Handle(message, wp, lp, closed, new_focus) && message != WM_ACTIVATEAPP)
        return 0;
    return MerlaPickList::WindowProc(message, wp, lp);
}

void MerlaListBoxAP::OnClick(WPARAM keys, int x, int y) {
    // The row is tested before the base handler runs, and only a click on a row closes the popup;
    // a click on empty space leaves it open.
    const bool on_row = RowAt(x, y) >= 0;
    MerlaPickList::OnClick(keys, x, y);
    if (on_row)
        popup_.Close();
}

bool MerlaListBoxAP::OnKillFocus(LWnd* new_focus) {
    const bool result = MerlaListBox::OnKillFocus(new_focus);
    // The base list handles the focus loss first; the popup then stays open only when the new
    // focus is inside it.
    popup_.CloseUnlessInside(new_focus);
    return result;
}

// ---------------------------------------------------------------------------------------------
// MerlaAddPrompt

MerlaAddPrompt::MerlaAddPrompt() {
    SetObjectName(L"MerlaPrompt");
    // Labels and pickers get fixed texts here, while value buttons get theirs in OnCreate from the
    // current time.
    for (int i = 0; i < kLabelCount; ++i)
        labels_[static_cast<size_t>(i)].SetButtonText(kLabelTexts[i]);
    for (int i = 0; i < kPickerCount; ++i) {
        MerlaBt& b = pickers_[static_cast<size_t>(i)];
        b.SetButtonText(kPickerTexts[i]);
        b.SetIcon(kPickerPictures[i]);
    }
}

MerlaAddPrompt::~MerlaAddPrompt() = default;

void MerlaAddPrompt::SetFileAskHook(FileAsker asker) {
    Asker() = asker ? std::move(asker) : FileAsker(AskWithDialog);
}

std::wstring MerlaAddPrompt::SettingsPath() {
    return folder_ + kPromptFileName;
}

// Out-of-range values give an empty unit instead of reading past kUnits.
const wchar_t* MerlaAddPrompt::Unit(int value) {
    return value >= 0 && value < kValueCount ? kUnits[value] : L"";
}

// Rows run from first to last inclusive. For an unknown value, last stays -1 below first 0, so the
// result is empty. For kYear with current_year 2024, the rows run from 2023 up to the later of
// 2124 and kLunarLastYear.
std::vector<int> MerlaAddPrompt::ValueRows(int value, int current_year) {
    int first = 0, last = -1;
    switch (value) {
    case kMinute:
        first = 0, last = 59;
        break;
    case kHour:
        first = 0, last = 23;
        break;
    case kDay:
        first = 1, last = 31;
        break;
    case kMonth:
        first = 1, last = 12;
        break;
    case kYear:
        first = current_year - 1, last = std::max(kLunarLastYear, current_year + kYearsAhead);
        break;
    default:
        break;
    }
    std::vector<int> rows;
    for (int v = first; v <= last; ++v)
        rows.push_back(v);
    return rows;
}

// Message boxes and change notices go to the parent window when there is one, or else to this
// window itself.
HWND MerlaAddPrompt::Dialog() const {
    HWND parent = GetParent(handle_);
    return parent ? parent : handle_;
}

bool MerlaAddPrompt::OnCreate() {
    const bool ok = LWnd::OnCreate();
    CDateTime start = CDateTime::Now();
    start = start.Add(0, 0, 10, 0);
    const int numbers[] = {start.minute, start.hour, start.day, start.month, start.year};
    constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
    for (int i = 0; i < kValueCount; ++i) {
        MerlaBtLB& b = values_[static_cast<size_t>(i)];
        // The text is the number followed by its unit, such as "5分". AddValueLabel and
        // OpenDropDown read the number back with wcstol, which stops at the unit.
        b.SetButtonText(std::to_wstring(numbers[i]) + kUnits[i]);
        const Place& p = kValuePlaces[i];
        b.Create(kFirstValueId + i, L"", 0, kChild, p.x, p.y, p.width, kButtonHeight, handle_);
    }
    for (int i = 0; i < kLabelCount; ++i) {
        const Place& p = kLabelPlaces[i];
        labels_[static_cast<size_t>(i)].Create(kFirstLabelId + i, L"", 0, kChild, p.x, p.y, p.width,
                                               kButtonHeight, handle_);
    }
    for (int i = 0; i < kPickerCount; ++i) {
        const Place& p = kPickerPlaces[i];
        MerlaBt& b = pickers_[static_cast<size_t>(i)];
        b.SetLayout(MerlaBt::kLayoutCentred);
        b.Create(kFirstPickerId + i, L"", 0, kChild, p.x, p.y, p.width, kButtonHeight, handle_);
    }
    // Owned by the dialog, so it stays above it; nothing shows until it is first opened.
    list_.Create(kListId, L"", WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, WS_POPUP, 0, 0,
                 MerlaListBoxAP::kWidth, MerlaListBoxAP::kHeight, GetAncestor(handle_, GA_ROOT));
    // Chosen rows come back to this window as kRowChosen, which WindowProc hands to OnValueChosen.
    list_.Subscribe(MerlaPickList::kRowChosen, handle_);
    return ok;
}

void MerlaAddPrompt::OnDestroy() {
    // The list is owned by the root window rather than being a child of this one, so it is closed
    // and destroyed here explicitly.
    list_.ClosePopup();
    if (list_.GetHandle())
        DestroyWindow(list_.GetHandle());
    LWnd::OnDestroy();
}

void MerlaAddPrompt::OpenDropDown(int value) {
    // value comes from a control id minus kFirstValueId, so ids outside the value range are
    // ignored.
    if (value < 0 || value >= kValueCount)
        return;
    // Tells OnValueChosen which button a later chosen row belongs to.
    open_value_ = value;
    MerlaBtLB& b = values_[static_cast<size_t>(value)];
    RECT r = b.WindowRect();
    const int width = r.right - r.left;
    // Rows take the list's width when added: the list gets the button's width first.
    const int height = Px(MerlaListBoxAP::kHeight);
    SetWindowPos(list_.GetHandle(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    list_.RemoveAll();
    list_.VerticalBar().SetScrollPos(0); // every opening starts from the top, then shows the value
    const int current = static_cast<int>(std::wcstol(b.GetButtonText().c_str(), nullptr, 10));
    // selected stays -1 when the button's number is not among the rows, for example a year outside
    // the offered range.
    int selected = -1;
    const std::vector<int> rows = ValueRows(value, CDateTime::Now().year);
    for (size_t i = 0; i < rows.size(); ++i) {
        list_.AddItem(std::to_wstring(rows[i]));
        if (rows[i] == current)
            selected = static_cast<int>(i);
    }
    list_.SetSelectedIndex(selected);
    // The list opens at the button's left edge, one pixel below its bottom.
    list_.OpenAt(r.left, r.bottom + Px(1), width, height);
    list_.EnsureItemVisible(selected);
    list_.Refresh();
}

void MerlaAddPrompt::OnValueChosen(int row) {
    // A row is ignored when no drop-down has been opened yet or when it lies outside the list.
    if (open_value_ < 0 || row < 0 || row >= list_.GetItemCount())
        return;
    MerlaBtLB& b = values_[static_cast<size_t>(open_value_)];
    b.SetButtonText(list_.Rows()[static_cast<size_t>(row)].text + kUnits[open_value_]);
    b.Refresh();
}

LRESULT MerlaAddPrompt::WindowProc(UINT message, WPARAM wp, LPARAM lp) {
    if (message == MerlaBtLB::kArrowClicked) {
        // wp carries the button's control id, and subtracting kFirstValueId gives its Value index.
        OpenDropDown(static_cast<int>(wp) - kFirstValueId);
        return 0;
    }
    if (message == MerlaPickList::kRowChosen) {
        OnValueChosen(static_cast<int>(wp));
        return 0;
    }
    return LWnd::WindowProc(message, wp, lp);
}

LRESULT MerlaAddPrompt::OnNotify(UINT message, WPARAM wp, LPARAM lp) {
    if (message == LNotify::kButtonClicked) {
        OnButton(static_cast<int>(wp));
        return 0;
    }
    return LWnd::OnNotify(message, wp, lp);
}

void MerlaAddPrompt::Refuse(const wchar_t* message) {
    ShowMessageBox(Dialog(), message, kMbOk, kRefuseBoxId, kMessageWidth, kMessageHeight);
}

bool MerlaAddPrompt::AddValueLabel(int value, const std::wstring& identity) {
    // The whole button text, unit included, is stored along with the parsed number.
    const std::wstring text = values_[static_cast<size_t>(value)].GetButtonText();
    const int number = static_cast<int>(std::wcstol(text.c_str(), nullptr, 10));
    // A year past kLunarLastYear is refused only when the group already uses the lunar calendar;
    // SetLunar checks the other order.
    if (value == kYear && number > kLunarLastYear) {
        PromptGroup g;
        if (FindGroup(folder_, identity, g) && IsLunar(g)) {
            Refuse(LunarLimitMessage().c_str());
            return false;
        }
    }
    return CPromptFile(folder_, GetId()).AddTimeLabel(kValueLists[value], identity, text, number);
}

bool MerlaAddPrompt::SetLunar(const std::wstring& identity) {
    PromptGroup g;
    // Lunar is refused when the group already holds a year past the limit, so neither order of
    // clicks lets a lunar group reach beyond the table.
    if (FindGroup(folder_, identity, g) && LatestYear(g) > kLunarLastYear) {
        Refuse(LunarLimitMessage().c_str());
        return false;
    }
    return CPromptFile(folder_, GetId()).SetCalendar(identity, kLunarCalendarText, kLunarCalendarValue);
}

void MerlaAddPrompt::PickExecFile() {
    std::wstring path;
    if (!Asker()(Dialog(), kExecFilter, L"选择一个文件", path))
        return;
    // Only what was picked here may ever run at a reminder.
    if (!ChosenExecFiles::Remember(path)) {
        Refuse(L"无法记录要执行的文件，没有添加。");
        return;
    }
    CPromptFile(folder_, GetId()).AddExecFile(FileNameOfPath(path), path);
}

void MerlaAddPrompt::PickMusic() {
    std::wstring path;
    if (!Asker()(Dialog(), kMusicFilter, L"选择一个音乐", path))
        return;
    const std::wstring name = FileNameOfPath(path);
    // Only the file name is checked, not the content.
    if (!CPromptFile::IsMusicName(name)) {
        Refuse(L"请选择一个 wav 或 mp3 文件。");
        return;
    }
    // The copy keeps the file's own name, so a second music of the same name replaces the first.
    if (!CopyInto(path, folder_ + name)) {
        Refuse(L"音乐文件复制失败，提醒没有修改。");
        return;
    }
    CPromptFile(folder_, GetId()).SetMusic(name, path);
}

void MerlaAddPrompt::PickGif() {
    std::wstring path;
    if (!Asker()(Dialog(), kGifFilter, L"选择一个gif", path))
        return;
    // The unique stamp in front keeps two GIFs of the same name from overwriting each other's
    // copy.
    const std::wstring copy = MakeUniqueStamp(GetId()) + kGifCopyMark + FileNameOfPath(path);
    if (!Fs::Copy(path, folder_ + copy, true)) {
        Refuse(L"gif 文件复制失败，提醒没有修改。");
        return;
    }
    if (!CPromptFile(folder_, GetId()).SetGif(copy))
        Fs::Delete(folder_ + copy);
    PostMessageW(Dialog(), kPromptGifChosen, static_cast<WPARAM>(GetId()), 0);
}

void MerlaAddPrompt::OnButton(int id) {
    // The ids are contiguous: values, then labels, then pickers. kListId falls outside all three,
    // and such ids return here.
    const bool value = id >= kFirstValueId && id < kFirstValueId + kValueCount;
    const bool label = id >= kFirstLabelId && id < kFirstLabelId + kLabelCount;
    const bool picker = id >= kFirstPickerId && id < kFirstPickerId + kPickerCount;
    if (!value && !label && !picker)
        return;
    const std::wstring identity =
        show_ ? show_->List().GetSelectedGroup() : std::wstring(kLegacyGroupIdentity);
    CPromptFile file(folder_, GetId());
    if (value) {
        AddValueLabel(id - kFirstValueId, identity);
    } else if (label) {
        const int l = id - kFirstLabelId;
        // Weekday labels store 1 for kMon through 7 for kSun. Labels after kLunar are styles,
        // which AddStyle writes without a group identity.
        if (l <= kSun)
            file.AddTimeLabel(PromptList::kWeek, identity, kLabelTexts[l], l - kMon + 1);
        else if (l == kOnce)
            file.SetOnce(identity, 1);
        else if (l == kLunar)
            SetLunar(identity);
        else
            file.AddStyle(kLabelTexts[l], kStyleValues[l - kTop]);
    } else {
        switch (id - kFirstPickerId) {
        case kExecPicker:
            PickExecFile();
            break;
        case kMusicPicker:
            PickMusic();
            break;
        default:
            PickGif();
            return; // the preview reloads, not the list
        }
    }
    // This is posted even when a pick was cancelled or refused, so the dialog reloads its list
    // whenever a value, label or non-GIF picker was clicked.
    PostMessageW(Dialog(), kPromptChanged, static_cast<WPARAM>(GetId()), 0);
}
