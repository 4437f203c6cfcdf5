// The password dialogs: their layout, the rules OK applies to the entries, and the modal runs that
// store and check the display password, driven through the edit boxes and buttons.
#include "tests/settings/TellCapture.h"
#include "tests/toolkit/ToolkitTestSupport.h"

#include "settings/DisplayPassword.h"
#include "settings/MerlaAddPwd.h"
#include "settings/MerlaCheckEncrypt.h"
#include "settings/TextCipher.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Client sizes are checked as the content size plus this margin on both sides, e.g. a width of 240
// + 2 * kMargin.
constexpr int kMargin = MerlaCaption::kMargin;

// Actions queued by RunSteps and taken one per timer tick, so they run inside the modal loop of
// DoModal while the test thread is blocked in that call.
std::vector<std::function<void()>> g_steps;

// Runs the next step each time the timer fires inside the modal loop.
void CALLBACK NextStep(HWND, UINT, UINT_PTR timer, DWORD) {
    // Once the queue is empty, the timer kills itself on the next tick, so the timer started by
    // RunSteps ends after its last step.
    if (g_steps.empty()) {
        KillTimer(nullptr, timer);
        return;
    }
    // The step leaves the queue before it runs, so a tick dispatched while the step pumps messages
    // takes the following step rather than the same one again.
    auto step = std::move(g_steps.front());
    g_steps.erase(g_steps.begin());
    step();
}

// Replaces any pending steps and starts a 50 ms timer with no window, which any message loop of
// this thread dispatches. Call it before the blocking modal call whose loop should run the steps,
// and let the last step close the dialog.
void RunSteps(std::vector<std::function<void()>> steps) {
    g_steps = std::move(steps);
    SetTimer(nullptr, 0, 50, NextStep);
}

// A press and release at (5, 5) in the button's client coordinates, both sent synchronously, so
// whatever the click does, including a refusal told through TellCapture, has happened when Click
// returns.
void Click(LWnd& button) {
    SendMessageW(button.GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(button.GetHandle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
}

// Clears first, so the typed text replaces whatever the box held.
void Type(MerlaEdit& edit, const std::wstring& text) {
    edit.Clear();
    edit.InsertText(text, 0, 0, false);
}

// The visible dialog of the kind D that the thread shows, if any.
template <class D> D* OpenDialog() {
    // The lambda captures nothing, so it converts to the callback type, and the result travels
    // through LPARAM. It returns TRUE to visit every window, so with several visible matches the
    // last one visited wins; hidden windows and windows of other kinds leave found as nullptr.
    D* found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM out) {
            auto* d = dynamic_cast<D*>(LWnd::FromHandle(hwnd));
            if (d && IsWindowVisible(hwnd))
                *reinterpret_cast<D**>(out) = d;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// A snapshot taken inside a step while the dialog is showing and checked after DoModal has
// returned. exists is false when the edit has no window, as for the old-password box when nothing
// is stored.
struct Box {
    bool exists = false;
    RECT rect{};
    std::wstring cue;
    bool masked = false;
};

Box Describe(MerlaCaption& dialog, MerlaEdit& edit) {
    Box box;
    box.exists = edit.GetHandle() != nullptr;
    if (!box.exists)
        return box;
    box.rect = edit.WindowRect();
    // Converts the rectangle from screen to dialog client coordinates; a RECT is two POINTs, hence
    // the count of 2.
    MapWindowPoints(nullptr, dialog.GetHandle(), reinterpret_cast<POINT*>(&box.rect), 2);
    box.cue = edit.GetCueText();
    box.masked = edit.IsPasswordMode();
    return box;
}

// Every password box shares the same left, width, height and masking; only the top and the cue
// differ, and rows sit 30 pixels apart (40, 70, 100).
void ExpectBox(const Box& box, int top, const std::wstring& cue) {
    EXPECT_TRUE(box.exists);
    EXPECT_EQ(box.rect.left, 28);
    EXPECT_EQ(box.rect.top, top);
    EXPECT_EQ(box.rect.right - box.rect.left, 172);
    EXPECT_EQ(box.rect.bottom - box.rect.top, 26);
    EXPECT_EQ(box.cue, cue);
    EXPECT_TRUE(box.masked);
}

} // namespace

TEST(MerlaAddPwd, TwoBoxesAnd132HighWithoutAPasswordThreeAnd162WithOne) {
    // Runs once with nothing stored and once with an encrypted "secret"; the extra old-password
    // row adds 30 pixels, taking the height from 132 to 162.
    for (const std::wstring& stored : {std::wstring(), EncryptText(L"secret")}) {
        MerlaAddPwd dialog(stored);
        RECT client{};
        Box old_box, new_box, confirm_box;
        RunSteps({[&] {
            client = dialog.ClientRect();
            old_box = Describe(dialog, dialog.OldEdit());
            new_box = Describe(dialog, dialog.NewEdit());
            confirm_box = Describe(dialog, dialog.ConfirmEdit());
            Click(*dialog.ButtonOf(kMbCancel));
        }});
        // The step clicked Cancel, which ends the modal loop with IDCANCEL.
        EXPECT_EQ(dialog.DoModal(0, nullptr), IDCANCEL);
        EXPECT_EQ(dialog.GetTitle(), L"设置加密显示的密码...");
        EXPECT_EQ(client.right, 240 + 2 * kMargin);
        if (stored.empty()) {
            EXPECT_EQ(client.bottom, 132 + 2 * kMargin);
            EXPECT_FALSE(old_box.exists);
            ExpectBox(new_box, 40, L"输入密码...");
            ExpectBox(confirm_box, 70, L"确认密码...");
        } else {
            EXPECT_EQ(client.bottom, 162 + 2 * kMargin);
            ExpectBox(old_box, 40, L"输入原密码...");
            ExpectBox(new_box, 70, L"输入密码...");
            ExpectBox(confirm_box, 100, L"确认密码...");
        }
    }
}

TEST(MerlaAddPwd, EntriesAreTrimmedAndLoweredAndRefusedWithTheirReasons) {
    TellCapture tells;
    MerlaAddPwd first(L"");
    // Blanks trim to nothing, so they are refused as empty before the two entries are compared.
    EXPECT_FALSE(first.AcceptEntries(L"", L"   ", L"   "));
    EXPECT_EQ(tells.Take(), L"密码不能为空！");
    EXPECT_FALSE(first.AcceptEntries(L"", L"abc", L"abd"));
    EXPECT_EQ(tells.Take(), L"两次输入密码不一致！");
    // A refused entry leaves no new password.
    EXPECT_EQ(first.GetNewPassword(), L"");
    // " Secret " trims to "Secret" and both entries lower to "secret", so they match and that
    // lowered form is kept.
    EXPECT_TRUE(first.AcceptEntries(L"", L" Secret ", L"secrET"));
    EXPECT_EQ(tells.Take(), L"");
    EXPECT_EQ(first.GetNewPassword(), L"secret");

    MerlaAddPwd change(EncryptText(L"secret"));
    // "secrets" differs from the decrypted "secret", so even one extra letter is refused; "
    // SECRET" below trims and lowers to the same text and passes.
    EXPECT_FALSE(change.AcceptEntries(L"secrets", L"new", L"new"));
    EXPECT_EQ(tells.Take(), L"输入原密码错误！");
    EXPECT_TRUE(change.AcceptEntries(L"  SECRET", L"new", L"new"));
    EXPECT_EQ(change.GetNewPassword(), L"new");
}

TEST(MerlaAddPwd, PasswordsEarlierVersionsCouldNotKeepCanStillBeChanged) {
    // "p12019" has a zero unit in its cipher block; the old form of "abcdefgh" holds half a
    // surrogate pair, which the UTF-8 file turns into U+FFFD.
    TellCapture tells;
    for (const std::wstring& text : {std::wstring(L"p12019"), std::wstring(L"abcdefgh")}) {
        // Stored and read back through GetEncryptPwd, so the dialog gets the old form exactly as
        // storage returns it.
        ASSERT_TRUE(SetEncryptPwd(EncryptTextOldForm(text)));
        MerlaAddPwd dialog(GetEncryptPwd());
        // Any refusal that was told is printed with the failure.
        EXPECT_TRUE(dialog.AcceptEntries(text, L"fresh", L"fresh")) << tells.Take();
    }
}

TEST(MerlaCheckEncrypt, LayoutAndTheEntryHashedTrimmedAndLowered) {
    // The dialog is given the hash as a narrow hex string, and each entry is compared with it
    // after trimming and lowering.
    MerlaCheckEncrypt dialog("5eb65d433a752f20d1da4eb86c784c8a"); // MD5 of "secret"
    RECT client{};
    Box box;
    RunSteps({[&] {
        client = dialog.ClientRect();
        box = Describe(dialog, dialog.PasswordEdit());
        // Closing through the caption's close button also makes DoModal return IDCANCEL.
        Click(dialog.CloseButton());
    }});
    EXPECT_EQ(dialog.DoModal(0, nullptr), IDCANCEL);
    EXPECT_EQ(dialog.GetTitle(), L"解密显示");
    EXPECT_EQ(client.right, 240 + 2 * kMargin);
    EXPECT_EQ(client.bottom, 110 + 2 * kMargin);
    ExpectBox(box, 40, L"输入密码...");

    TellCapture tells;
    // An empty entry and a blank one get the same refusal, a wrong one gets another, and IsMatched
    // stays false until an entry passes.
    EXPECT_FALSE(dialog.AcceptEntry(L""));
    EXPECT_EQ(tells.Take(), L"输入密码为空！");
    EXPECT_FALSE(dialog.AcceptEntry(L"  "));
    EXPECT_EQ(tells.Take(), L"输入密码为空！");
    EXPECT_FALSE(dialog.AcceptEntry(L"secre"));
    EXPECT_EQ(tells.Take(), L"输入密码错误！");
    EXPECT_FALSE(dialog.IsMatched());
    EXPECT_TRUE(dialog.AcceptEntry(L" Secret"));
    EXPECT_TRUE(dialog.IsMatched());
}

TEST(DisplayPasswordDialogs, SetThroughTheDialogThenOpenedThroughTheCheck) {
    TellCapture tells;
    std::wstring refusal;
    // SetDisplayPasswordFromDialog runs its own dialog modally, so the step finds that dialog
    // through OpenDialog.
    RunSteps({[&] {
        auto* d = OpenDialog<MerlaAddPwd>();
        ASSERT_NE(d, nullptr);
        Type(d->NewEdit(), L"Secret");
        // "Secret" and "secret " both become "secret", so OK accepts them, the dialog closes, and
        // the stored value decrypts to the lowered text.
        Type(d->ConfirmEdit(), L"secret ");
        Click(*d->ButtonOf(kMbOk));
    }});
    EXPECT_TRUE(SetDisplayPasswordFromDialog(nullptr));
    EXPECT_EQ(DecryptText(GetEncryptPwd()), L"secret");
    const std::string hash = DisplayPasswordHash();
    EXPECT_EQ(hash, "5eb65d433a752f20d1da4eb86c784c8a");

    bool open_after_wrong = false;
    // Both tries run in one step: after the wrong one the dialog stays visible, and the refusal is
    // read before the right entry closes it.
    RunSteps({[&] {
        auto* d = OpenDialog<MerlaCheckEncrypt>();
        ASSERT_NE(d, nullptr);
        Type(d->PasswordEdit(), L"wrong");
        Click(*d->ButtonOf(kMbOk));
        refusal = tells.Take();
        open_after_wrong = IsWindowVisible(d->GetHandle()) != FALSE;
        Type(d->PasswordEdit(), L"Secret");
        Click(*d->ButtonOf(kMbOk));
    }});
    EXPECT_TRUE(CheckDisplayPassword(nullptr, hash));
    EXPECT_EQ(refusal, L"输入密码错误！");
    EXPECT_TRUE(open_after_wrong);

    // A damaged stored value locks nothing new and is replaced without the old password.
    ASSERT_TRUE(SetEncryptPwd(L"~not a stored password~"));
    // A stored value that does not decrypt yields an empty hash.
    EXPECT_EQ(DisplayPasswordHash(), "");
    bool asked_old = true;
    RunSteps({[&] {
        auto* d = OpenDialog<MerlaAddPwd>();
        ASSERT_NE(d, nullptr);
        asked_old = d->HasOldPassword();
        Type(d->NewEdit(), L"secret");
        Type(d->ConfirmEdit(), L"secret");
        Click(*d->ButtonOf(kMbOk));
    }});
    EXPECT_TRUE(SetDisplayPasswordFromDialog(nullptr));
    // The damage notice is expected first among what was told during this run.
    EXPECT_EQ(tells.told.empty() ? L"" : tells.told.front(), L"保存的显示密码已经损坏，请设置一个新的密码。");
    tells.Take();
    // With a damaged value, the dialog asks only for the new password.
    EXPECT_FALSE(asked_old);
    // The same password gives the same hash it gave before the damage.
    EXPECT_EQ(DisplayPasswordHash(), hash);

    // Cancel changes nothing and opens nothing.
    const std::wstring stored = GetEncryptPwd();
    RunSteps({[&] { Click(*OpenDialog<MerlaAddPwd>()->ButtonOf(kMbCancel)); }});
    // Cancel makes the call return false and leaves the stored value as it was.
    EXPECT_FALSE(SetDisplayPasswordFromDialog(nullptr));
    EXPECT_EQ(GetEncryptPwd(), stored);
    RunSteps({[&] { Click(*OpenDialog<MerlaCheckEncrypt>()->ButtonOf(kMbCancel)); }});
    EXPECT_FALSE(CheckDisplayPassword(nullptr, hash));
}
