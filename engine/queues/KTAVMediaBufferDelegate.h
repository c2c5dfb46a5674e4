#pragma once

#include "engine/buffers/KTAVMediaBufferPtr.h"
#include "engine/core/KTAVResult.h"
#include "engine/core/KTAVUnitPtr.h"

#include <string>

// Anything that receives media buffers from a pin or a queue: pins, sources
// and sinks fed directly.
class KTAVMediaBufferDelegate {
public:
    virtual ~KTAVMediaBufferDelegate() = default;

    // sender is the unit that owns the delivering output pin, or empty when a
    // queue delivers.
    virtual KTAVResult ReceiveMediaBuffer(const KTAVUnitPtr& sender, const KTAVMediaBufferPtr& buffer) = 0;
    // Names the receiver in diagnostics.
    virtual std::string GetDelegateName() = 0;
};
