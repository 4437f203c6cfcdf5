/*
 * Ids, box widths and texts for the note notices and message boxes; each notice id is what its
 * "不再提示" choice is kept under.
 */
#pragma once
// The explanatory notices about notes, shown once more unless "不再提示" was ticked for their id.
namespace NoteNotice {
inline constexpr int kTemplateAdded = 20059;
inline constexpr int kHidden = 20060;
inline constexpr int kPassThroughSet = 20063;
inline constexpr int kMinimised = 20064;
// The delete box's id is in the 307xx range, like the picture copy box's 30704, not among the
// notice ids.
inline constexpr int kDeleteBoxId = 30701;
inline constexpr int kTemplateNoticeWidth = 240;
inline constexpr int kNoticeWidth = 480;
inline constexpr int kSnoozeNoticeWidth = 320;

inline constexpr wchar_t kTemplateAddedText[] = L"模板已添加！";
inline constexpr wchar_t kTemplateNotSavedText[] = L"模板无法保存，没有添加。";
inline constexpr wchar_t kTemplateNotAppliedText[] = L"模板无法使用，便签保持原样。";
// Shown when a snooze stopped the reminder but the later time could not be written.
inline constexpr wchar_t kSnoozeNotSavedText[] = L"提醒已停止，但无法保存再次提醒的时间。";
inline constexpr wchar_t kHiddenText[] =
    L"便签已隐藏，您可以通过右键便签或者托盘菜单中的管理 -- 显示便签，重新显示便签";
inline constexpr wchar_t kMinimisedText[] = L"便签已最小化，您可以通过右键托盘菜单中的显示便签重新显示！";
inline constexpr wchar_t kPassThroughText[] =
    L"便签已设置穿透，您可以通过右键托盘菜单中的还原鼠标穿透恢复便签！";
} // namespace NoteNotice
