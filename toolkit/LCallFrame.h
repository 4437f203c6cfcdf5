#pragma once
// Calls into toolkit windows, counted per thread. While one runs (a handler, a dialog's loop
// opened from a handler, a pre-translate step), no window object of the thread is freed: frees
// asked for meanwhile wait until the outermost call returns.
class LObjectSub;

class LCallFrame {
public:
    LCallFrame();
    ~LCallFrame();
    LCallFrame(const LCallFrame&) = delete;
    LCallFrame& operator=(const LCallFrame&) = delete;

    // True while a call into a toolkit window of this thread runs.
    static bool Active();
    // Frees the object now when no call runs, or once the outermost one returns.
    static void Free(LObjectSub* object);
};
