/*
 * Base toolkit objects. LObject takes ids from a shared registry, routes its heap blocks through
 * HeapQuarantine with a name attached to each release, and searches XML settings documents.
 * LObjectSub ties an object to a window: Create registers the toolkit class and creates the
 * window, Attach subclasses it to SharedProc and records it in Registry().objects, and SharedProc
 * hands every message to the object's WindowProc. DoModal runs an empty built-in dialog template,
 * whose WM_INITDIALOG attaches the waiting object through pending_dialog. DeleteLater hides or
 * destroys the window and hands the object to LCallFrame::Free.
 */
#include "toolkit/LObject.h"

#include "base/HeapQuarantine.h"
#include "base/LeadingInt.h"
#include "base/SysConfig.h"
#include "base/xml/CXmlDoc.h"
#include "toolkit/Dpi.h"
#include "toolkit/LCallFrame.h"
#include "toolkit/LWnd.h"
#include "toolkit/Toolkit.h"
#include "toolkit/ToolkitRegistry.h"

#include <vector>

namespace {

// The empty layered dialog every modal toolkit dialog runs on.
constexpr DWORD kDialogExStyle = WS_EX_LAYERED;
// DS_SETFONT is needed because the template carries the font that follows the title.
constexpr DWORD kDialogStyle = WS_POPUP | WS_SYSMENU | DS_SETFONT | DS_FIXEDSYS;
// Dialog units, which the dialog manager converts through the template's font.
constexpr short kDialogWidthDlu = 316, kDialogHeightDlu = 182;
constexpr WORD kDialogFontPoints = 8, kDialogFontWeight = 400;
constexpr BYTE kDialogCharset = 1;
constexpr const wchar_t* kDialogFont = L"MS Shell Dlg";

// DLGTEMPLATEEX laid out word by word: header, no menu, default class, empty title, then the font.
std::vector<WORD> BuildDialogTemplate() {
    std::vector<WORD> t;
    auto dword = [&t](DWORD v) {
        t.push_back(LOWORD(v));
        t.push_back(HIWORD(v));
    };
    // Version 1 followed by 0xFFFF marks an extended template; the DWORD fields that follow go in
    // the DLGTEMPLATEEX order helpID, exStyle, style.
    t.push_back(1);      // dlgVer
    t.push_back(0xFFFF); // signature: extended template
    dword(0);            // helpID
    dword(kDialogExStyle);
    dword(kDialogStyle);
    t.push_back(0); // no controls
    t.push_back(0); // x
    t.push_back(0); // y
    t.push_back(static_cast<WORD>(kDialogWidthDlu));
    t.push_back(static_cast<WORD>(kDialogHeightDlu));
    t.push_back(0); // menu
    t.push_back(0); // class
    t.push_back(0); // title
    // With DS_SETFONT the point size, weight, an italic byte and a charset byte come next, then
    // the face name ending in a 0 word.
    t.push_back(kDialogFontPoints);
    t.push_back(kDialogFontWeight);
    t.push_back(static_cast<WORD>(0 | (kDialogCharset << 8))); // italic, charset
    for (const wchar_t* p = kDialogFont; *p; ++p)
        t.push_back(static_cast<WORD>(*p));
    t.push_back(0);
    return t;
}

} // namespace

namespace {

// The address of an object and the name its heap release should carry; it is thread_local, so each
// thread names only its own deletions.
struct ReleaseName {
    const void* object = nullptr;
    std::wstring name;
};
thread_local ReleaseName t_release_name;

BOOL CALLBACK FindOwnedVisible(HWND window, LPARAM param) {
    auto* found = reinterpret_cast<std::pair<HWND, bool>*>(param);
    if (!IsWindowVisible(window))
        return TRUE;
    // The whole owner chain is walked, so a window owned by an owned window also counts; returning
    // FALSE stops the enumeration at the first match.
    for (HWND owner = GetWindow(window, GW_OWNER); owner; owner = GetWindow(owner, GW_OWNER)) {
        if (owner == found->first) {
            found->second = true;
            return FALSE;
        }
    }
    return TRUE;
}

bool OwnsVisibleWindow(HWND window) {
    std::pair<HWND, bool> found{window, false};
    // Only windows of the calling thread are examined.
    EnumThreadWindows(GetCurrentThreadId(), FindOwnedVisible, reinterpret_cast<LPARAM>(&found));
    return found.second;
}

} // namespace

void NameNextRelease(const void* object, std::wstring name) {
    // Replaces any name still waiting, whatever object it was set for.
    t_release_name = {object, std::move(name)};
}

ToolkitRegistry& Registry() {
    // Built on first use and shared by every object and thread in the process.
    static ToolkitRegistry registry;
    return registry;
}

void SetToolkitInstance(HINSTANCE instance) {
    Registry().instance = instance;
}

HINSTANCE ToolkitInstance() {
    ToolkitRegistry& r = Registry();
    // Without SetToolkitInstance, the module handle of the executable is used.
    if (!r.instance)
        r.instance = GetModuleHandleW(nullptr);
    return r.instance;
}

// ---------------------------------------------------------------------------------------------
// LObject

LObject::LObject() : object_name_(L"LObject") {}

LObject::~LObject() {
    // Only a name not already set for this address is recorded; operator delete then passes it on.
    if (t_release_name.object != this && HeapQuarantine::Enabled())
        NameNextRelease(this, object_name_);
}

void* LObject::operator new(std::size_t size) {
    return HeapQuarantine::Allocate(size);
}

void LObject::operator delete(void* block, std::size_t size) {
    std::wstring name;
    // The name is taken only when it was set for this block, and the slot is cleared in every
    // case, so it cannot attach to a later block.
    if (t_release_name.object == block)
        name = std::move(t_release_name.name);
    t_release_name = {};
    HeapQuarantine::Release(block, size, name);
}

int LObject::AllocateId() {
    auto& ids = Registry().ids;
    // Steps past the ids already taken: with a seed of 5 and ids 5 and 6 taken, this returns 7 and
    // leaves the seed at 7.
    while (ids.count(id_seed_))
        ++id_seed_;
    ids.insert(id_seed_);
    return id_seed_;
}

void LObject::ReserveId(int id) {
    // 0 means no id and is never reserved.
    if (id != 0)
        Registry().ids.insert(id);
}

int LObject::GetId() {
    // The id is allocated on the first call, so OpenSettings always gives the object an id.
    if (id_ == 0)
        id_ = AllocateId();
    return id_;
}

std::wstring LObject::SettingsPath() {
    return {};
}

bool LObject::OpenSettings(CXmlDoc& doc) {
    return OpenSettingsFile(doc, SettingsPath(), object_name_, GetId());
}

void LObject::DeleteFiles() {}

bool LObject::FindElemByAttr(CXmlDoc& doc, std::wstring_view element, std::wstring_view attr,
                             std::wstring_view value) {
    // Each FindNext moves to the next matching element; on a match the document is left on that
    // element.
    while (doc.FindNext(element)) {
        if (doc.GetAttr(attr) == value)
            return true;
    }
    return false;
}

bool LObject::FindElemByAttrInt(CXmlDoc& doc, std::wstring_view element, std::wstring_view attr, int value) {
    while (doc.FindNext(element)) {
        // Compared as an integer through ReadLeadingInt, not as text.
        if (ReadLeadingInt(doc.GetAttr(attr)) == value)
            return true;
    }
    return false;
}

bool LObject::FindElemByData(CXmlDoc& doc, std::wstring_view element, std::wstring_view text) {
    while (doc.FindNext(element)) {
        if (doc.GetText() == text)
            return true;
    }
    return false;
}

bool LObject::FindElemByDataInt(CXmlDoc& doc, std::wstring_view element, int value) {
    while (doc.FindNext(element)) {
        if (ReadLeadingInt(doc.GetText()) == value)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// LObjectSub

LObjectSub::LObjectSub() {
    SetObjectName(L"LObjectSub");
}

LObjectSub::~LObjectSub() {
    HeapQuarantine::Freed(this);
    auto& objects = Registry().objects;
    // The entry is removed only if it still names this object, since a later object may have
    // registered the same handle.
    auto it = objects.find(handle_);
    if (handle_ && it != objects.end() && it->second == this)
        objects.erase(it);
}

void LObjectSub::OnOk() {
    EndDialog(handle_, IDOK);
}

void LObjectSub::OnCancel() {
    EndDialog(handle_, IDCANCEL);
}

LRESULT LObjectSub::WindowProc(UINT message, WPARAM wp, LPARAM lp) {
    // Messages the object does not handle go to the procedure that was in place before Attach,
    // otherwise to DefWindowProcW.
    if (previous_proc_)
        return CallWindowProcW(previous_proc_, handle_, message, wp, lp);
    return DefWindowProcW(handle_, message, wp, lp);
}

void LObjectSub::RestoreFocus() {}

bool LObjectSub::Attach(int id, HWND handle) {
    if (!handle)
        return false;
    // An id already read (and so allocated) before the window existed stays the object's id.
    if (id == 0)
        id = id_ != 0 ? id_ : AllocateId();
    // The id is reserved even when the caller passed one in.
    Registry().ids.insert(id);
    id_ = id;
    handle_ = handle;
    // The earlier procedure is kept for WindowProc to forward to; from now on SharedProc finds the
    // object by its handle.
    previous_proc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LObjectSub::SharedProc)));
    // Overwrites any object already registered for this handle.
    Registry().objects[handle] = this;
    return true;
}

void LObjectSub::Detach() {
    if (!handle_)
        return;
    // The earlier procedure is put back only while the window still exists.
    if (previous_proc_ && IsWindow(handle_))
        SetWindowLongPtrW(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_proc_));
    auto& objects = Registry().objects;
    auto it = objects.find(handle_);
    if (it != objects.end() && it->second == this)
        objects.erase(it);
}

void LObjectSub::ShowAndRefresh() {}

namespace {

// The DPI a new window gets: its parent's for a child (null: a top-level window).
int CreationDpi(HWND parent) {
    // A window the toolkit knows gives its own DPI; other parents are asked directly.
    if (LWnd* window = LWnd::FromHandle(parent))
        return window->Dpi();
    return parent ? DpiOfWindow(parent) : SystemDpi();
}

} // namespace

bool LObjectSub::Create(int id, const std::wstring& title, DWORD ex_style, DWORD style, int x, int y,
                        int width, int height, HWND parent) {
    HINSTANCE instance = ToolkitInstance();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // The class is registered once per instance; later calls find it here.
    if (!GetClassInfoExW(instance, kClassName, &wc)) {
        wc = {};
        wc.cbSize = sizeof(wc);
        wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
        wc.lpfnWndProc = DefWindowProcW; // the real handling starts at Attach
        wc.hInstance = instance;
        wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW)); // never used
        wc.lpszClassName = kClassName;
        if (!RegisterClassExW(&wc))
            return false;
    }
    // Sizes, and a child's place in its parent, come in 96-DPI units; a top-level window's place is a
    // point of the screen.
    const bool child = (style & WS_CHILD) && parent;
    const int dpi = CreationDpi(child ? parent : nullptr);
    if (child) {
        // Example: at 144 DPI, a width of 100 becomes 150.
        x = ScaleToDpi(x, dpi);
        y = ScaleToDpi(y, dpi);
    }
    width = ScaleToDpi(width, dpi);
    height = ScaleToDpi(height, dpi);
    HWND hwnd = CreateWindowExW(ex_style, kClassName, title.c_str(), style, x, y, width, height, parent,
                                nullptr, instance, nullptr);
    if (!hwnd)
        return false;
    Attach(id, hwnd);
    // Attach fails only on a null handle, so success is judged by the handle it stored.
    return handle_ == hwnd;
}

void LObjectSub::DeleteLater() {
    // Repeated calls do nothing.
    if (delete_pending_)
        return;
    delete_pending_ = true;
    Retire();
    // A window that owns an open dialog (one this object's handler is waiting for) is only hidden:
    // destroying it would end that dialog under its caller.
    if (handle_ && !window_gone_ && IsWindow(handle_)) {
        if (OwnsVisibleWindow(handle_))
            ShowWindow(handle_, SW_HIDE);
        else
            DestroyWindow(handle_);
    }
    LCallFrame::Free(this);
}

INT_PTR LObjectSub::DoModal(int id, HWND parent) {
    ToolkitRegistry& r = Registry();
    // DialogBoxIndirectParamW passes 0 as the parameter, so the registry carries the object to
    // WM_INITDIALOG.
    r.pending_dialog = this;
    r.pending_dialog_id = id;
    modal_ = 1;
    // Built once and shared by every modal dialog.
    static const std::vector<WORD> kTemplate = BuildDialogTemplate();
    const LDialogScope over(parent);
    INT_PTR result =
        DialogBoxIndirectParamW(ToolkitInstance(), reinterpret_cast<LPCDLGTEMPLATEW>(kTemplate.data()),
                                parent, &LObjectSub::DialogProc, 0);
    modal_ = 0;
    // If WM_INITDIALOG never took the object, it is cleared so a later dialog cannot attach it.
    if (r.pending_dialog == this)
        r.pending_dialog = nullptr;
    return result;
}

LRESULT CALLBACK LObjectSub::SharedProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
    auto& objects = Registry().objects;
    auto it = objects.find(hwnd);
    if (it == objects.end())
        return DefWindowProcW(hwnd, message, wp, lp);
    LObjectSub* object = it->second;
    const LCallFrame frame;
    // Set before dispatch, so a later DeleteLater does not destroy the window again.
    if (message == WM_DESTROY)
        object->window_gone_ = true;
    const LRESULT result = object->WindowProc(message, wp, lp);
    // At WM_NCDESTROY, an object freed together with its window, and not through DeleteLater, is
    // announced to HeapQuarantine under its name.
    if (message == WM_NCDESTROY && object->FreedWithWindow() && !object->delete_pending_)
        HeapQuarantine::ExpectFreed(object, object->GetObjectName());
    return result;
}

INT_PTR CALLBACK LObjectSub::DialogProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
    const LCallFrame frame;
    ToolkitRegistry& r = Registry();
    switch (message) {
    case WM_INITDIALOG: {
        LObjectSub* object = r.pending_dialog;
        r.pending_dialog = nullptr;
        if (!object)
            return TRUE;
        // After Attach the dialog's messages go to SharedProc first, and WindowProc's default
        // forwards them to the dialog manager's procedure, which calls this function.
        r.objects[hwnd] = object;
        object->Attach(r.pending_dialog_id, hwnd);
        object->ShowAndRefresh();
        return TRUE;
    }
    case WM_COMMAND: {
        auto it = r.objects.find(hwnd);
        if (it == r.objects.end())
            return FALSE;
        // The default OnOk ends the dialog with IDOK, which DoModal returns.
        if (LOWORD(wp) == IDOK) {
            it->second->OnOk();
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            it->second->OnCancel();
            return TRUE;
        }
        return FALSE;
    }
    case WM_USER: {
        auto it = r.objects.find(hwnd);
        // The object's focus is restored only while the dialog window exists and is visible.
        if (it != r.objects.end() && IsWindow(hwnd) && IsWindowVisible(hwnd))
            it->second->RestoreFocus();
        return FALSE;
    }
    default:
        return FALSE;
    }
}
