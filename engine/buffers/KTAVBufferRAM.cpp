/*
 * A block is taken from the RAM pool at construction and returned at destruction, with capacity
 * and used size kept apart: CopyFrom moves only the used size, within the fixed capacity.
 */
#include "engine/buffers/KTAVBufferRAM.h"

#include "engine/buffers/KTAVMemoryPoolProviderInterface.h"
#include "engine/buffers/KTAVMemoryPoolRAM.h"
#include "portable-core/base/KTAVAssertionFailed.h"

#include <cstring>

KTAVBufferRAM::KTAVBufferRAM(const std::string& ownerName, int64_t size)
    : KTAVBuffer(ownerName)
    , mCapacity(size)
    , mSize(size)
{
    if (KTAVMemoryPoolProviderInterface* pools = KTAVMemoryPoolProviderInterface::GetInstalled())
        mPool = pools->GetMemoryPoolRAM();
    if (!mPool) {
        KTAVAssertionFailed();
        return;
    }
    // The pool gets a local variable, so mCapacity keeps the size asked for.
    long long wanted = size;
    mData = mPool->Allocate(mOwnerName, wanted, true);
}

KTAVBufferRAM::~KTAVBufferRAM()
{
    if (mPool && mData)
        mPool->Release(mData);
}

void KTAVBufferRAM::Clear()
{
    if (mData && mCapacity > 0)
        std::memset(mData, 0, static_cast<size_t>(mCapacity));
}

void KTAVBufferRAM::CopyFrom(const void* source, int64_t length)
{
    if (length > mCapacity || length < 0 || !mData)
        return;
    // Length 0 never reads source, which may then be null, but still sets the used size to 0.
    if (length > 0)
        std::memcpy(mData, source, static_cast<size_t>(length));
    mSize = length;
}
