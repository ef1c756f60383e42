// Internal to the Windows back ends: the owner of memory the system allocated for the
// caller with LocalAlloc (security descriptors, converted SIDs), freed with LocalFree.
#pragma once

#include <windows.h>

#include <memory>

namespace platform::windows {

struct LocalFreer {
    void operator()(void* memory) const { LocalFree(memory); }
};

template <typename T>
using LocalMemory = std::unique_ptr<T, LocalFreer>;

}  // namespace platform::windows
