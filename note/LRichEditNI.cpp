/*
 * Implements a rich-text box that lives inside a note. It loads its content from an RTF file
 * beside the note's record. Older line-gap and row-icon elements from the XML record are applied
 * to that content and then removed. Content is saved on focus loss, on close, and on a delayed
 * timer after typing. Editing starts from a note click through StartEditing, which arms a
 * focus-check timer; CheckFocus and OnKillFocus decide when editing ends, and they keep it going
 * while the box's own menus, the font bar or its popups are in use. Commands arrive through
 * OnNotify and WindowProc messages, and most end in a reflow, a repaint and OnChanged.
 */
#include "note/LRichEditNI.h"

#include "base/DialogDpiScope.h"
#include "toolkit/FileDialogs.h"
#include "base/AppPaths.h"
#include "base/SysConfig.h"
#include "note/LRichEditNIMenu.h"
#include "note/MerlaFcbtFF.h"
#include "richtext/FontRegistry.h"
#include "toolkit/LCaret.h"
#include "richtext/LGlyphEditRow.h"
#include "richtext/LGlyphImage.h"
#include "richtext/LRichEditOp.h"
#include "richtext/PictureFit.h"
#include "settings/DisplayPassword.h"
#include "settings/MerlaAddPwd.h"
#include "settings/MerlaCheckEncrypt.h"
#include "store/NoteRecord.h"
#include "base/xml/CXmlDoc.h"
#include "base/xml/FileBytes.h"
#include "toolkit/MerlaMessageBox.h"
#include "toolkit/UiLook.h"

#include <commdlg.h>
#include <gdiplus.h>
#include <shellapi.h>

#include <algorithm>
#include <cmath>

namespace {

// The content file is named by the box id followed by this suffix, for example "7_rtf" for id 7 in
// the note's folder; ContentPath and SaveContentFile both build it this way.
constexpr wchar_t kRtfSuffix[] = L"_rtf";
constexpr wchar_t kRowIconSet[] = L"default";
// These name the older XML record's parts. An item's text is a line gap, matched to rows by order,
// or a row number; the image attribute names an icon file.
constexpr wchar_t kOlderItem[] = L"item";
constexpr wchar_t kOlderImage[] = L"image";
constexpr wchar_t kOpen[] = L"open";
constexpr wchar_t kPictureFilter[] = L"png gif jpg bmp 格式文件\0*.PNG;*.gif;*.jpg;*.bmp\0\0";
constexpr wchar_t kPictureTitle[] = L"选择一个图像文件";
constexpr UINT_PTR kSaveTimer = 60010;
// While written in, the box looks now and then whether the focus went somewhere it was not told of
// (from its menu or the font bar straight to another window).
constexpr UINT_PTR kFocusCheckTimer = 60011;
constexpr UINT kFocusCheckMs = 250;
// Typing is written this long after the last change, so a crash loses little and a keystroke
// never waits for a file.
constexpr UINT kSaveDelayMs = 2000;
// Line-height multiples, indexed by command minus kLineHeightFirst; SetLineHeightCommand turns
// each one into a gap measured in kLineGapUnit.
constexpr double kLineHeights[] = {1.0, 1.0, 1.15, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0}; // 30508..30516
// These are the two modes ApplyBarColor accepts; for any other value it does nothing.
constexpr int kColorText = 1, kColorHighlight = 2;
// Alpha byte of an ARGB value; FromColorRef always sets it, since a COLORREF carries no alpha.
constexpr uint32_t kOpaque = 0xFF000000;
constexpr int kBoldWeight = 700;
constexpr int kSizeStep = 2; // the font bar's grow and shrink

// When set, Ask sends every prompt of every box through this function instead of the message box.
LRichEditNI::AskFn g_ask = nullptr;

// Drops the alpha byte: 0x80112233 becomes RGB(0x11, 0x22, 0x33).
COLORREF ToColorRef(uint32_t argb) {
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

uint32_t FromColorRef(COLORREF c) {
    return kOpaque | (static_cast<uint32_t>(GetRValue(c)) << 16) |
           (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

// Returns null for a missing file, a file GDI+ reports an error for, or an image with zero width
// or height, so callers only need to check for null.
std::unique_ptr<Gdiplus::Bitmap> LoadPicture(const std::wstring& path) {
    if (!FileExists(path))
        return nullptr;
    auto picture = std::make_unique<Gdiplus::Bitmap>(path.c_str());
    if (picture->GetLastStatus() != Gdiplus::Ok || picture->GetWidth() == 0 || picture->GetHeight() == 0)
        return nullptr;
    return picture;
}

} // namespace

// One options object is shared by all boxes and built on first use; the constructor takes its
// default wrap setting from it.
RichItemOptions& RichOptions() {
    static RichItemOptions options;
    return options;
}

void LRichEditNI::SetMessageBoxHook(AskFn fn) {
    g_ask = fn;
}

LRichEditNI::LRichEditNI(std::wstring note_folder, std::wstring note_name)
    : NoteChildItem(*this, kKind, std::move(note_folder), std::move(note_name)) {
    SetObjectName(kKind.cls);
    wrap_ = RichOptions().auto_change_line != 0;
    lazy_caret_ = true;
    band_pictures_ = true; // draws nothing over the rows of its own
}

// Timers are killed only while the window still exists. A pending change is then saved directly,
// not left to the save timer.
LRichEditNI::~LRichEditNI() {
    if (handle_ && IsWindow(handle_)) {
        KillTimer(handle_, kMenuTimer);
        KillTimer(handle_, kSaveTimer);
        KillTimer(handle_, kFocusCheckTimer);
    }
    // A note closing (exit, logoff, hiding) while its box is being written in.
    if (editing_ || modified_)
        SaveAll();
    // The shared font bar must stop serving a box that is being destroyed.
    if (MerlaFcbtFF* bar = MerlaFcbtFF::Instance(); bar && bar->ServedBox() == this)
        bar->Detach();
}

std::unique_ptr<LWnd> LRichEditNI::MakeStored(const NoteChildPlace& place, int child_id) {
    return MakeStoredItem<LRichEditNI>(place, child_id, SIZE{kNewBoxWidth, kNewBoxHeight});
}

std::wstring LRichEditNI::ContentPath() {
    return folder_ + std::to_wstring(GetId()) + kRtfSuffix;
}

// With a stored record, loading_stored_ is set around LoadStored so that LoadFinished only
// reflows; the note draws everything itself when it shows.
bool LRichEditNI::CreateBox(int id, HWND note, const RECT& rect, NoteRecordReader* stored) {
    if (!Create(id, L"", 0, WS_CHILD | WS_VISIBLE, rect.left, rect.top, rect.right - rect.left,
                rect.bottom - rect.top, note))
        return false;
    if (stored) {
        loading_stored_ = true;
        LoadStored(*stored);
        loading_stored_ = false;
    }
    // Editable only while it has the focus: a press on it reaches the note, which decides.
    Enable(false);
    UpdateScrollBars();
    return true;
}

bool LRichEditNI::CreateStored(int id, HWND note, const RECT& rect, NoteRecordReader& stored) {
    return CreateBox(id, note, rect, &stored);
}

void LRichEditNI::LoadStored(NoteRecordReader& stored) {
    if (!stored.ok())
        return;
    int value = 0;
    if (stored.ReadInt(NoteKey::kAutoChangeLine, value))
        wrap_ = value != 0;
    if (stored.ReadInt(NoteKey::kIsFixed, value))
        fixed_width_ = value != 0;
    int encrypt = 0;
    stored.ReadInt(NoteKey::kEncryptShow, encrypt);

    std::wstring rtf;
    // The stored name is joined to folder_ only when IsPlainFileName accepts it. A missing file
    // leaves an empty, undamaged box, while a nonzero LoadRtf result marks it damaged and
    // read-only.
    if (stored.ReadText(NoteKey::kRtfText, rtf) && IsPlainFileName(rtf)) {
        const std::wstring path = folder_ + rtf;
        if (FileExists(path) && LoadRtf(path, false) != 0) {
            // Kept as it is: the box shows nothing and writes nothing over it.
            content_damaged_ = true;
            read_only_ = true;
        }
    }

    // Either older key in the record causes the record file itself to be parsed as XML to find the
    // older elements.
    std::wstring older_text;
    const bool has_older =
        stored.ReadText(NoteKey::kLineHeight, older_text) || stored.ReadText(NoteKey::kRowStates, older_text);
    CXmlDoc doc;
    if (has_older)
        doc.Load(RecordPath());
    // The cursor only goes forward: each older element is looked up from the root again.
    auto enter = [&doc](const wchar_t* name) {
        // Steps out of whatever element the previous lookup left the cursor in, so that Rewind
        // starts from the root.
        while (doc.OutOf()) {
        }
        doc.Rewind();
        return doc.FindNext(NoteKey::kRichEdit) && doc.Into() && doc.FindNext(name) && doc.Into();
    };
    bool older = false;
    if (enter(NoteKey::kLineHeight)) {
        older = true;
        // Line gaps are matched to rows by their order. Items past the last row or with empty text
        // are skipped, and each value is clamped to 0..1024, so "2000" gives 1024.
        for (int row = 0; doc.FindNext(kOlderItem); ++row) {
            const std::wstring text = doc.GetText();
            if (row < doc_.RowCount() && !text.empty())
                doc_.Row(row)->SetLineGap(std::clamp(_wtoi(text.c_str()), 0, 1024));
        }
    }
    if (enter(NoteKey::kRowStates)) {
        older = true;
        const int side = RowIconSide();
        while (doc.FindNext(kOlderItem)) {
            // _wtoi returns 0 for non-numeric text, so such an item applies to row 0.
            const int row = _wtoi(doc.GetText().c_str());
            const std::wstring image = doc.GetAttr(kOlderImage);
            if (row < 0 || row >= doc_.RowCount() || !IsPlainFileName(image))
                continue;
            auto picture = LoadPicture(RowIconDir(kRowIconSet) + image);
            if (!picture)
                continue;
            auto scaled = DrawPictureScaled(*picture, side, side);
            if (LGlyphImage* icon = scaled ? LGlyphImage::FromImage(scaled.get(), L"pngblip") : nullptr) {
                doc_.Row(row)->SetIconSize(side);
                doc_.Row(row)->SetIcon(icon);
            }
        }
        // The indent is computed once after all icons are set, so the text clears the widest icon.
        RecomputeIndent();
    }
    // A damaged content file is never rewritten, so in that case the older elements stay in the
    // record.
    older_elements_pending_ = older && !content_damaged_;
    if (encrypt) {
        protected_ = true;
        // Characters loaded from the file are masked before the first reflow.
        SetMasks(true);
    }
    Reflow();
    // The older elements go only once the content carrying what they said is on disk.
    if (older_elements_pending_ && SaveContent()) {
        CXmlDoc edit;
        if (edit.LoadForEdit(RecordPath())) {
            for (const wchar_t* name : {NoteKey::kLineHeight, NoteKey::kRowStates}) {
                while (edit.OutOf()) {
                }
                edit.Rewind();
                if (edit.FindNext(NoteKey::kRichEdit) && edit.Into() && edit.FindNext(name))
                    edit.RemoveCurrent();
            }
            // Both older elements are removed in one edit, and older_elements_pending_ is cleared
            // only if the record file saves.
            if (edit.Save(RecordPath()))
                older_elements_pending_ = false;
        }
    }
}

bool LRichEditNI::LayoutForNoteSize() {
    return Redraw();
}

// ---------------------------------------------------------------------------------------------
// Focus and editing

void LRichEditNI::OnNoteClick(POINT inside) {
    // A protected box first asks for the password, and editing does not start on this click.
    if (protected_)
        Unprotect(GetParent(handle_), true);
    else
        StartEditing(inside.x, inside.y);
}

void LRichEditNI::SaveWritten() {
    // A change still waiting for its delayed save goes too, as when the box closes.
    if (!editing_ && !modified_)
        return;
    StopSaveTimer();
    SaveAll();
}

// Enables the box, raises it above its sibling items without activating it, and takes the focus.
// It makes sure one row exists for the caret, then either selects a picture under the point or
// places the caret there.
void LRichEditNI::StartEditing(int x, int y) {
    editing_ = true;
    Enable(true);
    UpdateScrollBars();
    SetWindowPos(handle_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    TakeFocusFromHolder();
    if (doc_.RowCount() == 0)
        CreateRow(0);
    // The row lookup adds scroll_y_ because rows are positioned in content coordinates, while x
    // and y are client coordinates.
    if (!SelectPictureAt(RowAtY(y + scroll_y_), x, y)) {
        CaretFromPoint(x, y);
        Refresh();
        ShowCaret();
    }
    if (RichOptions().show_float_wnd)
        if (MerlaFcbtFF* bar = MerlaFcbtFF::Instance())
            bar->ShowAt(this);
    // Focus is polled every kFocusCheckMs while editing; OnKillFocus kills this timer when editing
    // ends.
    SetTimer(handle_, kFocusCheckTimer, kFocusCheckMs, nullptr);
}

// Editing ends only when the focus is on a window that is neither this box nor a shown part of its
// editing, and the front window is not one of ours. When a menu or popup has closed and our window
// is in front, focus returns here.
void LRichEditNI::CheckFocus() {
    LWnd* focused = Focused();
    const HWND front = GetForegroundWindow();
    if (focused == this && (!front || front == GetDesktopWindow())) {
        // Nothing is in front (Wine without a window manager hands the activation to the desktop
        // after a click on a window that does not take it): the keys come back here.
        SetFocusWnd();
        return;
    }
    if (focused == this || (focused && focused->IsShown() && IsPartOfEditing(focused)))
        return;
    if (!focused || !focused->IsShown() || IsPartOfEditing(focused)) {
        // A menu or a bar popup closed: the writing goes on here unless the user went elsewhere.
        if (FrontIsOurs()) {
            SetFocusWnd();
            return;
        }
    }
    // Set before OnKillFocus, as OnEscape does, so the loss counts as intended; a hidden window is
    // passed on as no new focus.
    leaving_ = true;
    OnKillFocus(focused && focused->IsShown() ? focused : nullptr);
}

// Empty means no row has an icon and there is at most one row, with no glyphs; a single blank row
// that carries an icon is not empty.
bool LRichEditNI::IsEmptyBox() const {
    for (int r = 0; r < doc_.RowCount(); ++r) {
        if (doc_.Row(r)->Icon())
            return false;
    }
    return doc_.RowCount() == 0 || (doc_.RowCount() == 1 && doc_.Row(0)->Children().empty());
}

// The box's own menus, the line-height menu, the font bar and any popup the bar owns count as part
// of editing, judged by their top-level window or by the window itself.
bool LRichEditNI::IsPartOfEditing(const LWnd* window) const {
    if (!window)
        return false;
    if (NoteChildItem::IsPartOfEditing(window))
        return true;
    LWnd* top = const_cast<LWnd*>(window)->GetTopLevel();
    if (dynamic_cast<LRichEditNIMenu*>(top) || dynamic_cast<LRichEditNIMenuMark*>(top) ||
        dynamic_cast<MerlaMenuLineHeight*>(top))
        return true;
    MerlaFcbtFF* bar = MerlaFcbtFF::Instance();
    return bar && (top == bar || bar->OwnsPopup(top) || bar->OwnsPopup(window));
}

void LRichEditNI::OnEscape() {
    LRichEdit::OnEscape();
    leaving_ = true; // the focus loss that follows is meant
}

void LRichEditNI::SetFocusWnd() {
    TakeFocusWith([this] { LRichEdit::SetFocusWnd(); });
}

// Returns false while FocusLeaves keeps the focus. Otherwise editing ends only once, because a
// later call finds editing_ false and returns right after the base handler.
bool LRichEditNI::OnKillFocus(LWnd* new_focus) {
    if (!FocusLeaves(new_focus))
        return false;
    const bool result = LRichEdit::OnKillFocus(new_focus);
    if (!editing_)
        return result;
    editing_ = false;
    KillTimer(handle_, kFocusCheckTimer);
    if (MerlaFcbtFF* bar = MerlaFcbtFF::Instance(); bar && bar->ServedBox() == this)
        bar->Detach();
    HideCaret();
    ClosePictureFrame();
    StopSaveTimer();
    // A box left shows no selection, as any text box that lost the focus.
    if (HasSelection())
        SetCaretOffset(CaretOffset());
    // The box repaints and saves everything only when KeptAfterEditing returns true; it is told
    // whether the box is empty and undamaged.
    if (KeptAfterEditing(IsEmptyBox() && !content_damaged_)) {
        Refresh();
        SaveAll();
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Store

bool LRichEditNI::SaveContentFile(std::wstring& name) {
    // Writes the RTF under the id-based name and returns that name. Nothing is written for a
    // damaged box or one without a window, and an unprotected box clears token_ first, so SaveRtf
    // gets an empty token.
    if (content_damaged_ || !handle_)
        return false;
    if (!protected_)
        token_.clear();
    name = std::to_wstring(GetId()) + kRtfSuffix;
    return SaveRtf(folder_ + name, token_);
}

// The record names the content file only after the file itself has been written.
bool LRichEditNI::SaveContent() {
    std::wstring name;
    return SaveContentFile(name) && Record().WriteText(NoteKey::kRtfText, name);
}

bool LRichEditNI::SaveAll() {
    if (!handle_)
        return false;
    // modified_ is cleared before writing, whatever the result of the writes.
    modified_ = false;
    // The content first, then one save of the record naming it: a failing disk leaves the record
    // as it was or whole.
    std::vector<RecordValue> values{{NoteKey::kIsFixed, fixed_width_ ? 1 : 0},
                                    {NoteKey::kAutoChangeLine, wrap_ ? 1 : 0}};
    std::wstring name;
    const bool content = SaveContentFile(name);
    if (content)
        values.push_back({NoteKey::kRtfText, name});
    // The flags are written even when the content is not, and the result is true only when both
    // writes succeed.
    return Record().WriteValues(values) && content;
}

void LRichEditNI::SaveRect() {
    LRichEdit::SaveRect();
    RecordRect();
}

// Re-masks newly typed characters in a protected box and resizes the box to its text. It then
// moves the save deadline forward; a damaged box never schedules a save.
void LRichEditNI::OnChanged() {
    if (protected_)
        SetMasks(true);
    FitToContent();
    UpdateScrollBars();
    if (!handle_ || content_damaged_)
        return;
    // Saved once the writing pauses. The timer is armed once, not at every key: arming it is a
    // round trip to the window server, a good part of a keystroke's own cost.
    save_due_ = GetTickCount64() + kSaveDelayMs;
    // save_armed_ stays false if SetTimer fails, so the next change tries to arm the timer again.
    if (!save_armed_)
        save_armed_ = SetTimer(handle_, kSaveTimer, kSaveDelayMs, nullptr) != 0;
}

void LRichEditNI::StopSaveTimer() {
    if (handle_)
        KillTimer(handle_, kSaveTimer);
    save_armed_ = false;
}

void LRichEditNI::OnTimer(UINT_PTR timer_id) {
    if (timer_id == kFocusCheckTimer) {
        CheckFocus();
        return;
    }
    if (timer_id == kSaveTimer) {
        const ULONGLONG now = GetTickCount64();
        // A timer that fires early, because typing moved the deadline, re-arms itself for the
        // remaining time. For example, typing at 0 ms and again at 1500 ms sets the deadline to
        // 3500 ms, so the firing at 2000 ms re-arms for 1500 ms.
        if (now < save_due_) {
            SetTimer(handle_, kSaveTimer, static_cast<UINT>(save_due_ - now), nullptr);
            return;
        }
        StopSaveTimer();
        SaveContent();
        return;
    }
    // The context menu opens from this timer once, kMenuDelayMs after the request.
    if (timer_id == kMenuTimer) {
        KillTimer(handle_, kMenuTimer);
        LRichEditNIMenu::Open(*this, menu_point_);
        return;
    }
    LRichEdit::OnTimer(timer_id);
}

// ---------------------------------------------------------------------------------------------
// Layout and scrolling

void LRichEditNI::LoadFinished() {
    // A stored box loads while its note is made: the note draws everything once when it shows.
    if (loading_stored_)
        LRichEdit::Reflow();
    else
        LRichEdit::LoadFinished();
}

bool LRichEditNI::Reflow() {
    const bool moved = LRichEdit::Reflow();
    UpdateScrollBars();
    return moved;
}

// The bars are moved without a repaint; UpdateScrollBars then sets their ranges and visibility,
// and the font bar follows the box.
bool LRichEditNI::OnSize(UINT type, int width, int height) {
    const bool changed = LRichEdit::OnSize(type, width, height);
    if (vbar_.GetHandle())
        MoveWindow(vbar_.GetHandle(), width - kBarThickness, 0, kBarThickness, height, FALSE);
    if (hbar_.GetHandle())
        MoveWindow(hbar_.GetHandle(), 0, height - kBarThickness, width, kBarThickness, FALSE);
    UpdateScrollBars();
    if (MerlaFcbtFF* window = MerlaFcbtFF::Instance())
        window->Follow(this);
    return changed;
}

void LRichEditNI::OnMove(int x, int y) {
    LRichEdit::OnMove(x, y);
    if (MerlaFcbtFF* window = MerlaFcbtFF::Instance())
        window->Follow(this);
}

// A bar is shown only when the content is larger than the visible area along its axis and the
// client area has size. The range adds the margins and padding to the content size, and the
// placement is computed in 96-DPI units and then scaled to the box's DPI.
LRichEditNI::BarLook LRichEditNI::LookOfBar(bool vertical) const {
    BarLook look;
    const RECT rc = ClientRect();
    const RECT units = ClientRectUnits();
    if (vertical) {
        look.shown = content_height_ > visible_height_ && rc.bottom > 0;
        look.range = content_height_ + TopMarginPx() + BottomMarginPx();
        look.pos = scroll_y_;
        look.place = RECT{units.right - kBarThickness, 0, units.right, units.bottom};
    } else {
        look.shown = content_width_ > visible_width_ && rc.right > 0;
        look.range = content_width_ + LeftPaddingPx() + doc_.TextIndentPx() + RightPaddingPx();
        look.pos = scroll_x_;
        look.place = RECT{0, units.bottom - kBarThickness, units.right, units.bottom};
    }
    look.place = RectToDpi(look.place, Dpi());
    return look;
}

void LRichEditNI::UpdateScrollBars() {
    if (!handle_)
        return;
    const BarLook v = LookOfBar(true), h = LookOfBar(false);
    // Most boxes never scroll, and a box not written in takes no input: two windows on every note
    // would cost its start-up more than its text does.
    if (!vbar_.GetHandle() && (v.shown || h.shown) && editing_) {
        const RECT units = ClientRectUnits();
        vbar_.Create(0, L"", 0, WS_CHILD, units.right - kBarThickness, 0, kBarThickness, units.bottom,
                     handle_);
        hbar_.Create(0, L"", 0, WS_CHILD, 0, units.bottom - kBarThickness, units.right, kBarThickness,
                     handle_);
        vbar_.SetThumbColor(kThemeColor);
        hbar_.SetThumbColor(kThemeColor);
    }
    // Both bars are created together. Until they exist, PaintOverContent draws the thumbs itself.
    if (!vbar_.GetHandle() || !hbar_.GetHandle())
        return;
    vbar_.SetRange(0, v.range);
    hbar_.SetRange(0, h.range);
    vbar_.SetScrollPos(v.pos);
    hbar_.SetScrollPos(h.pos);
    // SW_SHOWNA shows a bar without activating it.
    if (v.shown != vbar_.IsShown())
        vbar_.Show(v.shown ? SW_SHOWNA : SW_HIDE);
    if (h.shown != hbar_.IsShown())
        hbar_.Show(h.shown ? SW_SHOWNA : SW_HIDE);
}

// While no bar windows exist, this draws only the thumb of each shown bar, in the theme colour.
// The thumb is clipped to its bar and to cut, and offset into the work surface, whose origin is
// cut's top-left corner.
void LRichEditNI::PaintOverContent(LSurface& work, const RECT& cut) {
    LRichEdit::PaintOverContent(work, cut);
    if (vbar_.GetHandle())
        return;
    for (const bool vertical : {true, false}) {
        const BarLook look = LookOfBar(vertical);
        if (!look.shown)
            continue;
        const SIZE size{look.place.right - look.place.left, look.place.bottom - look.place.top};
        RECT thumb = LWndScrollBar::ThumbRect(vertical, size, 0, look.range, look.pos);
        OffsetRect(&thumb, look.place.left, look.place.top);
        RECT shown;
        if (!IntersectRect(&shown, &thumb, &look.place) || !IntersectRect(&shown, &shown, &cut))
            continue;
        work.FillRect(shown.left - cut.left, shown.top - cut.top, shown.right - shown.left,
                      shown.bottom - shown.top, kThemeColor);
    }
}

// fitting_ guards against re-entry while this call resizes the window.
void LRichEditNI::FitToContent() {
    if (fitting_ || !handle_)
        return;
    // In 96-DPI units, as the record keeps it; the text is laid out in the display's pixels.
    RECT limit{};
    GetClientRect(GetParent(handle_), &limit);
    const RECT wr = RectOnNote();
    const int wanted = Units(content_height_) + top_margin_ + bottom_margin_;
    // Height is the text's wanted height clamped between kNewBoxHeight and room. room is the space
    // from the box's top to the note's bottom, but never less than kNewBoxHeight, so the clamp's
    // lower bound never exceeds its upper bound.
    const int room = std::max<int>(Units(static_cast<int>(limit.bottom)) - wr.top, kNewBoxHeight);
    const int height = std::clamp(wanted, static_cast<int>(kNewBoxHeight), room);
    if (height == wr.bottom - wr.top)
        return;
    fitting_ = true;
    SetWindowPos(handle_, nullptr, 0, 0, Px(static_cast<int>(wr.right - wr.left)), Px(height),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    fitting_ = false;
    if (LWnd* top = GetTopLevel(); top && top->Redraw())
        top->Present();
    // The record keeps the box's top-left corner and width, with the new height.
    Record().WriteRect(NoteRect{wr.left, wr.top, wr.right, wr.top + height});
}

void LRichEditNI::OnMouseWheel(int keys, int delta, int x, int y) {
    LRichEdit::OnMouseWheel(keys, delta, x, y);
    UpdateScrollBars();
}

// Scroll notices carry the bar id in wp and the position in lp; a position equal to the current
// one is ignored.
LRESULT LRichEditNI::OnNotify(UINT message, WPARAM wp, LPARAM lp) {
    if (message == LNotify::kScrollPos) {
        const int pos = static_cast<int>(lp);
        if (static_cast<int>(wp) == vbar_.GetId() && pos != scroll_y_)
            SetScroll(scroll_x_, pos);
        else if (static_cast<int>(wp) == hbar_.GetId() && pos != scroll_x_)
            SetScroll(pos, scroll_y_);
        return 0;
    }
    if (message == LNotify::kCommand) {
        RunCommand(static_cast<int>(wp));
        return 0;
    }
    if (message == LNotify::kScrollLostFocus && editing_) {
        // A menu of the box closed.
        CheckFocus();
        return 0;
    }
    return LRichEdit::OnNotify(message, wp, lp);
}

LRESULT LRichEditNI::WindowProc(UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
    case WM_ACTIVATE:
        // The focus call activates the box itself under Wine; the note's own activation is what
        // tells the box where the focus went.
        return DefWindowProcW(handle_, message, wp, lp);
    // The alpha from lp is clamped to 0..255, so 300 becomes 255.
    case RichItemMsg::kSetAlpha:
        alpha_ = std::clamp(static_cast<int>(lp), 0, 255);
        SetAlpha(alpha_);
        Refresh();
        return 0;
    case RichItemMsg::kSetRowIcon:
        // lp carries an icon file path; a null lp does nothing.
        if (lp)
            SetRowIconFile(reinterpret_cast<const wchar_t*>(lp));
        return 0;
    case RichItemMsg::kBarFont:
        // wp carries the font pointer and lp the ApplyBarFont flags.
        ApplyBarFont(reinterpret_cast<Gdiplus::Font*>(wp), static_cast<int>(lp));
        return 0;
    case RichItemMsg::kBarColor:
        ApplyBarColor(static_cast<uint32_t>(wp), static_cast<int>(lp));
        return 0;
    default:
        break;
    }
    return LRichEdit::WindowProc(message, wp, lp);
}

// The menu opens from OnTimer after kMenuDelayMs at the point kept here. A second request before
// then restarts the timer with the newer point, because SetTimer replaces a timer with the same
// id.
void LRichEditNI::OnContextMenu(HWND window, int x, int y) {
    menu_point_ = POINT{x, y};
    SetTimer(handle_, kMenuTimer, kMenuDelayMs, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Commands

int LRichEditNI::Ask(const std::wstring& text, int flags, int id) {
    // Uses the hook when one is set, otherwise a message box owned by this box.
    if (g_ask)
        return g_ask(handle_, text, flags, id);
    return ShowMessageBox(handle_, text, flags, id);
}

void LRichEditNI::RunCommand(int command) {
    using namespace RichItemCmd;
    // Line-height commands form one range and are handled before the switch.
    if (command >= kLineHeightFirst && command <= kLineHeightLast) {
        SetLineHeightCommand(command);
        return;
    }
    switch (command) {
    case kCut:
        SendMessageW(handle_, WM_CUT, 0, 0);
        break;
    case kCopy:
        SendMessageW(handle_, WM_COPY, 0, 0);
        break;
    case kPaste:
        SendMessageW(handle_, WM_PASTE, 0, 0);
        break;
    case kDelete:
        DeleteContentCommand();
        break;
    case kFontDialog:
        ChooseFontDialog();
        break;
    case kColorDialog:
        ChooseColorDialog(false);
        break;
    case kHighlightDialog:
    case kHighlightDialogToo:
        ChooseColorDialog(true);
        break;
    case kClearHighlight:
        // A highlight of 0 clears it; setting modified_ makes SaveWritten and the destructor save
        // the change.
        ApplyHighlight(0);
        modified_ = true;
        break;
    case kRowIconNone:
        RemoveRowIcon();
        break;
    case kRowIconManage:
        ShellExecuteW(nullptr, kOpen, RowIconDir(kRowIconSet).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        break;
    case kInsertPicture: {
        std::wstring path;
        bool chosen = false;
        {
            // The DPI scope covers only the dialog and ends before the picture is inserted.
            const DialogDpiScope dpi;
            chosen =
                AskOpenFileName(GetParent(handle_), kPictureFilter, kPictureTitle, path, OFN_NOCHANGEDIR);
        }
        if (chosen)
            InsertPictureFile(path);
        break;
    }
    case kWrap:
        SetWrapAndSave(!wrap_);
        break;
    case kProtect:
        if (protected_)
            Unprotect(GetParent(handle_), true);
        else
            Protect(GetParent(handle_));
        break;
    default:
        break;
    }
}

// A box that is empty, or holds one blank row with no icon, is cleared without asking. Otherwise,
// a No answer or a pending delete leaves the content alone and skips HandFocusBack; clearing
// leaves one empty row for the caret.
void LRichEditNI::DeleteContentCommand() {
    if (!IsEmptyBox() && !(doc_.RowCount() == 1 && doc_.Row(0)->IsBlank() && !doc_.Row(0)->Icon())) {
        if (Ask(kDeleteQuestion, kMbYes | kMbNo, 0) != kMbYes || IsDeletePending())
            return;
        Clear();
        CreateRow(0);
        Reflow();
        Refresh();
    }
    HandFocusBack();
}

// Scales the picture to fit GetPictureMaxSide, replaces any selection with it at the caret, and
// then shows kPictureNotice. Returns false for a read-only box, an unreadable file, or a failed
// scale or insert.
bool LRichEditNI::InsertPictureFile(const std::wstring& path) {
    auto picture = LoadPicture(path);
    if (!picture || read_only_)
        return false;
    int w = 0, h = 0;
    FitPictureSize(static_cast<int>(picture->GetWidth()), static_cast<int>(picture->GetHeight()),
                   GetPictureMaxSide(), &w, &h);
    auto scaled = DrawPictureScaled(*picture, w, h);
    if (!scaled)
        return false;
    RemoveSelection(true, LRichEditOpGlyph::kKeyDelete);
    if (InsertPicture(scaled.get(), BlipTypeForFileName(path), caret_row_, caret_index_) != kResultOk)
        return false;
    Reflow();
    Refresh();
    OnChanged();
    Ask(kPictureNotice, kMbOk | kMbNoMoreShow, kPictureNoticeId);
    return true;
}

int LRichEditNI::GetPictureMaxSide() {
    return SysConfig::ReadImageMaxPixel(kPictureMaxSideDefault);
}

bool LRichEditNI::SetLineHeightCommand(int command) {
    if (command < RichItemCmd::kLineHeightFirst || command > RichItemCmd::kLineHeightLast)
        return false;
    const double multiple = kLineHeights[command - RichItemCmd::kLineHeightFirst];
    // The 1e-9 stops a product from truncating one below because of floating-point error; with a
    // unit of 100, 1.15 gives 115 rather than 114.
    const int gap = static_cast<int>(multiple * kLineGapUnit + 1e-9);
    if (!SetLineGapWithUndo(gap))
        return false;
    Reflow();
    Refresh();
    OnChanged();
    return true;
}

int LRichEditNI::RowIconSide() const {
    return SysConfig::ReadRowIconMaxPixel();
}

// The indent is the largest icon size plus padding, among the rows where that sum exceeds
// kMinIconIndent, and otherwise kNoIconIndent. When it is unchanged nothing else happens; when it
// changes, the visible width is recomputed and all rows are repainted.
void LRichEditNI::RecomputeIndent() {
    int indent = kNoIconIndent;
    for (int r = 0; r < doc_.RowCount(); ++r) {
        if (doc_.Row(r)->Icon() && doc_.Row(r)->IconSize() + kIconIndentPadding > kMinIconIndent)
            indent = std::max(indent, doc_.Row(r)->IconSize() + kIconIndentPadding);
    }
    if (indent == TextIndent())
        return;
    SetTextIndent(indent);
    const RECT rc = ClientRect();
    visible_width_ = rc.right - LeftPaddingPx() - doc_.TextIndentPx();
    ForgetPaintedRows();
}

// Puts the icon on the caret's row at the configured side and saves everything. It then starts
// editing at the top-left corner, or refocuses the box if editing is already under way.
bool LRichEditNI::SetRowIconFile(const std::wstring& path) {
    if (doc_.RowCount() == 0 || content_damaged_)
        return false;
    auto picture = LoadPicture(path);
    if (!picture)
        return false;
    const int side = RowIconSide();
    int w = 0, h = 0;
    FitPictureSize(static_cast<int>(picture->GetWidth()), static_cast<int>(picture->GetHeight()), side, &w,
                   &h);
    auto scaled = DrawPictureScaled(*picture, w, h);
    LGlyphImage* icon = scaled ? LGlyphImage::FromImage(scaled.get(), BlipTypeForFileName(path)) : nullptr;
    if (!icon)
        return false;
    LGlyphEditRow* row = doc_.Row(caret_row_);
    row->SetIconSize(side);
    row->SetIcon(icon);
    // The row's pixels are drawn again with the icon.
    row->Painted().mark = 0;
    RecomputeIndent();
    Reflow();
    Refresh();
    SaveAll();
    if (!editing_)
        StartEditing(0, 0);
    else
        SetFocusWnd();
    return true;
}

bool LRichEditNI::RemoveRowIcon() {
    if (doc_.RowCount() == 0)
        return false;
    LGlyphEditRow* row = doc_.Row(caret_row_);
    if (!row->Icon())
        return false;
    row->RemoveIcon();
    row->Painted().mark = 0;
    RecomputeIndent();
    Reflow();
    Refresh();
    SaveAll();
    return true;
}

// Only the wrap flag is written to the record, not the content.
void LRichEditNI::SetWrapAndSave(bool on) {
    SetWrap(on);
    Record().WriteInt(NoteKey::kAutoChangeLine, on ? 1 : 0);
    UpdateScrollBars();
}

// Input-method composition is switched with the masking, and painted rows are forgotten only when
// a glyph actually changed.
void LRichEditNI::SetMasks(bool on) {
    SetInputMethodOff(on);
    bool changed = false;
    for (int r = 0; r < doc_.RowCount(); ++r) {
        for (LGlyph* g : doc_.Row(r)->Children()) {
            if (g->IsChar() && g->Masked() != on) {
                g->SetMasked(on);
                changed = true;
            }
        }
    }
    if (changed)
        ForgetPaintedRows();
}

// Uses the box's own token, then the current display password hash, and finally asks the user to
// set a password. If none results, or a delete is pending, nothing changes; otherwise the content
// is saved with the token.
bool LRichEditNI::Protect(HWND dialog_parent) {
    if (protected_ || content_damaged_)
        return false;
    std::string token = token_;
    if (token.empty())
        token = DisplayPasswordHash();
    if (token.empty() && SetDisplayPasswordFromDialog(dialog_parent))
        token = DisplayPasswordHash();
    if (token.empty() || IsDeletePending())
        return false;
    token_ = token;
    protected_ = true;
    SetMasks(true);
    Reflow();
    Refresh();
    Record().WriteInt(NoteKey::kEncryptShow, 1);
    SaveContent();
    return true;
}

bool LRichEditNI::Unprotect(HWND dialog_parent, bool ask) {
    if (!protected_)
        return false;
    if (ask) {
        // A box written with another display password still opens with the one it was locked with.
        // With neither, nothing is left to check a password against: the box opens rather than
        // stay shut for good.
        const std::string hash = token_.empty() ? DisplayPasswordHash() : token_;
        if (!hash.empty() && (!CheckDisplayPassword(dialog_parent, hash) || IsDeletePending()))
            return false;
    }
    protected_ = false;
    SetMasks(false);
    Reflow();
    Refresh();
    Record().WriteInt(NoteKey::kEncryptShow, 0);
    SaveContent();
    return true;
}

// With a selection, the font is applied to it, and the grow or shrink flags change its size by
// kSizeStep. Without one, it only sets the font for new typing.
void LRichEditNI::ApplyBarFont(Gdiplus::Font* font, int flags) {
    if (!font)
        return;
    if (HasSelection()) {
        ApplyFont(font, flags, (flags & (kGrowSize | kShrinkSize)) ? kSizeStep : 0);
        Reflow();
        Refresh();
        OnChanged();
    } else {
        SetCurrentFont(font);
    }
    modified_ = true;
    if (editing_)
        SetFocusWnd();
}

// The text colour is forced opaque and also given to the caret; a highlight keeps the alpha it was
// given.
void LRichEditNI::ApplyBarColor(uint32_t argb, int mode) {
    if (mode == kColorText) {
        const uint32_t opaque = argb | kOpaque;
        ApplyColor(opaque);
        if (caret_)
            caret_->SetColor(opaque);
    } else if (mode == kColorHighlight) {
        ApplyHighlight(argb);
    } else {
        return;
    }
    Reflow();
    Refresh();
    OnChanged();
    modified_ = true;
    if (editing_)
        SetFocusWnd();
}

// Fills the dialog from the current font and converts its size between the box's 96-DPI units and
// the dialog's DPI in both directions. Returns false if the dialog is cancelled or a delete became
// pending.
bool LRichEditNI::ChooseFontDialog() {
    const FontEntry current = DescribeFont(font_);
    LOGFONTW lf{};
    lf.lfWeight = (current.style & Gdiplus::FontStyleBold) ? kBoldWeight : FW_NORMAL;
    lf.lfItalic = (current.style & Gdiplus::FontStyleItalic) ? TRUE : FALSE;
    lf.lfUnderline = (current.style & Gdiplus::FontStyleUnderline) ? TRUE : FALSE;
    lf.lfStrikeOut = (current.style & Gdiplus::FontStyleStrikeout) ? TRUE : FALSE;
    lf.lfCharSet = DEFAULT_CHARSET;
    // Copying at most LF_FACESIZE - 1 characters leaves the last one zero from lf{}, so the face
    // name is always terminated.
    wcsncpy(lf.lfFaceName, current.family.c_str(), LF_FACESIZE - 1);
    CHOOSEFONTW cf{};
    cf.lStructSize = sizeof(cf);
    cf.hwndOwner = GetParent(handle_);
    cf.lpLogFont = &lf;
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS;
    cf.rgbColors = ToColorRef(color_);
    {
        const LDialogScope over(cf.hwndOwner);
        const DialogDpiScope dpi;
        // The dialog's heights are pixels of its DPI; the box keeps 96-DPI units.
        lf.lfHeight = -ScaleToDpi(current.size, dpi.Dpi());
        if (!ChooseFontW(&cf) || IsDeletePending())
            return false;
        lf.lfHeight = ScaleFromDpi(static_cast<int>(std::abs(lf.lfHeight)), dpi.Dpi());
    }
    int style = Gdiplus::FontStyleRegular;
    if (lf.lfWeight >= kBoldWeight)
        style |= Gdiplus::FontStyleBold;
    if (lf.lfItalic)
        style |= Gdiplus::FontStyleItalic;
    if (lf.lfUnderline)
        style |= Gdiplus::FontStyleUnderline;
    if (lf.lfStrikeOut)
        style |= Gdiplus::FontStyleStrikeout;
    // The size is never below 1 pixel.
    const int size = std::max(1, static_cast<int>(std::abs(lf.lfHeight)));
    Gdiplus::Font* font = FontRegistry::Instance().Get(lf.lfFaceName, size, style, Gdiplus::UnitPixel);
    // Every style is set or cleared explicitly, so the dialog's choice replaces the selection's
    // styles instead of adding to them.
    int flags = kTakeFamily | kTakeSize;
    flags |= (style & Gdiplus::FontStyleBold) ? kSetBold : kClearBold;
    flags |= (style & Gdiplus::FontStyleItalic) ? kSetItalic : kClearItalic;
    flags |= (style & Gdiplus::FontStyleUnderline) ? kSetUnderline : kClearUnderline;
    flags |= (style & Gdiplus::FontStyleStrikeout) ? kSetStrikeout : kClearStrikeout;
    ApplyBarFont(font, flags);
    return true;
}

bool LRichEditNI::ChooseColorDialog(bool highlight) {
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof(cc);
    cc.hwndOwner = GetParent(handle_);
    // The shared custom colours go to the dialog as COLORREFs and come back as opaque ARGB; they
    // are saved only when the dialog is accepted.
    COLORREF custom[CustomColors::kCount] = {};
    for (int i = 0; i < CustomColors::kCount; ++i)
        custom[i] = ToColorRef(CustomColors::Table()[i]);
    cc.lpCustColors = custom;
    cc.rgbResult = ToColorRef(highlight ? highlight_ : color_);
    cc.Flags = CC_RGBINIT | CC_FULLOPEN;
    {
        const LDialogScope over(cc.hwndOwner);
        const DialogDpiScope dpi;
        if (!ChooseColorW(&cc) || IsDeletePending())
            return false;
    }
    for (int i = 0; i < CustomColors::kCount; ++i)
        CustomColors::Table()[i] = FromColorRef(custom[i]);
    CustomColors::Save();
    const uint32_t argb = FromColorRef(cc.rgbResult);
    ApplyBarColor(argb, highlight ? kColorHighlight : kColorText);
    // The bar shows the colour only now that the dialog accepted it.
    if (MerlaFcbtFF* window = MerlaFcbtFF::Instance())
        window->Bar().ApplyDialogColor(argb, highlight ? MerlaFCBT::kModeHighlight : MerlaFCBT::kModeText);
    if (!highlight)
        PostMessageW(GetParent(handle_), RichItemMsg::kTellNoteColor, argb, 0);
    return true;
}
