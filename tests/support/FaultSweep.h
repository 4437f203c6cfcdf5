#pragma once
// Runs an operation again and again with the file-system seam failing its 1st, 2nd, ... changing
// call (and every one after it), until a run no longer reaches the fault, and checks after each
// run that nothing stored was lost: every file holds its content from before or from a run without
// faults, no note vanished, no temporary file was left, and a failure was not reported as success.
#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

// Relative path (below the root, folders end in "\") to the file's bytes.
using FolderSnapshot = std::map<std::wstring, std::string>;
FolderSnapshot TakeSnapshot(const std::wstring& root);

struct SweepOperation {
    std::wstring name;
    // Lays out the data folder anew (after the sweep cleared it).
    std::function<void()> setup;
    // What is on the screen before the user starts (an open note, a dialog), made after the setup
    // and before the fault is set.
    std::function<void()> prepare;
    // The operation as the user starts it: true when it told the user it succeeded.
    std::function<bool()> run;
    // Closes what prepare opened, right after the run while the disk still fails.
    std::function<void()> finish;
    // It tells nothing either way (a failed save is silent): its answer is not checked.
    bool silent = false;
    // What the next start does with the data folder (its clean-up and listing); answers the names
    // of the notes it would open.
    std::function<std::vector<std::wstring>()> restart;
    // What the next start would find broken (a record naming a file that is not there), one line a
    // problem; run after restart.
    std::function<std::vector<std::string>()> check;
    // Names of the notes the user can see before the operation; each must still be somewhere
    // afterwards. Empty: every note record found before.
    std::function<std::vector<std::wstring>()> notes_that_must_stay;
    // Files that may hold anything afterwards, or be there or not (relative paths; a trailing "*"
    // matches a prefix).
    std::vector<std::wstring> free_files;
    // Files outside the root the operation writes (full paths): removed before each setup, checked
    // like the root's files, and no temporary may stay beside them.
    std::vector<std::wstring> outside_files;
    // Only the step's own call fails, as a file held for a moment would make it: what the
    // operation cleans up after a failure must be gone then, wherever it wrote.
    bool fault_once = false;
    // New files and folders are named after the time they were made: their names are compared
    // with a run without faults without their digits.
    bool stamped_names = false;
};

struct SweepReport {
    int runs = 0; // fault points run
    int problems = 0;
    std::vector<std::string> lines; // one a problem
};

// Runs the sweep and fails the test with each problem found; prints the fault points and the time.
void ExpectNothingLost(const std::wstring& root, const SweepOperation& op, DWORD error = ERROR_DISK_FULL);

// `root` is the data folder (with trailing "\") the operation works in and the setup lays out.
SweepReport RunFaultSweep(const std::wstring& root, const SweepOperation& op, DWORD error = ERROR_DISK_FULL,
                          int max_steps = 400);
