#pragma once
// The "全局热键" part of the system settings page: for each global key a check box that turns it on
// or off, a field that takes its combination, and a line that says when another program holds it.
// Every change is written to "sysconfig.xml" at once and the main window registers the keys again.
#include "base/HotKeySettings.h"
#include "toolkit/MerlaBt.h"
#include "toolkit/MerlaLabel.h"
#include "toolkit/controls/MerlaHotKeyEdit.h"
#include "toolkit/surface/LSurface.h"

class HotKeySection {
public:
    static constexpr int kNewNoteBoxId = 20075, kShowAllBoxId = 20076;
    static constexpr uint32_t kReportColor = 0xFFE02020;

    // Creates the controls on the page and shows the stored keys and what the main window reports.
    void Create(HWND page);
    // The page's button notifications; false for a button that is not this section's.
    bool OnButton(int command);
    // The page's window messages; false for a message that is not this section's.
    bool OnMessage(UINT message, WPARAM wp, LPARAM lp);
    // The line under the heading, on a page of that DPI.
    void Paint(LSurface& surface, int dpi) const;

    MerlaBtCheck& Box(HotKeyAction action) { return rows_[action].box; }
    MerlaHotKeyEdit& Field(HotKeyAction action) { return rows_[action].field; }
    MerlaLabel& Report(HotKeyAction action) { return rows_[action].report; }

private:
    struct Row {
        MerlaBtCheck box{L"check.png"};
        MerlaHotKeyEdit field;
        MerlaLabel report;
    };
    void Store(HotKeyAction action);
    // Asks the main window to register the keys again and shows its answer.
    void Apply();

    MerlaLabel heading_, hint_;
    Row rows_[kHotKeyCount];
};
