#pragma once
// Whole numbers as the program's files hold them: blanks (space, tab, CR, LF), an optional sign,
// then the leading decimal digits; whatever follows is ignored and no digits read as 0. A number too
// long for its type wraps round instead of failing, so every reader of a file sees the same value.
#include <cstdint>
#include <string_view>

inline int64_t ReadLeadingInt64(std::wstring_view text) {
    size_t p = 0;
    while (p < text.size() && (text[p] == L' ' || text[p] == L'\t' || text[p] == L'\r' || text[p] == L'\n'))
        ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == L'-' || text[p] == L'+'))
        negative = text[p++] == L'-';
    uint64_t v = 0;
    for (; p < text.size() && text[p] >= L'0' && text[p] <= L'9'; ++p)
        v = v * 10 + static_cast<uint64_t>(text[p] - L'0');
    return static_cast<int64_t>(negative ? 0 - v : v);
}

// The low 32 bits of ReadLeadingInt64.
inline int ReadLeadingInt(std::wstring_view text) {
    return static_cast<int>(static_cast<uint32_t>(ReadLeadingInt64(text)));
}
