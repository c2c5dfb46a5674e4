#pragma once

#include "platform/videotoolbox/VTDecoderBackend.h"
#include "platform/videotoolbox/VTDecompressionSession.h"
#include "platform/videotoolbox/VTPendingHandlers.h"
#include "platform/videotoolbox/VTSessionObject.h"
#include "platform/videotoolbox/VTSessionWorker.h"

#include <memory>
#include <mutex>

// A decompression session: its decoder and the handlers of the samples on
// their way, served in submission order on the session's thread.
class VTDecompressionSessionObject : public VTSessionObject {
public:
    VTDecompressionSessionObject(std::unique_ptr<VTDecoderBackend> backend, uint64_t testingId);
    ~VTDecompressionSessionObject() override;

    CFTypeID GetTypeID() const override { return VTDecompressionSessionGetTypeID(); }

    OSStatus Decode(CMSampleBufferRef sample, VTDecodeFrameFlags flags, VTDecompressionOutputHandler handler);
    OSStatus FinishDelayedFrames();
    OSStatus WaitForAsynchronousFrames();
    void Invalidate();

private:
    struct Pending {
        VTDecompressionOutputHandler handler;
        CMTime duration;
    };

    // On the session's thread.
    void Deliver(std::vector<VTDecodedPicture>& pictures);
    void DropRemaining();

    const uint64_t mTestingId;
    VTPendingHandlers<Pending> mPending;
    // Guards the decoder alone, so submitting never waits for a decode.
    std::mutex mBackendMutex;
    std::unique_ptr<VTDecoderBackend> mBackend;
    std::unique_ptr<VTSessionWorker> mWorker;
};
