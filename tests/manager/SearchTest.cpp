// The notes page's search through rich text boxes across the groups.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <tuple>

#include "base/AppPaths.h"
#include "base/DirUtils.h"
#include "manager/NoteSearch.h"
#include "richtext/CRtfWriter.h"
#include "store/NoteRecord.h"
#include "base/xml/FileBytes.h"

namespace {

// Id of the one rich text box every test note gets. Its content file is the id followed by "_rtf"
// in the note folder, and only boxes of this kind are read by the search.
constexpr int kRichId = 100002;
// Id of the optional plain text box. MakeNote also writes an "_rtf" file under this id, so a test
// can show that content lying beside a plain box is still not matched.
constexpr int kPlainId = 100003;
// Group rows handed to SearchNotes in list order; the three row constants below index into this
// vector.
const std::vector<std::wstring> kRows{L"工作", L"系统分组", L"回收站"};
// Every search in this file passes kSystemRow as the current row, so the system group's folder is
// searched before the other rows.
constexpr int kWorkRow = 0, kSystemRow = 1, kRecycleRow = 2;

// Builds a small well-formed document: one group holding the rtf, ansi and ansicpg control words,
// the text and a closing par. Tests that need damaged content cut or edit these bytes.
std::string Rtf(const std::wstring& text) {
    CRtfWriter w;
    w.OpenGroup();
    w.WriteControl("rtf", 1);
    w.WriteControl("ansi");
    w.WriteControl("ansicpg", 936);
    w.WriteText(text);
    w.WriteControl("par");
    w.CloseGroup();
    return w.TakeBytes();
}

// A note with one rich text box holding rtf and, when plain is given, a plain text box too.
void MakeNote(const std::wstring& base, const std::wstring& name, const std::string& rtf, int hidden = 0,
              const std::wstring& plain = {}) {
    // The note's folder under base; the record below is written there with the parent id 100001.
    const std::wstring folder = NoteFolder(name, base);
    const NoteRecord rec = NoteRecord::ForNote(folder, name, 100001);
    // The hide flag read by the view filter: 0 for a shown note, 1 for a hidden one.
    rec.WriteInt(NoteKey::kIsHide, hidden);
    rec.AddChildItem(kRichId, NoteKey::kRichEdit);
    // Content is written as raw bytes, so tests can store damaged documents that CRtfWriter would
    // never produce.
    WriteFileAtomic(folder + std::to_wstring(kRichId) + L"_rtf", rtf);
    if (!plain.empty()) {
        rec.AddChildItem(kPlainId, NoteKey::kItemEdit);
        NoteRecord::ForChild(folder, kPlainId, NoteKey::kItemEdit).WriteText(NoteKey::kText, plain);
        // Even a content file beside it is not searched: only rich text boxes are.
        WriteFileAtomic(folder + std::to_wstring(kPlainId) + L"_rtf", Rtf(plain));
    }
}

class SearchTest : public ::testing::Test {
protected:
    // Returns the found note's name, or "-" for any other status, so each expectation compares one
    // string. Every call moves the search's remembered position when the text repeats.
    std::wstring Hit(const std::wstring& text, int filter = NoteSearch::kFilterAll) {
        const SearchResult r = search.SearchNotes(text, filter, kRows, kSystemRow);
        return r.status == SearchResult::kFound ? r.name : L"-";
    }
    // Kept across calls within a test, because a repeated search continues after the last hit
    // rather than starting over.
    NoteSearch search;
};

} // namespace

TEST_F(SearchTest, OnlyRichTextIsSearchedIgnoringCase) {
    // "abc" appears here only in the plain box and its side file, so this note must never be the
    // hit.
    MakeNote(NoteItemsDir(), L"plain", Rtf(L"nothing here"), 0, L"xxabcxx");
    MakeNote(NoteItemsDir(), L"rich", Rtf(L"便签 xxABCxx"));
    EXPECT_EQ(Hit(L"abc"), L"rich");
    // With one match, the second search wraps around to the same note instead of failing.
    EXPECT_EQ(Hit(L"abc"), L"rich");
    // Lowercase "a" and uppercase "XX" in the query still match "xxABCxx", so case is ignored on
    // both sides.
    EXPECT_EQ(Hit(L"便签 XXa"), L"rich");
}

TEST_F(SearchTest, RepeatedSearchStepsThroughHitsAndStartsOver) {
    for (const wchar_t* name : {L"n1", L"n2", L"n3"})
        MakeNote(NoteItemsDir(), name, Rtf(L"ABC"));
    // "ABD" shares a prefix with the query but must not count as a hit.
    MakeNote(NoteItemsDir(), L"other", Rtf(L"ABD"));
    std::vector<std::wstring> hits;
    for (int i = 0; i < 4; ++i)
        hits.push_back(Hit(L"abc"));
    // The first three hits cover all three matching notes, each once, whatever order the folder
    // listing gives.
    EXPECT_EQ(std::set<std::wstring>(hits.begin(), hits.begin() + 3),
              (std::set<std::wstring>{L"n1", L"n2", L"n3"}));
    // The fourth search wraps back to the first hit.
    EXPECT_EQ(hits[3], hits[0]);

    // A last hit that vanished starts the search over from the first note.
    DeleteTree(NoteItemsDir() + hits[3] + L"\\");
    // The deleted note was hits[0]; starting over from the first note that remains lands on the
    // next one in order, hits[1].
    EXPECT_EQ(Hit(L"abc"), hits[1]);
}

// Expected cycle: system (the current row), then the other rows in list order skipping the current
// one, work then recycle, then back to system.
TEST_F(SearchTest, CurrentGroupComesFirstThenTheRowsInListOrder) {
    EnsureFolder(GroupItemsDir() + L"工作\\");
    MakeNote(GroupItemsDir() + L"工作\\", L"w", Rtf(L"abc"));
    MakeNote(NoteItemsDir(), L"s", Rtf(L"abc"));
    MakeNote(RecycleDir(), L"r", Rtf(L"abc"));
    // The folders each hit reports, built from the program's folder so the test checks where each
    // row keeps its notes.
    const std::wstring data = ExeDir() + L"NoteData\\";
    const std::vector<std::tuple<std::wstring, int, std::wstring>> order{
        {L"s", kSystemRow, data + L"NoteItems\\"},
        {L"w", kWorkRow, data + L"NoteItems2\\工作\\"},
        {L"r", kRecycleRow, data + L"Recycle\\"},
        {L"s", kSystemRow, data + L"NoteItems\\"}};
    for (const auto& [name, row, folder] : order) {
        // Filter 0 searches every note, and the uppercase query finds the lowercase content.
        const SearchResult r = search.SearchNotes(L"ABC", 0, kRows, kSystemRow);
        EXPECT_EQ(std::tie(r.name, r.row, r.folder), std::tie(name, row, folder));
    }
}

TEST_F(SearchTest, ViewFilterSkipsHiddenOrShownNotes) {
    MakeNote(NoteItemsDir(), L"shown", Rtf(L"abc"), 0);
    MakeNote(NoteItemsDir(), L"hidden", Rtf(L"abc"), 1);
    // Filter 1 only ever yields the shown note, so the repeated search keeps returning it.
    EXPECT_EQ(Hit(L"abc", 1), L"shown");
    EXPECT_EQ(Hit(L"abc", 1), L"shown");
    // Filter 2 only yields the hidden note.
    EXPECT_EQ(Hit(L"abc", 2), L"hidden");
    EXPECT_EQ(Hit(L"abc", 2), L"hidden");
    // With filter 0 both notes match, so consecutive searches alternate between them.
    EXPECT_EQ(Hit(L"abc", 0), L"shown");
    EXPECT_EQ(Hit(L"abc", 0), L"hidden");
}

TEST_F(SearchTest, EmptyTextChangesNothingAndAMissForgetsTheLastHit) {
    MakeNote(NoteItemsDir(), L"n1", Rtf(L"abc"));
    MakeNote(NoteItemsDir(), L"n2", Rtf(L"abc"));
    const std::wstring first = Hit(L"abc");
    // An empty query returns kEmptyText without touching the remembered hit.
    EXPECT_EQ(search.SearchNotes(L"", 0, kRows, kSystemRow).status, SearchResult::kEmptyText);
    EXPECT_EQ(search.LastHit(), first);
    // A query with no match returns kNotFound and records the text. The next "abc" search then
    // starts over from the first note, which is why it returns first again.
    EXPECT_EQ(search.SearchNotes(L"zzz", 0, kRows, kSystemRow).status, SearchResult::kNotFound);
    EXPECT_EQ(search.LastText(), L"zzz");
    EXPECT_EQ(Hit(L"abc"), first);
}

TEST_F(SearchTest, DamagedContentIsNoMatch) {
    std::string cut = Rtf(L"abc");
    // rfind finds the brace that closes the outer group; resizing to its index drops it and
    // everything after it.
    cut.resize(cut.rfind('}')); // the closing brace
    MakeNote(NoteItemsDir(), L"cut", cut);
    // A hex escape whose digits are not hex.
    MakeNote(NoteItemsDir(), L"hex", "{\\rtf1 abc\\'zz}");
    // An extra closing brace after the document ends.
    MakeNote(NoteItemsDir(), L"extra", "{\\rtf1 abc}}");
    // An item naming a file outside its note folder.
    WriteFileAtomic(NoteFolder(L"escape") + L"escape.xml",
                    "<MerlaItem>\r\n<ChildItems>\r\n<Item identify=\"LRichEditNI\">..\\outside</Item>\r\n"
                    "</ChildItems>\r\n</MerlaItem>\r\n");
    WriteFileAtomic(NoteItemsDir() + L"outside_rtf", Rtf(L"abc"));
    // All four notes hold "abc", yet none of them is a hit, and neither is the outside file that
    // the escaping item names.
    EXPECT_EQ(Hit(L"abc"), L"-");
}

TEST_F(SearchTest, RandomContentNeverCrashes) {
    // Braces and a backslash in the text are written escaped, so the starting bytes form a valid
    // document.
    std::string valid = Rtf(L"便签 abc {x}\\");
    // Inserted before the last brace so the picture group and the ignorable destination, which
    // also holds "abc", sit inside the document group.
    valid.insert(valid.rfind('}'), "{\\pict\\pngblip 89504e47}{\\*\\unknown abc}");
    const char* pieces[] = {"{", "}", "\\", "\\'", "\\bin3 ", "\\u-3?", "\\par", "abc", "\\'d6", "\\f999 "};
    // The fixed seed makes the 200 rounds the same on every run.
    std::mt19937 rng(15);
    for (int round = 0; round < 200; ++round) {
        std::string bytes = valid;
        // Each round applies between 1 and 8 edits.
        const int edits = 1 + static_cast<int>(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            // The position ranges over 0..size, so an insert may also land at the very end.
            const size_t at = rng() % (bytes.size() + 1);
            if (rng() % 2)
                bytes.insert(at, pieces[rng() % std::size(pieces)]);
            else
                bytes.insert(at, 1, static_cast<char>(rng()));
        }
        // About one round in four is also truncated, possibly to nothing, since the modulus is
        // below the length.
        if (rng() % 4 == 0)
            bytes.resize(rng() % bytes.size());
        // Each round overwrites the same note, so the only possible hit is "fuzz".
        MakeNote(NoteItemsDir(), L"fuzz", bytes);
        const SearchResult r = search.SearchNotes(L"abc", 0, kRows, kSystemRow);
        EXPECT_TRUE(r.status == SearchResult::kNotFound || r.name == L"fuzz");
    }
}

TEST_F(SearchTest, AMaskedBoxIsSearchedOnlyOnceThePasswordWasEntered) {
    MakeNote(NoteItemsDir(), L"masked", Rtf(L"hidden words"));
    // Setting the show-encrypted flag on the rich box masks it from the search.
    NoteRecord::ForChild(NoteFolder(L"masked"), kRichId, NoteKey::kRichEdit)
        .WriteInt(NoteKey::kEncryptShow, 1);
    MakeNote(NoteItemsDir(), L"open", Rtf(L"open words"));
    EXPECT_EQ(L"-", Hit(L"hidden"));
    // Masking one box leaves the other note searchable.
    EXPECT_EQ(L"open", Hit(L"words"));
    // After the password is marked as entered, masked boxes are searched too.
    search.SetSearchProtected(true);
    EXPECT_EQ(L"masked", Hit(L"hidden"));
}
