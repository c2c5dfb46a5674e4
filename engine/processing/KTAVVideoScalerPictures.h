#pragma once

#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMediaBufferPtr.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/KTAVMediaBufferWriteLock.h"
#include "engine/buffers/KTAVVideoFormat.h"
#include "engine/core/KTAVResult.h"

#include <memory>
#include <optional>

// The two sides of one scaling call: each side's video format and, once
// locked, its storage (the source's for reading, the destination's for
// writing), held until this goes away.
class KTAVVideoScalerPictures {
public:
    KTAVVideoScalerPictures(const KTAVMediaBufferPtr& source, const KTAVMediaBufferPtr& destination);

    KTAVVideoScalerPictures(const KTAVVideoScalerPictures&) = delete;
    KTAVVideoScalerPictures& operator=(const KTAVVideoScalerPictures&) = delete;

    bool HasBothSides() const { return mSource && mDestination; }
    // ErrNullPointer without a side, ErrNotInitialized without a side's video
    // format (either is reported); Ok otherwise.
    KTAVResult Check() const;
    // Takes both locks, source first; false when one is refused, with that
    // lock's answer in result.
    bool Lock(KTAVResult* result);

    const KTAVVideoFormatPtr& GetSourceFormat() const { return mSourceFormat; }
    const KTAVVideoFormatPtr& GetDestinationFormat() const { return mDestinationFormat; }
    const std::shared_ptr<KTAVBufferRAM>& GetSourceRAM() const { return mSourceRAM; }
    const std::shared_ptr<KTAVBufferRAM>& GetDestinationRAM() const { return mDestinationRAM; }

private:
    KTAVMediaBufferPtr mSource;
    KTAVMediaBufferPtr mDestination;
    KTAVVideoFormatPtr mSourceFormat;
    KTAVVideoFormatPtr mDestinationFormat;
    std::shared_ptr<KTAVBufferRAM> mSourceRAM;
    std::shared_ptr<KTAVBufferRAM> mDestinationRAM;
    // Declared in taking order, so the write lock goes first.
    std::optional<KTAVMediaBufferReadLock> mReadLock;
    std::optional<KTAVMediaBufferWriteLock> mWriteLock;
};
