// The rich text box written on a note: made by a click on empty paper, kept with its files while it
// holds something, removed with them when left empty, and its line heights, pictures, row icons,
// font bar messages and protected display, read back from the note folder.
#include "tests/note/NoteTestSupport.h"
#include "tests/toolkit/PickerTestSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"

#include "base/AppPaths.h"
#include "base/MessageBoxBits.h"
#include "note/LRichEditNI.h"
#include "note/LRichEditNIMenu.h"
#include "note/MerlaFcbtFF.h"
#include "note/MerlaItem.h"
#include "richtext/FontRegistry.h"
#include "richtext/LGlyph.h"
#include "richtext/LGlyphEditRow.h"
#include "settings/DisplayPassword.h"
#include "settings/TextCipher.h"
#include "store/NoteRecord.h"
#include "base/xml/FileBytes.h"

#include <gdiplus.h>
#include <imm.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::pair<int, std::wstring>> g_asked;
int g_answer = kMbYes;

int RecordAsk(HWND, const std::wstring& text, int, int id) {
    g_asked.push_back({id, text});
    return g_answer;
}

struct RichItemTest : ::testing::Test {
    void SetUp() override {
        RichOptions() = RichItemOptions{};
        g_asked.clear();
        g_answer = kMbYes;
        LRichEditNI::SetMessageBoxHook(&RecordAsk);
    }
    void TearDown() override { LRichEditNI::SetMessageBoxHook(nullptr); }
};

// Where the notes of these tests open.
constexpr NoteRect kBoxNoteRect{200, 150, 440, 370};

LRichEditNI* BoxOf(MerlaItem& note, size_t i = 0) {
    return i < note.AllItems().size() ? dynamic_cast<LRichEditNI*>(note.AllItems()[i]) : nullptr;
}

void Type(LRichEditNI& box, const std::wstring& text) {
    for (wchar_t c : text)
        SendMessageW(box.GetHandle(), WM_CHAR, c, 1);
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

NoteRecord BoxRecord(MerlaItem& note, int id) {
    return NoteRecord::ForChild(note.Folder(), id, NoteKey::kRichEdit);
}

bool WritePng(const std::wstring& path, int w, int h, uint32_t argb) {
    Gdiplus::Bitmap bitmap(w, h, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics g(&bitmap);
        Gdiplus::SolidBrush brush{Gdiplus::Color(argb)};
        g.FillRectangle(&brush, 0, 0, w, h);
    }
    CLSID png{};
    UINT count = 0, size = 0;
    Gdiplus::GetImageEncodersSize(&count, &size);
    std::vector<BYTE> buffer(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    Gdiplus::GetImageEncoders(count, size, codecs);
    for (UINT i = 0; i < count; ++i) {
        if (std::wstring(codecs[i].MimeType) == L"image/png")
            png = codecs[i].Clsid;
    }
    return bitmap.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
}

// A note with one box holding the text, written and closed; answers the note's name and the box's id.
std::pair<std::wstring, int> StoredBox(const std::wstring& text) {
    auto note = OpenNote({}, kBoxNoteRect);
    LRichEditNI* box = note->AddRichItem(POINT{10, 10});
    EXPECT_NE(box, nullptr);
    if (!box)
        return {note->Name(), 0};
    Type(*box, text);
    const int id = box->GetId();
    box->OnKillFocus(note.get());
    PumpMessages();
    return {note->Name(), id};
}

std::vector<const LGlyph*> Glyphs(LRichEditNI& box) {
    std::vector<const LGlyph*> out;
    for (int r = 0; r < box.Document().RowCount(); ++r)
        for (const LGlyph* g : box.Document().Row(r)->Children())
            out.push_back(g);
    return out;
}

// Ends any dialog of this thread that opens, counting it.
int g_dialogs_ended = 0;
void CALLBACK EndAnyDialog(HWND, UINT, UINT_PTR, DWORD) {
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM) -> BOOL {
            LWnd* wnd = LWnd::FromHandle(window);
            if (wnd && wnd->IsModal() && IsWindowVisible(window)) {
                ++g_dialogs_ended;
                EndDialog(window, IDCANCEL);
            }
            return TRUE;
        },
        0);
}

} // namespace

TEST_F(RichItemTest, TheConfiguredClickOnEmptyPaperMakesABoxThatIsRecordedInTheNote) {
    auto note = OpenNote({}, kBoxNoteRect);
    note->OnClick(0, 30, 40);
    EXPECT_TRUE(note->AllItems().empty()) << "one click does nothing while a double click is configured";
    note->OnLButtonDblClk(0, 30, 40);
    ASSERT_EQ(note->AllItems().size(), 1u);
    LRichEditNI* box = BoxOf(*note);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsEditing());
    NoteRect r;
    ASSERT_TRUE(BoxRecord(*note, box->GetId()).ReadRect(r));
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 40);
    const auto children = NoteRecord::ForNote(note->Folder(), note->Name()).LoadChildren();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].identify, L"LRichEditNI");
    EXPECT_EQ(children[0].id, box->GetId());

    // A second click on the box writes in it rather than making another.
    RichOptions().double_click = 1;
    note->OnClick(0, 40, 45);
    EXPECT_EQ(note->AllItems().size(), 1u);
    note->OnClick(0, 20, 190);
    EXPECT_EQ(note->AllItems().size(), 2u);
}

TEST_F(RichItemTest, ABoxKeepsItsFilesWhileItHoldsTextAndGoesWithThemWhenLeftEmpty) {
    std::wstring name;
    int id = 0;
    {
        auto note = OpenNote({}, kBoxNoteRect);
        name = note->Name();
        LRichEditNI* box = note->AddRichItem(POINT{10, 10});
        ASSERT_NE(box, nullptr);
        id = box->GetId();
        Type(*box, L"Hello 便签");
        box->OnKillFocus(note.get());
        PumpMessages();
        ASSERT_EQ(note->AllItems().size(), 1u);
        EXPECT_FALSE(box->IsEditing());
        std::wstring rtf;
        ASSERT_TRUE(BoxRecord(*note, id).ReadText(NoteKey::kRtfText, rtf));
        EXPECT_EQ(rtf, std::to_wstring(id) + L"_rtf");
        EXPECT_TRUE(Exists(note->Folder() + rtf));
        int value = -1;
        EXPECT_TRUE(BoxRecord(*note, id).ReadInt(NoteKey::kAutoChangeLine, value));
        EXPECT_EQ(value, 1);
        EXPECT_TRUE(BoxRecord(*note, id).ReadInt(NoteKey::kIsFixed, value));
    }
    auto note = OpenNote(name, kBoxNoteRect);
    LRichEditNI* box = BoxOf(*note);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetId(), id);
    EXPECT_EQ(box->GetText(), L"Hello 便签");

    // Emptied and left: the note removes it, and its record and content go.
    box->StartEditing(5, 5);
    box->SelectAll();
    box->HandleKey(VK_DELETE);
    box->OnKillFocus(note.get());
    PumpMessages();
    EXPECT_TRUE(note->AllItems().empty());
    EXPECT_FALSE(Exists(note->Folder() + std::to_wstring(id) + L"_rtf"));
    EXPECT_FALSE(Exists(note->Folder() + std::to_wstring(id) + L".xml"));
    EXPECT_TRUE(NoteRecord::ForNote(note->Folder(), note->Name()).LoadChildren().empty());
}

TEST_F(RichItemTest, WrappedTextStaysInsideTheBoxWithoutAScrollBar) {
    RichOptions().auto_change_line = 1;
    auto note = OpenNote({}, NoteRect{200, 150, 440, 390}); // a new 240-pixel note
    LRichEditNI* box = note->AddRichItem(POINT{76, 20});
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->IsWrap());
    Type(*box, L"Hello world, meeting at 3pm");
    PumpMessages();
    const RECT r = box->WindowRect();
    const int inside = (r.right - r.left) - 7 - 7; // both paddings
    EXPECT_GT(box->Document().RowCount(), 1);
    EXPECT_LE(box->ContentWidth(), inside);
    EXPECT_LE(box->ContentWidth(), box->VisibleWidth());
}

TEST_F(RichItemTest, ABoxLeftShowsNoSelection) {
    auto note = OpenNote({}, kBoxNoteRect);
    LRichEditNI* box = note->AddRichItem(POINT{10, 10});
    ASSERT_NE(box, nullptr);
    Type(*box, L"selected");
    box->SelectAll();
    ASSERT_TRUE(box->HasSelection());
    box->OnKillFocus(note.get());
    PumpMessages();
    EXPECT_FALSE(box->IsEditing());
    EXPECT_FALSE(box->HasSelection());
    EXPECT_EQ(L"selected", box->GetText());
}

TEST_F(RichItemTest, TypingIsSavedAtTheEndOfTheSessionAndWhenTheNoteCloses) {
    auto note = OpenNote({}, kBoxNoteRect);
    const std::wstring folder = note->Folder();
    LRichEditNI* box = note->AddRichItem(POINT{10, 10});
    ASSERT_NE(box, nullptr);
    const int id = box->GetId();
    Type(*box, L"logoff");
    SendMessageW(note->GetHandle(), WM_ENDSESSION, TRUE, 0);
    EXPECT_TRUE(Exists(folder + std::to_wstring(id) + L"_rtf"));
    Type(*box, L" exit");
    const std::wstring name = note->Name();
    note.reset();
    auto again = OpenNote(name, kBoxNoteRect);
    ASSERT_NE(BoxOf(*again), nullptr);
    EXPECT_EQ(BoxOf(*again)->GetText(), L"logoff exit");
}

TEST_F(RichItemTest, ARowIconAloneKeepsTheBoxAndRemovingItRestoresTheIndent) {
    auto note = OpenNote({}, kBoxNoteRect);
    const std::wstring icon = note->Folder() + L"icon.png";
    ASSERT_TRUE(WritePng(icon, 40, 40, 0xFF3060C0));
    LRichEditNI* box = note->AddRichItem(POINT{10, 10});
    ASSERT_NE(box, nullptr);
    SendMessageW(box->GetHandle(), RichItemMsg::kSetRowIcon, 0, reinterpret_cast<LPARAM>(icon.c_str()));
    ASSERT_NE(box->Document().Row(0)->Icon(), nullptr);
    // The default row icon side 18, plus 4.
    EXPECT_EQ(box->TextIndent(), 22);
    box->OnKillFocus(note.get());
    PumpMessages();
    EXPECT_EQ(note->AllItems().size(), 1u);

    box->StartEditing(5, 5);
    box->RunCommand(30503);
    EXPECT_EQ(box->Document().Row(0)->Icon(), nullptr);
    EXPECT_EQ(box->TextIndent(), 7);
}

TEST_F(RichItemTest, LineHeightCommandsSetTheGapsOfTheSelectedRows) {
    auto note = OpenNote({}, kBoxNoteRect);
    LRichEditNI* box = note->AddRichItem(POINT{10, 10});
    ASSERT_NE(box, nullptr);
    Type(*box, L"one\rtwo\rthree");
    box->SetSelection(0, 5); // rows 0 and 1
    const struct {
        int command, gap;
    } cases[] = {{30510, 8},  {30511, 10}, {30512, 14}, {30513, 17}, {30514, 21},
                 {30515, 24}, {30516, 28}, {30509, 7},  {30512, 14}, {30508, 7}};
    for (const auto& c : cases) {
        box->SetLineHeightCommand(c.command);
        EXPECT_EQ(box->Document().Row(0)->LineGap(), c.gap) << c.command;
        EXPECT_EQ(box->Document().Row(1)->LineGap(), c.gap) << c.command;
        EXPECT_EQ(box->Document().Row(2)->LineGap(), 7) << c.command;
    }
    box->SetLineHeightCommand(30510);
    ASSERT_TRUE(box->SaveContent());
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(box->ContentPath(), bytes));
    EXPECT_NE(bytes.find("sl274"), std::string::npos);
}

TEST_F(RichItemTest, APictureFromAFileIsScaledToTheLongestSideAndTheNoticeIsShown) {
    auto note = OpenNote({}, kBoxNoteRect);
    const std::wstring wide = note->Folder() + L"wide.png", thin = note->Folder() + L"thin.png";
    ASSERT_TRUE(WritePng(wide, 2000, 1000, 0xFF20A040));
    ASSERT_TRUE(WritePng(thin, 600, 10, 0xFF20A040));
    LRichEditNI* box = note->AddRichItem(POINT{10, 10});
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->InsertPictureFile(wide));
    ASSERT_TRUE(box->InsertPictureFile(thin));
    EXPECT_FALSE(box->InsertPictureFile(note->Folder() + L"missing.png"));
    std::vector<std::pair<int, int>> sizes;
    for (const LGlyph* g : Glyphs(*box))
        if (g->IsImage())
            sizes.push_back({static_cast<int>(g->Box().Width), g->GetHeight()});
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[0], std::make_pair(32, 16));
    EXPECT_EQ(sizes[1], std::make_pair(32, 1));
    ASSERT_EQ(g_asked.size(), 2u);
    EXPECT_EQ(g_asked[0].first, 20062);
}

TEST_F(RichItemTest, OlderLineHeightsAndRowIconsLoadOnceAndLeaveTheRecordAfterTheContentIsSaved) {
    const auto [name, id] = StoredBox(L"a\rb");
    ASSERT_TRUE(WritePng(RowIconDir(L"default") + L"older_icon.png", 24, 24, 0xFFC03030));
    const std::wstring record = NoteFolder(name) + std::to_wstring(id) + L".xml";
    std::string text;
    ASSERT_TRUE(ReadFileBytes(record, text));
    const size_t end = text.find("</LRichEditNI>");
    ASSERT_NE(end, std::string::npos);
    text.insert(end, "<lineheight>\r\n<item>14</item>\r\n<item>21</item>\r\n</lineheight>\r\n"
                     "<rowstates>\r\n<item image=\"older_icon.png\">1</item>\r\n</rowstates>\r\n");
    ASSERT_TRUE(WriteFileAtomic(record, text));

    auto note = OpenNote(name, kBoxNoteRect);
    LRichEditNI* box = BoxOf(*note);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Document().Row(0)->LineGap(), 14);
    EXPECT_EQ(box->Document().Row(1)->LineGap(), 21);
    EXPECT_NE(box->Document().Row(1)->Icon(), nullptr);
    ASSERT_TRUE(ReadFileBytes(record, text));
    EXPECT_EQ(text.find("lineheight"), std::string::npos);
    EXPECT_EQ(text.find("rowstates"), std::string::npos);
    // What they said now lives in the content.
    note.reset();
    auto again = OpenNote(name, kBoxNoteRect);
    ASSERT_NE(BoxOf(*again), nullptr);
    EXPECT_EQ(BoxOf(*again)->Document().Row(0)->LineGap(), 14);
    EXPECT_NE(BoxOf(*again)->Document().Row(1)->Icon(), nullptr);
}

TEST_F(RichItemTest, ContentThatDoesNotLoadOrNamesAnotherFolderIsNeverTouched) {
    const auto [name, id] = StoredBox(L"x");
    const std::wstring folder = NoteFolder(name);
    const std::string damaged = "{\\rtf1 {\\pict\\pngblip\\picw";
    ASSERT_TRUE(WriteFileAtomic(folder + std::to_wstring(id) + L"_rtf", damaged));
    {
        auto note = OpenNote(name, kBoxNoteRect);
        LRichEditNI* box = BoxOf(*note);
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->ContentIntact());
        note->ClickAction(POINT{15, 15});
        box->OnKillFocus(note.get());
        PumpMessages();
        EXPECT_EQ(note->AllItems().size(), 1u);
    }
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(folder + std::to_wstring(id) + L"_rtf", bytes));
    EXPECT_EQ(bytes, damaged);

    // A name with a path is neither read nor deleted.
    const std::wstring outside = NoteItemsDir() + L"outside_rtf";
    ASSERT_TRUE(WriteFileAtomic(outside, "{\\rtf1 secret}"));
    BoxRecord(*OpenNote(name, kBoxNoteRect), id).WriteText(NoteKey::kRtfText, L"..\\outside_rtf");
    auto note = OpenNote(name, kBoxNoteRect);
    ASSERT_NE(BoxOf(*note), nullptr);
    EXPECT_EQ(BoxOf(*note)->GetText().find(L"secret"), std::wstring::npos);
    EXPECT_TRUE(Exists(outside));
}

TEST_F(RichItemTest, FontBarMessagesChangeTheSelectionOrTheNextCharacters) {
    auto note = OpenNote({}, kBoxNoteRect);
    LRichEditNI* box = note->AddRichItem(POINT{10, 10});
    ASSERT_NE(box, nullptr);
    Type(*box, L"bold plain");
    box->SetSelection(0, 4);
    Gdiplus::Font* bold = FontRegistry::Instance().Get(L"宋体", 13, Gdiplus::FontStyleBold);
    SendMessageW(box->GetHandle(), RichItemMsg::kBarFont, reinterpret_cast<WPARAM>(bold), kSetBold);
    const auto glyphs = Glyphs(*box);
    EXPECT_TRUE(DescribeFont(glyphs[0]->GetFont()).style & Gdiplus::FontStyleBold);
    EXPECT_FALSE(DescribeFont(glyphs[5]->GetFont()).style & Gdiplus::FontStyleBold);
    EXPECT_TRUE(box->IsModified());

    SendMessageW(box->GetHandle(), RichItemMsg::kBarColor, 0x00FF0000, 1);
    EXPECT_EQ(Glyphs(*box)[0]->GetColor(), 0xFFFF0000u) << "text colour is made opaque";
    SendMessageW(box->GetHandle(), RichItemMsg::kBarColor, 0x8000FF00, 2);
    EXPECT_EQ(Glyphs(*box)[0]->GetBackColor(), 0x8000FF00u) << "highlight keeps its alpha";
    EXPECT_EQ(Glyphs(*box)[5]->GetBackColor(), 0u);
}

TEST_F(RichItemTest, ProtectionMasksEveryCharacterKeepsTheLayoutAndSurvivesAReload) {
    ASSERT_TRUE(SetEncryptPwd(EncryptText(L"secret")));
    std::wstring name;
    int id = 0;
    std::vector<int> widths;
    {
        auto note = OpenNote({}, kBoxNoteRect);
        name = note->Name();
        LRichEditNI* box = note->AddRichItem(POINT{10, 10});
        Type(*box, L"wide WWW");
        for (const LGlyph* g : Glyphs(*box))
            widths.push_back(static_cast<int>(g->Box().Width));
        id = box->GetId();
        ASSERT_TRUE(box->Protect(note->GetHandle()));
        int encrypt = 0;
        EXPECT_TRUE(BoxRecord(*note, id).ReadInt(NoteKey::kEncryptShow, encrypt));
        EXPECT_EQ(encrypt, 1);
        std::vector<int> masked_widths;
        for (const LGlyph* g : Glyphs(*box)) {
            EXPECT_TRUE(g->Masked());
            masked_widths.push_back(static_cast<int>(g->Box().Width));
        }
        EXPECT_EQ(masked_widths, widths);
        EXPECT_EQ(box->ProtectionToken(), DisplayPasswordHash());
        // No input method: a composition would show what the masks hide.
        EXPECT_FALSE(ImmGetContext(box->GetHandle()));
        box->OnKillFocus(note.get());
        PumpMessages();
    }
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(NoteFolder(name) + std::to_wstring(id) + L"_rtf", bytes));
    EXPECT_NE(bytes.find("eecnpts"), std::string::npos);

    auto note = OpenNote(name, kBoxNoteRect);
    LRichEditNI* box = BoxOf(*note);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->IsProtected());
    for (const LGlyph* g : Glyphs(*box))
        EXPECT_TRUE(g->Masked());
    EXPECT_FALSE(ImmGetContext(box->GetHandle()));
    ASSERT_TRUE(box->Unprotect(note->GetHandle(), false));
    for (const LGlyph* g : Glyphs(*box))
        EXPECT_FALSE(g->Masked());
    HIMC imc = ImmGetContext(box->GetHandle());
    EXPECT_TRUE(imc);
    ImmReleaseContext(box->GetHandle(), imc);
    int encrypt = -1;
    EXPECT_TRUE(BoxRecord(*note, id).ReadInt(NoteKey::kEncryptShow, encrypt));
    EXPECT_EQ(encrypt, 0);
    ASSERT_TRUE(ReadFileBytes(NoteFolder(name) + std::to_wstring(id) + L"_rtf", bytes));
    EXPECT_EQ(bytes.find("eecnpts"), std::string::npos);

    // Locked without a password of its own, while the stored one is damaged: nothing is left to
    // check a password against, so the box opens rather than stay shut for good.
    BoxRecord(*note, id).WriteInt(NoteKey::kEncryptShow, 1);
    note.reset();
    ASSERT_TRUE(SetEncryptPwd(L"not a digest"));
    auto again = OpenNote(name, kBoxNoteRect);
    box = BoxOf(*again);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->IsProtected());
    g_dialogs_ended = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, EndAnyDialog);
    EXPECT_TRUE(box->Unprotect(again->GetHandle(), true));
    KillTimer(nullptr, timer);
    EXPECT_EQ(g_dialogs_ended, 0);
    EXPECT_EQ(box->GetText(), L"wide WWW");
}

TEST_F(RichItemTest, MenusOpenAboveTheRequestAndTheFontWindowStaysOnTheScreen) {
    auto note = OpenNote({}, kBoxNoteRect);
    LRichEditNI* box = note->AddRichItem(POINT{10, 10});
    ASSERT_NE(box, nullptr);
    Type(*box, L"kept");
    // As after the user's click on the note.
    SetForegroundWindow(note->GetHandle());
    for (const auto& [y, top] : {std::pair{50, 0}, std::pair{300, 220}}) {
        const POINT at = LRichEditNIMenu::PopupPoint(POINT{400, y});
        EXPECT_EQ(at.x, 407);
        EXPECT_EQ(at.y, top);
        LRichEditNIMenu* menu = LRichEditNIMenu::Open(*box, POINT{400, y});
        ASSERT_NE(menu, nullptr);
        ASSERT_NE(menu->ItemOf(30521), nullptr);
        wchar_t text[16] = {};
        GetWindowTextW(menu->ItemOf(30521)->GetHandle(), text, 16);
        EXPECT_STREQ(text, L"加密显示");
        PumpFor(50);
        EXPECT_TRUE(box->IsEditing()) << "open menu";
        menu->HideMenu();
        PumpFor(50);
        EXPECT_TRUE(box->IsEditing()) << "a menu closing leaves the box being written in";
    }
    const RECT screen{0, 0, 1920, 1080};
    const POINT below = MerlaFcbtFF::PlaceFor(RECT{100, 100, 300, 200}, screen);
    EXPECT_EQ(below.x, 97);
    EXPECT_EQ(below.y, 200);
    // The window is the 187 x 55 bar in a 3-pixel border, 193 x 61: kept on the screen, then 3 left.
    const POINT above = MerlaFcbtFF::PlaceFor(RECT{1900, 1000, 2000, 1060}, screen);
    EXPECT_EQ(above.x, 1724);
    EXPECT_EQ(above.y, 939);
    const POINT left = MerlaFcbtFF::PlaceFor(RECT{-40, 500, 100, 560}, screen);
    EXPECT_EQ(left.x, -3);
    EXPECT_EQ(left.y, 560);
}

namespace {

RECT WorkAreaOf(HWND window) {
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &mi);
    return mi.rcWork;
}

} // namespace

TEST_F(RichItemTest, TheFontWindowFollowsTheBoxAsItGrowsAndMovesNeverCoveringIt) {
    MerlaFcbtFF window;
    ASSERT_TRUE(window.CreateFloating(nullptr));
    // The window is the 187 x 55 bar in a 3-pixel border.
    constexpr int kWindowHeight = 61;
    {
        auto note = OpenNote({}, NoteRect{200, 150, 440, 600});
        LRichEditNI* box = note->AddRichItem(POINT{10, 10});
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(IsWindowVisible(window.GetHandle()));
        const LONG first_bottom = box->WindowRect().bottom;
        for (int line = 0; line < 8; ++line) {
            Type(*box, L"line\r");
            const RECT b = box->WindowRect(), w = window.WindowRect();
            EXPECT_EQ(w.top, b.bottom) << "line " << line;
            EXPECT_EQ(w.left, b.left - 3) << "line " << line;
        }
        ASSERT_GT(box->WindowRect().bottom, first_bottom) << "the box grew with its lines";

        // The note carried elsewhere takes the window along.
        SetWindowPos(note->GetHandle(), nullptr, 260, 110, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        PumpMessages();
        EXPECT_EQ(window.WindowRect().top, box->WindowRect().bottom);
        EXPECT_EQ(window.WindowRect().left, box->WindowRect().left - 3);
        box->OnKillFocus(note.get());
        EXPECT_FALSE(IsWindowVisible(window.GetHandle()));
    }
    // A note at the bottom of the work area: once the box reaches it the window goes above the box.
    const RECT work = WorkAreaOf(window.GetHandle());
    auto note = OpenNote({}, NoteRect{200, work.bottom - 300, 440, work.bottom});
    LRichEditNI* box = note->AddRichItem(POINT{10, 10});
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(window.WindowRect().top, box->WindowRect().bottom);
    bool went_above = false;
    for (int line = 0; line < 20; ++line) {
        Type(*box, L"line\r");
        const RECT b = box->WindowRect(), w = window.WindowRect();
        if (b.bottom + kWindowHeight <= work.bottom) {
            EXPECT_EQ(w.top, b.bottom) << "line " << line;
        } else {
            EXPECT_EQ(w.top, b.top - kWindowHeight) << "line " << line;
            went_above = true;
        }
        EXPECT_LE(w.bottom, work.bottom) << "line " << line;
    }
    EXPECT_TRUE(went_above);
}

TEST_F(RichItemTest, FontBarsOpenWithTheBoxsFontColourAndHighlightAndKeepHalfSizes) {
    MerlaFcbtFF window;
    ASSERT_TRUE(window.CreateFloating(nullptr));
    auto note = OpenNote({}, kBoxNoteRect);
    LRichEditNI* box = note->AddRichItem(POINT{10, 10});
    ASSERT_NE(box, nullptr);
    // The bars' own colours, as a colour chosen in a bar earlier leaves them.
    window.Bar().ApplyDialogColor(0xFF00B050, 1);
    window.Bar().ApplyDialogColor(0xFF7030A0, 2);
    Type(*box, L"red");
    box->SetSelection(0, 3);
    SendMessageW(box->GetHandle(), RichItemMsg::kBarColor, 0xFFC00000, 1);
    SendMessageW(box->GetHandle(), RichItemMsg::kBarColor, 0xFFFFFF00, 2);
    box->SetCaretOffset(3);

    SetForegroundWindow(note->GetHandle());
    LRichEditNIMenu* menu = LRichEditNIMenu::Open(*box, POINT{400, 300});
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->Bar().GetTextColor(), 0xFFC00000u);
    EXPECT_EQ(menu->Bar().GetBkColor(), 0xFFFFFF00u);
    EXPECT_EQ(menu->Bar().TextColorButton().GetColor(), 0xFFC00000u);
    EXPECT_EQ(menu->Bar().HighlightButton().GetColor(), 0xFFFFFF00u);
    // A half size chosen in the menu's bar is the box's size; the box takes the keys back, which
    // closes the menu.
    TypeInto(menu->Bar().SizeBox(), L"10.5");
    menu->Bar().SizeBox().HandleKey(VK_RETURN);
    PumpFor(50);
    ASSERT_NE(box->CurrentFont(), nullptr);
    EXPECT_EQ(box->CurrentFont()->GetSize(), 10.5f);
    if (LWnd* open = LWnd::FromId(LRichEditNIMenu::kId))
        static_cast<LRichEditNIMenu*>(open)->HideMenu();
    PumpFor(50);
    menu = LRichEditNIMenu::Open(*box, POINT{400, 300});
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->Bar().GetSizeText(), L"10.5");
    menu->HideMenu();
    PumpFor(50);

    window.ShowAt(box);
    EXPECT_EQ(window.Bar().GetSizeText(), L"10.5");
    EXPECT_EQ(window.Bar().GetTextColor(), 0xFFC00000u);
    EXPECT_EQ(window.Bar().GetBkColor(), 0xFFFFFF00u);
    EXPECT_EQ(window.Bar().TextColorButton().GetColor(), 0xFFC00000u);
    EXPECT_EQ(window.Bar().HighlightButton().GetColor(), 0xFFFFFF00u);
    // Characters typed now are in the half size.
    Type(*box, L"x");
    const std::vector<const LGlyph*> glyphs = Glyphs(*box);
    ASSERT_EQ(glyphs.size(), 4u); // "red" and "x"
    EXPECT_EQ(glyphs[3]->GetFont()->GetSize(), 10.5f);
}

TEST_F(RichItemTest, TypingOverTheGripKeepsWhatTheNoteShowsItsPictureAndTheGrip) {
    auto note = OpenNote({}, kBoxNoteRect);
    SetForegroundWindow(note->GetHandle());
    PumpMessages();
    ASSERT_EQ(GetActiveWindow(), note->GetHandle());
    // A box in the bottom right corner, its first row over the grip.
    LRichEditNI* box = note->AddRichItem(POINT{160, 188});
    ASSERT_NE(box, nullptr);
    SetWindowPos(box->GetHandle(), nullptr, 0, 0, 80, 32, SWP_NOMOVE | SWP_NOZORDER);
    box->Refresh();
    Type(*box, L"typed");
    // Each key pushed only its band; the picture on the screen is still the whole one.
    const LSurface& shown = note->PresentedPicture();
    ASSERT_TRUE(shown);
    LSurface whole = CreateSurface(note->GetHandle(), 240, 220);
    note->CopyBackBuffer(whole);
    ASSERT_EQ(shown.width(), 240);
    ASSERT_EQ(shown.height(), 220);
    int differing = 0;
    for (int y = 0; y < 220; ++y)
        for (int x = 0; x < 240; ++x)
            differing += shown.Pixel(x, y) != whole.Pixel(x, y);
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(shown.Pixel(230, 210), 0x01000000u);
}

TEST_F(RichItemTest, ABoxNotWrittenInDrawsItsScrollBarWithoutMakingItsWindows) {
    std::wstring lines;
    for (int i = 0; i < 30; ++i)
        lines += L"row\r";
    const auto [name, id] = StoredBox(lines);
    ASSERT_NE(id, 0);
    auto note = OpenNote(name, kBoxNoteRect);
    LRichEditNI* box = BoxOf(*note);
    ASSERT_NE(box, nullptr);
    PumpMessages();
    // Only shown, the box takes no input: its bars are not windows yet.
    EXPECT_EQ(GetWindow(box->GetHandle(), GW_CHILD), nullptr);
    LSurface before = CreateSurface(note->GetHandle(), 240, 220);
    note->CopyBackBuffer(before);
    RECT rc = box->WindowRect();
    MapWindowPoints(nullptr, note->GetHandle(), reinterpret_cast<POINT*>(&rc), 2);
    // The thumb of the vertical bar: 4 pixels at the box's right edge, from its top.
    EXPECT_EQ(before.Pixel(rc.right - 2, rc.top + 1), 0xFFFB5A45u);
    EXPECT_NE(before.Pixel(rc.right - 6, rc.bottom - 2), 0xFFFB5A45u);

    // Written in and left again, it has the bars' windows, and the note looks as it did.
    note->ClickAction(POINT{rc.left + 20, rc.top + 5});
    box->OnKillFocus(note.get());
    PumpMessages();
    EXPECT_NE(GetWindow(box->GetHandle(), GW_CHILD), nullptr);
    LSurface after = CreateSurface(note->GetHandle(), 240, 220);
    note->CopyBackBuffer(after);
    int differing = 0;
    for (int y = 0; y < 220; ++y)
        for (int x = 0; x < 240; ++x)
            differing += before.Pixel(x, y) != after.Pixel(x, y);
    EXPECT_EQ(differing, 0);
}

TEST_F(RichItemTest, WritingIsSavedOnceItPausesForTwoSeconds) {
    auto note = OpenNote({}, kBoxNoteRect);
    LRichEditNI* box = note->AddRichItem(POINT{10, 10});
    ASSERT_NE(box, nullptr);
    auto saved = [&] {
        std::string rtf;
        return ReadFileBytes(box->ContentPath(), rtf) && rtf.find("ab") != std::string::npos;
    };
    Type(*box, L"a");
    PumpFor(1200);
    Type(*box, L"b");
    PumpFor(1200);
    EXPECT_FALSE(saved()); // still writing: 1.2 s since the last key
    EXPECT_TRUE(PumpUntil(saved, 2000));
}
