#include "portable-core/frames/memory/CMemoryBufferBlock.h"

#include "portable-core/objects/TRegisteredDynCast.h"

#include <cstdlib>
#include <new>


namespace {

constexpr int kMaxAlignmentBits = 30;

}  // namespace

CMemoryBufferBlock::CMemoryBufferBlock(int size, int alignBits) : mSize(size), mAlignmentBits(alignBits)
{
    // A negative size asks for more than memory holds, and no block can be
    // had at an alignment past 2^30 (a shift past the word is undefined):
    // both fail as the allocation does.
    if (size < 0 || alignBits > kMaxAlignmentBits)
        throw std::bad_alloc();
    const size_t alignment = alignBits < 5 ? 16 : size_t{1} << alignBits;
    void* memory = nullptr;
    // One byte at least, so that an empty block still has an address of its own.
    if (posix_memalign(&memory, alignment, size > 0 ? static_cast<size_t>(size) : 1) != 0 || !memory)
        throw std::bad_alloc();
    mAddress = static_cast<uint8_t*>(memory);
}

CMemoryBufferBlock::~CMemoryBufferBlock()
{
    free(mAddress);
}

uint8_t* CMemoryBufferBlock::GetAddress()
{
    return mAddress;
}

int32_t CMemoryBufferBlock::GetSize()
{
    return mSize;
}

int32_t CMemoryBufferBlock::GetAlignmentBits()
{
    return mAlignmentBits;
}

bool CMemoryBufferBlock::IsSlowMemory()
{
    return mSlowMemory;
}

void CMemoryBufferBlock::Print(CLogText& text)
{
    text.AppendFormat(80, "[Block:%p Address:%p Size:%d]", static_cast<void*>(this), static_cast<void*>(GetAddress()),
                      GetSize());
}

namespace {

// Cross-module registrations of the class.
const TRegisteredDynCast<CMemoryBufferBlock> sRegisteredDynCast;

}  // namespace
