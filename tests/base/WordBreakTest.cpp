// Words as Ctrl+arrows and a double click see them.
#include "base/WordBreak.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// 0 "Hello" 5 "," 6 " " 7 "world" 12 "  " 14 "你好世界" 18 "。" 19 "abc123" 25 "\n" 26 "next" 30
const std::wstring kText = L"Hello, world  你好世界。abc123\nnext";

std::vector<size_t> Walk(const std::wstring& text, size_t from, bool forward) {
    std::vector<size_t> stops;
    size_t pos = from;
    for (;;) {
        const size_t next = forward ? NextWordStart(text, pos) : PreviousWordStart(text, pos);
        if (next == pos)
            return stops;
        stops.push_back(pos = next);
    }
}

} // namespace

TEST(WordBreak, CtrlArrowsStopAtEveryWordWithItsSpacesAndAtLineBreaks) {
    EXPECT_EQ(Walk(kText, 0, true), (std::vector<size_t>{5, 7, 14, 18, 19, 25, 26, 30}));
    EXPECT_EQ(Walk(kText, 30, false), (std::vector<size_t>{26, 25, 19, 18, 14, 7, 5, 0}));
    // From inside a word: its end with the spaces, or its start.
    EXPECT_EQ(NextWordStart(kText, 9), 14u);
    EXPECT_EQ(PreviousWordStart(kText, 9), 7u);
    EXPECT_EQ(PreviousWordStart(kText, 13), 7u);
}

TEST(WordBreak, ADoubleClickTakesTheWordAndTheSpacesAfterIt) {
    EXPECT_EQ(WordAround(kText, 9), (std::pair<size_t, size_t>{7, 14}));
    EXPECT_EQ(WordAround(kText, 12), (std::pair<size_t, size_t>{7, 14}));
    EXPECT_EQ(WordAround(kText, 15), (std::pair<size_t, size_t>{14, 18}));
    EXPECT_EQ(WordAround(kText, 18), (std::pair<size_t, size_t>{18, 19}));
    EXPECT_EQ(WordAround(kText, 25), (std::pair<size_t, size_t>{25, 26}));
    EXPECT_EQ(WordAround(kText, 99), (std::pair<size_t, size_t>{26, 30}));
    EXPECT_EQ(WordAround(L"", 0), (std::pair<size_t, size_t>{0, 0}));
}

TEST(WordBreak, APairOfSurrogatesIsOneCharacter) {
    // 0 "a" 1 two emoji (four units) 5 "b"; then a rare ideograph outside the basic plane with two
    // common ones.
    const std::wstring emoji = L"a\U0001F600\U0001F600b";
    EXPECT_EQ(NextWordStart(emoji, 0), 1u);
    EXPECT_EQ(NextWordStart(emoji, 1), 5u);
    EXPECT_EQ(PreviousWordStart(emoji, 5), 1u);
    EXPECT_EQ(WordAround(emoji, 2), (std::pair<size_t, size_t>{1, 5}));
    const std::wstring rare = L"\U00020BB7野家 x";
    EXPECT_EQ(NextWordStart(rare, 0), 5u);
    EXPECT_EQ(PreviousWordStart(rare, 4), 0u);
}
