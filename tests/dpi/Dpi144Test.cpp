// At 144 DPI: windows are 1.5 times their 96-DPI size, records keep 96-DPI units, text is drawn for
// the display, and a window moved to a display of another DPI takes the size the system suggests.
// Runs in a Wine prefix whose display has 144 DPI.
#include "tests/note/NoteTestSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"

#include "manager/MxMiManager.h"
#include "note/MerlaItem.h"
#include "note/MerlaItemImage.h"
#include "note/MerlaMenuNote.h"
#include "toolkit/LEdit.h"

#include <gdiplus.h>
#include <gtest/gtest.h>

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
