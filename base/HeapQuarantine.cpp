/*
 * Keeps released blocks filled with a byte pattern in a release-ordered list, so that CheckWrites
 * can find writes made after release; it also tracks announced objects that must still be freed.
 * All functions share one State, guarded by its mutex. Release feeds kept and kept_blocks, and
 * Trim gives back the oldest blocks once kept_bytes passes the cap, checking each block first.
 * CheckWrites drains faults and TakeStillAlive drains expected. Allocate never touches State, so
 * the caller must hand the block's size back to Release.
 */
#include "base/HeapQuarantine.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <mutex>
#include <new>

namespace HeapQuarantine {
namespace {

constexpr unsigned char kPattern = 0xDB;
// Past this much kept memory the oldest checked blocks are given back.
constexpr std::size_t kMaxKeptBytes = 256u << 20;

struct Kept {
    void* block;
    std::size_t size;
    std::wstring name;
};

struct State {
    std::mutex lock;
    bool enabled = false;
    std::vector<Kept> kept;
    std::size_t kept_bytes = 0;
    std::vector<Fault> faults;
    // Addresses now held in kept. A second Release of one of them is reported instead of kept
    // again, and Trim erases the address when it frees the block.
    std::set<const void*> kept_blocks;
    std::map<const void*, std::wstring> expected;
};

State& Get() {
    static State* state = new State; // outlives every static object that frees through it
    return *state;
}

bool Written(const Kept& k, std::size_t& offset) {
    const auto* p = static_cast<const unsigned char*>(k.block);
    for (std::size_t i = 0; i < k.size; ++i) {
        if (p[i] != kPattern) {
            offset = i;
            return true;
        }
    }
    return false;
}

// Caller holds the lock.
void Trim(State& s) {
    while (s.kept_bytes > kMaxKeptBytes && !s.kept.empty()) {
        // The front is the block released longest ago, because Release appends at the back.
        Kept k = std::move(s.kept.front());
        s.kept.erase(s.kept.begin());
        std::size_t offset = 0;
        if (Written(k, offset))
            s.faults.push_back({k.name, offset});
        s.kept_bytes -= k.size;
        s.kept_blocks.erase(k.block);
        std::free(k.block);
    }
}

} // namespace

void Enable(bool on) {
    State& s = Get();
    std::lock_guard<std::mutex> guard(s.lock);
    s.enabled = on;
}

bool Enabled() {
    State& s = Get();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.enabled;
}

void* Allocate(std::size_t size) {
    // A zero size still gets a real block, because malloc(0) may answer null, which would read as
    // out of memory.
    void* block = std::malloc(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void Release(void* block, std::size_t size, const std::wstring& name) {
    if (!block)
        return;
    State& s = Get();
    std::lock_guard<std::mutex> guard(s.lock);
    // Releasing an announced object also settles its ExpectFreed, whether or not the quarantine is
    // on.
    s.expected.erase(block);
    if (!s.enabled) {
        std::free(block);
        return;
    }
    // A block already kept is still held here, so it is only reported, with offset 0, and never
    // filled or freed again.
    if (!s.kept_blocks.insert(block).second) {
        s.faults.push_back({name + L" (freed twice)", 0});
        return;
    }
    std::memset(block, kPattern, size);
    s.kept.push_back({block, size, name});
    s.kept_bytes += size;
    Trim(s);
}

std::vector<Fault> CheckWrites() {
    State& s = Get();
    std::lock_guard<std::mutex> guard(s.lock);
    // Faults gathered by Trim and by double releases come first. Clearing after the move leaves
    // faults in a known empty state.
    std::vector<Fault> found = std::move(s.faults);
    s.faults.clear();
    for (Kept& k : s.kept) {
        std::size_t offset = 0;
        if (Written(k, offset)) {
            found.push_back({k.name, offset});
            // Refilled so that the same write is not reported again on the next call.
            std::memset(k.block, kPattern, k.size);
        }
    }
    return found;
}

void ExpectFreed(const void* object, const std::wstring& name) {
    State& s = Get();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.enabled)
        s.expected[object] = name;
}

void Freed(const void* object) {
    State& s = Get();
    std::lock_guard<std::mutex> guard(s.lock);
    s.expected.erase(object);
}

std::vector<std::wstring> TakeStillAlive() {
    State& s = Get();
    std::lock_guard<std::mutex> guard(s.lock);
    std::vector<std::wstring> names;
    for (const auto& [object, name] : s.expected)
        names.push_back(name);
    s.expected.clear();
    return names;
}

} // namespace HeapQuarantine
