/*
 * Passes read locks and unlocks on to the source buffer, so a reader of the shadow holds the
 * source's own lock and gets its storage. Each lock taken here needs its UnlockRead here.
 */
#include "engine/containers/KTAVDataBufferShadow.h"

#include "portable-core/base/KTAVAssertionFailed.h"

KTAVDataBufferShadow::KTAVDataBufferShadow(const KTAVMediaBufferPtr& source)
    : KTAVCompressedData("KTAVDataBuffer"), mSource(source)
{
}

std::shared_ptr<KTAVDataBufferShadow> KTAVDataBufferShadow::Make(const KTAVMediaBufferPtr& source)
{
    if (!source)
        return nullptr;
    // The constructor is private, so std::make_shared could not call it.
    std::shared_ptr<KTAVDataBufferShadow> shadow(new KTAVDataBufferShadow(source));
    // Media information is taken over once; the bytes are fetched from the source at each lock.
    KTAVCompressedData::CopyMediaInfo(source, shadow);
    return shadow;
}

void KTAVDataBufferShadow::UnlockRead()
{
    if (mSource)
        mSource->UnlockRead();
}

KTAVResult KTAVDataBufferShadow::LockReadStorage(std::shared_ptr<KTAVBuffer>* output)
{
    if (!mSource) {
        KTAVAssertionFailed();
        return KTAVResult(KTAVResult::ErrNullPointer);
    }
    return mSource->LockReadStorage(output);
}

KTAVResult KTAVDataBufferShadow::TryLockReadStorage(std::shared_ptr<KTAVBuffer>* output)
{
    if (!mSource) {
        KTAVAssertionFailed();
        return KTAVResult(KTAVResult::ErrNullPointer);
    }
    return mSource->TryLockReadStorage(output);
}
