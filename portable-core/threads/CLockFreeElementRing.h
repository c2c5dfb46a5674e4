#pragma once

#include <cstdint>

#include "portable-core/threads/CLockFreeRingIndex.h"

// A lock-free ring of fixed-size elements over a ring index. Elements are
// copied in and out through replaceable copy functions.
class CLockFreeElementRing {
public:
    // (slot or destination, source or slot, element size, slot position, a, b).
    using CopyFunction = void (*)(void* to, const void* from, int32_t size, uint32_t position, void* a, void* b);

    static void PlainCopy(void* to, const void* from, int32_t size, uint32_t position, void* a, void* b);

    // The capacity must be a power of two (else the int -1); the storage
    // comes from the C heap (an allocation failure throws std::bad_alloc).
    CLockFreeElementRing(int32_t capacity, int32_t elementSize, CopyFunction copyIn = &PlainCopy,
                         CopyFunction copyOut = &PlainCopy);
    ~CLockFreeElementRing();
    CLockFreeElementRing(const CLockFreeElementRing&) = delete;
    CLockFreeElementRing& operator=(const CLockFreeElementRing&) = delete;

    // False when full; a null source reserves and commits without copying.
    bool Push(const void* source, void* a = nullptr, void* b = nullptr);
    // False when empty; a null destination drops the element.
    bool Pop(void* destination, void* a = nullptr, void* b = nullptr);

private:
    CLockFreeRingIndex mIndex;
    unsigned char* mStorage;
    int32_t mElementSize;
    CopyFunction mCopyIn;
    CopyFunction mCopyOut;
};
