/*
 * Builds and runs the message box. OnCreate packs the flagged buttons from right to left along the
 * bottom, puts the check box left of them and adds a hidden static holding the message.
 * RenderContent draws the message under the caption. OnNotify maps button ids to results through
 * Finish. The list of notices not to show again is an XML file of item elements, each holding a
 * message id: SetNoMoreShow adds or removes an id, IsNoMoreShow looks one up, and ShowMessageBox
 * checks it before any window is made.
 */
#include "toolkit/MerlaMessageBox.h"

#include "base/AppPaths.h"
#include "base/xml/CXmlDoc.h"

namespace {

constexpr wchar_t kSettingsFile[] = L"MerlaMessageBox.xml";
constexpr wchar_t kRoot[] = L"MerlaMessageBox";
constexpr wchar_t kItem[] = L"nomoreshowitem";
constexpr wchar_t kCaptionText[] = L"Velin";
constexpr wchar_t kCaptionPicture[] = L"Merla.png";
constexpr wchar_t kNoMoreShowText[] = L"不再提示";
constexpr int kButtonsBottom = 10; // gap below the buttons
constexpr int kButtonsRight = 20;  // gap right of the rightmost button
constexpr int kMessageIndent = 37;
constexpr int kMessageTop = 9;     // below the caption strip
constexpr int kMessageBottom = 32; // kept free for the buttons
constexpr int kDefaultContentHeight = 120;

int LeadingInt(const std::wstring& text) {
    // Parses the leading decimal digits of an item's text; text that starts with no number reads
    // as 0.
    return static_cast<int>(wcstol(text.c_str(), nullptr, 10));
}

} // namespace

MerlaMessageBox::MerlaMessageBox(int flags, std::wstring title, std::wstring message, int height, int width)
    : MerlaCaption(width, height), flags_(flags), message_(std::move(message)) {
    SetObjectName(kRoot);
    SetTitle(std::move(title));
}

std::wstring MerlaMessageBox::SettingsPath() {
    return NormalSetDir() + kSettingsFile;
}

MerlaBt* MerlaMessageBox::ButtonOf(int flag) {
    switch (flag) {
    case kMbOk:
        return &ok_;
    case kMbCancel:
        return &cancel_;
    case kMbYes:
        return &yes_;
    case kMbNo:
        return &no_;
    case kMbReplace:
        return &replace_;
    case kMbSkip:
        return &skip_;
    case kMbNoMoreShow:
        return &check_;
    default:
        return nullptr;
    }
}

bool MerlaMessageBox::OnCreate() {
    const bool ok = MerlaCaption::OnCreate();
    PlaceOverParent(2);
    const RECT rc = ClientRectUnits();
    // Top edge shared by every button and the check box, kButtonsBottom units above the client
    // bottom.
    const int y = rc.bottom - kButtonHeight - kButtonsBottom;
    // From right to left, each directly left of the previous one.
    struct Slot {
        int flag;
        int id;
    };
    // Cancel sits rightmost, then No, Ok, Yes, Skip and Replace. With Ok and Cancel set, Cancel's
    // left edge is right - kButtonsRight - kButtonWidth, and Ok's is one kButtonWidth further
    // left.
    static constexpr Slot kOrder[] = {{kMbCancel, kCancelId}, {kMbNo, kNoId},     {kMbOk, kOkId},
                                      {kMbYes, kYesId},       {kMbSkip, kSkipId}, {kMbReplace, kReplaceId}};
    int right = rc.right - kButtonsRight;
    for (const Slot& slot : kOrder) {
        // Absent flags reserve no slot, so the buttons that are present stay packed against the
        // right edge.
        if (!(flags_ & slot.flag))
            continue;
        right -= kButtonWidth;
        // Every flag in kOrder has a case in ButtonOf, so the pointer is non-null here. The label
        // text is already held by the member button.
        ButtonOf(slot.flag)->Create(slot.id, L"", 0, WS_CHILD | WS_VISIBLE, right, y, kButtonWidth,
                                    kButtonHeight, handle_);
    }
    // The check box takes the space just left of the last button placed.
    if (flags_ & kMbNoMoreShow) {
        right -= kCheckWidth;
        check_.Create(0, kNoMoreShowText, 0, WS_CHILD | WS_VISIBLE, right, y, kCheckWidth, kButtonHeight,
                      handle_);
    }
    // A zero-sized static without WS_VISIBLE, so it only carries the text and draws nothing.
    message_text_ = CreateWindowExW(0, L"STATIC", message_.c_str(), WS_CHILD, 0, 0, 0, 0, handle_,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kMessageTextId)),
                                    GetModuleHandleW(nullptr), nullptr);
    Refresh();
    return ok;
}

LSurface MerlaMessageBox::RenderContent() {
    LSurface s = MerlaCaption::RenderContent();
    if (!s || message_.empty())
        return s;
    // The message starts kMessageTop units below the caption strip and its margin. Its height
    // stops kMessageBottom units short of the bottom, which keeps the button row clear.
    const int y0 = Px(caption_height_ + margin_ + kMessageTop);
    const int w = s.width() - 2 * y0, h = s.height() - y0 - Px(kMessageBottom);
    auto format = MakeTabbedFormat(message_, kAlignNear, kAlignNear, Dpi());
    LSurface text = DrawTextSurface(handle_, *format, message_, kDefaultTextColor, w, h);
    BlendWithAlpha(s, text, Px(margin_ + kMessageIndent), y0, static_cast<int>(kDefaultTextColor >> 24));
    return s;
}

void MerlaMessageBox::Finish(int result) {
    // A modal Ok result goes through OnOk; every other result ends the dialog with that flag as
    // the value DoModal returns.
    if (IsModal()) {
        if (result == kMbOk)
            OnOk();
        else
            EndDialog(handle_, result);
    } else {
        // Closing destroys the window; a posted WM_DESTROY alone would leave it on the screen.
        PostMessageW(handle_, WM_CLOSE, 0, 0);
    }
}

LRESULT MerlaMessageBox::OnNotify(UINT message, WPARAM wp, LPARAM lp) {
    const LRESULT result = MerlaCaption::OnNotify(message, wp, lp);
    // Notifications other than clicks pass through with the base result untouched.
    if (message != LNotify::kButtonClicked)
        return result;
    const int id = static_cast<int>(wp);
    // check_ has a window only when kMbNoMoreShow was set. It is tested before the switch because
    // it was created with id 0. The tick is saved at once, not when the box closes.
    if (check_.GetHandle() && id == check_.GetId()) {
        check_.SetChecked(!check_.IsChecked());
        SetNoMoreShow(GetId(), check_.IsChecked());
        check_.Refresh();
        return result;
    }
    switch (id) {
    case kOkId:
        Finish(kMbOk);
        break;
    case kCancelId:
        Finish(kMbCancel);
        break;
    case kYesId:
        Finish(kMbYes);
        break;
    case kNoId:
        Finish(kMbNo);
        break;
    case kReplaceId:
        Finish(kMbReplace);
        break;
    case kSkipId:
        Finish(kMbSkip);
        break;
    default:
        break;
    }
    return result;
}

void MerlaMessageBox::SetNoMoreShow(int id, bool on) {
    CXmlDoc doc;
    // With no readable settings file, or no element to step into, the choice is silently not
    // saved.
    if (!OpenSettings(doc) || !doc.Into())
        return;
    bool found = false;
    // The scan stops on the match, so RemoveCurrent below removes exactly that item.
    while (doc.FindNext(kItem)) {
        if (LeadingInt(doc.GetText()) == id) {
            found = true;
            break;
        }
    }
    // The file is only rewritten when the stored state differs from the wanted one.
    if (on == found)
        return;
    if (on) {
        // Moves to the last sibling so the new item is appended at the end of the list.
        while (doc.FindNext()) {
        }
        doc.AddNextInt(kItem, id);
    } else {
        doc.RemoveCurrent();
    }
    doc.Save(SettingsPath());
}

bool IsNoMoreShow(int id) {
    CXmlDoc doc;
    // Reads the same file that SettingsPath names; a missing file or missing root element counts
    // as not ticked.
    if (!doc.Load(NormalSetDir() + kSettingsFile) || !doc.FindNext(kRoot) || !doc.Into())
        return false;
    while (doc.FindNext(kItem)) {
        if (LeadingInt(doc.GetText()) == id)
            return true;
    }
    return false;
}

int ShowMessageBox(HWND parent, const std::wstring& message, int flags, int id, int width, int height) {
    // An id of 0 is never suppressed. A suppressed notice answers 0 without any window being
    // shown.
    if ((flags & kMbNoMoreShow) && id != 0 && IsNoMoreShow(id))
        return 0;
    // A height of 0 or less falls back to kDefaultContentHeight.
    MerlaMessageBox box(flags, kCaptionText, message, height > 0 ? height : kDefaultContentHeight, width);
    box.SetTitleIcon(kCaptionPicture);
    return static_cast<int>(box.DoModal(id, parent));
}
