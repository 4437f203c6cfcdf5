/*
 * Exports the chosen notes of a group as one RTF file, one text file or one PNG per note, with a
 * worker thread driving the steps and the GUI thread reading the notes. RunExport asks the user
 * for the target. RunExportTo asks before replacing files and runs the modal progress dialog
 * around a shared ExportRequest. For each note, Run sends the dialog a message and waits;
 * ExportCollector then reads the note and leaves its answer with PutAnswer, which Run collects
 * with TakeAnswer. Commit writes while holding commit_lock_, which Stop and Cancel also take, and
 * done_ is set once Run ends.
 */
#include "manager/ExportRequest.h"

#include "base/DialogDpiScope.h"
#include "toolkit/FileDialogs.h"
#include "base/NoteRegistries.h"
#include "manager/MerlaExportMsg.h"
#include "note/LRichEditNI.h"
#include "note/MerlaItem.h"
#include "note/NotePicture.h"
#include "note/NoteRichContent.h"
#include "richtext/GlyphDocument.h"
#include "richtext/LGlyphEditRow.h"
#include "richtext/LGlyphImage.h"
#include "richtext/LGlyphTChar.h"
#include "richtext/RtfFileWriter.h"
#include "store/NoteRecord.h"
#include "store/NoteStore.h"
#include "base/xml/Encoding.h"
#include "base/xml/FileBytes.h"
#include "toolkit/MerlaMessageBox.h"

#include <commdlg.h>
#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>

namespace {

constexpr int kPathChars = MAX_PATH;
// Each filter is a pair of a description and a pattern, each ended by a NUL, with an extra NUL
// ending the list, as the common file dialogs read them.
constexpr wchar_t kRichFilter[] = L"rtf 格式文件\0*.RTF\0\0";
constexpr wchar_t kRichTitle[] = L"保存为富文本...";
constexpr wchar_t kRichExtension[] = L".rtf";
constexpr wchar_t kTextFilter[] = L"txt 格式文件\0*.TXT\0\0";
constexpr wchar_t kTextTitle[] = L"保存文本...";
constexpr wchar_t kTextExtension[] = L".txt";
constexpr wchar_t kFolderTitle[] = L"选择一个文件夹...";
constexpr wchar_t kPictureExtension[] = L".png";
constexpr wchar_t kCarriageReturn = L'\r';
// Replaces each hidden character in both plain and rich output.
constexpr wchar_t kMaskChar = L'*';
// The UTF-8 byte-order mark, written before text that is saved as UTF-8.
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
// The extension's dot stands this far from the end of a file name that has one.
constexpr size_t kExtensionLength = 4;

// Null means that questions go to the real message box.
ExportAskFn g_ask = nullptr;
// Atomic because Run reads these on the worker thread while the setters may run on another thread.
std::atomic<DWORD> g_start_delay{ExportRequest::kStartDelayMs};
std::atomic<UINT> g_answer_timeout{ExportRequest::kAnswerTimeoutMs};
std::atomic<ExportBeforeWriteFn> g_before_write{nullptr};
constexpr int kNoticeChars = 128;

// Every question goes through here, so a hook set with SetExportAskHook answers in place of the
// user.
int Ask(HWND owner, const std::wstring& text, int flags) {
    return g_ask ? g_ask(owner, text, flags) : ShowMessageBox(owner, text, flags);
}

bool IsExportCommand(int command) {
    return command == ExportCmd::kRichText || command == ExportCmd::kPlainText ||
           command == ExportCmd::kPictures;
}

// The file bytes of exported plain text: CR LF line ends in the system's code page, or UTF-8 with a
// byte-order mark when that code page cannot hold all of it.
std::string TextFileBytes(const std::wstring& text) {
    std::wstring lines;
    lines.reserve(text.size() + text.size() / 8);
    // Each CR becomes CR LF: L"a\rb" turns into L"a\r\nb".
    for (wchar_t c : text) {
        if (c == kCarriageReturn)
            lines += L"\r\n";
        else
            lines.push_back(c);
    }
    bool lossy = false;
    // Code page 0 is the system's ANSI code page.
    std::string bytes = WideToCodePage(0, lines, &lossy);
    // Both checks must pass: the conversion must report no loss, and converting back must give the
    // same lines. Any change the conversion made, whether reported or not, makes the text go out
    // as UTF-8.
    if (lossy || CodePageToWide(0, bytes) != lines)
        bytes = kUtf8Mark + WideToUtf8(lines);
    return bytes;
}

// Applies to a masked box or to a glyph masked on its own. It covers only characters other than
// paragraph ends and tabs, so hidden text keeps its line breaks and tab stops.
bool HidesChar(const LGlyph& g, bool masked) {
    return (masked || g.Masked()) && g.IsChar() && !g.IsParagraphEnd() && !g.IsTab();
}

// Returns empty when the user cancels. Otherwise the chosen name gets the extension unless
// WithExtension finds one already, and the DialogDpiScope lasts for the whole dialog.
std::wstring AskSaveFile(HWND owner, const wchar_t* filter, const wchar_t* title, const wchar_t* extension) {
    std::wstring path;
    const DialogDpiScope dpi;
    if (!AskSaveFileName(owner, filter, title, path))
        return {};
    return WithExtension(path, extension);
}

std::wstring AskFolder(HWND owner) {
    // The folder browser needs COM on this thread; the program may not have started it.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::wstring folder;
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.lpszTitle = kFolderTitle;
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    const LDialogScope over(owner);
    const DialogDpiScope dpi;
    // The returned item list belongs to the caller and is freed with CoTaskMemFree. A folder with
    // no file-system path leaves the result empty.
    if (PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info)) {
        wchar_t path[kPathChars] = L"";
        if (SHGetPathFromIDListW(list, path))
            folder = path;
        CoTaskMemFree(list);
    }
    // S_FALSE also counts as success, so the extra COM reference of a thread that already had COM
    // is released too. A call that failed, such as one on a thread in another apartment mode, is
    // not balanced.
    if (SUCCEEDED(com))
        CoUninitialize();
    return folder;
}

} // namespace

void SetExportAskHook(ExportAskFn fn) {
    g_ask = fn;
}

void SetExportStartDelay(DWORD ms) {
    g_start_delay = ms;
}

void SetExportAnswerTimeout(UINT ms) {
    g_answer_timeout = ms;
}

void SetExportBeforeWriteHook(ExportBeforeWriteFn fn) {
    g_before_write = fn;
}

// Appends the extension unless a dot stands four characters from the end. "notes" and "a.md"
// become "notes.rtf" and "a.md.rtf", while "x.rtf" and even "x.txt" are kept as they are.
std::wstring WithExtension(std::wstring path, const std::wstring& extension) {
    if (path.size() < kExtensionLength || path[path.size() - kExtensionLength] != L'.')
        path += extension;
    return path;
}

// ---------------------------------------------------------------------------------------------
// ExportRequest: the part both threads share

ExportRequest::ExportRequest(int command, std::wstring folder, const std::set<std::wstring>& names,
                             std::wstring target)
    : command_(command), folder_(std::move(folder)), names_(names.begin(), names.end()),
      target_(std::move(target)), done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    // The trailing backslash lets NoteFolderOf append a note name directly. names_ holds the set's
    // names in its sorted order, so an index means the same note on both threads.
    if (!folder_.empty() && folder_.back() != L'\\')
        folder_ += L'\\';
}

// Returns empty for an index past the end or for a name that fails IsPlainFileName; CollectNote
// answers such notes with nothing.
std::wstring ExportRequest::NoteFolderOf(size_t index) const {
    if (index >= names_.size() || !IsPlainFileName(names_[index]))
        return {};
    return folder_ + names_[index] + L"\\";
}

std::wstring ExportRequest::PictureTarget(const std::wstring& name) const {
    std::wstring folder = target_;
    if (!folder.empty() && folder.back() != L'\\')
        folder += L'\\';
    return folder + name + kPictureExtension;
}

// For text and RTF, the target is itself the file. For pictures, the PNG of each usable name in
// the target folder is checked. RunExportTo asks once about all of them.
std::vector<std::wstring> ExportRequest::ExistingTargets() const {
    std::vector<std::wstring> existing;
    if (command_ != ExportCmd::kPictures) {
        if (FileExists(target_))
            existing.push_back(target_);
        return existing;
    }
    for (const std::wstring& name : names_) {
        if (IsPlainFileName(name) && FileExists(PictureTarget(name)))
            existing.push_back(PictureTarget(name));
    }
    return existing;
}

void ExportRequest::PutAnswer(std::string bytes, std::wstring text) {
    std::lock_guard<std::mutex> hold(answer_lock_);
    answer_bytes_ = std::move(bytes);
    answer_text_ = std::move(text);
}

// Moving leaves the members valid but unspecified. Clearing them ensures that a step with no fresh
// answer reads empty strings, not the previous note's.
void ExportRequest::TakeAnswer(std::string& bytes, std::wstring& text) {
    std::lock_guard<std::mutex> hold(answer_lock_);
    bytes = std::move(answer_bytes_);
    text = std::move(answer_text_);
    answer_bytes_.clear();
    answer_text_.clear();
}

bool ExportRequest::Start(const std::shared_ptr<ExportRequest>& request) {
    if (!request || !request->done_)
        return false;
    // A heap copy of the shared pointer goes to the thread as its parameter, so the request stays
    // alive until Run ends even if every other owner lets go. If the thread cannot be created, the
    // copy is freed here.
    auto* held = new std::shared_ptr<ExportRequest>(request);
    FileHandle thread(CreateThread(nullptr, 0, &ExportRequest::ThreadMain, held, 0, nullptr));
    if (!thread) {
        delete held;
        return false;
    }
    // Nobody waits for the thread by its handle: it ends on its own, and Finished tells when.
    return true;
}

// Polls the manual-reset event with a zero timeout, so it never blocks.
bool ExportRequest::Finished() const {
    return done_ && WaitForSingleObject(done_.get(), 0) == WAIT_OBJECT_0;
}

DWORD WINAPI ExportRequest::ThreadMain(void* param) {
    // Takes over the heap copy, keeps a reference of its own, and frees the copy at once.
    std::unique_ptr<std::shared_ptr<ExportRequest>> held(static_cast<std::shared_ptr<ExportRequest>*>(param));
    std::shared_ptr<ExportRequest> request = *held;
    held.reset();
    request->Run();
    return 0;
}

// Refuses once the last file has been committed, so false means that the export has already
// finished. Cancel, by contrast, sets the flag regardless.
bool ExportRequest::Stop() {
    std::lock_guard<std::mutex> hold(commit_lock_);
    if (last_written_)
        return false;
    cancel_ = true;
    return true;
}

void ExportRequest::Cancel() {
    std::lock_guard<std::mutex> hold(commit_lock_);
    cancel_ = true;
}

// SendMessageTimeoutW blocks until the dialog's thread handles the message or g_answer_timeout
// passes, and SMTO_ABORTIFHUNG gives up early on a hung window. A timeout, a cancel, a missing
// window or a zero answer all return false.
bool ExportRequest::Send(UINT message, WPARAM wp, LPARAM lp) {
    HWND dialog = Dialog();
    if (Cancelled() || !dialog || !IsWindow(dialog))
        return false;
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(dialog, message, wp, lp, SMTO_NORMAL | SMTO_ABORTIFHUNG, g_answer_timeout.load(),
                             &answer))
        return false;
    return answer != 0;
}

bool ExportRequest::Commit(const std::wstring& path, const std::string& bytes, int notes, bool last) {
    // The hook runs before the lock is taken, so it can call Stop or Cancel without deadlocking on
    // commit_lock_.
    if (ExportBeforeWriteFn hook = g_before_write.load())
        hook(*this);
    // Held while the file is written: a stop either comes first and nothing is written, or waits.
    std::lock_guard<std::mutex> hold(commit_lock_);
    if (cancel_)
        return false;
    // Empty bytes, such as a note with no picture or an export with no text, count their notes as
    // done without writing a file.
    if (bytes.empty()) {
        notes_done_ += notes;
    } else if (WriteFileAtomic(path, bytes)) {
        ++files_written_;
        notes_done_ += notes;
    }
    // Set under the lock, so Stop refuses as soon as the final commit has returned.
    last_written_ = last;
    return true;
}

void ExportRequest::Run() {
    Sleep(g_start_delay.load());
    const int n = static_cast<int>(names_.size());
    // Two steps are added to the notes: one after collecting and one at the close. With 3 notes,
    // the text path reports 1, 2 and 3, then 4, then 5 of 5.
    const int total = n + 2;
    std::string bytes;
    std::wstring text;
    bool going = true;
    if (command_ == ExportCmd::kPictures) {
        // Each step counts the pictures written so far, not the notes tried.
        for (int k = 0; k < n && going; ++k) {
            going = Send(ExportMsg::kCollectNote, k, 0);
            if (!going)
                break;
            TakeAnswer(bytes, text);
            // Only the commit for the final name is marked last. Progress counts files written, so
            // a note without a picture does not advance it.
            going = Commit(PictureTarget(names_[k]), bytes, 1, k == n - 1) && Progress(FilesWritten(), total);
        }
    } else {
        std::wstring all;
        for (int i = 0; i < n && going; ++i) {
            going = Progress(i + 1, total) && Send(ExportMsg::kCollectNote, i, 0);
            if (going) {
                TakeAnswer(bytes, text);
                all += text;
            }
        }
        going = going && Progress(n + 1, total);
        if (going && command_ == ExportCmd::kRichText) {
            // The answer is the RTF of everything collected on the GUI side. If the send fails,
            // going is already false and Commit is skipped.
            going = Send(ExportMsg::kFinishDocument, 0, 0);
            TakeAnswer(bytes, text);
        } else if (going) {
            // No text at all gives empty bytes, which Commit counts without creating a file.
            bytes = all.empty() ? std::string() : TextFileBytes(all);
        }
        going = going && Commit(target_, bytes, n, true);
    }
    if (going)
        going = Progress(total, total);
    // An answer that never came leaves the dialog waiting for a step that will not come.
    if (!going && !Cancelled()) {
        // Marks that the worker gave up on its own, which RunExportTo tells apart from a stop by
        // the user, and posts kEnded so that the dialog closes.
        abandoned_ = true;
        if (HWND dialog = Dialog())
            PostMessageW(dialog, ExportMsg::kEnded, 0, 0);
    }
    // Set last, after every write and message, so Finished reports true only when Run has nothing
    // left to do.
    SetEvent(done_.get());
}

// ---------------------------------------------------------------------------------------------
// ExportCollector: the GUI thread's part

ExportCollector::ExportCollector(std::shared_ptr<ExportRequest> request)
    : request_(std::move(request)), document_(std::make_unique<GlyphDocument>()) {}

ExportCollector::~ExportCollector() = default;

// Answers one step. An open note is read from its window's items, so the export takes its current
// content, while a closed note is loaded from its folder. For pictures, the answer is the PNG
// bytes that NotePicturePng gives.
bool ExportCollector::CollectNote(size_t index) {
    const std::vector<std::wstring>& names = request_->Names();
    if (index >= names.size())
        return false;
    const std::wstring& name = names[index];
    const std::wstring folder = request_->NoteFolderOf(index);
    // A note whose folder cannot be formed still gets an empty answer and true, so the step counts
    // as handled.
    if (folder.empty()) {
        request_->PutAnswer({}, {});
        return true;
    }
    if (request_->Command() == ExportCmd::kPictures) {
        std::string png;
        NotePicturePng(folder, name, png);
        request_->PutAnswer(std::move(png), {});
        return true;
    }
    std::wstring text;
    if (MerlaItem* note = FindOpenNote(name)) {
        // The note's rich items in the order of its list (all items keep that order among them).
        for (LWnd* item : note->AllItems()) {
            if (auto* box = dynamic_cast<LRichEditNI*>(item))
                AddBox(*box, box->IsProtected(), text);
        }
    } else {
        const NoteRichContent content(folder, name);
        for (const StoredRichBox& box : content.Boxes()) {
            // Each stored box gets a document sized to the width and height of its rectangle
            // before loading.
            GlyphDocument doc(box.rect.right - box.rect.left, box.rect.bottom - box.rect.top);
            if (content.Load(box, doc))
                AddBox(doc, box.masked, text);
        }
    }
    request_->PutAnswer({}, std::move(text));
    return true;
}

// For plain text, appends each glyph's text or one mask character. For rich text, copies each row
// into document_ with its line gap, icon and glyphs, and replaces a hidden character with a mask
// glyph in the same font, color, alpha and background.
void ExportCollector::AddBox(const RtfLoadTarget& box, bool masked, std::wstring& text) {
    // A box with no rows adds nothing, not even the paragraph end below.
    if (box.RowCount() == 0)
        return;
    const bool rich = request_->Command() == ExportCmd::kRichText;
    for (int r = 0; r < box.RowCount(); ++r) {
        const LGlyphEditRow* source = box.Row(r);
        LGlyphEditRow* row = rich ? document_->CreateRow(document_->RowCount()) : nullptr;
        if (row) {
            row->SetLineGap(source->LineGap());
            if (source->Icon()) {
                row->SetIconSize(source->IconSize());
                row->SetIcon(static_cast<LGlyphImage*>(source->Icon()->Clone()));
            }
        }
        std::vector<LGlyph*> copies;
        for (const LGlyph* g : source->Children()) {
            const bool hidden = HidesChar(*g, masked);
            if (!rich) {
                text += hidden ? std::wstring(1, kMaskChar) : g->GetText();
                continue;
            }
            LGlyph* copy = nullptr;
            if (hidden) {
                copy = LGlyphTChar::Create(kMaskChar, g->GetFont(), nullptr, g->GetColor(), g->GetAlpha());
                copy->SetBackColor(g->GetBackColor());
            } else {
                copy = g->Clone();
            }
            if (copy)
                copies.push_back(copy);
        }
        if (row)
            row->InsertGlyphs(row->Count(), copies);
    }
    // Each item ends with a paragraph end of its own.
    if (!rich) {
        text.push_back(kCarriageReturn);
        return;
    }
    LGlyph* end = LGlyphTChar::Create(kParagraphEnd, box.CurrentFont(), nullptr, box.CurrentColor(),
                                      box.CurrentAlpha());
    end->SetBackColor(box.CurrentHighlight());
    // The paragraph end goes on the document's last row, which is the row this box's final row
    // became.
    LGlyphEditRow* last = document_->Row(document_->RowCount() - 1);
    last->InsertGlyphs(last->Count(), {end});
}

bool ExportCollector::FinishDocument() {
    // Every box from every note collected so far goes into one RTF file.
    request_->PutAnswer(RtfBytes(document_->Glyphs(), false, {}), {});
    return true;
}

// ---------------------------------------------------------------------------------------------
// Entry points

ExportOutcome RunExportTo(HWND owner, int command, const std::wstring& group,
                          const std::set<std::wstring>& names, const std::wstring& target,
                          std::shared_ptr<ExportRequest>* started) {
    if (names.empty() || target.empty() || !IsExportCommand(command))
        return kExportNotStarted;
    // GroupFolderFor gives the folder that holds the group's note folders.
    auto request = std::make_shared<ExportRequest>(command, GroupFolderFor(group), names, target);
    // One question covers all existing targets, and any answer but Yes declines the whole export.
    if (!request->ExistingTargets().empty() &&
        Ask(owner, ExportRequest::kReplaceQuestion, kMbYes | kMbNo) != kMbYes)
        return kExportDeclined;
    INT_PTR result = 0;
    bool ran = false;
    {
        MerlaExportMsg dialog(request);
        result = dialog.DoModal(0, owner);
        ran = dialog.Started();
    }
    // The dialog has been destroyed by now; clearing the handle makes the worker's Send and
    // PostMessageW skip it.
    request->SetDialog(nullptr);
    // A dialog ended by anything other than OK counts as a stop, unless the worker abandoned the
    // export, in which case the missing notes are reported below.
    const bool stopped = result != kMbOk && !request->Abandoned();
    if (stopped)
        request->Cancel();
    // If the dialog never started the request, there is no outcome to report.
    if (!ran)
        return kExportNotStarted;
    if (started)
        *started = request;
    if (stopped)
        return kExportStopped;
    // The thread has written all it will before the dialog closed: what is missing is known.
    if (const int missing = request->NotesNotExported(); missing > 0) {
        wchar_t notice[kNoticeChars] = {};
        wsprintfW(notice, ExportRequest::kNotExportedFormat, missing);
        Ask(owner, notice, kMbOk);
        return kExportFailed;
    }
    return kExportCompleted;
}

// Asks for a file for RTF or text and for a folder for pictures; if the user cancels the choice,
// nothing starts.
ExportOutcome RunExport(HWND owner, int command, const std::wstring& group,
                        const std::set<std::wstring>& names) {
    if (names.empty() || !IsExportCommand(command))
        return kExportNotStarted;
    std::wstring target;
    if (command == ExportCmd::kRichText)
        target = AskSaveFile(owner, kRichFilter, kRichTitle, kRichExtension);
    else if (command == ExportCmd::kPlainText)
        target = AskSaveFile(owner, kTextFilter, kTextTitle, kTextExtension);
    else
        target = AskFolder(owner);
    if (target.empty())
        return kExportNotStarted;
    return RunExportTo(owner, command, group, names, target);
}
