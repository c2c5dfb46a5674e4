#pragma once

// The fixture of the recorder tests: a preview pipeline on the capture
// source stand-in, with stand-ins for the video encoder (VideoToolbox
// type), the AAC encoder and the recorder sink that record the properties
// set on them, the settings' recording and recording-log folders in the
// temporary folder, and a fixed local clock (5 March 2024, 14:03:09 in a
// zone one hour east of UTC).

#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KTAVFileLogger.h"
#include "engine/pipelines/KTAVPipelineChainBuilders.h"
#include "engine/pipelines/KTAVPipelineEncoderSelection.h"
#include "engine/pipelines/KTAVProcessor.h"
#include "engine/pipelines/KTAVRecordingFileName.h"
#include "engine/units/KTAVUnitPushInterface.h"
#include "tests/engine/pipelines/KTAVFixedRecordingZone.h"
#include "tests/engine/pipelines/KTAVPipelinePreviewTest.h"
#include "tests/support/KTAVTestReceiver.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace recorders_test {

constexpr int32_t kVideoToolbox = 6;
constexpr int32_t kAACFilterType = 7;
constexpr int32_t kRecorderSinkType = 2;
constexpr std::time_t kNow = 1709643789; // 2024-03-05 13:03:09 UTC

// How many buffers the receiver got on the pin.
inline size_t CountOn(KTAVTestReceiver& receiver, int pin)
{
    size_t count = 0;
    for (const auto& delivery : receiver.Deliveries())
        count += delivery.pinIndex == pin ? 1 : 0;
    return count;
}

// An AAC encoder that takes the audio the processor pushes and records the
// properties set on it.
class FakeAACEncoder : public KTAVPropertyRecorder<KTAVTestFilter>, public KTAVUnitPushInterface {
public:
    explicit FakeAACEncoder(const KTAVFilterCreationDescriptor&)
        : KTAVPropertyRecorder<KTAVTestFilter>("AAC", kAACFilterType)
    {
    }
    bool AcceptsVideo() override { return false; }
    bool AcceptsAudio() override { return true; }
    KTAVResult PushVideoBuffer(KTAVMediaBufferPtr) override { return KTAVResult::ErrInvalidParameter; }
    KTAVResult PushAudioBuffer(KTAVMediaBufferPtr) override { return KTAVResult::Ok; }
};

// A recorder sink with two input pins that answers what was set on it for
// the properties the pipeline reads back.
class FakeRecorder : public KTAVRecordingTestSink {
public:
    using KTAVRecordingTestSink::KTAVRecordingTestSink;
    int64_t GetIntProperty(const std::string& name) override
    {
        const std::string value = Recorded(name);
        return value.empty() ? 0 : std::stoll(value);
    }
    std::string GetStringProperty(const std::string& name) override
    {
        if (name == kKTAVPropRecordingFullPath)
            return Recorded(kKTAVPropRecordingPath) + "/" + Recorded(kKTAVPropRecordingFileName) + ".mp4";
        return Recorded(name);
    }
};

// What a failed recording start must leave as it found it.
struct PipelineSnapshot {
    std::set<std::string> units;
    size_t videoSinks = 0;
    size_t audioSinks = 0;
    size_t recordings = 0;
    bool operator==(const PipelineSnapshot& o) const
    {
        return units == o.units && videoSinks == o.videoSinks && audioSinks == o.audioSinks
               && recordings == o.recordings;
    }
};

class KTAVPipelineRecordersTest : public KTAVPipelinePreviewTest {
protected:
    void SetUp() override
    {
        KTAVPipelinePreviewTest::SetUp();
        mZone.emplace();
        SetManagerSettings([this](KTAVEngineSettings& settings) {
            settings.videoEncoder.mEncoderType = kVideoToolbox;
            settings.videoEncoder.mAutomatic = false;
            settings.videoEncoder.mGPUID = UINT64_MAX;
            settings.recording.mRecordingFolder = mFolder.Path("Recordings");
            settings.recording.mEnableGOPCache = true;
            settings.logRecordingsFolder = mFolder.Path("Log/Recordings");
        });
    }

    void TearDown() override
    {
        mManager->GetFileLogger()->Close();
        KTAVPipelinePreviewTest::TearDown();
        mZone.reset();
    }

    // A preview pipeline (or a subclass) on the capture source, initialised
    // Paused, with the fixed clock.
    template <class Pipeline = KTAVPipelinePreview>
    std::shared_ptr<Pipeline> MakeRecordingPipeline(int32_t mainSourceType = kCaptureSourceType)
    {
        auto pipeline = std::make_shared<Pipeline>(Params(mainSourceType, 0));
        pipeline->SetGPU(GPU());
        mManager->RegisterUnit(pipeline);
        EXPECT_TRUE(pipeline->InitPipeline(true).Succeeded());
        // As the engine manager configures the pipelines it starts.
        pipeline->ApplyConfiguration(mManager->GetEngineSettings());
        pipeline->SetRecordingClock([] { return kNow; });
        mPipelines.push_back(pipeline);
        return pipeline;
    }

    static std::shared_ptr<FakeRecorder> Recorder(const KTAVUnitPtr& pipeline, const std::string& id)
    {
        KTAVUnitPtr unit;
        if (id.empty())
            return nullptr;
        KTAVManager::GetInstance()->FindSink(kRecorderSinkType, unit, pipeline, id);
        return std::dynamic_pointer_cast<FakeRecorder>(unit);
    }

    static PipelineSnapshot Snapshot(const std::shared_ptr<KTAVPipelinePreview>& pipeline)
    {
        PipelineSnapshot snapshot;
        for (const KTAVUnitPtr& unit : KTAVManager::GetInstance()->GetAllUnits())
            snapshot.units.insert(unit->GetObjectID());
        const auto processor = pipeline->GetProcessor();
        snapshot.videoSinks = processor->GetVideoSinks().size();
        snapshot.audioSinks = processor->GetAudioSinks().size();
        snapshot.recordings = pipeline->GetRecordings().size();
        return snapshot;
    }

    // A source of the pipeline's manager lists carrying what the test names.
    KTAVSourceDescriptor ListedSource(bool video, bool audio)
    {
        auto source = std::make_shared<KTAVTestPullSource>("Listed", KTAVSourceCreationDescriptor{}, 1, video, audio);
        mManager->RegisterUnit(source);
        mListed.push_back(source);
        KTAVSourceDescriptor descriptor;
        descriptor.mID = source->GetObjectID();
        descriptor.mSourceType = 2;
        descriptor.mUsageType = 2;
        return descriptor;
    }

    template <class Encoder = KTAVTestVideoEncoder>
    static KTAVScopedUnitType RegisterVideoEncoder(int32_t type = kVideoToolbox)
    {
        return KTAVScopedUnitType::VideoEncoder(
            type,
            [type](const KTAVFilterCreationDescriptor& descriptor, uint8_t flag) {
                return std::shared_ptr<KTAVFilter>(std::make_shared<Encoder>(descriptor, type, flag));
            },
            KTAVUnitTypeRegistry::Tier::Platform);
    }

    KTAVScopedUnitType mVideoEncoder = RegisterVideoEncoder();
    KTAVScopedUnitType mAAC = KTAVScopedUnitType::Filter(kAACFilterType, [](const KTAVFilterCreationDescriptor& d) {
        return std::shared_ptr<KTAVFilter>(std::make_shared<FakeAACEncoder>(d));
    });
    KTAVScopedUnitType mRecorder = KTAVScopedUnitType::Sink(kRecorderSinkType, [](const KTAVSinkCreationDescriptor& d) {
        return std::shared_ptr<KTAVSink>(std::make_shared<FakeRecorder>(d));
    });
    std::vector<std::shared_ptr<KTAVSource>> mListed;
    std::optional<KTAVFixedRecordingZone> mZone;
};

} // namespace recorders_test
