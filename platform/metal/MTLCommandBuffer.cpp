/*
 * Collects commands, drawables and handlers while recording, then moves through the states not
 * enqueued, committed, scheduled and completed. BeginEncoder and EndEncoder track one open encoder
 * at a time, and commit passes the buffer to mSubmit, which leads to Execute. mMutex guards the
 * status, the lists and the encoder flag, and it is released before commands, handlers or mSubmit
 * run. The buffer must be owned by a shared_ptr, because encoder creation, commit and Execute call
 * shared_from_this.
 */
#include "platform/metal/MTLCommandBuffer.h"

#include "platform/metal/MTLBlitCommandEncoder.h"
#include "platform/metal/MTLComputeCommandEncoder.h"
#include "platform/metal/MTLDrawable.h"
#include "platform/metal/MTLRenderCommandEncoder.h"
#include "platform/metal/MTLValidation.h"

#include <atomic>

namespace {

std::atomic<int64_t> gLiveBuffers{0};

}  // namespace

MTLCommandBuffer::MTLCommandBuffer(SubmitFunction submit) : mSubmit(std::move(submit))
{
    gLiveBuffers.fetch_add(1);
}

MTLCommandBuffer::~MTLCommandBuffer()
{
    gLiveBuffers.fetch_sub(1);
}

int64_t MTLCommandBuffer::GetLiveCount()
{
    return gLiveBuffers.load();
}

void MTLCommandBuffer::BeginEncoder(const char* kind)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mStatus != MTLCommandBufferStatusNotEnqueued)
            MTLValidation::Fail(std::string("a ") + kind + " encoder on a committed command buffer");
        if (mEncoderOpen)
            MTLValidation::Fail(std::string("a ") + kind + " encoder while another encoder is open");
        mEncoderOpen = true;
    }
    MTLValidation::Log(std::string("encoder ") + kind);
}

void MTLCommandBuffer::EndEncoder()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mEncoderOpen = false;
}

std::shared_ptr<MTLRenderCommandEncoder> MTLCommandBuffer::renderCommandEncoderWithDescriptor(
    const MTLRenderPassDescriptor& pass)
{
    BeginEncoder("render");
    return std::shared_ptr<MTLRenderCommandEncoder>(new MTLRenderCommandEncoder(shared_from_this(), pass));
}

std::shared_ptr<MTLBlitCommandEncoder> MTLCommandBuffer::blitCommandEncoder()
{
    BeginEncoder("blit");
    // The constructor is private and open to this friend class, which rules out make_shared. The
    // encoder's own reference keeps the buffer alive while it records.
    return std::shared_ptr<MTLBlitCommandEncoder>(new MTLBlitCommandEncoder(shared_from_this()));
}

std::shared_ptr<MTLComputeCommandEncoder> MTLCommandBuffer::computeCommandEncoder()
{
    BeginEncoder("compute");
    return std::shared_ptr<MTLComputeCommandEncoder>(new MTLComputeCommandEncoder(shared_from_this()));
}

void MTLCommandBuffer::addCompletedHandler(Handler handler)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mStatus != MTLCommandBufferStatusNotEnqueued)
        MTLValidation::Fail("a completion handler added after commit");
    mHandlers.push_back(std::move(handler));
}

void MTLCommandBuffer::presentDrawable(std::shared_ptr<MTLDrawable> drawable)
{
    if (!drawable)
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    mDrawables.push_back(std::move(drawable));
}

void MTLCommandBuffer::AppendCommand(Command command)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mCommands.push_back(std::move(command));
}

void MTLCommandBuffer::commit()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mStatus != MTLCommandBufferStatusNotEnqueued)
            return;
        if (mEncoderOpen)
            MTLValidation::Fail("commit with an open encoder");
        // Set under the lock, so of two racing commits only one reaches mSubmit.
        mStatus = MTLCommandBufferStatusCommitted;
    }
    MTLValidation::Log("commit " + mLabel);
    // Called without the lock, because a synchronous queue runs Execute on this very thread and
    // Execute locks mMutex again.
    mSubmit(shared_from_this());
}

void MTLCommandBuffer::waitUntilCompleted()
{
    std::unique_lock<std::mutex> lock(mMutex);
    mCompleted.wait(lock, [this] {
        return mStatus == MTLCommandBufferStatusNotEnqueued || mStatus == MTLCommandBufferStatusCompleted
            || mStatus == MTLCommandBufferStatusError;
    });
}

MTLCommandBufferStatus MTLCommandBuffer::status() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mStatus;
}

void MTLCommandBuffer::Execute()
{
    std::vector<Command> commands;
    std::vector<std::shared_ptr<MTLDrawable>> drawables;
    std::vector<Handler> handlers;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStatus = MTLCommandBufferStatusScheduled;
        // Taken out under the lock and run outside it, so a command may call status() on this
        // buffer without deadlock.
        commands.swap(mCommands);
        drawables.swap(mDrawables);
    }
    for (auto& command : commands)
        command();
    // Releases what the closures captured, such as textures, before the buffer reports completion.
    commands.clear();
    for (auto& drawable : drawables)
        drawable->present();
    drawables.clear();
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Completion is published before the handlers run, so waitUntilCompleted can return while
        // they are still running, and status() already reads completed inside them.
        mStatus = MTLCommandBufferStatusCompleted;
        handlers.swap(mHandlers);
        mCompleted.notify_all();
    }
    const std::shared_ptr<MTLCommandBuffer> self = shared_from_this();
    for (auto& handler : handlers)
        handler(self);
}
