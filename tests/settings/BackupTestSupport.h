#pragma once
// Shared pieces of the backup tests: data folder trees, the folders beside the executable, and a
// stand-in main window that records restore requests.
#include "tests/store/TestFiles.h"

#include "base/AppPaths.h"
#include "base/DirUtils.h"
#include "store/DataMerge.h"
#include "store/StoreEvents.h"
#include "store/ZipFolders.h"
#include "toolkit/LWnd.h"

#include <map>
#include <set>
#include <string>
#include <vector>

using Tree = std::map<std::wstring, std::string>; // relative path -> bytes ("\" ends a folder)

inline void ReadTree(const std::wstring& root, const std::wstring& rel, Tree& out) {
    for (const std::wstring& name : ListEntries(root + rel)) {
        const std::wstring path = rel + name;
        if (FolderExists(root + path)) {
            out[path + L"\\"] = {};
            ReadTree(root, path + L"\\", out);
        } else {
            out[path] = ReadAll(root + path);
        }
    }
}

inline Tree TreeOf(const std::wstring& root) {
    Tree t;
    ReadTree(root, L"", t);
    return t;
}

// Folders directly beside the executable: scratch folders show up here. "kivpad_backup", which
// keeps the pre-restore copies, is left out.
inline std::set<std::wstring> ExeFolders() {
    std::set<std::wstring> out;
    for (const std::wstring& name : ListEntries(ExeDir()))
        if (FolderExists(ExeDir() + name) && name != L"kivpad_backup")
            out.insert(name);
    return out;
}

inline void MakeData() {
    const std::wstring d = DataDir();
    EnsureFolderPath(d + L"NoteItems\\20260101_00");
    EnsureFolderPath(d + L"NoteItems2\\工作\\n2");
    EnsureFolderPath(d + L"Recycle");
    WriteAll(d + L"NoteItems\\20260101_00\\20260101_00.xml", "<MerlaItem>\r\n<ID>7</ID>\r\n</MerlaItem>\r\n");
    std::string binary;
    for (int i = 0; i < 70000; ++i)
        binary += static_cast<char>((i * 7919) & 0xFF);
    WriteAll(d + L"NoteItems2\\工作\\n2\\100_rtf", binary);
    WriteAll(d + L"grouplist.xml", "<grouplist/>");
}

// The main window as the restore sees it: id 20000; records each request and the folder it names
// while the request is alive, and reopens as many note windows as asked, as the real one does.
class StandInMain : public LWnd {
public:
    StandInMain() { Create(20000, L"", 0, WS_POPUP, 0, 0, 1, 1, nullptr); }
    ~StandInMain() override {
        CloseNotes();
        if (handle_)
            DestroyWindow(handle_);
    }
    void CloseNotes() {
        for (HWND note : notes)
            DestroyWindow(note);
        notes.clear();
    }
    // Made hidden, then shown without taking the activation, as a note window shows itself.
    void ReopenNotes() {
        CloseNotes();
        constexpr int kSide = 180, kStep = 40;
        for (int i = 0; i < notes_to_reopen; ++i) {
            HWND note = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW, L"STATIC", L"",
                                        WS_POPUP | WS_MINIMIZEBOX, kStep * (i + 1), kStep * (i + 1), kSide,
                                        kSide, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
            ShowWindow(note, SW_SHOWNOACTIVATE);
            notes.push_back(note);
        }
    }
    LRESULT WindowProc(UINT message, WPARAM wp, LPARAM lp) override {
        if (message == MSG_MAIN_RESTORE_DATA) {
            const auto* r = reinterpret_cast<const RestoreRequest*>(wp);
            requests.push_back(*r);
            contents.push_back(TreeOf(r->note_data));
            ReopenNotes();
            if (merge)
                return MergeDataFolder(r->note_data, DataDir(), r->replace) ? 1 : 0;
            return merge_answer;
        }
        return LWnd::WindowProc(message, wp, lp);
    }
    std::vector<RestoreRequest> requests;
    std::vector<Tree> contents;
    LRESULT merge_answer = 1; // the real one answers 0 when some file did not come over
    bool merge = false;       // merges into DataDir as the real one does
    int notes_to_reopen = 0;
    std::vector<HWND> notes;
};

// The merge writes as on a disk with only this much free while it lives.
class SimulatedFullDisk {
public:
    explicit SimulatedFullDisk(uint64_t free_bytes) { SimulateMergeDiskFree(free_bytes); }
    ~SimulatedFullDisk() { SimulateMergeDiskFree(UINT64_MAX); }
    SimulatedFullDisk(const SimulatedFullDisk&) = delete;
    SimulatedFullDisk& operator=(const SimulatedFullDisk&) = delete;
};
