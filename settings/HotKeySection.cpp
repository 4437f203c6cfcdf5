/*
 * Lays out one row per global key (check box, combination field and report label) at fixed
 * positions on the settings page and keeps the rows in step with the stored settings. Box clicks
 * reach OnButton and chosen combinations reach OnMessage. Both update the row, call Store to write
 * that action's key (empty when off), then call Apply. Apply asks the main window to register the
 * keys again and shows a report for each key it could not take. Create ends with Apply as well.
 */
#include "settings/HotKeySection.h"

#include "toolkit/LWndMoveResize.h"

namespace {

struct Place {
    int x, y, w, h;
};

// Below the rich text options of the page.
constexpr Place kHeading{24, 431, 64, 24};
constexpr int kLineX1 = 24, kLineX2 = 88, kLineY = 455;
constexpr uint32_t kLineColor = 0xFF000000;
constexpr int kFirstRowY = 465, kRowStep = 34;
constexpr int kBoxX = 40, kBoxW = 110, kRowH = 24;
// The field is 28 pixels high and raised by 2, so it spans y − 2 to y + 26 around the 24-pixel
// row.
constexpr int kFieldX = 160, kFieldW = 170, kFieldH = 28, kFieldRise = 2;
constexpr int kReportX = 344, kReportW = 200;
// Placed one row step below the last row: with two rows, 465 + 2 × 34 = 533.
constexpr Place kHint{40, kFirstRowY + kHotKeyCount* kRowStep, 460, 24};

constexpr const wchar_t* kBoxTexts[kHotKeyCount] = {L"添加便签", L"显示全部便签"};
constexpr int kBoxIds[kHotKeyCount] = {HotKeySection::kNewNoteBoxId, HotKeySection::kShowAllBoxId};
constexpr wchar_t kTaken[] = L"热键已被其他程序占用";
constexpr wchar_t kHintText[] = L"点击输入框后按下新的组合键（Ctrl、Alt 或 Win 加一个键）";

void CreateAt(LWnd& w, int x, int y, int width, int height, const wchar_t* text, HWND parent, int id = 0) {
    w.Create(id, text, 0, WS_CHILD | WS_VISIBLE, x, y, width, height, parent);
}

// A key that is off has no combination stored, so the default for its action is shown.
HotKey StoredOrDefault(HotKeyAction action) {
    const HotKey stored = HotKeyConfig::Read().keys[action];
    return stored.IsOn() ? stored : HotKeyConfig::Default(action);
}

void SetText(LWnd& w, const wchar_t* text) {
    SetWindowTextW(w.GetHandle(), text);
    w.Refresh();
}

} // namespace

void HotKeySection::Create(HWND page) {
    CreateAt(heading_, kHeading.x, kHeading.y, kHeading.w, kHeading.h, L"全局热键", page);
    const HotKeySettings stored = HotKeyConfig::Read();
    for (int i = 0; i < kHotKeyCount; ++i) {
        const auto action = static_cast<HotKeyAction>(i);
        Row& row = rows_[action];
        const int y = kFirstRowY + i * kRowStep;
        const bool on = stored.keys[i].IsOn();
        row.box.SetButtonText(kBoxTexts[i]);
        row.box.SetChecked(on);
        CreateAt(row.box, kBoxX, y, kBoxW, kRowH, kBoxTexts[i], page, kBoxIds[i]);
        // A key that is off shows the combination it gets when it is turned on again.
        row.field.SetHotKey(StoredOrDefault(action));
        row.field.SetDimmed(!on);
        CreateAt(row.field, kFieldX, y - kFieldRise, kFieldW, kFieldH, L"", page);
        // The field sends kHotKeyChosen to the page, which passes it on to OnMessage.
        row.field.Subscribe(MerlaHotKeyEdit::kHotKeyChosen, page);
        row.report.SetColor(kReportColor);
        CreateAt(row.report, kReportX, y, kReportW, kRowH, L"", page);
    }
    CreateAt(hint_, kHint.x, kHint.y, kHint.w, kHint.h, kHintText, page);
    // Also a second chance for a key another program held at the start and has let go of since.
    Apply();
}

void HotKeySection::Paint(LSurface& surface, int dpi) const {
    // A one-pixel line from x 24 to 88 at y 455, just under the heading that ends at 431 + 24,
    // scaled to the page's DPI.
    surface.FillRect(ScaleToDpi(kLineX1, dpi), ScaleToDpi(kLineY, dpi), ScaleToDpi(kLineX2 - kLineX1, dpi),
                     ScaleToDpi(1, dpi), kLineColor);
}

bool HotKeySection::OnButton(int command) {
    for (int i = 0; i < kHotKeyCount; ++i) {
        if (command != kBoxIds[i])
            continue;
        Row& row = rows_[i];
        // The check state is flipped here and the field's dimming follows it. The new state is
        // stored and the keys are registered again before returning true.
        row.box.SetChecked(!row.box.IsChecked());
        row.box.Refresh();
        row.field.SetDimmed(!row.box.IsChecked());
        Store(static_cast<HotKeyAction>(i));
        Apply();
        return true;
    }
    return false;
}

bool HotKeySection::OnMessage(UINT message, WPARAM wp, LPARAM) {
    if (message != MerlaHotKeyEdit::kHotKeyChosen)
        return false;
    for (int i = 0; i < kHotKeyCount; ++i) {
        Row& row = rows_[i];
        // wp carries the id of the field that chose a combination.
        if (static_cast<int>(wp) != row.field.GetId())
            continue;
        // Both keys on one combination: only one could ever work.
        const Row& other = rows_[1 - i];
        if (other.box.IsChecked() && other.field.GetHotKey() == row.field.GetHotKey()) {
            MessageBeep(MB_ICONWARNING);
            // The field goes back to its stored or default combination and nothing is stored. The
            // check reads row 1 − i, which pairs exactly two rows.
            row.field.SetHotKey(StoredOrDefault(static_cast<HotKeyAction>(i)));
            return true;
        }
        // Choosing a combination turns the key on.
        row.box.SetChecked(true);
        row.box.Refresh();
        row.field.SetDimmed(false);
        Store(static_cast<HotKeyAction>(i));
        Apply();
        return true;
    }
    return false;
}

void HotKeySection::Store(HotKeyAction action) {
    const Row& row = rows_[action];
    // An unchecked box stores an empty HotKey, which is how a key is recorded as off.
    HotKeyConfig::Write(action, row.box.IsChecked() ? row.field.GetHotKey() : HotKey{});
}

void HotKeySection::Apply() {
    const HWND main = LWnd::HandleFromId(LWndMoveResize::kMainWindowId);
    // The main window answers with a bit set for each key it could not register. With no main
    // window, nothing counts as failed and every report line is cleared.
    const unsigned failed =
        main ? static_cast<unsigned>(SendMessageW(main, MSG_MAIN_APPLY_HOTKEYS, 0, 0)) : 0;
    for (int i = 0; i < kHotKeyCount; ++i)
        SetText(rows_[i].report, failed & HotKeyBit(static_cast<HotKeyAction>(i)) ? kTaken : L"");
}
