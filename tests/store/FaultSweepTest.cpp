// The store's operations run with a failing disk at every step: nothing stored is lost, nothing
// half-done is left behind, and a failure is never reported as success.
#include "tests/support/FaultSweep.h"
#include "tests/store/NextStart.h"
#include "tests/store/TestFiles.h"

#include "base/AppPaths.h"
#include "base/DirUtils.h"
#include "base/fs/FileSystem.h"
#include "store/GroupList.h"
#include "store/NoteRecord.h"
#include "store/NoteStore.h"
#include "store/StoreEvents.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Stands in for the windows the store talks to: every notification is dropped, FindOpenNote
// answers 0 for any name, and ShowMessage keeps each text in messages so a sweep can check whether
// the user was told.
class QuietWindows : public StoreEvents {
public:
    void PostShowGroup(int) override {}
    void PostReloadNotes() override {}
    void SendNotesDeleted(const NoteNameSet&) override {}
    void PostHideNote(int) override {}
    int FindOpenNote(const std::wstring&) override { return 0; }
    void SetBaseFolder(const std::wstring&, const std::wstring&) override {}
    void ShowMessage(const std::wstring& text) override { messages.push_back(text); }
    void ForgetColumnMode(const std::wstring&) override {}
    void RenameColumnMode(const std::wstring&, const std::wstring&) override {}
    std::vector<std::wstring> messages;
};

// Writes a complete note record with id 100 in the note's folder under base, plus its content
// file; the content text is built by turning each wide character into a char, which keeps the
// ASCII names used here intact.
void MakeNote(const std::wstring& base, const std::wstring& name, const std::wstring& group) {
    const NoteRecord rec = NoteRecord::ForNote(NoteFolder(name, base), name, 100);
    rec.WriteText(NoteKey::kUnique, name);
    rec.WriteText(NoteKey::kGroup, group);
    rec.WriteRect({0, 0, 180, 120});
    rec.WriteText(NoteKey::kDateTime, L"2026年01月02日 03时04分05秒");
    rec.WriteInt(NoteKey::kIsHide, 0);
    WriteAll(NoteFolder(name, base) + L"100001_rtf",
             "{\\rtf1 " + std::string(name.begin(), name.end()) + "}");
}

// Two notes in the default group, two in the group "work", one in the bin.
void LayOut() {
    MakeNote(NoteItemsDir(), L"n1", L"");
    MakeNote(NoteItemsDir(), L"n2", L"");
    EnsureFolder(GroupItemsDir() + L"work\\");
    MakeNote(GroupItemsDir() + L"work\\", L"w1", L"work");
    MakeNote(GroupItemsDir() + L"work\\", L"w2", L"work");
    MakeNote(RecycleDir(), L"r1", L"work");
}

// Members are built in declaration order, so windows and groups already exist when store is given
// references to them; moving store above them would hand it objects not yet built.
struct StoreSweep : ::testing::Test {
    QuietWindows windows;
    GroupList groups;
    NoteStore store{windows, groups};

    void Sweep(const std::wstring& name, std::function<bool()> run, bool silent = false,
               std::vector<std::wstring> must_stay = {}) {
        // setup clears the recorded messages, lays out the five notes and rebuilds the group list,
        // so every call of it leaves messages empty and the same notes and groups in place.
        SweepOperation op;
        op.name = name;
        op.setup = [this] {
            windows.messages.clear();
            LayOut();
            store.RebuildGroupList();
        };
        op.run = std::move(run);
        op.silent = silent;
        op.restart = &NotesAtTheNextStart;
        // The list is copied into the lambda, so it outlives this call; with an empty list
        // notes_that_must_stay is left unset.
        if (!must_stay.empty())
            op.notes_that_must_stay = [must_stay] { return must_stay; };
        ExpectNothingLost(DataDir(), op);
    }
    // Told the user: a message, or the operation's own answer.
    bool Told() const { return !windows.messages.empty(); }
};

} // namespace

TEST_F(StoreSweep, MovingNotesToAGroup) {
    Sweep(L"move", [this] { return store.MoveNotesToGroup(L"", {L"n1", L"n2"}, L"work"); });
}

TEST_F(StoreSweep, RecyclingAndRestoringNotes) {
    Sweep(
        L"recycle",
        [this] {
            // DeleteNotes's outcome is not passed on: the run answers false and the operation is
            // marked silent, as are the other runs below that answer false.
            store.DeleteNotes(L"", {L"n1"});
            return false;
        },
        true);
    Sweep(
        L"restore",
        [this] {
            store.RestoreNotes({L"r1"});
            return false;
        },
        true);
}

TEST_F(StoreSweep, EmptyingTheBin) {
    // Emptying the bin may remove r1, so only the four notes outside the bin are named as ones
    // that must stay.
    Sweep(L"empty bin",
          [this] {
              store.EmptyRecycleBin();
              return false;
          },
          true, {L"n1", L"n2", L"w1", L"w2"});
}

TEST_F(StoreSweep, GroupsMadeRenamedAndDeleted) {
    Sweep(L"create group", [this] {
        std::wstring name = L"new";
        return store.ValidateGroupName(name) && !Told();
    });
    Sweep(L"rename group", [this] {
        std::wstring name = L"renamed";
        // The && chain stops at the first false step, so RenameGroup runs only on a name
        // ValidateGroupName accepted, and success also needs no message to have been shown.
        return store.ValidateGroupName(name) && store.RenameGroup(L"work", name) && !Told();
    });
    Sweep(
        L"delete group",
        [this] {
            store.DeleteGroup(L"work");
            return false;
        },
        true);
    Sweep(
        L"delete group and move",
        [this] {
            store.DeleteGroupAndMove(L"work", L"");
            return false;
        },
        true);
}
