// Another program holding a system-wide key, for the tests of the global keys:
//   HotkeyHolder <modifiers> <virtual key> <event name>
// registers the key, sets the named event and waits for WM_QUIT; exit code 1 when the key was taken.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc < 4)
        return 2;
    const UINT modifiers = static_cast<UINT>(std::wcstoul(argv[1], nullptr, 0));
    const UINT key = static_cast<UINT>(std::wcstoul(argv[2], nullptr, 0));
    MSG msg;
    // The queue exists before anyone posts WM_QUIT to it.
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    if (!RegisterHotKey(nullptr, 1, modifiers, key))
        return 1;
    if (HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3])) {
        SetEvent(ready);
        CloseHandle(ready);
    }
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    }
    UnregisterHotKey(nullptr, 1);
    return 0;
}
