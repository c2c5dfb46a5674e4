#pragma once

#include <cstdint>
#include <memory>

#include "portable-core/frames/core/CAbstractFrame.h"
#include "portable-core/frames/metal/TAOEncap.h"
#include "portable-core/logging/CRelayLogger.h"
#include "portable-core/objects/CCountedObject.h"
#include "portable-core/objects/TBarebonesLazyArray.h"
#include "portable-core/text/CLogText.h"

class MTLCommandBuffer;
struct CImageConversionPars;

// Keeps the frames of a committed command buffer alive until the buffer has
// completed, and counts the handlers still waiting for their buffers.
class CMetalCompletionHandler : public virtual CCountedObject {
public:
    ~CMetalCompletionHandler() override;

    int32_t AppendFrame(const CAbstractFramePtr& frame) { return frames.Append(frame); }
    // Before the buffer is committed. Logs a warning with more than 6
    // handlers outstanding, an error with more than 9; never refuses.
    void AttachToCommandBuffer(const TAOEncap<std::shared_ptr<MTLCommandBuffer>>& commandBuffer,
                               const CRelayLoggerPtr& logger);

    static int32_t GetOutstandingCount();

    TBarebonesLazyArray<CAbstractFramePtr> frames;

private:
    struct Cell;
    // The completion block's body, on a thread of Metal's choosing: releases
    // the handler the cell still holds and counts it done.
    static void OnCompleted(Cell& cell, const std::shared_ptr<MTLCommandBuffer>& buffer);
};

using CMetalCompletionHandlerPtr = CCountedPtr<CMetalCompletionHandler>;

// True, with the reason appended, when the conversion's geometry cannot be
// met (its resolved scaling is the impossible mode).
bool DescribeTransformFitError(const CImageConversionPars& pars, CLogText& text);
