// The plain text edit as a real window under Wine: keys and characters through its messages, the
// history, the real clipboard and a long text that scrolls.
#include "tests/toolkit/ToolkitTestSupport.h"

#include "toolkit/InputRefusal.h"
#include "toolkit/LCaret.h"
#include "toolkit/LEdit.h"
#include "toolkit/Toolkit.h"

#include <gtest/gtest.h>
#include <imm.h>

#include <memory>
#include <optional>

namespace {

// The edit's parent: counts the wheel turns handed on to it.
class Paper : public ColorWnd {
public:
    using ColorWnd::ColorWnd;
    void OnMouseWheel(int, int delta, int, int) override { wheels_passed.push_back(delta); }
    std::vector<int> wheels_passed;
};

class LEditTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(paper_.CreateTop(100, 100, 320, 240, true));
        edit_ = std::make_unique<LEdit>();
        ASSERT_TRUE(edit_->CreateEdit(0, paper_.GetHandle(), RECT{10, 10, 210, 130}));
        edit_->SetFocusWnd();
        Pump();
    }
    void TearDown() override { edit_.reset(); }

    HWND Edit() const { return edit_->GetHandle(); }
    static void Pump() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (ToolkitPreTranslate(&msg))
                continue; // as the application's message hook does
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    void Type(const std::wstring& text) {
        for (wchar_t c : text)
            PostMessageW(Edit(), WM_CHAR, c, 1);
        Pump();
    }
    void Key(UINT key, bool ctrl = false, bool shift = false) {
        SetCtrl(ctrl, shift);
        PostMessageW(Edit(), WM_KEYDOWN, key, 1);
        Pump();
        SetCtrl(false);
    }
    static void SetCtrl(bool down, bool shift = false) {
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_CONTROL] = down ? 0x80 : 0;
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(keys);
    }
    void Mouse(UINT message, int position, WPARAM keys = 0) {
        const RECT c = edit_->CaretRect(position);
        PostMessageW(Edit(), message, keys, MAKELPARAM(c.left + 1, (c.top + c.bottom) / 2));
        Pump();
    }
    // The caret's rectangle, the composition window and the candidate list as the input method has them.
    struct InputMethodPlaces {
        RECT caret{};
        COMPOSITIONFORM composition{};
        CANDIDATEFORM candidates{};
    };
    InputMethodPlaces ReadInputMethod() const {
        InputMethodPlaces p;
        p.caret = edit_->CaretRect(edit_->CaretPos());
        HIMC context = ImmGetContext(Edit());
        EXPECT_NE(nullptr, context);
        EXPECT_TRUE(ImmGetCompositionWindow(context, &p.composition));
        EXPECT_TRUE(ImmGetCandidateWindow(context, 0, &p.candidates));
        ImmReleaseContext(Edit(), context);
        return p;
    }
    std::wstring Lines(int count) {
        std::wstring text;
        for (int i = 0; i < count; ++i)
            text += L"line " + std::to_wstring(i) + (i + 1 < count ? L"\n" : L"");
        return text;
    }

    Paper paper_{0xFFFFFFFF};
    std::unique_ptr<LEdit> edit_;
};

void PutText(const std::wstring& text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    auto* p = static_cast<wchar_t*>(GlobalLock(block));
    std::copy(text.begin(), text.end(), p);
    p[text.size()] = 0;
    GlobalUnlock(block);
    EXPECT_NE(nullptr, SetClipboardData(CF_UNICODETEXT, block));
    CloseClipboard();
}

std::optional<std::wstring> ClipboardText() {
    if (!OpenClipboard(nullptr))
        return std::nullopt;
    std::optional<std::wstring> text;
    if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
        text = static_cast<const wchar_t*>(GlobalLock(block));
        GlobalUnlock(block);
    }
    CloseClipboard();
    return text;
}

} // namespace

TEST_F(LEditTest, StartsWithTheDefaultFontAndMargins) {
    EXPECT_EQ(L"宋体", edit_->FontFamily());
    EXPECT_EQ(13.0f, edit_->FontEmSize());
    EXPECT_EQ(2, edit_->FontUnit()); // pixel
    EXPECT_EQ(0xFF000000u, edit_->Color());
    const RECT c = edit_->CaretRect(0);
    EXPECT_EQ(7, c.left);
    EXPECT_EQ(7, c.top);
}

TEST_F(LEditTest, EnterStoresALineFeedAndTheCharactersAreRefusedOrTaken) {
    Type(L"ab");
    Key(VK_RETURN);
    Type(L"c");
    EXPECT_EQ(std::wstring(L"ab") + wchar_t(10) + L"c", edit_->Text());
    EXPECT_EQ(2, edit_->LineCount());

    // A line feed, Esc and every other control character but tab are refused, each with a sound.
    const int refused = RefusedInputCount();
    Type(std::wstring{wchar_t(10), wchar_t(27), wchar_t(1), wchar_t(11), wchar_t(31)});
    EXPECT_EQ(4u, edit_->Text().size());
    EXPECT_EQ(refused + 5, RefusedInputCount());
    // Ctrl held: no character.
    SetCtrl(true);
    PostMessageW(Edit(), WM_CHAR, L'q', 1);
    Pump();
    SetCtrl(false);
    EXPECT_EQ(4u, edit_->Text().size());

    // Backspace at 0 does nothing; Delete takes the character after the caret.
    edit_->SetSelection(0, 0);
    Type(L"\b");
    EXPECT_EQ(4u, edit_->Text().size());
    Key(VK_DELETE);
    EXPECT_EQ(std::wstring(L"b") + wchar_t(10) + L"c", edit_->Text());
    Key(VK_END);
    Type(L"\b");
    EXPECT_EQ(std::wstring(1, wchar_t(10)) + L"c", edit_->Text());

    // A selection is replaced by a typed character.
    edit_->SetSelection(0, 2);
    Type(L"Z");
    EXPECT_EQ(L"Z", edit_->Text());
    EXPECT_EQ(1, edit_->CaretPos());
}

TEST_F(LEditTest, EveryTypedCharacterIsOneUndoGroupAndRedoWalksThemForward) {
    Type(L"xy");
    ASSERT_EQ(L"xy", edit_->Text());
    ASSERT_EQ(2, edit_->UndoCount());
    EXPECT_EQ(1, edit_->UndoAt(0).kind);
    EXPECT_NE(edit_->UndoAt(0).group, edit_->UndoAt(1).group);
    Key('Z', true);
    EXPECT_EQ(L"x", edit_->Text());
    Key('Z', true);
    EXPECT_EQ(L"", edit_->Text());
    Key('Y', true);
    EXPECT_EQ(L"x", edit_->Text());
    EXPECT_EQ(1, edit_->CaretPos());

    // A character over a selection: one group of a removal and an insertion.
    Key('Y', true);
    Key('A', true);
    Type(L"q");
    ASSERT_EQ(L"q", edit_->Text());
    ASSERT_EQ(4, edit_->UndoCount());
    EXPECT_EQ(2, edit_->UndoAt(2).kind);
    EXPECT_EQ(L"xy", edit_->UndoAt(2).text);
    EXPECT_EQ(edit_->UndoAt(2).group, edit_->UndoAt(3).group);
    Key('Z', true);
    EXPECT_EQ(L"xy", edit_->Text());
}

TEST_F(LEditTest, ClipboardCarriesPlainUnicodeTextBothWays) {
    Type(L"便签");
    Key(VK_RETURN);
    Type(L"文字");
    Key('A', true);
    Key('C', true);
    EXPECT_EQ(std::optional<std::wstring>(L"便签\r\n文字"), ClipboardText());
    Key('X', true);
    EXPECT_EQ(L"", edit_->Text());
    EXPECT_EQ(std::optional<std::wstring>(L"便签\r\n文字"), ClipboardText());

    PutText(L"一\r\n二\r三");
    Key('V', true);
    EXPECT_EQ(std::wstring(L"一") + wchar_t(10) + L"二" + wchar_t(10) + L"三", edit_->Text());
    EXPECT_EQ(3, edit_->LineCount());
}

TEST_F(LEditTest, HitTestingSplitsACharacterInItsMiddle) {
    Type(L"WWW");
    const RECT one = edit_->CaretRect(1), two = edit_->CaretRect(2);
    ASSERT_GT(two.left, one.left);
    const int y = (one.top + one.bottom) / 2;
    EXPECT_EQ(1, edit_->PositionFromPoint(one.left + 1, y));
    EXPECT_EQ(2, edit_->PositionFromPoint(two.left - 1, y));
    EXPECT_EQ(3, edit_->PositionFromPoint(190, y));
}

TEST_F(LEditTest, ALongLineIsPlacedCharacterAfterCharacterToItsEnd) {
    constexpr int kPairs = 200;
    std::wstring line;
    for (int i = 0; i < kPairs; ++i)
        line += L"W便";
    edit_->SetText(line);
    // Positions are read unscrolled: the caret stays at the start.
    edit_->SetSelection(0, 0);
    const int pair = edit_->CaretRect(2).left - edit_->CaretRect(0).left;
    ASSERT_GT(pair, 0);
    for (int i = 1; i <= 2 * kPairs; ++i)
        ASSERT_GT(edit_->CaretRect(i).left, edit_->CaretRect(i - 1).left) << "at " << i;
    const int whole = edit_->CaretRect(2 * kPairs).left - edit_->CaretRect(0).left;
    EXPECT_NEAR(whole, kPairs * pair, kPairs / 2);
    EXPECT_EQ(2 * kPairs,
              edit_->PositionFromPoint(edit_->CaretRect(2 * kPairs).left + 5, edit_->CaretRect(0).top + 2));
}

// Typing into a long line and drawing it around the view give what the whole line gives: the places
// of a text set whole, and the pixels of the line drawn whole.
TEST_F(LEditTest, ALongLineTypedIntoIsPlacedAndDrawnAsTheWholeLine) {
    std::wstring line;
    for (int i = 0; line.size() < 1200; ++i)
        line += i % 2 ? L"便签提醒，" : L"one long line ";
    line.resize(1200);
    edit_->SetText(line);
    edit_->SetSelection(600, 600);
    Type(L"ab便c\b");
    Key(VK_DELETE);
    std::wstring expected = line;
    expected.insert(600, L"ab便");
    expected.erase(603, 1);
    ASSERT_EQ(expected, edit_->Text());
    LEdit whole;
    ASSERT_TRUE(whole.CreateEdit(0, paper_.GetHandle(), RECT{10, 10, 210, 130}));
    whole.SetText(expected);
    for (LEdit* e : {edit_.get(), &whole})
        e->SetScroll(0, 0);
    for (int i = 0; i <= static_cast<int>(expected.size()); ++i)
        ASSERT_EQ(whole.CaretRect(i).left, edit_->CaretRect(i).left) << "at " << i;

    // A line of 1000 characters alone is drawn whole; with a second line in view, around the view.
    const std::wstring first = line.substr(0, 1000);
    whole.SetText(first);
    edit_->SetText(first + L"\nx");
    ASSERT_EQ(whole.ContentWidth(), edit_->ContentWidth());
    for (LEdit* e : {edit_.get(), &whole})
        e->SetScroll(e->ContentWidth() / 2, 0);
    ASSERT_GT(edit_->ScrollX(), 0);
    ASSERT_EQ(whole.ScrollX(), edit_->ScrollX());
    LSurface a = edit_->RenderContent(), b = whole.RenderContent();
    const RECT row = whole.CaretRect(0);
    int differing = 0, inked = 0;
    for (int y = row.top; y < row.bottom; ++y) {
        for (int x = 0; x < a.width(); ++x) {
            differing += a.Pixel(x, y) != b.Pixel(x, y);
            inked += (b.Pixel(x, y) >> 24) != 0;
        }
    }
    EXPECT_GT(inked, 0);
    EXPECT_EQ(0, differing);
}

TEST_F(LEditTest, AFiveHundredLineTextScrollsToEveryLine) {
    std::wstring text;
    for (int i = 0; i < 500; ++i)
        text += L"line " + std::to_wstring(i) + (i < 499 ? L"\n" : L"");
    edit_->SetText(text);
    ASSERT_EQ(500, edit_->LineCount());
    const int pitch = edit_->LineHeight();
    ASSERT_GT(pitch, 0);
    EXPECT_GE(edit_->ContentHeight(), 500 * pitch + 7 + 5);
    EXPECT_TRUE(edit_->VerticalBar().IsShown());
    EXPECT_FALSE(edit_->HorizontalBar().IsShown());

    // Ctrl+End is no key of the edit: the caret goes down line by line.
    edit_->SetSelection(0, 0);
    for (int i = 0; i < 499; ++i)
        edit_->HandleKey(VK_DOWN);
    Pump();
    EXPECT_EQ(static_cast<int>(text.rfind(L'\n')) + 1, edit_->CaretPos());
    const RECT c = edit_->CaretRect(edit_->CaretPos());
    EXPECT_GE(c.top, 0);
    EXPECT_LE(c.bottom, 120);
    EXPECT_GT(edit_->ScrollY(), 400 * pitch);
    EXPECT_EQ(edit_->ScrollY(), edit_->VerticalBar().GetPos());
    ASSERT_NE(nullptr, edit_->CaretWindow());
    // Blinking, in either phase: a loaded machine may have passed a blink before this looks.
    EXPECT_GT(edit_->CaretWindow()->BlinkCounter(), 0);

    // The wheel brings the first line back.
    for (int i = 0; i < 500; ++i)
        edit_->OnMouseWheel(0, WHEEL_DELTA, 0, 0);
    EXPECT_EQ(0, edit_->ScrollY());
}

TEST_F(LEditTest, ShiftExtendsFromTheAnchorAndCtrlMovesByWords) {
    // 0 alpha, 5 space, 6 beta, 10 comma, 11 space, 12 two ideographs, 14 line feed, 15 "line two".
    edit_->SetText(L"alpha beta, 汉字\nline two");
    edit_->SetSelection(0, 0);
    Key(VK_RIGHT, true);
    EXPECT_EQ(6, edit_->CaretPos());
    Key(VK_RIGHT, true);
    EXPECT_EQ(10, edit_->CaretPos());
    Key(VK_RIGHT, true);
    EXPECT_EQ(12, edit_->CaretPos());
    Key(VK_RIGHT, true, true); // the ideographs are one word
    EXPECT_EQ(14, edit_->CaretPos());
    EXPECT_EQ(12, edit_->AnchorPos());
    Key(VK_RIGHT, false, true);
    EXPECT_EQ(15, edit_->CaretPos());
    Key(VK_END, false, true);
    EXPECT_EQ(23, edit_->CaretPos());
    Key(VK_HOME, true, true);
    EXPECT_EQ(0, edit_->CaretPos());
    EXPECT_EQ(12, edit_->AnchorPos());
    Key(VK_DOWN, false, true);
    EXPECT_EQ(15, edit_->CaretPos());
    EXPECT_EQ(12, edit_->AnchorPos());
    Key(VK_END, true, true);
    EXPECT_EQ(23, edit_->CaretPos());
    EXPECT_EQ(12, edit_->AnchorPos());
    // Without Shift the selection collapses.
    Key(VK_HOME);
    EXPECT_EQ(15, edit_->CaretPos());
    EXPECT_FALSE(edit_->HasSelection());
    Key(VK_LEFT, true);
    EXPECT_EQ(14, edit_->CaretPos());
    Key(VK_LEFT, true);
    EXPECT_EQ(12, edit_->CaretPos());
    Key(VK_LEFT, true, true);
    EXPECT_EQ(10, edit_->CaretPos());
    EXPECT_EQ(12, edit_->AnchorPos());
    Key(VK_LEFT, true);
    EXPECT_EQ(6, edit_->CaretPos());
    EXPECT_FALSE(edit_->HasSelection());
    Key(VK_HOME, true);
    EXPECT_EQ(0, edit_->CaretPos());
}

TEST_F(LEditTest, CtrlBackspaceAndCtrlDeleteRemoveAWordUndoneInOneStep) {
    edit_->SetText(L"alpha beta gamma");
    edit_->SetSelection(11, 11);
    Key(VK_BACK, true);
    EXPECT_EQ(L"alpha gamma", edit_->Text());
    EXPECT_EQ(6, edit_->CaretPos());
    Key(VK_DELETE, true);
    EXPECT_EQ(L"alpha ", edit_->Text());
    Key(VK_HOME);
    Key(VK_DELETE, true);
    EXPECT_EQ(L"", edit_->Text());
    Key('Z', true);
    EXPECT_EQ(L"alpha ", edit_->Text());
    Key('Z', true);
    EXPECT_EQ(L"alpha gamma", edit_->Text());
    Key('Z', true);
    EXPECT_EQ(L"alpha beta gamma", edit_->Text());
    EXPECT_EQ(11, edit_->CaretPos());
    // With a selection only the selection goes.
    edit_->SetSelection(1, 3);
    Key(VK_BACK, true);
    EXPECT_EQ(L"aha beta gamma", edit_->Text());
}

TEST_F(LEditTest, PageKeysMoveByTheVisibleHeightAndScrollWithTheCaret) {
    edit_->SetText(Lines(100));
    edit_->SetSelection(0, 0);
    const int pitch = edit_->LineHeight();
    ASSERT_GT(pitch, 0);
    // "line N" and its line feed: 7 characters below line 10, 8 from there.
    const auto line_start = [](int line) { return line < 10 ? 7 * line : 70 + 8 * (line - 10); };
    Key(VK_NEXT);
    // The visible height: 120 less the top and bottom margins of 7 and 5.
    const int moved = edit_->CaretPos() / 7;
    ASSERT_LT(moved, 10);
    EXPECT_EQ(line_start(moved), edit_->CaretPos());
    EXPECT_LE(moved * pitch, 108 + 1);
    EXPECT_GT((moved + 1) * pitch, 108 - 1);
    EXPECT_NEAR(moved * pitch, edit_->ScrollY(), 1);
    EXPECT_NEAR(7, edit_->CaretRect(edit_->CaretPos()).top, 1); // where it stood in the view
    Key(VK_NEXT, false, true);
    EXPECT_EQ(line_start(moved), edit_->AnchorPos());
    EXPECT_EQ(line_start(2 * moved), edit_->CaretPos());
    Key(VK_PRIOR);
    EXPECT_EQ(line_start(moved), edit_->CaretPos());
    EXPECT_FALSE(edit_->HasSelection());
    Key(VK_PRIOR);
    Key(VK_PRIOR);
    EXPECT_EQ(0, edit_->CaretPos());
    EXPECT_EQ(0, edit_->ScrollY());
    Key(VK_END, true);
    EXPECT_EQ(static_cast<int>(edit_->Text().size()), edit_->CaretPos());
    EXPECT_GT(edit_->ScrollY(), 90 * pitch);
    Key(VK_HOME, true, true);
    EXPECT_EQ(0, edit_->CaretPos());
    EXPECT_EQ(0, edit_->ScrollY());
    EXPECT_EQ(static_cast<int>(edit_->Text().size()), edit_->AnchorPos());
}

TEST_F(LEditTest, TheWheelScrollsBySystemLinesAndIsPassedOnAtTheEnd) {
    UINT lines = 0;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
    ASSERT_GT(lines, 0u);
    ASSERT_LT(lines, 20u);
    edit_->SetText(Lines(100));
    edit_->SetSelection(0, 0);
    RECT wr{};
    GetWindowRect(Edit(), &wr);
    const LPARAM at = MAKELPARAM(wr.left + 20, wr.top + 20);
    SendMessageW(Edit(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), at);
    EXPECT_EQ(static_cast<int>(lines) * edit_->LineHeight(), edit_->ScrollY());
    EXPECT_TRUE(paper_.wheels_passed.empty());
    SendMessageW(Edit(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), at);
    EXPECT_EQ(0, edit_->ScrollY());
    EXPECT_TRUE(paper_.wheels_passed.empty());
    // At the top the turn goes to the parent.
    SendMessageW(Edit(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), at);
    ASSERT_EQ(1u, paper_.wheels_passed.size());
    EXPECT_EQ(WHEEL_DELTA, paper_.wheels_passed[0]);
    // A text that fits cannot scroll at all.
    edit_->SetText(L"short");
    SendMessageW(Edit(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), at);
    EXPECT_EQ(2u, paper_.wheels_passed.size());
}

TEST_F(LEditTest, ClicksSelectWordsAndLinesShiftExtendsAndADragScrolls) {
    edit_->SetText(L"alpha beta, x\nline two");
    Mouse(WM_LBUTTONDOWN, 7);
    Mouse(WM_LBUTTONUP, 7);
    Mouse(WM_LBUTTONDBLCLK, 7);
    Mouse(WM_LBUTTONUP, 7);
    EXPECT_EQ(6, edit_->AnchorPos());
    EXPECT_EQ(10, edit_->CaretPos());
    // A third press soon after: the whole line with its line feed.
    Mouse(WM_LBUTTONDOWN, 7);
    Mouse(WM_LBUTTONUP, 7);
    EXPECT_EQ(0, edit_->AnchorPos());
    EXPECT_EQ(14, edit_->CaretPos());
    // Shift+click extends from the anchor of a plain click.
    Mouse(WM_LBUTTONDOWN, 2);
    Mouse(WM_LBUTTONUP, 2);
    EXPECT_FALSE(edit_->HasSelection());
    Mouse(WM_LBUTTONDOWN, 17, MK_SHIFT);
    Mouse(WM_LBUTTONUP, 17);
    EXPECT_EQ(2, edit_->AnchorPos());
    EXPECT_EQ(17, edit_->CaretPos());

    // A drag below the box scrolls the text and selects on.
    edit_->SetText(Lines(100));
    edit_->SetSelection(0, 0);
    Mouse(WM_LBUTTONDOWN, 2);
    PostMessageW(Edit(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(30, 200));
    Pump();
    EXPECT_GT(edit_->ScrollY(), 0);
    EXPECT_EQ(2, edit_->AnchorPos());
    EXPECT_GT(edit_->CaretPos(), 7 * 6);
    Mouse(WM_LBUTTONUP, 2);
}

TEST_F(LEditTest, TheInputMethodStandsAtTheCaretAndItsResultIsOneUndoStep) {
    Type(L"abc");
    Key(VK_RETURN);
    Type(L"de");
    Key(VK_LEFT);
    InputMethodPlaces p = ReadInputMethod();
    EXPECT_EQ(static_cast<DWORD>(CFS_POINT), p.composition.dwStyle);
    EXPECT_EQ(p.caret.left, p.composition.ptCurrentPos.x);
    EXPECT_EQ(p.caret.top, p.composition.ptCurrentPos.y);
    EXPECT_EQ(p.caret.left, p.candidates.ptCurrentPos.x);
    EXPECT_EQ(p.caret.top, p.candidates.ptCurrentPos.y);
    EXPECT_TRUE(EqualRect(&p.caret, &p.candidates.rcArea));
    // A click elsewhere: the windows follow.
    Mouse(WM_LBUTTONDOWN, 1);
    Mouse(WM_LBUTTONUP, 1);
    ASSERT_EQ(1, edit_->CaretPos());
    const InputMethodPlaces q = ReadInputMethod();
    EXPECT_NE(p.caret.top, q.caret.top);
    EXPECT_EQ(q.caret.left, q.composition.ptCurrentPos.x);
    EXPECT_EQ(q.caret.top, q.composition.ptCurrentPos.y);
    EXPECT_EQ(q.caret.top, q.candidates.ptCurrentPos.y);
    // The composition is written in the edit's font.
    HIMC context = ImmGetContext(Edit());
    LOGFONTW font{};
    EXPECT_TRUE(ImmGetCompositionFontW(context, &font));
    ImmReleaseContext(Edit(), context);
    EXPECT_EQ(-13, font.lfHeight);

    // A result as a run of characters: one edit.
    const int groups_before = edit_->UndoCount();
    for (wchar_t c : std::wstring(L"你好\U0001F600"))
        PostMessageW(Edit(), WM_IME_CHAR, c, 1);
    Pump();
    EXPECT_EQ(L"a你好\U0001F600bc\nde", edit_->Text());
    EXPECT_EQ(5, edit_->CaretPos());
    EXPECT_EQ(groups_before + 1, edit_->UndoCount());
    Key('Z', true);
    EXPECT_EQ(L"abc\nde", edit_->Text());
    EXPECT_EQ(1, edit_->CaretPos());
    // A result handed over whole (GCS_RESULTSTR), as the input methods of Windows do: inserted once,
    // one edit.
    context = ImmGetContext(Edit());
    wchar_t composed[] = L"汉字";
    EXPECT_TRUE(ImmSetCompositionStringW(context, SCS_SETSTR, composed, sizeof(composed) - sizeof(wchar_t),
                                         nullptr, 0));
    EXPECT_TRUE(ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_COMPLETE, 0));
    ImmReleaseContext(Edit(), context);
    Pump();
    EXPECT_EQ(L"a汉字bc\nde", edit_->Text());
    EXPECT_EQ(3, edit_->CaretPos());
    Key('Z', true);
    EXPECT_EQ(L"abc\nde", edit_->Text());
}

TEST_F(LEditTest, ASurrogatePairIsOneCharacterForTheCaretBackspaceAndDelete) {
    Type(L"a\U0001F600b"); // the pair comes as two character messages
    ASSERT_EQ(L"a\U0001F600b", edit_->Text());
    EXPECT_EQ(3, edit_->UndoCount()); // one edit per character
    Key(VK_LEFT);
    EXPECT_EQ(3, edit_->CaretPos());
    Key(VK_LEFT);
    EXPECT_EQ(1, edit_->CaretPos());
    Key(VK_RIGHT, false, true);
    EXPECT_EQ(3, edit_->CaretPos());
    EXPECT_EQ(1, edit_->AnchorPos());
    Key(VK_RIGHT);
    Type(L"\b\b");
    EXPECT_EQ(L"a", edit_->Text());
    Key('Z', true);
    Key('Z', true);
    EXPECT_EQ(L"a\U0001F600b", edit_->Text());
    edit_->SetSelection(1, 1);
    Key(VK_DELETE);
    EXPECT_EQ(L"ab", edit_->Text());
    // No click lands between the halves.
    edit_->SetText(L"\U0001F600\U0001F600");
    for (int x = 0; x < 60; ++x)
        EXPECT_EQ(0, edit_->PositionFromPoint(x, 10) % 2) << "at " << x;
}
