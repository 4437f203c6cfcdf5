/*
 * Runs a file operation once with no faults, then again for each changing file-system call made to
 * fail, and reports every run whose result loses or mixes data. A state is the root's snapshot
 * plus the operation's outside files and the temporaries beside them; the state before the
 * operation and the state after the run with no faults are the two results any faulted run may end
 * in, per file. MatchesAny and SameContent accept a file if it holds either content, letting XML
 * records differ in their digits and files sit in another parent folder, while SameState compares
 * whole states when a faulted run reported success. The fault seam in Fs is shared by all runs and
 * is cleared before each setup and after each run.
 */
#include "tests/support/FaultSweep.h"

#include "base/DirUtils.h"
#include "base/fs/FileSystem.h"
#include "base/xml/FileBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>

namespace {

// Every character above 0x7F becomes '?' so the text fits a narrow failure message.
std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Recurses depth first; folders are stored as their path plus a backslash with empty content, and
// files with their bytes.
void Walk(const std::wstring& root, const std::wstring& rel, FolderSnapshot& out) {
    for (const std::wstring& name : ListEntries(root + rel)) {
        const std::wstring path = rel + name;
        const DWORD attributes = GetFileAttributesW((root + path).c_str());
        // A path whose attributes cannot be read is handled as a file, so the read below fails and
        // the entry gets the unreadable marker.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            out[path + L"\\"] = {};
            Walk(root, path + L"\\", out);
        } else {
            std::string bytes;
            if (!ReadFileBytes(root + path, bytes))
                bytes = "\x01unreadable";
            out[path] = bytes;
        }
    }
}

// Times and stamps written by the operation differ from run to run; the digits of a record are
// not compared.
std::string WithoutDigits(const std::string& bytes) {
    std::string out;
    for (char c : bytes) {
        // Each run of digits collapses into one '#', so "t=12:5" and "t=7:30" both become "t=#:#",
        // whatever the number of digits.
        if (c >= '0' && c <= '9') {
            if (out.empty() || out.back() != '#')
                out += '#';
        } else {
            out += c;
        }
    }
    return out;
}

// Contents match if the bytes are equal or, for a path ending in ".xml", equal once their digit
// runs are collapsed.
bool SameContent(const std::wstring& path, const std::string& a, const std::string& b) {
    if (a == b)
        return true;
    // The comparison is case-sensitive, and the path must be longer than ".xml" itself.
    const bool record = path.size() > 4 && path.compare(path.size() - 4, 4, L".xml") == 0;
    return record && WithoutDigits(a) == WithoutDigits(b);
}

// A file's place inside its note folder ("name\\file"), so that a note's files are compared with
// what they held before wherever the operation moved the note.
std::wstring NoteKey(const std::wstring& path) {
    const size_t slash = path.find_last_of(L'\\');
    // A path with no backslash, or only one at its start, is returned whole.
    if (slash == std::wstring::npos || slash == 0)
        return path;
    // The search starts just before the last backslash, so "a\b\c.txt" gives "b\c.txt".
    const size_t before = path.find_last_of(L'\\', slash - 1);
    return path.substr(before == std::wstring::npos ? 0 : before + 1);
}

// Collapses digit runs in a path to one '#' each, in the same way WithoutDigits does for content.
std::wstring PathWithoutDigits(const std::wstring& path) {
    std::wstring out;
    for (wchar_t c : path) {
        if (c >= L'0' && c <= L'9') {
            if (out.empty() || out.back() != L'#')
                out += L'#';
        } else {
            out += c;
        }
    }
    return out;
}

// stamped: names may differ in their digits (made from the time).
bool MatchesAny(const std::wstring& path, const std::string& bytes, const FolderSnapshot& snapshot,
                bool stamped = false) {
    // The same path is tried first; only when its content differs are the other entries searched.
    const auto same_place = snapshot.find(path);
    if (same_place != snapshot.end() && SameContent(path, bytes, same_place->second))
        return true;
    // Otherwise any non-folder entry with the same note key (digit-collapsed when stamped) and
    // matching content counts, so a file moved to another parent folder still matches. This scans
    // the whole snapshot for each file.
    auto name = [stamped](const std::wstring& p) {
        return stamped ? PathWithoutDigits(NoteKey(p)) : NoteKey(p);
    };
    const std::wstring key = name(path);
    for (const auto& [other, content] : snapshot) {
        if (other.back() != L'\\' && name(other) == key && SameContent(path, bytes, content))
            return true;
    }
    return false;
}

bool IsFree(const std::wstring& path, const std::vector<std::wstring>& free_files) {
    for (const std::wstring& f : free_files) {
        // An entry ending in '*' matches every path starting with the text before it; any other
        // entry must equal the path exactly.
        if (!f.empty() && f.back() == L'*' ? path.rfind(f.substr(0, f.size() - 1), 0) == 0 : path == f)
            return true;
    }
    return false;
}

bool IsTemporary(const std::wstring& path) {
    // The markers are searched anywhere in the path, so a file inside a folder named with one of
    // them also counts as temporary.
    return path.find(L".~tmp") != std::wstring::npos || path.find(L".~part") != std::wstring::npos;
}

// Left on purpose under a name of its own, for a later listing to remove.
bool IsRetired(const std::wstring& path) {
    // Only entries inside a folder whose name ends in ".~del" are retired.
    return path.find(L".~del\\") != std::wstring::npos;
}

// Note names: folders holding a record of their own name.
std::set<std::wstring> NotesIn(const FolderSnapshot& snapshot) {
    std::set<std::wstring> names;
    for (const auto& [path, bytes] : snapshot) {
        const size_t slash = path.find_last_of(L'\\');
        // Files at the top of the snapshot and folder entries cannot be a note record and are
        // skipped.
        if (slash == std::wstring::npos || path.back() == L'\\')
            continue;
        const std::wstring file = path.substr(slash + 1);
        // For "Items\n1\n1.xml" the file is "n1.xml" and its folder "n1", so "n1" becomes a note
        // name.
        const size_t before = path.find_last_of(L'\\', slash - 1);
        const std::wstring folder = path.substr(before == std::wstring::npos ? 0 : before + 1,
                                                slash - (before == std::wstring::npos ? 0 : before + 1));
        if (file == folder + L".xml")
            names.insert(folder);
    }
    return names;
}

} // namespace

FolderSnapshot TakeSnapshot(const std::wstring& root) {
    FolderSnapshot out;
    // Starting from an empty relative path keeps every key relative to the root.
    Walk(root, L"", out);
    return out;
}

namespace {

std::wstring FolderOf(const std::wstring& path) {
    // With no backslash, npos plus one wraps to zero, so the folder is empty.
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

// What was left beside a file outside the root: its own temporaries ("name.~tmp...").
std::vector<std::wstring> LeftBeside(const std::wstring& path) {
    std::vector<std::wstring> left;
    const std::wstring folder = FolderOf(path), file = path.substr(folder.size());
    for (const std::wstring& name : ListEntries(folder)) {
        // Only names that begin with the file's own name followed by ".~" count as its leftovers.
        if (name.rfind(file + L".~", 0) == 0)
            left.push_back(folder + name);
    }
    return left;
}

FolderSnapshot TakeState(const std::wstring& root, const SweepOperation& op) {
    // Outside files are added under their full paths, so they cannot clash with the root's
    // relative keys.
    FolderSnapshot out = TakeSnapshot(root);
    for (const std::wstring& path : op.outside_files) {
        std::string bytes;
        bool missing = false;
        // A missing outside file is left out, so whether it exists is itself part of the
        // comparison; a file that exists but cannot be read gets the unreadable marker.
        if (ReadFileBytes(path, bytes, &missing))
            out[path] = bytes;
        else if (!missing)
            out[path] = "\x01unreadable";
        // Leftovers are recorded with empty content so the checks in RunFaultSweep see them.
        for (const std::wstring& left : LeftBeside(path))
            out[left] = {};
    }
    return out;
}

// The same files with the same content (free files with any); stamped names without their digits.
bool SameState(const FolderSnapshot& a, const FolderSnapshot& b, const SweepOperation& op) {
    // Builds a list of every entry not free to differ, its name digit-collapsed when names are
    // stamped.
    auto listed = [&op](const FolderSnapshot& snapshot) {
        std::vector<std::pair<std::wstring, const std::string*>> out;
        for (const auto& [path, bytes] : snapshot)
            if (!IsFree(path, op.free_files))
                out.emplace_back(op.stamped_names ? PathWithoutDigits(path) : path, &bytes);
        // Names alike without their digits are paired by their content.
        std::sort(out.begin(), out.end(), [](const auto& x, const auto& y) {
            return x.first != y.first ? x.first < y.first
                                      : WithoutDigits(*x.second) < WithoutDigits(*y.second);
        });
        return out;
    };
    const auto x = listed(a), y = listed(b);
    // Different lengths mean a file appeared or vanished.
    if (x.size() != y.size())
        return false;
    for (size_t i = 0; i < x.size(); ++i) {
        if (x[i].first != y[i].first || !SameContent(x[i].first, *x[i].second, *y[i].second))
            return false;
    }
    return true;
}

void ClearOutside(const SweepOperation& op) {
    for (const std::wstring& path : op.outside_files) {
        // Delete failures are ignored, because the file is often not there yet.
        DeleteFileW(path.c_str());
        for (const std::wstring& left : LeftBeside(path))
            DeleteFileW(left.c_str());
    }
}

} // namespace

SweepReport RunFaultSweep(const std::wstring& root, const SweepOperation& op, DWORD error, int max_steps) {
    SweepReport report;
    // Problems found in the run without faults are reported at step 0.
    auto problem = [&](int step, const std::string& what) {
        ++report.problems;
        report.lines.push_back(Narrow(op.name) + " fault at step " + std::to_string(step) + ": " + what);
    };
    auto fresh = [&] {
        // Faults are cleared first so the clean-up and setup that follow cannot hit a fault left
        // armed.
        Fs::ClearFaults();
        DeleteTree(root);
        EnsureFolder(root);
        ClearOutside(op);
        op.setup();
        if (op.prepare)
            op.prepare();
    };
    auto run = [&](int step) {
        // With fault_once false the step's call and every changing call after it fail.
        Fs::FailAt(step, error, op.fault_once);
        const bool told = op.run();
        // Whether the fault was reached is read before finish runs, so calls made by finish do not
        // count for the run.
        const bool reached = Fs::FaultReached();
        if (op.finish)
            op.finish();
        Fs::ClearFaults();
        return std::make_pair(told, reached);
    };

    fresh();
    // restart runs before the state is taken, so its clean-up of the set-up data belongs to the
    // state before.
    const std::vector<std::wstring> opened_before = op.restart ? op.restart() : std::vector<std::wstring>{};
    const FolderSnapshot before = TakeState(root, op);
    std::vector<std::wstring> must_stay;
    // Without a callback, every note record found before must still be found afterwards.
    if (op.notes_that_must_stay)
        must_stay = op.notes_that_must_stay();
    else
        for (const std::wstring& n : NotesIn(before))
            must_stay.push_back(n);
    Fs::ClearFaults();
    const bool clean_told = op.run();
    // The changing calls of the run without faults are read before finish and used only to tell
    // whether a fault should have been reached.
    const int steps = Fs::ChangingCalls();
    if (op.finish)
        op.finish();
    if (!clean_told && !op.silent)
        problem(0, "the operation fails without any fault");
    // The same restart after the run without faults gives the notes that must still open after
    // every faulted run.
    const std::vector<std::wstring> opened_clean = op.restart ? op.restart() : std::vector<std::wstring>{};
    const FolderSnapshot clean = TakeState(root, op);
    if (op.check)
        for (const std::string& line : op.check())
            problem(0, line);
    // Opened at a start before and after a run without faults: it must open after any run.
    std::vector<std::wstring> must_open;
    for (const std::wstring& name : opened_before) {
        if (std::find(opened_clean.begin(), opened_clean.end(), name) != opened_clean.end())
            must_open.push_back(name);
    }

    // Step n fails the n-th changing call; the loop ends at the first step the run no longer
    // reaches. With five changing calls, steps 1 to 5 run and step 6 ends the sweep with five
    // runs.
    for (int step = 1; step <= max_steps; ++step) {
        fresh();
        const auto [told_success, reached] = run(step);
        // A run that never met its fault is not counted and ends the sweep.
        if (!reached)
            break;
        ++report.runs;
        std::vector<std::wstring> opened;
        if (op.restart)
            opened = op.restart();
        const FolderSnapshot got = TakeState(root, op);
        if (op.check)
            for (const std::string& line : op.check())
                problem(step, line);
        for (const auto& [path, bytes] : got) {
            // Folders, free files and retired entries are not checked here.
            if (path.back() == L'\\' || IsFree(path, op.free_files) || IsRetired(path))
                continue;
            // A temporary is a problem whatever it holds.
            if (IsTemporary(path)) {
                problem(step, "left " + Narrow(path));
                continue;
            }
            if (bytes.rfind("\x01unreadable", 0) == 0) {
                problem(step, Narrow(path) + " cannot be read");
                continue;
            }
            // Each file must hold what it held before or what the run without faults left,
            // possibly under another parent folder.
            if (!MatchesAny(path, bytes, before, op.stamped_names) &&
                !MatchesAny(path, bytes, clean, op.stamped_names))
                problem(step, Narrow(path) + " holds neither its old nor its new content");
        }
        const std::set<std::wstring> notes = NotesIn(got);
        for (const std::wstring& name : must_stay) {
            if (!notes.count(name))
                problem(step, "note " + Narrow(name) + " vanished");
        }
        for (const std::wstring& name : must_open) {
            if (std::find(opened.begin(), opened.end(), name) == opened.end())
                problem(step, "note " + Narrow(name) + " does not open at the next start");
        }
        // Only a run that reported success is held to the whole state of the run without faults,
        // and only when the operation reports at all.
        if (told_success && !op.silent && !SameState(got, clean, op))
            problem(step, "told success but the data differs from a run without faults");
    }
    // A run without faults that made changing calls, where the first step never met its fault,
    // points to calls the seam does not see.
    if (report.runs == 0 && steps > 0)
        problem(0, "no fault was reached");
    return report;
}

void ExpectNothingLost(const std::wstring& root, const SweepOperation& op, DWORD error) {
    const auto start = std::chrono::steady_clock::now();
    // The default limit of 400 fault points applies.
    const SweepReport report = RunFaultSweep(root, op, error);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    // A sweep that reached no fault point checks nothing and fails the test.
    EXPECT_GT(report.runs, 0) << Narrow(op.name) << ": no fault point reached";
    for (const std::string& line : report.lines)
        ADD_FAILURE() << line;
    // The operation's wide name is printed with %ls, and the count and time are printed even when
    // problems were found.
    std::printf("%ls: %d fault points, %lld ms\n", op.name.c_str(), report.runs, static_cast<long long>(ms));
}
