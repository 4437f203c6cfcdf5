#include "toolkit/LCallFrame.h"

#include "base/HeapQuarantine.h"
#include "toolkit/LObject.h"
#include "toolkit/ToolkitRegistry.h"

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>
#include <vector>

namespace {

thread_local int t_depth = 0;
thread_local bool t_freeing = false;

std::vector<LObjectSub*>& Waiting() {
    thread_local std::vector<LObjectSub*> waiting;
    return waiting;
}

std::wstring TypeName(const LObjectSub& object) {
    const char* raw = typeid(object).name();
    int status = 0;
    char* readable = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    const std::string name = status == 0 && readable ? readable : raw;
    std::free(readable);
    return std::wstring(name.begin(), name.end());
}

void Destroy(LObjectSub* object) {
    if (HeapQuarantine::Enabled())
        NameNextRelease(object, TypeName(*object));
    delete object;
}

// Objects freed by a destructor here (a window's children) are freed in the same pass.
void FreeWaiting() {
    if (t_freeing)
        return;
    t_freeing = true;
    auto& waiting = Waiting();
    while (!waiting.empty() && t_depth == 0) {
        LObjectSub* object = waiting.front();
        waiting.erase(waiting.begin());
        Destroy(object);
    }
    t_freeing = false;
}

} // namespace

LCallFrame::LCallFrame() {
    ++t_depth;
}

LCallFrame::~LCallFrame() {
    if (--t_depth == 0 && !Waiting().empty())
        FreeWaiting();
}

bool LCallFrame::Active() {
    return t_depth > 0;
}

void LCallFrame::Free(LObjectSub* object) {
    // Freed by a destructor of this pass: nothing of it can be running, and its owner's order
    // (children before the window they lie in) is kept.
    if (t_freeing && t_depth == 0) {
        Destroy(object);
        return;
    }
    Waiting().push_back(object);
    if (t_depth == 0)
        FreeWaiting();
}
