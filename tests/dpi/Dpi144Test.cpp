// At 144 DPI: windows are 1.5 times their 96-DPI size, records keep 96-DPI units, text is drawn for
// the display, and a window moved to a display of another DPI takes the size the system suggests.
// Runs in a Wine prefix whose display has 144 DPI.
#include "tests/note/NoteTestSupport.h"
#include "tests/toolkit/PickerTestSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"

#include "base/AppPaths.h"
#include "base/DirUtils.h"
#include "base/xml/CXmlDoc.h"
#include "base/xml/FileBytes.h"
#include "manager/MxMiManager.h"
#include "note/MerlaItem.h"
#include "note/MerlaItemImage.h"
#include "note/LRichEditNI.h"
#include "note/MerlaMenuNote.h"
#include "reminder/editor/MerlaPrompt.h"
#include "richtext/GlyphDocument.h"
#include "richtext/LGlyphEditRow.h"
#include "toolkit/LCaret.h"
#include "toolkit/LEdit.h"
#include "toolkit/LWndSlider.h"
#include "toolkit/MerlaDraw.h"
#include "toolkit/MerlaList.h"
#include "toolkit/MerlaMessageBox.h"
#include "toolkit/pickers/MerlaColorSel.h"

#include <gdiplus.h>
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <regex>

namespace {

constexpr int kDisplayDpi = 144;
constexpr NoteRect kNote{200, 150, 380, 330}; // 180 x 180

LPARAM Point(int x, int y) {
    return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

int Width(const RECT& r) {
    return r.right - r.left;
}
int Height(const RECT& r) {
    return r.bottom - r.top;
}

// The pointer, as the user moves and presses it, at a screen point.
void MouseAt(DWORD flags, POINT at) {
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = static_cast<LONG>(at.x * 65535.0 / (w - 1) + 0.5);
    in.mi.dy = static_cast<LONG>(at.y * 65535.0 / (h - 1) + 0.5);
    in.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in, sizeof(in));
    PumpFor(60);
}

// Rows holding a pixel at least half covered between the columns from and to (all by default).
int InkHeight(const LSurface& s, int from = 0, int to = INT_MAX) {
    int first = -1, last = -1;
    for (int y = 0; y < s.height(); ++y) {
        for (int x = std::max(from, 0); x < std::min(to, s.width()); ++x) {
            if ((s.Pixel(x, y) >> 24) >= 0x80) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

// The font sizes (half points) an RTF file gives its text.
std::vector<std::string> FontSizesIn(const std::wstring& path) {
    std::string rtf;
    std::vector<std::string> sizes;
    if (!ReadFileBytes(path, rtf))
        return sizes;
    const std::regex size(R"(\\fs(\d+))");
    for (auto it = std::sregex_iterator(rtf.begin(), rtf.end(), size); it != std::sregex_iterator(); ++it)
        sizes.push_back((*it)[1]);
    return sizes;
}

void TypeInto(LWnd& box, const std::wstring& text) {
    for (wchar_t c : text)
        SendMessageW(box.GetHandle(), WM_CHAR, c, 1);
    PumpMessages();
}

// Runs action once the modal box is up, from a thread timer its dialog loop dispatches.
std::function<void(MerlaMessageBox&)> g_box_action;
MerlaMessageBox* g_box = nullptr;

void CALLBACK RunBoxAction(HWND, UINT, UINT_PTR timer, DWORD) {
    if (!g_box || !g_box->GetHandle() || !IsWindowVisible(g_box->GetHandle()))
        return;
    KillTimer(nullptr, timer);
    auto action = std::move(g_box_action);
    g_box_action = nullptr;
    if (action)
        action(*g_box);
}

RECT RectIn(const LWnd& parent, const LWnd& child) {
    RECT rc = child.WindowRect();
    MapWindowPoints(nullptr, parent.GetHandle(), reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

// The manager's remembered rectangle, as the settings file keeps it.
bool StorePlacement(int left, int top, int right, int bottom) {
    CXmlDoc doc;
    const std::wstring xml = L"<MxMiCaption><left>" + std::to_wstring(left) + L"</left><top>" +
                             std::to_wstring(top) + L"</top><right>" + std::to_wstring(right) +
                             L"</right><bottom>" + std::to_wstring(bottom) + L"</bottom></MxMiCaption>";
    return doc.SetDoc(xml) && doc.Save(NormalSetDir() + L"MxMiCaption.xml");
}

std::unique_ptr<MxMiManager> OpenManager() {
    auto manager = std::make_unique<MxMiManager>();
    if (!manager->Create(MxMiManager::kId, L"", WS_EX_LAYERED | WS_EX_TOOLWINDOW, WS_POPUP | WS_VISIBLE, 0, 0,
                         MxMiManager::kWidth, MxMiManager::kHeight, nullptr))
        return nullptr;
    PumpMessages();
    return manager;
}

// The first column of the surface holding a pixel at least half covered.
int InkLeft(const LSurface& s) {
    for (int x = 0; x < s.width(); ++x)
        for (int y = 0; y < s.height(); ++y)
            if ((s.Pixel(x, y) >> 24) >= 0x80)
                return x;
    return -1;
}

} // namespace

TEST(Dpi144, AStoredNoteOpensOneAndAHalfTimesAsLargeAndItsRecordKeepsItsSize) {
    auto note = OpenPreparedNote(L"dpi_note", kNote);
    ASSERT_EQ(kDisplayDpi, note->Dpi());
    RECT r = note->WindowRect();
    EXPECT_EQ(270, Width(r));
    EXPECT_EQ(270, Height(r));
    EXPECT_EQ(270, note->BackBuffer().width());
    // Dragged by 60 x 30 pixels of the display: 40 x 20 in the record, the size unchanged.
    HWND h = note->GetHandle();
    SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, Point(100, 100));
    SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, Point(160, 130));
    SendMessageW(h, WM_LBUTTONUP, 0, Point(160, 130));
    r = note->WindowRect();
    EXPECT_EQ(270, Width(r));
    NoteRect stored;
    ASSERT_TRUE(RecordOf(*note).ReadRect(stored));
    EXPECT_EQ(240, stored.left);
    EXPECT_EQ(170, stored.top);
    EXPECT_EQ(180, stored.Width());
    EXPECT_EQ(180, stored.Height());
    // The grip is 10 x 10 at 96 DPI: 15 x 15 here.
    SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, Point(256, 256));
    EXPECT_TRUE(note->IsResizing());
    SendMessageW(h, WM_LBUTTONUP, 0, Point(256, 256));
}

TEST(Dpi144, ANoteMovedToADisplayOfAnotherDpiTakesTheSuggestedRectangle) {
    auto note = OpenPreparedNote(L"dpi_moved", kNote);
    ASSERT_EQ(kDisplayDpi, note->Dpi());
    const std::wstring png = note->Folder() + L"dpi_source.png";
    ASSERT_TRUE(WriteSolidPng(png, 0xFF3366CC));
    MerlaItemImage* image = note->AddImageItemFrom(png, POINT{30, 30});
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(96, Width(image->WindowRect())); // 64 at 96 DPI
    RECT suggested{400, 300, 625, 525};
    SendMessageW(note->GetHandle(), WM_DPICHANGED, MAKEWPARAM(120, 120),
                 reinterpret_cast<LPARAM>(&suggested));
    PumpMessages();
    const RECT r = note->WindowRect();
    EXPECT_EQ(400, r.left);
    EXPECT_EQ(225, Width(r));
    EXPECT_EQ(225, Height(r));
    EXPECT_EQ(120, note->Dpi());
    EXPECT_EQ(225, note->BackBuffer().width());
    // The picture keeps its size and place in 96-DPI units.
    RECT item = image->WindowRect();
    EXPECT_EQ(80, Width(item));
    EXPECT_EQ(400 + 25, item.left);
    NoteRect stored;
    ASSERT_TRUE(RecordOf(*note).ReadRect(stored));
    EXPECT_EQ(180, stored.Width());
}

TEST(Dpi144, TheNoteMenusItemsAreOneAndAHalfTimesAsTallAndTheirMiddleTakesTheClick) {
    auto note = OpenPreparedNote(L"dpi_menu", kNote);
    ASSERT_EQ(kDisplayDpi, note->Dpi());
    SendMessageW(note->GetHandle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(note->GetHandle()),
                 MAKELPARAM(250, 200));
    PumpMessages();
    auto* menu = dynamic_cast<MerlaMenuNote*>(LWnd::FromId(30200));
    ASSERT_NE(nullptr, menu);
    for (int command : {30210, 30220, 30203})
        EXPECT_EQ(36, Height(menu->ItemOf(command)->WindowRect())) << command;
    // "置顶显示" clicked in its middle by the pointer.
    const RECT item = menu->ItemOf(30203)->WindowRect();
    const POINT middle{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    MouseAt(0, middle);
    MouseAt(MOUSEEVENTF_LEFTDOWN, middle);
    MouseAt(MOUSEEVENTF_LEFTUP, middle);
    EXPECT_TRUE(PumpUntil([&] { return note->IsTopMost(); }, 2000));
    PumpFor(1200); // the closed menu frees itself on its next tick
}

TEST(Dpi144, ABoxDrawsItsTextWithGlyphsOneAndAHalfTimesAsTall) {
    ColorWnd paper(Opaque(0xFFFFFF));
    ASSERT_TRUE(paper.CreateTop(100, 100, 320, 240, true));
    ASSERT_EQ(kDisplayDpi, paper.Dpi());
    LEdit box;
    ASSERT_TRUE(box.CreateEdit(0, paper.GetHandle(), RECT{10, 10, 210, 130}));
    box.SetFont(L"宋体", 13.0f, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    box.SetText(L"国");
    const int drawn = InkHeight(box.RenderContent());
    // The same glyph as a display of 96 DPI shows it.
    LSurface reference(60, 60);
    {
        auto bitmap = reference.MakeBitmap();
        Gdiplus::Graphics g(bitmap.get());
        g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
        Gdiplus::Font font(L"宋体", 13.0f, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
        Gdiplus::SolidBrush brush(Gdiplus::Color(0xFF000000));
        g.DrawString(L"国", 1, &font, Gdiplus::PointF(5, 5), &brush);
    }
    const int at96 = InkHeight(reference);
    ASSERT_GT(at96, 0);
    EXPECT_NEAR(1.5, static_cast<double>(drawn) / at96, 0.15) << drawn << " / " << at96;
    // Moved to a display of 120 DPI, the box makes its glyphs for that one.
    RECT suggested{100, 100, 500, 400};
    SendMessageW(paper.GetHandle(), WM_DPICHANGED, MAKEWPARAM(120, 120),
                 reinterpret_cast<LPARAM>(&suggested));
    const int at120 = InkHeight(box.RenderContent());
    EXPECT_NEAR(1.25, static_cast<double>(at120) / at96, 0.1) << at120 << " / " << at96;
}

// A note's rich text box lays its text out and draws it for the display: glyphs rasterised 1.5 times
// as tall as the same text at 96 DPI, yet the file keeps the point size typed, and a click lands on
// the glyph the display shows there.
TEST(Dpi144, ANotesBoxDrawsItsTextOneAndAHalfTimesAsTallAndSavesItInTheSamePoints) {
    auto note = OpenNote({}, kNote);
    ASSERT_EQ(kDisplayDpi, note->Dpi());
    LRichEditNI* box = note->AddRichItem(POINT{10, 10});
    ASSERT_NE(nullptr, box);
    ASSERT_EQ(kDisplayDpi, box->Dpi());
    TypeInto(*box, L"国国国");
    ASSERT_EQ(L"国国国", box->GetText());
    // The same text in the same font, laid out where nothing scales.
    GlyphDocument reference;
    reference.SetCurrentFont(box->CurrentFont());
    reference.InsertText(L"国国国");
    reference.Paint();
    const LGlyph* first96 = reference.GlyphAt(0);
    const int at96 = InkHeight(reference.Surface(), static_cast<int>(first96->Box().X),
                               static_cast<int>(first96->Box().GetRight()));
    ASSERT_GT(at96, 0);
    auto drawn_height = [&] {
        const LGlyph* first = box->Document().GlyphAt(0);
        const int x = static_cast<int>(first->Box().X) - box->ScrollX();
        return InkHeight(box->RenderContent(), x, x + static_cast<int>(first->Box().Width));
    };
    const int at144 = drawn_height();
    EXPECT_NEAR(1.5, static_cast<double>(at144) / at96, 0.15) << at144 << " / " << at96;

    // Saved, it writes the point size the same text writes at 96 DPI.
    const std::wstring saved144 = note->Folder() + L"at144.rtf", saved96 = note->Folder() + L"at96.rtf";
    ASSERT_TRUE(box->SaveRtf(saved144, {}));
    ASSERT_TRUE(reference.Save(saved96));
    const std::vector<std::string> sizes96 = FontSizesIn(saved96);
    ASSERT_FALSE(sizes96.empty());
    EXPECT_EQ(sizes96, FontSizesIn(saved144));

    // A click a third of the way into the second glyph as the display shows it (the 96-DPI place
    // scaled) puts the caret after the first glyph.
    const LGlyph* second96 = reference.GlyphAt(1);
    const Gdiplus::RectF b = second96->Box();
    const int x = box->Px(static_cast<int>(b.X + b.Width / 3)) - box->ScrollX();
    const int y = box->Px(static_cast<int>(b.Y + b.Height / 2)) - box->ScrollY();
    SendMessageW(box->GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, Point(x, y));
    SendMessageW(box->GetHandle(), WM_LBUTTONUP, 0, Point(x, y));
    PumpMessages();
    EXPECT_EQ(1, box->CaretOffset());
    EXPECT_FALSE(box->HasSelection());

    // Moved to a display of 120 DPI, the box makes its glyphs for that one.
    RECT suggested{100, 100, 400, 400};
    SendMessageW(note->GetHandle(), WM_DPICHANGED, MAKEWPARAM(120, 120),
                 reinterpret_cast<LPARAM>(&suggested));
    PumpMessages();
    ASSERT_EQ(120, box->Dpi());
    const int at120 = drawn_height();
    EXPECT_NEAR(1.25, static_cast<double>(at120) / at96, 0.1) << at120 << " / " << at96;
}

// The work area of the monitor holding the window's middle.
RECT WorkAreaOf(const RECT& window) {
    const POINT middle{(window.left + window.right) / 2, (window.top + window.bottom) / 2};
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    GetMonitorInfoW(MonitorFromPoint(middle, MONITOR_DEFAULTTONEAREST), &mi);
    return mi.rcWork;
}

TEST(Dpi144, TheManagerOpensOneAndAHalfTimesAsLargeAsFarAsTheWorkAreaHoldsIt) {
    DeleteTree(DataDir());
    MxMiManager manager;
    ASSERT_TRUE(manager.Create(MxMiManager::kId, L"", WS_EX_LAYERED | WS_EX_TOOLWINDOW, WS_POPUP | WS_VISIBLE,
                               0, 0, 1024, 732, nullptr));
    PumpMessages();
    const RECT r = manager.WindowRect();
    const RECT work = WorkAreaOf(r);
    // 1536 x 1098 pixels: as wide, but taller than the 1080 pixels of the screen.
    ASSERT_LT(Height(work), 1098);
    EXPECT_EQ(1536, Width(r));
    EXPECT_EQ(Height(work), Height(r));
    EXPECT_EQ(work.top, r.top);
    EXPECT_GE(r.left, work.left);
    EXPECT_LE(r.right, work.right);
}

TEST(Dpi144, ABoxKeepsItsMarginsBarsAndCaretInUnitsWhenResized) {
    ColorWnd paper(Opaque(0xFFFFFF));
    ASSERT_TRUE(paper.CreateTop(100, 100, 320, 240, true));
    LEdit box;
    ASSERT_TRUE(box.CreateEdit(0, paper.GetHandle(), RECT{10, 10, 210, 130}));
    std::wstring text;
    for (int i = 0; i < 60; ++i)
        text += L"line " + std::to_wstring(i) + L"\n";
    box.SetText(text);
    box.SetSelection(0, 0);
    box.SetFocusWnd();
    PumpMessages();
    // The text starts 7 units in: 10.5 pixels, rounded; its ink where the caret stands.
    EXPECT_EQ(11, box.CaretRect(0).left);
    const int ink = InkLeft(box.RenderContent());
    EXPECT_GE(ink, 11);
    EXPECT_LE(ink, 13);
    ASSERT_NE(nullptr, box.CaretWindow());
    const RECT caret = box.CaretWindow()->ScreenRect();
    EXPECT_EQ(3, caret.right - caret.left); // 2 units
    // Made larger by the user: the bar along the right edge stays 4 units thick.
    MoveWindow(box.GetHandle(), 15, 15, 360, 240, TRUE);
    PumpMessages();
    ASSERT_TRUE(box.VerticalBar().IsShown());
    const RECT bar = RectIn(box, box.VerticalBar());
    EXPECT_EQ(6, Width(bar));
    EXPECT_EQ(360, bar.right);
    EXPECT_EQ(240, Height(bar));
}

TEST(Dpi144, ASlidersTrackKeepsItsMarginsInUnits) {
    ColorWnd top;
    ASSERT_TRUE(top.CreateTop(0, 0, 300, 100));
    LWndSlider slider;
    ASSERT_TRUE(slider.Create(0, L"", 0, WS_CHILD | WS_VISIBLE, 0, 0, 220, 30, top.GetHandle()));
    // 330 x 45 pixels; the track 10 units from either end and 5 from the sides.
    const RECT track = slider.GetTrackRect();
    EXPECT_EQ(15, track.left);
    EXPECT_EQ(315, track.right);
    EXPECT_EQ(8, track.top);
    EXPECT_EQ(37, track.bottom);
    // A press a tenth along the track takes a tenth of the range.
    SendMessageW(slider.GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, Point(45, 22));
    SendMessageW(slider.GetHandle(), WM_LBUTTONUP, 0, Point(45, 22));
    EXPECT_EQ(10, slider.GetValue());
}

TEST(Dpi144, AMessageBoxIsOneAndAHalfTimesAsLargeWithItsButtonsInside) {
    MerlaMessageBox box(kMbOk | kMbNoMoreShow, L"Velin", L"笔记已隐藏。", 120);
    RECT client{}, ok{}, check{}, close{};
    g_box = &box;
    g_box_action = [&](MerlaMessageBox& b) {
        client = b.ClientRect();
        ok = RectIn(b, *b.ButtonOf(kMbOk));
        check = RectIn(b, b.CheckButton());
        close = RectIn(b, b.CloseButton());
        b.Close();
    };
    SetTimer(nullptr, 0, 20, RunBoxAction);
    box.DoModal(0, nullptr);
    g_box = nullptr;
    // 306 x 126 units.
    EXPECT_EQ(459, client.right);
    EXPECT_EQ(189, client.bottom);
    // "确定" is 48 x 23 units, 20 from the right and 10 from the bottom.
    EXPECT_EQ(72, Width(ok));
    EXPECT_EQ(35, Height(ok));
    EXPECT_EQ(client.right - 30, ok.right);
    EXPECT_NEAR(client.bottom - 15, ok.bottom, 1); // units rounded apart: 139.5 + 34.5
    EXPECT_EQ(ok.left, check.right);
    EXPECT_EQ(120, Width(check));
    // The close button: 24 units square, 3 from the top right corner (4.5 pixels).
    EXPECT_EQ(36, Width(close));
    EXPECT_NEAR(client.right - 5, close.right, 1);
}

TEST(Dpi144, AListsRowsAreOneAndAHalfTimesAsTallAndAClickTakesTheRowUnderIt) {
    ColorWnd top;
    ASSERT_TRUE(top.CreateTop(0, 0, 300, 200));
    MerlaListBox list;
    ASSERT_TRUE(list.Create(0, L"", 0, WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, top.GetHandle()));
    for (const wchar_t* text : {L"一", L"二", L"三", L"四", L"五"})
        list.AddItem(text);
    // 19 units a row: 28.5 pixels, rounded.
    const RECT second = list.Rows()[1].rect;
    EXPECT_EQ(29, Height(second));
    EXPECT_EQ(29, second.top);
    // Five rows fit the view of 150 pixels: nothing to scroll.
    EXPECT_FALSE(list.VerticalBar().IsScrollable());
    SendMessageW(list.GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, Point(40, 100));
    SendMessageW(list.GetHandle(), WM_LBUTTONUP, 0, Point(40, 100));
    EXPECT_EQ(3, list.GetSelectedIndex()); // rows 87 to 116
}

TEST(Dpi144, TheManagersPlacementIsKeptAndCheckedInUnits) {
    DeleteTree(DataDir());
    // The screen is 1920 x 1080 pixels: 1280 x 720 in 96-DPI units.
    ASSERT_TRUE(StorePlacement(1400, 100, 1700, 500));
    RECT stored{};
    EXPECT_FALSE(MxMiManager::ReadPlacement(stored));
    ASSERT_TRUE(StorePlacement(100, 60, 700, 460));
    ASSERT_TRUE(MxMiManager::ReadPlacement(stored));
    auto manager = OpenManager();
    ASSERT_NE(nullptr, manager);
    ASSERT_EQ(kDisplayDpi, manager->Dpi());
    const RECT r = manager->WindowRect();
    EXPECT_EQ(150, r.left);
    EXPECT_EQ(90, r.top);
    EXPECT_EQ(900, Width(r));
    EXPECT_EQ(600, Height(r));
}

TEST(Dpi144, AStoredManagerPlacementTooLargeForTheScreenIsShrunkOntoItAndKeptInUnits) {
    DeleteTree(DataDir());
    // 1350 x 1125 pixels here, from 600, 150: too tall for the screen and running off its right.
    ASSERT_TRUE(StorePlacement(400, 100, 1300, 850));
    auto manager = OpenManager();
    ASSERT_NE(nullptr, manager);
    const RECT r = manager->WindowRect();
    const RECT work = WorkAreaOf(r);
    ASSERT_LT(Height(work), 1125);
    EXPECT_EQ(1350, Width(r));
    EXPECT_EQ(Height(work), Height(r));
    EXPECT_EQ(work.right, r.right);
    EXPECT_EQ(work.top, r.top);
    // Opening wrote nothing over the placement.
    RECT stored{};
    ASSERT_TRUE(MxMiManager::ReadPlacement(stored));
    EXPECT_EQ(400, stored.left);
    EXPECT_EQ(850, stored.bottom);
}

TEST(Dpi144, TheSettingsPagesMailHintStaysOnOneLineInsideItsLabel) {
    DeleteTree(DataDir());
    auto manager = OpenManager();
    ASSERT_NE(nullptr, manager);
    manager->ShowPage(MxMiManager::kSettingsButtonId);
    PumpMessages();
    HWND hint = FindWindowExW(manager->SettingsPage().GetHandle(), nullptr, nullptr,
                              L"请确定邮箱已经开启了 smtp 和 pop3 服务！");
    ASSERT_NE(nullptr, hint);
    LWnd* label = LWnd::FromHandle(hint);
    ASSERT_NE(nullptr, label);
    const LSurface s = label->RenderContent();
    ASSERT_TRUE(s);
    // Wrapped into two lines, the text would run over the label's top and bottom.
    const uint32_t paper = s.Pixel(s.width() - 1, s.height() - 1);
    int first = -1, last = -1;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (s.Pixel(x, y) != paper) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    EXPECT_GT(first, 0);
    EXPECT_LT(last, s.height() - 1);
}

TEST(Dpi144, AClickOnTheMiddleOfAColourSwatchPicksItsColourUnderItsCaptionBand) {
    DeleteTree(DataDir());
    ColorWnd top(0xFFFFFFFF);
    ASSERT_TRUE(top.CreateTop(0, 0, 240, 220));
    MerlaColorSel grid;
    ASSERT_TRUE(grid.Create(0, L"", 0, WS_CHILD | WS_VISIBLE, 3, 3, 229, 211, top.GetHandle()));
    ASSERT_EQ(kDisplayDpi, grid.Dpi());
    // The sixth standard colour lies at 117..132 x 188..203 in units: its middle is (187, 293) here.
    const LSurface s = grid.RenderContent();
    EXPECT_EQ(0xFF00B050u, s.Pixel(187, 293));
    ClickAt(grid, 187, 293);
    EXPECT_EQ(0xFF00B050u, grid.GetCurrentColor());
    EXPECT_EQ(0xFF00B050u, grid.RecentColors().front().color);
    // The gap between the first two theme colours (units 22..29) is no swatch.
    ClickAt(grid, 38, 97);
    EXPECT_EQ(0xFF00B050u, grid.GetCurrentColor());
    // The caption band above the theme colours spans units 33..53: pixels 50..79.
    EXPECT_EQ(0xFFF0F2F5u, s.Pixel(1, 52));
    EXPECT_EQ(0xFFF0F2F5u, s.Pixel(1, 78));
}

TEST(Dpi144, TheManagersCardsAndGroupRowsAreOneAndAHalfTimesAsLargeAndTheirMiddleTakesTheClick) {
    DeleteTree(DataDir());
    PrepareNote(L"dpi_card", kNote);
    auto manager = OpenManager();
    ASSERT_NE(nullptr, manager);
    MxMiNote& page = manager->NotesPage();
    // Rows of 36 at 96 DPI are 54 here: the middle of the second row is at 81.
    ClickAt(page.GroupListCtl(), 40, 81);
    PumpMessages();
    EXPECT_EQ(1, page.Groups().Selected());
    ClickAt(page.GroupListCtl(), 40, 27);
    PumpMessages();
    ASSERT_EQ(0, page.Groups().Selected());
    const auto& cards = page.Cards().Cards();
    size_t index = cards.size();
    for (size_t i = 0; i < cards.size(); ++i)
        if (cards[i].note.name == L"dpi_card")
            index = i;
    ASSERT_LT(index, cards.size());
    const RECT card = page.Cards().CardClientRect(index);
    EXPECT_EQ(270, Width(card)); // the note is 180 x 180
    EXPECT_EQ(270, Height(card));
    ClickAt(page.Cards(), (card.left + card.right) / 2, (card.top + card.bottom) / 2);
    PumpMessages();
    EXPECT_EQ(1u, page.Cards().SelectedNames().count(L"dpi_card"));
    manager.reset();
    PumpMessages();
}

TEST(Dpi144, APageButtonDrawsThePicturesOneAndAHalfRendering) {
    DeleteTree(DataDir());
    auto manager = OpenManager();
    ASSERT_NE(nullptr, manager);
    MxMiBt& button = manager->PageButton(MxMiManager::kTemplatesButtonId);
    const std::wstring larger = ResDir() + L"templatenormal@1.5x.png";
    ASSERT_TRUE(FileExists(larger));
    // The 32 x 32 picture 12 from the top at 96 DPI: 48 x 48 at 18 here, from the larger file.
    const LSurface drawn = button.RenderContent();
    ASSERT_TRUE(drawn);
    const int left = (drawn.width() - 48) / 2, top = 18;
    auto differing = [&](const std::wstring& file) {
        LSurface expected = button.LWnd::RenderContent();
        if (!expected || !DrawPictureFile(file, expected, left, top, 48, 48))
            return -1;
        int count = 0;
        for (int y = top; y < top + 48; ++y)
            for (int x = left; x < left + 48; ++x)
                count += expected.Pixel(x, y) != drawn.Pixel(x, y) ? 1 : 0;
        return count;
    };
    EXPECT_EQ(0, differing(larger));
    EXPECT_GT(differing(ResDir() + L"templatenormal.png"), 0);
    manager.reset();
    PumpMessages();
}

TEST(Dpi144, TheReminderEditorAndItsLabelsAndDropDownAreOneAndAHalfTimesAsLarge) {
    const std::wstring folder = NoteFolder(L"dpi_reminder");
    auto dialog = std::make_unique<MerlaPrompt>(folder);
    ASSERT_TRUE(dialog->Create(MerlaPrompt::kId, L"", WS_EX_LAYERED, WS_POPUP | WS_VISIBLE, 0, 0,
                               dialog->WindowWidth(), dialog->WindowHeight(), nullptr));
    PumpMessages();
    ASSERT_EQ(kDisplayDpi, dialog->Dpi());
    const RECT r = dialog->WindowRect();
    EXPECT_EQ(dialog->WindowWidth() * 3 / 2, Width(r));
    EXPECT_EQ(dialog->WindowHeight() * 3 / 2, Height(r));
    // A label: its chip at least 22 high at 96 DPI, 33 here.
    ClickAt(dialog->Palette().LabelButton(MerlaAddPrompt::kWed), 3, 11);
    PumpMessages();
    MerlaListMPL& list = dialog->ShownPanel().List();
    ASSERT_EQ(1u, list.Cards().size());
    ASSERT_FALSE(list.Cards()[0].chips.empty());
    const RECT chip = list.ToClient(list.Cards()[0].chips[0].rect);
    EXPECT_GE(Height(chip), 33);
    // Its "x" square taken in the middle removes it.
    const RECT box = list.ChipDeleteBox(list.Cards()[0].chips[0]);
    ClickAt(list, (box.left + box.right) / 2, (box.top + box.bottom) / 2);
    PumpMessages();
    ASSERT_EQ(1u, list.Cards().size());
    EXPECT_TRUE(list.Cards()[0].chips.empty());
    // The hour's list drops down 164 high at 96 DPI: 246 here.
    MerlaBtLB& hour = dialog->Palette().ValueButton(MerlaAddPrompt::kHour);
    SendMessageW(dialog->Palette().GetHandle(), MerlaBtLB::kArrowClicked, hour.GetId(), 0);
    PumpMessages();
    MerlaListBoxAP& drop = dialog->Palette().DropDown();
    ASSERT_TRUE(drop.IsOpen());
    EXPECT_EQ(246, Height(drop.WindowRect()));
    EXPECT_EQ(Width(hour.WindowRect()), Width(drop.WindowRect()));
    drop.ClosePopup();
    DestroyWindow(dialog->GetHandle());
    dialog.reset();
    PumpMessages();
}
