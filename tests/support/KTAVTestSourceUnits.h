#pragma once

// Test units and helpers for sources, their auxiliary units and the unit
// factories: a source that follows the real source path (CreateOutputPins,
// then Paused), units that record the properties set on them by name, an
// audio converter that answers the pull interface, a video encoder, video
// frames and audio blocks with time stamps, scoped registrations of type
// codes, and a fixture that keeps the engine manager's lists clean.

#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/codecs/KTAVVideoEncoder.h"
#include "engine/units/KTAVUnitPullInterface.h"
#include "engine/units/KTAVUnitTypeRegistry.h"
#include "tests/support/KTAVTestUnits.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// A video frame with a serial number, a time stamp, a duration and a video
// format (1920x1080 'NV12'), without storage.
class KTAVTestVideoFrame : public KTAVVideoBuffer {
public:
    static std::shared_ptr<KTAVTestVideoFrame> Make(int64_t serial, int64_t timestampUs, int64_t durationUs = 0);
    int64_t GetSerial() const { return mSerial; }
    // The serial of a frame made here; -1 for anything else.
    static int64_t SerialOf(const KTAVMediaBufferPtr& buffer);

private:
    explicit KTAVTestVideoFrame(int64_t serial);
    const int64_t mSerial;
};

// An audio block of 48 kHz stereo float samples in RAM.
KTAVAudioBufferPtr KTAVMakeTestAudioBlock(int64_t timestampUs, int64_t durationUs);

// Records every property set by name on the unit: name -> value as text.
template <class Base>
class KTAVPropertyRecorder : public Base {
public:
    using Base::Base;

    void SetIntProperty(const std::string& name, int64_t value, bool forceNotify = false) override
    {
        Record(name, std::to_string(value));
        Base::SetIntProperty(name, value, forceNotify);
    }
    void SetDoubleProperty(const std::string& name, double value, bool forceNotify = false) override
    {
        Record(name, std::to_string(value));
        Base::SetDoubleProperty(name, value, forceNotify);
    }
    void SetStringProperty(const std::string& name, const std::string& value, bool forceNotify = false) override
    {
        Record(name, value);
        Base::SetStringProperty(name, value, forceNotify);
    }
    void SetJsonProperty(const std::string& name, const std::string& value, bool forceNotify = false) override
    {
        Record(name, value);
        Base::SetJsonProperty(name, value, forceNotify);
    }
    void SetSizeProperty(const std::string& name, const KTCSizeInteger& value, bool forceNotify = false) override
    {
        Record(name, value.ToString());
        Base::SetSizeProperty(name, value, forceNotify);
    }
    void SetBoolProperty(const std::string& name, bool value, bool forceNotify = false) override
    {
        Record(name, value ? "true" : "false");
        Base::SetBoolProperty(name, value, forceNotify);
    }

    // The last value set, "" when never set.
    std::string Recorded(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        auto it = mValues.find(name);
        return it == mValues.end() ? std::string() : it->second;
    }
    // Names in the order they were set.
    std::vector<std::string> RecordedOrder()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mOrder;
    }

private:
    void Record(const std::string& name, const std::string& value)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mValues[name] = value;
        mOrder.push_back(name);
    }

    std::mutex mMutex;
    std::map<std::string, std::string> mValues;
    std::vector<std::string> mOrder;
};

// A test filter (one input, one output pin, passing buffers through) named
// "Filter <type>", and a two-pin test sink named "Sink <type>", both
// recording their property sets.
class KTAVRecordingTestFilter : public KTAVPropertyRecorder<KTAVTestFilter> {
public:
    explicit KTAVRecordingTestFilter(const KTAVFilterCreationDescriptor& descriptor, int numInputPins = 1,
                                     int numOutputPins = 1);
};

class KTAVRecordingTestSink : public KTAVPropertyRecorder<KTAVTestSink> {
public:
    explicit KTAVRecordingTestSink(const KTAVSinkCreationDescriptor& descriptor, int numInputPins = 2);
};

// An audio converter: a recording filter that answers the audio pull
// operations itself and records the requests.
class KTAVTestAudioConverter : public KTAVRecordingTestFilter, public KTAVUnitPullInterface {
public:
    struct Request {
        int64_t timeUs;
        int64_t durationUs;
        int pinIndex;
        bool pull;
    };

    explicit KTAVTestAudioConverter(const KTAVFilterCreationDescriptor& descriptor);

    KTAVResult RequestVideoFrame(const KTAVTimestamp&, int) override { return KTAVResult::ErrNoData; }
    KTAVResult PullVideoFrame(const KTAVTimestamp&, std::shared_ptr<KTAVVideoBuffer>*, int) override
    {
        return KTAVResult::ErrNoData;
    }
    KTAVResult RequestAudioFrame(const KTAVTimestamp& time, const KTAVDuration& duration, int pinIndex) override;
    // Hands out the block set with SetBlock.
    KTAVResult PullAudioBuffer(const KTAVTimestamp& time, std::shared_ptr<KTAVAudioBuffer>* buffer,
                               const KTAVDuration& duration, int pinIndex) override;
    KTAVResult PullAudioFrame(const KTAVTimestamp&, std::shared_ptr<KTAVAudioBuffer>*, int64_t, int) override
    {
        return KTAVResult::ErrNoData;
    }

    void SetBlock(KTAVAudioBufferPtr block);
    std::vector<Request> Requests();

private:
    std::mutex mMutex;
    std::vector<Request> mRequests;
    KTAVAudioBufferPtr mBlock;
};

// The codec of a test encoder: grants every field asked for (as far as the
// encoder's own check allows), opens and closes nothing. Base is
// KTAVVideoEncoder or a class over it; the test encoder adds EncodeFrame.
template <class Base = KTAVVideoEncoder>
class KTAVTestEncoderCodec : public Base {
public:
    using Base::Base;

    KTAVResult TestConfiguration(const KTAVVideoEncoderConfiguration& requested, KTAVVideoEncoderConfiguration& out,
                                 int64_t& grantedFields) override
    {
        grantedFields = KTAVVideoEncoder::kGrantedAll;
        return this->CheckConfiguration(requested, out, grantedFields);
    }
    KTAVResult OpenEncoder(const KTAVVideoEncoderConfiguration&, KTAVVideoEncoderConfiguration&) override
    {
        return KTAVResult::Ok;
    }
    void CloseEncoder(bool) override {}
};

// A video encoder of the given encoder type; Init makes its pins only.
class KTAVTestVideoEncoder : public KTAVTestUnitBase<KTAVTestEncoderCodec<>> {
public:
    KTAVTestVideoEncoder(const KTAVFilterCreationDescriptor& descriptor, int32_t encoderType, uint8_t encoderFlag);
    KTAVResult Init() override { return InitPins(); }

    // Takes every frame.
    KTAVResult EncodeFrame(const std::shared_ptr<KTAVVideoBuffer>&) override { return KTAVResult::Ok; }
};

// A source that readies itself the way concrete sources do: the base's
// CreateOutputPins, then Paused. It carries the media the test names and,
// when asked, reports HDR input.
class KTAVTestPullSource : public KTAVTestUnitBase<KTAVSource> {
public:
    KTAVTestPullSource(const std::string& name, KTAVSourceCreationDescriptor descriptor, int numOutputPins,
                       bool hasVideo, bool hasAudio);

    KTAVResult CreateOutputPins(KTAVPinQueueMode mode) override;
    bool HasVideo() const override { return mHasVideo; }
    bool HasAudio() const override { return mHasAudio; }
    double GetVideoFramerate() const override { return mHasVideo ? 60.0 : 0.0; }
    KTCSizeInteger GetVideoSize() const override { return mHasVideo ? KTCSizeInteger{1920, 1080} : KTCSizeInteger{}; }
    bool GetSupportsHDRAsInput() const override { return mHDRInput; }
    bool GetRequiresFirmwareUpdateForHDR() const override { return mHDRNeedsFirmware; }

    void SetHDRInput(bool supported, bool needsFirmwareUpdate)
    {
        mHDRInput = supported;
        mHDRNeedsFirmware = needsFirmwareUpdate;
    }
    // Later CreateOutputPins calls answer this failure and make nothing.
    void SetCreatePinsResult(KTAVResult result) { mCreatePinsResult = result; }
    KTAVResult Emit(int outputPin, KTAVMediaBufferPtr buffer) { return WriteBufferToOutputPin(outputPin, buffer); }

private:
    const bool mHasVideo;
    const bool mHasAudio;
    bool mHDRInput = false;
    bool mHDRNeedsFirmware = false;
    KTAVResult mCreatePinsResult{KTAVResult::Ok};
};

// A type code's constructor for the life of the object; the previous entry
// comes back afterwards.
class KTAVScopedUnitType {
public:
    using Tier = KTAVUnitTypeRegistry::Tier;

    static KTAVScopedUnitType Source(int32_t type, KTAVUnitTypeRegistry::SourceConstructor constructor,
                                     Tier tier = Tier::Portable);
    static KTAVScopedUnitType Sink(int32_t type, KTAVUnitTypeRegistry::SinkConstructor constructor,
                                   Tier tier = Tier::Portable);
    static KTAVScopedUnitType Filter(int32_t type, KTAVUnitTypeRegistry::FilterConstructor constructor,
                                     Tier tier = Tier::Portable);
    static KTAVScopedUnitType VideoEncoder(int32_t type, KTAVUnitTypeRegistry::VideoEncoderConstructor constructor,
                                           Tier tier = Tier::Portable);
    // A recording test filter or sink for the type.
    static KTAVScopedUnitType RecordingFilter(int32_t type, Tier tier = Tier::Portable);
    static KTAVScopedUnitType RecordingSink(int32_t type, Tier tier = Tier::Portable);

    KTAVScopedUnitType(KTAVScopedUnitType&& other) noexcept;
    KTAVScopedUnitType& operator=(KTAVScopedUnitType&&) = delete;
    KTAVScopedUnitType(const KTAVScopedUnitType&) = delete;
    ~KTAVScopedUnitType();

private:
    explicit KTAVScopedUnitType(std::function<void()> restore);
    std::function<void()> mRestore;
};

// Empties the engine manager's unit lists before and after each test, so
// lookups see only the test's own units; units the test left registered are
// deinitialised.
class KTAVManagerUnitsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static bool IsRegistered(const KTAVUnitPtr& unit);
    static void ReleaseAllUnits();
};
