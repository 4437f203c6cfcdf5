// What a user does on an open note, in its reminder editor and with templates, run with a failing
// disk at every step: nothing stored is lost, nothing half-done is left behind, and a failure is
// never reported as success.
#include "tests/note/NoteTestSupport.h"
#include "tests/support/FaultSweep.h"
#include "tests/store/NextStart.h"
#include "tests/toolkit/PickerTestSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"

#include "base/AppPaths.h"
#include "base/DirUtils.h"
#include "base/xml/FileBytes.h"
#include "note/LRichEditNI.h"
#include "note/MerlaItem.h"
#include "note/MerlaItemEdit.h"
#include "note/MerlaItemImage.h"
#include "note/NoteNotices.h"
#include "reminder/CPromptFile.h"
#include "reminder/editor/MerlaAddPrompt.h"
#include "reminder/editor/MerlaPrompt.h"
#include "richtext/GlyphDocument.h"
#include "store/NoteRecord.h"
#include "store/NoteStore.h"
#include "store/NoteTemplate.h"
#include "store/StoreEvents.h"
#include "toolkit/MerlaMessageBox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

// The note's folder and unique name; it ends with kNoteId.
const std::wstring kNote = L"20260102030405006_900100";
// Ids far above the ones the test's own windows take.
constexpr int kNoteId = 900100, kBoxId = 900102, kTextId = 900103, kImageId = 900104, kPromptId = 900105;
// A 240x220 note placed at (200,150).
constexpr NoteRect kNoteRect{200, 150, 440, 370};
// Folder and record name of the template that apply-template uses.
const std::wstring kTemplate = L"20260102030405007_1";
// The rich text box's timer that saves what was typed.
constexpr UINT_PTR kSaveTimer = 60010;
// The pause that must pass after the last keystroke before a timer tick saves.
constexpr DWORD kSaveDelayMs = 2000;

// Pictures and sounds the user picks, outside the data folder.
std::wstring Outside() {
    // The folder is made on demand, so the suite can write its source files into it.
    const std::wstring folder = ExeDir() + L"picked\\";
    EnsureFolder(folder);
    return folder;
}

// Every message box shown while it lives is answered with OK (or Yes) and its text remembered.
class BoxesAnswered {
public:
    // Registers itself as the one instance Visit reports to, then polls every 20 ms on this thread
    // so boxes shown inside modal loops still get answered.
    BoxesAnswered() {
        self() = this;
        timer_ = SetTimer(nullptr, 0, kTickMs, &Tick);
    }
    ~BoxesAnswered() {
        // The timer stops before the pointer is cleared, so a tick never sees a half-destroyed
        // instance.
        KillTimer(nullptr, timer_);
        self() = nullptr;
    }
    std::vector<std::wstring> shown;

private:
    static constexpr UINT kTickMs = 20;
    // A single static pointer: only the latest live instance receives texts.
    static BoxesAnswered*& self() {
        static BoxesAnswered* current = nullptr;
        return current;
    }
    // For each visible message box on the thread, records its text and posts a click. The click is
    // OK when the box has an OK button window, otherwise Yes. Posting lets the box's own loop
    // handle the click.
    static BOOL CALLBACK Visit(HWND window, LPARAM) {
        auto* box = dynamic_cast<MerlaMessageBox*>(LWnd::FromHandle(window));
        if (box && IsWindowVisible(window) && self()) {
            self()->shown.push_back(box->GetMessage());
            const bool ok = box->ButtonOf(kMbOk)->GetHandle() != nullptr;
            PostMessageW(window, LNotify::kButtonClicked,
                         ok ? MerlaMessageBox::kOkId : MerlaMessageBox::kYesId, 0);
        }
        // Returning TRUE goes on to visit every window.
        return TRUE;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        EnumThreadWindows(GetCurrentThreadId(), &Visit, 0);
    }
    UINT_PTR timer_ = 0;
};

bool CopyBytes(const std::wstring& from, const std::wstring& to) {
    std::string bytes;
    // False when either the read or the atomic write fails; the write is skipped when the read
    // fails.
    return ReadFileBytes(from, bytes) && WriteFileAtomic(to, bytes);
}

// The note as the program leaves it: a rich text box, a plain text box and a picture, a
// background picture, and a reminder with a GIF and a music copy.
void LayOutNote() {
    const std::wstring folder = NoteFolder(kNote);
    const NoteRecord note = NoteRecord::ForNote(folder, kNote, kNoteId);
    // Unique name, empty group and empty dir: a note of the default group.
    note.WriteText(NoteKey::kUnique, kNote);
    note.WriteText(NoteKey::kGroup, L"");
    note.WriteText(NoteKey::kDir, L"");
    note.WriteRect(kNoteRect);
    note.WriteText(NoteKey::kDateTime, L"2026年01月02日 03时04分05秒");
    // The background picture named here is copied in below, so the starting layout has no missing
    // file.
    note.WriteText(NoteKey::kBkImage, L"bkimage_1_red.png");
    // One record per child below, each matching these three ids and kinds.
    note.AddChildItem(kBoxId, NoteKey::kRichEdit);
    note.AddChildItem(kTextId, NoteKey::kItemEdit);
    note.AddChildItem(kImageId, NoteKey::kItemImage);
    CopyBytes(Outside() + L"red.png", folder + L"bkimage_1_red.png");

    const NoteRecord box = NoteRecord::ForChild(folder, kBoxId, NoteKey::kRichEdit);
    box.WriteRect({10, 10, 200, 60});
    box.WriteInt(NoteKey::kIsFixed, 0);
    box.WriteInt(NoteKey::kAutoChangeLine, 1);
    // The box names its content file id + "_rtf", the file the GlyphDocument saves just below.
    box.WriteText(NoteKey::kRtfText, std::to_wstring(kBoxId) + L"_rtf");
    GlyphDocument doc;
    doc.InsertText(L"old words");
    doc.Save(folder + std::to_wstring(kBoxId) + L"_rtf");

    const NoteRecord text = NoteRecord::ForChild(folder, kTextId, NoteKey::kItemEdit);
    text.WriteRect({10, 80, 200, 120});
    text.WriteText(NoteKey::kText, L"old");
    text.WriteText(NoteKey::kFontFamily, L"宋体");
    text.WriteText(NoteKey::kFontEmSize, L"18.0");
    text.WriteInt(NoteKey::kFontStyle, 1);
    text.WriteInt(NoteKey::kFontUnit, 2);
    // The colour is stored as its signed int value.
    text.WriteInt(NoteKey::kColor, static_cast<int>(0xFFFF0000u));

    const NoteRecord image = NoteRecord::ForChild(folder, kImageId, NoteKey::kItemImage);
    image.WriteRect({10, 130, 74, 194});
    image.WriteText(NoteKey::kImage, L"bkimage_2_red.png");
    CopyBytes(Outside() + L"red.png", folder + L"bkimage_2_red.png");

    // A reminder with one group and a 30-minute label. Its GIF copy name carries kGifCopyMark, and
    // its music is a copy named tune.wav that also records the outside path it came from.
    CPromptFile prompt(folder, kPromptId);
    prompt.AddGroup(L"20260102030405008_1", L"2026-01-02 03:04:05");
    prompt.AddTimeLabel(PromptList::kMinute, L"20260102030405008_1", L"30分", 30);
    const std::wstring gif = std::wstring(L"20260102030405009_1") + kGifCopyMark + L"old.gif";
    CopyBytes(Outside() + L"old.gif", folder + gif);
    prompt.SetGif(gif);
    CopyBytes(Outside() + L"old.wav", folder + L"tune.wav");
    prompt.SetMusic(L"tune.wav", Outside() + L"old.wav");
}

// A template of the default group with its own picture.
void LayOutTemplate() {
    const std::wstring folder = TemplateFolderFor(L"", kTemplate);
    // A default-group template of 300x260 whose picture is copied next to it.
    WriteTemplateFile(folder + kTemplate + L".xml",
                      {false, {}, {0, 0, 300, 260}, L"bkimage_3_blue.png", L""});
    CopyBytes(Outside() + L"blue.png", folder + L"bkimage_3_blue.png");
}

std::string Narrow(const std::wstring& text) {
    std::string out;
    // Non-ASCII characters become '?', so the messages in failure text are plain bytes.
    for (wchar_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Files the note's records, its reminder and the templates name that are not there.
std::vector<std::string> MissingFiles() {
    std::vector<std::string> missing;
    auto need = [&missing](const std::wstring& folder, const std::wstring& file, const char* what) {
        if (!file.empty() && !FileExists(folder + file))
            missing.push_back(std::string(what) + " names the missing " + Narrow(file));
    };
    const std::wstring folder = NoteFolder(kNote);
    const NoteRecord note = NoteRecord::ForNote(folder, kNote);
    std::wstring file;
    if (note.ReadText(NoteKey::kBkImage, file))
        need(folder, file, "the note");
    for (const ChildItemRef& child : note.LoadChildren()) {
        const NoteRecord record = NoteRecord::ForChild(folder, child.id, child.identify);
        if (!record.Exists()) {
            missing.push_back("the note lists the missing item " + std::to_string(child.id));
            continue;
        }
        file.clear();
        // The content name is only read when the item names no picture.
        if (record.ReadText(NoteKey::kImage, file) || record.ReadText(NoteKey::kRtfText, file))
            need(folder, file, "an item");
    }
    PromptActions actions;
    // Without a readable reminder file there is nothing to check.
    if (CPromptFile(folder).ReadActions(actions)) {
        need(folder, actions.gif, "the reminder");
        if (actions.has_music)
            need(folder, actions.music.name, "the reminder");
    }
    // Only the default template folder is checked, which is where save-as-template writes.
    for (const std::wstring& name : ListEntries(TplsDir())) {
        const NoteRecord tpl(TplsDir() + name + L"\\" + name + L".xml", kTemplateRoot);
        file.clear();
        if (tpl.ReadText(NoteKey::kBkImage, file))
            need(TplsDir() + name + L"\\", file, "a template");
    }
    return missing;
}

struct NoteSweep : ::testing::Test {
    static void SetUpTestSuite() {
        // The source pictures and sounds are written once for the whole suite. Outside "tune.wav"
        // differs from the copy in the note folder, so picking it makes a new file.
        WriteSolidPng(Outside() + L"red.png", 0xFFFF0000);
        WriteSolidPng(Outside() + L"blue.png", 0xFF0000FF);
        WriteFileAtomic(Outside() + L"old.gif", "GIF89a old");
        WriteFileAtomic(Outside() + L"new.gif", "GIF89a new");
        WriteFileAtomic(Outside() + L"old.wav", "RIFF old");
        WriteFileAtomic(Outside() + L"tune.wav", "RIFF new");
    }
    // Clears the file-picker hook that the reminder runs install.
    void TearDown() override { MerlaAddPrompt::SetFileAskHook(nullptr); }

    std::unique_ptr<MerlaItem> note;
    std::unique_ptr<MerlaPrompt> editor;
    std::unique_ptr<BoxesAnswered> boxes;

    // Null when no window has the id or it is of another type.
    template <class T> T* Item(int id) { return dynamic_cast<T*>(LWnd::FromId(id)); }
    bool Told(const std::wstring& text) const {
        // True only when a box with exactly this text was shown while the answerer lived.
        return boxes && std::find(boxes->shown.begin(), boxes->shown.end(), text) != boxes->shown.end();
    }

    // run acts on the open note (or editor) and answers whether the user was told of success.
    // before: what the user did earlier on the open note, not swept.
    void Sweep(const std::wstring& name, std::function<bool()> run, bool silent, bool with_editor = false,
               std::vector<std::wstring> free_files = {}, std::function<void()> before = {}) {
        SweepOperation op;
        op.name = name;
        op.free_files = std::move(free_files);
        // Lays out the note and the template fresh for each run.
        op.setup = [] {
            LayOutNote();
            LayOutTemplate();
        };
        op.prepare = [this, with_editor, before] {
            // The answerer is made before the note opens, so any box that opening raises is
            // answered too.
            boxes = std::make_unique<BoxesAnswered>();
            note = OpenNote(kNote, kNoteRect);
            // Runs after opening and before run, as what the user did earlier.
            if (before)
                before();
            if (with_editor) {
                // The editor works on the note's folder, so its writes land beside the note's own
                // files.
                editor = std::make_unique<MerlaPrompt>(note->Folder());
                editor->Create(MerlaPrompt::kId, L"", WS_EX_LAYERED, WS_POPUP | WS_VISIBLE, 0, 0,
                               editor->WindowWidth(), editor->WindowHeight(), nullptr);
            }
            PumpMessages();
        };
        op.run = std::move(run);
        // Tears down editor window, editor and note with pumping in between; the answerer goes
        // last so boxes shown while closing are still answered.
        op.finish = [this] {
            PumpMessages();
            if (editor && IsWindow(editor->GetHandle()))
                DestroyWindow(editor->GetHandle());
            editor.reset();
            note.reset();
            PumpMessages();
            boxes.reset();
        };
        // Silent runs report nothing, so run answers false.
        op.silent = silent;
        // The restart and check hooks decide what counts as lost: the notes seen at the next start
        // and any named file that is missing.
        op.restart = &NotesAtTheNextStart;
        op.check = &MissingFiles;
        op.stamped_names = true;
        ExpectNothingLost(DataDir(), op);
    }
};

void Type(LWnd& box, const std::wstring& text) {
    for (wchar_t c : text)
        SendMessageW(box.GetHandle(), WM_CHAR, c, 1);
}

} // namespace

TEST_F(NoteSweep, TypingInARichTextBoxSavedWhenLeftAndByTheTimer) {
    Sweep(
        L"rich text left",
        [this] {
            auto* box = Item<LRichEditNI>(kBoxId);
            if (!box)
                return false;
            // Clicks into the box at (5,5) so typing goes into it.
            box->StartEditing(5, 5);
            Type(*box, L" and new");
            // Leaving the box is what saves here.
            box->OnKillFocus(note.get());
            return false;
        },
        true);
    Sweep(
        L"rich text timer",
        [this] {
            auto* box = Item<LRichEditNI>(kBoxId);
            if (!box)
                return false;
            box->StartEditing(5, 5);
            Type(*box, L" and new");
            // The save timer's tick once the writing has paused for its two seconds; an earlier
            // tick only waits on.
            Sleep(kSaveDelayMs);
            // The save timer tick is sent by hand after the pause rather than waited for.
            SendMessageW(box->GetHandle(), WM_TIMER, kSaveTimer, 0);
            return false;
        },
        true);
}

TEST_F(NoteSweep, TypingInANewRichTextBox) {
    // Set by before on each prepare and read by run, so both lambdas capture it by reference.
    LRichEditNI* box = nullptr;
    Sweep(
        L"rich text new box",
        [this, &box] {
            Type(*box, L"first words");
            box->OnKillFocus(note.get());
            return false;
        },
        true, false, {},
        [this, &box] {
            // A new empty rich text box at (20,200), made before the swept step.
            box = note->AddRichItem(POINT{20, 200});
        });
}

TEST_F(NoteSweep, TypingInAPlainTextBox) {
    Sweep(
        L"plain text",
        [this] {
            auto* item = Item<MerlaItemEdit>(kTextId);
            if (!item)
                return false;
            item->SetFocusWnd();
            // Caret at 3, the end of "old".
            item->SetSelection(3, 3);
            item->TypeChar(L'新');
            // A font change is swept along with the typing.
            item->SetFont(L"黑体", 13.0f, 0, 2);
            item->OnKillFocus(note.get());
            return false;
        },
        true);
}

TEST_F(NoteSweep, AnImageItemsPictureAndTheBackgroundChanged) {
    Sweep(
        L"image change",
        [this] {
            auto* item = Item<MerlaItemImage>(kImageId);
            // Success is the function's own answer, which is what the user learns.
            return item && item->UsePictureFile(Outside() + L"blue.png");
        },
        false);
    // The old picture stays when it cannot be deleted once the new one is recorded.
    Sweep(L"background change",
          [this] { return note->UseBackgroundFile(Outside() + L"blue.png", L"blue.png"); }, false, false,
          {std::wstring(DataFolder::kNoteItems) + kNote + L"\\bkimage_1_red.png"});
}

TEST_F(NoteSweep, AnImageItemRemoved) {
    Sweep(
        L"image removed",
        [this] {
            if (auto* item = Item<MerlaItemImage>(kImageId))
                SendMessageW(item->GetHandle(), LNotify::kCommand, 30302, 0);
            PumpMessages();
            return false;
        },
        true);
}

TEST_F(NoteSweep, SavingAsTemplateAndApplyingOne) {
    Sweep(
        L"save as template",
        [this] {
            note->OnNotify(kToolkitCommand, NoteCmd::kTemplateToDefaultGroup, 0);
            PumpMessages();
            // Success is the added-template notice having been shown.
            return Told(NoteNotice::kTemplateAddedText);
        },
        false);
    Sweep(
        L"apply template",
        [this] {
            // Applying reports nothing, so this run is silent.
            note->UseTemplate(kTemplate, L"");
            return false;
        },
        true);
}

TEST_F(NoteSweep, TheReminderEditorsWrites) {
    Sweep(
        L"reminder label",
        [this] {
            // Clicks the Wednesday label button at (3,11) in the editor's palette.
            ClickAt(editor->Palette().LabelButton(MerlaAddPrompt::kWed), 3, 11);
            PumpMessages();
            return false;
        },
        true, true);
    Sweep(
        L"reminder music",
        [this] {
            // The hook answers the file picker with the outside tune, so no dialog opens.
            MerlaAddPrompt::SetFileAskHook([](HWND, const wchar_t*, const wchar_t*, std::wstring& path) {
                path = Outside() + L"tune.wav";
                return true;
            });
            ClickAt(editor->Palette().PickerButton(MerlaAddPrompt::kMusicPicker), 3, 11);
            PumpMessages();
            return false;
        },
        true, true);
    Sweep(
        L"reminder gif",
        [this] {
            // Picks the outside "new.gif", which replaces the reminder's existing GIF copy.
            MerlaAddPrompt::SetFileAskHook([](HWND, const wchar_t*, const wchar_t*, std::wstring& path) {
                path = Outside() + L"new.gif";
                return true;
            });
            ClickAt(editor->Palette().PickerButton(MerlaAddPrompt::kGifPicker), 3, 11);
            PumpMessages();
            return false;
        },
        true, true);
    Sweep(
        L"reminder clear",
        [this] {
            // Clears the reminder through the panel shown in the editor.
            editor->ShownPanel().ClearReminder();
            PumpMessages();
            return false;
        },
        true, true);
}
