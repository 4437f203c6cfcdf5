// At 144 DPI: windows are 1.5 times their 96-DPI size, records keep 96-DPI units, text is drawn for
// the display, and a window moved to a display of another DPI takes the size the system suggests.
// Runs in a Wine prefix whose display has 144 DPI.
#include "tests/note/NoteTestSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"

#include "manager/MxMiManager.h"
#include "note/MerlaItem.h"
#include "note/MerlaItemImage.h"
#include "note/MerlaMenuNote.h"
#include "toolkit/LCaret.h"
#include "toolkit/LEdit.h"
#include "toolkit/MerlaList.h"
#include "toolkit/LWndSlider.h"
#include "toolkit/MerlaMessageBox.h"

#include <gdiplus.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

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

// Rows of the surface holding a pixel at least half covered.
int InkHeight(const LSurface& s) {
    int first = -1, last = -1;
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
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

TEST(Dpi144, TheManagerOpensOneAndAHalfTimesAsLarge) {
    MxMiManager manager;
    ASSERT_TRUE(manager.Create(MxMiManager::kId, L"", WS_EX_LAYERED | WS_EX_TOOLWINDOW, WS_POPUP | WS_VISIBLE,
                               0, 0, 1024, 732, nullptr));
    PumpMessages();
    const RECT r = manager.WindowRect();
    EXPECT_EQ(1536, Width(r));
    EXPECT_EQ(1098, Height(r));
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
    // The text starts 7 units in: 10.5 pixels, rounded.
    EXPECT_EQ(11, box.CaretRect(0).left);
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
