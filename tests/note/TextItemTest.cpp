// Plain text boxes on a note: loaded from their record, written when they lose the focus, when the
// session ends and when their window goes, removed with their record when left empty.
#include "tests/note/NoteTestSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"

#include "base/AppPaths.h"
#include "base/DirUtils.h"
#include "note/MerlaItem.h"
#include "note/MerlaItemEdit.h"
#include "store/NoteRecord.h"

#include <gtest/gtest.h>

#include <dlgs.h>

#include <memory>
#include <tuple>
#include <vector>

namespace {

// Base child id; each test adds its own offset, from 0 to 4, so that no two tests share a child
// window or a child record.
constexpr int kFirstChildId = 900101;

// Any path whose attributes can be read counts, whether it is a file or a folder.
bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Where the notes of these tests open.
constexpr NoteRect kTextNoteRect{200, 150, 400, 350};

// A note on disk with one text box: red, half transparent, 18 px bold.
void PrepareNoteWithTextBox(const std::wstring& name, int child_id) {
    // Clearing the folder first keeps records left by an earlier run from reaching the note.
    DeleteTree(NoteFolder(name));
    PrepareNote(name, kTextNoteRect);
    const std::wstring folder = NoteFolder(name);
    // The note's record lists the child by id and class name, and the child's own record below
    // holds its rectangle, text, font and colour.
    NoteRecord::ForNote(folder, name, 0).AddChildItem(child_id, L"MerlaItemEdit");
    NoteRecord child = NoteRecord::ForChild(folder, child_id, L"MerlaItemEdit");
    child.WriteRect(NoteRect{10, 20, 170, 120});
    child.WriteText(L"text", L"甲\n乙");
    child.WriteText(L"fontfamilyname", L"宋体");
    child.WriteText(L"fontemsize", L"18");
    child.WriteInt(L"fontstyle", 1);
    child.WriteInt(L"fontunit", 2);
    // The colour does not fit a positive int, so its bits are stored as a negative int; every
    // later read compares against the same cast.
    child.WriteInt(L"color", static_cast<int>(0x80FF0000u));
}

// Returns whatever ReadText leaves in a string that starts empty.
std::wstring ReadText(const std::wstring& folder, int id, const wchar_t* key) {
    std::wstring value;
    NoteRecord::ForChild(folder, id, L"MerlaItemEdit").ReadText(key, value);
    return value;
}

// Titles are read into 64 characters, so at most 63 come back, which is enough for the menu
// captions compared here.
std::wstring TextOf(HWND window) {
    wchar_t text[64] = {};
    GetWindowTextW(window, text, 64);
    return text;
}

// Starts at -1, which none of the values these tests expect equals.
int ReadInt(const std::wstring& folder, int id, const wchar_t* key) {
    int value = -1;
    NoteRecord::ForChild(folder, id, L"MerlaItemEdit").ReadInt(key, value);
    return value;
}

} // namespace

TEST(TextItem, LoadsFromItsRecordAndWritesItBackWhenTheFocusLeaves) {
    const int id = kFirstChildId;
    PrepareNoteWithTextBox(L"text_item_load", id);
    auto note = OpenNote(L"text_item_load", kTextNoteRect);
    auto* item = dynamic_cast<MerlaItemEdit*>(LWnd::FromId(id));
    ASSERT_NE(nullptr, item);
    // wchar_t(10) is the line feed, so the stored "\n" comes back from the record unchanged.
    EXPECT_EQ(std::wstring(L"甲") + wchar_t(10) + L"乙", item->Text());
    EXPECT_EQ(L"宋体", item->FontFamily());
    EXPECT_EQ(18.0f, item->FontEmSize());
    EXPECT_EQ(1, item->FontStyle());
    EXPECT_EQ(0x80FF0000u, item->Color());
    // The box stays disabled until it takes the focus.
    EXPECT_FALSE(IsWindowEnabled(item->GetHandle()));

    item->SetFocusWnd();
    EXPECT_TRUE(IsWindowEnabled(item->GetHandle()));
    // Position 3 is the end of the three-character text 甲, LF, 乙, so the typed 丙 is appended, as
    // the record shows later.
    item->SetSelection(3, 3);
    item->TypeChar(L'丙');
    // The arguments are family, size, style and unit: size 13 with style 0 clears the bold, and
    // unit 2 stays.
    item->SetFont(L"宋体", 13.0f, 0, 2);
    // The record is read only after the focus has left, which is when the box writes itself back.
    item->OnKillFocus(note.get());
    EXPECT_FALSE(IsWindowEnabled(item->GetHandle()));
    EXPECT_EQ(nullptr, item->CaretWindow());
    const std::wstring folder = note->Folder();
    EXPECT_EQ(std::wstring(L"甲") + wchar_t(10) + L"乙丙", ReadText(folder, id, L"text"));
    // The size is stored as text with one decimal: 13.0f becomes "13.0".
    EXPECT_EQ(L"13.0", ReadText(folder, id, L"fontemsize"));
    EXPECT_EQ(L"宋体", ReadText(folder, id, L"fontfamilyname"));
    EXPECT_EQ(0, ReadInt(folder, id, L"fontstyle"));
    EXPECT_EQ(2, ReadInt(folder, id, L"fontunit"));
    EXPECT_EQ(static_cast<int>(0x80FF0000u), ReadInt(folder, id, L"color"));
    // The rectangle written at preparation, from 10 to 170, is kept as it was.
    EXPECT_EQ(10, ReadInt(folder, id, L"left"));
    EXPECT_EQ(170, ReadInt(folder, id, L"right"));
}

TEST(TextItem, OpacityKeepsTheColourAndReachesTheNote) {
    const int id = kFirstChildId + 1;
    PrepareNoteWithTextBox(L"text_item_alpha", id);
    auto note = OpenNote(L"text_item_alpha", kTextNoteRect);
    auto* item = dynamic_cast<MerlaItemEdit*>(LWnd::FromId(id));
    ASSERT_NE(nullptr, item);
    // With 0x40 as its argument, this message changes only the alpha byte: 0x80FF0000 becomes
    // 0x40FF0000, and the red part is untouched.
    SendMessageW(item->GetHandle(), 50005, 0, 0x40);
    PumpMessages();
    EXPECT_EQ(0x40FF0000u, item->Color());
    EXPECT_EQ(static_cast<int>(0x40FF0000u), ReadInt(note->Folder(), id, L"color"));
    // The note's current colour follows the item's colour.
    EXPECT_EQ(0x40FF0000u, note->CurColor());

    // The menu a right click opens; its slider shows the transparency, 255 - alpha.
    item->OnContextMenu(item->GetHandle(), 300, 300);
    auto* menu = dynamic_cast<MerlaItemEditMenu*>(LWnd::FromId(30300));
    ASSERT_NE(nullptr, menu);
    EXPECT_EQ(L"子标签编辑控件窗口菜单", TextOf(menu->GetHandle()));
    const std::vector<std::tuple<int, std::wstring, std::wstring>> expected{
        {30401, L"剪切", L"cut.png"}, {30402, L"复制", L"copy.png"}, {30403, L"粘贴", L"paste.png"},
        {30404, L"删除", L""},        {30405, L"字体", L""},         {30406, L"颜色", L""}};
    // Items are compared by index, so their order in the menu matters as well as their content.
    ASSERT_EQ(expected.size(), menu->Items().size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(std::get<0>(expected[i]), menu->Items()[i]->GetId());
        EXPECT_EQ(std::get<1>(expected[i]), TextOf(menu->Items()[i]->GetHandle()));
        EXPECT_EQ(std::get<2>(expected[i]), menu->Items()[i]->GetIcon());
    }
    ASSERT_NE(nullptr, menu->AlphaItem());
    EXPECT_EQ(30407, menu->AlphaItem()->GetId());
    EXPECT_EQ(L"设置透明度", TextOf(menu->AlphaItem()->GetHandle()));
    // The slider shows 255 - 0x40 = 191.
    EXPECT_EQ(255 - 0x40, menu->AlphaItem()->Slider().GetValue());
    menu->HideMenu();
    PumpFor(1200); // the closed menu frees itself
    EXPECT_EQ(nullptr, LWnd::FromId(30300));
}

TEST(TextItem, TheFontAndColourDialogsStartFromTheItemAndKeepItsTransparency) {
    const int id = kFirstChildId + 4;
    PrepareNoteWithTextBox(L"text_item_dialogs", id);
    auto note = OpenNote(L"text_item_dialogs", kTextNoteRect);
    auto* item = dynamic_cast<MerlaItemEdit*>(LWnd::FromId(id));
    ASSERT_NE(nullptr, item);
    // Style 1 is the bold of the prepared box, and it is the starting point for the dialog.
    item->SetFont(L"DejaVu Sans", 18.0f, 1, 2);

    // The font dialog opens on the item's font with the effects; strikeout is ticked there, and bold
    // stays from the item.
    std::wstring face;
    bool effects = false;
    WhenPlatformDialogOpens([&](HWND dialog) {
        wchar_t text[LF_FACESIZE] = {};
        GetDlgItemTextW(dialog, cmb1, text, LF_FACESIZE);
        face = text;
        // The box only counts as present when the dialog shows it, which means the effects are on;
        // it is then clicked once to tick strikeout.
        effects = GetDlgItem(dialog, chx1) && IsWindowVisible(GetDlgItem(dialog, chx1));
        SendMessageW(GetDlgItem(dialog, chx1), BM_CLICK, 0, 0);
        SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    // 30405 is the "字体" entry of the menu checked above.
    SendMessageW(item->GetHandle(), LNotify::kCommand, 30405, 0);
    PumpMessages();
    EXPECT_EQ(L"DejaVu Sans", face);
    EXPECT_TRUE(effects);
    EXPECT_EQ(L"DejaVu Sans", item->FontFamily());
    // 1 | 8 = 9: the bold bit stays and the strikeout bit is added.
    EXPECT_EQ(1 | 8, item->FontStyle());
    EXPECT_EQ(1 | 8, ReadInt(note->Folder(), id, L"fontstyle"));
    EXPECT_EQ(L"DejaVu Sans", ReadText(note->Folder(), id, L"fontfamilyname"));

    // The colour dialog opens full on the item's colour; blue keeps the half transparency.
    int red_shown = -1;
    bool full = false;
    WhenPlatformDialogOpens([&](HWND dialog) {
        constexpr int kRed = 706, kGreen = 707, kBlue = 708;
        // The red field is visible only when the dialog opens full.
        full = IsWindowVisible(GetDlgItem(dialog, kRed)) != FALSE;
        // The red channel of 0x800000FF's predecessor 0x80FF0000 is 0xFF, so 255 is shown.
        red_shown = static_cast<int>(GetDlgItemInt(dialog, kRed, nullptr, FALSE));
        for (const auto& [edit, value] : {std::pair{kRed, 0}, std::pair{kGreen, 0}, std::pair{kBlue, 255}}) {
            SetDlgItemInt(dialog, edit, static_cast<UINT>(value), FALSE);
            // Each field change is announced through the same notification that typing into it
            // would send.
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(edit, EN_UPDATE),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, edit)));
        }
        SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    SendMessageW(item->GetHandle(), LNotify::kCommand, 30406, 0);
    PumpMessages();
    EXPECT_TRUE(full);
    EXPECT_EQ(255, red_shown);
    // Alpha 0x80 is kept and the RGB part becomes pure blue, 0x0000FF.
    EXPECT_EQ(0x800000FFu, item->Color());
    EXPECT_EQ(static_cast<int>(0x800000FFu), ReadInt(note->Folder(), id, L"color"));
    EXPECT_EQ(0x800000FFu, note->CurColor());

    // Cancelled, nothing changes.
    WhenPlatformDialogOpens([](HWND dialog) { SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0); });
    // When the dialog is cancelled, the colour stays 0x800000FF.
    SendMessageW(item->GetHandle(), LNotify::kCommand, 30406, 0);
    EXPECT_EQ(0x800000FFu, item->Color());
}

TEST(TextItem, AnEmptiedItemIsRemovedWithItsRecord) {
    const int id = kFirstChildId + 2;
    PrepareNoteWithTextBox(L"text_item_empty", id);
    auto note = OpenNote(L"text_item_empty", kTextNoteRect);
    auto* item = dynamic_cast<MerlaItemEdit*>(LWnd::FromId(id));
    ASSERT_NE(nullptr, item);
    // The path is built by joining Folder() directly to the id, so the Exists check that follows
    // depends on Folder() ending in a separator.
    const std::wstring record = note->Folder() + std::to_wstring(id) + L".xml";
    ASSERT_TRUE(Exists(record));
    item->SetFocusWnd();
    // "删除" of its menu: all text goes, then the focus.
    SendMessageW(item->GetHandle(), LNotify::kCommand, 30404, 0);
    PumpMessages();
    // The window, its record file and its entry in the note's child list all go.
    EXPECT_EQ(nullptr, LWnd::FromId(id));
    EXPECT_FALSE(Exists(record));
    EXPECT_TRUE(NoteRecord::ForNote(note->Folder(), note->Name()).LoadChildren().empty());
}

TEST(TextItem, TheTextIsKeptWhenTheSessionEndsAndWhenTheWindowGoes) {
    const int id = kFirstChildId + 3;
    PrepareNoteWithTextBox(L"text_item_end", id);
    std::wstring folder;
    {
        auto note = OpenNote(L"text_item_end", kTextNoteRect);
        folder = note->Folder();
        auto* item = dynamic_cast<MerlaItemEdit*>(LWnd::FromId(id));
        ASSERT_NE(nullptr, item);
        item->SetText(L"session");
        // Only top-level windows hear of the session's end: the note passes it on.
        SendMessageW(note->GetHandle(), WM_ENDSESSION, TRUE, 0);
        EXPECT_EQ(L"session", ReadText(folder, id, L"text"));
        item->SetText(L"closing");
    }
    // Leaving the scope destroys the note, and the text set after the session write is saved.
    EXPECT_EQ(L"closing", ReadText(folder, id, L"text"));

    // An item left empty when its note closes leaves the note's record and its own alone.
    {
        auto note = OpenNote(L"text_item_end", kTextNoteRect);
        auto* item = dynamic_cast<MerlaItemEdit*>(LWnd::FromId(id));
        ASSERT_NE(nullptr, item);
        // Emptied without the delete command and then closed: the record keeps "closing" and the
        // child stays listed.
        item->SetText(L"");
    }
    EXPECT_EQ(L"closing", ReadText(folder, id, L"text"));
    const auto children = NoteRecord::ForNote(folder, L"text_item_end").LoadChildren();
    // Exactly one child, the same id, remains in the note's record.
    ASSERT_EQ(1u, children.size());
    EXPECT_EQ(id, children[0].id);
}
