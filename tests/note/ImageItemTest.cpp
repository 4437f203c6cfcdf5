// Pictures on a note: added from a file, kept in their own record, loaded again, changed only when
// the copy worked, and removed with their record.
#include "tests/note/NoteTestSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"

#include "base/AppPaths.h"
#include "base/DirUtils.h"
#include "note/MerlaItem.h"
#include "note/MerlaItemImage.h"
#include "note/PictureChoice.h"
#include "store/NoteRecord.h"
#include "toolkit/MerlaMessageBox.h"

#include <gtest/gtest.h>

#include <dlgs.h>

#include <memory>

namespace {

// Copies at most 63 characters plus the terminator, which is enough for the menu and dialog
// captions checked below; longer captions are cut.
std::wstring TextOf(HWND window) {
    wchar_t text[64] = {};
    GetWindowTextW(window, text, 64);
    return text;
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The note's window, its record written first when there is none.
std::unique_ptr<MerlaItem> OpenKeptNote(const std::wstring& name) {
    // Writes a record at kTestNoteRect only when the note has none, so a second call with the same
    // name opens the saved note and everything its record lists, instead of starting it afresh.
    if (!Exists(NoteFolder(name) + name + L".xml"))
        PrepareNote(name, kTestNoteRect);
    return OpenNote(name);
}

// Answers the next box of the id with OK while a modal loop runs.
void CALLBACK AnswerCopyFailed(HWND, UINT, UINT_PTR timer, DWORD) {
    // Runs from a thread timer, so it also fires inside the modal loop of the failure box; until
    // that box exists and is visible it returns and waits for the next tick.
    auto* box = dynamic_cast<MerlaMessageBox*>(LWnd::FromId(kPictureCopyFailedBoxId));
    if (!box || !IsWindowVisible(box->GetHandle()))
        return;
    // The timer is killed before the click, so it answers one box only.
    KillTimer(nullptr, timer);
    const LPARAM at = MAKELPARAM(5, 5);
    // Clicks OK with a press and a release at (5, 5) in the button, as a mouse would, instead of
    // handing the box a result directly.
    SendMessageW(box->ButtonOf(kMbOk)->GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(box->ButtonOf(kMbOk)->GetHandle(), WM_LBUTTONUP, 0, at);
}

} // namespace

TEST(ImageItem, AddedKeptLoadedAgainChangedOnlyByAGoodCopyAndRemovedWithItsRecord) {
    const std::wstring outside = ExeDir() + L"pictures\\";
    EnsureFolder(outside);
    // Both pictures live outside any note's folder, so adding or using one has to copy it into the
    // note's folder.
    ASSERT_TRUE(WriteSolidPng(outside + L"red.png", 0xFFFF0000));
    ASSERT_TRUE(WriteSolidPng(outside + L"blue.png", 0xFF0000FF));
    int id = 0;
    std::wstring first;
    {
        // The note closes at the end of this block, so the reopening below sees only what was
        // written to disk.
        auto note = OpenKeptNote(L"with_image");
        MerlaItemImage* item = note->AddImageItemFrom(outside + L"red.png", POINT{20, 30});
        ASSERT_NE(nullptr, item);
        id = item->GetId();
        first = item->Image();
        // The copy's name joins "bkimage_", the item's id and the source file name; id 7 would
        // give "bkimage_7_red.png".
        EXPECT_EQ(L"bkimage_" + std::to_wstring(id) + L"_red.png", first);
        EXPECT_TRUE(Exists(note->Folder() + first));
        const RECT r = item->WindowRect();
        // The item is 64 x 64, and its stored rectangle must agree: right = 20 + 64 = 84.
        EXPECT_EQ(64, r.right - r.left);
        EXPECT_EQ(64, r.bottom - r.top);
        NoteRecord child = NoteRecord::ForChild(note->Folder(), id, L"MerlaItemImage");
        NoteRect stored;
        ASSERT_TRUE(child.ReadRect(stored));
        EXPECT_EQ(20, stored.left);
        EXPECT_EQ(30, stored.top);
        EXPECT_EQ(84, stored.right);
        std::wstring image;
        EXPECT_TRUE(child.ReadText(L"image", image));
        EXPECT_EQ(first, image);
        // The note's own record lists this item as its only child, under its kind name.
        const auto children = NoteRecord::ForNote(note->Folder(), note->Name()).LoadChildren();
        ASSERT_EQ(1u, children.size());
        EXPECT_EQ(L"MerlaItemImage", children[0].identify);
    }
    auto note = OpenKeptNote(L"with_image");
    // The item is found by the same window id after reloading, so the id comes back from the
    // record.
    auto* item = dynamic_cast<MerlaItemImage*>(LWnd::FromId(id));
    ASSERT_NE(nullptr, item);
    EXPECT_EQ(first, item->Image());
    // (32, 32) is the middle of the 64 x 64 item, drawn fully opaque red from the reloaded copy.
    EXPECT_EQ(Opaque(0xFF0000), item->RenderContent().Pixel(32, 32));

    // A copy that fails keeps the picture and says so.
    SetTimer(nullptr, 0, 30, &AnswerCopyFailed);
    // The timer set above answers the failure box that this call shows in a modal loop before
    // returning false; the item keeps its old picture name.
    EXPECT_FALSE(item->UsePictureFile(outside + L"missing.png"));
    EXPECT_EQ(first, item->Image());
    ASSERT_TRUE(item->UsePictureFile(outside + L"blue.png"));
    // A good copy gives the item a new file name, and it draws blue at once.
    EXPECT_NE(first, item->Image());
    EXPECT_EQ(Opaque(0x0000FF), item->RenderContent().Pixel(32, 32));

    // Its menu, and "更换图片" asking for the file in the open-file dialog.
    item->OnContextMenu(item->GetHandle(), 300, 300);
    // The menu is found by its window id 30300; its two entries carry 30301 and 30302.
    auto* menu = dynamic_cast<MerlaItemImageMenu*>(LWnd::FromId(30300));
    ASSERT_NE(nullptr, menu);
    EXPECT_EQ(L"子标签图像控件窗口菜单", TextOf(menu->GetHandle()));
    ASSERT_EQ(2u, menu->Items().size());
    EXPECT_EQ(30301, menu->Items()[0]->GetId());
    EXPECT_EQ(L"更换图片", TextOf(menu->Items()[0]->GetHandle()));
    EXPECT_EQ(L"", menu->Items()[0]->GetIcon());
    EXPECT_EQ(30302, menu->Items()[1]->GetId());
    EXPECT_EQ(L"删除", TextOf(menu->Items()[1]->GetHandle()));
    EXPECT_EQ(L"delete.png", menu->Items()[1]->GetIcon());
    menu->HideMenu();
    PumpFor(1200); // the closed menu frees itself
    std::wstring title, filter;
    // Runs when the open-file dialog appears: reads its caption and the file-type box cmb1, puts
    // the red file's path into both edt1 and cmb13 so either dialog layout's file-name control has
    // it, and confirms with IDOK.
    WhenPlatformDialogOpens([&](HWND dialog) {
        title = TextOf(dialog);
        filter = TextOf(GetDlgItem(dialog, cmb1));
        const std::wstring red = outside + L"red.png";
        for (int edit : {edt1, cmb13})
            SetDlgItemTextW(dialog, edit, red.c_str());
        SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    // Kept to show that choosing red again still replaces the blue copy with a fresh one.
    const std::wstring blue_image = item->Image();
    // Command 30301 is sent straight to the item as if picked from its menu; the dialog runs
    // modally inside this call.
    SendMessageW(item->GetHandle(), LNotify::kCommand, 30301, 0);
    PumpMessages();
    EXPECT_EQ(L"选择一个图像文件", title);
    EXPECT_EQ(L"png gif jpg bmp 格式文件", filter);
    EXPECT_NE(blue_image, item->Image());
    EXPECT_EQ(Opaque(0xFF0000), item->RenderContent().Pixel(32, 32));

    // "删除" in its menu: the record goes and the note lets the item go.
    const std::wstring record = note->Folder() + std::to_wstring(id) + L".xml";
    // The child's record is named after its id inside the note's folder.
    ASSERT_TRUE(Exists(record));
    SendMessageW(item->GetHandle(), LNotify::kCommand, 30302, 0);
    PumpMessages();
    EXPECT_FALSE(Exists(record));
    // After deletion the id maps to no window and the note's record lists no children.
    EXPECT_EQ(nullptr, LWnd::FromId(id));
    EXPECT_TRUE(NoteRecord::ForNote(note->Folder(), note->Name()).LoadChildren().empty());
}

TEST(ImageItem, DrawnWithTheOpacityOfItsRecordAndWritesItBack) {
    const std::wstring outside = ExeDir() + L"pictures\\";
    EnsureFolder(outside);
    ASSERT_TRUE(WriteSolidPng(outside + L"red.png", 0xFFFF0000));
    // 128 is half opacity and 0 none; -5 and 999 lie outside 0..255, and the checks below show
    // them drawn as 0 and 255.
    const int stored[] = {128, 0, -5, 999};
    int ids[4] = {};
    {
        auto note = OpenKeptNote(L"faded_images");
        for (int i = 0; i < 4; ++i) {
            // Items sit at x = 10, 80, 150 and 220, 70 pixels apart, so the 64-pixel pictures do
            // not overlap.
            MerlaItemImage* item = note->AddImageItemFrom(outside + L"red.png", POINT{10 + 70 * i, 10});
            ASSERT_NE(nullptr, item);
            ids[i] = item->GetId();
            NoteRecord child = NoteRecord::ForChild(note->Folder(), ids[i], L"MerlaItemImage");
            int alpha = -1;
            // A new item's record starts at alpha 255; the test value replaces it before the note
            // closes.
            EXPECT_TRUE(child.ReadInt(L"alpha", alpha)); // a new picture is opaque
            EXPECT_EQ(255, alpha);
            ASSERT_TRUE(child.WriteInt(L"alpha", stored[i]));
        }
    }
    auto note = OpenKeptNote(L"faded_images");
    auto pixel_of = [&](int i) {
        auto* item = dynamic_cast<MerlaItemImage*>(LWnd::FromId(ids[i]));
        // A missing item gives a fixed value instead of a null dereference, so the checks fail
        // rather than crash.
        return item ? item->RenderContent().Pixel(32, 32) : 0xDEADBEEFu;
    };
    // Half opaque red, premultiplied.
    const uint32_t half = pixel_of(0);
    // Premultiplied red at alpha 128: red is 255 × 128 / 255 = 128, with 1 allowed for rounding;
    // green and blue stay 0, checked next.
    EXPECT_NEAR(128, static_cast<int>(half >> 24), 1) << std::hex << half;
    EXPECT_NEAR(128, static_cast<int>((half >> 16) & 0xFF), 1) << std::hex << half;
    EXPECT_EQ(0u, half & 0xFFFF);
    // Alpha 0 and the clamped -5 both give a fully transparent pixel, value 0.
    EXPECT_EQ(0u, pixel_of(1));
    EXPECT_EQ(0u, pixel_of(2));
    // 999 is clamped and drawn as fully opaque red.
    EXPECT_EQ(Opaque(0xFF0000), pixel_of(3));

    // Saved again, the record keeps what the item draws with.
    auto* item = dynamic_cast<MerlaItemImage*>(LWnd::FromId(ids[0]));
    ASSERT_NE(nullptr, item);
    // Saving writes back the alpha the item draws with, here 128.
    item->SaveRect();
    int alpha = -1;
    EXPECT_TRUE(NoteRecord::ForChild(note->Folder(), ids[0], L"MerlaItemImage").ReadInt(L"alpha", alpha));
    EXPECT_EQ(128, alpha);
}
