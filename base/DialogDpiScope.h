#pragma once
// The system's dialogs (open and save, folders, fonts, colours) draw themselves for the DPI
// awareness of the thread that opens them. For its lifetime this scope makes the thread aware of
// each monitor's DPI, so such a dialog is drawn for its display instead of stretched from 96 DPI,
// and then gives the thread back the awareness it had. Systems without per-thread awareness
// (before Windows 10 1607) keep the process's.
#include <windows.h>

class DialogDpiScope {
public:
    DialogDpiScope();
    ~DialogDpiScope();
    DialogDpiScope(const DialogDpiScope&) = delete;
    DialogDpiScope& operator=(const DialogDpiScope&) = delete;

    // Whether the thread's awareness was changed (and is restored at the end).
    bool Applied() const { return before_ != nullptr; }
    // The screen's DPI as the dialog sees it: the font dialog's heights are pixels of this DPI.
    int Dpi() const { return dpi_; }

private:
    DPI_AWARENESS_CONTEXT before_ = nullptr;
    int dpi_ = 96;
};
