#pragma once
// A checking heap for objects whose lifetime is easy to get wrong. When switched on (the test
// build does), a released block is filled with a pattern and kept instead of returned, so that a
// write through a stale pointer leaves a mark that CheckWrites finds; objects that should have
// been freed together with something else can be announced and checked for as well.
#include <cstddef>
#include <string>
#include <vector>

namespace HeapQuarantine {

void Enable(bool on);
bool Enabled();

void* Allocate(std::size_t size);
// Frees the block, or keeps it filled with the pattern when switched on; `name` names the kind of
// object it held in the reports.
void Release(void* block, std::size_t size, const std::wstring& name);

struct Fault {
    std::wstring name;
    std::size_t offset = 0; // first byte written after the release
};
// Blocks released and then written; each is reported once.
std::vector<Fault> CheckWrites();

// `object` must be freed from now on (its window is gone, say); Freed clears that.
void ExpectFreed(const void* object, const std::wstring& name);
void Freed(const void* object);
// The names of the announced objects still alive; the list is emptied.
std::vector<std::wstring> TakeStillAlive();

} // namespace HeapQuarantine
