/*
 * The export's progress dialog starts the export thread once its window exists, then answers the
 * thread's messages on the GUI thread: progress steps go to the rich edit, and note and document
 * requests go to its ExportCollector. It ends itself on the last progress step, or when the thread
 * posts kEnded. Cancel, Close and OnCancel all pass through ExportRequest::Stop, so a stop that
 * comes too late leaves the dialog open for the thread to close. The window is handed to the
 * request in OnCreate and withdrawn on WM_DESTROY and in the destructor.
 */
#include "manager/MerlaExportMsg.h"

#include <algorithm>

namespace {

constexpr wchar_t kCaption[] = L"Velin";
constexpr wchar_t kStepFormat[] = L"正在导出，已完成 %d/%d...";
constexpr wchar_t kFinishingText[] = L"正在完成导出...";
// The two steps beyond the notes: finishing the file, and closing.
constexpr int kExtraSteps = 2;
constexpr int kTextChars = 128;

MerlaExportMsg::ProgressHook g_progress_hook = nullptr;

} // namespace

void MerlaExportMsg::SetProgressHook(ProgressHook hook) {
    g_progress_hook = hook;
}

// request_ is declared before collector_, so it is initialised first from a copy; only then does
// collector_ take the moved pointer. Reordering those members would leave request_ empty.
MerlaExportMsg::MerlaExportMsg(std::shared_ptr<ExportRequest> request)
    : MerlaMessageBox(kMbCancel, kCaption, kMessage, kHeight, kWidth), request_(request),
      collector_(std::move(request)) {
    SetObjectName(L"MerlaExportMsg");
    SetTitleIcon(kPicture);
}

MerlaExportMsg::~MerlaExportMsg() {
    request_->SetDialog(nullptr);
}

// Here total is the note count plus 2. With 3 notes, total is 5: steps 1 to 3 show the step out of
// 3, step 4 shows kFinishingText, and step 5 gets empty text.
std::wstring MerlaExportMsg::ProgressText(int step, int total) {
    if (step >= total)
        return {};
    if (step == total - 1)
        return kFinishingText;
    wchar_t text[kTextChars] = {};
    wsprintfW(text, kStepFormat, step, total - kExtraSteps);
    return text;
}

bool MerlaExportMsg::OnCreate() {
    const bool ok = MerlaMessageBox::OnCreate();
    const RECT rc = ClientRectUnits();
    const int left = rc.left + kTextLeft;
    const int top = caption_height_ + margin_ + kTextTop;
    const int width = std::max<int>(rc.right - left, 1);
    const int height = std::max<int>(rc.bottom - kTextBottomGap - top, 1);
    text_.SetReadOnly(true);
    text_.SetWrap(true);
    if (text_.Create(0, L"", 0, WS_CHILD | WS_VISIBLE, left, top, width, height, handle_))
        text_.InsertText(kStartText, 0, 0, false);
    Refresh();
    // The window is handed over before Start, so the thread's first message finds it. If Start
    // fails, the window is withdrawn and the dialog ends with Cancel, leaving Started() false.
    request_->SetDialog(handle_);
    started_ = ExportRequest::Start(request_);
    if (!started_) {
        request_->SetDialog(nullptr);
        EndDialog(handle_, kMbCancel);
    }
    return ok;
}

LRESULT MerlaExportMsg::OnNotify(UINT message, WPARAM wp, LPARAM lp) {
    // When Stop refuses, the click is swallowed so the base class does not end the dialog; the
    // thread closes it with its last step instead.
    if (message == LNotify::kButtonClicked && static_cast<int>(wp) == kCancelId && !request_->Stop())
        return 0;
    return MerlaMessageBox::OnNotify(message, wp, lp);
}

void MerlaExportMsg::Close() {
    if (request_->Stop())
        MerlaMessageBox::Close();
}

void MerlaExportMsg::OnCancel() {
    if (request_->Stop())
        MerlaMessageBox::OnCancel();
}

LSurface MerlaExportMsg::RenderContent() {
    return MerlaCaption::RenderContent();
}

void MerlaExportMsg::ShowText(const std::wstring& text) {
    if (!text_.GetHandle())
        return;
    text_.Clear();
    text_.InsertText(text, 0, 0, false);
}

LRESULT MerlaExportMsg::WindowProc(UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
    case ExportMsg::kProgress: {
        const int step = static_cast<int>(wp), total = static_cast<int>(lp);
        // The closing step ends the dialog with OK, and the progress hook is not called for it.
        if (step >= total) {
            OnOk();
            return 1;
        }
        ShowText(ProgressText(step, total));
        if (g_progress_hook)
            g_progress_hook(*this, step, total);
        return 1;
    }
    case ExportMsg::kCollectNote:
        return collector_.CollectNote(static_cast<size_t>(wp)) ? 1 : 0;
    case ExportMsg::kFinishDocument:
        return collector_.FinishDocument() ? 1 : 0;
    case ExportMsg::kEnded:
        // kEnded is posted rather than sent, so it can arrive after the dialog has already ended.
        if (IsModal())
            EndDialog(handle_, kMbCancel);
        return 1;
    case WM_DESTROY:
        // The thread stops asking from here on.
        request_->SetDialog(nullptr);
        break;
    default:
        break;
    }
    return MerlaMessageBox::WindowProc(message, wp, lp);
}
