#pragma once
// Words as the keyboard moves over them (Ctrl+Left, Ctrl+Right, Ctrl+Backspace, Ctrl+Delete) and as a
// double click selects them: a run of letters or digits, a run of ideographs (Chinese, Japanese and
// Korean together, as Notepad treats them), or a run of punctuation, each with the spaces after it.
// A line break is a word of its own. Positions are UTF-16 indices; a surrogate pair is never split.
#include <cstddef>
#include <string_view>
#include <utility>

enum class WordClass { kSpace, kLetters, kIdeographs, kPunctuation, kLineBreak };

WordClass ClassOfCodePoint(char32_t c);

// Where Ctrl+Right goes from pos: past the word at pos and the spaces after it.
size_t NextWordStart(std::wstring_view text, size_t pos);
// Where Ctrl+Left goes from pos: to the start of the word before pos.
size_t PreviousWordStart(std::wstring_view text, size_t pos);
// The word a double click at pos selects, with its trailing spaces: [first, second).
std::pair<size_t, size_t> WordAround(std::wstring_view text, size_t pos);
