#pragma once

#include "engine/buffers/KTAVFourCC.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KTAVTimestamp.h"
#include "engine/queues/KTAVMediaBufferDelegate.h"
#include "engine/units/KTAVAuxiliaryUnitSlot.h"
#include "engine/units/KTAVSourceCreationDescriptor.h"
#include "engine/units/KTAVSourceInterface.h"
#include "engine/units/KTAVUnit.h"
#include "portable-core/geometry/KTCSizeInteger.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// The source base's own read-only text property: the names of the video
// decoder types.
static const std::string kKTAVPropVideoDecoderInfo = kKTAVPropVideoDecoder + " (Info)";

class HDRHandler;
class KTAVUnitInputPin;
class KTAVVideoFormat;
struct KTAVQueueStatistics;

// The slots of a source's auxiliary units, in the order Deinit releases them.
enum class KTAVSourceAuxiliarySlot {
    VideoDecoder,
    VideoScaler,
    VideoBufferConverter,
    AudioConverter,
    AudioDelay,
    AudioLevelmeter,
    AudioEncoder,
    SourceCopyRecorder,
};

// The base of every unit that brings media into a pipeline: output pins and
// no input pins. It is fed on its own side (a device thread, a file reader
// or one of its auxiliary units writes to its output pins) and drained on
// request by the processor's clocks: RequestVideoFrame drops what is too old
// for a due time, PullVideoFrame hands out the frame due then; audio works
// the same by blocks from a ring buffer on the audio pin (pin 1 with video,
// else pin 0).
//
// Sources are made by the source factory, which calls CreateOutputPins(Pull)
// instead of Init. A concrete source answers HasVideo and HasAudio, overrides
// CreateOutputPins (calling this one first, then storing Paused) and the
// descriptive getters it knows better. It may make auxiliary units on demand
// (decoder, scaler, buffer converter, audio converter, delay, level meter,
// AAC encoder, a recorder for a copy of itself), which it owns and which
// deliver to it.
class KTAVSource : public KTAVUnit, public KTAVSourceInterface, public KTAVMediaBufferDelegate {
public:
    // Kinds packed into the low 32 bits of CreateAuxiliaryUnit's kindAndType;
    // the sink or filter type goes into the high 32 bits.
    static constexpr uint64_t kAuxiliaryKindSink = 2;
    static constexpr uint64_t kAuxiliaryKindFilter = 3;
    static constexpr uint64_t MakeAuxiliaryKindAndType(uint64_t kind, int32_t type)
    {
        return kind | static_cast<uint64_t>(static_cast<uint32_t>(type)) << 32;
    }

    // A null map selects the source map. 0 input pins; the output pins are
    // made by CreateOutputPins.
    KTAVSource(const std::string& friendlyName, const KVCMap* properties, KTAVSourceCreationDescriptor descriptor,
               int numOutputPins);
    // Deinitialises a source that is still initialised.
    ~KTAVSource() override;

    // Only for re-initialisation: makes the pins again in the mode of the
    // last CreateOutputPins.
    KTAVResult Init() override;
    // Ends HDR detection, releases the auxiliary units, then the unit's Deinit.
    void Deinit() override;

    // Pull interface: only while Running (ErrInvalidState), and
    // ErrNotInitialized before the pins exist.
    KTAVResult RequestVideoFrame(const KTAVTimestamp& time, int pinIndex) override;
    KTAVResult PullVideoFrame(const KTAVTimestamp& time, std::shared_ptr<KTAVVideoBuffer>* buffer,
                              int pinIndex) override;
    KTAVResult RequestAudioFrame(const KTAVTimestamp& time, const KTAVDuration& duration, int pinIndex) override;
    KTAVResult PullAudioBuffer(const KTAVTimestamp& time, std::shared_ptr<KTAVAudioBuffer>* buffer,
                               const KTAVDuration& duration, int pinIndex) override;
    // Sources do not deliver by frame count: ErrNoData.
    KTAVResult PullAudioFrame(const KTAVTimestamp& time, std::shared_ptr<KTAVAudioBuffer>* buffer,
                              int64_t frameCount, int pinIndex) override;
    // Output pins in mode; the audio pin always becomes a ring buffer. The
    // state is left as it is.
    KTAVResult CreateOutputPins(KTAVPinQueueMode mode) override;
    // A live device's audio ring absorbs the drift between the device's
    // clock and the consumer's (KTAVRingBuffer::SetAbsorbsClockDrift); its
    // pictures follow the consumer's clock too, and the ones left out or
    // shown twice for it are counted and logged.
    void LetAudioRingAbsorbClockDrift();
    int64_t GetPicturesLeftOut() const { return mPicturesLeftOut.load(); }
    int64_t GetPicturesRepeated() const { return mPicturesRepeated.load(); }
    int32_t GetSourceType() const override;
    int32_t GetSourceSubType() const override;

    // Descriptive properties. A source with video overrides the first two.
    virtual double GetVideoFramerate() const;
    virtual KTCSizeInteger GetVideoSize() const;
    virtual void SetSupportsInterlacedFormats(bool supported);
    virtual bool GetSupportsInterlacedFormats() const;
    // The base offers none of these: false.
    virtual bool GetSupportsPictureSettings() const { return false; }
    virtual bool GetSupportsHDRAsInput() const { return false; }
    virtual bool GetSupportsHDRRecording() const { return false; }
    virtual bool GetSupportsHDRTonemapping() const { return false; }
    virtual bool GetAllowHDRModeChange() const { return false; }
    virtual bool GetRequiresFirmwareUpdateForHDR() const { return false; }
    virtual bool GetIsFirmwareUpdatePossible() const { return false; }
    virtual bool GetExistsHiddenFirmwareUpdate() const { return false; }
    virtual bool GetIsHDR() const { return false; }
    // -1: none.
    virtual int64_t GetHDRHysteresisIntervalMsec() const { return -1; }
    // KTAVVideoDecoderType values; setting one configures the decoder.
    virtual int64_t GetVideoDecoderH264() const;
    virtual void SetVideoDecoderH264(int64_t decoderType);
    virtual int64_t GetVideoDecoderHEVC() const;
    virtual void SetVideoDecoderHEVC(int64_t decoderType);
    // Names the decoder type values.
    virtual std::string GetVideoDecoderInfo() const;
    virtual void SetEnableSourceCopy(bool enable);
    virtual bool GetEnableSourceCopy() const;
    virtual void SetMuteAudio(bool mute);
    virtual bool GetMuteAudio() const;
    virtual void SetMuteVideo(bool mute);
    virtual bool GetMuteVideo() const;
    // The base keeps no gain: 0.0.
    virtual void SetAudioGain(double gain);
    virtual double GetAudioGain() const;
    // Passes the delay to the audio delay unit, restarts the source's clock
    // (SetSourceStartTime(now)) and empties output pin 0's queue.
    virtual void SetAudioDelayMsec(int64_t milliseconds);
    virtual int64_t GetAudioDelayMsec() const;
    // -1 means not set.
    virtual void SetAudioBufferSizeMsec(int64_t milliseconds);
    virtual int64_t GetAudioBufferSizeMsec() const;
    virtual void SetTimestampWatchdog(bool enable);
    virtual bool GetTimestampWatchdog() const;
    virtual bool GetIsSupportedResolution() const;
    // Called by the processor when the drop-out countdown has run out.
    virtual void NotifyAudioDropout(bool dropout);
    // Resets the pin statistics, then stores the time.
    virtual void SetSourceStartTime(KTAVTimestamp time);
    virtual KTAVTimestamp GetSourceStartTime() const;
    // Pauses (true) or runs the decoder; the engine manager's device standby
    // comes here.
    virtual void SetVideoDecoderStandby(bool standby);
    // Makes the decoder of the last decoder unit type again.
    virtual void RecreateVideoDecoder();

    // While Running, a buffer an auxiliary unit delivers goes out on the
    // source's pins: audio on the audio pin, everything else on pin 0.
    // ErrInvalidState otherwise.
    KTAVResult ReceiveMediaBuffer(const KTAVUnitPtr& sender, const KTAVMediaBufferPtr& buffer) override;
    std::string GetDelegateName() override;

    // Auxiliary units.
    // Makes the decoder for an H.264 or HEVC format (ErrInvalidParameter for
    // another FourCC), pausing the source around it; OkNoDataChanged when a
    // decoder of the same unit type exists and force is false. The decoder
    // delivers to the video buffer converter, which must exist
    // (ErrNullPointer otherwise).
    virtual KTAVResult ConfigureVideoDecoder(int32_t decoderType, const KTAVVideoFormat& format, bool force);
    // The converter delivers to receiver, or to the source itself; an HDR
    // capable source starts its HDR detection with the first one.
    virtual KTAVResult CreateVideoBufferConverter(std::shared_ptr<KTAVMediaBufferDelegate> receiver);
    // Each of these makes the first audio unit the consumer.
    virtual KTAVResult CreateAudioConverter();
    virtual KTAVResult CreateAudioDelay();
    virtual KTAVResult CreateAudioLevelmeter();
    virtual KTAVResult CreateAudioEncoder(std::shared_ptr<KTAVMediaBufferDelegate> receiver);
    // Records a copy of the source: a recorder sink (and an AAC encoder into
    // its audio pin when the source has audio), both in the source's state.
    virtual KTAVResult StartSourceCopy(const std::string& fileName, int32_t trackSelection);
    virtual KTAVResult ConfigureSourceCopyRecorder(const std::string& fileName, int32_t trackSelection);
    virtual KTAVResult StopSourceCopy();

    // Makes (and, when init, initialises) the unit that kindAndType names,
    // owned by owner, in slot, after releasing what the slot held; connects
    // its output pin 0 to receiver when one is given. A kind other than
    // sink and filter: ErrInvalidParameter, slot left empty.
    KTAVResult CreateAuxiliaryUnit(KTAVAuxiliaryUnitSlot* slot, uint64_t kindAndType, const KTAVUnitPtr& owner,
                                   std::shared_ptr<KTAVMediaBufferDelegate> receiver, bool init);
    // Pauses the slot's unit, takes it out of the engine manager and owner's
    // children when owner owns it, deinitialises it and empties the slot. Ok.
    KTAVResult ReleaseAuxiliaryUnit(KTAVAuxiliaryUnitSlot* slot, const KTAVUnitPtr& owner);

    // The video scaler: made (or reconfigured) with these settings and
    // connected to the video buffer converter; released by DisableVideoScaler.
    KTAVResult EnableVideoScaler(const KTCSizeInteger& resolution, bool highQuality, KTAVFourCC fourCC);
    KTAVResult DisableVideoScaler();
    // The scaler properties; settings made while disabled are used on the
    // next enable.
    void SetVideoScalerEnabled(bool enabled);
    bool GetVideoScalerEnabled() const;
    void SetVideoScalerResolution(const KTCSizeInteger& resolution);
    KTCSizeInteger GetVideoScalerResolution() const;
    void SetVideoScalerHighQuality(bool highQuality);
    bool GetVideoScalerHighQuality() const;
    KTAVFourCC GetVideoScalerFourCC() const;

    // The input statistics of the consumer (the first audio unit made);
    // ErrNoData without one.
    KTAVResult GetConsumerInputStatistics(KTAVQueueStatistics* statistics);
    KTAVUnitPtr GetConsumer() const;

    // True once the countdown has reached 0, re-arming it (to 25) when asked.
    bool CheckAudioDropoutCounter(bool rearm);
    // The processor counts one audio block it had to fill with silence; the
    // countdown does not go below 0.
    void CountAudioDropout();
    int64_t GetAudioDropoutCounter() const;

    KTAVUnitPtr GetAuxiliaryUnit(KTAVSourceAuxiliarySlot slot) const;
    // The filter type of the decoder last made; 0 before.
    int32_t GetDecoderUnitType() const;
    // The HDR detection, while there is one.
    const HDRHandler* GetHDRHandler() const;
    KTAVPinQueueMode GetOutputQueueMode() const;
    const KTAVSourceCreationDescriptor& GetDescriptor() const { return mDescriptor; }

    // The unit's properties plus the source's 28.
    static const KVCMap* GetPropertyList();

protected:
    // This source as a receiver for its auxiliary units; empty while no
    // shared reference holds it.
    std::shared_ptr<KTAVMediaBufferDelegate> GetSelfAsDelegate();
    // Output pin 0 for video; for audio pin 1 when the source has two or
    // more output pins, else pin 0. Other indexes select that pin.
    int ResolveVideoPinIndex(int pinIndex) const;
    int ResolveAudioPinIndex(int pinIndex) const;
    // The HDR detection held for a call on it (TriggerDetection); empty while
    // there is none.
    std::shared_ptr<HDRHandler> GetHDRHandlerReference() const;

private:
    struct ScalerSettings {
        bool enabled = false;
        KTCSizeInteger resolution{1920, 1080};
        KTAVFourCC fourCC = KTAVMakeFourCC("NV12");
        bool highQuality = true;
    };

    KTAVAuxiliaryUnitSlot& Slot(KTAVSourceAuxiliarySlot slot);
    const KTAVAuxiliaryUnitSlot& Slot(KTAVSourceAuxiliarySlot slot) const;
    // Input pin 0 of the video buffer converter; empty without one.
    std::shared_ptr<KTAVUnitInputPin> GetVideoBufferConverterInput() const;
    // A successful audio unit becomes the consumer unless a live one exists.
    void UpdateConsumer(const KTAVUnitPtr& unit);
    ScalerSettings GetScalerSettings() const;
    // The integer form of "Source Start Time (usec)".
    void SetSourceStartTimeUsec(int64_t microseconds);
    int64_t GetSourceStartTimeUsec() const;

    // Counts, for a live source, the pictures the consumer's clock left out
    // or found missing, against the stamp of the picture pulled last.
    void CountPictureDrift(KTAVResult pulled, const std::shared_ptr<KTAVVideoBuffer>& picture);

    std::atomic<bool> mSupportsInterlacedFormats{true};
    std::atomic<bool> mFollowsConsumerClock{false};
    std::mutex mPictureDriftMutex;
    int64_t mLastPictureStamp = -1;
    int64_t mPictureDriftLoggedAt = -1;
    std::atomic<int64_t> mPicturesLeftOut{0};
    std::atomic<int64_t> mPicturesRepeated{0};
    // Made by the installed HDR handler factory; the source holds the only reference.
    std::shared_ptr<HDRHandler> mHDRHandler;
    std::atomic<int32_t> mVideoDecoderH264{0};
    std::atomic<int32_t> mVideoDecoderHEVC{0};
    mutable std::mutex mScalerSettingsMutex;
    ScalerSettings mScalerSettings;
    std::atomic<bool> mSourceCopyEnabled{false};
    std::atomic<bool> mMuteAudio{false};
    std::atomic<bool> mMuteVideo{false};
    std::atomic<int64_t> mAudioDelayMsec{0};
    std::atomic<int64_t> mAudioBufferSizeMsec{-1};
    std::atomic<bool> mTimestampWatchdog{true};
    const KTAVSourceCreationDescriptor mDescriptor;
    std::atomic<int32_t> mOutputQueueMode{KTAVPinQueueModePull};
    std::atomic<int64_t> mAudioDropoutCounter{25};
    const int64_t mAudioDropoutPreset = 25;
    std::atomic<int64_t> mSourceStartTime{-1};
    std::atomic<int32_t> mDecoderUnitType{0};
    KTAVAuxiliaryUnitSlot mVideoDecoderSlot;
    KTAVAuxiliaryUnitSlot mVideoScalerSlot;
    KTAVAuxiliaryUnitSlot mVideoBufferConverterSlot;
    KTAVAuxiliaryUnitSlot mAudioConverterSlot;
    KTAVAuxiliaryUnitSlot mAudioDelaySlot;
    KTAVAuxiliaryUnitSlot mAudioLevelmeterSlot;
    KTAVAuxiliaryUnitSlot mAudioEncoderSlot;
    mutable std::mutex mConsumerMutex;
    std::weak_ptr<KTAVUnit> mConsumer;
    KTAVAuxiliaryUnitSlot mSourceCopyRecorderSlot;
};
