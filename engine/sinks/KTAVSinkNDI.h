#pragma once

#include "engine/buffers/KTAVVideoFormat.h"
#include "engine/queues/KTAVMediaBufferDelegate.h"
#include "engine/sinks/NDILoader.h"
#include "engine/units/KTAVSink.h"
#include "portable-core/geometry/KTCSizeInteger.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The NDI sink's own properties.
static const std::string kKTAVPropUseGPUScaling = "Use GPU Scaling";
static const std::string kKTAVPropEnableUYVYConversion = "Enable UYVY conversion";
static const std::string kKTAVPropUseGPUColorConversion = "Use GPU color conversion";
static const std::string kKTAVPropNDIVersion = "NDI Version";

class KTAVVideoBuffer;

// The NDI output (sink type 8): publishes the pipeline's picture (input pin
// 0) and sound (pin 1) through its own NDI sender while receivers are
// connected. Pictures that are too fast are halved in rate, too tall ones
// are scaled to UYVY by its scaler, GPU pictures come back to RAM through
// its converter, YUY2 goes out as UYVY; long runs of filler pictures are
// replaced by the placeholder picture. Neither kind of media goes out
// before the other has arrived since the start gate was last armed.
//
// Every use of the sender, and of the UYVY conversion buffer, is under
// mLibLock, so sends never overlap.
class KTAVSinkNDI : public KTAVSink, public KTAVMediaBufferDelegate, public NDILoader {
public:
    explicit KTAVSinkNDI(const KTAVSinkCreationDescriptor& descriptor);
    ~KTAVSinkNDI() override;

    // Threaded pins, the converter, scaler and mixer, the NDI runtime; then
    // Paused. A failure deinitialises what was made.
    KTAVResult Init() override;
    void Deinit() override;
    KTAVResult InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin> pin, int pinIndex,
                                        KTAVMediaBufferPtr buffer) override;
    // What the converter and the scaler deliver.
    KTAVResult ReceiveMediaBuffer(const KTAVUnitPtr& sender, const KTAVMediaBufferPtr& buffer) override;
    std::string GetDelegateName() override { return GetFriendlyName(); }
    bool AcceptsVideo() override { return true; }
    bool AcceptsAudio() override { return true; }

    // kind 0 video, 1 audio.
    KTAVResult ProcessMediaBuffer(int kind, const KTAVMediaBufferPtr& buffer);
    KTAVResult SendVideoFrame(const KTAVMediaBufferPtr& buffer, bool placeholder);
    KTAVResult SendAudioFrame(const KTAVMediaBufferPtr& buffer);

    void SetMaxResolution(const KTCSizeInteger& size);
    KTCSizeInteger GetMaxResolution() const;
    void SetMaxFrameRate(double rate);
    double GetMaxFrameRate() const;
    void SetUseGPUSCaling(bool use);
    bool GetUseGPUSCaling() const;
    void SetConversionToUYVY(bool convert);
    bool GetConversionToUYVY() const;
    void SetUseGPUConversion(bool use);
    bool GetUseGPUConversion() const;
    std::string GetPropNDIVersion() const;
    void SetPlaceholderBitmapWidth(int64_t width);
    int64_t GetPlaceholderBitmapWidth() const;
    void SetPlaceholderBitmapHeight(int64_t height);
    int64_t GetPlaceholderBitmapHeight() const;
    // Makes the placeholder frame from the BGRA bytes and sends it at once.
    void SetPlaceholderRGBABitmap(const std::vector<uint8_t>& bitmap);
    std::vector<uint8_t> GetPlaceholderRGBABitmap() const;
    int64_t GetConnections() const;
    void SetShouldResetNDI(bool reset);
    bool GetShouldResetNDI() const;

    static const KVCMap* GetPropertyList();

private:
    KTAVResult ProcessVideo(const KTAVMediaBufferPtr& buffer);
    // Both last time stamps to -1.
    void ArmStartGate();
    // Makes a filter of the type owned by this sink and initialised.
    KTAVResult CreateOwnedFilter(int32_t filterType, KTAVUnitPtr& unit);
    void ReleaseOwnedUnit(CNoxThreadMutex& lock, KTAVUnitPtr& slot);
    std::shared_ptr<KTAVMediaBufferDelegate> GetSelfAsDelegate();
    // A frame copy of the YUY2 picture with each pair swapped into UYVY, in
    // mUYVYBuffer; empty when it cannot be made. Under mLibLock.
    std::shared_ptr<KTAVVideoBuffer> ConvertToUYVY(const std::shared_ptr<KTAVVideoBuffer>& frame);

    // One atomic for both sides, so no reader sees a width and a height of
    // different settings.
    std::atomic<KTCSizeInteger> mMaxResolution{KTCSizeInteger{1920, 1080}};
    std::atomic<double> mMaxFrameRate{60.0};
    std::atomic<bool> mShouldResetNDI{false};
    std::atomic<bool> mUseGPUScaling{true};
    std::atomic<bool> mConversionToUYVY{true};
    std::atomic<bool> mUseGPUConversion{true};
    // Guarded by mLibLock.
    std::shared_ptr<KTAVVideoBuffer> mUYVYBuffer;
    mutable CNoxThreadMutex mConverterLock{true};
    KTAVUnitPtr mVideoBufferConverter;
    mutable CNoxThreadMutex mScalerLock{true};
    KTAVUnitPtr mVideoScaler;
    mutable CNoxThreadMutex mMixerLock{true};
    KTAVUnitPtr mVideoMixer;
    // Who delivers to ReceiveMediaBuffer, read there without the unit locks
    // (the delivering worker holds its pin's lock).
    std::atomic<KTAVUnit*> mConverterIdentity{nullptr};
    std::atomic<KTAVUnit*> mScalerIdentity{nullptr};
    // Touched on the video pin's worker only.
    bool mHalfRateToggle = false;
    // Guards the placeholder's format, bitmap and frame.
    mutable std::mutex mPlaceholderMutex;
    KTAVVideoFormat mPlaceholderFormat;
    // The bitmap as set, kept only while the frame does not hold it whole;
    // otherwise it is read back from the frame's first bytes (one 8 MB copy
    // less for the whole capture).
    std::vector<uint8_t> mPlaceholderBitmap;
    size_t mPlaceholderBitmapSize = 0;
    std::shared_ptr<KTAVVideoBuffer> mPlaceholderFrame;
    std::atomic<int64_t> mLastAudioTimestamp{-1};
    std::atomic<int64_t> mLastVideoTimestamp{-1};
    // Touched on the video pin's worker only.
    int64_t mFillerFrameCount = 0;
    std::atomic<bool> mRealFrameSent{false};
    std::atomic<int64_t> mConnections{0};
};
