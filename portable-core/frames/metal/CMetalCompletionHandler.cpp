/*
 * Ties the lifetime of a handler, and the frames it lists, to the completion of a Metal command
 * buffer. Attaching takes a reference that the completion block gives back, and a process-wide
 * counter rises and falls with it. DescribeTransformFitError stands apart and words the reason a
 * conversion's geometry failed.
 */
#include "portable-core/frames/metal/CMetalCompletionHandler.h"

#include <atomic>

#include "platform/metal/MTLCommandBuffer.h"
#include "portable-core/imageconversion/CImageConversionPars.h"
#include "portable-core/logging/CLogMessage.h"

namespace {

constinit std::atomic<int32_t> gOutstanding{0};

constexpr const char* kAttachOrigin =
    "void CMetalCompletionHandler::AttachToCommandBuffer(const MTLCommandBufferEncap &, const CRelayLoggerPtr &)";

} // namespace

// The reference the completion block owns; cleared once it has run.
struct CMetalCompletionHandler::Cell {
    // A bare pointer standing for one counted reference, taken by AddRef and given back by
    // OnCompleted.
    CMetalCompletionHandler* handler = nullptr;
};

CMetalCompletionHandler::~CMetalCompletionHandler() = default;

int32_t CMetalCompletionHandler::GetOutstandingCount()
{
    return gOutstanding.load(std::memory_order_acquire);
}

void CMetalCompletionHandler::AttachToCommandBuffer(const TAOEncap<std::shared_ptr<MTLCommandBuffer>>& commandBuffer,
                                                    const CRelayLoggerPtr& logger)
{
    // Read before this handler is counted: 7 to 9 already waiting log at level 4, 10 or more at
    // level 5.
    const int32_t outstanding = gOutstanding.load(std::memory_order_acquire);
    if (outstanding > 6) {
        CLogMessage message(logger, outstanding > 9 ? 5 : 4, kAttachOrigin);
        message.Text().AppendFormat(96, "There are %d Metal completion handlers outstanding.", outstanding);
    }
    // Leaves before AddRef, since without a buffer no completion would ever give the reference
    // back.
    if (!commandBuffer.get())
        return;
    auto cell = std::make_shared<Cell>();
    // The reference and the count are taken before registration, so a completion on another thread
    // finds both in place.
    AddRef();
    cell->handler = this;
    gOutstanding.fetch_add(1, std::memory_order_acq_rel);
    commandBuffer.get()->addCompletedHandler(
        [cell](const std::shared_ptr<MTLCommandBuffer>& buffer) { OnCompleted(*cell, buffer); });
}

void CMetalCompletionHandler::OnCompleted(Cell& cell, const std::shared_ptr<MTLCommandBuffer>& buffer)
{
    const std::shared_ptr<MTLCommandBuffer> retained = buffer;
    // Emptying the cell first means a second call could not release twice. This may be the last
    // reference, which destroys the handler and its frame list.
    if (CMetalCompletionHandler* handler = std::exchange(cell.handler, nullptr))
        handler->Release();
    gOutstanding.fetch_sub(1, std::memory_order_acq_rel);
}

bool DescribeTransformFitError(const CImageConversionPars& pars, CLogText& text)
{
    if (pars.mResolvedScaling != kScalingImpossible)
        return false;
    const CImageRect& rect = pars.mPlacement;
    if (rect.mLeft >= rect.mRight && rect.mTop >= rect.mBottom) {
        text.Append("Conversion transform target dest rect is empty.");
        return true;
    }
    const int32_t width = pars.mDestTraits.GetEffectiveWidth();
    const int32_t height = pars.mDestTraits.GetEffectiveHeight();
    // A 1920x1200 placement at the origin of a 1920x1080 buffer fails on the bottom edge and gets
    // the message below with both sizes.
    if (rect.mLeft >= 0 && rect.mRight <= width && rect.mTop >= 0 && rect.mBottom <= height) {
        text.Append("Unknown conversion transform error performing scaling adjustment.");
        return true;
    }
    text.AppendFormat(160, "Conversion transform can't fit %dx%d into a %dx%d buffer with the given scaling options.",
                      static_cast<int>(rect.mRight - rect.mLeft), static_cast<int>(rect.mBottom - rect.mTop), width,
                      height);
    return true;
}
