#include "base/DialogDpiScope.h"

namespace {

using SetThreadContextFn = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);

// Looked up at run time: older systems, and some Wine versions, lack it.
SetThreadContextFn SetThreadContext() {
    static const SetThreadContextFn set = [] {
        HMODULE user32 = GetModuleHandleW(L"user32.dll");
        return user32 ? reinterpret_cast<SetThreadContextFn>(
                            reinterpret_cast<void*>(GetProcAddress(user32, "SetThreadDpiAwarenessContext")))
                      : nullptr;
    }();
    return set;
}

} // namespace

DialogDpiScope::DialogDpiScope() {
    if (const SetThreadContextFn set = SetThreadContext()) {
        // The second version scales the dialog's own controls too; where it is unknown (Windows 10
        // before 1703, Wine) the first one still draws the dialog for its display.
        before_ = set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
        if (!before_)
            before_ = set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
    }
    if (HDC screen = GetDC(nullptr)) {
        const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        if (dpi > 0)
            dpi_ = dpi;
    }
}

DialogDpiScope::~DialogDpiScope() {
    if (before_)
        SetThreadContext()(before_);
}
