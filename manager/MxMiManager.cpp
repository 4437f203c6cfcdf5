/*
 * Runs the manager window, which switches between a notes, a templates and a settings page with
 * the buttons on its caption. Its rectangle is stored in an XML settings file in 96-DPI units,
 * read back at creation, scaled and fitted to a monitor, and written again on each move or size
 * once placed_ is set. Only the notes page is made at creation; the other two are made the first
 * time they are shown. Group and deletion messages sent to the manager are passed on to the notes
 * page.
 */
#include "manager/MxMiManager.h"

#include "base/AppPaths.h"
#include "base/SysConfig.h"
#include "note/LRichEditNI.h"
#include "note/MerlaItem.h"
#include "store/StoreEvents.h"
#include "base/xml/CXmlDoc.h"

#include <algorithm>

namespace {

constexpr wchar_t kPlacementRoot[] = L"MxMiCaption";
// The four sides are stored as child elements under these names, in the order of a RECT's fields.
constexpr const wchar_t* kSides[] = {L"left", L"top", L"right", L"bottom"};

} // namespace

MxMiManager::MxMiManager() {
    SetObjectName(L"MxMiManager");
    caption_height_ = kManagerCaptionHeight;
    RichItemOptions& options = RichOptions();
    settings_.BindOptions(&options.double_click, &options.auto_change_line, &options.show_float_wnd);
}

MxMiManager::~MxMiManager() {
    // While the pages are whole: the notes page writes its state as its window goes.
    if (handle_ && IsWindow(handle_))
        DestroyWindow(handle_);
}

std::wstring MxMiManager::SettingsPath() {
    // The placement lives in the normal settings folder under kPlacementFile.
    return NormalSetDir() + kPlacementFile;
}

bool MxMiManager::ReadPlacement(RECT& rect) {
    return ReadPlacement(rect, SystemDpi());
}

bool MxMiManager::ReadPlacement(RECT& rect, int dpi) {
    CXmlDoc doc;
    // A missing file, root element or child list means there is no placement.
    if (!doc.Load(NormalSetDir() + kPlacementFile) || !doc.FindNext(kPlacementRoot) || !doc.Into())
        return false;
    int v[4] = {};
    for (int i = 0; i < 4; ++i) {
        // Each side is read after a Rewind, so no read depends on where the one before left the
        // document.
        doc.Rewind();
        if (!doc.GetChildInt(kSides[i], v[i]))
            return false;
    }
    rect = RECT{v[0], v[1], v[2], v[3]};
    // An empty or inverted rectangle is rejected as not whole.
    if (rect.left >= rect.right || rect.top >= rect.bottom)
        return false;
    // The screen in the units the rectangle is kept in.
    const RECT screen = RectFromDpi(VirtualScreenRect(), dpi);
    RECT common{};
    // It is enough that some part of the rectangle lies on the virtual screen. One wholly off
    // every monitor is rejected.
    return IntersectRect(&common, &rect, &screen) != FALSE;
}

namespace {

// The work area of the monitor nearest the rectangle (pixels); the rectangle itself when none answers.
RECT WorkAreaNear(const RECT& rect) {
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    // With no monitor information the rectangle is its own work area, so FitOnWorkArea leaves it
    // unchanged.
    if (!GetMonitorInfoW(MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST), &mi))
        return rect;
    return mi.rcWork;
}

// The work area of the monitor under the cursor, where a manager without a placement opens.
bool CursorWorkArea(RECT& work) {
    POINT cursor{};
    GetCursorPos(&cursor);
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    if (!GetMonitorInfoW(MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST), &mi))
        return false;
    work = mi.rcWork;
    return true;
}

} // namespace

RECT MxMiManager::FitOnWorkArea(const RECT& rect, const RECT& work) {
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    const int work_w = work.right - work.left, work_h = work.bottom - work.top;
    // For example, a rectangle 1536 by 1098 pixels on a work area of 0,0,1366,728 becomes
    // 0,0,1366,728. One of 1000 by 700 is returned untouched, wherever it lies.
    if (w <= work_w && h <= work_h)
        return rect; // a place the user chose, even partly off the screen, is kept
    const int fw = std::min(w, work_w), fh = std::min(h, work_h);
    // Clamping the left edge between work.left and work.right - fw keeps the shrunk window wholly
    // inside the work area.
    const int x = std::clamp<int>(rect.left, work.left, work.right - fw);
    const int y = std::clamp<int>(rect.top, work.top, work.bottom - fh);
    return RECT{x, y, x + fw, y + fh};
}

int MxMiManager::LoadRect() {
    RECT rc{};
    // The placement is checked against the screen at the window's current DPI. The return value
    // tells whether a remembered place was used (1) or the default (0).
    if (ReadPlacement(rc, Dpi())) {
        // The settings keep 96-DPI units; at a larger scale they may not fit the monitor any more.
        rc = RectToDpi(rc, Dpi());
        // The monitor nearest the scaled rectangle gives the work area it must fit.
        rc = FitOnWorkArea(rc, WorkAreaNear(rc));
        MoveWindow(handle_, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, FALSE);
        return 1;
    }
    // Without a placement the window takes its default size in pixels, shrunk to the work area of
    // the cursor's monitor when that is smaller.
    RECT size{0, 0, Px(kWidth), Px(kHeight)};
    if (RECT work{}; CursorWorkArea(work))
        size = FitOnWorkArea(RECT{work.left, work.top, work.left + size.right, work.top + size.bottom}, work);
    // Only the size is applied here. The position comes from CenterOnCursorMonitor just after.
    SetWindowPos(handle_, nullptr, 0, 0, size.right - size.left, size.bottom - size.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    CenterOnCursorMonitor();
    return 0;
}

void MxMiManager::SaveRect() {
    // Nothing is written before the placement has been applied, nor while the window is minimised,
    // when its rectangle is not the restored one.
    if (!placed_ || IsIconic(handle_))
        return;
    // The pixel rectangle is turned into 96-DPI units, the units ReadPlacement and LoadRect
    // expect.
    const RECT wr = RectFromDpi(WindowRect(), Dpi());
    CXmlDoc doc;
    // When the settings file cannot be opened or entered, the old placement stays as it was.
    if (!OpenSettingsFile(doc, SettingsPath(), kPlacementRoot, 0) || !doc.Into())
        return;
    const int v[4] = {wr.left, wr.top, wr.right, wr.bottom};
    for (int i = 0; i < 4; ++i) {
        doc.Rewind();
        doc.SetChildInt(kSides[i], v[i]);
    }
    doc.Save(SettingsPath());
}

bool MxMiManager::OnCreate() {
    // The minimise box and system menu are added to the style, so the window can be minimised as a
    // normal top-level window.
    SetWindowLongW(handle_, GWL_STYLE, GetWindowLongW(handle_, GWL_STYLE) | WS_MINIMIZEBOX | WS_SYSMENU);
    // The window is placed before the base OnCreate and before any child is made. placed_ is still
    // false here, so the move this causes is not written back.
    LoadRect();
    notes_.ReadAheadFirstGroup();
    const bool ok = MxMiCaption::OnCreate();
    LWndBatch batch(*this);
    SetWindowTextW(handle_, kNotesTitle);
    const int b = border_;
    // The caption buttons are created in 96-DPI units side by side from the border: the notes
    // button, then the templates button at b + 160, then the settings button at b + 260.
    notes_bt_.Create(kNotesButtonId, L"Velin", 0, WS_CHILD | WS_VISIBLE, b, b, kNotesButtonWidth,
                     kManagerCaptionHeight, handle_);
    templates_bt_.Create(kTemplatesButtonId, L"模板管理", 0, WS_CHILD | WS_VISIBLE, b + kNotesButtonWidth, b,
                         kPageButtonWidth, kManagerCaptionHeight, handle_);
    settings_bt_.Create(kSettingsButtonId, L"系统设置", 0, WS_CHILD | WS_VISIBLE,
                        b + kNotesButtonWidth + kPageButtonWidth, b, kPageButtonWidth, kManagerCaptionHeight,
                        handle_);
    const RECT rc = ClientRectUnits();
    // The minimise button is measured from the right edge of the client area in units.
    // PlaceCaptionButtons later moves it in pixels.
    minimise_.Create(kMinimiseId, L"", 0, WS_CHILD | WS_VISIBLE, rc.right - b - kMinimiseRight,
                     b + kMinimiseTop, kMinimiseSide, kMinimiseSide, handle_);
    // The other pages are made when first shown: the manager opens on its notes. Opening it still
    // points the autorun at a moved program, as making the settings page does.
    CreatePage(notes_, kNotesPageId, kNotesTitle);
    KeepAutorunOnThisProgram();
    // Moves and sizes from here on are saved. ShowPage comes after, so the notes page is shown,
    // its button pressed and the title set.
    placed_ = true;
    ShowPage(kNotesButtonId);
    return ok;
}

RECT MxMiManager::PageRect() const {
    const RECT rc = ClientRect();
    const int border = Px(border_);
    // The page area is the client area in pixels, less the border on every side and the caption
    // height at the top.
    return RECT{border, border + Px(kManagerCaptionHeight), rc.right - border, rc.bottom - border};
}

void MxMiManager::CreatePage(LWnd& page, int id, const wchar_t* title) {
    if (page.GetHandle())
        return;
    // The page rectangle is turned back into 96-DPI units because Create takes units. A page that
    // already has a window is left as it is.
    const RECT rc = RectFromDpi(PageRect(), Dpi());
    page.Create(id, title, 0, WS_CHILD, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, handle_);
}

void MxMiManager::PlaceCaptionButtons() {
    MxMiCaption::PlaceCaptionButtons();
    if (!minimise_.GetHandle())
        return;
    const RECT rc = ClientRect();
    // The minimise button is kept at the same distance from the right edge as the width changes.
    // Before it exists there is nothing to move.
    MoveWindow(minimise_.GetHandle(), rc.right - Px(border_ + kMinimiseRight), Px(border_ + kMinimiseTop),
               Px(kMinimiseSide), Px(kMinimiseSide), FALSE);
}

void MxMiManager::PlaceChildren() {
    const RECT page = PageRect();
    for (LWnd* p :
         {static_cast<LWnd*>(&notes_), static_cast<LWnd*>(&templates_), static_cast<LWnd*>(&settings_)}) {
        // Pages not yet created are skipped. They get the current page rectangle when CreatePage
        // makes them.
        if (p->GetHandle())
            MoveWindow(p->GetHandle(), page.left, page.top, page.right - page.left, page.bottom - page.top,
                       FALSE);
    }
}

MxMiBt& MxMiManager::PageButton(int button_id) {
    if (button_id == kTemplatesButtonId)
        return templates_bt_;
    if (button_id == kSettingsButtonId)
        return settings_bt_;
    // Any id other than the templates or settings id gives the notes button.
    return notes_bt_;
}

void MxMiManager::ShowPage(int button_id) {
    struct PageOf {
        int button;
        LWnd* page;
        int id;
        uint32_t color;
        const wchar_t* title;
    };
    const PageOf pages[] = {
        {kNotesButtonId, &notes_, kNotesPageId, kNotesColor, kNotesTitle},
        {kTemplatesButtonId, &templates_, kTemplatesPageId, kTemplatesColor, kTemplatesTitle},
        {kSettingsButtonId, &settings_, kSettingsPageId, kSettingsColor, kSettingsTitle}};
    bool known = false;
    for (const PageOf& p : pages)
        known = known || p.button == button_id;
    // An unknown id is ignored, leaving the current page, page_ and the title as they were.
    if (!known)
        return;
    page_ = button_id;
    LWndBatch batch(*this);
    for (const PageOf& p : pages) {
        const bool on = p.button == button_id;
        // Only the page being shown is created. The others are hidden when they exist and
        // otherwise left unmade.
        if (on)
            CreatePage(*p.page, p.id, p.title);
        // Every button is updated, so exactly one is pressed, with its page's colour.
        PageButton(p.button).SetPressed(on, p.color);
        if (p.page->GetHandle())
            p.page->Show(on ? SW_SHOWNA : SW_HIDE);
        if (on)
            SetWindowTextW(handle_, p.title);
    }
    Refresh();
}

void MxMiManager::OnMove(int x, int y) {
    MxMiCaption::OnMove(x, y);
    SaveRect();
}

bool MxMiManager::OnSize(UINT type, int width, int height) {
    // The pages are moved to the new page area before the base handles the size.
    PlaceChildren();
    const bool changed = MxMiCaption::OnSize(type, width, height);
    // A minimised size is never saved. Any other size is, through SaveRect and its placed_ check.
    if (type != SIZE_MINIMIZED)
        SaveRect();
    return changed;
}

LRESULT MxMiManager::OnNotify(UINT message, WPARAM wp, LPARAM lp) {
    if (message == LNotify::kButtonClicked) {
        switch (static_cast<int>(wp)) {
        case kNotesButtonId:
        case kTemplatesButtonId:
        case kSettingsButtonId:
            // Page buttons switch pages and the minimise button minimises. Every other
            // notification goes on to the base class.
            ShowPage(static_cast<int>(wp));
            return 0;
        case kMinimiseId:
            ShowWindow(handle_, SW_MINIMIZE);
            return 0;
        default:
            break;
        }
    }
    return MxMiCaption::OnNotify(message, wp, lp);
}

LRESULT MxMiManager::WindowProc(UINT message, WPARAM wp, LPARAM lp) {
    // The store and the notes address the manager; the notes page does the work.
    if (message == MSG_MGR_SHOW_GROUP && notes_.GetHandle())
        return SendMessageW(notes_.GetHandle(), message, wp, lp);
    if (message == NoteMsg::kManagerNoteDeleted && notes_.GetHandle()) {
        // After a note is deleted, the notes page is told to show the selected group again. The
        // message is posted, so this happens after the current message returns.
        PostMessageW(notes_.GetHandle(), MSG_MGR_SHOW_GROUP, 0, notes_.Groups().Selected());
        return 0;
    }
    return MxMiCaption::WindowProc(message, wp, lp);
}

void MxMiManager::OnOk() {
    // The focused control has had its Enter already (the search box searches); the dialog's own
    // Enter must not close the manager.
}
