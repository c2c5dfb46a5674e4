#pragma once

#include "engine/core/KTAVTimestamp.h"
#include "engine/core/KTAVUnitPtr.h"

#include <memory>

class KTAVVideoBuffer;
class KTAVVideoFormat;

// Draws the pictures of the video test source: one new picture in the
// given format for a time stamp, or empty when none can be made. The owner
// is the source that asks.
class KTAVVideoFrameGeneratorInterface {
public:
    virtual ~KTAVVideoFrameGeneratorInterface() = default;

    virtual std::shared_ptr<KTAVVideoBuffer> DrawFrame(const KTAVVideoFormat& format, KTAVTimestamp timestamp,
                                                       const KTAVUnitPtr& owner) = 0;
};
