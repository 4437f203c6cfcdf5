/*
 * Takes a window's input method context when made and releases it when destroyed; it cannot be
 * copied, so it is released once, and a null window leaves get() null.
 */
#pragma once
// A window's input method context for the scope's lifetime.
#include <windows.h>

#include <imm.h>

class InputContext {
public:
    explicit InputContext(HWND window) : window_(window), imc_(window ? ImmGetContext(window) : nullptr) {}
    ~InputContext() {
        if (imc_)
            ImmReleaseContext(window_, imc_);
    }
    InputContext(const InputContext&) = delete;
    InputContext& operator=(const InputContext&) = delete;
    HIMC get() const { return imc_; }

private:
    HWND window_;
    HIMC imc_;
};
