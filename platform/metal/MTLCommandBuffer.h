#pragma once

#include "platform/metal/MTLTypes.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class MTLBlitCommandEncoder;
class MTLComputeCommandEncoder;
class MTLDrawable;
class MTLRenderCommandEncoder;
struct MTLRenderPassDescriptor;

// Work recorded for the GPU. Encoders append commands; commit hands the
// buffer to its queue, which runs the commands, presents the drawables and
// then calls the completion handlers, on its worker thread.
class MTLCommandBuffer : public std::enable_shared_from_this<MTLCommandBuffer> {
public:
    using Handler = std::function<void(const std::shared_ptr<MTLCommandBuffer>&)>;
    using Command = std::function<void()>;

    std::shared_ptr<MTLRenderCommandEncoder> renderCommandEncoderWithDescriptor(const MTLRenderPassDescriptor& pass);
    std::shared_ptr<MTLBlitCommandEncoder> blitCommandEncoder();
    std::shared_ptr<MTLComputeCommandEncoder> computeCommandEncoder();
    void addCompletedHandler(Handler handler);
    void presentDrawable(std::shared_ptr<MTLDrawable> drawable);
    // A second commit is ignored.
    void commit();
    // Returns once the buffer has completed (at once when it was never committed).
    void waitUntilCompleted();
    MTLCommandBufferStatus status() const;

    void setLabel(const std::string& label) { mLabel = label; }
    const std::string& label() const { return mLabel; }

    // Called by encoders while the buffer is being recorded.
    void AppendCommand(Command command);
    // An encoder opens and ends; a second open encoder, or one on a
    // committed buffer, fails validation.
    void BeginEncoder(const char* kind);
    void EndEncoder();
    // Command buffers alive now.
    static int64_t GetLiveCount();
    ~MTLCommandBuffer();
    // Runs everything recorded, presents, completes and calls the handlers.
    void Execute();

private:
    friend class MTLCommandQueue;
    using SubmitFunction = std::function<void(std::shared_ptr<MTLCommandBuffer>)>;
    explicit MTLCommandBuffer(SubmitFunction submit);

    SubmitFunction mSubmit;
    std::string mLabel;
    mutable std::mutex mMutex;
    std::condition_variable mCompleted;
    MTLCommandBufferStatus mStatus = MTLCommandBufferStatusNotEnqueued;
    std::vector<Command> mCommands;
    std::vector<std::shared_ptr<MTLDrawable>> mDrawables;
    std::vector<Handler> mHandlers;
    bool mEncoderOpen = false;
};
