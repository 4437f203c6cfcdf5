/*
 * Shows release notes in a read-only, wrapping text box above a row of three buttons in the
 * bottom-right corner. OnCreate places the window, lays the buttons out from right to left and
 * sizes the text box to fill the space between the caption and the buttons. When the dialog runs
 * modally, a button click ends it with that button's id, and Close ends it as if "later" were
 * pressed.
 */
#include "app/MerlaUpdate.h"

#include <algorithm>
#include <tuple>

namespace {
constexpr int kTextInset = 14, kTextTop = 8;
constexpr int kButtonsBottom = 10, kButtonsRight = 14, kButtonGap = 8;
constexpr int kUpdateWidth = 56, kSkipWidth = 100, kLaterWidth = 72;
constexpr int kTextButtonsGap = 12;
} // namespace

MerlaUpdate::MerlaUpdate(std::wstring notes) : MerlaCaption(kWidth, kHeight), notes_(std::move(notes)) {
    SetObjectName(L"MerlaUpdate");
    SetTitle(L"发现新的版本...");
    SetTitleIcon(L"Merla.png");
}

bool MerlaUpdate::OnCreate() {
    const bool ok = MerlaCaption::OnCreate();
    // Over the desktop: centred in the work area of the monitor under the cursor.
    PlaceOverParent(2);
    const RECT rc = ClientRectUnits();
    const int y = rc.bottom - kButtonHeight - kButtonsBottom;
    int x = rc.right - kButtonsRight;
    // Placed right to left: later, then skip, then update. With rc.right = 400, x starts at 386,
    // later spans 314–386, skip 206–306 and update 142–198.
    for (auto [button, id, width] :
         {std::tuple{&later_, kLaterId, kLaterWidth}, std::tuple{&skip_, kSkipId, kSkipWidth},
          std::tuple{&update_, kUpdateId, kUpdateWidth}}) {
        x -= width;
        button->Create(id, L"", 0, WS_CHILD | WS_VISIBLE, x, y, width, kButtonHeight, handle_);
        x -= kButtonGap;
    }
    const int left = rc.left + margin_ + kTextInset;
    const int top = caption_height_ + margin_ + kTextTop;
    text_.SetReadOnly(true);
    text_.SetWrap(true);
    // Clamped to at least 1, so a very narrow client area still gets a text control.
    const int width = std::max(static_cast<int>(rc.right) - kTextInset - left, 1);
    // The text box ends kTextButtonsGap above the button row's top y.
    const int height = std::max(y - kTextButtonsGap - top, 1);
    // Notes are inserted only when the control was created.
    if (text_.Create(0, L"", 0, WS_CHILD | WS_VISIBLE, left, top, width, height, handle_))
        text_.InsertText(notes_, 0, 0, false);
    Refresh();
    return ok;
}

LRESULT MerlaUpdate::OnNotify(UINT message, WPARAM wp, LPARAM lp) {
    const LRESULT result = MerlaCaption::OnNotify(message, wp, lp);
    if (message == LNotify::kButtonClicked) {
        const int id = static_cast<int>(wp);
        // A modeless window does nothing here; the base handler's result is still returned.
        if ((id == kUpdateId || id == kSkipId || id == kLaterId) && IsModal())
            EndDialog(handle_, id);
    }
    return result;
}

void MerlaUpdate::Close() {
    // Closing a modal dialog in any other way answers kLaterId.
    if (IsModal())
        EndDialog(handle_, kLaterId);
    else
        MerlaCaption::Close();
}
