#pragma once
// The fault sweeps' next start: its clean-up of interrupted writes and the notes it opens.
#include "store/NoteStore.h"

#include <string>
#include <vector>

inline std::vector<std::wstring> NotesAtTheNextStart() {
    std::vector<std::wstring> names;
    for (const StoredNote& note : ListNotesToOpen([](const std::wstring&) { return false; }, nullptr, true))
        names.push_back(note.name);
    return names;
}
