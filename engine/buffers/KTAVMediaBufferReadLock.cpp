/*
 * Takes the read lock in the constructors and lets it go in the destructor, through one template
 * shared by both storage kinds. The template can be defined here because just these constructors
 * use it.
 */
#include "engine/buffers/KTAVMediaBufferReadLock.h"

template <typename T>
void KTAVMediaBufferReadLock::Take(std::shared_ptr<T>* output, KTAVResult* result)
{
    if (!mBuffer)
        return;
    KTAVResult r = mBuffer->LockRead<T>(output);
    mLocked = r.Succeeded();
    if (result)
        *result = r;
}

KTAVMediaBufferReadLock::KTAVMediaBufferReadLock(const KTAVMediaBufferPtr& buffer,
                                                 std::shared_ptr<KTAVBufferRAM>* output, KTAVResult* result)
    : mBuffer(buffer)
{
    Take(output, result);
}

KTAVMediaBufferReadLock::KTAVMediaBufferReadLock(const KTAVMediaBufferPtr& buffer,
                                                 std::shared_ptr<KTAVBufferGPU>* output, KTAVResult* result)
    : mBuffer(buffer)
{
    Take(output, result);
}

KTAVMediaBufferReadLock::~KTAVMediaBufferReadLock()
{
    if (mLocked)
        mBuffer->UnlockRead();
    // Dropped after the unlock: this may be the last reference, and losing it destroys the lock.
    mBuffer.reset();
}
