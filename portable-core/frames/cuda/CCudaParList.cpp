/*
 * Packs launch arguments back to back behind a moving write cursor; Reset rewinds it for the next
 * launch.
 */
#include "portable-core/frames/cuda/CCudaParList.h"

#include <cstdint>
#include <cstring>

void CCudaParList::Reset()
{
    mWrite = mStorage;
    for (void*& param : mParams)
        param = nullptr;
    mCount = 0;
}

void CCudaParList::Add(const void* value, int length)
{
    if (mCount >= kMaxValues || length <= 0 || !value)
        return;
    size_t alignment = 1;
    while (alignment * 2 <= static_cast<size_t>(length))
        alignment *= 2;
    // Rounds the cursor up to the alignment: from offset 4, an 8-byte value lands at 8, and a
    // 12-byte value also aligns to 8.
    const size_t at = (static_cast<size_t>(mWrite - mStorage) + alignment - 1) / alignment * alignment;
    if (at + static_cast<size_t>(length) > kStorageBytes)
        return;
    std::memcpy(mStorage + at, value, static_cast<size_t>(length));
    mParams[mCount++] = mStorage + at;
    mWrite = mStorage + at + length;
}

int CCudaParList::GetOffset(int i) const
{
    if (i < 0 || i >= mCount)
        return -1;
    return static_cast<int>(static_cast<const unsigned char*>(mParams[i]) - mStorage);
}
