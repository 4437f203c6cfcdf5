// Process entry: GDI+, configuration, the main window, the pre-translate hook and the message loop.
#include <windows.h>
#include <gdiplus.h>

#include <memory>

#include "app/MerlaMain.h"
#include "base/SysConfig.h"
#include "toolkit/Toolkit.h"

namespace {

constexpr double kMainWindowHeightRatio = 0.382;

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    ULONG_PTR gdiplus_token = 0;
    Gdiplus::GdiplusStartupInput gdiplus_input;
    Gdiplus::GdiplusStartup(&gdiplus_token, &gdiplus_input, nullptr);
    SetToolkitInstance(instance);
    CustomColors::Load();

    const int screen_w = GetSystemMetrics(SM_CXSCREEN);
    const int screen_h = GetSystemMetrics(SM_CYSCREEN);
    auto main = std::make_unique<MerlaMain>(true);
    main->Create(MerlaMain::kId, L"", MerlaMain::kExStyle, MerlaMain::kStyle, screen_w / 2,
                 static_cast<int>(screen_h * kMainWindowHeightRatio), 0, 0, nullptr);

    InstallToolkitHook();
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }

    // The main window's exit has saved the notes, removed the scratch pictures and freed the
    // instance already.
    ReleaseToolkitRegistry();
    Gdiplus::GdiplusShutdown(gdiplus_token);
    RemoveToolkitHook();
    main.reset();
    return 0;
}
