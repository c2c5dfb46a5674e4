#include "portable-core/threads/CLockFreeElementRing.h"

#include <cstdlib>
#include <cstring>
#include <new>

void CLockFreeElementRing::PlainCopy(void* to, const void* from, int32_t size, uint32_t, void*, void*)
{
    std::memcpy(to, from, static_cast<size_t>(size));
}

CLockFreeElementRing::CLockFreeElementRing(int32_t capacity, int32_t elementSize, CopyFunction copyIn,
                                           CopyFunction copyOut)
    : mIndex(capacity), mStorage(nullptr), mElementSize(elementSize > 0 ? elementSize : 1),
      mCopyIn(copyIn ? copyIn : &PlainCopy), mCopyOut(copyOut ? copyOut : &PlainCopy)
{
    mStorage = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(capacity) * static_cast<size_t>(mElementSize)));
    if (!mStorage) throw std::bad_alloc();
}

CLockFreeElementRing::~CLockFreeElementRing() { std::free(mStorage); }

bool CLockFreeElementRing::Push(const void* source, void* a, void* b)
{
    const int32_t slot = mIndex.ReserveWrite(1);
    if (slot < 0) return false;
    if (source)
        mCopyIn(mStorage + static_cast<size_t>(slot) * static_cast<size_t>(mElementSize), source, mElementSize,
                static_cast<uint32_t>(slot), a, b);
    mIndex.CommitWrite(1);
    return true;
}

bool CLockFreeElementRing::Pop(void* destination, void* a, void* b)
{
    const int32_t slot = mIndex.ReserveRead(1);
    if (slot < 0) return false;
    if (destination)
        mCopyOut(destination, mStorage + static_cast<size_t>(slot) * static_cast<size_t>(mElementSize), mElementSize,
                 static_cast<uint32_t>(slot), a, b);
    mIndex.CommitRead(1);
    return true;
}
