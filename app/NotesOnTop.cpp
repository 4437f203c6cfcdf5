#include "app/NotesOnTop.h"

#include <algorithm>
#include <set>

namespace {

constexpr UINT kZOnly = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;

bool IsTopMostWindow(HWND window) {
    return (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

// Depth of each top-level window, 0 at the top of the z-order.
int DepthOf(HWND window) {
    int depth = 0;
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT), ++depth) {
        if (w == window)
            return depth;
    }
    return depth;
}

MerlaItem* FindById(const NotesOnTop::Notes& notes, int id) {
    for (const auto& note : notes) {
        if (note->GetId() == id)
            return note.get();
    }
    return nullptr;
}

} // namespace

void NotesOnTop::Toggle(const Notes& notes) {
    if (raised_)
        PutBack(notes);
    else
        Raise(notes);
}

void NotesOnTop::Raise(const Notes& notes) {
    kept_.clear();
    std::set<HWND> handles;
    for (const auto& note : notes)
        handles.insert(note->GetHandle());
    for (const auto& note : notes) {
        const HWND h = note->GetHandle();
        if (!IsWindow(h))
            continue;
        Kept k;
        k.id = note->GetId();
        k.depth = DepthOf(h);
        k.was_visible = IsWindowVisible(h) != FALSE;
        k.was_top_most = IsTopMostWindow(h);
        HWND above = GetWindow(h, GW_HWNDPREV);
        while (above && handles.count(above))
            above = GetWindow(above, GW_HWNDPREV);
        k.above = above;
        kept_.push_back(k);
    }
    // From the bottom up, so that the notes keep their order among themselves.
    std::vector<Kept> order = kept_;
    std::sort(order.begin(), order.end(), [](const Kept& a, const Kept& b) { return a.depth > b.depth; });
    for (const Kept& k : order) {
        MerlaItem* note = FindById(notes, k.id);
        const HWND h = note->GetHandle();
        if (!k.was_visible)
            note->Show(SW_SHOWNOACTIVATE);
        SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, kZOnly);
    }
    raised_ = true;
}

void NotesOnTop::PutBack(const Notes& notes) {
    // From the bottom up: notes that lay below the same window keep their order among themselves.
    std::sort(kept_.begin(), kept_.end(), [](const Kept& a, const Kept& b) { return a.depth > b.depth; });
    for (const Kept& k : kept_) {
        MerlaItem* note = FindById(notes, k.id);
        if (!note || !IsWindow(note->GetHandle()))
            continue;
        const HWND h = note->GetHandle();
        const bool stays_on_top = note->IsTopMost() || (k.was_top_most && note->IsReminding());
        if (!stays_on_top) {
            SetWindowPos(h, HWND_NOTOPMOST, 0, 0, 0, 0, kZOnly);
            // Below a top-most window or at the top of its band, HWND_NOTOPMOST alone puts it back.
            if (k.above && IsWindow(k.above) && !IsTopMostWindow(k.above))
                SetWindowPos(h, k.above, 0, 0, 0, 0, kZOnly);
        }
        if (!k.was_visible && IsWindowVisible(h))
            note->Show(SW_HIDE);
    }
    kept_.clear();
    raised_ = false;
}
