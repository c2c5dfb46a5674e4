#pragma once

#include "platform/metal/MTLTypes.h"

#include <memory>

class MTLCommandBuffer;
class MTLTexture;

// Records texture-to-texture copies into its command buffer. A copy whose
// region lies outside either texture, or between formats of different texel
// sizes, is dropped (and counted as refused).
class MTLBlitCommandEncoder {
public:
    void copyFromTexture(std::shared_ptr<MTLTexture> source, NSUInteger sourceSlice, NSUInteger sourceLevel,
                         MTLOrigin sourceOrigin, MTLSize sourceSize, std::shared_ptr<MTLTexture> destination,
                         NSUInteger destinationSlice, NSUInteger destinationLevel, MTLOrigin destinationOrigin);
    // Later calls are ignored.
    void endEncoding();

    // Copies dropped by any encoder so far (process-wide).
    static int64_t GetRefusedCopyCount();

private:
    friend class MTLCommandBuffer;
    explicit MTLBlitCommandEncoder(std::shared_ptr<MTLCommandBuffer> commandBuffer)
        : mCommandBuffer(std::move(commandBuffer))
    {
    }

    std::shared_ptr<MTLCommandBuffer> mCommandBuffer;
    bool mEnded = false;
};
