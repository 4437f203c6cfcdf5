/*
 * A multi-line text edit drawn with GDI+. text_ holds the text with line feeds, lines_ splits it
 * into lines, and boxes_ holds one measured box for each character, line feeds included. Every
 * edit runs BeginEdit, then InsertAt or RemoveAt, which note the change window and push undo
 * records, then AfterEdit, which relays out only the touched lines, scrolls the caret into view,
 * places the LCaret and the input method, and repaints. RenderContent draws the selection fills
 * and the lines in view, and PaintOverContent adds the caret line. Keys reach HandleKey; typed
 * characters and IME results go through ReplaceSelection.
 */
#include "toolkit/LEdit.h"

#include "base/WordBreak.h"
#include "toolkit/InputContext.h"
#include "toolkit/InputRefusal.h"
#include "toolkit/LCaret.h"
#include "toolkit/MerlaDraw.h"
#include "toolkit/MouseWheel.h"
#include "toolkit/UiLook.h"

#include <imm.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

constexpr int kNoWrap = 0x1000;       // StringFormatFlagsNoWrap
constexpr int kMaxRangesPerCall = 32; // GDI+ measures at most this many ranges at once
constexpr int kSurrogatePair = 2;
constexpr uint32_t kAlphaMask = 0xFF000000;
constexpr uint32_t kWideAlpha = 0xDE; // a theme colour this opaque would hide the text
constexpr uint32_t kCappedAlpha = 110;
constexpr int kClipboardTries = 10; // another process may hold the clipboard for a moment
constexpr DWORD kClipboardRetryMs = 10;
constexpr wchar_t kCarriageReturn = L'\r';
constexpr wchar_t kBackspace = L'\b';
constexpr wchar_t kEscape = 0x1B;
constexpr wchar_t kFirstPrintable = 0x20;
constexpr float kHugeExtent = 1.0e6f;
// A text drawn in view longer than this is drawn line by line, each long line only around the view.
constexpr int kWholeDrawLimit = 1000;
// Characters drawn beyond each side of the view, for the ink that reaches past a character's box.
constexpr int kDrawMargin = 4;

// Characters that join or reorder with their neighbours (tabs stop by the line's start; the scripts
// from Hebrew to Vedic, the direction and joiner marks, the presentation forms): a part of a line
// holding one may be shaped otherwise than the whole.
bool ShapedWithItsLine(wchar_t c) {
    return c == L'\t' || (c >= 0x0590 && c <= 0x1CFF) || (c >= 0x200C && c <= 0x200F) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || (c >= 0xFB1D && c <= 0xFDFF) ||
           (c >= 0xFE70 && c <= 0xFEFF);
}

// A character that belongs to the one before it: a pair's second half, a combining mark, a
// variation selector.
bool JoinsThePrevious(wchar_t c) {
    return IS_LOW_SURROGATE(c) || (c >= 0x0300 && c <= 0x036F) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F);
}

// All the result bits of a composition message. When nothing else is set, the message is handled
// in full and not passed on.
constexpr LPARAM kResultFlags = GCS_RESULTSTR | GCS_RESULTCLAUSE | GCS_RESULTREADSTR | GCS_RESULTREADCLAUSE;

// GetKeyState's high bit, a negative SHORT, means the key was down when the current message was
// sent.
bool KeyDown(int key) {
    return GetKeyState(key) < 0;
}

// A theme colour at least kWideAlpha opaque gets alpha kCappedAlpha, any other half its own alpha,
// and the RGB stays. Example: alpha 0xFF gives 110, alpha 0x80 gives 0x40.
uint32_t SelectionColor() {
    const uint32_t alpha = kThemeColor >> 24;
    const uint32_t replaced = alpha >= kWideAlpha ? kCappedAlpha : alpha / 2;
    return (replaced << 24) | (kThemeColor & ~kAlphaMask);
}

// The clipboard opened for the window for the guard's lifetime.
class ClipboardLock {
public:
    // Up to kClipboardTries attempts with kClipboardRetryMs between them, so a busy clipboard
    // costs about 100 ms before ok() reports false.
    explicit ClipboardLock(HWND owner) {
        for (int i = 0; i < kClipboardTries && !open_; ++i) {
            open_ = OpenClipboard(owner) != FALSE;
            if (!open_)
                Sleep(kClipboardRetryMs);
        }
    }
    ~ClipboardLock() {
        if (open_)
            CloseClipboard();
    }
    ClipboardLock(const ClipboardLock&) = delete;
    ClipboardLock& operator=(const ClipboardLock&) = delete;
    bool ok() const { return open_; }

private:
    bool open_ = false;
};

// A global memory block freed unless the clipboard took it.
class GlobalBlock {
public:
    // Moveable memory, as CF_UNICODETEXT clipboard data requires; a failed allocation leaves get()
    // null.
    explicit GlobalBlock(size_t bytes) : handle_(GlobalAlloc(GMEM_MOVEABLE, bytes)) {}
    ~GlobalBlock() {
        if (handle_)
            GlobalFree(handle_);
    }
    GlobalBlock(const GlobalBlock&) = delete;
    GlobalBlock& operator=(const GlobalBlock&) = delete;
    HGLOBAL get() const { return handle_; }
    // Once SetClipboardData succeeds the clipboard owns the block; release keeps the destructor
    // from freeing it.
    HGLOBAL release() { return std::exchange(handle_, nullptr); }

private:
    HGLOBAL handle_;
};

// Each line feed becomes CR LF, the clipboard's line break: "a\nb" becomes "a\r\nb".
std::wstring ToClipboardText(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        if (c == LEdit::kLineFeed)
            out += kCarriageReturn;
        out += c;
    }
    return out;
}

// CR LF and a lone CR each become one line feed, and a lone LF stays: "a\r\nb\rc" gives "a\nb\nc".
std::wstring FromClipboardText(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == kCarriageReturn) {
            out += LEdit::kLineFeed;
            if (i + 1 < text.size() && text[i + 1] == LEdit::kLineFeed)
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

// lines_ starts with one empty line. Layouts keep at least one, which LineOf and the line indexing
// rely on.
LEdit::LEdit() : color_(kDefaultTextColor) {
    SetObjectName(L"LEdit");
    MakeFont();
    lines_.push_back(Line{});
}

LEdit::~LEdit() = default;

// The rectangle is in 96-DPI units, passed on as corner and size.
bool LEdit::CreateEdit(int id, HWND parent, const RECT& rect, bool visible) {
    return Create(id, L"", 0, WS_CHILD | (visible ? WS_VISIBLE : 0), rect.left, rect.top,
                  rect.right - rect.left, rect.bottom - rect.top, parent);
}

// The window's DPI is known from here on, and the font is remade for any DPI other than 96. The
// bars are made along the right and bottom edges without WS_VISIBLE; UpdateBars shows them only
// when the content overflows.
bool LEdit::OnCreate() {
    const bool ok = LWndMoveResize::OnCreate();
    if (Dpi() != kBaseDpi)
        MakeFont();
    const RECT rc = ClientRectUnits();
    vbar_.Create(0, L"", 0, WS_CHILD, rc.right - kBarThickness, 0, kBarThickness, rc.bottom, handle_);
    hbar_.Create(0, L"", 0, WS_CHILD, 0, rc.bottom - kBarThickness, rc.right, kBarThickness, handle_);
    vbar_.SetThumbColor(kThemeColor);
    hbar_.SetThumbColor(kThemeColor);
    Relayout();
    return ok;
}

// Font first, then layout: the line pitch and every box were measured in pixels of the old DPI.
void LEdit::OnDpiChanged(int old_dpi) {
    LWndMoveResize::OnDpiChanged(old_dpi);
    MakeFont();
    Relayout();
}

// ---------------------------------------------------------------------------------------------
// Font, colour and text

void LEdit::MakeFont() {
    // A size in pixels is one in 96-DPI units: the glyphs are made for the display, not stretched.
    const bool in_pixels = unit_ == Gdiplus::UnitPixel || unit_ == Gdiplus::UnitWorld;
    const float em_size = in_pixels ? Px(em_size_) : em_size_;
    Gdiplus::FontFamily family(family_.c_str());
    if (family.GetLastStatus() == Gdiplus::Ok)
        font_ = std::make_unique<Gdiplus::Font>(&family, em_size, style_, static_cast<Gdiplus::Unit>(unit_));
    // A family that is not installed measures every text as 0 wide: the generic one stands in.
    if (!font_ || font_->GetLastStatus() != Gdiplus::Ok) {
        // GenericSansSerif returns a shared GDI+ object that must not be deleted, so a clone is
        // owned here and freed when it goes out of scope.
        std::unique_ptr<Gdiplus::FontFamily> generic(Gdiplus::FontFamily::GenericSansSerif()->Clone());
        font_ = std::make_unique<Gdiplus::Font>(generic.get(), em_size, style_,
                                                static_cast<Gdiplus::Unit>(unit_));
    }
}

// An empty family or a non-positive size falls back to the defaults. A new font changes every box,
// so a full layout runs, and the input method's composition font follows.
void LEdit::SetFont(const std::wstring& family, float em_size, int style, int unit) {
    family_ = family.empty() ? std::wstring(kDefaultFamily) : family;
    em_size_ = em_size > 0 ? em_size : kDefaultEmSize;
    style_ = style;
    unit_ = unit;
    MakeFont();
    Relayout();
    Refresh();
    SetInputMethodFont();
}

void LEdit::SetColor(uint32_t argb) {
    color_ = argb;
    if (caret_wnd_)
        caret_wnd_->SetColor(color_);
    Refresh();
}

// The history is cleared because its records hold positions in the old text. Caret and anchor
// collapse onto the old caret, cut to the new length.
void LEdit::SetText(std::wstring text) {
    text_ = std::move(text);
    undo_.clear();
    undo_cursor_ = 0;
    caret_ = anchor_ = std::min(caret_, static_cast<int>(text_.size()));
    Relayout();
    Refresh();
}

// Both ends are clamped into 0..size, and goal_x_ = -1 forgets the column kept by vertical moves.
// The caret line hides while there is a selection and shows only in the focused edit.
void LEdit::SetSelection(int anchor, int caret) {
    const int n = static_cast<int>(text_.size());
    anchor_ = std::clamp(anchor, 0, n);
    caret_ = std::clamp(caret, 0, n);
    goal_x_ = -1;
    EnsureCaretVisible();
    Refresh();
    if (HasSelection())
        HideCaretWindow();
    else if (Focused() == this)
        ShowCaretWindow();
    PlaceInputMethod();
}

// ---------------------------------------------------------------------------------------------
// Layout and hit testing

void LEdit::Relayout() {
    // A full layout: every line and box is measured again.
    Layout(false);
}

// Merges the edits since the last layout into one window, given in the text as it was before all
// of them: where it starts, how many old characters it replaced, and how many new ones it holds.
// Example: typing at 5 gives {5,0,1}. Typing again at 6 gives start 5, end_now 6, end_old 5, so
// the window becomes {5,0,2}.
void LEdit::NoteChange(int at, int removed, int inserted) {
    if (!change_.any) {
        change_ = Change{true, at, removed, inserted};
        return;
    }
    // The window grows to hold both: its end in the text before this edit, then in the old text.
    Change& c = change_;
    const int start = std::min(c.at, at);
    const int end_now = std::max(c.at + c.inserted, at + removed);
    const int end_old = end_now - (c.inserted - c.removed);
    c = Change{true, start, end_old - start, end_now + (inserted - removed) - start};
}

// With change_only, patches only the lines of the noted change when MeasureChange can; otherwise
// rebuilds the pitch, lines_ and boxes_. Either way the content size, the scroll clamp and the
// bars are then recomputed. Without a probe surface or font nothing changes and the noted change
// stays for the next call.
void LEdit::Layout(bool change_only) {
    LSurface probe(1, 1);
    if (!probe || !font_)
        return;
    Gdiplus::Graphics g(probe.dc());
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    // The format is made from the text and the DPI, so it is made again at each layout.
    format_ = MakeTabbedFormat(text_, kAlignNear, kAlignNear, Dpi());
    format_->SetTrimming(Gdiplus::StringTrimmingNone);
    // No wrapping: each line is one row, and the rows are placed as top margin plus line index
    // times pitch.
    format_->SetFormatFlags(format_->GetFormatFlags() | kNoWrap);

    // An edit keeps the font: the pitch and the lines it did not touch are as they were.
    const bool partly = change_only && laid_out_ && MeasureChange(g);
    // Cleared after a full layout as well, so the next partial layout starts from an empty window.
    change_ = Change{};
    if (!partly) {
        // The pitch of the lines as the drawing will space them.
        const wchar_t two_lines[] = L"x\nx";
        const Gdiplus::CharacterRange probes[] = {{0, 1}, {2, 1}};
        format_->SetMeasurableCharacterRanges(2, probes);
        Gdiplus::Region regions[2];
        const Gdiplus::RectF huge(0, 0, kHugeExtent, kHugeExtent);
        // The font's height stands in when the probes cannot be measured; a positive gap between
        // the two probe rows wins, and em_size_ is the last resort.
        line_pitch_ = font_->GetHeight(&g);
        if (g.MeasureCharacterRanges(two_lines, 3, font_.get(), huge, format_.get(), 2, regions) ==
            Gdiplus::Ok) {
            Gdiplus::RectF a, b;
            regions[0].GetBounds(&a, &g);
            regions[1].GetBounds(&b, &g);
            if (b.Y > a.Y)
                line_pitch_ = b.Y - a.Y;
        }
        if (line_pitch_ <= 0)
            line_pitch_ = em_size_;

        // Split at each line feed. A text ending in one gets a final empty line, and the empty
        // text gets one line {0,0}. Example: "ab\nc" gives {0,2} and {3,1}.
        lines_.clear();
        int start = 0;
        for (int i = 0; i <= static_cast<int>(text_.size()); ++i) {
            if (i == static_cast<int>(text_.size()) || text_[static_cast<size_t>(i)] == kLineFeed) {
                lines_.push_back(Line{start, i - start});
                start = i + 1;
            }
        }
        // One box for each character, line feeds included; MeasureLine gives each line feed its
        // box at the line's end.
        boxes_.assign(text_.size(), Gdiplus::RectF());
        for (size_t i = 0; i < lines_.size(); ++i)
            MeasureLine(g, lines_[i], Px(kTopMargin) + static_cast<float>(i) * line_pitch_);
        laid_out_ = true;
    }
    // A line's width is the right edge of its last box less the left margin; empty lines add
    // nothing.
    float widest = 0;
    for (const Line& l : lines_) {
        if (l.length > 0) {
            const Gdiplus::RectF& last = boxes_[static_cast<size_t>(l.start + l.length - 1)];
            widest = std::max(widest, last.X + last.Width - Px(kLeftMargin));
        }
    }

    // Measured first in a box the size of the screen, the content then covers the window too.
    const Gdiplus::RectF screen(0, 0, static_cast<float>(GetSystemMetrics(SM_CXSCREEN)),
                                static_cast<float>(GetSystemMetrics(SM_CYSCREEN)));
    Gdiplus::RectF bounds;
    g.MeasureString(text_.c_str(), static_cast<INT>(text_.size()), font_.get(), screen, format_.get(),
                    &bounds);
    // Lines times pitch also counts, so trailing empty lines still make the content taller.
    const float text_w = std::max(bounds.Width, widest);
    const float text_h = std::max(bounds.Height, static_cast<float>(lines_.size()) * line_pitch_);
    const RECT rc = handle_ ? ClientRect() : RECT{};
    // The content is at least the client size, so a short text gives a scroll range of 0; the 1
    // and the margins leave room past the last glyph.
    content_width_ =
        std::max<int>(static_cast<int>(std::ceil(text_w)) + 1 + Px(kLeftMargin) + Px(kRightMargin), rc.right);
    content_height_ = std::max<int>(
        static_cast<int>(std::ceil(text_h)) + 1 + Px(kTopMargin) + Px(kBottomMargin), rc.bottom);
    // Clamped to the new range, since deleting text can shrink it below the old scroll.
    scroll_x_ = std::clamp(scroll_x_, 0, std::max(content_width_ - static_cast<int>(rc.right), 0));
    scroll_y_ = std::clamp(scroll_y_, 0, std::max(content_height_ - static_cast<int>(rc.bottom), 0));
    UpdateBars();
    PlaceCaretWindow(false); // shown by the composition that follows the layout
}

// Updates lines_ and boxes_ for the noted change instead of measuring the whole text. It returns
// false, so a full layout runs instead, when there is no change or the change does not fit the
// text. boxes_ must still have the length of the text before the change.
bool LEdit::MeasureChange(Gdiplus::Graphics& g) {
    const Change c = change_;
    const int n = static_cast<int>(text_.size());
    const int delta = c.inserted - c.removed;
    if (!c.any || lines_.empty() || c.at < 0 || c.removed < 0 || c.inserted < 0 || c.at + c.inserted > n ||
        static_cast<int>(boxes_.size()) != n - delta)
        return false;
    // The old lines the change touched, and the lines now from the first one's start to the end of
    // the line holding the change's new end.
    const size_t first_line = static_cast<size_t>(LineOf(c.at));
    // Both ends are positions in the text before the change, which lines_ still describes here.
    const size_t last_line = static_cast<size_t>(LineOf(c.at + c.removed));
    const int start = lines_[first_line].start;
    std::vector<Line> fresh;
    // Builds the new lines from the first touched line's start and stops after the first line end
    // at or past the change's new end, so they cover the same span as the old touched lines.
    for (int i = start, from = start; i <= n; ++i) {
        if (i == n || text_[static_cast<size_t>(i)] == kLineFeed) {
            fresh.push_back(Line{from, i - from});
            from = i + 1;
            if (i >= c.at + c.inserted)
                break;
        }
    }
    const bool one_line = fresh.size() == 1 && first_line == last_line;
    // What the line's characters after the change moved by: the first of them measured again.
    const int old_end = c.at + c.removed;
    const Line old_line = lines_[first_line];
    const int old_line_end = old_line.start + old_line.length;
    // Read before the boxes shift: the X the first character after the removed part had, which the
    // single-line path compares against.
    const float old_follower_x =
        one_line && old_end < old_line_end ? boxes_[static_cast<size_t>(old_end)].X : 0.f;

    // The removed characters' boxes go and blank ones stand in for the inserted, so boxes_ now has
    // the new text's length.
    boxes_.erase(boxes_.begin() + c.at, boxes_.begin() + old_end);
    boxes_.insert(boxes_.begin() + c.at, static_cast<size_t>(c.inserted), Gdiplus::RectF());
    // Lines after the touched ones shift by delta; the touched ones are replaced next and need no
    // shift.
    for (size_t l = last_line + 1; l < lines_.size(); ++l)
        lines_[l].start += delta;
    lines_.erase(lines_.begin() + static_cast<ptrdiff_t>(first_line),
                 lines_.begin() + static_cast<ptrdiff_t>(last_line) + 1);
    lines_.insert(lines_.begin() + static_cast<ptrdiff_t>(first_line), fresh.begin(), fresh.end());
    const size_t after = first_line + fresh.size();
    const auto top_of = [&](size_t l) { return Px(kTopMargin) + static_cast<float>(l) * line_pitch_; };
    // Only a change in the number of lines moves the lines below vertically. The +1 takes each
    // line's line feed box along, cut at n for the last line.
    if (fresh.size() != last_line - first_line + 1) {
        // The lines below moved up or down by whole lines.
        for (size_t l = after; l < lines_.size(); ++l) {
            const Line& line = lines_[l];
            const int end = std::min(line.start + line.length + 1, n);
            for (int i = line.start; i < end; ++i)
                boxes_[static_cast<size_t>(i)].Y = top_of(l);
        }
    }
    const Line& line = lines_[first_line];
    const int line_end = line.start + line.length;
    // A tab stops by where the line starts, so any move before it can change it.
    const bool tabbed =
        std::find(text_.begin() + line.start, text_.begin() + line_end, L'\t') != text_.begin() + line_end;
    // Several lines, a changed line count or a tab: every new line is measured whole.
    if (!one_line || tabbed) {
        for (size_t l = first_line; l < after; ++l)
            MeasureLine(g, lines_[l], top_of(l));
        return true;
    }
    // One line without tabs: measured from the change to the first character after it; the ones
    // after that keep their boxes, moved as far as it moved.
    const int follower = c.at + c.inserted;
    // Measures the changed characters plus the one after them, whose move gives dx. Example:
    // inserting a 7-pixel character at 4 in "abcdefg" measures 4 and 5. dx is about 7, and the
    // boxes from 6 on, with the line feed's, shift by it.
    const int measured_to = std::min(follower + 1, line_end);
    MeasureLine(g, line, top_of(first_line), c.at - line.start, measured_to - line.start);
    if (follower < line_end) {
        const float dx = boxes_[static_cast<size_t>(follower)].X - old_follower_x;
        for (int i = follower + 1; i < line_end; ++i)
            boxes_[static_cast<size_t>(i)].X += dx;
        // The line feed's box stands after the last character and moves with it.
        if (line_end < n)
            boxes_[static_cast<size_t>(line_end)].X += dx;
    }
    return true;
}

// Fills the boxes of the line's characters from begin up to stop (the whole line by default) at
// row top, in batches of up to 31 characters. GDI+ measures each batch in a short piece of the
// line, and shift moves the results onto the line. When the measured part reaches the line's end,
// the line feed's box is set there, zero wide.
void LEdit::MeasureLine(Gdiplus::Graphics& g, const Line& line, float top, int begin, int stop) {
    const wchar_t* chars = text_.c_str() + line.start;
    const Gdiplus::RectF huge(0, 0, kHugeExtent, kHugeExtent);
    const int end = stop < 0 ? line.length : std::min(stop, line.length);
    begin = std::clamp(begin, 0, end);
    // A tab stops by where the line starts, so a line holding one is laid out whole for every batch.
    // Any other line lays out a batch at a time, which keeps a long line linear to measure.
    const bool whole = std::find(chars, chars + line.length, L'\t') != chars + line.length;
    constexpr int kBatch = kMaxRangesPerCall - 1; // one range places the batch on the line
    // right is the right edge reached so far: the left margin, or the end of the box before begin.
    float right = Px(kLeftMargin);
    if (begin > 0) {
        const Gdiplus::RectF& before = boxes_[static_cast<size_t>(line.start + begin - 1)];
        right = std::max(right, before.X + before.Width);
    }
    for (int first = begin; first < end; first += kBatch) {
        const int count = std::min(kBatch, end - first);
        // The character before the batch, kept whole with its surrogate, and one after keep both ends
        // from being measured as the line's edges.
        const int anchor = first - 1;
        // A tabbed line is measured from its start to its end for every batch. Any other line is
        // measured from the anchor character, or from the high half when the anchor is a low half,
        // to two characters past the batch.
        int from = 0, to = line.length;
        if (!whole) {
            from = anchor >= 1 && IS_LOW_SURROGATE(chars[anchor]) ? anchor - 1 : std::max(anchor, 0);
            to = std::min(line.length, first + count + kSurrogatePair);
        }
        Gdiplus::CharacterRange ranges[kMaxRangesPerCall];
        // Without a character before the batch (the line's first batch) no anchor range is
        // measured.
        const int measured_anchor = anchor >= 0 ? 1 : 0;
        if (measured_anchor)
            ranges[0] = Gdiplus::CharacterRange(anchor - from, 1);
        for (int k = 0; k < count; ++k)
            ranges[measured_anchor + k] = Gdiplus::CharacterRange(first + k - from, 1);
        format_->SetMeasurableCharacterRanges(count + measured_anchor, ranges);
        Gdiplus::Region regions[kMaxRangesPerCall];
        const bool measured =
            g.MeasureCharacterRanges(chars + from, to - from, font_.get(), huge, format_.get(),
                                     count + measured_anchor, regions) == Gdiplus::Ok;
        // Maps the piece's coordinates onto the line. A piece measured from the line's start only
        // needs the left margin. Otherwise shift is the anchor's placed X minus its measured X
        // (example: placed 50, measured 3, so a character measured at 10 lands at 57). An anchor
        // with no box puts the piece right after right.
        float shift = Px(kLeftMargin);
        if (measured && measured_anchor && from > 0) {
            Gdiplus::RectF r;
            regions[0].GetBounds(&r, &g);
            const Gdiplus::RectF& placed = boxes_[static_cast<size_t>(line.start + anchor)];
            shift = r.Width > 0 && placed.Width > 0 ? placed.X - r.X : right - r.X - r.Width;
        }
        for (int k = 0; k < count; ++k) {
            Gdiplus::RectF r;
            if (measured)
                regions[measured_anchor + k].GetBounds(&r, &g);
            // A character GDI+ gives no box to (measured as nothing) stands at the previous one's end.
            const float x = r.Width > 0 ? r.X + shift : right;
            boxes_[static_cast<size_t>(line.start + first + k)] =
                Gdiplus::RectF(x, top, r.Width, line_pitch_);
            right = std::max(right, x + r.Width);
        }
    }
    // Only a pass that reached the line's end sets the line feed's box, zero wide at the right
    // edge; the last line has no line feed.
    if (end == line.length && line.start + line.length < static_cast<int>(text_.size()))
        boxes_[static_cast<size_t>(line.start + line.length)] = Gdiplus::RectF(right, top, 0, line_pitch_);
}

int LEdit::LineOf(int position) const {
    auto it = std::upper_bound(lines_.begin(), lines_.end(), position,
                               [](int p, const Line& l) { return p < l.start; });
    return it == lines_.begin() ? 0 : static_cast<int>(it - lines_.begin()) - 1;
}

// The row comes from the scrolled y; PositionOnLine clamps it into the lines, so a point above or
// below the text lands on the first or last line.
int LEdit::PositionFromPoint(int x, int y) const {
    if (lines_.empty())
        return 0;
    const float cy = static_cast<float>(y + scroll_y_);
    return PositionOnLine(static_cast<int>(std::floor((cy - Px(kTopMargin)) / line_pitch_)),
                          static_cast<float>(x + scroll_x_));
}

// Returns the start of the first character whose middle lies right of cx, or the line's end.
// Example: with boxes 10..20 and 20..30 only, cx 14 gives the first's start, 24 the second's, and
// 26 the line's end.
int LEdit::PositionOnLine(int index, float cx) const {
    const Line& line = lines_[static_cast<size_t>(std::clamp(index, 0, static_cast<int>(lines_.size()) - 1))];
    const int end = line.start + line.length;
    for (int i = line.start; i < end;) {
        // A surrogate pair is hit as one character.
        const int next = std::min(NextCharacter(i), end);
        float left = boxes_[static_cast<size_t>(i)].X, right = left;
        for (int k = i; k < next; ++k) {
            const Gdiplus::RectF& b = boxes_[static_cast<size_t>(k)];
            right = std::max(right, b.X + b.Width);
        }
        if (cx < (left + right) / 2)
            return i;
        i = next;
    }
    return end;
}

// Gives -1 on an empty line. A point right of the last box gives the last character, so a double
// click past a line's end still selects its last word.
int LEdit::CharacterFromPoint(int x, int y) const {
    const float cx = static_cast<float>(x + scroll_x_), cy = static_cast<float>(y + scroll_y_);
    const int index = std::clamp(static_cast<int>(std::floor((cy - Px(kTopMargin)) / line_pitch_)), 0,
                                 static_cast<int>(lines_.size()) - 1);
    const Line& line = lines_[static_cast<size_t>(index)];
    if (line.length == 0)
        return -1;
    for (int i = line.start; i < line.start + line.length; ++i) {
        const Gdiplus::RectF& b = boxes_[static_cast<size_t>(i)];
        if (cx < b.X + b.Width)
            return i;
    }
    return line.start + line.length - 1;
}

// Steps back over a surrogate pair only when both halves are there; a lone half, or a combining
// mark, counts as one step.
int LEdit::PreviousCharacter(int position) const {
    if (position <= 0)
        return 0;
    const auto at = [this](int i) { return text_[static_cast<size_t>(i)]; };
    if (position >= kSurrogatePair && IS_LOW_SURROGATE(at(position - 1)) &&
        IS_HIGH_SURROGATE(at(position - 2)))
        return position - kSurrogatePair;
    return position - 1;
}

// Same rule forward: a pair is skipped whole only when a high half is followed by a low half.
int LEdit::NextCharacter(int position) const {
    const int n = static_cast<int>(text_.size());
    if (position >= n)
        return n;
    const auto at = [this](int i) { return text_[static_cast<size_t>(i)]; };
    if (position + 1 < n && IS_HIGH_SURROGATE(at(position)) && IS_LOW_SURROGATE(at(position + 1)))
        return position + kSurrogatePair;
    return position + 1;
}

// At least 1, even in a window shorter than one line.
int LEdit::PageLines() const {
    const RECT rc = ClientRect();
    const float visible = static_cast<float>(rc.bottom - Px(kTopMargin) - Px(kBottomMargin));
    return std::max(1, static_cast<int>(visible / line_pitch_));
}

// X is the left edge of the character at the position. At the text's end it is the right edge of
// the last character, or the left margin when the last line is empty. Inside the text a line
// feed's box gives its line's end. The result is 1 pixel wide and one pitch high, in client
// coordinates at the current scroll.
RECT LEdit::CaretRect(int position) const {
    const int p = std::clamp(position, 0, static_cast<int>(text_.size()));
    const int index = LineOf(p);
    const Line& line = lines_[static_cast<size_t>(index)];
    float x = Px(kLeftMargin);
    if (p < static_cast<int>(text_.size()))
        x = boxes_[static_cast<size_t>(p)].X;
    else if (p > line.start)
        x = boxes_[static_cast<size_t>(p - 1)].X + boxes_[static_cast<size_t>(p - 1)].Width;
    const float top = Px(kTopMargin) + static_cast<float>(index) * line_pitch_;
    const int left = static_cast<int>(std::lround(x)) - scroll_x_;
    const int t = static_cast<int>(std::lround(top)) - scroll_y_;
    return RECT{left, t, left + 1, t + static_cast<int>(std::lround(line_pitch_))};
}

// ---------------------------------------------------------------------------------------------
// Scrolling

void LEdit::UpdateBars() {
    // A bar's range is the whole content and its position the scroll. It is shown only while the
    // content exceeds the client in its direction, and Show is called only when that changes.
    if (!vbar_.GetHandle() || !hbar_.GetHandle())
        return;
    const RECT rc = ClientRect();
    vbar_.SetRange(0, content_height_);
    hbar_.SetRange(0, content_width_);
    vbar_.SetScrollPos(scroll_y_);
    hbar_.SetScrollPos(scroll_x_);
    const bool v = content_height_ > rc.bottom, h = content_width_ > rc.right;
    if (v != vbar_.IsShown())
        vbar_.Show(v ? SW_SHOWNA : SW_HIDE);
    if (h != hbar_.IsShown())
        hbar_.Show(h ? SW_SHOWNA : SW_HIDE);
}

// Clamped like Layout. The caret line, the input method window and the picture then follow the new
// scroll, and the caret pushes whatever rows of its own are still pending.
void LEdit::SetScroll(int x, int y) {
    const RECT rc = ClientRect();
    scroll_x_ = std::clamp(x, 0, std::max(content_width_ - static_cast<int>(rc.right), 0));
    scroll_y_ = std::clamp(y, 0, std::max(content_height_ - static_cast<int>(rc.bottom), 0));
    UpdateBars();
    PlaceCaretWindow(false);
    PlaceInputMethod();
    Refresh();
    if (caret_wnd_)
        caret_wnd_->Repaint();
}

// Scrolls by the least amount that brings the caret inside the margins. Example: a caret top of
// -12 with a top margin of 2 scrolls y by -14. It only sets the scroll and bars; the caller
// repaints.
void LEdit::EnsureCaretVisible() {
    const RECT rc = ClientRect();
    const RECT c = CaretRect(caret_); // client coordinates at the current scroll
    int x = scroll_x_, y = scroll_y_;
    if (c.top < Px(kTopMargin))
        y += c.top - Px(kTopMargin);
    else if (c.bottom > rc.bottom - Px(kBottomMargin))
        y += c.bottom - (rc.bottom - Px(kBottomMargin));
    if (c.left < Px(kLeftMargin))
        x += c.left - Px(kLeftMargin);
    else if (c.left > rc.right - Px(kRightMargin))
        x += c.left - (rc.right - Px(kRightMargin));
    scroll_x_ = std::clamp(x, 0, std::max(content_width_ - static_cast<int>(rc.right), 0));
    scroll_y_ = std::clamp(y, 0, std::max(content_height_ - static_cast<int>(rc.bottom), 0));
    UpdateBars();
}

// When the scroll did not move (already at an end), the wheel goes on to the parent, so an outer
// view can scroll instead.
void LEdit::OnMouseWheel(int keys, int delta, int x, int y) {
    const RECT rc = ClientRect();
    const int before = scroll_y_;
    SetScroll(scroll_x_, scroll_y_ - WheelScrollPixels(delta, LineHeight(),
                                                       rc.bottom - Px(kTopMargin) - Px(kBottomMargin)));
    if (scroll_y_ == before && delta != 0)
        PassWheelToParent(*this, keys, delta, x, y);
}

LRESULT LEdit::OnNotify(UINT message, WPARAM wp, LPARAM lp) {
    if (message == LNotify::kScrollPos) {
        // The bar's own position, not the posted one: the edit moves the bars too, and a position
        // posted before such a move would scroll back to where it no longer is.
        if (static_cast<int>(wp) == vbar_.GetId() && vbar_.GetPos() != scroll_y_)
            SetScroll(scroll_x_, vbar_.GetPos());
        else if (static_cast<int>(wp) == hbar_.GetId() && hbar_.GetPos() != scroll_x_)
            SetScroll(hbar_.GetPos(), scroll_y_);
        return 0;
    }
    return LWndMoveResize::OnNotify(message, wp, lp);
}

// ---------------------------------------------------------------------------------------------
// Painting and the caret window

LSurface LEdit::RenderContent() {
    // Fills the selection first, then draws the text over it into a client-sized surface; the
    // caret is added later by PaintOverContent. Without a font or format the blank surface comes
    // back.
    const RECT rc = ClientRect();
    LSurface s = CreateSurface(handle_, rc.right, rc.bottom, 0);
    if (!s || !font_ || !format_)
        return s;
    if (HasSelection()) {
        const uint32_t fill = SelectionColor();
        // Each selected character's box is rounded outward and filled; boxes are in content
        // coordinates, so the scroll is subtracted.
        for (int i = std::min(caret_, anchor_); i < std::max(caret_, anchor_); ++i) {
            const Gdiplus::RectF& b = boxes_[static_cast<size_t>(i)];
            const int left = static_cast<int>(std::floor(b.X)),
                      right = static_cast<int>(std::ceil(b.X + b.Width));
            const int top = static_cast<int>(std::lround(b.Y)),
                      bottom = static_cast<int>(std::lround(b.Y + b.Height));
            s.FillRect(left - scroll_x_, top - scroll_y_, right - left, bottom - top, fill);
        }
    }
    auto bitmap = s.MakeBitmap();
    Gdiplus::Graphics g(bitmap.get());
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    Gdiplus::SolidBrush brush{Gdiplus::Color(color_)};
    // Only the lines in view go to DrawString: GDI+ lays out and renders every line it is given,
    // seen or not, and a long text would make every keystroke slow.
    const int count = static_cast<int>(lines_.size());
    // From the line under the top edge to the one under the bottom edge, both clamped into the
    // line list.
    const int first =
        std::clamp(static_cast<int>(std::floor((scroll_y_ - Px(kTopMargin)) / line_pitch_)), 0, count - 1);
    const int last =
        std::clamp(static_cast<int>(std::ceil((scroll_y_ + rc.bottom - Px(kTopMargin)) / line_pitch_)), first,
                   count - 1);
    const int from = lines_[static_cast<size_t>(first)].start;
    const int to = lines_[static_cast<size_t>(last)].start + lines_[static_cast<size_t>(last)].length;
    // When the lines in view hold at most kWholeDrawLimit characters, one DrawString draws them
    // from the first line's top, and the format's line breaks space them by the pitch.
    if (to - from <= kWholeDrawLimit) {
        const Gdiplus::RectF layout(static_cast<float>(Px(kLeftMargin) - scroll_x_),
                                    Px(kTopMargin) + static_cast<float>(first) * line_pitch_ -
                                        static_cast<float>(scroll_y_),
                                    static_cast<float>(content_width_), static_cast<float>(content_height_));
        g.DrawString(text_.c_str() + from, to - from, font_.get(), layout, format_.get(), &brush);
        return s;
    }
    // A long line in view: only its characters around the view, placed where the whole line puts them.
    const float view_left = static_cast<float>(scroll_x_),
                view_right = static_cast<float>(scroll_x_ + rc.right);
    for (int l = first; l <= last; ++l) {
        const Line& line = lines_[static_cast<size_t>(l)];
        const int line_end = line.start + line.length;
        int a = line.start, b = line_end;
        float x = static_cast<float>(Px(kLeftMargin) - scroll_x_);
        // A line that may be cut draws only the characters whose boxes meet the view, widened by
        // kDrawMargin and never split from a character that joins the one before. Other lines are
        // drawn whole from the left margin.
        if (DrawsInParts(line)) {
            const auto begin = boxes_.begin() + line.start, end = boxes_.begin() + line_end;
            // a is the first box whose right edge reaches the view's left, and b the first that
            // starts past the view's right.
            a = static_cast<int>(
                std::partition_point(begin, end,
                                     [&](const Gdiplus::RectF& r) { return r.X + r.Width < view_left; }) -
                boxes_.begin());
            b = static_cast<int>(
                std::partition_point(begin, end, [&](const Gdiplus::RectF& r) { return r.X <= view_right; }) -
                boxes_.begin());
            a = std::max(line.start, a - kDrawMargin);
            b = std::min(line_end, b + kDrawMargin);
            while (a > line.start && JoinsThePrevious(text_[static_cast<size_t>(a)]))
                --a;
            while (b < line_end && JoinsThePrevious(text_[static_cast<size_t>(b)]))
                ++b;
            // The first character stands as far into the layout as the line's first does.
            const float lead =
                boxes_[static_cast<size_t>(line.start)].X - static_cast<float>(Px(kLeftMargin));
            // Example: the line's first box at 6 with a margin of 4 gives lead 2, and a piece
            // starting at box X 500 with the view's left at 480 is drawn at 18.
            x = boxes_[static_cast<size_t>(std::min(a, line_end - 1))].X - lead - view_left;
        }
        if (b <= a)
            continue;
        const Gdiplus::RectF layout(
            x, Px(kTopMargin) + static_cast<float>(l) * line_pitch_ - static_cast<float>(scroll_y_),
            static_cast<float>(content_width_), static_cast<float>(content_height_));
        g.DrawString(text_.c_str() + a, b - a, font_.get(), layout, format_.get(), &brush);
    }
    return s;
}

// False for an empty line, for one whose first character got no box, and for one holding any
// character ShapedWithItsLine: those are drawn whole, as they were measured.
bool LEdit::DrawsInParts(const Line& line) const {
    if (line.length == 0 || boxes_[static_cast<size_t>(line.start)].Width <= 0)
        return false;
    const auto begin = text_.begin() + line.start;
    return std::none_of(begin, begin + line.length, ShapedWithItsLine);
}

// Nothing is drawn while there is no window, it is hidden or Redraw says no. Present composes the
// caret too, so the caret's pending rows are dropped, not pushed twice.
void LEdit::Refresh() {
    if (!handle_ || !IsShown() || !Redraw())
        return;
    Present();
    if (caret_wnd_)
        caret_wnd_->TakeDirty(); // composed with the rest
}

// Only a visible caret is moved; Place takes screen coordinates, so the client rectangle is mapped
// first.
void LEdit::PlaceCaretWindow(bool repaint) {
    if (!caret_wnd_ || !handle_ || !caret_wnd_->IsVisible())
        return;
    RECT c = CaretRect(caret_);
    MapWindowPoints(handle_, nullptr, reinterpret_cast<POINT*>(&c), 2);
    caret_wnd_->Place(c.left, c.top, c.bottom - c.top, repaint);
}

void LEdit::PaintOverContent(LSurface& work, const RECT& cut) {
    if (caret_wnd_)
        caret_wnd_->PaintInto(work, cut);
}

void LEdit::PlaceInputMethod() {
    // The input context is the thread's, shared with every other box: only the focused one places it.
    if (!handle_ || Focused() != this)
        return;
    const RECT c = CaretRect(caret_);
    // Skips the IMM calls while the caret rectangle matches the last successful placement;
    // clearing ime_placed_ forces them.
    if (ime_placed_ && EqualRect(&c, &ime_at_))
        return;
    InputContext context(handle_);
    if (!context.get())
        return;
    // The composition string starts at the caret's top-left corner.
    COMPOSITIONFORM composition{CFS_POINT, POINT{c.left, c.top}, RECT{}};
    // The candidate list opens beside the caret without covering it.
    CANDIDATEFORM candidates{0, CFS_EXCLUDE, POINT{c.left, c.top}, c};
    // The placement counts only when both calls succeed, so a failure is tried again at the next
    // call.
    ime_placed_ = ImmSetCompositionWindow(context.get(), &composition) &&
                  ImmSetCandidateWindow(context.get(), &candidates);
    ime_at_ = c;
}

// The composition string uses the edit's font. GDI+ gives its LOGFONT through a 1-by-1 probe
// surface's DC.
void LEdit::SetInputMethodFont() {
    if (!handle_ || Focused() != this || !font_)
        return;
    InputContext context(handle_);
    LSurface probe(1, 1);
    if (!context.get() || !probe)
        return;
    Gdiplus::Graphics g(probe.dc());
    LOGFONTW font{};
    if (font_->GetLogFontW(&g, &font) == Gdiplus::Ok)
        ImmSetCompositionFontW(context.get(), &font);
}

// The caret is made on first use, tied to this window, and a failed CreateFor leaves none. Colour
// and place are set before the show, so the first line shown is right.
void LEdit::ShowCaretWindow(bool repaint) {
    if (!handle_ || HasSelection() || !IsShown())
        return;
    if (!caret_wnd_) {
        caret_wnd_ = std::make_unique<LCaret>();
        if (!caret_wnd_->CreateFor(handle_)) {
            caret_wnd_.reset();
            return;
        }
    }
    caret_wnd_->SetColor(color_);
    RECT c = CaretRect(caret_);
    MapWindowPoints(handle_, nullptr, reinterpret_cast<POINT*>(&c), 2);
    caret_wnd_->Place(c.left, c.top, c.bottom - c.top, false);
    caret_wnd_->ShowCaret(repaint);
}

void LEdit::HideCaretWindow(bool repaint) {
    if (caret_wnd_)
        caret_wnd_->Hide(repaint);
}

// Hidden first, so its rows are repainted away; freeing it stops its blink timer in LCaret's
// destructor.
void LEdit::DestroyCaretWindow() {
    HideCaretWindow();
    caret_wnd_.reset();
}

// The bars follow the right and bottom edges at their scaled thickness without repainting; the
// relayout and Refresh after them draw everything.
bool LEdit::OnSize(UINT type, int width, int height) {
    const bool changed = LWndMoveResize::OnSize(type, width, height);
    if (vbar_.GetHandle())
        MoveWindow(vbar_.GetHandle(), width - Px(kBarThickness), 0, Px(kBarThickness), height, FALSE);
    if (hbar_.GetHandle())
        MoveWindow(hbar_.GetHandle(), 0, height - Px(kBarThickness), width, Px(kBarThickness), FALSE);
    Relayout();
    Refresh();
    return changed;
}

// The caret takes screen coordinates, so it is placed again after the window moves.
void LEdit::OnMove(int x, int y) {
    LWndMoveResize::OnMove(x, y);
    PlaceCaretWindow();
}

// ---------------------------------------------------------------------------------------------
// Focus and mouse

void LEdit::OnSetFocus(LWnd* previous) {
    LWndMoveResize::OnSetFocus(previous);
    ShowCaretWindow();
    // Another box may have placed the shared input context meanwhile.
    ime_placed_ = false;
    SetInputMethodFont();
    PlaceInputMethod();
}

// The caret is hidden without a repaint, Refresh composes the edit without it, and Repaint pushes
// whatever rows are left.
bool LEdit::OnKillFocus(LWnd* new_focus) {
    const bool result = LWndMoveResize::OnKillFocus(new_focus);
    HideCaretWindow(false);
    Refresh();
    if (caret_wnd_)
        caret_wnd_->Repaint();
    return result;
}

// Over the text, not dragging and not on a sizing edge, the cursor becomes the text beam.
void LEdit::MoveResizeHitTest(int x, int y, const RECT& window_rect) {
    LWndMoveResize::MoveResizeHitTest(x, y, window_rect);
    if (!drag_active_ && sizing_edges_ == 0 && cursor_type_ == kCursorNormal)
        SetCursorType(kCursorText);
}

// A third click soon after a double click in the same spot selects the line. Any other click puts
// the caret at the point; Shift keeps the anchor to extend the selection, and selecting_ starts a
// drag selection. The caret line stays hidden until the button goes up.
void LEdit::OnLButtonDown(WPARAM keys, int x, int y) {
    LWndMoveResize::OnLButtonDown(keys, x, y);
    if (IsResizing() || IsMoving())
        return;
    const bool had_selection = HasSelection();
    goal_x_ = -1;
    if (IsTripleClick(x, y)) {
        // The whole line with its line feed.
        const Line& line = lines_[static_cast<size_t>(LineOf(PositionFromPoint(x, y)))];
        const int end = line.start + line.length;
        anchor_ = line.start;
        // The line feed is included, except on the last line, which has none.
        caret_ = end < static_cast<int>(text_.size()) ? end + 1 : end;
        selecting_ = false;
    } else {
        caret_ = PositionFromPoint(x, y);
        if (!(keys & MK_SHIFT))
            anchor_ = caret_;
        selecting_ = true;
    }
    double_clicked_ = false;
    HideCaretWindow();
    if (had_selection || HasSelection())
        Refresh();
    PlaceInputMethod();
}

// Within the double-click time and half the double-click rectangle of the double click's point;
// the DWORD difference of message times stays right across the tick count's wrap.
bool LEdit::IsTripleClick(int x, int y) const {
    if (!double_clicked_)
        return false;
    const DWORD since = static_cast<DWORD>(GetMessageTime() - double_click_time_);
    return since <= GetDoubleClickTime() &&
           std::abs(x - double_click_at_.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
           std::abs(y - double_click_at_.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
}

// Selects the word under the point, or puts the caret there on an empty line. Time and place are
// kept so a third click can select the line.
void LEdit::OnLButtonDblClk(WPARAM keys, int x, int y) {
    LWndMoveResize::OnLButtonDblClk(keys, x, y);
    if (IsResizing() || IsMoving())
        return;
    const int at = CharacterFromPoint(x, y);
    if (at >= 0) {
        const auto [first, last] = WordAround(text_, static_cast<size_t>(at));
        anchor_ = static_cast<int>(first);
        caret_ = static_cast<int>(last);
    } else {
        caret_ = anchor_ = PositionFromPoint(x, y);
    }
    selecting_ = false;
    double_clicked_ = true;
    double_click_time_ = GetMessageTime();
    double_click_at_ = POINT{x, y};
    if (HasSelection())
        HideCaretWindow();
    Refresh();
    PlaceInputMethod();
}

void LEdit::OnMouseMove(WPARAM keys, int x, int y) {
    LWndMoveResize::OnMouseMove(keys, x, y);
    if (!selecting_ || !(keys & MK_LBUTTON))
        return;
    DragSelectTo(x, y);
}

// Past an edge, each call scrolls a line vertically or kDragScrollX horizontally and arms the
// timer that repeats the call; back inside, the timer stops. The caret then follows the point,
// clamped into the text.
void LEdit::DragSelectTo(int x, int y) {
    const RECT rc = ClientRect();
    int dx = 0, dy = 0;
    if (y < 0)
        dy = -LineHeight();
    else if (y >= rc.bottom)
        dy = LineHeight();
    if (x < 0)
        dx = -Px(kDragScrollX);
    else if (x >= rc.right)
        dx = Px(kDragScrollX);
    // Held still past the edge, the pointer keeps the text scrolling.
    if (dx != 0 || dy != 0) {
        SetScroll(scroll_x_ + dx, scroll_y_ + dy);
        SetTimer(handle_, kDragScrollTimer, kDragScrollMs, nullptr);
    } else {
        KillTimer(handle_, kDragScrollTimer);
    }
    const int p = PositionFromPoint(x, y);
    if (p == caret_)
        return;
    caret_ = p;
    Refresh();
    PlaceInputMethod();
}

// Stops once the drag has ended, capture is lost or the cursor cannot be read; otherwise drags
// again to the cursor's current client point.
void LEdit::OnTimer(UINT_PTR timer_id) {
    LWndMoveResize::OnTimer(timer_id);
    if (timer_id != kDragScrollTimer)
        return;
    POINT pt{};
    if (!selecting_ || GetCapture() != handle_ || !GetCursorPos(&pt) || !ScreenToClient(handle_, &pt)) {
        KillTimer(handle_, kDragScrollTimer);
        return;
    }
    DragSelectTo(pt.x, pt.y);
}

// Ends a drag selection; with nothing selected the caret line shows again.
void LEdit::OnLButtonUp(WPARAM keys, int x, int y) {
    LWndMoveResize::OnLButtonUp(keys, x, y);
    if (!selecting_)
        return;
    selecting_ = false;
    KillTimer(handle_, kDragScrollTimer);
    if (!HasSelection())
        ShowCaretWindow();
}

// ---------------------------------------------------------------------------------------------
// Keys and characters

bool LEdit::PreTranslateMessage(MSG* msg) {
    if (!msg || msg->hwnd != handle_ || msg->message != WM_KEYDOWN)
        return false;
    return HandleKey(static_cast<UINT>(msg->wParam));
}

LRESULT LEdit::WindowProc(UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
    case WM_CHAR:
        TypeChar(static_cast<wchar_t>(wp));
        return 0;
    case WM_IME_STARTCOMPOSITION:
        // Another box may have moved the shared context, so the font and the place are set again
        // before composing.
        ime_placed_ = false;
        SetInputMethodFont();
        PlaceInputMethod();
        break;
    case WM_IME_COMPOSITION:
        if (lp & GCS_RESULTSTR) {
            InputContext context(handle_);
            const LONG bytes =
                context.get() ? ImmGetCompositionStringW(context.get(), GCS_RESULTSTR, nullptr, 0) : 0;
            if (bytes > 0) {
                // The size query returns bytes, so half as many wide characters.
                std::wstring result(static_cast<size_t>(bytes) / sizeof(wchar_t), L'\0');
                ImmGetCompositionStringW(context.get(), GCS_RESULTSTR, result.data(),
                                         static_cast<DWORD>(bytes));
                TypeComposed(result);
            }
            // Taken here whole: the default handling would send it again, one character at a time.
            lp &= ~kResultFlags;
            // With only result bits set the message is done. Otherwise the rest, such as the
            // composition string, goes to the default handling.
            if (lp == 0)
                return 0;
        }
        break;
    case WM_IME_CHAR: {
        // A result sent as characters comes in one go: they are gathered and go in as one edit.
        composed_ += static_cast<wchar_t>(wp);
        MSG next;
        // Another WM_IME_CHAR waiting for this window is more of the same result, so only the last
        // one types the gathered text.
        if (!PeekMessageW(&next, handle_, WM_IME_CHAR, WM_IME_CHAR, PM_NOREMOVE | PM_NOYIELD))
            TypeComposed(std::exchange(composed_, std::wstring()));
        return 0;
    }
    case WM_KEYDOWN:
        if (HandleKey(static_cast<UINT>(wp)))
            return 0;
        break;
    case WM_COPY:
    case WM_CUT:
        CopySelection(message == WM_CUT);
        return 0;
    case WM_PASTE:
        Paste();
        return 0;
    default:
        break;
    }
    return LWndMoveResize::WindowProc(message, wp, lp);
}

// Moves compute a target and fall through to the common end, where Shift keeps the anchor; edits
// and commands return at once. A false return leaves the key to WM_CHAR or the default handling.
bool LEdit::HandleKey(UINT key) {
    const bool ctrl = KeyDown(VK_CONTROL), shift = KeyDown(VK_SHIFT);
    const int n = static_cast<int>(text_.size());
    // goal is the column in content coordinates kept across vertical moves. From a long line down
    // to a short one and back, the caret returns to its column.
    const int goal = goal_x_ >= 0 ? goal_x_ : CaretRect(caret_).left + scroll_x_;
    bool vertical = false;
    int to = caret_;
    switch (key) {
    case VK_RETURN:
        ReplaceSelection(std::wstring(1, kLineFeed));
        return true;
    case VK_ESCAPE:
        OnEscape();
        // Escape leaves the edit: focus goes to the parent.
        GiveFocusToParent();
        return true;
    case VK_HOME:
        to = ctrl ? 0 : lines_[static_cast<size_t>(LineOf(caret_))].start;
        break;
    case VK_END: {
        const Line& l = lines_[static_cast<size_t>(LineOf(caret_))];
        to = ctrl ? n : l.start + l.length;
        break;
    }
    case VK_LEFT:
        to = ctrl ? static_cast<int>(PreviousWordStart(text_, static_cast<size_t>(caret_)))
                  : PreviousCharacter(caret_);
        break;
    case VK_RIGHT:
        to = ctrl ? static_cast<int>(NextWordStart(text_, static_cast<size_t>(caret_)))
                  : NextCharacter(caret_);
        break;
    case VK_UP:
    case VK_DOWN: {
        vertical = true;
        const int line = LineOf(caret_) + (key == VK_UP ? -1 : 1);
        // At the first or last line Up or Down leaves the caret where it is.
        if (line >= 0 && line < LineCount())
            to = PositionOnLine(line, static_cast<float>(goal));
        break;
    }
    case VK_PRIOR:
    case VK_NEXT: {
        // The text scrolls by the page and the caret keeps its place in the view.
        vertical = true;
        const int page = key == VK_PRIOR ? -PageLines() : PageLines();
        // The caret's line moves a page, clamped into the text, and the scroll moves by the same
        // number of pitches.
        const int line = std::clamp(LineOf(caret_) + page, 0, LineCount() - 1);
        SetScroll(scroll_x_,
                  scroll_y_ + static_cast<int>(std::lround(static_cast<float>(page) * line_pitch_)));
        to = PositionOnLine(line, static_cast<float>(goal));
        break;
    }
    case VK_BACK:
        // Without Ctrl Backspace comes as a character.
        if (!ctrl)
            return false;
        RemoveWord(false);
        return true;
    case VK_DELETE:
        if (ctrl) {
            RemoveWord(true);
        } else if (!RemoveSelection() && caret_ < n) {
            BeginEdit();
            RemoveAt(caret_, NextCharacter(caret_) - caret_, caret_);
            AfterEdit();
        }
        return true;
    default:
        if (!ctrl)
            return false;
        switch (key) {
        case 'A':
            SelectAll();
            return true;
        case 'C':
            // Sent as messages, so copy, cut and paste take the same path as when another window
            // asks for them.
            SendMessageW(handle_, WM_COPY, 0, 0);
            return true;
        case 'X':
            SendMessageW(handle_, WM_CUT, 0, 0);
            return true;
        case 'V':
            SendMessageW(handle_, WM_PASTE, 0, 0);
            return true;
        case 'Y':
            Redo();
            return true;
        case 'Z':
            Undo();
            return true;
        default:
            return false;
        }
    }
    // Without Shift the selection collapses onto the caret.
    caret_ = to;
    if (!shift)
        anchor_ = caret_;
    goal_x_ = vertical ? goal : -1;
    ShowCaretMove();
    return true;
}

void LEdit::ShowCaretMove() {
    EnsureCaretVisible();
    // The caret is composed with the rest of the edit.
    if (HasSelection())
        HideCaretWindow(false);
    else
        ShowCaretWindow(false);
    PlaceCaretWindow(false);
    Refresh();
    if (caret_wnd_)
        caret_wnd_->Repaint();
    PlaceInputMethod();
}

// While Ctrl is down no character is typed; Ctrl combinations are commands in HandleKey.
void LEdit::TypeChar(wchar_t ch) {
    if (KeyDown(VK_CONTROL))
        return;
    // A character outside the basic plane comes as two messages, its halves: they go in together.
    if (IS_HIGH_SURROGATE(ch)) {
        pending_high_ = ch;
        return;
    }
    const wchar_t high = std::exchange(pending_high_, L'\0');
    // A low half without a waiting high half is refused. A high half followed by anything but a
    // low half is dropped.
    if (IS_LOW_SURROGATE(ch)) {
        if (high)
            ReplaceSelection(std::wstring{high, ch});
        else
            RefuseInput();
        return;
    }
    // Backspace removes the selection, or else the character before the caret, a surrogate pair
    // whole.
    if (ch == kBackspace) {
        if (!RemoveSelection() && caret_ > 0) {
            const int from = PreviousCharacter(caret_);
            BeginEdit();
            RemoveAt(from, caret_ - from, from);
            AfterEdit();
        }
        return;
    }
    // Enter types its line feed at the key-down: the carriage return that follows is no character.
    if (ch == kCarriageReturn)
        return;
    // A control character in a note is never what a key meant: kept out, but not silently.
    if (ch == kLineFeed || ch == kEscape || (ch < kFirstPrintable && ch != L'\t')) {
        RefuseInput();
        return;
    }
    ReplaceSelection(std::wstring(1, ch));
}

// Control characters other than tab, line feeds included, are dropped from an IME result; when
// nothing is left the text stays unchanged.
void LEdit::TypeComposed(const std::wstring& text) {
    std::wstring kept;
    kept.reserve(text.size());
    for (wchar_t c : text) {
        if (c >= kFirstPrintable || c == L'\t')
            kept += c;
    }
    if (!kept.empty())
        ReplaceSelection(kept);
}

// A selection is removed instead. Otherwise the span runs to the word boundary before or after the
// caret, and nothing happens when the caret already stands on it.
void LEdit::RemoveWord(bool forward) {
    if (RemoveSelection())
        return;
    const auto at = static_cast<size_t>(caret_);
    const int from = forward ? caret_ : static_cast<int>(PreviousWordStart(text_, at));
    const int to = forward ? static_cast<int>(NextWordStart(text_, at)) : caret_;
    if (from == to)
        return;
    BeginEdit();
    RemoveAt(from, to - from, from);
    AfterEdit();
}

void LEdit::SelectAll() {
    anchor_ = 0;
    caret_ = static_cast<int>(text_.size());
    goal_x_ = -1;
    HideCaretWindow();
    Refresh();
    PlaceInputMethod();
}

// ---------------------------------------------------------------------------------------------
// Edits and the history

void LEdit::BeginEdit() {
    // A new edit drops what was undone.
    undo_.erase(undo_.begin() + undo_cursor_, undo_.end());
    // While open, InsertAt and RemoveAt push undo records under the current change_counter_. Undo
    // and Redo call them closed, so replaying records nothing.
    edit_open_ = true;
}

// Every record of one edit shares its group number, and the cursor moves past the newest.
void LEdit::PushRecord(int kind, std::wstring text, int position, int caret_after) {
    undo_.push_back(UndoRecord{change_counter_, kind, std::move(text), position, caret_after});
    undo_cursor_ = static_cast<int>(undo_.size());
}

// The change is noted before the text changes, in positions of the text as it stands.
void LEdit::InsertAt(int position, const std::wstring& text, int caret_after) {
    NoteChange(position, 0, static_cast<int>(text.size()));
    text_.insert(static_cast<size_t>(position), text);
    caret_ = anchor_ = caret_after;
    if (edit_open_)
        PushRecord(kUndoInsert, text, position, caret_after);
}

void LEdit::RemoveAt(int position, int count, int caret_after) {
    // The removed text is kept for undo before it is erased.
    std::wstring removed = text_.substr(static_cast<size_t>(position), static_cast<size_t>(count));
    NoteChange(position, count, 0);
    text_.erase(static_cast<size_t>(position), static_cast<size_t>(count));
    caret_ = anchor_ = caret_after;
    if (edit_open_)
        PushRecord(kUndoRemove, std::move(removed), position, caret_after);
}

// Closes the group, so the next edit gets a new number, then lays out only the noted change. The
// caret shows only in the focused edit, and OnEdited comes last, after the repaint.
void LEdit::AfterEdit() {
    if (edit_open_) {
        ++change_counter_;
        edit_open_ = false;
    }
    goal_x_ = -1;
    Layout(true);
    EnsureCaretVisible();
    // The caret is composed with the rest of the edit.
    PlaceCaretWindow(false);
    if (Focused() == this)
        ShowCaretWindow(false);
    PlaceInputMethod();
    Refresh();
    if (caret_wnd_)
        caret_wnd_->Repaint();
    OnEdited();
}

// True when a selection was removed as one edit; false leaves the caller to remove a character.
bool LEdit::RemoveSelection() {
    if (!HasSelection())
        return false;
    const int from = std::min(caret_, anchor_), count = std::abs(caret_ - anchor_);
    BeginEdit();
    RemoveAt(from, count, from);
    AfterEdit();
    return true;
}

// Removing the selection and inserting share one group, so one Undo restores both. Example: "abc"
// with "b" selected, typing x removes 1 at 1, inserts x at 1 and leaves the caret at 2.
void LEdit::ReplaceSelection(const std::wstring& text) {
    BeginEdit();
    if (HasSelection()) {
        const int from = std::min(caret_, anchor_);
        RemoveAt(from, std::abs(caret_ - anchor_), from);
    }
    InsertAt(caret_, text, caret_ + static_cast<int>(text.size()));
    AfterEdit();
}

// Undoes the whole last group, newest record first: an insert is removed, and a removal is put
// back with the caret after it. The edit is closed, so AfterEdit keeps the counter and lays out
// the merged change.
void LEdit::Undo() {
    if (undo_cursor_ == 0)
        return;
    const int group = undo_[static_cast<size_t>(undo_cursor_ - 1)].group;
    while (undo_cursor_ > 0 && undo_[static_cast<size_t>(undo_cursor_ - 1)].group == group) {
        const UndoRecord& r = undo_[static_cast<size_t>(--undo_cursor_)];
        const int size = static_cast<int>(r.text.size());
        if (r.kind == kUndoInsert)
            RemoveAt(r.position, size, r.position);
        else
            InsertAt(r.position, r.text, r.position + size);
    }
    AfterEdit();
}

// Replays the next group oldest first, and each record puts the caret where the original edit left
// it.
void LEdit::Redo() {
    if (undo_cursor_ >= static_cast<int>(undo_.size()))
        return;
    const int group = undo_[static_cast<size_t>(undo_cursor_)].group;
    while (undo_cursor_ < static_cast<int>(undo_.size()) &&
           undo_[static_cast<size_t>(undo_cursor_)].group == group) {
        const UndoRecord& r = undo_[static_cast<size_t>(undo_cursor_++)];
        if (r.kind == kUndoInsert)
            InsertAt(r.position, r.text, r.caret_after);
        else
            RemoveAt(r.position, static_cast<int>(r.text.size()), r.caret_after);
    }
    AfterEdit();
}

// ---------------------------------------------------------------------------------------------
// Clipboard

bool LEdit::CopySelection(bool cut) {
    // Copies the selection as CR LF text. A cut removes it, as one undoable edit, only after the
    // clipboard has taken the data. Each failure returns false; the lock closes the clipboard and
    // the block frees itself.
    if (!HasSelection())
        return false;
    const int from = std::min(caret_, anchor_), count = std::abs(caret_ - anchor_);
    const std::wstring text =
        ToClipboardText(text_.substr(static_cast<size_t>(from), static_cast<size_t>(count)));
    {
        ClipboardLock clipboard(handle_);
        if (!clipboard.ok() || !EmptyClipboard())
            return false;
        // One more character for the terminating null.
        GlobalBlock block((text.size() + 1) * sizeof(wchar_t));
        if (!block.get())
            return false;
        auto* dest = static_cast<wchar_t*>(GlobalLock(block.get()));
        if (!dest)
            return false;
        std::copy(text.begin(), text.end(), dest);
        dest[text.size()] = 0;
        GlobalUnlock(block.get());
        if (!SetClipboardData(CF_UNICODETEXT, block.get()))
            return false;
        block.release(); // the clipboard owns it now
    }
    if (cut)
        RemoveSelection();
    return true;
}

// Reads up to the first null or the block's end, whichever comes first, so data without a
// terminator stops at the block's size. The line breaks are converted and the selection replaced
// as one edit; an empty result pastes nothing.
bool LEdit::Paste() {
    std::wstring text;
    {
        ClipboardLock clipboard(handle_);
        if (!clipboard.ok() || !IsClipboardFormatAvailable(CF_UNICODETEXT))
            return false;
        HANDLE data = GetClipboardData(CF_UNICODETEXT);
        if (!data)
            return false;
        const auto* src = static_cast<const wchar_t*>(GlobalLock(data));
        if (!src)
            return false;
        const size_t limit = GlobalSize(data) / sizeof(wchar_t);
        size_t length = 0;
        while (length < limit && src[length])
            ++length;
        text.assign(src, length);
        GlobalUnlock(data);
    }
    text = FromClipboardText(text);
    if (text.empty())
        return false;
    ReplaceSelection(text);
    return true;
}
