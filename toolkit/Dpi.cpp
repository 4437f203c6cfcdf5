/*
 * Answers the DPI of a window or of the system, and converts rectangles between 96-DPI units and
 * pixels at a given DPI. The per-window and per-system functions are looked up in user32 once each
 * and cached in function-local statics. Each answer falls down a chain: the window's DPI, then the
 * system DPI, then the screen device's horizontal DPI, then kBaseDpi.
 */
#include "toolkit/Dpi.h"

namespace {

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetDpiForSystemFn = UINT(WINAPI*)();

// Both functions came with Windows 10; older systems answer with the screen's DPI.
template <class Fn> Fn User32Function(const char* name) {
    // GetModuleHandleW takes no reference on user32, so nothing has to be freed, and a missing
    // export gives null.
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

// A failed screen DC or a non-positive answer gives kBaseDpi, so the result is always positive.
int ScreenDpi() {
    HDC screen = GetDC(nullptr);
    if (!screen)
        return kBaseDpi;
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : kBaseDpi;
}

} // namespace

int DpiOfWindow(HWND window) {
    // Looked up once per process. A null window, or a zero answer (GetDpiForWindow's result for an
    // invalid handle), falls back to the system DPI.
    static const auto for_window = User32Function<GetDpiForWindowFn>("GetDpiForWindow");
    if (for_window && window) {
        if (const UINT dpi = for_window(window))
            return static_cast<int>(dpi);
    }
    return SystemDpi();
}

int SystemDpi() {
    static const auto for_system = User32Function<GetDpiForSystemFn>("GetDpiForSystem");
    if (for_system) {
        if (const UINT dpi = for_system())
            return static_cast<int>(dpi);
    }
    return ScreenDpi();
}

// Example at 120 DPI: a rectangle from x 1 to x 2 keeps its width 1 (1→1, width 1→1), whereas
// scaling each edge alone would give 1 to 3.
RECT RectToDpi(const RECT& r, int dpi) {
    const int left = ScaleToDpi(static_cast<int>(r.left), dpi),
              top = ScaleToDpi(static_cast<int>(r.top), dpi);
    return RECT{left, top, left + ScaleToDpi(static_cast<int>(r.right - r.left), dpi),
                top + ScaleToDpi(static_cast<int>(r.bottom - r.top), dpi)};
}

RECT RectFromDpi(const RECT& r, int dpi) {
    const int left = ScaleFromDpi(static_cast<int>(r.left), dpi),
              top = ScaleFromDpi(static_cast<int>(r.top), dpi);
    return RECT{left, top, left + ScaleFromDpi(static_cast<int>(r.right - r.left), dpi),
                top + ScaleFromDpi(static_cast<int>(r.bottom - r.top), dpi)};
}
