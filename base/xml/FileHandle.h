/*
 * Holds one kernel handle and closes it when reset or destroyed; copies are deleted, and a move
 * hands the handle over and leaves the source holding none.
 */
#pragma once
// Owner of a kernel handle: a file, a thread or an event (null and INVALID_HANDLE_VALUE mean none).
#include <windows.h>

class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(HANDLE h) : h_(h) {}
    ~FileHandle() { reset(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    FileHandle(FileHandle&& o) noexcept : h_(o.release()) {}
    FileHandle& operator=(FileHandle&& o) noexcept {
        if (this != &o)
            reset(o.release());
        return *this;
    }
    explicit operator bool() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE get() const { return h_; }
    HANDLE release() {
        HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return h;
    }
    // Only a handle that tests true is closed, so resetting an empty owner, or one holding null,
    // calls no CloseHandle.
    void reset(HANDLE h = INVALID_HANDLE_VALUE) {
        if (*this)
            CloseHandle(h_);
        h_ = h;
    }

private:
    HANDLE h_ = INVALID_HANDLE_VALUE;
};
