/*
 * The note window: a movable, resizable popup that reads its record once while it is made, paints
 * its paper from a background picture or a GIF frame, and holds child items made through a
 * registry keyed by the class name in the record. The children are kept twice, by raw pointer in
 * drawing order for hit tests and broadcasts, and owned in one list per kind; removal has to erase
 * both. Positions are stored in 96-DPI units and pulled back when a note would lie wholly off the
 * screen. Menu commands arrive as toolkit command notifications and become record writes, changes
 * to the window's owner, top-most or pass-through style, or messages posted to the main window.
 */
#include "note/MerlaItem.h"

#include "base/fs/FileSystem.h"

#include "toolkit/MerlaDraw.h"

#include "base/NoteRegistries.h"
#include "base/PerfClock.h"
#include "base/AppPaths.h"
#include "base/DirUtils.h"
#include "base/SysConfig.h"
#include "base/UniqueStamp.h"
#include "note/LRichEditNI.h"
#include "note/MerlaFcbtFF.h"
#include "note/MerlaItemImage.h"
#include "note/MerlaItemEdit.h"
#include "note/MerlaMenuNote.h"
#include "note/MerlaMenuStopPrompt.h"
#include "note/PictureChoice.h"
#include "reminder/ReminderStopStamps.h"
#include "reminder/editor/MerlaPrompt.h"
#include "base/xml/FileBytes.h"
#include "store/NoteRecord.h"
#include "store/NoteTemplate.h"
#include "toolkit/FileDialogs.h"
#include "toolkit/MerlaMessageBox.h"

#include <commdlg.h>
#include <gdiplus.h>
#include <objidl.h>
#include <windowsx.h>

#include <algorithm>
#include <optional>

namespace {

// Menu commands arrive as this notification, and the same code carries the commands posted to the
// main window.
constexpr UINT kToolkitCommand = LNotify::kCommand;
constexpr int kPathChars = 260;
constexpr wchar_t kDeleteQuestion[] = L"确定要删除这个便签吗？";

// Looked up by id on each call; null while the main window does not exist.
HWND MainWindow() {
    return LWnd::HandleFromId(LWndMoveResize::kMainWindowId);
}

// The program's notices stand over the main window: the note may just have been hidden.
HWND NoticeOwner(HWND note) {
    HWND main = MainWindow();
    return main ? main : note;
}

// Posted, so the note carries on before the main window acts; dropped when there is no main
// window.
void PostToMain(int command, LPARAM lp) {
    if (HWND main = MainWindow())
        PostMessageW(main, kToolkitCommand, static_cast<WPARAM>(command), lp);
}

} // namespace

// The first list command after base picks entry 0; later ones past the end pick the last entry.
// With base 100 and three groups, 101 gives 0 and 105 gives 2; base itself or an empty list gives
// −1, which callers treat as nothing chosen.
int GroupListEntry(int command, int base, size_t count) {
    if (count == 0)
        return -1;
    return std::min(command - base - 1, static_cast<int>(count) - 1);
}

namespace {
std::map<std::wstring, NoteChildMaker, std::less<>>& ChildItemMakers() {
    // Made on first use with the three built-in kinds; the transparent comparator lets a lookup
    // use a key that is not a std::wstring.
    static std::map<std::wstring, NoteChildMaker, std::less<>> makers{
        {NoteKey::kRichEdit, &LRichEditNI::MakeStored},
        {NoteKey::kItemImage, &MerlaItemImage::MakeStored},
        {NoteKey::kItemEdit, &MerlaItemEdit::MakeStored}};
    return makers;
}
} // namespace

void MerlaItem::RegisterChildItemKind(const std::wstring& cls, NoteChildMaker maker) {
    // Registering a class name again replaces its maker.
    ChildItemMakers()[cls] = maker;
}

void MerlaItem::AdoptItem(std::unique_ptr<LWnd> item, std::wstring_view cls) {
    // A null item is ignored. The raw pointer goes into the drawing order, ownership into the list
    // of its kind; any class other than image or rich text counts as a text item.
    if (!item)
        return;
    all_items_.push_back(item.get());
    LOwned<LWnd> owned(item.release());
    if (cls == NoteKey::kItemImage)
        image_items_.push_back(std::move(owned));
    else if (cls == NoteKey::kRichEdit)
        rich_items_.push_back(std::move(owned));
    else
        text_items_.push_back(std::move(owned));
}

void MerlaItem::LoadChildItems(const std::vector<ChildItemRef>& refs) {
    const NoteChildPlace place{handle_, Folder(), name_};
    for (const ChildItemRef& ref : refs) {
        auto it = ChildItemMakers().find(ref.identify);
        // Kinds with no maker are skipped quietly; the children are adopted in record order, which
        // becomes their drawing order, the last one on top.
        if (it == ChildItemMakers().end() || !it->second)
            continue;
        AdoptItem(it->second(place, ref.id), ref.identify);
    }
}

MerlaItem::MerlaItem(std::wstring name, std::wstring base_folder, bool opened_from_manager)
    : name_(std::move(name)), base_folder_(std::move(base_folder)), from_manager_(opened_from_manager) {
    SetObjectName(NoteKey::kNoteRoot);
    // An empty base folder means the default note folder.
    if (base_folder_.empty())
        base_folder_ = NoteItemsDir();
}

MerlaItem::~MerlaItem() {
    // Children go first: their windows lie inside ours.
    all_items_.clear();
    rich_items_.clear();
    image_items_.clear();
    text_items_.clear();
    MerlaItem::Retire();
    // The timer is killed only while the window still exists.
    if (handle_ && IsWindow(handle_))
        KillTimer(handle_, kDesktopRetryTimer);
    picture_.reset();
}

// A note on its way out is no longer open: a reload may open its folder again at once.
void MerlaItem::Retire() {
    LWndMoveResize::Retire();
    auto& open = OpenNotesByName();
    auto it = open.find(name_);
    // Only an entry still naming this note is erased: a newer note opened under the same name
    // keeps its place.
    if (it != open.end() && it->second == this)
        open.erase(it);
    if (LastActiveNote() == this)
        LastActiveNote() = nullptr;
}

std::wstring MerlaItem::Folder() const {
    return NoteFolder(name_, base_folder_);
}

std::wstring MerlaItem::SettingsPath() {
    // An empty name has no record: the path is empty.
    if (name_.empty())
        return {};
    return Folder() + name_ + L".xml";
}

NoteRecord MerlaItem::Record() {
    return NoteRecord(SettingsPath(), NoteKey::kNoteRoot, GetId());
}

void MerlaItem::DeleteFiles() {
    if (!name_.empty())
        DeleteNoteFiles(Folder(), name_);
}

MerlaItem::OpenTimes& MerlaItem::OpenTimesSoFar() {
    // Totals kept across every note opened in this process.
    static OpenTimes times;
    return times;
}

bool MerlaItem::Create(int id, const std::wstring& title, DWORD ex_style, DWORD style, int x, int y,
                       int width, int height, HWND parent) {
    OpenTimes& times = OpenTimesSoFar();
    // OnCreate adds its own parts to these totals while the window is made. The difference is
    // subtracted, so window holds only the rest: a 50 ms Create in which OnCreate counted 35 ms
    // adds 15.
    const double inner = times.records + times.picture + times.items + times.paint;
    double t = PerfNowMs();
    // Made hidden whatever style was asked for, then shown without activation below.
    if (!LWndMoveResize::Create(id, title, ex_style, style & ~WS_VISIBLE, x, y, width, height, parent))
        return false;
    times.window += PerfNowMs() - t - (times.records + times.picture + times.items + times.paint - inner);
    // Drawn once while it was made; pushed once it shows (the platform drops a picture pushed to a
    // hidden window). A note appearing does not take the activation from where the user works.
    t = PerfNowMs();
    Show(SW_SHOWNOACTIVATE);
    times.show += PerfNowMs() - t;
    t = PerfNowMs();
    Present();
    times.present += PerfNowMs() - t;
    ++times.notes;
    return true;
}

bool MerlaItem::OnCreate() {
    const bool ok = LWndMoveResize::OnCreate();
    // The record is loaded once for everything the note reads from it here; loading costs more than
    // the rest of the reading together.
    OpenTimes& times = OpenTimesSoFar();
    double t = PerfNowMs();
    std::optional<NoteRecordReader> loaded;
    std::wstring unique;
    // A record the caller already loaded is used once and dropped either way; otherwise the file
    // is read.
    if (!name_.empty() && loaded_record_)
        loaded.emplace(std::move(*loaded_record_), Record().Root());
    else if (!name_.empty())
        loaded.emplace(Record());
    loaded_record_.reset();
    // With no record or no unique key, EnsureNoteUnique may give the note a new name, and the
    // record is read again under it.
    if (!loaded || !loaded->ReadText(NoteKey::kUnique, unique)) {
        name_ = EnsureNoteUnique(base_folder_, name_, GetId());
        loaded.emplace(Record()); // as the name just written left it
    }
    // Registered under the name it ends up with.
    OpenNotesByName()[name_] = this;

    // The paper is painted once, at the size the record gives.
    defer_paint_ = true;
    NoteRecord record = Record();
    NoteRecordReader& stored = *loaded;
    std::wstring bkimage;
    if (stored.ReadText(NoteKey::kBkImage, bkimage)) {
        bkimage_ = bkimage; // as stored: nothing to write back
        times.records += PerfNowMs() - t;
        t = PerfNowMs();
        SetBackground(bkimage, false);
        times.picture += PerfNowMs() - t;
        t = PerfNowMs();
    }
    NoteRect rect;
    // Placed before the children load so they are laid into the stored size.
    if (stored.ReadRect(rect))
        PlaceAt(rect);
    const std::vector<ChildItemRef> children = stored.LoadChildren();
    times.records += PerfNowMs() - t;
    t = PerfNowMs();
    LoadChildItems(children);
    times.items += PerfNowMs() - t;
    t = PerfNowMs();
    int64_t color = 0;
    // Read as 64 bits and kept as the low 32, an ARGB value.
    if (stored.ReadInt64(NoteKey::kCurColor, color))
        cur_color_ = static_cast<uint32_t>(color);
    int alpha = alpha_;
    if (stored.ReadInt(NoteKey::kAlpha, alpha))
        alpha_ = std::clamp(alpha, 0, 255);
    // Each write replaces the whole file: only what differs is written.
    if (!stored.ReadText(NoteKey::kGroup, group_))
        record.WriteText(NoteKey::kGroup, group_);
    std::wstring stored_dir;
    // Written when missing, or when the note now lives in another base folder.
    if (!stored.ReadText(NoteKey::kDir, stored_dir) || stored_dir != base_folder_)
        record.WriteText(NoteKey::kDir, base_folder_);
    stored.ReadText(NoteKey::kPngView, pngview_);
    // A stop stamp already written is restored, so the reminder of that minute does not ring
    // again.
    if (std::wstring stopped; stored.ReadText(NoteKey::kReminderStop, stopped) && !stopped.empty())
        ReminderStopStamps::Set(handle_, stopped);

    // A note opened from the manager ignores its stored desktop, top-most and pass-through states;
    // desktop embedding wins over top-most.
    if (!from_manager_) {
        int top_most = 0, to_desk = 0, trans = 0;
        stored.ReadInt(NoteKey::kTopMost, top_most);
        stored.ReadInt(NoteKey::kToDesk, to_desk);
        stored.ReadInt(NoteKey::kIsTrans, trans);
        if (to_desk) {
            to_desk_ = true;
            SetDesktopEmbed(true);
        } else if (top_most) {
            top_most_ = true;
            SetWindowPos(handle_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW);
        }
        if (trans)
            SetPassThrough(true);
    }
    defer_paint_ = false;
    times.records += PerfNowMs() - t;
    t = PerfNowMs();
    BuildShakeTable(ClientRect(), kShakeAngleDegrees);
    PaintBackground();
    Redraw();
    // The window is normally still hidden here, so Create's Present after the show is what pushes
    // the first picture.
    if (IsWindowVisible(handle_))
        PresentAll();
    times.paint += PerfNowMs() - t;
    GetWindowRect(handle_, &saved_rect_);
    // The double-click time is a system-wide setting; it is written only when it differs.
    if (GetDoubleClickTime() != kDoubleClickMs)
        SetDoubleClickTime(kDoubleClickMs);
    // The note is on the screen again: its snapshot has served.
    if (!pngview_.empty()) {
        const std::wstring snapshot = Folder() + pngview_;
        if (FileExists(snapshot))
            Fs::Delete(snapshot);
    }
    return ok;
}

RECT MerlaItem::KeepReachable(RECT rc, const RECT& screen) {
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    // Only a rectangle wholly past an edge moves, so that kReachableMargin pixels overlap the
    // screen; its size is kept. With a screen 0..1920, a note at 2000 gets left 1920 − margin; one
    // 300 wide ending at or before 0 gets left margin − 300.
    if (rc.left >= screen.right)
        rc.left = screen.right - kReachableMargin;
    else if (rc.right <= screen.left)
        rc.left = screen.left + kReachableMargin - w;
    if (rc.top >= screen.bottom)
        rc.top = screen.bottom - kReachableMargin;
    else if (rc.bottom <= screen.top)
        rc.top = screen.top + kReachableMargin - h;
    rc.right = rc.left + w;
    rc.bottom = rc.top + h;
    return rc;
}

int MerlaItem::LoadRect() {
    NoteRect r;
    // 0 when the record has no rectangle, else 1.
    if (!Record().ReadRect(r))
        return 0;
    return PlaceAt(r);
}

int MerlaItem::PlaceAt(const NoteRect& r) {
    // Records keep 96-DPI units.
    RECT rc = RectToDpi(RECT{r.left, r.top, r.right, r.bottom}, Dpi());
    // A child window's screen rectangle is turned into its parent's client coordinates.
    if ((GetWindowLongW(handle_, GWL_STYLE) & WS_CHILD) && GetParent(handle_))
        MapWindowPoints(nullptr, GetParent(handle_), reinterpret_cast<POINT*>(&rc), 2);
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    rc = KeepReachable(rc, VirtualScreenRect());
    // A note made at its stored place is not moved there again: a move costs a round to the server.
    RECT now = WindowRect();
    if ((GetWindowLongW(handle_, GWL_STYLE) & WS_CHILD) && GetParent(handle_))
        MapWindowPoints(nullptr, GetParent(handle_), reinterpret_cast<POINT*>(&now), 2);
    if (now.left != rc.left || now.top != rc.top || now.right - now.left != w || now.bottom - now.top != h)
        MoveWindow(handle_, rc.left, rc.top, w, h, TRUE);
    return 1;
}

void MerlaItem::SaveRect() {
    RECT wr{};
    GetWindowRect(handle_, &wr);
    const RECT units = RectFromDpi(wr, Dpi());
    NoteRect r{units.left, units.top, units.right, units.bottom};
    NoteRecord record = Record();
    // Opened from the manager, the stored position stays and only the new size is written: stored
    // 100, 200 with a 300 × 250 window gives 100, 200, 400, 450.
    if (from_manager_) {
        NoteRect stored;
        if (record.ReadRect(stored))
            r = NoteRect{stored.left, stored.top, stored.left + r.Width(), stored.top + r.Height()};
    }
    record.WriteRect(r);
    saved_rect_ = wr;
}

void MerlaItem::MoveResizeHitTest(int x, int y, const RECT& wr) {
    const POINT pt{x, y};
    // Nothing changes during a drag or outside the window.
    if (drag_active_ || !PtInRect(&wr, pt))
        return;
    // Only the grip square in the bottom-right corner resizes, by the right and bottom edges;
    // anywhere else moves.
    if (x >= wr.right - Px(kGripSize) && y >= wr.bottom - Px(kGripSize)) {
        sizing_edges_ = kEdgeRight | kEdgeBottom;
        SetCursorType(kCursorSizeNWSE);
    } else {
        sizing_edges_ = 0;
        SetCursorType(kCursorMove);
    }
}

RECT MerlaItem::GetDragBounds() {
    return RECT{};
}

bool MerlaItem::IsMoving() {
    // A press that is not resizing counts as moving.
    return pressed_ != 0 && !IsResizing();
}

void MerlaItem::SetCursorType(int type) {
    // Moving shows the ordinary arrow.
    LWndMoveResize::SetCursorType(type == kCursorMove ? kCursorNormal : type);
    cursor_type_ = type;
}

void MerlaItem::OnRButtonDown(WPARAM keys, int x, int y) {
    LWndMoveResize::OnRButtonDown(keys, x, y);
    // Any press makes this the last active note.
    LastActiveNote() = this;
}

void MerlaItem::OnLButtonDown(WPARAM keys, int x, int y) {
    LWndMoveResize::OnLButtonDown(keys, x, y);
    LastActiveNote() = this;
}

void MerlaItem::OnLButtonUp(WPARAM keys, int x, int y) {
    LWndMoveResize::OnLButtonUp(keys, x, y);
    if (MoveFrameVisible())
        HideMoveFrame();
}

// The reminder's stop menu joins with the reminder popup.
void MerlaItem::OnLButtonDblClk(WPARAM keys, int x, int y) {
    LWndMoveResize::OnLButtonDblClk(keys, x, y);
    // Option 0 acts on a double click, option 1 on a single click (OnClick); a ringing note
    // ignores double clicks here.
    if (!reminding_ && RichOptions().double_click == 0)
        ClickAction(POINT{x, y});
}

void MerlaItem::OnClick(WPARAM keys, int x, int y) {
    LWndMoveResize::OnClick(keys, x, y);
    // While the reminder rings, a click opens the stop menu at the screen point instead.
    if (reminding_) {
        POINT at{x, y};
        ClientToScreen(handle_, &at);
        OpenStopMenu(at.x, at.y);
        return;
    }
    if (RichOptions().double_click == 1)
        ClickAction(POINT{x, y});
}

LWnd* MerlaItem::ItemAt(POINT client) const {
    // The item added last lies on top.
    for (auto it = all_items_.rbegin(); it != all_items_.rend(); ++it) {
        RECT rc = (*it)->WindowRect();
        // Each item's screen rectangle is mapped into the note's client coordinates first.
        MapWindowPoints(nullptr, handle_, reinterpret_cast<POINT*>(&rc), 2);
        if (PtInRect(&rc, client))
            return *it;
    }
    return nullptr;
}

LRichEditNI* MerlaItem::AddRichItem(POINT point) {
    // The box is made, and recorded, in 96-DPI units.
    const POINT at{Units(point.x), Units(point.y)};
    const RECT client = ClientRectUnits();
    // The width runs to the right edge less the grip, at least kMinBoxWidth; the height is
    // kNewBoxHeight or what is left below the point, at least 1: 10 units above the bottom gives
    // 10.
    const int width = std::max<int>(LRichEditNI::kMinBoxWidth, client.right - at.x - kGripSize);
    const int height = std::max<int>(1, std::min<int>(LRichEditNI::kNewBoxHeight, client.bottom - at.y));
    auto box = std::make_unique<LRichEditNI>(Folder(), name_);
    // On failure nothing is recorded and null is returned.
    if (!box->CreateBox(0, handle_, RECT{at.x, at.y, at.x + width, at.y + height}))
        return nullptr;
    LRichEditNI* raw = box.get();
    // The box's own record gets its rectangle and wrap before the note's record lists it as a
    // child.
    raw->Record().WriteValues({{NoteKey::kLeft, at.x},
                               {NoteKey::kTop, at.y},
                               {NoteKey::kRight, at.x + width},
                               {NoteKey::kBottom, at.y + height},
                               {NoteKey::kAutoChangeLine, raw->IsWrap() ? 1 : 0}});
    AdoptItem(std::move(box), NoteKey::kRichEdit);
    Record().AddChildItem(raw->GetId(), NoteKey::kRichEdit, {{NoteKey::kUpdateTime, NoteTimeNow()}});
    if (Redraw())
        Present();
    // The new box takes the caret at its top-left corner.
    raw->StartEditing(0, 0);
    return raw;
}

void MerlaItem::ClickAction(POINT at) {
    LWnd* item = ItemAt(at);
    // Empty paper grows a new rich text box at the point.
    if (!item) {
        AddRichItem(at);
        return;
    }
    POINT inside = at;
    // The point is mapped into the item's client coordinates; items that are not note children get
    // nothing.
    MapWindowPoints(handle_, item->GetHandle(), &inside, 1);
    if (auto* child = dynamic_cast<NoteChildItem*>(item))
        child->OnNoteClick(inside);
}

void MerlaItem::SaveEditing() {
    // Every child saves what it has written, in drawing order.
    for (LWnd* item : all_items_) {
        if (auto* child = dynamic_cast<NoteChildItem*>(item))
            child->SaveWritten();
    }
}

void MerlaItem::EndSession() {
    SaveEditing();
    if (reminding_) {
        // No user is left to stop it: it stops as the user's stop would, and its minute outlasts
        // the process, or the next logon within the minute would play it again.
        StopReminderSound();
        const std::wstring minute = ReminderStopStamps::CurrentMinuteStamp();
        ReminderStopStamps::Set(handle_, minute);
        Record().WriteText(NoteKey::kReminderStop, minute);
    }
}

bool MerlaItem::KeepOnScreens() {
    if (!handle_)
        return false;
    const RECT now = WindowRect();
    // A note that touches any monitor is left alone.
    if (MonitorFromRect(&now, MONITOR_DEFAULTTONULL))
        return false;
    MONITORINFO info{sizeof(info)};
    HMONITOR nearest = MonitorFromRect(&now, MONITOR_DEFAULTTONEAREST);
    if (!nearest || !GetMonitorInfoW(nearest, &info))
        return false;
    // Otherwise it is pulled into the nearest monitor's work area, moved and saved; true only when
    // it moved.
    const RECT rc = KeepReachable(now, info.rcWork);
    if (EqualRect(&rc, &now))
        return false;
    MoveWindow(handle_, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
    SaveRect();
    return true;
}

void MerlaItem::OnContextMenu(HWND window, int x, int y) {
    LWndMoveResize::OnContextMenu(window, x, y);
    // A ringing note offers the stop menu instead of the note menu.
    if (reminding_)
        OpenStopMenu(x, y);
    else
        OpenNoteMenu(x, y);
}

void MerlaItem::OpenNoteMenu(int screen_x, int screen_y) {
    MerlaMenuNoteBase* shown = nullptr;
    // A note opened from the manager gets the modifying menu, with no note group lists and no
    // desktop or top-most state.
    if (from_manager_) {
        shown = MerlaMenuModifying::Make(handle_, alpha_, name_, Folder());
    } else if (MerlaMenuNote* menu = MerlaMenuNote::Make(handle_, alpha_, name_, Folder())) {
        // The group commands are resolved against the lists this menu showed.
        note_groups_ = menu->NoteGroups();
        menu->SetDeskTied(to_desk_);
        menu->SetTopMost(top_most_);
        shown = menu;
    }
    if (!shown)
        return;
    // The template group commands are resolved against the lists of whichever menu was shown.
    tpl_groups_ = shown->TemplateGroups();
    shown->PopupAt(screen_x, screen_y);
}

void MerlaItem::OnTimer(UINT_PTR timer_id) {
    if (timer_id == kShakeTimerId) {
        OnShakeTimer();
        return;
    }
    if (timer_id != kDesktopRetryTimer) {
        LWndMoveResize::OnTimer(timer_id);
        return;
    }
    // Killed first, so the retry runs once per arming; the main window is asked to check the
    // desktop, then the owner becomes the view found now.
    KillTimer(handle_, kDesktopRetryTimer);
    if (HWND main = MainWindow())
        SendMessageW(main, NoteMsg::kMainCheckDesktop, 0, 0);
    HWND view = FindDesktopView();
    SetWindowLongPtrW(handle_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(view));
}

namespace {

// The font window stays next to a box of this note being written in wherever the note goes.
void KeepFontWindowBy(HWND note) {
    MerlaFcbtFF* window = MerlaFcbtFF::Instance();
    LRichEditNI* box = window ? window->ServedBox() : nullptr;
    if (box && GetParent(box->GetHandle()) == note)
        window->Follow(box);
}

} // namespace

void MerlaItem::OnMove(int x, int y) {
    LWndMoveResize::OnMove(x, y);
    KeepFontWindowBy(handle_);
}

bool MerlaItem::OnSize(UINT type, int width, int height) {
    const bool changed = LWndMoveResize::OnSize(type, width, height);
    KeepFontWindowBy(handle_);
    bool all_redrew = true;
    // Every child is laid out even after one returns false, since the call comes first in the &&;
    // the note presents itself only when all of them returned true.
    for (const auto* list : {&text_items_, &image_items_, &rich_items_}) {
        for (const auto& item : *list) {
            if (auto* child = dynamic_cast<NoteChildItem*>(item.get()))
                all_redrew = child->LayoutForNoteSize() && all_redrew;
        }
    }
    PlaceReminderLabel();
    BuildShakeTable(ClientRect(), kShakeAngleDegrees);
    PaintBackground();
    if (all_redrew && IsWindowVisible(handle_))
        PresentAll();
    return changed;
}

void MerlaItem::OnDestroy() {
    // Both timers, the sound and the GIF's pictures end with the window.
    KillTimer(handle_, kDesktopRetryTimer);
    KillTimer(handle_, kShakeTimerId);
    StopReminderSound();
    gif_.ClearPictures();
    LWndMoveResize::OnDestroy();
}

void MerlaItem::PaintBackground() {
    // Nothing is painted while OnCreate defers it.
    if (defer_paint_)
        return;
    const RECT rc = ClientRect();
    LSurface surface = CreateSurface(handle_, rc.right, rc.bottom, 0);
    if (!surface) {
        // With no surface the stored background is cleared and grey paper is drawn.
        background_ = LSurface();
        return;
    }
    bool drawn = false;
    // A GIF frame is drawn first; the still picture is used only when there is no frame.
    if (!gif_name_.empty()) {
        if (auto target = surface.MakeBitmap()) {
            Gdiplus::Graphics g(target.get());
            g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
            drawn = gif_.DrawPicture(g, Folder(), gif_name_, 0, 0, rc.right, rc.bottom);
        }
    }
    if (!drawn && !bkimage_.empty() && FileExists(Folder() + bkimage_)) {
        if (!picture_)
            picture_ = LoadPictureCopy(Folder() + bkimage_); // let go while the note was idle
        drawn = picture_ && DrawPictureStretched(*picture_, surface, rc);
    }
    // Grey paper needs no picture of its own: it is filled while composing.
    background_ = drawn ? std::move(surface) : LSurface();
}

// An idle note keeps the smaller of its picture as decoded and as drawn at its size (a photo is
// many times the note; a small pattern is stretched to it), and makes the other again when needed.
void MerlaItem::OnPicturesLetGo() {
    if (!picture_ || !background_ || !gif_name_.empty())
        return;
    const double decoded = static_cast<double>(picture_->GetWidth()) * picture_->GetHeight();
    const double drawn = static_cast<double>(background_.width()) * background_.height();
    // Pixel counts decide: a 4000 × 3000 photo (12 million) against a 300 × 200 note (60 000)
    // drops the decoded picture; a 64 × 64 pattern keeps it and drops the drawn surface.
    if (decoded > drawn)
        picture_.reset();
    else
        background_ = LSurface();
}

LSurface MerlaItem::RenderContent() {
    POINT origin{};
    return RenderContentRect(ClientRect(), origin);
}

// A band of the paper as RenderContent paints it: a keystroke in a box redraws a few rows only.
LSurface MerlaItem::RenderContentRect(const RECT& cut, POINT& origin) {
    origin = POINT{cut.left, cut.top};
    LSurface surface = CreateSurface(handle_, cut.right - cut.left, cut.bottom - cut.top, 0);
    // With alpha 0 the band stays fully transparent.
    if (!surface || alpha_ <= 0)
        return surface;
    if (!background_ && picture_)
        PaintBackground(); // let go while the note was idle
    if (!background_) {
        // Grey paper with the note's alpha in the top byte.
        const uint32_t a = static_cast<uint32_t>(std::min(alpha_, 255)) << 24;
        surface.Fill(a | (kGreyPaper & 0x00FFFFFF));
        return surface;
    }
    // The copy stops at the background's edges: a band wholly outside it is left empty.
    const int w = std::min<int>(cut.right, background_.width()) - cut.left;
    const int h = std::min<int>(cut.bottom, background_.height()) - cut.top;
    if (w <= 0 || h <= 0)
        return surface;
    // The paper is blended with its own per-pixel alpha, scaled by the note's alpha over 255.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(std::min(alpha_, 255)), AC_SRC_ALPHA};
    AlphaBlend(surface.dc(), 0, 0, w, h, background_.dc(), cut.left, cut.top, w, h, blend);
    return surface;
}

void MerlaItem::CopyBackBuffer(LSurface& surface) {
    LWndMoveResize::CopyBackBuffer(surface);
    // The grip is drawn before the turn, so a wobbling note turns with its grip.
    DrawGrip(surface);
    // Between its rests a wobbling note is drawn turned by the step's angle.
    if (IsShaken())
        DrawShaken(surface, surface, shake_[static_cast<size_t>(shake_step_)]);
}

bool MerlaItem::CopyBackBufferRect(LSurface& surface, const RECT& rect) {
    if (IsShaken())
        return false; // the turn moves every pixel
    surface.CopyRect(BackBuffer(), rect);
    RECT grip = GripRect(surface), both;
    // The grip is drawn again only when the band touches it.
    if (IntersectRect(&both, &grip, &rect))
        DrawGrip(surface);
    return true;
}

bool MerlaItem::IsShaken() const {
    // Step 0 and any step past the table are rests, drawn straight.
    return reminding_ && shake_step_ > 0 && shake_step_ < static_cast<int>(shake_.size());
}

RECT MerlaItem::GripRect(const LSurface& surface) const {
    const int grip = Px(kGripSize);
    return RECT{surface.width() - grip, surface.height() - grip, surface.width(), surface.height()};
}

// Nearly transparent, yet it still takes the mouse. Drawn whole, so drawing it again changes nothing.
void MerlaItem::DrawGrip(LSurface& surface) const {
    const RECT grip = GripRect(surface);
    const int dot = Px(kGripDot);
    surface.FillRect(grip.left, grip.top, grip.right - grip.left, grip.bottom - grip.top, kGripColor);
    // Six dots at these offsets within the grip, in steps toward its bottom-right corner, each
    // offset scaled to the DPI.
    static constexpr POINT kDots[] = {{7, 1}, {4, 4}, {7, 4}, {1, 7}, {4, 7}, {7, 7}};
    for (const POINT& d : kDots)
        surface.FillRect(grip.left + Px(static_cast<int>(d.x)), grip.top + Px(static_cast<int>(d.y)), dot,
                         dot, kGripDotColor);
}

void MerlaItem::PresentAll() {
    Redraw();
    Present();
}

bool MerlaItem::SetBackground(const std::wstring& file, bool delete_old) {
    // An empty name clears the picture in memory only; the record keeps its name.
    if (file.empty()) {
        picture_.reset();
        bkimage_.clear();
        PaintBackground();
        return true;
    }
    const std::wstring folder = Folder();
    // The file has to exist in the note's folder already.
    if (!FileExists(folder + file))
        return false;
    if (bkimage_ != file) {
        // The old picture goes only once the record names the new one.
        if (!Record().WriteText(NoteKey::kBkImage, file))
            return false;
        // The record is written first, so a failed write leaves the old picture both named and on
        // disk.
        if (delete_old && !bkimage_.empty())
            Fs::Delete(folder + bkimage_);
        bkimage_ = file;
    }
    // A GIF no longer used stops; a new GIF is added only once the window exists.
    if (!gif_name_.empty() && gif_name_ != file) {
        gif_.RemovePicture(gif_name_);
        gif_name_.clear();
    }
    if (LGif::IsGifName(file) && gif_name_ != file && handle_) {
        gif_.AddPicture(folder, file, handle_);
        gif_name_ = file;
    }
    // The result says whether the picture could be loaded, even when the record took the name.
    picture_ = LoadPictureCopy(folder + file);
    const bool loaded = picture_ != nullptr;
    PaintBackground();
    return loaded;
}

bool MerlaItem::ChooseBackground() {
    std::wstring path;
    if (!AskPictureFile(handle_, path))
        return false;
    // The copy keeps the chosen file's own name after a unique prefix.
    return UseBackgroundFile(path, FileNameOfPath(path));
}

bool MerlaItem::AddImageItem(POINT at) {
    std::wstring path;
    if (!AskPictureFile(handle_, path))
        return false;
    return AddImageItemFrom(path, at) != nullptr;
}

MerlaItemImage* MerlaItem::AddImageItemFrom(const std::wstring& path, POINT at) {
    auto item = std::make_unique<MerlaItemImage>(Folder(), name_);
    const int id = item->GetId(); // a fresh object id names the copy
    const std::wstring target_name =
        std::wstring(kPictureCopyPrefix) + std::to_wstring(id) + L"_" + FileNameOfPath(path);
    if (!CopyPictureIn(handle_, path, Folder() + target_name))
        return nullptr;
    // A square kNewSide units wide at the point, in 96-DPI units.
    const RECT rect{Units(at.x), Units(at.y), Units(at.x) + MerlaItemImage::kNewSide,
                    Units(at.y) + MerlaItemImage::kNewSide};
    if (!item->CreateItem(id, handle_, rect, target_name))
        return nullptr;
    MerlaItemImage* raw = item.get();
    // The rectangle is written before the note's record lists the child.
    raw->SaveRect();
    AdoptItem(std::move(item), NoteKey::kItemImage);
    Record().AddChildItem(id, NoteKey::kItemImage, {{NoteKey::kUpdateTime, NoteTimeNow()}});
    if (Redraw())
        Present();
    return raw;
}

bool MerlaItem::UseBackgroundFile(const std::wstring& path, const std::wstring& file_name) {
    // The unique stamp keeps a new copy from taking an older picture's name.
    const std::wstring target_name = kPictureCopyPrefix + MakeUniqueStamp(GetId()) + L"_" + file_name;
    const std::wstring target = Folder() + target_name;
    if (!CopyPictureIn(handle_, path, target))
        return false;
    const bool ok = SetBackground(target_name, true);
    // The background took the copy only when bkimage_ now names it; otherwise the copy is deleted
    // and the user is told it was not saved.
    if (bkimage_ != target_name) {
        Fs::Delete(target);
        TellPictureNotSaved(handle_);
        return false;
    }
    Redraw();
    Present();
    return ok;
}

HWND FindDesktopView() {
    // The desktop's shell view under Progman; null when either window is missing.
    if (HWND progman = FindWindowW(L"Progman", L"Program Manager"))
        return FindWindowExW(progman, nullptr, L"SHELLDLL_DefView", nullptr);
    return nullptr;
}

void MerlaItem::SetDesktopEmbed(bool on) {
    if (!on) {
        // Leaving the desktop stops any retry and gives the note the desktop window as owner.
        KillTimer(handle_, kDesktopRetryTimer);
        SetWindowLongPtrW(handle_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(GetDesktopWindow()));
        return;
    }
    if (HWND view = FindDesktopView()) {
        SetLastError(0);
        SetWindowLongPtrW(handle_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(view));
        // The owner is read back to check that the change took.
        if (GetWindow(handle_, GW_OWNER) == view)
            return;
    } else if (HWND main = MainWindow()) {
        SendMessageW(main, NoteMsg::kMainCheckDesktop, 0, 0);
    }
    // Without the view, or when it did not take, a single retry is armed; OnTimer makes it.
    SetTimer(handle_, kDesktopRetryTimer, kDesktopRetryMs, nullptr);
}

void MerlaItem::SetPassThrough(bool on) {
    LONG_PTR ex = GetWindowLongPtrW(handle_, GWL_EXSTYLE);
    // WS_EX_TRANSPARENT on a layered window lets mouse input go to the windows beneath;
    // WritePassThrough also records it.
    ex = on ? (ex | WS_EX_TRANSPARENT) : (ex & ~static_cast<LONG_PTR>(WS_EX_TRANSPARENT));
    SetWindowLongPtrW(handle_, GWL_EXSTYLE, ex);
    pass_through_ = on;
}

void MerlaItem::WritePassThrough(bool on) {
    SetPassThrough(on);
    Record().WriteInt(NoteKey::kIsTrans, on ? 1 : 0);
}

void MerlaItem::SetTopMost(bool on) {
    // Only the window changes; callers write the record.
    top_most_ = on;
    SetWindowPos(handle_, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW);
}

void MerlaItem::SetBaseFolder(const std::wstring& base_folder) {
    base_folder_ = base_folder;
    for (LWnd* item : all_items_) {
        if (auto* child = dynamic_cast<NoteChildItem*>(item))
            child->SetBaseFolder(base_folder_);
    }
    // The children get the new folder before the note's record names it.
    Record().WriteText(NoteKey::kDir, base_folder_);
}

bool MerlaItem::TakeSnapshot() {
    // The unique stamp makes the name, from the code 99.
    const std::wstring file = MakeUniqueStamp(99) + L".png";
    const RECT wr = WindowRect();
    const int w = wr.right - wr.left, h = wr.bottom - wr.top;
    if (!back_buffer_)
        Redraw();
    if (!back_buffer_ || w <= 0 || h <= 0)
        return false;
    LSurface shot = CreateSurface(handle_, w, h, 0);
    if (!shot)
        return false;
    // The back buffer is blended onto a new surface, then copied, not blended, into a 32-bit ARGB
    // bitmap for the PNG.
    shot.BlendFrom(back_buffer_, 0, 0);
    auto pargb = shot.MakeBitmap();
    if (!pargb)
        return false;
    Gdiplus::Bitmap argb(w, h, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics g(&argb);
        g.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
        g.DrawImage(pargb.get(), 0, 0, w, h);
    }
    std::string bytes;
    if (!EncodePng(argb, bytes) || !WriteFileAtomic(Folder() + file, bytes))
        return false;
    // The record names the snapshot only once the file is written.
    pngview_ = file;
    Record().WriteText(NoteKey::kPngView, file);
    return true;
}

bool MerlaItem::WriteHidden() {
    // The snapshot is taken even when the record write fails; true only when both succeed.
    const bool written = Record().WriteInt(NoteKey::kIsHide, 1);
    return TakeSnapshot() && written;
}

void MerlaItem::SetNoteAlpha(int alpha) {
    alpha_ = std::clamp(alpha, 0, 255);
    Record().WriteInt(NoteKey::kAlpha, alpha_);
    Redraw();
    Present();
}

void MerlaItem::RunNewNoteCommand() {
    const RECT wr = WindowRect();
    // Left and top travel as 16-bit words; negative coordinates come back with GET_X_LPARAM and
    // GET_Y_LPARAM.
    PostToMain(NoteCmd::kMainNewNote, MAKELPARAM(static_cast<WORD>(wr.left), static_cast<WORD>(wr.top)));
}

void MerlaItem::RemoveChildItem(int child_id) {
    LWnd* child = nullptr;
    for (LWnd* item : all_items_) {
        // The last item with that id is taken; an unknown id changes nothing.
        if (item->GetId() == child_id)
            child = item;
    }
    if (!child)
        return;
    all_items_.erase(std::remove(all_items_.begin(), all_items_.end(), child), all_items_.end());
    // The child leaves the drawing order and the picture before its owning list destroys it.
    RedrawWithout(child);
    Present();
    for (auto* list : {&text_items_, &image_items_, &rich_items_}) {
        list->erase(std::remove_if(list->begin(), list->end(),
                                   [child](const LOwned<LWnd>& p) { return p.get() == child; }),
                    list->end());
    }
    // The removal goes to the record with the update time.
    Record().RemoveChildItem(child_id, {{NoteKey::kUpdateTime, NoteTimeNow()}});
}

void MerlaItem::SetCurColor(uint32_t argb) {
    cur_color_ = argb;
    // The 32-bit colour is written as an int.
    Record().WriteInt(NoteKey::kCurColor, static_cast<int>(cur_color_));
}

bool MerlaItem::UseTemplate(const std::wstring& tpl_name, const std::wstring& tpl_group) {
    const RECT wr = WindowRect();
    AppliedTemplate applied;
    if (!ApplyTemplate(TemplateFolderFor(tpl_group, tpl_name), tpl_name, Folder(), name_, GetId(),
                       NoteRect{wr.left, wr.top, wr.right, wr.bottom}, applied)) {
        // Told after the caller (a menu, the main window making the note) has finished.
        PostMessageW(handle_, NoteMsg::kTemplateNotApplied, 0, 0);
        return false;
    }
    if (applied.resized) {
        // Only the size changes; the saved rectangle follows the window.
        SetWindowPos(handle_, nullptr, 0, 0, applied.rect.Width(), applied.rect.Height(),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        GetWindowRect(handle_, &saved_rect_);
    }
    if (!applied.bkimage.empty()) {
        bkimage_ = applied.bkimage; // written with the size
        SetBackground(applied.bkimage, false);
    }
    PresentAll();
    return true;
}

LRESULT MerlaItem::WindowProc(UINT message, WPARAM wp, LPARAM lp) {
    // The base window handles every message first, and its result is returned; the cases below add
    // the note's own work.
    const LRESULT result = LWndMoveResize::WindowProc(message, wp, lp);
    switch (message) {
    case NoteMsg::kRepaint:
        PaintBackground();
        Redraw();
        Present();
        break;
    case NoteMsg::kRemoveEditItem:
    case NoteMsg::kRemoveImageItem:
    case NoteMsg::kRemoveRichItem:
        // wParam carries the child's id for all three kinds.
        RemoveChildItem(static_cast<int>(wp));
        break;
    case NoteMsg::kApplyTemplate:
    case NoteMsg::kApplyTemplateToo:
        if (wp)
            UseTemplate(reinterpret_cast<const wchar_t*>(wp),
                        lp ? reinterpret_cast<const wchar_t*>(lp) : L"");
        break;
    case NoteMsg::kTemplateNotApplied:
        ShowMessageBox(handle_, NoteNotice::kTemplateNotAppliedText, kMbOk, 0,
                       NoteNotice::kTemplateNoticeWidth);
        break;
    case NoteMsg::kSetAlpha:
        SetNoteAlpha(static_cast<int>(lp));
        break;
    case NoteMsg::kSetColor:
        SetCurColor(static_cast<uint32_t>(wp));
        break;
    case NoteMsg::kAddRichItemAt:
        // Signed client coordinates packed in lParam.
        AddRichItem(POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        break;
    case NoteMsg::kReminderFires:
        // A new firing starts everything again, the music from its beginning.
        StopReminderSound();
        StartReminder();
        break;
    case WM_ENDSESSION:
        // A nonzero wParam means the session really ends.
        if (wp)
            EndSession();
        break;
    default:
        break;
    }
    return result;
}

// The template group chosen last on any note's menu; the menu item itself saves into it.
std::wstring& MerlaItem::LastTemplateGroup() {
    static std::wstring group;
    return group;
}

LRESULT MerlaItem::OnNotify(UINT message, WPARAM wp, LPARAM lp) {
    if (message != kToolkitCommand)
        return LWndMoveResize::OnNotify(message, wp, lp);
    const int command = static_cast<int>(wp);
    if (command == NoteCmd::kNewInDefaultGroup) {
        // The default group is an empty current group.
        CurrentGroup().clear();
        RunNewNoteCommand();
        return 0;
    }
    if (IsGroupListCommand(command, NoteCmd::kNewInDefaultGroup)) {
        const int entry = GroupListEntry(command, NoteCmd::kNewInDefaultGroup, note_groups_.size());
        if (entry < 0)
            return 0;
        // Indexes the groups of the menu this note showed last.
        CurrentGroup() = note_groups_[entry];
        RunNewNoteCommand();
        return 0;
    }
    if (command == NoteCmd::kSaveTemplate || command == NoteCmd::kTemplateToDefaultGroup ||
        IsGroupListCommand(command, NoteCmd::kTemplateToDefaultGroup)) {
        std::wstring& tpl_group = LastTemplateGroup();
        // The default group clears the last template group, a list command picks from the template
        // groups shown, and plain saving reuses the last group.
        if (command == NoteCmd::kTemplateToDefaultGroup) {
            tpl_group.clear();
        } else if (command != NoteCmd::kSaveTemplate) {
            const int entry = GroupListEntry(command, NoteCmd::kTemplateToDefaultGroup, tpl_groups_.size());
            if (entry < 0)
                return 0;
            tpl_group = tpl_groups_[entry];
        } else if (!tpl_group.empty() && !FolderExists(GroupTplsDir() + tpl_group)) {
            tpl_group.clear(); // deleted since it was chosen
        }
        bool failed = false;
        // Success is told over the main window; the failure notice shows only when the save
        // reports a failure.
        if (SaveNoteAsTemplate(Folder(), name_, tpl_group, MakeUniqueStamp(0), &failed))
            ShowMessageBox(NoticeOwner(handle_), NoteNotice::kTemplateAddedText, kMbOk | kMbNoMoreShow,
                           NoteNotice::kTemplateAdded, NoteNotice::kTemplateNoticeWidth);
        else if (failed)
            ShowMessageBox(handle_, NoteNotice::kTemplateNotSavedText, kMbOk, 0,
                           NoteNotice::kTemplateNoticeWidth);
        return 0;
    }
    // A nonzero count means a snooze command.
    if (const int minutes = MerlaMenuStopPrompt::SnoozeMinutes(command)) {
        SnoozeReminder(minutes);
        return 0;
    }
    switch (command) {
    case NoteCmd::kStopReminder:
        StopReminder();
        break;
    case NoteCmd::kReminder: {
        MerlaPrompt dialog(Folder());
        dialog.DoModal(MerlaPrompt::kId, handle_);
        break;
    }
    case NoteCmd::kChooseBackground:
        ChooseBackground();
        break;
    case NoteCmd::kDelete: {
        if (ShowMessageBox(handle_, kDeleteQuestion, kMbOk | kMbCancel, NoteNotice::kDeleteBoxId) != kMbOk)
            break;
        const int id = GetId();
        // The main window destroys this note while handling the message: nothing of it may be used after.
        if (HWND main = MainWindow())
            SendMessageW(main, NoteMsg::kMainRecycleNote, static_cast<WPARAM>(id), 0);
        if (HWND manager = HandleFromId(NoteMsg::kManagerWindowId))
            PostMessageW(manager, NoteMsg::kManagerNoteDeleted, 0, 0);
        return 0;
    }
    case NoteCmd::kTopMost: {
        NoteRecord record = Record();
        // Desktop embedding and top-most exclude each other: leaving the desktop comes first.
        if (to_desk_) {
            to_desk_ = false;
            SetDesktopEmbed(false);
            record.WriteInt(NoteKey::kToDesk, 0);
        }
        SetTopMost(!top_most_);
        record.WriteInt(NoteKey::kTopMost, top_most_ ? 1 : 0);
        break;
    }
    case NoteCmd::kExit:
        PostToMain(NoteCmd::kMainExit, 0);
        break;
    case NoteCmd::kToDesk: {
        NoteRecord record = Record();
        // Going to the desktop drops top-most first.
        if (top_most_) {
            SetTopMost(false);
            record.WriteInt(NoteKey::kTopMost, 0);
        }
        to_desk_ = !to_desk_;
        SetDesktopEmbed(to_desk_);
        record.WriteInt(NoteKey::kToDesk, to_desk_ ? 1 : 0);
        break;
    }
    case NoteCmd::kNewNote:
        RunNewNoteCommand();
        break;
    case NoteCmd::kManager:
        PostToMain(NoteCmd::kMainManager, 0);
        break;
    case NoteCmd::kHide:
        PostToMain(NoteCmd::kHide, GetId());
        break;
    case NoteCmd::kSnapshotAndClose:
        TakeSnapshot();
        // A note shown modally closes with 1 once the snapshot is taken.
        if (IsModal())
            EndDialog(handle_, 1);
        break;
    case NoteCmd::kMinimise:
        Show(SW_HIDE);
        ShowMessageBox(NoticeOwner(handle_), NoteNotice::kMinimisedText, kMbOk | kMbNoMoreShow,
                       NoteNotice::kMinimised, NoteNotice::kNoticeWidth);
        break;
    case NoteCmd::kMinimiseAll:
        PostToMain(NoteCmd::kMinimiseAll, 0);
        break;
    case NoteCmd::kPassThrough:
        WritePassThrough(!pass_through_);
        if (pass_through_)
            ShowMessageBox(NoticeOwner(handle_), NoteNotice::kPassThroughText, kMbOk | kMbNoMoreShow,
                           NoteNotice::kPassThroughSet, NoteNotice::kNoticeWidth);
        break;
    case NoteCmd::kPassThroughAll:
        PostToMain(NoteCmd::kPassThroughAll, 0);
        break;
    case NoteCmd::kClearPassThrough:
        WritePassThrough(false);
        break;
    case NoteCmd::kAddImage:
        // The picture goes where the right button was pressed.
        AddImageItem(POINT{rpress_.x, rpress_.y});
        break;
    case NoteCmd::kAddRichItem: {
        // Where the menu was asked for, on empty paper only.
        const POINT at{rpress_.x, rpress_.y};
        if (!ItemAt(at))
            AddRichItem(at);
        break;
    }
    default:
        // Image and rich text items, the reminder dialog and its stop join with their own windows.
        break;
    }
    return 0;
}
