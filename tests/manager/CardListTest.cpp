// The manager's card list, group list and tab strips: where cards go, how the selection is built and
// kept, how the lists look, and what they tell the page.
#include "tests/toolkit/ToolkitTestSupport.h"

#include "base/AppPaths.h"
#include "base/NoteRegistries.h"
#include "manager/CardLayout.h"
#include "manager/MxMiGroupList.h"
#include "manager/MxMiListNote.h"
#include "manager/MxMiTab.h"
#include "note/MerlaItem.h"
#include "store/GroupList.h"
#include "store/NoteRecord.h"
#include "tests/store/TestFiles.h"
#include "toolkit/MerlaMessageBox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kDay1[] = L"2026年01月02日 03时04分05秒";
constexpr wchar_t kDay2[] = L"2026年01月03日 09时00分00秒";
constexpr wchar_t kDay3[] = L"2026年02月01日 10时30分00秒";

// Builds a summary in the notes folder. A state of 2 also sets hidden to 1, and any other state
// leaves hidden at 0. The defaults are a 100 x 80 card created on the first day, in the same group
// string that the by-group layout puts first.
NoteSummary Row(const std::wstring& name, int w = 100, int h = 80, const std::wstring& created = kDay1,
                const std::wstring& group = L"系统分组", int state = 1) {
    NoteSummary row;
    row.name = name;
    row.folder = NoteItemsDir();
    row.width = w;
    row.height = h;
    row.created = created;
    row.group = group;
    row.state = state;
    row.hidden = state == 2 ? 1 : 0;
    return row;
}

// A note record as the note window writes it.
void MakeNote(const std::wstring& name, int w, int h, int hidden = 0) {
    // The rectangle is written at (100, 100) with the given width and height, so a card read back
    // from this record has exactly w x h as its size.
    const NoteRecord rec = NoteRecord::ForNote(NoteFolder(name), name, 0);
    rec.WriteText(NoteKey::kUnique, name);
    rec.WriteRect({100, 100, 100 + w, 100 + h});
    rec.WriteText(NoteKey::kDateTime, kDay1);
    rec.WriteInt(NoteKey::kIsHide, hidden);
}

// Stands in for the page: keeps what the controls tell it.
class Page : public ColorWnd {
public:
    // One notification as the page saw it. name and group are filled only for 50022, whose wp and
    // lp carry them.
    struct Message {
        UINT code;
        WPARAM wp;
        LPARAM lp;
        std::wstring name, group;
    };
    // Only the listed codes are kept. For 50022 the two pointers are read as wide strings and
    // copied while the message is handled, so later checks never read the sender's buffers. Every
    // message, recorded or not, still goes on to ColorWnd.
    LRESULT WindowProc(UINT message, WPARAM wp, LPARAM lp) override {
        if (message == 50019 || message == 50020 || message == 2135 || message == 50027)
            got.push_back({message, wp, lp, {}, {}});
        if (message == 50022)
            got.push_back({message, wp, lp, reinterpret_cast<const wchar_t*>(wp),
                           reinterpret_cast<const wchar_t*>(lp)});
        return ColorWnd::WindowProc(message, wp, lp);
    }
    // Receives the wheel turns the list passes up when it has no room left to scroll. Only the
    // delta is kept.
    void OnMouseWheel(int, int delta, int, int) override { wheels.push_back(delta); }
    std::vector<Message> got;
    std::vector<int> wheels; // turns the list handed on
};

// Integer midpoint, so a click here lands inside any rectangle at least one pixel across.
POINT Centre(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Gives each test a 600 x 500 page with a 500 x 400 list inside it. The page subscribes to 50022,
// so a selecting click shows up in page.got.
class CardList : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(page.CreateTop(0, 0, 600, 500));
        ASSERT_TRUE(list.Create(0, L"", 0, WS_CHILD | WS_VISIBLE, 0, 0, 500, 400, page.GetHandle()));
        list.Subscribe(50022, page.GetHandle());
    }
    // The mode and rows are set before LayoutCards, so the cards and bands laid out match what was
    // just given. The default mode string is the one without bands.
    void Show(const std::vector<NoteSummary>& rows, const wchar_t* mode = L"无分栏") {
        list.SetColumnMode(mode);
        list.SetNotes(rows);
        list.LayoutCards();
    }
    // CardClientRect is already in client coordinates, so its centre can go straight to OnClick.
    void ClickCard(size_t i) {
        const POINT p = Centre(list.CardClientRect(i));
        list.OnClick(0, p.x, p.y);
    }
    // Band rectangles are held in content coordinates. Shifting them up by the scroll position
    // gives client coordinates, and the click lands 2 px inside the band's top-left corner.
    void ClickBand(size_t i) {
        RECT r = list.Bands()[i].rect;
        OffsetRect(&r, 0, -list.GetVerticalPos());
        list.OnClick(0, r.left + 2, r.top + 2);
    }

    Page page;
    MxMiListNote list;
};

} // namespace

// --- layout

TEST(CardLayout, RowsShareTheirBottomLineAndWrapAtTheWidth) {
    // The first two cards fit on a row: 29 plus 100 plus the 24 gap puts the second at 153. The
    // third would end at 277 + 200 = 477, past 400, so it wraps. Card tops are set so each row
    // shares a bottom line.
    const CardLayout l = LayOutCards(kColumnsNone, {{100, 50, {}}, {100, 80, {}}, {200, 40, {}}}, 400);
    EXPECT_EQ(l.left, (std::vector<int>{29, 153, 29}));
    // The row of 80 ends at 24 + 80; the next row starts 24 below.
    EXPECT_EQ(l.top, (std::vector<int>{54, 24, 128}));
    // The second row starts at 104 + 24 = 128, and its 40-px card plus the 24 bottom margin gives
    // 192.
    EXPECT_EQ(l.content_height, 128 + 40 + 24);
    // The widest row is the first one: it ends at 253, plus the 24 right margin.
    EXPECT_EQ(l.content_width, 153 + 100 + 24);
    EXPECT_TRUE(l.bands.empty());
}

TEST(CardLayout, CardWiderThanTheListHasARowOfItsOwn) {
    // The 600-px card cannot share a row, so each card starts a row at 29. The tops step by 50 +
    // 24: 24, 98, 172. The content width grows past the list width to hold the wide card.
    const CardLayout l = LayOutCards(kColumnsNone, {{100, 50, {}}, {600, 50, {}}, {100, 50, {}}}, 400);
    EXPECT_EQ(l.left, (std::vector<int>{29, 29, 29}));
    EXPECT_EQ(l.top, (std::vector<int>{24, 98, 172}));
    EXPECT_EQ(l.content_width, 29 + 600 + 24);
}

// Cards 0 and 1 share a creation day, so they form one band. The band title is the date part of
// each creation time.
TEST(CardLayout, ByDayGivesOneBandPerDayStartingAtTheRowAbove) {
    std::vector<CardShape> cards;
    for (const wchar_t* day : {kDay1, kDay1, kDay2, kDay3})
        cards.push_back({100, 50, CardSectionTitle(kColumnsByDay, day, L"")});
    const CardLayout l = LayOutCards(kColumnsByDay, cards, 500);
    ASSERT_EQ(l.bands.size(), 3u);
    EXPECT_EQ(l.bands[0].title, L"2026年01月02日");
    EXPECT_EQ(l.bands[1].title, L"2026年01月03日");
    EXPECT_EQ(l.bands[2].title, L"2026年02月01日");
    EXPECT_EQ(l.bands[0].cards, (std::vector<size_t>{0, 1}));
    // The first band runs from 60 to 120, and its cards start at its bottom. The second band
    // starts at 170 = 120 + 50, where the first row ends. Its cards start 60 lower, at 230.
    EXPECT_EQ(l.bands[0].top, 60);
    EXPECT_EQ(l.bands[0].bottom, 120);
    EXPECT_EQ(l.bands[0].left, 24);
    EXPECT_EQ(l.bands[0].right, 500 - 24);
    EXPECT_EQ(l.top[0], 120);
    // The next band begins right at the bottom of the row before it.
    EXPECT_EQ(l.bands[1].top, 170);
    EXPECT_EQ(l.top[2], 230);
    EXPECT_EQ(l.content_height, l.top[3] + 50 + 24);
    // A time string with no space is used whole as the band title.
    EXPECT_EQ(CardSectionTitle(kColumnsByDay, L"无空格", L""), L"无空格");
}

// Two groups are in the default band: card 1, which has an empty group, and card 3. The default
// band comes first, then A and B in the order they first appear.
TEST(CardLayout, ByGroupShowsTheDefaultGroupFirstAndGathersSections) {
    std::vector<CardShape> cards;
    for (const wchar_t* group : {L"A", L"", L"B", L"系统分组", L"A"})
        cards.push_back({100, 50, CardSectionTitle(kColumnsByGroup, L"", group)});
    const CardLayout l = LayOutCards(kColumnsByGroup, cards, 1000);
    ASSERT_EQ(l.bands.size(), 3u);
    EXPECT_EQ(l.bands[0].title, L"系统分组");
    EXPECT_EQ(l.bands[0].cards, (std::vector<size_t>{1, 3}));
    EXPECT_EQ(l.bands[1].title, L"A");
    EXPECT_EQ(l.bands[1].cards, (std::vector<size_t>{0, 4}));
    EXPECT_EQ(l.bands[2].title, L"B");
    // The two default-band cards share a row, at 29 and at 29 + 100 + 24 = 153.
    EXPECT_EQ(l.left[1], 29);
    EXPECT_EQ(l.left[3], 153);
    // Card 3 is above card 0 even though it comes later in the list, because its band is laid out
    // first.
    EXPECT_LT(l.top[3], l.top[0]);
}

TEST(CardLayout, CardSidesAreClampedAndNeverBelowOne) {
    // The side is the length times the scale, clamped to 1..limit. For example, 180 x 0.4 = 72,
    // 100000 is cut to 4096, and zero or negative gives 1.
    EXPECT_EQ(CardSide(180, 0.4, 4096), 72);
    EXPECT_EQ(CardSide(100000, 1.0, 4096), 4096);
    EXPECT_EQ(CardSide(-30, 1.0, 4096), 1);
    EXPECT_EQ(CardSide(0, 1.0, 4096), 1);
}

// --- selection

TEST_F(CardList, ClickSelectsAndTellsThePageSecondClickDeselects) {
    // The second row's group differs from the first's, so the page's copy of the group can be
    // checked apart from the name.
    Show({Row(L"a"), Row(L"b", 100, 80, kDay1, L"工作")});
    ClickCard(1);
    EXPECT_EQ(list.SelectedNames(), (std::set<std::wstring>{L"b"}));
    ASSERT_EQ(page.got.size(), 1u);
    EXPECT_EQ(page.got[0].code, 50022u);
    EXPECT_EQ(page.got[0].name, L"b");
    EXPECT_EQ(page.got[0].group, L"工作");
    ClickCard(1);
    EXPECT_TRUE(list.SelectedNames().empty());
    EXPECT_EQ(page.got.size(), 1u); // deselecting tells nothing
    // A click between cards changes nothing.
    list.OnClick(0, 5, 5);
    EXPECT_TRUE(list.SelectedNames().empty());
}

TEST_F(CardList, BandMarkSelectsItsSectionAndUnmarkDeselectsItAll) {
    // Two rows share the first day and one is on the next, so there are two bands. Card 0 is
    // clicked alone first; the band click then takes in card b as well.
    Show({Row(L"a", 100, 80, kDay1), Row(L"b", 100, 80, kDay1), Row(L"c", 100, 80, kDay2)}, L"创建时间分栏");
    ASSERT_EQ(list.Bands().size(), 2u);
    ClickCard(0);
    ClickBand(0);
    EXPECT_TRUE(list.IsBandMarked(0));
    // A marked band's frame uses the same colour a selected card's frame uses further down.
    EXPECT_EQ(list.BandFrameColor(0), 0xFFFB7946u);
    EXPECT_EQ(list.SelectedNames(), (std::set<std::wstring>{L"a", L"b"}));
    EXPECT_EQ(page.got.size(), 1u); // only the single click told the page
    ClickBand(0);
    EXPECT_FALSE(list.IsBandMarked(0));
    EXPECT_TRUE(list.SelectedNames().empty());
    // The mark outlives a switch of the column mode and back.
    ClickBand(1);
    // Switching to the no-band mode and back keeps band 1's mark, while band 0 stays unmarked
    // after its second click.
    list.SetColumnMode(L"无分栏");
    list.LayoutCards();
    EXPECT_TRUE(list.Bands().empty());
    list.SetColumnMode(L"创建时间分栏");
    list.LayoutCards();
    EXPECT_TRUE(list.IsBandMarked(1));
    EXPECT_FALSE(list.IsBandMarked(0));
}

TEST_F(CardList, InvertOnNothingSelectsAllAndSelectAllTakesEveryCard) {
    // Trace: inverting an empty selection takes all three cards. Clicking b then removes it,
    // leaving {a, c}, and the second invert gives {b}.
    Show({Row(L"a"), Row(L"b"), Row(L"c")});
    list.InvertSelection();
    EXPECT_EQ(list.SelectedNames().size(), 3u);
    ClickCard(1);
    list.InvertSelection();
    EXPECT_EQ(list.SelectedNames(), (std::set<std::wstring>{L"b"}));
    list.SelectAll();
    EXPECT_EQ(list.SelectedNames().size(), 3u);
}

TEST_F(CardList, SelectionBelongsToItsGroupAndColumnMode) {
    // Selections are kept per group and per column mode. Card a is selected under group 工作. The
    // other group shows an empty selection, the first group restores {a}, the by-day mode starts
    // empty, and going back to no bands restores {a} again.
    list.SetGroupName(L"工作");
    Show({Row(L"a"), Row(L"b")});
    ClickCard(0);
    list.SetGroupName(L"系统分组");
    Show({Row(L"a"), Row(L"c")});
    EXPECT_TRUE(list.SelectedNames().empty());
    list.SetGroupName(L"工作");
    Show({Row(L"a"), Row(L"b")});
    EXPECT_EQ(list.SelectedNames(), (std::set<std::wstring>{L"a"}));
    Show({Row(L"a"), Row(L"b")}, L"创建时间分栏");
    EXPECT_TRUE(list.SelectedNames().empty());
    Show({Row(L"a"), Row(L"b")}, L"无分栏");
    EXPECT_EQ(list.SelectedNames(), (std::set<std::wstring>{L"a"}));
}

// --- look

TEST_F(CardList, FramesFollowHoverSelectionAndSearchHitInThatOrder) {
    // The second card has state 2, so it is hidden and gets its own resting frame colour. The
    // first card has the plain 1-px frame.
    Show({Row(L"a"), Row(L"h", 100, 80, kDay1, L"系统分组", 2)});
    EXPECT_EQ(list.CardFrame(0).color, 0xFFD6D6D6u);
    EXPECT_EQ(list.CardFrame(0).pen, 1.0f);
    EXPECT_EQ(list.CardFrame(1).color, 0xBAA976B9u);
    const POINT p0 = Centre(list.CardClientRect(0)), p1 = Centre(list.CardClientRect(1));
    // Hovering changes only the card under the mouse. Moving to card 0 returns card 1 to its
    // resting colour.
    list.OnMouseHover(0, p1.x, p1.y);
    EXPECT_EQ(list.CardFrame(1).color, 0xFFA976B9u);
    list.OnMouseHover(0, p0.x, p0.y);
    EXPECT_EQ(list.CardFrame(0).color, 0xFF6F6F6Fu);
    EXPECT_EQ(list.CardFrame(1).color, 0xBAA976B9u);
    ClickCard(0);
    EXPECT_EQ(list.CardFrame(0).color, 0xFFFB7946u);
    EXPECT_EQ(list.CardFrame(0).pen, 1.0f);
    // A search hit outranks selection: it gets its own colour and a 2-px pen.
    list.MarkSearchHit(L"a");
    EXPECT_EQ(list.CardFrame(0).color, 0xFF70D33Fu);
    EXPECT_EQ(list.CardFrame(0).pen, 2.0f);
    // Drawn 5 pixels outside the card, two pixels wide.
    const RECT r = list.CardClientRect(0);
    const LSurface s = list.RenderContent();
    EXPECT_EQ(s.Pixel(r.left - 5, r.top + 10), 0xFF70D33Fu);
    EXPECT_EQ(s.Pixel(r.left - 4, r.top + 10), 0xFF70D33Fu);
    EXPECT_EQ(s.Pixel(r.left - 3, r.top + 10), 0xFFFFFFFFu);
    // Moving the hit to another card returns card 0 to its selected frame and sets the flag on
    // card 1.
    list.MarkSearchHit(L"h");
    EXPECT_EQ(list.CardFrame(0).color, 0xFFFB7946u);
    EXPECT_TRUE(list.Cards()[1].search_hit);
}

TEST_F(CardList, SearchHitIsScrolledIntoView) {
    // Each 400-px card fills a row of the 500-px list, so the 12 rows step 124 px (100 + 24). That
    // makes the content about 1512 px, well over the 400-px view.
    std::vector<NoteSummary> rows;
    for (int i = 0; i < 12; ++i)
        rows.push_back(Row(L"n" + std::to_wstring(i), 400, 100));
    Show(rows);
    ASSERT_GT(list.ContentHeight(), 400);
    list.MarkSearchHit(L"n11");
    // Scrolling down to a hit below the view aligns its bottom with the view's bottom.
    EXPECT_EQ(list.GetVerticalPos(), list.Cards()[11].rect.bottom - 400);
    list.MarkSearchHit(L"n1");
    // Scrolling up to a hit above the view puts its top at the top of the view, which is 148 for
    // card 1. Card 2 then spans 272..372, inside 148..548, so the next call leaves the position
    // alone.
    EXPECT_EQ(list.GetVerticalPos(), list.Cards()[1].rect.top);
    list.MarkSearchHit(L"n2"); // already in view: nothing moves
    EXPECT_EQ(list.GetVerticalPos(), list.Cards()[1].rect.top);
}

TEST_F(CardList, TheWheelScrollsBySystemLinesAndIsHandedOnAtTheTop) {
    // The expected distance depends on the system wheel setting. It is read here and bounded so 10
    // lines of 24 px fit the room checked below.
    UINT lines = 0;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
    ASSERT_GT(lines, 0u);
    ASSERT_LT(lines, 10u);
    std::vector<NoteSummary> rows;
    for (int i = 0; i < 12; ++i)
        rows.push_back(Row(L"n" + std::to_wstring(i), 400, 100));
    Show(rows);
    // The content exceeds the view by more than 240 px, so one notch of at most 9 lines is never
    // cut short at the bottom.
    ASSERT_GT(list.ContentHeight(), 400 + 10 * 24);
    list.SetFocusWnd();
    SendMessageW(list.GetHandle(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
    // A line is the 24 pixels between two rows of cards.
    EXPECT_EQ(list.GetVerticalPos(), static_cast<int>(lines) * 24);
    SendMessageW(list.GetHandle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(list.GetVerticalPos(), 0);
    EXPECT_TRUE(page.wheels.empty());
    // Once the list is back at the top, a further upward notch is not used by the list but passed
    // to the page with the same delta.
    SendMessageW(list.GetHandle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(page.wheels, std::vector<int>{WHEEL_DELTA});
}

// --- pictures

namespace {

// Counts every picture the list asks for, while still producing the real one.
class CountingList : public MxMiListNote {
public:
    LSurface GetCardSurface(Card& card) override {
        ++made;
        return MxMiListNote::GetCardSurface(card);
    }
    int made = 0;
};

} // namespace

// Only card 0 has a record on disk. The other 999 exist only as summaries, so the count shows how
// many cards in view were drawn.
TEST_F(CardList, OnlyCardsInViewGetPicturesAndAThousandShowAtOnce) {
    CountingList big;
    ASSERT_TRUE(big.Create(0, L"", 0, WS_CHILD | WS_VISIBLE, 0, 0, 500, 400, page.GetHandle()));
    MakeNote(L"real", 180, 120);
    std::vector<NoteSummary> rows{Row(L"real", 180, 120)};
    for (int i = 1; i < 1000; ++i)
        rows.push_back(Row(L"n" + std::to_wstring(i), 180, 120));
    big.SetNotes(rows);
    const auto start = std::chrono::steady_clock::now();
    big.LayoutCards();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    EXPECT_LT(ms, 1000);
    EXPECT_GT(big.made, 0);
    // Cards of 180 x 120 in a 500 x 400 view leave only a handful visible. Fewer than 20 pictures
    // shows the rest were skipped.
    EXPECT_LT(big.made, 20);
    ASSERT_TRUE(big.Cards()[0].picture);
    // The picture is made at the card's size, 180 px wide.
    EXPECT_EQ(big.Cards()[0].picture.width(), 180);
}

TEST_F(CardList, CardsScrolledToGetTheirOwnNotesPicturesThenAndNotBefore) {
    // Each note's paper has an opacity of its own: a card's picture tells which note it was drawn from.
    constexpr int kNotes = 40, kFirstAlpha = 100;
    std::vector<NoteSummary> rows;
    for (int i = 0; i < kNotes; ++i) {
        const std::wstring name = L"scroll" + std::to_wstring(i);
        MakeNote(name, 180, 120);
        // Note i gets opacity 100 + i, so the alpha byte of a picture's centre pixel names the
        // note it came from.
        ASSERT_TRUE(NoteRecord::ForNote(NoteFolder(name), name).WriteInt(NoteKey::kAlpha, kFirstAlpha + i));
        rows.push_back(Row(name, 180, 120));
    }
    Show(rows);
    const RECT view = list.ClientRect();
    auto in_view = [&](size_t i) {
        const RECT r = list.CardClientRect(i);
        RECT common;
        return IntersectRect(&common, &r, &view) != FALSE;
    };
    // The last and middle cards both start out of view. Neither has a picture until scrolled to.
    const size_t last = kNotes - 1, middle = kNotes / 2;
    ASSERT_FALSE(in_view(last));
    ASSERT_FALSE(in_view(middle));
    EXPECT_FALSE(list.Cards()[last].picture_made);
    EXPECT_FALSE(list.Cards()[last].picture);

    list.ScrollIntoView(last);
    PumpMessages(); // the scroll bar posts its new place; the list is drawn there
    ASSERT_TRUE(in_view(last));
    ASSERT_FALSE(in_view(middle));
    EXPECT_FALSE(list.Cards()[middle].picture_made);
    size_t checked = 0;
    for (size_t i = 0; i < list.Cards().size(); ++i) {
        if (!in_view(i))
            continue;
        const auto& card = list.Cards()[i];
        EXPECT_EQ(card.note.name, L"scroll" + std::to_wstring(i));
        ASSERT_TRUE(card.picture) << i;
        // A mismatch here would mean a card was given another note's picture. The top byte of the
        // pixel is its alpha.
        EXPECT_EQ(card.picture.Pixel(card.picture.width() / 2, card.picture.height() / 2) >> 24,
                  static_cast<uint32_t>(kFirstAlpha + i))
            << i;
        ++checked;
    }
    EXPECT_GT(checked, 1u);
}

TEST_F(CardList, ClosedNotesAreDrawnWithoutAWindowOrAWrite) {
    // The second note is written hidden. Both are drawn with no window open, and the first note's
    // record bytes are compared before and after.
    MakeNote(L"quiet", 200, 150);
    MakeNote(L"gone", 200, 150, 1);
    const std::wstring record = NoteFolder(L"quiet") + L"quiet.xml";
    const std::string before = ReadAll(record);
    list.SetFolder(NoteItemsDir());
    list.SetFilter(L"全部");
    list.Reload();
    list.LayoutCards();
    ASSERT_EQ(list.Cards().size(), 2u);
    for (const auto& card : list.Cards())
        EXPECT_TRUE(card.picture_made);
    EXPECT_TRUE(OpenNotesByName().empty());
    EXPECT_EQ(ReadAll(record), before);
    // The filter picks notes by the hidden flag written above. Each reload then lists just one of
    // the two notes.
    list.SetFilter(L"仅隐藏的");
    list.Reload();
    ASSERT_EQ(list.Cards().size(), 1u);
    EXPECT_EQ(list.Cards()[0].note.name, L"gone");
    list.SetFilter(L"仅显示的");
    list.Reload();
    ASSERT_EQ(list.Cards().size(), 1u);
    EXPECT_EQ(list.Cards()[0].note.name, L"quiet");
}

// The read-ahead is used by the next reload and then dropped. The second reload reads the folder
// again and finds the new note.
TEST_F(CardList, AReadAheadIsTakenOnceAndOnlyForItsOwnFolder) {
    MakeNote(L"first", 200, 150);
    list.SetFolder(NoteItemsDir());
    list.ReadAhead(NoteItemsDir());
    list.Reload();
    ASSERT_EQ(list.Cards().size(), 1u);
    MakeNote(L"second", 200, 150);
    list.Reload();
    EXPECT_EQ(list.Cards().size(), 2u);

    // A read-ahead dropped before use leaves the reload to read the folder, so the third note is
    // found.
    list.ReadAhead(NoteItemsDir());
    list.DropReadAhead();
    MakeNote(L"third", 200, 150);
    list.Reload();
    EXPECT_EQ(list.Cards().size(), 3u);

    // A read-ahead of an empty folder elsewhere is not used for this list's folder, so the three
    // notes stay.
    const std::wstring elsewhere = DataDir() + L"elsewhere\\";
    ASSERT_TRUE(CreateDirectoryW(elsewhere.c_str(), nullptr));
    list.ReadAhead(elsewhere);
    list.Reload();
    EXPECT_EQ(list.Cards().size(), 3u);
}

TEST_F(CardList, ExportWritesOnePictureFilePerNamedNote) {
    MakeNote(L"one", 200, 150);
    MakeNote(L"two", 120, 90);
    list.SetFolder(NoteItemsDir());
    list.Reload();
    const std::wstring out = DataDir() + L"export";
    ASSERT_TRUE(CreateDirectoryW(out.c_str(), nullptr));
    // Only the named note is exported. Its file is named after the note, and the picture keeps the
    // note's size.
    EXPECT_TRUE(list.ExportPictures({L"two"}, out));
    int w = 0, h = 0;
    EXPECT_TRUE(PictureFileSize(out + L"\\two.png", w, h));
    EXPECT_EQ(w, 120);
    EXPECT_EQ(h, 90);
    EXPECT_FALSE(PictureFileSize(out + L"\\one.png", w, h));
}

TEST_F(CardList, ARecordClaimingHugeSizesGivesABoundedPicture) {
    // The record claims 100000 x 100000. Both the card's size and the picture made for it stay
    // within 4096 per side.
    MakeNote(L"huge", 100000, 100000);
    list.SetFolder(NoteItemsDir());
    list.Reload();
    ASSERT_EQ(list.Cards().size(), 1u);
    EXPECT_LE(list.Cards()[0].width, 4096);
    EXPECT_LE(list.Cards()[0].height, 4096);
    // A separate card with the same note and size checks the surface call directly, apart from
    // layout.
    MxMiNList::Card card;
    card.note = list.Cards()[0].note;
    card.width = list.Cards()[0].width;
    card.height = list.Cards()[0].height;
    const LSurface picture = list.GetCardSurface(card);
    EXPECT_LE(picture.width(), 4096);
    EXPECT_LE(picture.height(), 4096);
}

namespace {

// Plays the user on the note opened for changing: makes it wider and ends the change.
std::wstring g_editing;
bool g_from_manager = false;
// Runs on a thread timer until the named note window exists. It then stops the timer, resizes the
// window to 260 x 140, saves that size, and asks the note to take a snapshot and close, which ends
// the modal edit.
void CALLBACK ChangeOpenedNote(HWND, UINT, UINT_PTR timer, DWORD) {
    auto it = OpenNotesByName().find(g_editing);
    if (it == OpenNotesByName().end())
        return;
    KillTimer(nullptr, timer);
    MerlaItem* note = it->second;
    // This is read before the close, while the window still exists.
    g_from_manager = note->IsOpenedFromManager() && note->IsModal();
    const RECT wr = note->WindowRect();
    MoveWindow(note->GetHandle(), wr.left, wr.top, 260, 140, TRUE);
    note->SaveRect();
    SendMessageW(note->GetHandle(), LNotify::kCommand, NoteCmd::kSnapshotAndClose, 0);
}

// Reads and answers the next message box this thread shows.
std::wstring g_told, g_told_caption;
// Skips windows that are not a visible message box. The first one found has its text and caption
// kept, and OK is pressed.
BOOL CALLBACK AnswerBox(HWND window, LPARAM) {
    auto* box = dynamic_cast<MerlaMessageBox*>(LWnd::FromHandle(window));
    if (!box || !IsWindowVisible(window))
        return TRUE;
    g_told = box->GetMessage();
    wchar_t caption[32] = {};
    // The caption buffer holds 32 characters, so a longer caption would be cut.
    GetWindowTextW(window, caption, 32);
    g_told_caption = caption;
    SendMessageW(window, LNotify::kButtonClicked, MerlaMessageBox::kOkId, 0);
    // Returning FALSE stops the enumeration, which makes EnumThreadWindows return FALSE.
    return FALSE;
}
// The timer is stopped only once a box has been answered. Until then it keeps polling every tick.
void CALLBACK AnswerMessageBox(HWND, UINT, UINT_PTR timer, DWORD) {
    if (!EnumThreadWindows(GetCurrentThreadId(), AnswerBox, 0))
        KillTimer(nullptr, timer);
}

} // namespace

TEST_F(CardList, DoubleClickOnANoteAlreadyOpenOnlySaysSo) {
    MakeNote(L"open", 200, 150);
    // This note window is opened directly, not through the manager. The checks below confirm the
    // double click neither replaces it nor marks it as the manager's.
    MerlaItem open(L"open", NoteItemsDir(), false);
    ASSERT_TRUE(open.Create(0, L"", MerlaItem::kExStyle, MerlaItem::kStyle, 100, 100, 200, 150, nullptr));
    list.SetFolder(NoteItemsDir());
    list.Reload();
    list.LayoutCards();
    // The timer is set before the double click because that call shows the box and only returns
    // after it is answered.
    SetTimer(nullptr, 0, 50, AnswerMessageBox);
    const POINT p = Centre(list.CardClientRect(0));
    list.OnLButtonDblClk(0, p.x, p.y);
    EXPECT_EQ(L"这个便签已经打开了！", g_told);
    EXPECT_EQ(L"Velin", g_told_caption);
    ASSERT_EQ(1u, OpenNotesByName().size());
    EXPECT_EQ(&open, OpenNotesByName().at(L"open"));
    EXPECT_FALSE(open.IsOpenedFromManager());
}

TEST_F(CardList, DoubleClickChangesTheNoteModallyAndTheCardTakesItsNewLook) {
    MakeNote(L"edit", 200, 150);
    list.SetFolder(NoteItemsDir());
    list.Reload();
    list.LayoutCards();
    g_editing = L"edit";
    // The timer plays the user inside the modal edit. After the double click returns, the card
    // must carry the new 260 x 140 size and a preview.
    SetTimer(nullptr, 0, 50, ChangeOpenedNote);
    const POINT p = Centre(list.CardClientRect(0));
    list.OnLButtonDblClk(0, p.x, p.y);
    EXPECT_TRUE(g_from_manager);
    EXPECT_TRUE(OpenNotesByName().empty());
    ASSERT_EQ(list.Cards().size(), 1u);
    EXPECT_EQ(list.Cards()[0].width, 260);
    EXPECT_EQ(list.Cards()[0].height, 140);
    EXPECT_FALSE(list.Cards()[0].note.preview.empty());
}

// A double click as the system delivers it to a window whose class takes double clicks: down, up,
// double click, up. Posted, so that each goes through the message loop as the mouse's would.
void PostDoubleClick(HWND window, POINT p) {
    // All four messages are queued before any is handled, so the list sees them in the order the
    // system would send them.
    const LPARAM at = MAKELPARAM(p.x, p.y);
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(window, WM_LBUTTONUP, 0, at);
    PostMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    PostMessageW(window, WM_LBUTTONUP, 0, at);
}

TEST_F(CardList, DoubleClickOpensTheNoteAndSelectsAsOneClickWould) {
    MakeNote(L"twice", 200, 150);
    list.SetFolder(NoteItemsDir());
    list.Reload();
    list.LayoutCards();
    const POINT p = Centre(list.CardClientRect(0));
    // The down-up pair inside the double click acts as a click, so the selection toggles. The
    // first pass selects the note and the second deselects it.
    for (const bool selected : {true, false}) {
        g_editing = L"twice";
        g_from_manager = false;
        SetTimer(nullptr, 0, 50, ChangeOpenedNote);
        PostDoubleClick(list.GetHandle(), p);
        // Waits up to 10 s for the note to be opened modally and closed again. The extra pump lets
        // the list finish handling the queued up message.
        ASSERT_TRUE(PumpUntil([] { return g_from_manager && OpenNotesByName().empty(); }, 10000));
        PumpMessages();
        EXPECT_EQ(list.SelectedNames().count(L"twice"), selected ? 1u : 0u);
    }
}

// --- group list

TEST(MxMiGroupList, ClickSelectsAndRightClickSelectsBeforeAskingForTheMenu) {
    Page page;
    ASSERT_TRUE(page.CreateTop(0, 0, 300, 300));
    GroupList groups;
    // The rows start from a rebuilt list plus one added group. The list control reads them through
    // the pointer given to SetRows.
    groups.Rebuild();
    groups.AddRow(L"工作");
    MxMiGroupList list;
    ASSERT_TRUE(list.Create(0, L"", 0, WS_CHILD | WS_VISIBLE, 0, 0, 160, 200, page.GetHandle()));
    list.SetRows(&groups);
    list.Subscribe(50020, page.GetHandle());
    list.Subscribe(2135, page.GetHandle());
    EXPECT_EQ(list.GetItemCount(), 3);
    // Rows are 36 px high, so y = 71 is the last pixel of row 1. y = 109 lies past the end of row
    // 2, which covers 72..107.
    EXPECT_EQ(list.RowAt(20, 36 + 35), 1);
    EXPECT_EQ(list.RowAt(20, 3 * 36 + 1), -1);

    // y = 46 falls in row 1. The page is told with the row index in lp.
    list.OnClick(0, 20, 36 + 10);
    EXPECT_EQ(groups.Selected(), 1);
    ASSERT_EQ(page.got.size(), 1u);
    EXPECT_EQ(page.got[0].code, 50020u);
    EXPECT_EQ(page.got[0].lp, 1);

    // A right click at client y = 10 is over row 0. Row 0 is selected and announced first, then
    // the menu request follows with the same screen point in lp.
    POINT screen{20, 10};
    ClientToScreen(list.GetHandle(), &screen);
    SendMessageW(list.GetHandle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list.GetHandle()),
                 MAKELPARAM(screen.x, screen.y));
    EXPECT_EQ(groups.Selected(), 0);
    ASSERT_EQ(page.got.size(), 3u);
    EXPECT_EQ(page.got[1].code, 50020u);
    EXPECT_EQ(page.got[1].lp, 0);
    EXPECT_EQ(page.got[2].code, 2135u);
    EXPECT_EQ(page.got[2].lp, MAKELPARAM(screen.x, screen.y));

    // Selected row 0, row 1 under the mouse, row 2 plain; the right edge line.
    list.OnMouseHover(0, 20, 36 + 10);
    const LSurface s = list.RenderContent();
    // Column 140 is sampled inside each row: row 0 shows its selected fill, with a lighter band
    // between its edges. Row 1 shows the hover fill and row 2 the plain fill. Column 159 is the
    // list's last column, where the right edge line is drawn.
    EXPECT_EQ(s.Pixel(140, 0), 0xFFDCDCDCu);
    EXPECT_EQ(s.Pixel(140, 18), 0xFFFCFCFCu);
    EXPECT_EQ(s.Pixel(140, 35), 0xFFDCDCDCu);
    EXPECT_EQ(s.Pixel(140, 36 + 18), 0xFFEAEAEBu);
    EXPECT_EQ(s.Pixel(140, 72 + 18), 0xFFF4F4F5u);
    EXPECT_EQ(s.Pixel(159, 72 + 18), 0xFFE2E2E3u);
}

// --- tab strips

TEST(MxMiTab, OnlyAClickOnAnotherItemSelectsAndRemovalKeepsTheSelectedText) {
    Page page;
    ASSERT_TRUE(page.CreateTop(0, 0, 400, 100));
    MxMiTab tab;
    ASSERT_TRUE(tab.Create(0, L"", 0, WS_CHILD | WS_VISIBLE, 0, 0, 290, 36, page.GetHandle()));
    tab.Subscribe(50019, page.GetHandle());
    for (const wchar_t* t : {L"创建时间分栏", L"无分栏", L"分组分栏显示"})
        tab.AddItem(t);
    // Items start 11 px from the left, reach the strip's bottom, and sit edge to edge. Width
    // follows the text, so the first, longer label is wider.
    EXPECT_EQ(tab.ItemRect(0).left, 11);
    EXPECT_EQ(tab.ItemRect(0).bottom, 36);
    EXPECT_EQ(tab.ItemRect(1).left, tab.ItemRect(0).right);
    EXPECT_GT(tab.ItemRect(0).right - tab.ItemRect(0).left, tab.ItemRect(1).right - tab.ItemRect(1).left);

    // This point is the centre of the third item. Clicking it sends the strip's id in wp and index
    // 2 in lp.
    const POINT second = Centre(tab.ItemRect(2));
    tab.OnClick(0, second.x, second.y);
    ASSERT_EQ(page.got.size(), 1u);
    EXPECT_EQ(page.got[0].wp, static_cast<WPARAM>(tab.GetId()));
    EXPECT_EQ(page.got[0].lp, 2);
    // Clicking the item that is already selected sends nothing. SelectItem always sends, even for
    // the current item.
    tab.OnClick(0, second.x, second.y);
    EXPECT_EQ(page.got.size(), 1u);
    tab.SelectItem(2); // the page applies the mode again
    EXPECT_EQ(page.got.size(), 2u);

    // Removing an item before the selected one shifts the index from 2 to 1 but keeps the same
    // text selected. Removing the selected item leaves no selection, and its text can no longer be
    // selected.
    tab.RemoveItem(L"无分栏");
    EXPECT_EQ(tab.SelectedText(), L"分组分栏显示");
    EXPECT_EQ(tab.Selected(), 1);
    tab.RemoveItem(L"分组分栏显示");
    EXPECT_EQ(tab.Selected(), -1);
    EXPECT_TRUE(tab.SelectText(L"创建时间分栏"));
    EXPECT_FALSE(tab.SelectText(L"分组分栏显示"));

    // The selected item is underlined in its colour, 2 pixels high and 2 above the bottom.
    tab.SetSelectedColor(0xFFA976B9);
    const RECT r = tab.ItemRect(0);
    const LSurface s = tab.RenderContent();
    // The underline covers rows 32 and 33, from left + 2 to right - 5. The pixels just outside it,
    // at left + 1, at row 34 and at right - 4, keep the strip's background.
    EXPECT_EQ(s.Pixel(r.left + 2, 33), 0xFFA976B9u);
    EXPECT_EQ(s.Pixel(r.right - 5, 32), 0xFFA976B9u);
    EXPECT_EQ(s.Pixel(r.left + 1, 33), 0xFFF4F4F5u);
    EXPECT_EQ(s.Pixel(r.left + 2, 34), 0xFFF4F4F5u);
    EXPECT_EQ(s.Pixel(r.right - 4, 33), 0xFFF4F4F5u);
    // Past the last item, row 35 carries the strip's bottom line colour.
    EXPECT_EQ(s.Pixel(r.right + 20, 35), 0xFFE2E2E3u);
}

TEST(MxMiTabNote, SearchBoxSitsAtTheRightEndAndSearchesOnThePage) {
    Page page;
    ASSERT_TRUE(page.CreateTop(0, 0, 800, 100));
    MxMiTabNote tab;
    ASSERT_TRUE(tab.Create(0, L"", 0, WS_CHILD | WS_VISIBLE, 0, 0, 600, 36, page.GetHandle()));
    // Maps the search box's screen rectangle into the strip's client coordinates.
    auto box_rect = [&] {
        RECT r = tab.SearchBox().WindowRect();
        MapWindowPoints(nullptr, tab.GetHandle(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    // The box is 160 wide and ends 7 px before the right edge, hence width - 167. It sits 4 px
    // down and is 28 high within the 36-px strip.
    EXPECT_EQ(box_rect().left, 600 - 167);
    EXPECT_EQ(box_rect().top, 4);
    EXPECT_EQ(box_rect().right - box_rect().left, 160);
    EXPECT_EQ(box_rect().bottom - box_rect().top, 28);
    EXPECT_EQ(tab.SearchBox().GetCueText(), L"搜索便签...");
    // After a resize the box is placed again from the new width.
    MoveWindow(tab.GetHandle(), 0, 0, 700, 36, TRUE);
    EXPECT_EQ(box_rect().left, 700 - 167);
    // Pressing Enter in the box is passed to the page as 50027.
    tab.SearchBox().OnEnter();
    ASSERT_EQ(page.got.size(), 1u);
    EXPECT_EQ(page.got[0].code, 50027u);
}
