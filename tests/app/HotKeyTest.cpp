// The two global keys pressed as a user presses them: a new note, all notes on top and back, a key
// another program holds reported on the settings page, and a key changed or turned off there.
#include "tests/toolkit/ToolkitTestSupport.h"

#include "app/MerlaMain.h"
#include "base/AppPaths.h"
#include "base/RunFolder.h"
#include "base/SysConfig.h"
#include "note/MerlaItem.h"
#include "settings/MxMiSysSet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Both default combinations use Ctrl+Alt; the tests press N and S with it.
constexpr UINT kCtrlAlt = MOD_CONTROL | MOD_ALT;
// The exact report text the settings page is expected to show for a key it could not take.
constexpr wchar_t kTaken[] = L"热键已被其他程序占用";

// Presses the combination on the keyboard: the system delivers it as WM_HOTKEY to its holder.
void Press(bool shift, UINT key) {
    // All downs go first (Ctrl, Alt, optional Shift, the key), then the ups in reverse order, in
    // one SendInput batch so no other input lands between them. The 300 ms pump lets WM_HOTKEY
    // arrive and be handled on this thread.
    std::vector<INPUT> in;
    auto add = [&](WORD vk, bool up) {
        INPUT i{};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = vk;
        i.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        in.push_back(i);
    };
    add(VK_CONTROL, false);
    add(VK_MENU, false);
    if (shift)
        add(VK_SHIFT, false);
    add(static_cast<WORD>(key), false);
    add(static_cast<WORD>(key), true);
    if (shift)
        add(VK_SHIFT, true);
    add(VK_MENU, true);
    add(VK_CONTROL, true);
    SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
    PumpFor(300);
}

// Whether some window holds the combination: this thread cannot take it then.
bool Held(UINT modifiers, UINT key) {
    // Registration also fails when the main window made in this same process holds the key. On
    // success, unregistering at once leaves every key as it was.
    if (!RegisterHotKey(nullptr, 0x7000, modifiers, key))
        return true;
    UnregisterHotKey(nullptr, 0x7000);
    return false;
}

// True when a lies above b in the z-order.
bool IsAbove(HWND a, HWND b) {
    // Walks the top-level windows from the top of the z-order; whichever of the two comes first is
    // the higher one. If neither is found, the result is false.
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (w == a)
            return true;
        if (w == b)
            return false;
    }
    return false;
}

bool IsTopMost(HWND w) {
    return (GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

// The other program: holds the combination from construction until destruction.
class Holder {
public:
    Holder(UINT modifiers, UINT key) {
        // Manual-reset and unset at first. The helper sets it by name only after its
        // RegisterHotKey succeeds.
        ready_ = CreateEventW(nullptr, TRUE, FALSE, kEvent);
        wchar_t path[MAX_PATH] = {};
        // If the variable is unset, path stays empty, CreateProcessW fails, and both started_ and
        // holds_ stay false.
        GetEnvironmentVariableW(L"VELIN_HOTKEY_HOLDER", path, MAX_PATH);
        std::wstring cmd = L"\"" + std::wstring(path) + L"\" " + std::to_wstring(modifiers) + L" " +
                           std::to_wstring(key) + L" " + kEvent;
        STARTUPINFOW si{sizeof(si)};
        started_ =
            CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_);
        const HANDLE either[] = {ready_, pi_.hProcess};
        // Only the event (index 0) counts as holding. The helper exiting first (it exits with 1
        // when the key is taken) or a 20 s timeout both leave holds_ false.
        holds_ = started_ && WaitForMultipleObjects(2, either, FALSE, 20000) == WAIT_OBJECT_0;
    }
    ~Holder() { Stop(); }
    bool Holds() const { return holds_; }
    void Stop() {
        if (!started_)
            return;
        // The helper has no window, so WM_QUIT goes to its thread queue, which it creates before
        // setting the event. Its GetMessage loop then ends and it unregisters the key.
        PostThreadMessageW(pi_.dwThreadId, WM_QUIT, 0, 0);
        // A helper that has not quit within 10 s is ended by force.
        if (WaitForSingleObject(pi_.hProcess, 10000) != WAIT_OBJECT_0)
            TerminateProcess(pi_.hProcess, 1);
        CloseHandle(pi_.hThread);
        CloseHandle(pi_.hProcess);
        CloseHandle(ready_);
        // Cleared so that the destructor's Stop does nothing after an explicit Stop.
        started_ = false;
    }

private:
    static constexpr wchar_t kEvent[] = L"VelinHotkeyHolderReady";
    PROCESS_INFORMATION pi_{};
    HANDLE ready_ = nullptr;
    bool started_ = false;
    bool holds_ = false;
};

class GlobalKeys : public testing::Test {
protected:
    void SetUp() override {
        wchar_t buf[MAX_PATH] = {};
        DWORD size = sizeof(buf);
        // Remembers whether the run-folder value existed and what it held, so TearDown can put it
        // back or delete it. size is counted in bytes, as RegGetValueW expects.
        had_run_folder_ = RegGetValueW(HKEY_CURRENT_USER, kRunFolderKey, kRunFolderValue, RRF_RT_REG_SZ,
                                       nullptr, buf, &size) == ERROR_SUCCESS;
        saved_run_folder_ = buf;
        // This folder is where the program ran before: nothing to ask at start.
        StoreRunFolder(ExeDir());
        // Called only for its effect: as in the main window fixture, an existing template folder
        // marks the data folder as used, so no shipped templates are installed.
        TplsDir();
    }
    void TearDown() override {
        // The page is destroyed before the main window, the reverse of the order they were made
        // in. The pump lets posted messages run before the registry value is restored.
        page_.reset();
        main_.reset();
        PumpFor(50);
        if (had_run_folder_)
            StoreRunFolder(saved_run_folder_);
        else
            RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunFolderKey, kRunFolderValue);
    }
    static void StoreRunFolder(const std::wstring& path) {
        HKEY key;
        ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, kRunFolderKey, &key), ERROR_SUCCESS);
        RegSetValueExW(key, kRunFolderValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                       static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    MerlaMain& Start() {
        main_ = std::make_unique<MerlaMain>();
        EXPECT_TRUE(main_->Create(MerlaMain::kId, L"", MerlaMain::kExStyle, MerlaMain::kStyle, 960, 412, 0, 0,
                                  nullptr));
        // Start-up runs here, and with it the key registration that the tests check right after
        // Start.
        PumpMessages();
        return *main_;
    }
    // Shown when keys are typed into it.
    MxMiSysSet& OpenPage(bool shown = false) {
        // The old page is destroyed, and its messages pumped, before a new one is made. A fresh
        // page is what retries a taken key, as the third test relies on.
        page_.reset();
        PumpMessages();
        page_ = std::make_unique<MxMiSysSet>();
        EXPECT_TRUE(page_->Create(20032, L"系统管理", 0, WS_POPUP | (shown ? WS_VISIBLE : 0), 0, 0, 900, 600,
                                  nullptr));
        // Only a shown page takes the foreground, so that keys typed reach its focused field.
        if (shown)
            SetForegroundWindow(page_->GetHandle());
        PumpMessages();
        return *page_;
    }
    MerlaItem& NewNote() {
        // 30102 is the new-note command, the same id the tray menu's first item carries.
        SendMessageW(main_->GetHandle(), LNotify::kCommand, 30102, 0);
        PumpMessages();
        return *main_->Notes().back();
    }
    static std::wstring Report(MxMiSysSet& page, HotKeyAction action) {
        wchar_t text[64] = {};
        GetWindowTextW(page.HotKeys().Report(action).GetHandle(), text, 64);
        return text;
    }
    static std::wstring StoredKey(const wchar_t* key) {
        std::wstring v;
        return SysConfig::ReadContainerText(L"HotKeys", key, v) ? v : L"<none>";
    }

    std::unique_ptr<MerlaMain> main_;
    std::unique_ptr<MxMiSysSet> page_;

private:
    bool had_run_folder_ = false;
    std::wstring saved_run_folder_;
};

} // namespace

TEST_F(GlobalKeys, WithoutStoredKeysCtrlAltNMakesANoteAndTheKeysAreLetGoAtExit) {
    MerlaMain& main = Start();
    // With no stored keys, both default combinations are held by this process's main window from
    // start-up.
    EXPECT_TRUE(Held(kCtrlAlt, 'N'));
    EXPECT_TRUE(Held(kCtrlAlt, 'S'));
    EXPECT_EQ(main.Notes().size(), 0u);
    Press(false, 'N');
    ASSERT_EQ(main.Notes().size(), 1u);
    Press(false, 'N');
    EXPECT_EQ(main.Notes().size(), 2u);
    // 30103 is the exit command (the tray menu's last item). After it runs, both combinations must
    // be free again.
    SendMessageW(main.GetHandle(), LNotify::kCommand, 30103, 0);
    PumpMessages();
    EXPECT_FALSE(Held(kCtrlAlt, 'N'));
    EXPECT_FALSE(Held(kCtrlAlt, 'S'));
}

TEST_F(GlobalKeys, CtrlAltSRaisesEveryNoteAndPressedAgainPutsEachBack) {
    MerlaMain& main = Start();
    MerlaItem& plain = NewNote();
    MerlaItem& minimised = NewNote();
    MerlaItem& pinned = NewNote();
    // Pinned before show-all, so a note's own on-top state can be told apart from the raised
    // state.
    SendMessageW(pinned.GetHandle(), LNotify::kCommand, NoteCmd::kTopMost, 0);
    minimised.Show(SW_HIDE);
    // Another program's window lying over the plain note.
    HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400, nullptr,
                                 nullptr, nullptr, nullptr);
    // Placed above every note without activating it, so the plain note starts out covered.
    SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    PumpMessages();
    ASSERT_TRUE(IsAbove(other, plain.GetHandle()));
    ASSERT_TRUE(IsTopMost(pinned.GetHandle()));

    // Raising must make all three notes visible, topmost and above the other window, the hidden
    // note included.
    Press(false, 'S');
    EXPECT_TRUE(main.NotesRaised());
    for (MerlaItem* note : {&plain, &minimised, &pinned}) {
        EXPECT_TRUE(IsWindowVisible(note->GetHandle()));
        EXPECT_TRUE(IsTopMost(note->GetHandle()));
        EXPECT_TRUE(IsAbove(note->GetHandle(), other));
    }

    // Pressing again restores each note's earlier state: the plain note is no longer topmost and
    // lies under the other window, the hidden one is hidden again, and the pinned one stays
    // topmost.
    Press(false, 'S');
    EXPECT_FALSE(main.NotesRaised());
    EXPECT_FALSE(IsTopMost(plain.GetHandle()));
    EXPECT_TRUE(IsAbove(other, plain.GetHandle())) << "back below the window that covered it";
    EXPECT_TRUE(IsWindowVisible(plain.GetHandle()));
    EXPECT_FALSE(IsWindowVisible(minimised.GetHandle())) << "minimised again";
    EXPECT_TRUE(IsTopMost(pinned.GetHandle())) << "a note kept on top stays on top";
    EXPECT_TRUE(IsWindowVisible(pinned.GetHandle()));
    DestroyWindow(other);
}

TEST_F(GlobalKeys, AKeyAnotherProgramHoldsIsReportedOnTheSettingsPageUntilItIsFree) {
    // Taken before the program starts, so the program's own registration of Ctrl+Alt+N fails at
    // start-up.
    Holder holder(kCtrlAlt, 'N');
    ASSERT_TRUE(holder.Holds());
    MerlaMain& main = Start();
    {
        // Scoped in a block because OpenPage below replaces the page, which would leave this
        // reference stale.
        MxMiSysSet& page = OpenPage();
        EXPECT_EQ(Report(page, kHotKeyNewNote), kTaken);
        EXPECT_EQ(Report(page, kHotKeyShowAll), L"");
        // The field still shows the configured key even though the program could not hold it.
        EXPECT_EQ(page.HotKeys().Field(kHotKeyNewNote).ShownText(), L"Ctrl + Alt + N");
    }
    Press(false, 'N');
    EXPECT_EQ(main.Notes().size(), 0u) << "the other program got the key";

    // Once the helper has released the key, the next OpenPage must retry the registration.
    holder.Stop();
    MxMiSysSet& page = OpenPage();
    EXPECT_EQ(Report(page, kHotKeyNewNote), L"") << "opening the page tries again";
    Press(false, 'N');
    EXPECT_EQ(main.Notes().size(), 1u);
}

TEST_F(GlobalKeys, AKeyChosenOnThePageIsStoredAndHeldAndATurnedOffKeyIsLetGo) {
    MerlaMain& main = Start();
    MxMiSysSet& page = OpenPage(true);
    MerlaHotKeyEdit& field = page.HotKeys().Field(kHotKeyNewNote);
    // With focus in the key field, the field waits for a combination to be typed.
    field.SetFocusWnd();
    PumpMessages();
    // Our own key pressed while the field waits for one reaches the field, not the action.
    Press(false, 'N');
    // While the field waits, Ctrl+Alt+N goes to the field instead of making a note.
    EXPECT_EQ(main.Notes().size(), 0u);
    EXPECT_EQ(field.ShownText(), L"请按下组合键...");

    Press(true, VK_F7);
    EXPECT_EQ(StoredKey(L"NewNote"), L"1910"); // (Ctrl 2 | Alt 1 | Shift 4) x 256 + 0x76
    EXPECT_TRUE(Held(MOD_CONTROL | MOD_ALT | MOD_SHIFT, VK_F7));
    EXPECT_FALSE(Held(kCtrlAlt, 'N'));
    // Leaving the field ends capture; from then on it shows the stored combination by name.
    page.GiveFocusToParent();
    EXPECT_EQ(field.ShownText(), L"Ctrl + Alt + Shift + F7");

    // Acts as a click on the show-all box, which turns that key off: it is stored as "0",
    // released, and the box is unchecked.
    SendMessageW(page.GetHandle(), LNotify::kButtonClicked, HotKeySection::kShowAllBoxId, 0);
    EXPECT_EQ(StoredKey(L"ShowAll"), L"0");
    EXPECT_FALSE(Held(kCtrlAlt, 'S'));
    EXPECT_FALSE(page.HotKeys().Box(kHotKeyShowAll).IsChecked());

    // As the next start reads them.
    main_.reset();
    // Lets the destroyed window's messages run before a new one starts and reads the stored keys.
    PumpFor(50);
    Start();
    EXPECT_TRUE(Held(MOD_CONTROL | MOD_ALT | MOD_SHIFT, VK_F7));
    EXPECT_FALSE(Held(kCtrlAlt, 'S'));
}
