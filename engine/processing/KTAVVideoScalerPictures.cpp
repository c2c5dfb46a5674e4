/*
 * Reads both video formats at construction and takes the storage locks later, in Lock, so Check
 * can turn down an unusable pair before anything is locked.
 */
#include "engine/processing/KTAVVideoScalerPictures.h"

#include "engine/buffers/KTAVVideoBuffer.h"
#include "portable-core/base/KTAVAssertionFailed.h"

namespace {

KTAVVideoFormatPtr VideoFormatOf(const KTAVMediaBufferPtr& buffer)
{
    // A null buffer and one that is not a video buffer both give a null format, which Check tells
    // apart by testing the sides first.
    auto* video = dynamic_cast<KTAVVideoBuffer*>(buffer.get());
    return video ? video->GetVideoFormat() : nullptr;
}

} // namespace

KTAVVideoScalerPictures::KTAVVideoScalerPictures(const KTAVMediaBufferPtr& source,
                                                 const KTAVMediaBufferPtr& destination)
    : mSource(source)
    , mDestination(destination)
    , mSourceFormat(VideoFormatOf(source))
    , mDestinationFormat(VideoFormatOf(destination))
{
}

KTAVResult KTAVVideoScalerPictures::Check() const
{
    if (!HasBothSides()) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    // Without a picture format there is no layout to scale by.
    if (!mSourceFormat || !mDestinationFormat) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNotInitialized;
    }
    return KTAVResult::Ok;
}

bool KTAVVideoScalerPictures::Lock(KTAVResult* result)
{
    mReadLock.emplace(mSource, &mSourceRAM, result);
    // A refused read lock ends the call before the destination is touched.
    if (!mReadLock->IsLocked())
        return false;
    mWriteLock.emplace(mDestination, &mDestinationRAM, result);
    return mWriteLock->IsLocked();
}
