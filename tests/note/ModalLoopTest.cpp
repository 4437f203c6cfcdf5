// Questions and dialogs opened from a note's menus and boxes run message loops of their own: the
// menus' checks, focus checks and posted removals arrive meanwhile. Nothing may be freed under the
// handler that waits, and what the user answered must still happen. Freed objects written
// afterwards fail the run through the checking heap.
#include "tests/note/NoteTestSupport.h"
#include "tests/toolkit/PickerTestSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"

#include "base/AppPaths.h"
#include "base/MessageBoxBits.h"
#include "note/LRichEditNI.h"
#include "note/MerlaItem.h"
#include "note/MerlaMenuNote.h"
#include "reminder/CPromptFile.h"
#include "reminder/editor/MerlaMenuSetPromptSub.h"
#include "settings/DisplayPassword.h"
#include "settings/MerlaAddPwd.h"
#include "settings/MerlaCheckEncrypt.h"
#include "store/NoteRecord.h"
#include "toolkit/MerlaMessageBox.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// In front, as a note the user works in is.
std::unique_ptr<MerlaItem> OpenFrontNote(const std::wstring& name = {}) {
    auto note = OpenNote(name, NoteRect{200, 150, 440, 370});
    note->Show(SW_SHOW);
    SetForegroundWindow(note->GetHandle());
    PumpMessages();
    return note;
}

// Runs `act` on the first visible dialog of the kind once `delay_ms` have passed, from inside
// whatever loop runs then.
template <class Dialog> class LaterOnDialog {
public:
    LaterOnDialog(int delay_ms, std::function<void(Dialog&)> act) : act_(std::move(act)) {
        self() = this;
        timer_ = SetTimer(nullptr, 0, static_cast<UINT>(delay_ms), &Tick);
    }
    ~LaterOnDialog() {
        KillTimer(nullptr, timer_);
        self() = nullptr;
    }
    int acted = 0;

private:
    static LaterOnDialog*& self() {
        static LaterOnDialog* current = nullptr;
        return current;
    }
    static BOOL CALLBACK Find(HWND window, LPARAM found) {
        auto* dialog = dynamic_cast<Dialog*>(LWnd::FromHandle(window));
        if (dialog && IsWindowVisible(window)) {
            *reinterpret_cast<Dialog**>(found) = dialog;
            return FALSE;
        }
        return TRUE;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        LaterOnDialog* later = self();
        if (!later || later->acted)
            return;
        Dialog* dialog = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), &Find, reinterpret_cast<LPARAM>(&dialog));
        if (!dialog)
            return;
        ++later->acted;
        later->act_(*dialog);
    }
    std::function<void(Dialog&)> act_;
    UINT_PTR timer_ = 0;
};

void Press(MerlaMessageBox& box, int flag) {
    ClickAt(*box.ButtonOf(flag), 5, 5);
}

MerlaMenuNote* RightClickMenu(MerlaItem& note) {
    SendMessageW(note.GetHandle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(note.GetHandle()),
                 MAKELPARAM(250, 200));
    PumpMessages();
    return dynamic_cast<MerlaMenuNote*>(LWnd::FromId(30200));
}

void ClickItem(MerlaMenuNote& menu, int command) {
    MerlaMenuItem* item = menu.ItemOf(command);
    ASSERT_NE(nullptr, item);
    ClickAt(*item, 5, 5);
}

void SendCommand(LWnd& window, int command) {
    SendMessageW(window.GetHandle(), LNotify::kCommand, static_cast<WPARAM>(command), 0);
}

LRichEditNI* BoxOf(MerlaItem& note) {
    return note.AllItems().empty() ? nullptr : dynamic_cast<LRichEditNI*>(note.AllItems()[0]);
}

} // namespace

TEST(ModalLoops, AQuestionOpenedFromTheNoteMenuOutlastsTheMenusChecks) {
    auto note = OpenFrontNote();
    MerlaMenuNote* menu = RightClickMenu(*note);
    ASSERT_NE(nullptr, menu);
    // "删除" asks; the question stays up for two and a half of the menu's one-second checks.
    LaterOnDialog<MerlaMessageBox> answer(2500, [](MerlaMessageBox& box) { Press(box, kMbCancel); });
    ClickItem(*menu, 30202);
    EXPECT_EQ(1, answer.acted);
    EXPECT_TRUE(IsWindow(note->GetHandle()));
    EXPECT_TRUE(PumpUntil([] { return LWnd::FromId(30200) == nullptr; }, 2500)) << "the closed menu is freed";
}

TEST(ModalLoops, AMenuWhoseNoteGoesBeforeItsNextCheckIsFreedWithIt) {
    for (int command : {30218, 30202}) { // "隐藏", then "删除" answered at once
        auto note = OpenFrontNote();
        MerlaMenuNote* menu = RightClickMenu(*note);
        ASSERT_NE(nullptr, menu);
        LaterOnDialog<MerlaMessageBox> answer(50, [](MerlaMessageBox& box) { Press(box, kMbOk); });
        ClickItem(*menu, command);
        note.reset(); // what the main window does with a hidden or recycled note
        PumpFor(100);
        EXPECT_EQ(nullptr, LWnd::FromId(30200)) << command;
    }
}

TEST(ModalLoops, ProtectingAnEmptyBoxWhileItsPasswordDialogIsOpen) {
    SetEncryptPwd(L"");
    auto note = OpenFrontNote();
    LRichEditNI* box = note->AddRichItem(POINT{10, 10});
    ASSERT_NE(nullptr, box);
    const int id = box->GetId();
    // Set as a user would, after the box's focus checks had time to run.
    LaterOnDialog<MerlaAddPwd> set(1500, [](MerlaAddPwd& dialog) {
        TypeInto(dialog.NewEdit(), L"secret");
        TypeInto(dialog.ConfirmEdit(), L"secret");
        dialog.OnOk();
    });
    SendCommand(*box, 30521); // "加密显示"
    ASSERT_EQ(1, set.acted);
    ASSERT_EQ(box, BoxOf(*note)) << "the box stays while its own dialog is open";
    EXPECT_TRUE(box->IsProtected());
    int shown = 0;
    EXPECT_TRUE(
        NoteRecord::ForChild(note->Folder(), id, NoteKey::kRichEdit).ReadInt(NoteKey::kEncryptShow, shown));
    EXPECT_EQ(1, shown);

    // "解密显示" on the same empty box asks for the password the same way.
    LaterOnDialog<MerlaCheckEncrypt> check(1500, [](MerlaCheckEncrypt& dialog) {
        TypeInto(dialog.PasswordEdit(), L"secret");
        dialog.OnOk();
    });
    SendCommand(*box, 30521);
    ASSERT_EQ(1, check.acted);
    ASSERT_EQ(box, BoxOf(*note));
    EXPECT_FALSE(box->IsProtected());
}

TEST(ModalLoops, DeletingABoxsTextSticksAcrossARestart) {
    std::wstring name;
    {
        auto note = OpenFrontNote();
        name = note->Name();
        LRichEditNI* box = note->AddRichItem(POINT{10, 10});
        ASSERT_NE(nullptr, box);
        for (wchar_t c : std::wstring(L"gone soon"))
            SendMessageW(box->GetHandle(), WM_CHAR, c, 1);
        LaterOnDialog<MerlaMessageBox> yes(300, [](MerlaMessageBox& dialog) { Press(dialog, kMbYes); });
        SendCommand(*box, 30404); // "删除"
        ASSERT_EQ(1, yes.acted);
        PumpFor(100);
    }
    auto again = OpenFrontNote(name);
    LRichEditNI* box = BoxOf(*again);
    EXPECT_TRUE(box == nullptr || box->GetText().empty()) << "the old text came back";
}

TEST(ModalLoops, DeletingATimeGroupFromTheNoteMenusReminderSubmenu) {
    for (int answer : {kMbCancel, kMbOk}) {
        auto note = OpenFrontNote();
        CPromptFile file(note->Folder());
        ASSERT_TRUE(file.AddTimeLabel(PromptList::kMinute, L"g1", L"5分", 5));
        ASSERT_TRUE(file.AddTimeLabel(PromptList::kMinute, L"g2", L"6分", 6));
        MerlaMenuNote* menu = RightClickMenu(*note);
        ASSERT_NE(nullptr, menu);
        MerlaMenuItem* item = menu->ItemOf(30214);
        ASSERT_NE(nullptr, item);
        SendMessageW(menu->GetHandle(), LNotify::kItemHover, 30214,
                     reinterpret_cast<LPARAM>(item->GetHandle()));
        PumpMessages();
        MerlaMenuSetPromptSub* sub = menu->ReminderSubmenu();
        ASSERT_NE(nullptr, sub);
        ASSERT_TRUE(IsWindowVisible(sub->GetHandle()));
        auto& list = sub->Panel().List();
        ASSERT_EQ(2u, list.Cards().size());
        LaterOnDialog<MerlaMessageBox> reply(300, [answer](MerlaMessageBox& box) { Press(box, answer); });
        const RECT del = list.CardDeleteButton(list.Cards()[1]);
        ClickAt(list, (del.left + del.right) / 2, (del.top + del.bottom) / 2);
        ASSERT_EQ(1, reply.acted);
        std::vector<PromptGroup> groups;
        CPromptFile(note->Folder()).ReadGroups(groups);
        EXPECT_EQ(answer == kMbOk ? 1u : 2u, groups.size()) << answer;
        menu->HideMenu();
        PumpFor(1200);
    }
}
