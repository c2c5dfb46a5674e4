#pragma once

#include "platform/coremedia/CMFormatDescription.h"
#include "platform/videotoolbox/VTCompressionSession.h"
#include "platform/videotoolbox/VTEncoderBackend.h"
#include "platform/videotoolbox/VTPendingHandlers.h"
#include "platform/videotoolbox/VTSessionObject.h"
#include "platform/videotoolbox/VTSessionWorker.h"

#include <memory>
#include <mutex>

// A compression session: its pool, its encoder and the handlers of the
// frames on their way, served in submission order on the session's thread.
class VTCompressionSessionObject : public VTSessionObject {
public:
    VTCompressionSessionObject(int32_t width, int32_t height, CMVideoCodecType codec, CVPixelBufferPoolRef pool,
                               std::unique_ptr<VTEncoderBackend> backend, std::set<std::string> refusedKeys,
                               std::set<int> refusedFrames, uint64_t testingId);
    ~VTCompressionSessionObject() override;

    CFTypeID GetTypeID() const override { return VTCompressionSessionGetTypeID(); }
    OSStatus SetProperty(CFStringRef key, CFTypeRef value) override;

    CVPixelBufferPoolRef GetPool() const;
    OSStatus Encode(CVPixelBufferRef pixels, CMTime presentationTime, CMTime duration,
                    VTCompressionOutputHandler handler);
    OSStatus CompleteFrames();
    void Invalidate();

private:
    struct Pending {
        VTCompressionOutputHandler handler;
        CMTime presentationTime;
        CMTime duration;
    };

    VTEncoderSettings ReadSettings() const;
    // On the session's thread.
    void Deliver(const std::vector<VTEncodedSample>& samples);
    void DropRemaining();
    CMSampleBufferRef MakeSample(const VTEncodedSample& sample, const Pending& pending);

    const int32_t mWidth;
    const int32_t mHeight;
    const CMVideoCodecType mCodec;
    const std::set<int> mRefusedFrames;
    const uint64_t mTestingId;
    const bool mRecordPixels;
    mutable std::mutex mMutex;
    CVPixelBufferPoolRef mPool;
    // Guards the encoder alone, so submitting never waits for an encode.
    std::mutex mBackendMutex;
    std::unique_ptr<VTEncoderBackend> mBackend;
    VTPendingHandlers<Pending> mPending;
    int mSubmitted = 0;
    // The description of the latest parameter sets (session thread only).
    CMFormatDescriptionRef mDescription = nullptr;
    std::unique_ptr<VTSessionWorker> mWorker;
};
