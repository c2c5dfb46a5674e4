#pragma once

#include <cstddef>
#include <cstdlib>

// The block allocator of the barebones containers: plain malloc and free.
// A container takes its allocator as a parameter, so a test can hand it one
// that fails.
struct CBarebonesMallocAllocator {
    static void* Allocate(size_t bytes) { return std::malloc(bytes); }
    static void Free(void* block) { std::free(block); }
};
