// The template chooser of the note menu: made a moment after the menu, listing every template by
// group at 0.4 of its size, and applying the one clicked to the note.
#include "tests/note/NoteTestSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"

#include "base/AppPaths.h"
#include "base/DirUtils.h"
#include "manager/MerlaMenuSelTpl.h"
#include "note/MerlaItem.h"
#include "note/MerlaMenuNote.h"
#include "store/NoteRecord.h"
#include "base/xml/CXmlDoc.h"
#include "base/xml/FileBytes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Writes a solid PNG and an xml whose rect is 0,0,width,height and whose bkimage names the
// picture. A failed ASSERT returns from this function only, so the test goes on without the
// template.
void WriteTemplate(const std::wstring& folder, const std::wstring& name, int width, int height,
                   const std::wstring& picture, uint32_t colour) {
    ASSERT_TRUE(WriteSolidPng(folder + picture, colour));
    CXmlDoc doc;
    ASSERT_TRUE(doc.SetDoc(L"<TplItem>\r\n<left>0</left>\r\n<top>0</top>\r\n<right>" +
                           std::to_wstring(width) + L"</right>\r\n<bottom>" + std::to_wstring(height) +
                           L"</bottom>\r\n<bkimage>" + picture + L"</bkimage>\r\n</TplItem>\r\n"));
    ASSERT_TRUE(doc.Save(folder + name + L".xml"));
}

MerlaMenuNote* RightClick(MerlaItem& note) {
    // Sends the context menu message for screen point (250,200) straight to the note window.
    SendMessageW(note.GetHandle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(note.GetHandle()),
                 MAKELPARAM(250, 200));
    PumpMessages();
    // The menu is found by its fixed id; the result is null when no menu was made or the window
    // has another type.
    return dynamic_cast<MerlaMenuNote*>(LWnd::FromId(MerlaMenuNote::kId));
}

class TemplateChooser : public testing::Test {
protected:
    void SetUp() override {
        // Without this maker the note menu has no way to build a chooser.
        MerlaMenuNoteBase::SetTemplateChooserMaker(&MerlaMenuSelTpl::Make);
        WriteTemplate(TplFolder(L"plain"), L"plain", 200, 150, L"sand.png", 0xFFE0C080);
        // A second template in a group named by the first argument, so the chooser must show two
        // groups.
        WriteTemplate(GroupTplFolder(L"彩色", L"wide"), L"wide", 300, 100, L"sky.png", 0xFF3070E0);
    }
};

} // namespace

TEST_F(TemplateChooser, ComesAfterAMomentListsEveryGroupAndAClickAppliesTheTemplate) {
    auto note = OpenPreparedNote(L"chooser_note");
    // Looked at before any message is pumped: a slow machine may pump past the moment.
    SendMessageW(note->GetHandle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(note->GetHandle()),
                 MAKELPARAM(250, 200));
    // Checked before any pumping, because the chooser is made only after a delay.
    auto* menu = dynamic_cast<MerlaMenuNote*>(LWnd::FromId(MerlaMenuNote::kId));
    ASSERT_NE(nullptr, menu);
    EXPECT_EQ(nullptr, menu->TemplateChooser());
    // 450 ms of pumping lets the delayed build run.
    PumpFor(450);
    auto* chooser = dynamic_cast<MerlaMenuSelTpl*>(menu->TemplateChooser());
    ASSERT_NE(nullptr, chooser);
    EXPECT_EQ(30209, chooser->GetId());
    wchar_t caption[32] = {};
    GetWindowTextW(chooser->GetHandle(), caption, 32);
    EXPECT_STREQ(L"选择模板子窗口", caption);
    const RECT list = chooser->List().WindowRect();
    // The chooser's list area is a fixed 540 by 360.
    EXPECT_EQ(540, list.right - list.left);
    EXPECT_EQ(360, list.bottom - list.top);
    EXPECT_EQ(GetWindowLongW(chooser->GetHandle(), GWL_EXSTYLE) & WS_EX_LAYERED, WS_EX_LAYERED);

    // Both groups, each card at 0.4 of its template.
    const auto& cards = chooser->List().Cards();
    ASSERT_EQ(2u, cards.size());
    // Card order is not fixed, so the wide card's index is found by name. At 0.4, 300x100 gives
    // 120x40 and 200x150 gives 80x60.
    size_t wide = cards[0].note.name == L"wide" ? 0 : 1;
    EXPECT_EQ(120, cards[wide].width);
    EXPECT_EQ(40, cards[wide].height);
    EXPECT_EQ(80, cards[1 - wide].width);
    EXPECT_EQ(60, cards[1 - wide].height);
    // One band per group.
    EXPECT_EQ(2u, chooser->List().Bands().size());

    const RECT r = chooser->List().CardClientRect(wide);
    // A click at the centre of the wide card's rectangle picks it.
    chooser->List().OnClick(0, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    PumpMessages();
    const RECT nr = note->WindowRect();
    EXPECT_EQ(200, nr.left);
    // The note takes the template's 300x100 size.
    EXPECT_EQ(300, nr.right - nr.left);
    EXPECT_EQ(100, nr.bottom - nr.top);
    std::wstring bkimage;
    EXPECT_TRUE(NoteRecord::ForNote(NoteFolder(L"chooser_note"), L"chooser_note", 0)
                    .ReadText(NoteKey::kBkImage, bkimage));
    EXPECT_EQ(L"sky.png", bkimage);
    // The template's picture is copied into the note's own folder.
    EXPECT_TRUE(FileExists(NoteFolder(L"chooser_note") + L"sky.png"));
    // (150,50) is the centre of the 300x100 note. Forcing alpha to full compares the colour alone.
    EXPECT_EQ(0xFF3070E0u, note->BackBuffer().Pixel(150, 50) | 0xFF000000u);
    // The choice closes the menus.
    EXPECT_FALSE(IsWindowVisible(menu->GetHandle()));
    // Pumps on so that timed work from closing the menus has run before the note is destroyed.
    PumpFor(1200);
}

TEST_F(TemplateChooser, AMenuClosedBeforeItsMomentNeverBuildsIt) {
    auto note = OpenPreparedNote(L"quick_note");
    MerlaMenuNote* menu = RightClick(*note);
    ASSERT_NE(nullptr, menu);
    // Hidden well before the 450 ms delay runs out.
    menu->HideMenu();
    PumpFor(450);
    // The menu may already be gone once it is hidden, so its chooser is only read while the same
    // menu still holds the id.
    if (LWnd::FromId(MerlaMenuNote::kId) == menu) {
        EXPECT_EQ(nullptr, menu->TemplateChooser());
    }
    // Whatever happened to the menu, no chooser window exists.
    EXPECT_EQ(nullptr, LWnd::FromId(MerlaMenuSelTpl::kId));
    PumpFor(1200);
}
