// Linked into every test: freed toolkit objects are kept in the checking heap, and the run fails,
// naming the class, when one was written after it was freed or when an object that frees itself
// with its window outlived it.
#include "base/HeapQuarantine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

void Check(const char* when) {
    for (const HeapQuarantine::Fault& fault : HeapQuarantine::CheckWrites())
        ADD_FAILURE() << when << ": a freed " << Narrow(fault.name) << " was written at byte " << fault.offset
                      << " after it was freed";
    for (const std::wstring& name : HeapQuarantine::TakeStillAlive())
        ADD_FAILURE() << when << ": a " << Narrow(name) << " is still alive after its window was destroyed";
}

class LifetimeEnvironment : public testing::Environment {
public:
    // After every test of the run and its fixtures' tear-downs.
    void TearDown() override { Check("after the tests"); }
};

const bool kInstalled = [] {
    HeapQuarantine::Enable(true);
    testing::AddGlobalTestEnvironment(new LifetimeEnvironment);
    return true;
}();

} // namespace
