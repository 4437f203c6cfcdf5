/*
 * Sorts code points into five classes and finds word boundaries by stepping over runs of one class
 * in UTF-16 text. Code points are read whole in both directions, so a surrogate pair is one
 * character of its class and an unpaired surrogate is a lone unit. The three exported moves share
 * RunEnd and the backward class loops.
 */
#include "base/WordBreak.h"

#include <cwctype>

namespace {

constexpr char32_t kIdeographicSpace = 0x3000;
constexpr char32_t kNoBreakSpace = 0x00A0;
constexpr char32_t kSurrogateBase = 0x10000;
constexpr int kSurrogateShift = 10;

struct Range {
    char32_t first, last;
};

// Han (with its extensions and compatibility forms), kana and Hangul syllables.
constexpr Range kIdeographRanges[] = {
    {0x2E80, 0x2FDF}, {0x3005, 0x3007}, {0x3021, 0x3029},   {0x3031, 0x3035},
    {0x3038, 0x303C}, {0x3040, 0x30FF}, {0x3100, 0x312F},   {0x31A0, 0x31BF},
    {0x31F0, 0x31FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},   {0xAC00, 0xD7AF},
    {0xF900, 0xFAFF}, {0xFF66, 0xFF9F}, {0x20000, 0x2FA1F}, {0x30000, 0x3134F},
};

bool IsHighSurrogate(wchar_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(wchar_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The code point that starts at pos, and how many units it takes.
char32_t CodePointAt(std::wstring_view text, size_t pos, size_t& units) {
    const wchar_t c = text[pos];
    // A high surrogate at the end of the text, or one not followed by a low surrogate, is returned
    // as itself, one unit long.
    if (IsHighSurrogate(c) && pos + 1 < text.size() && IsLowSurrogate(text[pos + 1])) {
        units = 2;
        // E.g. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        return kSurrogateBase + ((static_cast<char32_t>(c) - 0xD800) << kSurrogateShift) +
               (static_cast<char32_t>(text[pos + 1]) - 0xDC00);
    }
    units = 1;
    return c;
}

// The code point that ends at pos, and how many units it takes.
char32_t CodePointBefore(std::wstring_view text, size_t pos, size_t& units) {
    const wchar_t c = text[pos - 1];
    // Only a low surrogate with a high one before it is read as a pair, starting two units back.
    if (IsLowSurrogate(c) && pos >= 2 && IsHighSurrogate(text[pos - 2]))
        return CodePointAt(text, pos - 2, units);
    units = 1;
    return c;
}

WordClass ClassAt(std::wstring_view text, size_t pos, size_t& units) {
    return ClassOfCodePoint(CodePointAt(text, pos, units));
}

// The end of the run of one class that starts at pos.
size_t RunEnd(std::wstring_view text, size_t pos, WordClass cls) {
    size_t units = 0;
    while (pos < text.size() && ClassAt(text, pos, units) == cls) {
        pos += units;
        // E.g. "\r\n" gives two one-unit words.
        if (cls == WordClass::kLineBreak)
            break; // every line break is a word of its own
    }
    return pos;
}

size_t SpacesEnd(std::wstring_view text, size_t pos) {
    return RunEnd(text, pos, WordClass::kSpace);
}

} // namespace

WordClass ClassOfCodePoint(char32_t c) {
    if (c == L'\r' || c == L'\n' || c == 0x2028 || c == 0x2029)
        return WordClass::kLineBreak;
    if (c == L' ' || c == L'\t' || c == kIdeographicSpace || c == kNoBreakSpace)
        return WordClass::kSpace;
    // Ideograph ranges are tested before iswalnum, so code points in them are kIdeographs whatever
    // iswalnum answers for them.
    for (const Range& r : kIdeographRanges) {
        if (c >= r.first && c <= r.last)
            return WordClass::kIdeographs;
    }
    // iswalnum is only asked below 0x10000, the values one UTF-16 unit can hold.
    if (c == L'_' || (c < kSurrogateBase && std::iswalnum(static_cast<wint_t>(c))))
        return WordClass::kLetters;
    if (c >= kSurrogateBase)
        return WordClass::kPunctuation; // emoji and other symbols outside the basic plane
    return std::iswspace(static_cast<wint_t>(c)) ? WordClass::kSpace : WordClass::kPunctuation;
}

// E.g. in "ab  cd" from 0, RunEnd gives 2 and SpacesEnd 4; from 2, a space, only the spaces are
// skipped, also reaching 4.
size_t NextWordStart(std::wstring_view text, size_t pos) {
    if (pos >= text.size())
        return text.size();
    size_t units = 0;
    const WordClass cls = ClassAt(text, pos, units);
    if (cls == WordClass::kSpace)
        return SpacesEnd(text, pos);
    const size_t end = RunEnd(text, pos, cls);
    return cls == WordClass::kLineBreak ? end : SpacesEnd(text, end);
}

// E.g. in "ab  cd" from 4, the spaces take pos back to 2, then the letters take it to 0.
size_t PreviousWordStart(std::wstring_view text, size_t pos) {
    if (pos > text.size())
        pos = text.size();
    size_t units = 0;
    // The spaces before pos belong to the word before them.
    while (pos > 0 && ClassOfCodePoint(CodePointBefore(text, pos, units)) == WordClass::kSpace)
        pos -= units;
    if (pos == 0)
        return 0;
    const WordClass cls = ClassOfCodePoint(CodePointBefore(text, pos, units));
    // A line break stops the move right before it.
    if (cls == WordClass::kLineBreak)
        return pos - units;
    while (pos > 0 && ClassOfCodePoint(CodePointBefore(text, pos, units)) == cls)
        pos -= units;
    return pos;
}

std::pair<size_t, size_t> WordAround(std::wstring_view text, size_t pos) {
    if (text.empty())
        return {0, 0};
    // A position past the end selects the last character's word, and a position on the low half of
    // a pair moves to its high half.
    if (pos >= text.size())
        pos = text.size() - 1;
    if (IsLowSurrogate(text[pos]) && pos > 0 && IsHighSurrogate(text[pos - 1]))
        --pos;
    size_t units = 0;
    const WordClass cls = ClassAt(text, pos, units);
    if (cls == WordClass::kLineBreak)
        return {pos, pos + units};
    size_t first = pos;
    while (first > 0 && ClassOfCodePoint(CodePointBefore(text, first, units)) == cls)
        first -= units;
    // E.g. in "ab  cd" at 2 the spaces start at 2 with 'b' before them, giving {0, 4}; spaces at
    // the start of the text or after a line break form their own word.
    if (cls == WordClass::kSpace) {
        // Spaces belong to the word before them.
        if (first > 0) {
            const WordClass before = ClassOfCodePoint(CodePointBefore(text, first, units));
            if (before != WordClass::kLineBreak)
                return {PreviousWordStart(text, first), SpacesEnd(text, first)};
        }
        return {first, SpacesEnd(text, first)};
    }
    return {first, SpacesEnd(text, RunEnd(text, first, cls))};
}
