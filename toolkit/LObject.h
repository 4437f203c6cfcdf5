#pragma once
// The toolkit's object base: an object with a numeric id, an object name and an optional XML
// settings file (LObject), and an object bound to one native window (LObjectSub).
#include <windows.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class CXmlDoc;

class LObject {
public:
    static constexpr int kIdSeedStart = 100000;

    LObject();
    virtual ~LObject();
    LObject(const LObject&) = delete;
    LObject& operator=(const LObject&) = delete;

    // Through the checking heap, so that the test build catches writes to freed objects.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);

    // Reading an id that is still 0 allocates a fresh one.
    int GetId();
    // Keeps an id that stored data names from ever being handed out as a fresh one in this run.
    static void ReserveId(int id);
    const std::wstring& GetObjectName() const { return object_name_; }

    // Full path of the settings file; empty: the object keeps none.
    virtual std::wstring SettingsPath();
    // Loads or creates the settings file and leaves the root named after the object current.
    virtual bool OpenSettings(CXmlDoc& doc);
    virtual void DeleteFiles();
    // Search forward from the current element for the next sibling `element` whose attribute,
    // or text, equals the value; the match stays current.
    virtual bool FindElemByAttr(CXmlDoc& doc, std::wstring_view element, std::wstring_view attr,
                                std::wstring_view value);
    virtual bool FindElemByAttrInt(CXmlDoc& doc, std::wstring_view element, std::wstring_view attr,
                                   int value);
    virtual bool FindElemByData(CXmlDoc& doc, std::wstring_view element, std::wstring_view text);
    virtual bool FindElemByDataInt(CXmlDoc& doc, std::wstring_view element, int value);

protected:
    void SetObjectName(std::wstring name) { object_name_ = std::move(name); }
    // The first free id from the seed on; it is taken at once, so it is never handed out twice.
    int AllocateId();

    int id_ = 0;
    int id_seed_ = kIdSeedStart;

private:
    std::wstring object_name_;
};

class LObjectSub : public LObject {
public:
    LObjectSub();
    ~LObjectSub() override;

    HWND GetHandle() const { return handle_; }
    bool IsModal() const { return modal_ != 0; }

    virtual void OnOk();
    virtual void OnCancel();
    virtual LRESULT WindowProc(UINT message, WPARAM wp, LPARAM lp);
    virtual void RestoreFocus();
    virtual bool Attach(int id, HWND handle);
    virtual void ShowAndRefresh();
    // Size (and a child's place) in 96-DPI units.
    virtual bool Create(int id, const std::wstring& title, DWORD ex_style, DWORD style, int x, int y,
                        int width, int height, HWND parent);

    // The one way a window object is freed while the program runs: the native window goes at once,
    // the object when no call into any toolkit window of this thread is running any more (at once
    // when none is). Code that goes on after a modal call asks IsDeletePending before touching it.
    void DeleteLater();

    bool IsDeletePending() const { return delete_pending_; }

    // Runs the object as a modal dialog on the empty layered dialog template; answers the result
    // given to EndDialog (1 for OnOk, 2 for OnCancel), or -1 when the dialog could not be made.
    INT_PTR DoModal(int id, HWND parent);

    // The class every toolkit window is created with.
    static constexpr const wchar_t* kClassName = L"LWnd";

protected:
    // Puts the previous window procedure back and forgets the handle in the handle map.
    void Detach();

    // An object freed with its window (a menu that frees itself once closed): the test build
    // reports it when it is still alive after its window is gone.
    virtual bool FreedWithWindow() const { return false; }
    // Called by DeleteLater: the object leaves the registries where others would still find it.
    virtual void Retire() {}

    HWND handle_ = nullptr;
    WNDPROC previous_proc_ = nullptr;
    int modal_ = 0;
    bool delete_pending_ = false;
    bool window_gone_ = false; // WM_DESTROY seen

private:
    static LRESULT CALLBACK SharedProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp);
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp);
};

// Owns a window object and frees it the deferred way.
struct LDeferredDelete {
    void operator()(LObjectSub* object) const {
        if (object)
            object->DeleteLater();
    }
};
template <class T> using LOwned = std::unique_ptr<T, LDeferredDelete>;
