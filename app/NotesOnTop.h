#pragma once
// "Show all notes on top" of the global key: the first press brings every open note above all
// other windows, minimised ones too; the next press puts each back: a minimised note is hidden
// again, and a note that is not kept on top (nor held there by a playing reminder) leaves the
// top-most band and goes back below the window that lay above it. Notes kept on top stay so.
#include "note/MerlaItem.h"
#include "toolkit/LObject.h"

#include <windows.h>

#include <vector>

class NotesOnTop {
public:
    using Notes = std::vector<LOwned<MerlaItem>>;

    bool IsRaised() const { return raised_; }
    void Toggle(const Notes& notes);
    void Raise(const Notes& notes);
    // Notes closed meanwhile are skipped; notes made meanwhile are left as they are.
    void PutBack(const Notes& notes);

private:
    struct Kept {
        int id = 0;           // object ids are never reused in a run
        int depth = 0;        // place in the z-order, 0 at the top
        HWND above = nullptr; // the nearest window above that is not one of the notes
        bool was_visible = false;
        bool was_top_most = false;
    };
    std::vector<Kept> kept_;
    bool raised_ = false;
};
