// Buttons, labels, the caption frame, lists and the opacity slider, driven by their messages and
// checked on the pictures they render.
#include "tests/toolkit/ToolkitTestSupport.h"

#include "base/AppPaths.h"
#include "base/DirUtils.h"
#include "toolkit/MerlaBt.h"
#include "toolkit/MerlaCaption.h"
#include "toolkit/MerlaLabel.h"
#include "toolkit/MerlaList.h"
#include "toolkit/MerlaMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Packs a client point into the lParam form that mouse messages carry; each coordinate is cast to
// WORD, so a negative value would wrap to a large one.
LPARAM Point(int x, int y) {
    return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

// Sends a press and a release at the same point, one after the other and synchronously, so the
// control has handled the whole click by the time this returns.
void Click(LWnd& w, int x, int y) {
    SendMessageW(w.GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, Point(x, y));
    SendMessageW(w.GetHandle(), WM_LBUTTONUP, 0, Point(x, y));
}

// Counts the pixels with a nonzero alpha byte in the half-open rectangle from (x0, y0) up to but
// not including (x1, y1). The tests use it as a measure of how much was drawn in a region.
int Covered(const LSurface& s, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += (s.Pixel(x, y) >> 24) != 0;
    return n;
}

// Records application messages sent or posted to it.
class Receiver : public ColorWnd {
public:
    // Records messages numbered from 10000 up to but not including 60000. Those for which
    // LNotify::ReachesOnNotify holds are not recorded here, because the OnNotify override records
    // what reaches it. Every message still goes on to ColorWnd.
    LRESULT WindowProc(UINT message, WPARAM wp, LPARAM lp) override {
        if (message >= 10000 && message < 60000 && !LNotify::ReachesOnNotify(message))
            got.push_back({message, wp, lp});
        return ColorWnd::WindowProc(message, wp, lp);
    }
    // Records every message it is given. It answers 7 to LNotify::kCommand and 0 to anything else.
    LRESULT OnNotify(UINT message, WPARAM wp, LPARAM lp) override {
        got.push_back({message, wp, lp});
        return message == LNotify::kCommand ? 7 : 0;
    }
    struct Msg {
        UINT message;
        WPARAM wp;
        LPARAM lp;
    };
    std::vector<Msg> got;
    // Returns copies of the recorded messages with the given number, in the order they arrived.
    std::vector<Msg> Of(UINT message) const {
        std::vector<Msg> out;
        for (const Msg& m : got)
            if (m.message == message)
                out.push_back(m);
        return out;
    }
};

struct ListFixture {
    ColorWnd top{0xFFFFFFFF};
    MerlaListBox list;
    // The list sits at (10, 10) in a 200 by 200 white top window. It is 120 wide, and h gives its
    // height (100 unless given). The list tests work out scroll ranges from that height.
    ListFixture(int h = 100) {
        EXPECT_TRUE(top.CreateTop(0, 0, 200, 200));
        EXPECT_TRUE(list.Create(0, L"", 0, WS_CHILD | WS_VISIBLE, 10, 10, 120, h, top.GetHandle()));
    }
};

} // namespace

TEST(MerlaBt, HighlightOnlyWhileHoveredPressedOrSelectedToggle) {
    ColorWnd top;
    ASSERT_TRUE(top.CreateTop(0, 0, 100, 50));
    MerlaBt bt(L"", L"确定");
    ASSERT_TRUE(bt.Create(20005, L"", 0, WS_CHILD | WS_VISIBLE, 0, 0, 48, 23, top.GetHandle()));
    wchar_t text[16] = {};
    GetWindowTextW(bt.GetHandle(), text, 16);
    EXPECT_STREQ(text, L"确定");
    // With the pointer away, the corner pixel is fully transparent. While hovered it takes the
    // theme colour, and a leave clears it again.
    EXPECT_EQ(bt.RenderContent().Pixel(0, 0), 0u);
    SendMessageW(bt.GetHandle(), WM_MOUSEHOVER, 0, Point(5, 5));
    EXPECT_EQ(bt.RenderContent().Pixel(0, 0), kThemeColor);
    SendMessageW(bt.GetHandle(), WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(bt.RenderContent().Pixel(0, 0), 0u);
    // The text lies in the middle.
    LSurface s = bt.RenderContent();
    // The button is 48 by 23. At least 21 inked pixels between x 10 and 38 and between y 3 and 20
    // show that the text is drawn around the centre.
    EXPECT_GT(Covered(s, 10, 3, 38, 20), 20);

    EXPECT_FALSE(bt.IsSelected());
    bt.SetSelected(true);
    // On a button that is not a toggle, SetSelected does not make IsSelected report true. It still
    // draws the theme highlight, as the next check shows.
    EXPECT_FALSE(bt.IsSelected()); // not a toggle
    EXPECT_EQ(bt.RenderContent().Pixel(0, 0), kThemeColor);
    bt.SetSelected(false);
    bt.SetToggle(true);
    // Once the button is a toggle, each full click flips the selection: the first click sets it
    // and the second clears it.
    Click(bt, 5, 5);
    EXPECT_TRUE(bt.IsSelected());
    Click(bt, 5, 5);
    EXPECT_FALSE(bt.IsSelected());
}

TEST(MerlaBt, PictureIsScaledToTheTextHeightAndLaidOutByLayout) {
    ColorWnd top;
    ASSERT_TRUE(top.CreateTop(0, 0, 200, 50));
    MerlaBt centred(L"Merla.png", L"便签");
    ASSERT_TRUE(centred.Create(0, L"", 0, WS_CHILD | WS_VISIBLE, 0, 0, 120, 24, top.GetHandle()));
    centred.RenderContent();
    const RECT pc = centred.GetPictureRect();
    const int side = pc.right - pc.left;
    // The button is 24 high. The picture's side falls strictly between 8 and 24, so it is scaled
    // to the text height and not to the button.
    EXPECT_EQ(side, pc.bottom - pc.top); // a square picture stays square
    EXPECT_GT(side, 8);
    EXPECT_LT(side, 24);
    // With the default layout, the picture and the text are centred as one block in the 120-wide
    // button. That puts the picture's left edge past x 20.
    EXPECT_GT(pc.left, 20); // centred together with the text
    MerlaBt text_first(L"Merla.png", L"便签");
    text_first.SetLayout(MerlaBt::kLayoutTextFirst);
    ASSERT_TRUE(text_first.Create(0, L"", 0, WS_CHILD | WS_VISIBLE, 0, 0, 120, 24, top.GetHandle()));
    text_first.RenderContent();
    // With kLayoutTextFirst, the picture follows the text, so its left edge lies between 15 and
    // 40.
    EXPECT_GT(text_first.GetPictureRect().left, 15); // after the text
    EXPECT_LT(text_first.GetPictureRect().left, 40);
    MerlaBt missing(L"missing.png", L"");
    ASSERT_TRUE(missing.Create(0, L"", 0, WS_CHILD | WS_VISIBLE, 0, 0, 24, 24, top.GetHandle()));
    LSurface s = missing.RenderContent();
    // A picture file that does not exist, combined with empty text, leaves the whole 24 by 24
    // surface transparent.
    EXPECT_EQ(Covered(s, 0, 0, 24, 24), 0);
}

TEST(MerlaBtCheck, TickPictureOnlyWhenChecked) {
    ColorWnd top;
    ASSERT_TRUE(top.CreateTop(0, 0, 100, 50));
    MerlaBtCheck check(L"check.png");
    check.SetLayout(0);
    ASSERT_TRUE(check.Create(0, L"不再提示", 0, WS_CHILD | WS_VISIBLE, 0, 0, 80, 23, top.GetHandle()));
    LSurface off = check.RenderContent();
    const RECT box = check.GetPictureRect();
    ASSERT_GT(box.right - box.left, 4);
    // With layout 0, the box's top-left pixel carries the theme colour as an outline, whether or
    // not the box is checked.
    EXPECT_EQ(off.Pixel(box.left, box.top), kThemeColor); // the outline
    const int inside_off = Covered(off, box.left + 2, box.top + 2, box.right - 2, box.bottom - 2);
    check.SetChecked(true);
    LSurface on = check.RenderContent();
    // Checking the box adds the tick inside it, two pixels in from the outline. That must ink more
    // than 3 pixels beyond the unchecked count.
    EXPECT_GT(Covered(on, box.left + 2, box.top + 2, box.right - 2, box.bottom - 2), inside_off + 3);
    EXPECT_GT(Covered(on, box.right + 4, 2, 80, 21), 20); // the text right of the box
}

TEST(MerlaLabel, DrawsItsWindowTextInItsColour) {
    ColorWnd top;
    ASSERT_TRUE(top.CreateTop(0, 0, 200, 50));
    MerlaLabel label;
    label.SetColor(0xFFFB5A45);
    ASSERT_TRUE(label.Create(0, L"提醒", 0, WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, top.GetHandle()));
    LSurface s = label.RenderContent();
    EXPECT_GT(Covered(s, 0, 0, 30, 20), 20);
    // The text starts at the left edge, so the right half of the 100-wide label stays empty.
    EXPECT_EQ(Covered(s, 50, 0, 100, 20), 0); // near alignment
    bool reddish = false;
    // Searches the first 30 columns for any pixel whose red byte is over 150 and whose blue byte
    // is under 120, which fits the colour 0xFFFB5A45 (red 0xFB, blue 0x45). One such glyph pixel
    // is enough.
    for (int y = 0; y < 20 && !reddish; ++y)
        for (int x = 0; x < 30; ++x) {
            const uint32_t p = s.Pixel(x, y);
            reddish = reddish || (((p >> 16) & 0xFF) > 150 && (p & 0xFF) < 120);
        }
    EXPECT_TRUE(reddish);
}

TEST(MerlaCaption, FrameHasShadowWhitePanelAndThemeLine) {
    MerlaCaption caption(200, 100);
    caption.SetTitle(L"标题");
    ASSERT_TRUE(caption.Create(0, L"", WS_EX_LAYERED | WS_EX_TOOLWINDOW, WS_POPUP, 50, 50, 10, 10, nullptr));
    const RECT rc = caption.ClientRect();
    // The caption is asked for 200 by 100 of content. Its client area is 206 by 106 whatever size
    // Create was given, because the frame adds 6 pixels to each dimension.
    EXPECT_EQ(rc.right, 206);
    EXPECT_EQ(rc.bottom, 106);
    LSurface s = caption.RenderContent();
    const int m = MerlaCaption::kMargin;
    // The theme line runs along the top edge of the panel, kMargin pixels down. Below the caption,
    // at y 80, the panel is opaque white.
    EXPECT_EQ(s.Pixel(100, m), kThemeColor);
    EXPECT_EQ(s.Pixel(100, 80), 0xFFFFFFFFu);
    // At x 1, inside the margin, the shadow is partly transparent: its alpha is above 0 and below
    // 255.
    EXPECT_GT(s.Pixel(1, 50) >> 24, 0u);
    EXPECT_LT(s.Pixel(1, 50) >> 24, 255u);
    EXPECT_GT(Covered(s, m + 7, m + 1, m + 40, m + caption.CaptionHeight()), 20); // the title
    // The close button sits at the top right.
    const RECT close = caption.CloseButton().WindowRect();
    RECT wr = caption.WindowRect();
    // The close button's right and top edges sit kMargin inside the frame's window rectangle.
    EXPECT_EQ(close.right, wr.right - m);
    EXPECT_EQ(close.top, wr.top + m);
}

TEST(MerlaCaption, PressInTheCaptionMovesAndBelowItDoesNot) {
    MerlaCaption caption(200, 100);
    ASSERT_TRUE(caption.Create(0, L"", WS_EX_LAYERED | WS_EX_TOOLWINDOW, WS_POPUP | WS_VISIBLE, 50, 50, 206,
                               106, nullptr));
    // A press at y 8 falls in the caption strip, so it starts a move.
    SendMessageW(caption.GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, Point(60, 8));
    EXPECT_TRUE(caption.IsMoving());
    SendMessageW(caption.GetHandle(), WM_MOUSEMOVE, MK_LBUTTON, Point(90, 30));
    EXPECT_TRUE(LWndMoveResize::MoveFrameVisible());
    // The pointer went from (60, 8) to (90, 30), a move of (30, 22). The release lets go of the
    // outline frame and applies that offset, taking the window from (50, 50) to (80, 72).
    SendMessageW(caption.GetHandle(), WM_LBUTTONUP, 0, Point(90, 30));
    EXPECT_FALSE(caption.IsMoving());
    EXPECT_FALSE(LWndMoveResize::MoveFrameVisible());
    const RECT wr = caption.WindowRect();
    EXPECT_EQ(wr.left, 80);
    EXPECT_EQ(wr.top, 72);
    // A press at y 70 falls in the panel below the caption, so it neither moves nor resizes the
    // frame.
    SendMessageW(caption.GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, Point(60, 70));
    EXPECT_FALSE(caption.IsMoving());
    EXPECT_FALSE(caption.IsResizing());
    SendMessageW(caption.GetHandle(), WM_LBUTTONUP, 0, Point(60, 70));
    // The close button destroys a modeless frame.
    Click(caption.CloseButton(), 5, 5);
    // The caption was created without a parent, and clicking its close button destroys its window.
    EXPECT_FALSE(IsWindow(caption.GetHandle()));
}

TEST(MerlaListBox, RowsFitWithoutBarAndOverflowShowsIt) {
    ListFixture f;
    for (const wchar_t* t : {L"一", L"二", L"三"})
        f.list.AddItem(t);
    ASSERT_EQ(f.list.GetItemCount(), 3);
    // Rows are 19 pixels high from the list's top, so row 2 spans 2 × 19 = 38 to 38 + 19 = 57.
    EXPECT_EQ(f.list.Rows()[2].rect.top, 38);
    EXPECT_EQ(f.list.Rows()[2].rect.bottom, 57);
    // The rows end 7 pixels short of the list's 120-pixel width.
    EXPECT_EQ(f.list.Rows()[0].rect.right, 120 - 7);
    MerlaScrollBar& bar = f.list.VerticalBar();
    // Three rows reach only 57 of the 100 pixels, so the bar cannot scroll and draws nothing in
    // its 9 by 100 surface.
    EXPECT_FALSE(bar.IsScrollable());
    EXPECT_EQ(Covered(bar.RenderContent(), 0, 0, 9, 100), 0);
    for (int i = 0; i < 4; ++i)
        f.list.AddItem(L"更多");
    // Seven rows take 7 × 19 = 133 pixels, more than 100, so the bar becomes scrollable and is
    // shown.
    EXPECT_TRUE(bar.IsScrollable());
    EXPECT_TRUE(bar.IsShown());
    LSurface thumb = bar.RenderContent();
    // At scroll position 0, the thumb covers the top of the bar and leaves its bottom empty.
    EXPECT_EQ(thumb.Pixel(4, 2), kThemeColor);
    EXPECT_EQ(thumb.Pixel(4, 98), 0u);
    // The list draws itself white with a theme border and its rows.
    LSurface s = f.list.RenderContent();
    // Theme-coloured pixels at x 0 and at y 99 show the border on the left and bottom edges.
    EXPECT_EQ(s.Pixel(0, 50), kThemeColor);
    EXPECT_EQ(s.Pixel(60, 99), kThemeColor);
    int inked = 0;
    // Counts the non-white pixels inside the first row, one pixel in from the border, to find the
    // row's text.
    for (int y = 1; y < 18; ++y)
        for (int x = 1; x < 30; ++x)
            inked += s.Pixel(x, y) != 0xFFFFFFFFu;
    EXPECT_GT(inked, 10); // the first row's text
}

TEST(MerlaListBox, EnsureItemVisibleScrollsTheLastRowToTheBottom) {
    ListFixture f;
    for (int i = 0; i < 10; ++i)
        f.list.AddItem(L"行" + std::to_wstring(i));
    f.list.EnsureItemVisible(9);
    // Ten rows take 190 pixels in a 100-high view. Bringing the last row fully into view scrolls
    // by the most possible, 190 − 100 = 90.
    EXPECT_EQ(f.list.GetVerticalPos(), 190 - 100);
    f.list.EnsureItemVisible(0);
    EXPECT_EQ(f.list.GetVerticalPos(), 0);
    // An index past the end is ignored, and the position stays where it was.
    f.list.EnsureItemVisible(42); // no such row
    EXPECT_EQ(f.list.GetVerticalPos(), 0);
    // The wheel moves by the system's lines of 19-pixel rows and stops at the end.
    UINT lines = 0;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
    // A wheel delta of −120 is one notch down. It scrolls lines × 19 pixels, clamped to the end at
    // 90. Two notches up from there land at 0, however far the first notch went.
    f.list.OnMouseWheel(0, -120, 0, 0);
    EXPECT_EQ(f.list.GetVerticalPos(), std::min(static_cast<int>(lines) * 19, 190 - 100));
    f.list.OnMouseWheel(0, 120, 0, 0);
    f.list.OnMouseWheel(0, 120, 0, 0);
    EXPECT_EQ(f.list.GetVerticalPos(), 0);
    // A list that fits does not scroll at all.
    ListFixture small;
    small.list.AddItem(L"a");
    small.list.EnsureItemVisible(0);
    // One 19-pixel row fits in the 100-pixel view, so neither EnsureItemVisible nor the wheel
    // moves it from 0.
    small.list.OnMouseWheel(0, -120, 0, 0);
    EXPECT_EQ(small.list.GetVerticalPos(), 0);
}

TEST(MerlaListBox, InsertAtZeroMovesEveryRowDown) {
    ListFixture f;
    f.list.AddItem(L"b");
    f.list.AddItem(L"c");
    // The second argument inserts at that index. Every row at or after it is moved down one
    // 19-pixel place, so the tops stay 0, 19, 38.
    f.list.AddItem(L"a", 0);
    ASSERT_EQ(f.list.GetItemCount(), 3);
    EXPECT_EQ(f.list.Rows()[0].text, L"a");
    EXPECT_EQ(f.list.Rows()[0].rect.top, 0);
    EXPECT_EQ(f.list.Rows()[1].rect.top, 19);
    EXPECT_EQ(f.list.Rows()[2].rect.top, 38);
    f.list.AddItem(L"x", 1);
    EXPECT_EQ(f.list.Rows()[1].text, L"x");
    // Inserting at index 1 pushes "c" down to index 3, whose top is 3 × 19 = 57.
    EXPECT_EQ(f.list.Rows()[3].rect.top, 57);
}

TEST(MerlaListBox, RemovingByIndexOrTextIgnoringCase) {
    ListFixture f;
    for (const wchar_t* t : {L"one", L"abc", L"two"})
        f.list.AddItem(t);
    // Out-of-range indexes on either side, 3 and −1, remove nothing.
    f.list.RemoveItem(3);
    f.list.RemoveItem(-1);
    EXPECT_EQ(f.list.GetItemCount(), 3);
    // The match ignores case, so "ABC" removes "abc". The rows after it are laid out again, which
    // puts "two" at 1 × 19 = 19.
    f.list.RemoveItemByText(L"ABC");
    ASSERT_EQ(f.list.GetItemCount(), 2);
    EXPECT_EQ(f.list.Rows()[1].text, L"two");
    EXPECT_EQ(f.list.Rows()[1].rect.top, 19);
    f.list.RemoveItemByText(L"nothing");
    EXPECT_EQ(f.list.GetItemCount(), 2);
    f.list.RemoveItem(0);
    EXPECT_EQ(f.list.Rows()[0].rect.top, 0);
}

TEST(MerlaListBox, HoverAndClickPickTheRowUnderThePointOnly) {
    ListFixture f;
    f.list.AddItem(L"a");
    f.list.AddItem(L"b");
    // The list is 100 high. y 25 lies in row 1, which spans 19 to 38, so that row becomes the
    // hover row.
    SendMessageW(f.list.GetHandle(), WM_MOUSEHOVER, 0, Point(20, 25));
    EXPECT_EQ(f.list.GetHoverIndex(), 1);
    // y 80 lies below both rows, so the hover index keeps its last value and is not cleared.
    SendMessageW(f.list.GetHandle(), WM_MOUSEHOVER, 0, Point(20, 80));
    EXPECT_EQ(f.list.GetHoverIndex(), 1);
    Click(f.list, 20, 5);
    EXPECT_EQ(f.list.GetSelectedIndex(), 0);
    // A click below the last row leaves the selection unchanged.
    Click(f.list, 20, 90);
    EXPECT_EQ(f.list.GetSelectedIndex(), 0);
    // Removing the selected row clears the selection to −1. The hover index on the row after it
    // moves down with that row, from 1 to 0.
    f.list.RemoveItem(0);
    EXPECT_EQ(f.list.GetSelectedIndex(), -1);
    EXPECT_EQ(f.list.GetHoverIndex(), 0);
}

TEST(MerlaListImage, LoadsOnlyPicturesInRowsAndReportsClicks) {
    // Five copies of one picture, a 1.5x rendering of picture 0 and a text file go into a folder
    // next to the executable. Only the five plain pictures should become cells.
    const std::wstring folder = ExeDir() + L"pics\\";
    ASSERT_TRUE(EnsureFolder(folder));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(CopyFileW((ResDir() + L"Merla.png").c_str(),
                              (folder + std::to_wstring(i) + L".png").c_str(), FALSE));
    // A larger rendering of a picture is that picture, not a cell of its own.
    ASSERT_TRUE(CopyFileW((ResDir() + L"Merla@1.5x.png").c_str(), (folder + L"0@1.5x.png").c_str(), FALSE));
    FILE* f = _wfopen((folder + L"readme.txt").c_str(), L"wb");
    fputs("text", f);
    fclose(f);
    Receiver top;
    ASSERT_TRUE(top.CreateTop(0, 0, 200, 200));
    MerlaListImage grid;
    // Room for three cells in a row: the third ends at 54 + 24 = 78, and 78 + 2 + 7 = 87.
    ASSERT_TRUE(grid.Create(0, L"", 0, WS_CHILD | WS_VISIBLE, 0, 0, 87, 40, top.GetHandle()));
    // Subscribes the top window so that kCellClicked messages from the grid reach the Receiver,
    // which records them.
    grid.Subscribe(MerlaListImage::kCellClicked, top.GetHandle());
    // A folder that does not exist loads nothing and leaves the grid empty.
    grid.LoadFolder(ExeDir() + L"nowhere\\", true);
    EXPECT_TRUE(grid.Cells().empty());
    grid.LoadFolder(folder, true);
    ASSERT_EQ(grid.Cells().size(), 5u);
    // Cells are 24 pixels square on a 26-pixel pitch from an inset of 2. The third cell starts at
    // 2 + 2 × 26 = 54, and the fourth wraps to the next row at x 2 and y 2 + 26 = 28.
    EXPECT_EQ(grid.Cells()[0].rect.left, 2);
    EXPECT_EQ(grid.Cells()[0].rect.top, 2);
    EXPECT_EQ(grid.Cells()[2].rect.left, 54);
    EXPECT_EQ(grid.Cells()[3].rect.left, 2);
    EXPECT_EQ(grid.Cells()[3].rect.top, 28);
    EXPECT_TRUE(grid.VerticalBar().IsScrollable()); // 28 + 24 + 2 = 54 rows below a 40-high view
    // (30, 10) lies in the second cell (x 28 to 52), so wParam is 1. (60, 38) is in the third
    // column of the second row, where there is no sixth cell, so wParam is −1.
    Click(grid, 30, 10);
    Click(grid, 60, 38); // below the third cell, left of the scroll bar
    const auto clicks = top.Of(MerlaListImage::kCellClicked);
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].wp, 1u);
    EXPECT_EQ(clicks[1].wp, static_cast<WPARAM>(-1));
    // The picture of the grid: the cells' pictures and a theme border.
    LSurface s = grid.RenderContent();
    EXPECT_EQ(s.Pixel(0, 20), kThemeColor);
    EXPECT_GT(Covered(s, 4, 4, 24, 24), 100);

    // With true the load replaces the cells, so there are still 5. With false it appends them,
    // making 10.
    grid.LoadFolder(folder, true);
    EXPECT_EQ(grid.Cells().size(), 5u);
    grid.LoadFolder(folder, false);
    EXPECT_EQ(grid.Cells().size(), 10u);
    // Cell 9 is in row 9 / 3 = 3, so its top is 2 + 3 × 26 = 80.
    EXPECT_EQ(grid.Cells()[9].rect.top, 2 + 3 * 26);
}

TEST(MerlaSliderAlpha, FarLeftPostsOpaqueAndFarRightTransparent) {
    Receiver note;
    ASSERT_TRUE(note.CreateTop(0, 0, 10, 10));
    ColorWnd menu;
    ASSERT_TRUE(menu.CreateTop(0, 0, 200, 30));
    MerlaMenuItemSetAlpha item;
    ASSERT_TRUE(item.Create(0, L"", 0, WS_CHILD | WS_VISIBLE, 0, 0, 180, 24, menu.GetHandle()));
    MerlaSliderAlpha& slider = item.Slider();
    ASSERT_TRUE(IsWindow(slider.GetHandle()));
    wchar_t title[16] = {};
    GetWindowTextW(slider.GetHandle(), title, 16);
    // The menu item creates its slider as a child window when it is created, and gives it this
    // title.
    EXPECT_STREQ(title, L"透明滑块");
    slider.SetReceiver(note.GetHandle());
    // In the 180-wide item, the track starts 15 past x 32 and ends 15 short of the right edge:
    // from 47 to 165.
    EXPECT_EQ(slider.GetTrackRect().left, 32 + 15);
    EXPECT_EQ(slider.GetTrackRect().right, 180 - 15);
    // Each press and release is sent at a point outside the track. A press right of the track
    // yields alpha 0 and a press left of it yields 255.
    SendMessageW(slider.GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, Point(178, 12));
    SendMessageW(slider.GetHandle(), WM_LBUTTONUP, 0, Point(178, 12));
    SendMessageW(slider.GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, Point(1, 12));
    SendMessageW(slider.GetHandle(), WM_LBUTTONUP, 0, Point(1, 12));
    // kAlphaChanged is posted, not sent, so the queue must be pumped before the Receiver has
    // recorded it.
    PumpFor(50);
    const auto posted = note.Of(MerlaSliderAlpha::kAlphaChanged);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].lp, 0);
    EXPECT_EQ(posted[1].lp, 255);
    // wParam carries the slider's own id, and lParam carries the alpha value.
    EXPECT_EQ(posted[0].wp, static_cast<WPARAM>(slider.GetId()));
    // The track fades from opaque at the left to transparent at the right.
    LSurface s = slider.RenderContent();
    const RECT t = slider.GetTrackRect();
    const int mid = (t.top + t.bottom) / 2;
    // Alpha 20 pixels into the track from the left is higher than alpha 30 pixels in from the
    // right.
    EXPECT_GT(s.Pixel(t.left + 20, mid) >> 24, s.Pixel(t.right - 30, mid) >> 24);
    EXPECT_EQ(slider.GetThumbRect().bottom - slider.GetThumbRect().top, 24);
}
