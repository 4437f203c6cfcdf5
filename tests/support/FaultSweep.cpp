#include "tests/support/FaultSweep.h"

#include "base/DirUtils.h"
#include "base/fs/FileSystem.h"
#include "base/xml/FileBytes.h"

#include <algorithm>
#include <set>

namespace {

std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

void Walk(const std::wstring& root, const std::wstring& rel, FolderSnapshot& out) {
    for (const std::wstring& name : ListEntries(root + rel)) {
        const std::wstring path = rel + name;
        const DWORD attributes = GetFileAttributesW((root + path).c_str());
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
        if (c >= '0' && c <= '9') {
            if (out.empty() || out.back() != '#')
                out += '#';
        } else {
            out += c;
        }
    }
    return out;
}

bool SameContent(const std::wstring& path, const std::string& a, const std::string& b) {
    if (a == b)
        return true;
    const bool record = path.size() > 4 && path.compare(path.size() - 4, 4, L".xml") == 0;
    return record && WithoutDigits(a) == WithoutDigits(b);
}

// A file's place inside its note folder ("name\\file"), so that a note's files are compared with
// what they held before wherever the operation moved the note.
std::wstring NoteKey(const std::wstring& path) {
    const size_t slash = path.find_last_of(L'\\');
    if (slash == std::wstring::npos || slash == 0)
        return path;
    const size_t before = path.find_last_of(L'\\', slash - 1);
    return path.substr(before == std::wstring::npos ? 0 : before + 1);
}

bool MatchesAny(const std::wstring& path, const std::string& bytes, const FolderSnapshot& snapshot) {
    const auto same_place = snapshot.find(path);
    if (same_place != snapshot.end() && SameContent(path, bytes, same_place->second))
        return true;
    const std::wstring key = NoteKey(path);
    for (const auto& [other, content] : snapshot) {
        if (other.back() != L'\\' && NoteKey(other) == key && SameContent(path, bytes, content))
            return true;
    }
    return false;
}

bool IsFree(const std::wstring& path, const std::vector<std::wstring>& free_files) {
    for (const std::wstring& f : free_files) {
        if (!f.empty() && f.back() == L'*' ? path.rfind(f.substr(0, f.size() - 1), 0) == 0 : path == f)
            return true;
    }
    return false;
}

bool IsTemporary(const std::wstring& path) {
    return path.find(L".~tmp") != std::wstring::npos || path.find(L".~part") != std::wstring::npos;
}

// Left on purpose under a name of its own, for a later listing to remove.
bool IsRetired(const std::wstring& path) {
    return path.find(L".~del\\") != std::wstring::npos;
}

// Note names: folders holding a record of their own name.
std::set<std::wstring> NotesIn(const FolderSnapshot& snapshot) {
    std::set<std::wstring> names;
    for (const auto& [path, bytes] : snapshot) {
        const size_t slash = path.find_last_of(L'\\');
        if (slash == std::wstring::npos || path.back() == L'\\')
            continue;
        const std::wstring file = path.substr(slash + 1);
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
    Walk(root, L"", out);
    return out;
}

SweepReport RunFaultSweep(const std::wstring& root, const SweepOperation& op, DWORD error, int max_steps) {
    SweepReport report;
    auto problem = [&](int step, const std::string& what) {
        ++report.problems;
        report.lines.push_back(Narrow(op.name) + " fault at step " + std::to_string(step) + ": " + what);
    };
    auto fresh = [&] {
        Fs::ClearFaults();
        DeleteTree(root);
        EnsureFolder(root);
        op.setup();
    };

    fresh();
    const std::vector<std::wstring> opened_before = op.restart ? op.restart() : std::vector<std::wstring>{};
    const FolderSnapshot before = TakeSnapshot(root);
    std::vector<std::wstring> must_stay;
    if (op.notes_that_must_stay)
        must_stay = op.notes_that_must_stay();
    else
        for (const std::wstring& n : NotesIn(before))
            must_stay.push_back(n);
    if (!op.run() && !op.silent)
        problem(0, "the operation fails without any fault");
    const std::vector<std::wstring> opened_clean = op.restart ? op.restart() : std::vector<std::wstring>{};
    const FolderSnapshot clean = TakeSnapshot(root);
    // Opened at a start before and after a run without faults: it must open after any run.
    std::vector<std::wstring> must_open;
    for (const std::wstring& name : opened_before) {
        if (std::find(opened_clean.begin(), opened_clean.end(), name) != opened_clean.end())
            must_open.push_back(name);
    }
    const int steps = Fs::ChangingCalls();

    for (int step = 1; step <= max_steps; ++step) {
        fresh();
        Fs::FailAt(step, error);
        const bool told_success = op.run();
        const bool reached = Fs::FaultReached();
        Fs::ClearFaults();
        if (!reached)
            break;
        ++report.runs;
        std::vector<std::wstring> opened;
        if (op.restart)
            opened = op.restart();
        const FolderSnapshot got = TakeSnapshot(root);
        for (const auto& [path, bytes] : got) {
            if (path.back() == L'\\' || IsFree(path, op.free_files) || IsRetired(path))
                continue;
            if (IsTemporary(path)) {
                problem(step, "left " + Narrow(path));
                continue;
            }
            if (bytes.rfind("\x01unreadable", 0) == 0) {
                problem(step, Narrow(path) + " cannot be read");
                continue;
            }
            if (!MatchesAny(path, bytes, before) && !MatchesAny(path, bytes, clean))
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
        if (told_success && !op.silent) {
            bool same = got.size() == clean.size();
            for (auto a = got.begin(), b = clean.begin(); same && a != got.end(); ++a, ++b)
                same = a->first == b->first &&
                       (IsFree(a->first, op.free_files) || SameContent(a->first, a->second, b->second));
            if (!same)
                problem(step, "told success but the data differs from a run without faults");
        }
    }
    if (report.runs == 0 && steps > 0)
        problem(0, "no fault was reached");
    return report;
}
