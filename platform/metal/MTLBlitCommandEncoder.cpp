/*
 * Checks texture copies when they are recorded and runs them later on the CPU, when the command
 * buffer executes. copyFromTexture appends one closure to the command buffer, or counts a refusal
 * and appends nothing. endEncoding closes the encoder so that another one can open on the same
 * buffer.
 */
#include "platform/metal/MTLBlitCommandEncoder.h"

#include "platform/metal/MTLCommandBuffer.h"
#include "platform/metal/MTLPixelFormat.h"
#include "platform/metal/MTLTexture.h"
#include "platform/metal/MTLValidation.h"

#include <atomic>
#include <cstring>
#include <string>

namespace {

std::atomic<int64_t> gRefused{0};

// The origin is tested before it is subtracted, so the unsigned difference cannot wrap. With a
// width of 64 and an origin of 60, a size of 4 fits and 5 does not.
bool Inside(const MTLTexture& texture, MTLOrigin origin, MTLSize size)
{
    return size.depth == 1 && origin.z == 0 && origin.x <= texture.width() && size.width <= texture.width() - origin.x
        && origin.y <= texture.height() && size.height <= texture.height() - origin.y;
}

} // namespace

void MTLBlitCommandEncoder::copyFromTexture(std::shared_ptr<MTLTexture> source, NSUInteger sourceSlice,
                                            NSUInteger sourceLevel, MTLOrigin sourceOrigin, MTLSize sourceSize,
                                            std::shared_ptr<MTLTexture> destination, NSUInteger destinationSlice,
                                            NSUInteger destinationLevel, MTLOrigin destinationOrigin)
{
    if (mEnded)
        return;
    const size_t texel = source ? MTLPixelFormatBytesPerPixel(source->pixelFormat()) : 0;
    if (!source || !destination || sourceSlice != 0 || sourceLevel != 0 || destinationSlice != 0
        || destinationLevel != 0 || texel == 0 || texel != MTLPixelFormatBytesPerPixel(destination->pixelFormat())
        || !Inside(*source, sourceOrigin, sourceSize) || !Inside(*destination, destinationOrigin, sourceSize)) {
        gRefused.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    if (MTLValidation::IsLogging())
        MTLValidation::Log("copy " + std::to_string(sourceOrigin.x) + "," + std::to_string(sourceOrigin.y) + " " +
                           std::to_string(sourceSize.width) + "x" + std::to_string(sourceSize.height) + " to " +
                           std::to_string(destinationOrigin.x) + "," + std::to_string(destinationOrigin.y));
    // Holding both shared pointers keeps the textures alive until the copy has run.
    mCommandBuffer->AppendCommand([source, destination, sourceOrigin, sourceSize, destinationOrigin, texel] {
        const size_t rowBytes = sourceSize.width * texel;
        for (NSUInteger row = 0; row < sourceSize.height; ++row) {
            const uint8_t* from = source->GetBytes() + (sourceOrigin.y + row) * source->GetBytesPerRow()
                + sourceOrigin.x * texel;
            uint8_t* to = destination->GetBytes() + (destinationOrigin.y + row) * destination->GetBytesPerRow()
                + destinationOrigin.x * texel;
            // memmove, since both sides may be the same texture and a row may overlap itself.
            std::memmove(to, from, rowBytes);
        }
    });
}

void MTLBlitCommandEncoder::endEncoding()
{
    if (mEnded)
        return;
    // Without this flag a second call would clear the open mark of an encoder started later on the
    // same buffer.
    mEnded = true;
    mCommandBuffer->EndEncoder();
}

int64_t MTLBlitCommandEncoder::GetRefusedCopyCount()
{
    return gRefused.load(std::memory_order_relaxed);
}
