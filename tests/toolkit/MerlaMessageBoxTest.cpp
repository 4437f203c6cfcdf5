// The message box: button order, results, the "不再提示" memory and placement; driven through the
// messages its buttons send, from a timer running inside the modal loop.
#include "tests/toolkit/ToolkitTestSupport.h"

#include "base/AppPaths.h"
#include "base/xml/CXmlDoc.h"
#include "toolkit/MerlaMessageBox.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int kNoticeId = 20060;

// Packs x into the low word and y into the high word of a mouse message's lParam.
LPARAM Point(int x, int y) {
    return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

// Runs action with the box once it is up, from a thread timer that the dialog's loop dispatches.
std::function<void(MerlaMessageBox&)> g_action;
// Set only while DoModal runs, so a tick that comes after the box closed finds nothing to act on.
MerlaMessageBox* g_box = nullptr;

// Ticks every 20 ms. Until the box is created and visible it returns and leaves the timer running;
// after that it kills its own timer and runs the action once.
void CALLBACK RunAction(HWND, UINT, UINT_PTR timer, DWORD) {
    if (!g_box || !g_box->GetHandle() || !IsWindowVisible(g_box->GetHandle()))
        return;
    KillTimer(nullptr, timer);
    // Moving the action out empties g_action, so it runs at most once and nothing is left over for
    // the next RunModal.
    auto action = std::move(g_action);
    g_action = nullptr;
    if (action)
        action(*g_box);
}

// Everything is set up before DoModal because DoModal blocks until the box ends, and g_box is
// cleared afterwards. The result is whatever DoModal returns, e.g. kMbOk after a click on OK.
INT_PTR RunModal(MerlaMessageBox& box, int id, HWND parent, std::function<void(MerlaMessageBox&)> action) {
    g_box = &box;
    g_action = std::move(action);
    SetTimer(nullptr, 0, 20, RunAction);
    const INT_PTR result = box.DoModal(id, parent);
    g_box = nullptr;
    return result;
}

// A real click: press and release on the button's own window.
void Click(LWnd& button) {
    // Sent, not posted, so the button has handled both press and release before Click returns;
    // both points lie inside the button.
    SendMessageW(button.GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, Point(5, 5));
    SendMessageW(button.GetHandle(), WM_LBUTTONUP, 0, Point(6, 5));
}

RECT RectIn(LWnd& parent, LWnd& child) {
    RECT rc = child.WindowRect();
    // WindowRect is in screen coordinates. Mapping its two corners from the screen into the
    // parent's client area makes it comparable with ClientRect.
    MapWindowPoints(nullptr, parent.GetHandle(), reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

std::wstring SettingsText() {
    CXmlDoc doc;
    // Reads the file as it is on disk at this moment, so a test can see what a tick wrote while
    // the box is still open.
    doc.Load(NormalSetDir() + L"MerlaMessageBox.xml");
    return doc.GetDoc();
}

} // namespace

TEST(MerlaMessageBox, OkWithCheckPutsOkRightAndTheCheckBoxLeftOfIt) {
    MerlaMessageBox box(kMbOk | kMbNoMoreShow, L"Velin", L"笔记已隐藏。", 120);
    RECT ok{}, check{}, client{};
    std::wstring check_text;
    const INT_PTR result = RunModal(box, kNoticeId, nullptr, [&](MerlaMessageBox& b) {
        client = b.ClientRect();
        ok = RectIn(b, *b.ButtonOf(kMbOk));
        check = RectIn(b, b.CheckButton());
        wchar_t buf[64] = {};
        GetWindowTextW(b.CheckButton().GetHandle(), buf, 64);
        check_text = buf;
        Click(*b.ButtonOf(kMbOk));
    });
    EXPECT_EQ(result, kMbOk);
    // The test expects a width of 300 when none is passed, and the given height of 120, each grown
    // by kMargin on both sides.
    EXPECT_EQ(client.right, 300 + 2 * MerlaCaption::kMargin);
    EXPECT_EQ(client.bottom, 120 + 2 * MerlaCaption::kMargin);
    // OK is 48 x 23, 20 pixels in from the right and 10 above the bottom; the 80-pixel check box
    // ends exactly where OK begins.
    EXPECT_EQ(ok.right, client.right - 20);
    EXPECT_EQ(ok.right - ok.left, 48);
    EXPECT_EQ(ok.bottom - ok.top, 23);
    EXPECT_EQ(ok.top, client.bottom - 23 - 10);
    EXPECT_EQ(check.right, ok.left);
    EXPECT_EQ(check.right - check.left, 80);
    EXPECT_EQ(check.top, ok.top);
    EXPECT_EQ(check_text, L"不再提示");
}

TEST(MerlaMessageBox, EveryButtonInOrderFromTheRight) {
    MerlaMessageBox box(0x7F, L"Velin", L"全部按钮", 120, 420);
    std::vector<RECT> rects;
    RunModal(box, 0, nullptr, [&](MerlaMessageBox& b) {
        for (int flag : {int{kMbCancel}, int{kMbNo}, int{kMbOk}, int{kMbYes}, int{kMbSkip}, int{kMbReplace},
                         kMbNoMoreShow})
            rects.push_back(RectIn(b, *b.ButtonOf(flag)));
        b.Close();
    });
    ASSERT_EQ(rects.size(), 7u);
    // The buttons run leftward from 20 pixels inside WindowWidth, in the order of the flag list,
    // each right edge on the previous button's left edge.
    EXPECT_EQ(rects[0].right, box.WindowWidth() - 20);
    for (size_t i = 1; i < rects.size(); ++i)
        EXPECT_EQ(rects[i].right, rects[i - 1].left) << i;
}

TEST(MerlaMessageBox, OnlyTheFlaggedButtonsExist) {
    MerlaMessageBox box(kMbYes | kMbNo, L"Velin", L"?", 100);
    // ok and check start true, the opposite of what is expected, so the test fails if the action
    // never ran.
    bool yes = false, no = false, ok = true, check = true;
    RunModal(box, 0, nullptr, [&](MerlaMessageBox& b) {
        yes = IsWindow(b.ButtonOf(kMbYes)->GetHandle());
        no = IsWindow(b.ButtonOf(kMbNo)->GetHandle());
        ok = b.ButtonOf(kMbOk)->GetHandle() != nullptr;
        check = b.CheckButton().GetHandle() != nullptr;
        b.Close();
    });
    EXPECT_TRUE(yes);
    EXPECT_TRUE(no);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(check);
}

TEST(MerlaMessageBox, YesNoAnswerTheirBitsAndTheCloseButtonTwo) {
    for (int flag : {kMbYes, kMbNo, kMbReplace, kMbSkip, kMbCancel}) {
        MerlaMessageBox box(kMbYes | kMbNo | kMbReplace | kMbSkip | kMbCancel, L"Velin", L"?", 100, 400);
        // A fresh box for each flag. Clicking a button ends the loop with that button's flag as
        // the result.
        EXPECT_EQ(RunModal(box, 0, nullptr, [flag](MerlaMessageBox& b) { Click(*b.ButtonOf(flag)); }), flag);
    }
    MerlaMessageBox box(kMbYes | kMbNo, L"Velin", L"?", 100);
    EXPECT_EQ(RunModal(box, 0, nullptr, [](MerlaMessageBox& b) { Click(b.CloseButton()); }), kMbCancel);
    MerlaMessageBox by_key(kMbOk, L"Velin", L"?", 100);
    // Posted, so the IDCANCEL command is handled by the modal loop after the action returns; like
    // the close button, it yields kMbCancel.
    EXPECT_EQ(RunModal(by_key, 0, nullptr,
                       [](MerlaMessageBox& b) { PostMessageW(b.GetHandle(), WM_COMMAND, IDCANCEL, 0); }),
              kMbCancel);
}

TEST(MerlaMessageBox, TickingRemembersAtOnceAndUntickingForgets) {
    EXPECT_FALSE(IsNoMoreShow(kNoticeId));
    MerlaMessageBox box(kMbOk | kMbNoMoreShow, L"Velin", L"笔记已隐藏。", 120);
    std::wstring after_tick, after_untick;
    bool remembered = false;
    RunModal(box, kNoticeId, nullptr, [&](MerlaMessageBox& b) {
        // Each click on the check box is expected to rewrite the file at once. The first click
        // adds the id, the second removes it, and the third adds it back before OK.
        Click(b.CheckButton());
        after_tick = SettingsText();
        remembered = IsNoMoreShow(kNoticeId);
        Click(b.CheckButton());
        after_untick = SettingsText();
        Click(b.CheckButton());
        Click(*b.ButtonOf(kMbOk));
    });
    EXPECT_NE(after_tick.find(L"<nomoreshowitem>20060</nomoreshowitem>"), std::wstring::npos) << after_tick;
    EXPECT_NE(after_tick.find(L"<MerlaMessageBox>"), std::wstring::npos);
    EXPECT_TRUE(remembered);
    EXPECT_EQ(after_untick.find(L"nomoreshowitem"), std::wstring::npos) << after_untick;
    EXPECT_TRUE(IsNoMoreShow(kNoticeId));
    EXPECT_FALSE(IsNoMoreShow(kNoticeId + 1));
    // The next call with that id shows nothing.
    const DWORD start = GetTickCount();
    // No timer action exists here, so a box that did show would wait in its modal loop; the
    // two-second bound catches that.
    EXPECT_EQ(ShowMessageBox(nullptr, L"笔记已隐藏。", kMbOk | kMbNoMoreShow, kNoticeId), 0);
    EXPECT_LT(GetTickCount() - start, 2000u);
}

TEST(MerlaMessageBox, TwoIdsAreKeptSideBySide) {
    MerlaMessageBox first(kMbOk | kMbNoMoreShow, L"Velin", L"a", 100);
    RunModal(first, 20059, nullptr, [](MerlaMessageBox& b) {
        Click(b.CheckButton());
        Click(*b.ButtonOf(kMbOk));
    });
    MerlaMessageBox second(kMbOk | kMbNoMoreShow, L"Velin", L"b", 100);
    RunModal(second, 20063, nullptr, [](MerlaMessageBox& b) {
        Click(b.CheckButton());
        Click(*b.ButtonOf(kMbOk));
    });
    // Both ids remain, so storing the second one kept the first.
    EXPECT_TRUE(IsNoMoreShow(20059));
    EXPECT_TRUE(IsNoMoreShow(20063));
}

TEST(IsNoMoreShow, FalseForMissingDamagedOrForeignFiles) {
    const std::wstring path = NormalSetDir() + L"MerlaMessageBox.xml";
    EXPECT_FALSE(IsNoMoreShow(20060));
    CXmlDoc other;
    other.SetDoc(L"<Other>\r\n<nomoreshowitem>20060</nomoreshowitem>\r\n</Other>\r\n");
    ASSERT_TRUE(other.Save(path));
    // An id stored under a root other than MerlaMessageBox does not count.
    EXPECT_FALSE(IsNoMoreShow(20060));
    FILE* f = _wfopen(path.c_str(), L"wb");
    // Replaces the file with a truncated document, which must also give false.
    fputs("<MerlaMessageBox><nomoreshowitem>200", f);
    fclose(f);
    EXPECT_FALSE(IsNoMoreShow(20060));
}

TEST(MerlaMessageBoxPlacement, CentredOnTheParent) {
    ColorWnd parent(0xFF808080);
    ASSERT_TRUE(parent.CreateTop(100, 200, 600, 400, true));
    MerlaMessageBox box(kMbOk, L"Velin", L"居中", 120);
    RECT wr{};
    RunModal(box, 0, parent.GetHandle(), [&](MerlaMessageBox& b) {
        wr = b.WindowRect();
        b.Close();
    });
    const int w = box.WindowWidth(), h = box.WindowHeight();
    EXPECT_EQ(wr.right - wr.left, w);
    EXPECT_EQ(wr.bottom - wr.top, h);
    // Integer centring: a box 341 wide would get (600 - 341) / 2 = 129, so its left edge is at
    // 229.
    EXPECT_EQ(wr.left, 100 + (600 - w) / 2);
    EXPECT_EQ(wr.top, 200 + (400 - h) / 2);
}
