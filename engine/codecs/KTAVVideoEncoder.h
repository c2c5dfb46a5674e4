#pragma once

#include "engine/buffers/KTAVFourCC.h"
#include "engine/buffers/KTAVVideoFormat.h"
#include "engine/buffers/KTAVVideoFrameRateFps100.h"
#include "engine/codecs/KTAVVideoEncoderFilterConfiguration.h"
#include "engine/core/KTAVDuration.h"
#include "engine/queues/KTAVMediaBufferDelegate.h"
#include "engine/settings/KTAVVideoEncoderConfiguration.h"
#include "engine/units/KTAVFilter.h"
#include "engine/units/KTAVUnitPushInterface.h"
#include "engine/units/KTAVVideoEncoderInterface.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class KTAVGPUInterface;
class KTAVVideoBuffer;

// The base of the video encoder units: a filter of filter type 5 with one
// input and one output pin. It takes raw frames on its input pin (or through
// its push interface), brings each to the configured size and an accepted
// FourCC through its own scaler, converter and mixer units, optionally skips
// every other frame, and hands the frame to the concrete encoder's
// EncodeFrame, which delivers compressed access units on output pin 0. It
// keeps the encoder configuration, answers capability queries, negotiates
// configurations (KTAVVideoEncoderNegotiation.cpp) and reads a debug
// configuration file named after the unit.
class KTAVVideoEncoder : public KTAVFilter,
                         public KTAVUnitPushInterface,
                         public KTAVMediaBufferDelegate,
                         public KTAVVideoEncoderInterface {
public:
    // Mask bits of the requested fields an encoder keeps; 0x7FF grants all.
    static constexpr int64_t kGrantedAll = 0x7FF;
    static constexpr int64_t kGrantedSize = 0x001;
    static constexpr int64_t kGrantedBitrate = 0x004;
    static constexpr int64_t kGrantedCBR = 0x008;
    static constexpr int64_t kGrantedFramerate = 0x010;
    static constexpr int64_t kGrantedGOPStructure = 0x080;
    static constexpr int64_t kGrantedLevel = 0x100;
    static constexpr int64_t kGrantedProfile = 0x200;

    // A null property map selects the encoders' own. encoderFlag is the
    // creator's on-GPU conversion flag, kept for it.
    KTAVVideoEncoder(const std::string& friendlyName, const KVCMap* properties,
                     const KTAVFilterCreationDescriptor& descriptor, int32_t encoderType, uint8_t encoderFlag,
                     int numInputPins = 1, int numOutputPins = 1);
    // Deinitialises a unit that is still initialised (reported).
    ~KTAVVideoEncoder() override;

    // InitFilter with Threaded input (ThreadedBlocking for blocking input)
    // and Passthrough output; leaves the state.
    KTAVResult Init() override;
    // Drops the GPU and the auxiliary units, then the filter's Deinit. A
    // concrete encoder stores Uninitialized and closes its codec first.
    void Deinit() override;
    KTAVResult InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin> pin, int pinIndex,
                                        KTAVMediaBufferPtr buffer) override;
    // The pins, an input queue of 10 buffers and the video scaler.
    KTAVResult InitFilter(KTAVPinQueueMode inputMode, KTAVPinQueueMode outputMode) override;

    // Negotiation (KTAVVideoEncoderNegotiation.cpp).
    KTAVResult CheckConfiguration(const KTAVVideoEncoderConfiguration& requested, KTAVVideoEncoderConfiguration& out,
                                  int64_t& grantedFields) override;
    // Sets the mask to 0x7FF, checks, and fills out with the configuration
    // the encoder would use: Ok or OkButIncomplete when usable.
    KTAVResult TestConfiguration(const KTAVVideoEncoderConfiguration& requested,
                                 KTAVVideoEncoderConfiguration& out, int64_t& grantedFields) override = 0;
    virtual void ReportConfigurationDifferences(const KTAVVideoEncoderConfiguration& requested,
                                                KTAVVideoEncoderConfiguration& actual, int64_t& grantedFields);
    virtual KTAVResult FindGPUForEncoderType();
    bool SupportsCodec(int32_t codec);
    int64_t GetCapabilityFlags(int32_t codec) override;

    // KTAVUnitPushInterface.
    bool AcceptsVideo() override { return true; }
    bool AcceptsAudio() override { return false; }
    // Into input pin 0 while Running; ErrInvalidState otherwise.
    KTAVResult PushVideoBuffer(KTAVMediaBufferPtr buffer) override;
    KTAVResult PushAudioBuffer(KTAVMediaBufferPtr buffer) override;

    // KTAVMediaBufferDelegate: the return path from the auxiliary units.
    KTAVResult ReceiveMediaBuffer(const KTAVUnitPtr& sender, const KTAVMediaBufferPtr& buffer) override;
    std::string GetDelegateName() override { return GetFriendlyName(); }

    // KTAVVideoEncoderInterface.
    int32_t GetEncoderType() const override { return mEncoderType; }
    uint8_t GetEncoderFlag() const { return mEncoderFlag; }

    // Capability queries; codec is a compression value (1 H.264, 2 HEVC).
    virtual bool CanScaleOnGPU(const KTAVVideoFormat& format);
    virtual bool Supports2160p60(int32_t codec);
    virtual bool Supports2160p30(int32_t codec);
    virtual bool Supports1440p60(int32_t codec);
    virtual bool Supports1440p30(int32_t codec);
    virtual bool SupportsResolution(int32_t codec, int32_t height, int32_t framerate);
    virtual bool SupportsBFrames(int32_t codec);
    virtual bool SupportsH264();
    virtual bool SupportsHEVC();
    virtual bool SupportsCompression(int32_t compression);
    virtual bool SupportsBitDepth(int32_t codec, int32_t bits);
    virtual bool IsInputFourCCSupported(int32_t compression, KTAVFourCC fourCC);
    virtual bool IsCodecDisabled(int32_t codec);
    // Stamps the codec type of the configured compression on an output buffer.
    virtual KTAVResult SetOutputCodecType(const KTAVMediaBufferPtr& compressed);

    virtual KTAVResult ProcessVideoBuffer(const std::shared_ptr<KTAVVideoBuffer>& buffer);
    virtual KTAVResult SubmitVideoBuffer(const std::shared_ptr<KTAVVideoBuffer>& buffer);
    // The debug frame-drop test, asked before each delivery: true discards.
    virtual bool ShouldDropFrame(bool keyFrame);

    // The codec: opened with the encoder mutex held; closed (draining the
    // delayed pictures with flush); one frame of the configured size and an
    // accepted FourCC encoded and delivered on output pin 0.
    virtual KTAVResult OpenEncoder(const KTAVVideoEncoderConfiguration& configuration,
                                   KTAVVideoEncoderConfiguration& actual) = 0;
    virtual void CloseEncoder(bool flush) = 0;
    virtual KTAVResult EncodeFrame(const std::shared_ptr<KTAVVideoBuffer>& frame) = 0;

    bool NeedsConversion(const KTAVVideoFormat& format);

    // Properties.
    int64_t GetVideoEncoderType() const { return mEncoderType; }
    std::string GetVideoEncoderPreferredFourCC() const;
    std::string GetVideoEncoderCompression() const;
    bool SupportsOnGPUScaling() const;
    std::string GetGPUName() const;
    int64_t GetGPUId() const { return mGPUID.load(); }
    std::string GetVideoEncoderConfigurationJSON() const;
    // Reads the keys present; re-initialises an initialised unit.
    void SetVideoEncoderConfigurationJSON(const std::string& text);
    bool GetSkipFrames() const { return mSkipFrames.load(); }
    void SetSkipFrames(bool skip) { mSkipFrames.store(skip); }
    bool GetVideoEncoderSupportsHEVC() const;
    bool GetOnGPUConversionToNV12() const { return mOnGPUConversionToNV12.load(); }
    // Stores the switch while the unit is paused.
    void SetOnGPUConversionToNV12(bool on);
    bool GetForceSWScaling() const { return mForceSWScaling.load(); }
    void SetForceSWScaling(bool force) { mForceSWScaling.store(force); }
    int64_t GetFrameDropTest() const { return mFrameDropTest.load(); }
    void SetFrameDropTest(int64_t mask) { mFrameDropTest.store(mask); }
    bool GetLogFrames() const { return mLogFrames.load(); }
    void SetLogFrames(bool log) { mLogFrames.store(log); }
    // Reinitialises on a thread of its own, whatever the value.
    void RequestReinit(bool);

    KTAVVideoEncoderConfiguration GetConfiguration() const;
    KTAVDuration GetLastInputDuration() const { return KTAVDuration(mLastInputDuration.load()); }
    KTAVFourCC GetPreferredFourCC() const { return mPreferredFourCC; }
    // The auxiliary units made so far (tests and diagnostics).
    KTAVUnitPtr GetVideoScaler() const;
    KTAVUnitPtr GetVideoMixer() const;
    KTAVUnitPtr GetDownloadConverter() const;
    KTAVUnitPtr GetUploadConverter() const;

    static const KVCMap* GetPropertyList();

protected:
    // Read by the concrete encoder under the encoder mutex.
    CNoxThreadMutex& GetEncoderMutex() const { return mEncoderMutex; }
    void SetGPUID(int64_t gpuID) { mGPUID.store(gpuID); }
    void SetGPU(const std::shared_ptr<KTAVGPUInterface>& gpu);
    void SetPreferredFourCC(KTAVFourCC fourCC) { mPreferredFourCC = fourCC; }

private:
    enum class AuxiliaryKind { Scaler, Mixer, Download, Upload };

    KTAVResult MakeVideoScaler();
    KTAVResult MakeVideoMixer();
    KTAVResult MakeConverter(AuxiliaryKind kind, int64_t gpuID);
    // A new filter of the type owned by this encoder, initialised.
    KTAVResult CreateAuxiliaryFilter(int32_t filterType, KTAVUnitPtr& unit);
    KTAVUnitPtr& Slot(AuxiliaryKind kind);
    KTAVUnitPtr GetSlot(AuxiliaryKind kind) const;
    // Reads the filter configuration file and its override.
    void LoadFilterConfiguration();

    const int32_t mEncoderType;
    const uint8_t mEncoderFlag;
    KTAVFourCC mPreferredFourCC = KTAVMakeFourCC("NV12");

    mutable std::mutex mConfigurationMutex;
    KTAVVideoEncoderConfiguration mConfiguration;

    std::atomic<bool> mSkipFrames{false};
    std::atomic<bool> mForceSWScaling{false};
    std::atomic<int64_t> mFrameDropTest{0};
    std::atomic<int64_t> mFramesSinceKeyFrame{0};
    std::atomic<bool> mLogFrames{false};
    mutable CNoxThreadMutex mEncoderMutex{true};

    mutable std::mutex mGPUMutex;
    std::shared_ptr<KTAVGPUInterface> mGPU;
    std::atomic<int64_t> mGPUID{-1};
    std::string mGPUName;
    std::atomic<int32_t> mGPUVendor{-1};
    uint64_t mGPURegistryID = 0;

    std::atomic<bool> mOnGPUConversionToNV12{false};
    // Touched only on the frame path (one input worker).
    bool mSkipToggle = false;
    std::atomic<int64_t> mLastInputDuration{0};

    // The auxiliary units; the lock guards the slots only, never a call into a unit.
    mutable std::mutex mAuxiliaryMutex;
    KTAVUnitPtr mVideoScaler;
    KTAVUnitPtr mVideoMixer;
    KTAVUnitPtr mDownloadConverter;
    KTAVUnitPtr mUploadConverter;
};

// Configures an encoder for a source: checks the request against the
// encoder, sets "Video Encoder Configuration" (re-initialising an
// initialised encoder) and switches "Skip Frames Encoder" on when the source
// runs at twice the target rate or more.
KTAVResult ApplyVideoEncoderConfiguration(const KTAVUnitPtr& unit, const KTAVVideoEncoderConfiguration& requested,
                                          const KTAVVideoFrameRateFps100& sourceFrameRate);
