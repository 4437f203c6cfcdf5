#pragma once
// Shared pieces of the tests that open note windows: a note's record written as the loader finds
// it, the note's window made on the screen, and its record read back.
#include "note/MerlaItem.h"
#include "store/NoteRecord.h"

#include <functional>
#include <memory>
#include <string>

// Where a test note opens unless the test says otherwise (screen coordinates).
inline constexpr NoteRect kTestNoteRect{200, 150, 380, 330};

// The note's record with its unique name and rectangle, in base (the default group when empty).
void PrepareNote(const std::wstring& name, const NoteRect& rect, const std::wstring& base = {});
// Makes the note's window on rect; handles none of the messages that posts.
bool CreateNoteWindow(MerlaItem& note, const NoteRect& rect);
// The window of the note name (a new note when empty) in the default group, made on rect, with the
// messages it posted handled.
std::unique_ptr<MerlaItem> OpenNote(const std::wstring& name = {}, const NoteRect& rect = kTestNoteRect,
                                    bool from_manager = false);
// PrepareNote and OpenNote on the same rectangle.
std::unique_ptr<MerlaItem> OpenPreparedNote(const std::wstring& name, const NoteRect& rect = kTestNoteRect,
                                            bool from_manager = false);

NoteRecord RecordOf(const MerlaItem& note);
// A number of the note's record; fallback when it has none.
int ReadInt(const MerlaItem& note, const wchar_t* key, int fallback = -1);

// Plays the user on the next platform dialog (font, colour, open file) this thread shows: runs the
// action on it once it is up, within the dialog's own loop. The action ends the dialog.
void WhenPlatformDialogOpens(std::function<void(HWND dialog)> action);
