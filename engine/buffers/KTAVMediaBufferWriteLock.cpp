/*
 * Pairs LockWrite in the constructors with UnlockWrite in the destructor, so the exclusive hold
 * lasts as long as the object.
 */
#include "engine/buffers/KTAVMediaBufferWriteLock.h"

template <typename T>
void KTAVMediaBufferWriteLock::Take(std::shared_ptr<T>* output, KTAVResult* result)
{
    if (!mBuffer)
        return;
    KTAVResult r = mBuffer->LockWrite<T>(output);
    // A failed cast has already undone its lock, so mLocked stays false and the destructor skips
    // the unlock.
    mLocked = r.Succeeded();
    if (result)
        *result = r;
}

KTAVMediaBufferWriteLock::KTAVMediaBufferWriteLock(const KTAVMediaBufferPtr& buffer,
                                                 std::shared_ptr<KTAVBufferRAM>* output, KTAVResult* result)
    : mBuffer(buffer)
{
    Take(output, result);
}

KTAVMediaBufferWriteLock::KTAVMediaBufferWriteLock(const KTAVMediaBufferPtr& buffer,
                                                 std::shared_ptr<KTAVBufferGPU>* output, KTAVResult* result)
    : mBuffer(buffer)
{
    Take(output, result);
}

KTAVMediaBufferWriteLock::~KTAVMediaBufferWriteLock()
{
    if (mLocked)
        mBuffer->UnlockWrite();
    mBuffer.reset();
}
