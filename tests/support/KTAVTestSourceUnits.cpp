/*
 * Supplies frames, audio blocks and units for tests, and swaps test units into the type registry
 * for a limited time. A KTAVScopedUnitType registers a constructor under a type code, so that
 * units created by that code are the test's own, and puts the former entry back when it ends. The
 * audio converter keeps its block and its request list under one mutex, so a test can set and read
 * them while another thread pulls. The registry and the engine manager are shared instances that
 * outlive a single test, which is why both the scoped registrations and the fixture clean up after
 * themselves.
 */
#include "tests/support/KTAVTestSourceUnits.h"

#include "engine/buffers/KTAVAudioFormat.h"
#include "engine/buffers/KTAVVideoFormat.h"
#include "engine/manager/KTAVManager.h"
#include "engine/manager/KTAVPipelineInterface.h"

#include <algorithm>
#include <utility>

KTAVTestVideoFrame::KTAVTestVideoFrame(int64_t serial)
    : KTAVVideoBuffer("test frame " + std::to_string(serial)),
      mSerial(serial)
{
}

std::shared_ptr<KTAVTestVideoFrame> KTAVTestVideoFrame::Make(int64_t serial, int64_t timestampUs, int64_t durationUs)
{
    // Uses new because the constructor is private, and std::make_shared could not call it.
    std::shared_ptr<KTAVTestVideoFrame> frame(new KTAVTestVideoFrame(serial));
    frame->SetTimestamp(KTAVTimestamp(timestampUs));
    frame->SetDuration(KTAVDuration(durationUs));
    auto format = std::make_shared<KTAVVideoFormat>(KTAVVideoFormat::MakeSize(1920, 1080), KTAVMakeFourCC("NV12"),
                                                    709, 60.0);
    frame->mFormat = format;
    return frame;
}

int64_t KTAVTestVideoFrame::SerialOf(const KTAVMediaBufferPtr& buffer)
{
    // The cast gives null for an empty buffer as well as for one of another type, so both end in
    // -1.
    auto* frame = dynamic_cast<KTAVTestVideoFrame*>(buffer.get());
    return frame ? frame->GetSerial() : -1;
}

KTAVAudioBufferPtr KTAVMakeTestAudioBlock(int64_t timestampUs, int64_t durationUs)
{
    KTAVManager* manager = KTAVManager::GetInstance();
    // The block's storage needs the RAM pool, so it is made on first use and kept for later calls.
    if (!manager->GetMemoryPoolRAM())
        manager->CreateMemoryPoolRAM();
    const KTAVAudioFormat format(48000, 2, KTAVAudioSampleTypeFloat, 3);
    // Whole frames only, rounded down: 10000 us gives 480 frames, and 21333 us gives 1023.
    const int64_t frames = durationUs * 48000 / 1000000;
    // Two channels of 4 bytes each, so 480 frames take 3840 bytes. A duration too short for one
    // frame still gets 8 bytes rather than an empty block.
    const int64_t bytes = std::max<int64_t>(frames, 1) * 2 * 4;
    std::vector<uint8_t> samples(static_cast<size_t>(bytes), 0x11);
    KTAVAudioBufferPtr block = KTAVAudioBuffer::GetAudioBuffer("test audio", bytes, format, samples.data(), bytes);
    // The allocation may fail, and the caller then receives a null block.
    if (block) {
        // The block carries the duration asked for, even where the frame count was rounded.
        block->SetTimestamp(KTAVTimestamp(timestampUs));
        block->SetDuration(KTAVDuration(durationUs));
    }
    return block;
}

KTAVRecordingTestFilter::KTAVRecordingTestFilter(const KTAVFilterCreationDescriptor& descriptor, int numInputPins,
                                                 int numOutputPins)
    : KTAVPropertyRecorder<KTAVTestFilter>("Filter " + std::to_string(descriptor.filterType), descriptor.filterType,
                                           numInputPins, numOutputPins, descriptor.blockingInput)
{
}

// The sink base takes the pin count before the type code, the other way round from the filter base
// above. Both are integers, so a swap would compile unnoticed.
KTAVRecordingTestSink::KTAVRecordingTestSink(const KTAVSinkCreationDescriptor& descriptor, int numInputPins)
    : KTAVPropertyRecorder<KTAVTestSink>("Sink " + std::to_string(descriptor.sinkType), numInputPins,
                                         descriptor.sinkType, descriptor.blockingInput, descriptor.outputFlag)
{
}

KTAVTestAudioConverter::KTAVTestAudioConverter(const KTAVFilterCreationDescriptor& descriptor)
    : KTAVRecordingTestFilter(descriptor)
{
}

KTAVResult KTAVTestAudioConverter::RequestAudioFrame(const KTAVTimestamp& time, const KTAVDuration& duration,
                                                     int pinIndex)
{
    // This is the converter's own mutex, separate from the private one of the same name in the
    // property recorder.
    std::lock_guard<std::mutex> lock(mMutex);
    // A request is only noted, with pull = false; no audio is prepared for a later pull.
    mRequests.push_back(Request{time.GetMicroseconds(), duration.GetMicroseconds(), pinIndex, false});
    return KTAVResult::Ok;
}

KTAVResult KTAVTestAudioConverter::PullAudioBuffer(const KTAVTimestamp& time, std::shared_ptr<KTAVAudioBuffer>* buffer,
                                                   const KTAVDuration& duration, int pinIndex)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Noted before the block is checked, so pulls that end in ErrNoData show up in Requests too.
    mRequests.push_back(Request{time.GetMicroseconds(), duration.GetMicroseconds(), pinIndex, true});
    if (!mBlock)
        return KTAVResult::ErrNoData;
    // The block is shared, not used up: later pulls get the same one, whatever time or duration
    // they name, until SetBlock replaces it. A null buffer pointer is accepted and still answers
    // Ok.
    if (buffer != nullptr)
        *buffer = mBlock;
    return KTAVResult::Ok;
}

void KTAVTestAudioConverter::SetBlock(KTAVAudioBufferPtr block)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mBlock = std::move(block);
}

std::vector<KTAVTestAudioConverter::Request> KTAVTestAudioConverter::Requests()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRequests;
}

KTAVTestVideoEncoder::KTAVTestVideoEncoder(const KTAVFilterCreationDescriptor& descriptor, int32_t encoderType,
                                           uint8_t encoderFlag)
    : KTAVTestUnitBase<KTAVTestEncoderCodec<>>("Encoder " + std::to_string(encoderType), nullptr, descriptor,
                                               encoderType, encoderFlag)
{
    // Only the pins: a test encoder makes no scaler of its own.
    SetPinModes(KTAVPinQueueModeThreaded, KTAVPinQueueModePassthrough);
}

KTAVTestPullSource::KTAVTestPullSource(const std::string& name, KTAVSourceCreationDescriptor descriptor,
                                       int numOutputPins, bool hasVideo, bool hasAudio)
    : KTAVTestUnitBase<KTAVSource>(name, nullptr, descriptor, numOutputPins),
      mHasVideo(hasVideo),
      mHasAudio(hasAudio)
{
}

KTAVResult KTAVTestPullSource::CreateOutputPins(KTAVPinQueueMode mode)
{
    // Checked before the base is called, so a chosen failure leaves pins and state untouched.
    if (!mCreatePinsResult.Succeeded())
        return mCreatePinsResult;
    KTAVResult result = KTAVSource::CreateOutputPins(mode);
    // Moves to Paused only once the pins exist; if the base fails, its result is passed on and no
    // state is stored here.
    if (result.Succeeded())
        StoreUnitState(KTAVUnitStatePaused);
    return result;
}

KTAVScopedUnitType::KTAVScopedUnitType(std::function<void()> restore)
    : mRestore(std::move(restore))
{
}

// The exchange leaves the other object with an empty function. A plain move would leave it
// unspecified, and a leftover target would undo the registration as soon as the moved-from object
// ended, then a second time later.
KTAVScopedUnitType::KTAVScopedUnitType(KTAVScopedUnitType&& other) noexcept
    : mRestore(std::exchange(other.mRestore, nullptr))
{
}

KTAVScopedUnitType::~KTAVScopedUnitType()
{
    if (mRestore)
        mRestore();
}

// Keeps the constructor that was registered before, with its tier and type, and sets it again when
// the returned object ends. That object must be held in a variable, as a discarded one restores at
// once. For the same type and tier, end them in reverse order: if A is made before B but ends
// first, B later puts A's constructor back.
KTAVScopedUnitType KTAVScopedUnitType::Source(int32_t type, KTAVUnitTypeRegistry::SourceConstructor constructor,
                                              Tier tier)
{
    auto& registry = KTAVUnitTypeRegistry::GetInstance();
    auto previous = registry.SetSourceConstructor(tier, type, std::move(constructor));
    return KTAVScopedUnitType([tier, type, previous] {
        KTAVUnitTypeRegistry::GetInstance().SetSourceConstructor(tier, type, previous);
    });
}

KTAVScopedUnitType KTAVScopedUnitType::Sink(int32_t type, KTAVUnitTypeRegistry::SinkConstructor constructor, Tier tier)
{
    // Works like Source on the sink constructors; the tier is captured so that the restore reaches
    // the same entry.
    auto& registry = KTAVUnitTypeRegistry::GetInstance();
    auto previous = registry.SetSinkConstructor(tier, type, std::move(constructor));
    return KTAVScopedUnitType(
        [tier, type, previous] { KTAVUnitTypeRegistry::GetInstance().SetSinkConstructor(tier, type, previous); });
}

KTAVScopedUnitType KTAVScopedUnitType::Filter(int32_t type, KTAVUnitTypeRegistry::FilterConstructor constructor,
                                              Tier tier)
{
    auto& registry = KTAVUnitTypeRegistry::GetInstance();
    auto previous = registry.SetFilterConstructor(tier, type, std::move(constructor));
    return KTAVScopedUnitType([tier, type, previous] {
        KTAVUnitTypeRegistry::GetInstance().SetFilterConstructor(tier, type, previous);
    });
}

// The encoder constructors are swapped through their own registry call, so a filter registration
// with the same type code is not what gets saved here.
KTAVScopedUnitType KTAVScopedUnitType::VideoEncoder(int32_t type,
                                                    KTAVUnitTypeRegistry::VideoEncoderConstructor constructor,
                                                    Tier tier)
{
    auto& registry = KTAVUnitTypeRegistry::GetInstance();
    auto previous = registry.SetVideoEncoderConstructor(tier, type, std::move(constructor));
    return KTAVScopedUnitType([tier, type, previous] {
        KTAVUnitTypeRegistry::GetInstance().SetVideoEncoderConstructor(tier, type, previous);
    });
}

KTAVScopedUnitType KTAVScopedUnitType::RecordingFilter(int32_t type, Tier tier)
{
    return Filter(
        type,
        [](const KTAVFilterCreationDescriptor& descriptor) {
            // Each creation makes a new filter, whose name and type come from the descriptor
            // rather than from the type registered here.
            return std::make_shared<KTAVRecordingTestFilter>(descriptor);
        },
        tier);
}

KTAVScopedUnitType KTAVScopedUnitType::RecordingSink(int32_t type, Tier tier)
{
    return Sink(
        type,
        [](const KTAVSinkCreationDescriptor& descriptor) {
            return std::make_shared<KTAVRecordingTestSink>(descriptor);
        },
        tier);
}

void KTAVManagerUnitsTest::SetUp()
{
    // Also clears before the test, since tests that don't use this fixture may have left units
    // behind.
    ReleaseAllUnits();
}

void KTAVManagerUnitsTest::TearDown()
{
    ReleaseAllUnits();
}

bool KTAVManagerUnitsTest::IsRegistered(const KTAVUnitPtr& unit)
{
    // Held in a local so that begin and end belong to the same list. The search compares pointers,
    // so it finds this very unit and not one that looks like it.
    std::vector<KTAVUnitPtr> units = KTAVManager::GetInstance()->GetAllUnits();
    return std::find(units.begin(), units.end(), unit) != units.end();
}

void KTAVManagerUnitsTest::ReleaseAllUnits()
{
    KTAVManager* manager = KTAVManager::GetInstance();
    for (const KTAVUnitPtr& unit : manager->GetAllUnits()) {
        // Pipelines are not released but removed, and hear no more settings.
        if (dynamic_cast<KTAVPipelineInterface*>(unit.get()) != nullptr) {
            // A pipeline need not listen for settings, hence the check. The handler pointer shares
            // ownership with the unit while pointing at its listener interface; building one from
            // the raw pointer would create a second owner and delete the unit twice.
            if (auto* listener = dynamic_cast<KTAVSettingsNotificationInterface*>(unit.get()))
                manager->RemoveSettingsNotificationHandler(
                    std::shared_ptr<KTAVSettingsNotificationInterface>(unit, listener));
            manager->RemovePipeline(unit);
        } else {
            manager->ReleaseUnit(unit);
        }
        // Comes last for both kinds, after the manager was told to let go of the unit.
        unit->Deinit();
    }
}
