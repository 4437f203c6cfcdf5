/*
 * The reminder dialog: a captioned window with the group panel on the left and the label palette
 * on the right, both pointed at the same note folder. The palette is linked to the panel's list,
 * so its clicks go to the selected group. The kPromptChanged and kPromptGifChosen messages reload
 * the panel. Every way of closing, including WM_CLOSE and OnCancel, goes through Close, which asks
 * for confirmation first when there is no group or some group has no minute label.
 */
#include "reminder/editor/MerlaPrompt.h"

#include "toolkit/MerlaMessageBox.h"

namespace {

constexpr wchar_t kNoMinuteQuestion[] =
    L"   存在没有具体分钟标签的时间组，\r\n该时间组提醒设置不能生效，\r\n确定要关闭吗？";

} // namespace

MerlaPrompt::MerlaPrompt(std::wstring folder) : MerlaCaption(kWidth, kHeight), folder_(std::move(folder)) {
    SetObjectName(L"MerlaPrompt");
    SetTitle(L"提醒设置");
    SetTitleIcon(L"prompt.png");
}

std::wstring MerlaPrompt::SettingsPath() {
    return folder_ + kPromptFileName;
}

bool MerlaPrompt::OnCreate() {
    const bool ok = MerlaCaption::OnCreate();
    CenterOnCursorMonitor();
    const int y0 = caption_height_, m = margin_;
    constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
    shown_label_.Create(0, L"已添加标签，鼠标放在标签上点击 \"×\" 可以删除标签：", 0, kChild, m + 7, y0 + 7,
                        220, 36, handle_);
    show_.SetNoteFolder(folder_);
    show_.Create(0, L"显示提醒标签", 0, kChild, m + 7, y0 + 43, 280, 500, handle_);
    add_.SetNoteFolder(folder_);
    add_.Create(0, L"添加提醒标签", 0, kChild, m + 300, y0 + 43, 270, 500, handle_);
    add_label_.Create(0, L"添加提醒标签，点击文本标签添加到左侧：", 0, kChild, m + 300, y0 + 7, 260, 36,
                      handle_);
    // The groups are loaded before the palette is linked, so the list has a selection to hand out.
    show_.ReloadGroups();
    show_.ReloadGifPreview();
    add_.LinkGroupList(&show_);
    Refresh();
    return ok;
}

LRESULT MerlaPrompt::WindowProc(UINT message, WPARAM wp, LPARAM lp) {
    if (message == kPromptChanged) {
        // The palette or the list changed the file; only the group list needs rereading.
        show_.ReloadGroups();
        Refresh();
        return 0;
    }
    if (message == kPromptGifChosen) {
        show_.ReloadGifPreview();
        show_.ReloadGroups();
        Refresh();
        return 0;
    }
    if (message == WM_CLOSE) {
        // Routed through Close so that the title bar's close button also asks the minute question.
        Close();
        return 0;
    }
    return MerlaCaption::WindowProc(message, wp, lp);
}

void MerlaPrompt::OnCancel() {
    Close();
}

void MerlaPrompt::Close() {
    // AllGroupsHaveMinute is also false when there are no groups, so an empty dialog asks as well;
    // anything but OK keeps the dialog open.
    if (!show_.List().AllGroupsHaveMinute() &&
        ShowMessageBox(handle_, kNoMinuteQuestion, kMbOk | kMbCancel, kNoMinuteBoxId, kNoMinuteBoxWidth,
                       kNoMinuteBoxHeight) != kMbOk)
        return;
    MerlaCaption::Close();
}
