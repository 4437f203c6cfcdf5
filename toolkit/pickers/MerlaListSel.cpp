/*
 * A popup with two stacked pick lists under caption bands: a short recent list on top and a full
 * list filling the rest. A click on a row sends kRowChosen to the popup, with the row in wp and
 * the list's id in lp. The popup keeps the row's text in chosen_, posts kChosen, moves the text to
 * the front of the recent list and saves it. It then lays the lists out again, because the recent
 * list's height follows its row count. Focus moves between the popup and its lists without
 * activating anything, and a focus loss to anything outside them closes the popup and posts
 * kClosed.
 */
#include "toolkit/pickers/MerlaListSel.h"

#include "base/AppPaths.h"
#include "base/xml/CXmlDoc.h"
#include "toolkit/pickers/PickerLook.h"

#include <gdiplus.h>

// ---------------------------------------------------------------------------------------------
// MerlaPickList

MerlaPickList::MerlaPickList(std::wstring object_name, std::wstring container, std::wstring item)
    : container_(std::move(container)), item_(std::move(item)) {
    // The object name also names the settings file and its root element, both read in SettingsPath
    // and LoadRows.
    SetObjectName(std::move(object_name));
}

std::wstring MerlaPickList::SettingsPath() {
    // For example, an object named MerlaFontList reads and writes MerlaFontList.xml in that
    // directory.
    return NormalSetDir() + GetObjectName() + L".xml";
}

LRESULT MerlaPickList::WindowProc(UINT message, WPARAM wp, LPARAM lp) {
    // A press on a scroll bar of the list: its own focus step would activate the popup.
    if (message == WM_PARENTNOTIFY && LOWORD(wp) == WM_LBUTTONDOWN)
        QuietFocusOnPress(*this, lp);
    return MerlaListBox::WindowProc(message, wp, lp);
}

void MerlaPickList::OnClick(WPARAM keys, int x, int y) {
    MerlaListBox::OnClick(keys, x, y);
    // RowAt is negative off the rows, so only a real row is reported, with the row in wp and the
    // list's id in lp, as MerlaListSel::WindowProc reads them.
    const int row = RowAt(x, y);
    if (row >= 0)
        SendToSubscribers(kRowChosen, static_cast<WPARAM>(row), static_cast<LPARAM>(GetId()));
}

std::unique_ptr<Gdiplus::Font> MerlaPickList::RowFont(int) {
    return CreateUiFont(Px(kUiFontSize));
}

bool MerlaPickList::AcceptsStored(const std::wstring& text) {
    return !text.empty();
}

void MerlaPickList::DrawItem(LSurface& surface, int index) {
    if (index < 0 || index >= static_cast<int>(rows_.size()))
        return;
    const Row& row = rows_[static_cast<size_t>(index)];
    // Row rectangles are in content coordinates; subtracting the scroll position places the row on
    // the visible surface.
    const int x = row.rect.left, y = row.rect.top - vbar_.GetPos();
    const int w = row.rect.right - row.rect.left, h = row.rect.bottom - row.rect.top;
    if (index == hover_ || index == selected_)
        BlendFill(surface, x, y, w, h, RowHighlightColor());
    auto font = RowFont(index);
    const int indent = Px(kTextIndent);
    // The highlight is already drawn when the row is too narrow for text past the indent.
    if (!font || w - indent <= 0)
        return;
    auto format = MakeStringFormat(kAlignNear, kAlignCenter);
    // NoWrap keeps a long name on one line, clipped to the width past the indent.
    format->SetFormatFlags(format->GetFormatFlags() | Gdiplus::StringFormatFlagsNoWrap);
    LSurface text = DrawTextSurface(handle_, *font, *format, row.text, kDefaultTextColor, w - indent, h);
    // The top byte of the text colour serves as the constant alpha of the blend.
    BlendWithAlpha(surface, text, x + indent, y, static_cast<int>(kDefaultTextColor >> 24));
}

LRESULT MerlaPickList::OnNotify(UINT message, WPARAM wp, LPARAM lp) {
    // A scroll bar of the list lost the focus to a window other than the list.
    if (message == LNotify::kScrollLostFocus) {
        // Posted rather than handled here: the top-level window checks the focus once the change
        // has settled and closes if it went outside.
        ScheduleFocusCheck(*this);
        return 0;
    }
    return MerlaListBox::OnNotify(message, wp, lp);
}

void MerlaPickList::SetFocusWnd() {
    TakeQuietFocus(*this);
}

bool MerlaPickList::OnKillFocus(LWnd* new_focus) {
    const bool result = MerlaListBox::OnKillFocus(new_focus);
    // When the list is inside a popup, its top-level window learns where the focus went through
    // kPopupFocusLost, so it can close.
    ReportFocusLoss(*this, new_focus);
    return result;
}

int MerlaPickList::FindRow(const std::wstring& text) const {
    for (size_t i = 0; i < rows_.size(); ++i) {
        const std::wstring& t = rows_[i].text;
        // The length test runs before the ordinal, case-insensitive compare, so "Arial" and
        // "arial" find the same row; the first match wins.
        if (t.size() == text.size() &&
            CompareStringOrdinal(t.c_str(), static_cast<int>(t.size()), text.c_str(),
                                 static_cast<int>(text.size()), TRUE) == CSTR_EQUAL)
            return static_cast<int>(i);
    }
    return -1;
}

void MerlaPickList::RemoveAll() {
    while (!rows_.empty())
        RemoveItem(static_cast<int>(rows_.size()) - 1);
}

void MerlaPickList::LoadRows(int max_rows) {
    CXmlDoc doc;
    // Expected layout: a root element named after the object, holding the container element,
    // holding the items. A missing step leaves the rows as they are.
    if (!doc.Load(SettingsPath()) || !doc.FindNext(GetObjectName()) || !doc.Into() ||
        !doc.FindNext(container_) || !doc.Into())
        return;
    // Loading stops at max_rows accepted rows. Rejected text and case-insensitive duplicates are
    // skipped, so stored "Arial" and "arial" give one row.
    while (static_cast<int>(rows_.size()) < max_rows && doc.FindNext(item_)) {
        const std::wstring text = doc.GetText();
        if (AcceptsStored(text) && FindRow(text) < 0)
            AddItem(text);
    }
}

void MerlaPickList::SaveRows() {
    CXmlDoc doc;
    if (!OpenSettings(doc) || !doc.Into())
        return;
    // Only the old container is replaced; other elements of the file stay.
    if (doc.FindNext(container_))
        doc.RemoveCurrent();
    // The empty loop walks to the last sibling, so AddNext appends the new container at the end.
    while (doc.FindNext()) {
    }
    doc.AddNext(container_);
    doc.Into();
    // Rows are written in list order, so the front row comes back first on the next load.
    for (const Row& row : rows_)
        doc.AddNext(item_, row.text);
    doc.Save(SettingsPath());
}

// ---------------------------------------------------------------------------------------------
// MerlaListSel

MerlaListSel::MerlaListSel(MerlaPickList& recent, MerlaPickList& full, std::wstring recent_caption,
                           std::wstring full_caption)
    : recent_(recent), full_(full), recent_caption_(std::move(recent_caption)),
      full_caption_(std::move(full_caption)) {
    SetObjectName(L"MerlaListSel");
}

namespace {

int RecentHeight(MerlaPickList& recent) {
    const int rows = recent.GetItemCount();
    // In 96-DPI units: three rows take 3 * kRowHeight. An empty list keeps kEmptyRecentHeight, so
    // its band and area stay visible.
    return rows > 0 ? rows * MerlaListBox::kRowHeight : MerlaListSel::kEmptyRecentHeight;
}

} // namespace

bool MerlaListSel::OnCreate() {
    const bool ok = LWndWithShadow::OnCreate();
    const int s = shadow_width_;
    const RECT rc = ClientRectUnits();
    const int w = rc.right - 2 * s;
    constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
    // These first sizes assume an empty recent list; LayoutLists below corrects them once LoadRows
    // has run.
    recent_.Create(0, L"", 0, kChild, s, s + kCaptionHeight, w, kEmptyRecentHeight, handle_);
    full_.Create(0, L"", 0, kChild, s, s + kEmptyRecentHeight + 2 * kCaptionHeight, w,
                 rc.bottom - 2 * s - kEmptyRecentHeight - 2 * kCaptionHeight, handle_);
    recent_.LoadRows(kMaxRecent);
    FillFullList();
    // Both lists report clicks to this window, where WindowProc turns them into OnRowChosen.
    recent_.Subscribe(MerlaPickList::kRowChosen, handle_);
    full_.Subscribe(MerlaPickList::kRowChosen, handle_);
    AddCompanion(&recent_, true);
    AddCompanion(&full_, true);
    LayoutLists();
    return ok;
}

void MerlaListSel::LayoutLists() {
    // Laid out in 96-DPI units, placed in pixels.
    const int s = shadow_width_;
    const RECT rc = ClientRectUnits();
    const int w = rc.right - 2 * s;
    const int rh = RecentHeight(recent_);
    const RECT recent = RectToDpi(RECT{s, s + kCaptionHeight, s + w, s + kCaptionHeight + rh}, Dpi());
    MoveWindow(recent_.GetHandle(), recent.left, recent.top, recent.right - recent.left,
               recent.bottom - recent.top, FALSE);
    // The full list starts after the recent list's band, the recent rows and its own band, and
    // reaches the bottom inside the shadow.
    const int full_top = s + rh + 2 * kCaptionHeight;
    const RECT full = RectToDpi(RECT{s, full_top, s + w, rc.bottom - s}, Dpi());
    MoveWindow(full_.GetHandle(), full.left, full.top, full.right - full.left, full.bottom - full.top, FALSE);
    // A hidden popup is not redrawn; when open, the second caption band moves with the recent
    // list's height.
    if (popup_.IsOpen())
        Refresh();
}

LSurface MerlaListSel::RenderContent() {
    LSurface s = LWndWithShadow::RenderContent();
    if (!s)
        return s;
    const int m = Px(shadow_width_), band = Px(kCaptionHeight);
    const int w = s.width() - 2 * m;
    auto font = CreateUiFont(Px(kUiFontSize));
    DrawCaptionBand(handle_, s, *font, kAlignCenter, recent_caption_, m, m, w, band);
    // The second band lies directly below the recent rows, matching full_top in LayoutLists less
    // one band.
    DrawCaptionBand(handle_, s, *font, kAlignCenter, full_caption_, m, m + band + Px(RecentHeight(recent_)),
                    w, band);
    return s;
}

void MerlaListSel::OpenAt(int x, int y, const std::wstring& value) {
    recent_.SetSelectedIndex(-1);
    const int row = full_.FindRow(value);
    // A value not in the full list gives -1, so no row is selected.
    full_.SetSelectedIndex(row);
    RECT rc{};
    GetWindowRect(handle_, &rc);
    popup_.Open(x, y, rc.right - rc.left, rc.bottom - rc.top);
    // Scrolled to the selection only after the popup has its size.
    full_.EnsureItemVisible(row);
    Refresh();
}

void MerlaListSel::SetFocusWnd() {
    TakeQuietFocus(*this);
}

void MerlaListSel::TellClosed() {
    PostToSubscribers(kClosed, static_cast<WPARAM>(GetId()), 0);
}

bool MerlaListSel::OnKillFocus(LWnd* new_focus) {
    const bool result = LWndWithShadow::OnKillFocus(new_focus);
    // Closing happens only when the focus left the popup and its lists.
    if (popup_.CloseUnlessInside(new_focus))
        TellClosed();
    return result;
}

void MerlaListSel::AddRecent(const std::wstring& text) {
    const auto& rows = recent_.Rows();
    // Text already at the front changes nothing and is not saved again.
    if (text.empty() || (!rows.empty() && rows.front().text == text))
        return;
    // Every case-insensitive match is removed, so adding "Arial" drops a stored "arial" before
    // inserting at the front.
    for (int i = recent_.FindRow(text); i >= 0; i = recent_.FindRow(text))
        recent_.RemoveItem(i);
    recent_.AddItem(text, 0);
    while (recent_.GetItemCount() > kMaxRecent)
        recent_.RemoveItem(recent_.GetItemCount() - 1);
    recent_.SaveRows();
}

void MerlaListSel::OnRowChosen(int list_id, int row) {
    // Any id other than the recent list's is taken as the full list.
    MerlaPickList& list = list_id == recent_.GetId() ? recent_ : full_;
    if (row < 0 || row >= list.GetItemCount())
        return;
    // The text is copied before AddRecent reorders the recent rows, which would make the row index
    // point elsewhere.
    chosen_ = list.Rows()[static_cast<size_t>(row)].text;
    PostToSubscribers(kChosen, 0, static_cast<LPARAM>(GetId()));
    AddRecent(chosen_);
    recent_.SetSelectedIndex(-1);
    full_.SetSelectedIndex(full_.FindRow(chosen_));
    // The recent list may have gained a row, so its height and the full list's top change.
    LayoutLists();
}

LRESULT MerlaListSel::WindowProc(UINT message, WPARAM wp, LPARAM lp) {
    if (message == MerlaPickList::kRowChosen) {
        OnRowChosen(static_cast<int>(lp), static_cast<int>(wp));
        return 0;
    }
    if (message == WM_MOUSEACTIVATE)
        return PickerPopup::kMouseActivateAnswer;
    bool closed = false;
    LWnd* new_focus = nullptr;
    if (popup_.Handle(message, wp, lp, closed, new_focus)) {
        if (closed)
            TellClosed();
        // WM_ACTIVATEAPP also reaches the base window after the popup has dealt with it.
        if (message != WM_ACTIVATEAPP)
            return 0;
    }
    return LWndWithShadow::WindowProc(message, wp, lp);
}
