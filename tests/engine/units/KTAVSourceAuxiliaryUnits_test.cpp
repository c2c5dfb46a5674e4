/*
 * Tests the helper units a source makes for itself: decoder, scaler, converters, audio units and
 * the recorder of a source copy. The fixture registers test units under the expected type numbers,
 * so a test can drive the source and then read which unit sits in a slot, where its output goes
 * and which properties it was given. The video converter has to exist before a decoder or scaler,
 * because both deliver into it. Creation and release go through an installed registration, which
 * some tests swap for a recording one or take away, as others do with the settings and the HDR
 * factory.
 */
#include "engine/buffers/KTAVVideoFormat.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/manager/KTAVManager.h"
#include "engine/processing/HDRHandler.h"
#include "engine/processing/HDRHandlerFactory.h"
#include "engine/queues/KTAVQueueInterface.h"
#include "engine/queues/KTAVQueueStatistics.h"
#include "engine/units/KTAVUnitInputPin.h"
#include "engine/units/KTAVEngineSettingsProviderInterface.h"
#include "engine/units/KTAVHDRHandlerFactoryInterface.h"
#include "engine/units/KTAVUnitFactories.h"
#include "engine/units/KTAVUnitOutputPin.h"
#include "engine/units/KTAVUnitRegistrationInterface.h"
#include "platform/videotoolbox/VTCompressionProperties.h"
#include "platform/videotoolbox/testing/VideoToolboxTesting.h"
#include "tests/support/KTAVTestSourceUnits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Slot = KTAVSourceAuxiliarySlot;

// Gives null for an empty slot as well as for a unit of another class, so one check against null
// covers both.
template <class Unit = KTAVRecordingTestFilter>
std::shared_ptr<Unit> As(const KTAVUnitPtr& unit)
{
    return std::dynamic_pointer_cast<Unit>(unit);
}

// Looks for the very same object, not for a unit of equal type or name.
bool HasChild(const KTAVUnitPtr& owner, const KTAVUnitPtr& child)
{
    auto children = owner->GetChildUnits();
    return std::find(children.begin(), children.end(), child) != children.end();
}

// The array reference admits exactly four characters and the closing null, so a code of another
// length does not compile. Size and rate are fixed, as the tests vary only the code.
KTAVVideoFormat CompressedFormat(const char (&fourCC)[5])
{
    KTAVVideoFormat format;
    format.mFourCC = KTAVMakeFourCC(fourCC);
    format.mWidth = 1920;
    format.mHeight = 1080;
    format.mFrameRate = 30.0;
    return format;
}

// The source's auxiliary unit types registered as recording test units; an
// A/V source made the factory's way, with its state changes logged.
class KTAVSourceAuxiliaryTest : public KTAVManagerUnitsTest {
protected:
    void SetUp() override
    {
        KTAVManagerUnitsTest::SetUp();
        // As the application does at start-up, so that HDR sources detect HDR.
        HDRHandlerFactory::Install();
        for (int32_t type : {2, 3, 7, 9, 10, 13})
            mTypes.push_back(KTAVScopedUnitType::RecordingFilter(type));
        // Type 6 is the audio converter. It must answer audio requests as well as record
        // properties, hence a class of its own.
        mTypes.push_back(KTAVScopedUnitType::Filter(6, [](const KTAVFilterCreationDescriptor& descriptor) {
            return std::make_shared<KTAVTestAudioConverter>(descriptor);
        }));
        // Sinks are numbered apart from filters: filter 2 is the scaler, sink 2 the recorder of a
        // source copy.
        mTypes.push_back(KTAVScopedUnitType::RecordingSink(2));
        // A machine without hardware encoders, so the portable decoder (13) decodes.
        VTTestingSetEncoderSupported(kCMVideoCodecType_H264, false);
        VTTestingSetEncoderSupported(kCMVideoCodecType_HEVC, false);
        mSource->SetEventLog(mLog);
        // Pin 0 carries video and pin 1 audio. The pins pull, so what is emitted stays queued and
        // can be counted.
        ASSERT_TRUE(mSource->CreateOutputPins(KTAVPinQueueModePull).Succeeded());
    }
    void TearDown() override
    {
        // Releases the helper units while the manager and their types are still in place. mSource
        // must therefore not be null when a test ends.
        mSource->Deinit();
        VTTestingReset();
        KTAVManagerUnitsTest::TearDown();
    }

    KTAVUnitPtr Aux(Slot slot) const { return mSource->GetAuxiliaryUnit(slot); }
    // Input pin 0 of the converter, named "Filter 3-In 0".
    void MakeConverter() { ASSERT_TRUE(mSource->CreateVideoBufferConverter(nullptr).Succeeded()); }

    // A type stays registered as long as its entry is in this list. Being declared before mSource,
    // the list is also destroyed after it.
    std::vector<KTAVScopedUnitType> mTypes;
    std::shared_ptr<KTAVTestEventLog> mLog = std::make_shared<KTAVTestEventLog>();
    std::shared_ptr<KTAVTestPullSource> mSource =
        std::make_shared<KTAVTestPullSource>("AV", KTAVSourceCreationDescriptor{12, 1}, 2, true, true);
};

// Stands in for the manager's unit lists for one test: makes the units with
// the factories and records what the units ask of it.
class KTAVRecordingRegistration final : public KTAVUnitRegistrationInterface {
public:
    // The initialiser reads the current registration before the body installs this one. The
    // destructor puts it back, so nested objects have to go in reverse order of creation, as
    // locals do.
    KTAVRecordingRegistration() : mPrevious(&KTAVUnitRegistrationInterface::Get()) { Install(this); }
    ~KTAVRecordingRegistration() override { Install(mPrevious); }

    KTAVResult CreateSink(const KTAVSinkCreationDescriptor& descriptor, KTAVUnitPtr& unit, const KTAVUnitPtr& owner,
                          bool initialise) override
    {
        // Sink and filter types share one list in the order asked for, so an entry alone does not
        // tell which of the two it was.
        mCreatedTypes.push_back(descriptor.sinkType);
        return CreateSinkUnit(descriptor, unit, owner, initialise);
    }
    KTAVResult CreateFilter(const KTAVFilterCreationDescriptor& descriptor, KTAVUnitPtr& unit,
                            const KTAVUnitPtr& owner, bool initialise) override
    {
        mCreatedTypes.push_back(descriptor.filterType);
        return CreateFilterUnit(descriptor, unit, owner, initialise);
    }
    KTAVResult ReleaseUnit(const KTAVUnitPtr& unit) override
    {
        // Recorded before the hook runs. The list holds a strong reference, so a released unit
        // stays alive for the test to look at.
        mReleased.push_back(unit);
        if (mOnRelease)
            mOnRelease(unit);
        return KTAVResult::Ok;
    }
    KTAVResult GetGPUForUnit(const KTAVUnitPtr& unit, std::shared_ptr<KTAVGPUInterface>* /*gpu*/) override
    {
        // Answers that no GPU was found and leaves the output untouched, so the source has to
        // choose a decoder without one.
        mAskedForGPU.push_back(unit);
        return KTAVResult::ErrNotFound;
    }

    std::vector<int32_t> mCreatedTypes;
    std::vector<KTAVUnitPtr> mReleased;
    std::vector<KTAVUnitPtr> mAskedForGPU;
    // Runs in the middle of a release, which lets a test see the unit and its slot at that moment;
    // left empty, it is skipped.
    std::function<void(const KTAVUnitPtr&)> mOnRelease;

private:
    KTAVUnitRegistrationInterface* const mPrevious;
};

// Engine settings whose source scaler is a given algorithm, for one test.
class KTAVFixedScalerSettings final : public KTAVEngineSettingsProviderInterface {
public:
    explicit KTAVFixedScalerSettings(int32_t algorithm) : mPrevious(&KTAVEngineSettingsProviderInterface::Get())
    {
        // Filled in before Install, so the settings are complete by the time anyone can ask for
        // them. The other fields keep their defaults.
        mSettings.sourceVideoScaler = algorithm;
        Install(this);
    }
    ~KTAVFixedScalerSettings() override { Install(mPrevious); }

    KTAVEngineSettings GetEngineSettings() const override { return mSettings; }

private:
    const KTAVEngineSettingsProviderInterface* const mPrevious;
    KTAVEngineSettings mSettings;
};

} // namespace

// The type sits in the upper 32 bits and the kind in the lower: filter type 3 with filter kind 3
// gives 0x300000003, sink type 2 with sink kind 2 gives 0x200000002.
TEST(KTAVAuxiliaryKindTest, KindInTheLowWordTypeInTheHighWord)
{
    EXPECT_EQ(KTAVSource::MakeAuxiliaryKindAndType(KTAVSource::kAuxiliaryKindFilter, 3), 0x300000003u);
    EXPECT_EQ(KTAVSource::MakeAuxiliaryKindAndType(KTAVSource::kAuxiliaryKindSink, 2), 0x200000002u);
}

TEST_F(KTAVSourceAuxiliaryTest, CreatesAnOwnedUnitAndReplacesItOnTheNextCreation)
{
    KTAVAuxiliaryUnitSlot slot;
    ASSERT_EQ(mSource->CreateAuxiliaryUnit(&slot, 0x300000003, mSource, nullptr, true).GetCode(), KTAVResult::Ok);
    // This extra reference keeps the first unit alive after its replacement, so its state and
    // registration can still be read.
    KTAVUnitPtr first = slot.GetUnit();
    ASSERT_NE(As(first), nullptr);
    EXPECT_EQ(As(first)->GetFilterType(), 3);
    EXPECT_TRUE(first->IsDirectlyOwnedBy(mSource));
    EXPECT_TRUE(HasChild(mSource, first));
    EXPECT_TRUE(IsRegistered(first));
    // The source is not running, and the new unit goes no further than paused.
    EXPECT_EQ(first->GetUnitState(), KTAVUnitStatePaused);

    ASSERT_TRUE(mSource->CreateAuxiliaryUnit(&slot, 0x300000003, mSource, nullptr, true).Succeeded());

    EXPECT_NE(slot.GetUnit(), first);
    EXPECT_EQ(first->GetUnitState(), KTAVUnitStateUninitialized);
    EXPECT_FALSE(IsRegistered(first));
    EXPECT_FALSE(HasChild(mSource, first));
    EXPECT_TRUE(HasChild(mSource, slot.GetUnit()));
    // The slot is a local of the test and not one of the source's own, so the test empties it
    // before it goes out of scope.
    mSource->ReleaseAuxiliaryUnit(&slot, mSource);
}

TEST_F(KTAVSourceAuxiliaryTest, ReleasedUnitsNoLongerTakeTheSourcesStateChanges)
{
    KTAVAuxiliaryUnitSlot slot;
    ASSERT_TRUE(mSource->CreateAuxiliaryUnit(&slot, 0x300000003, mSource, nullptr, true).Succeeded());
    ASSERT_TRUE(mSource->ReleaseAuxiliaryUnit(&slot, mSource).Succeeded());
    EXPECT_TRUE(slot.IsEmpty());
    // The source passes its state on to the units it holds; a plain Ok shows that the released one
    // is not among them.
    EXPECT_EQ(mSource->SetUnitState(KTAVUnitStateRunning).GetCode(), KTAVResult::Ok);
}

TEST_F(KTAVSourceAuxiliaryTest, UnknownKindOrTypeLeavesTheSlotEmpty)
{
    KTAVAuxiliaryUnitSlot slot;
    // The lower half is 4, which is neither the filter kind 3 nor the sink kind 2, so the value is
    // refused before any type is looked up.
    EXPECT_EQ(mSource->CreateAuxiliaryUnit(&slot, 0x300000004, mSource, nullptr, true).GetCode(),
              KTAVResult::ErrInvalidParameter);
    EXPECT_TRUE(slot.IsEmpty());
    // Here the kind is a valid filter but the type is 0x11, that is 17, which the fixture does not
    // register. The error differs from the one above, and the source gains no child either way.
    EXPECT_EQ(mSource->CreateAuxiliaryUnit(&slot, 0x1100000003, mSource, nullptr, true).GetCode(),
              KTAVResult::ErrUnknownUnit);
    EXPECT_TRUE(slot.IsEmpty());
    EXPECT_TRUE(mSource->GetChildUnits().empty());
}

TEST_F(KTAVSourceAuxiliaryTest, ReceiverIsConnectedToOutputPinZero)
{
    KTAVAuxiliaryUnitSlot slot;
    auto receiver = std::make_shared<KTAVTestReceiver>("downstream");
    // Type 9 as a filter, with a receiver that has no relation to the source: its name is then
    // what output pin 0 reports.
    ASSERT_TRUE(mSource->CreateAuxiliaryUnit(&slot, 0x900000003, mSource, receiver, true).Succeeded());
    EXPECT_EQ(slot.GetUnit()->GetOutputPinConnectedTo(0), "downstream");
    mSource->ReleaseAuxiliaryUnit(&slot, mSource);
}

TEST_F(KTAVSourceAuxiliaryTest, WithoutAConverterTypeNeitherDecoderNorScalerIsMade)
{
    // Back to type 2 alone, then the others again but 3: no converter type.
    while (mTypes.size() > 1)
        mTypes.pop_back();
    // The loop above also dropped type 6 and the recorder sink; they stay out, since this test
    // uses neither.
    for (int32_t type : {7, 9, 10, 13})
        mTypes.push_back(KTAVScopedUnitType::RecordingFilter(type));
    EXPECT_FALSE(mSource->CreateVideoBufferConverter(nullptr).Succeeded());
    EXPECT_EQ(Aux(Slot::VideoBufferConverter), nullptr);
    // Both calls fail for want of the converter's input pin, and they do so before a unit is made,
    // so the slots stay empty.
    EXPECT_EQ(mSource->ConfigureVideoDecoder(1, CompressedFormat("H264"), false).GetCode(),
              KTAVResult::ErrNullPointer);
    EXPECT_EQ(mSource->EnableVideoScaler(KTCSizeInteger{1280, 720}, false, 0).GetCode(), KTAVResult::ErrNullPointer);
    EXPECT_EQ(Aux(Slot::VideoDecoder), nullptr);
    EXPECT_EQ(Aux(Slot::VideoScaler), nullptr);
}

TEST_F(KTAVSourceAuxiliaryTest, DecoderDeliversToTheConverterAndRecordsTheChoice)
{
    EXPECT_EQ(mSource->ConfigureVideoDecoder(1, CompressedFormat("H264"), false).GetCode(),
              KTAVResult::ErrNullPointer);
    EXPECT_EQ(Aux(Slot::VideoDecoder), nullptr);
    MakeConverter();
    ASSERT_TRUE(mSource->SetUnitState(KTAVUnitStateRunning).Succeeded());
    // Drops the change to running made just above, so that the log shows only what the decoder's
    // creation causes.
    mLog->Clear();

    // Writing the property is enough to build the decoder; its value is the choice that is
    // recorded below.
    mSource->SetIntProperty(kKTAVPropVideoDecoderH264, 1);

    auto decoder = As(Aux(Slot::VideoDecoder));
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->GetFilterType(), 13);
    EXPECT_EQ(mSource->GetDecoderUnitType(), 13);
    EXPECT_EQ(decoder->GetOutputPinConnectedTo(0), "Filter 3-In 0");
    EXPECT_EQ(mSource->GetIntProperty(kKTAVPropVideoDecoderH264), 1);
    // The choice is kept per codec, and the codec not in use reads 0.
    EXPECT_EQ(mSource->GetIntProperty(kKTAVPropVideoDecoderHEVC), 0);
    // Paused around the creation, then running again, decoder included.
    EXPECT_EQ(mLog->Events(), (std::vector<std::string>{"AV:Paused", "AV:Running"}));
    EXPECT_EQ(decoder->GetUnitState(), KTAVUnitStateRunning);
}

TEST_F(KTAVSourceAuxiliaryTest, SameDecoderUnitTypeIsKeptUnlessForced)
{
    MakeConverter();
    mSource->SetVideoDecoderH264(1);
    KTAVUnitPtr decoder = Aux(Slot::VideoDecoder);
    mLog->Clear();

    EXPECT_EQ(mSource->ConfigureVideoDecoder(1, CompressedFormat("H264"), false).GetCode(),
              KTAVResult::OkNoDataChanged);
    // Choice 2 leads to the same unit type as choice 1 here, so nothing is rebuilt, the source is
    // not even paused, and the recorded choice stays 1.
    mSource->SetVideoDecoderH264(2);
    EXPECT_TRUE(mLog->Events().empty());
    EXPECT_EQ(Aux(Slot::VideoDecoder), decoder);
    EXPECT_EQ(mSource->GetVideoDecoderH264(), 1);

    // The last argument forces a rebuild although the unit type is again 13. The choice moves to
    // HEVC and the one for H264 falls back to 0.
    ASSERT_TRUE(mSource->ConfigureVideoDecoder(3, CompressedFormat("HEVC"), true).Succeeded());
    EXPECT_NE(Aux(Slot::VideoDecoder), decoder);
    EXPECT_EQ(decoder->GetUnitState(), KTAVUnitStateUninitialized);
    EXPECT_EQ(mSource->GetVideoDecoderHEVC(), 3);
    EXPECT_EQ(mSource->GetVideoDecoderH264(), 0);
}

TEST_F(KTAVSourceAuxiliaryTest, UncompressedFormatGetsNoDecoder)
{
    MakeConverter();
    // NV12 is a raw pixel format, so there is nothing to decode. The converter exists, which rules
    // it out as the cause of the error.
    EXPECT_EQ(mSource->ConfigureVideoDecoder(1, CompressedFormat("NV12"), false).GetCode(),
              KTAVResult::ErrInvalidParameter);
    EXPECT_EQ(Aux(Slot::VideoDecoder), nullptr);
    EXPECT_EQ(mSource->GetDecoderUnitType(), 0);
}

TEST_F(KTAVSourceAuxiliaryTest, PlatformDecoderIsChosenWhenThePlatformHasOne)
{
    // Registered in the platform tier under a type of its own, so the type number tells which
    // decoder was picked. As a local it ends with the test.
    auto hardware = KTAVScopedUnitType::RecordingFilter(20, KTAVUnitTypeRegistry::Tier::Platform);
    // The hardware decoder serves a codec that VideoToolbox can encode.
    VTTestingSetEncoderSupported(kCMVideoCodecType_HEVC, true);
    MakeConverter();
    mSource->SetVideoDecoderHEVC(1);
    ASSERT_NE(As(Aux(Slot::VideoDecoder)), nullptr);
    EXPECT_EQ(As(Aux(Slot::VideoDecoder))->GetFilterType(), 20);

    // Holding the old unit also keeps its address taken, so the comparison below cannot be fooled
    // by a new unit placed at the same spot.
    KTAVUnitPtr before = Aux(Slot::VideoDecoder);
    mSource->RecreateVideoDecoder();
    ASSERT_NE(Aux(Slot::VideoDecoder), nullptr);
    EXPECT_NE(Aux(Slot::VideoDecoder), before);
    EXPECT_EQ(As(Aux(Slot::VideoDecoder))->GetFilterType(), 20);
}

TEST_F(KTAVSourceAuxiliaryTest, DecoderStandbyPausesAndRunsTheDecoder)
{
    MakeConverter();
    ASSERT_TRUE(mSource->SetUnitState(KTAVUnitStateRunning).Succeeded());
    mSource->SetVideoDecoderH264(1);
    KTAVUnitPtr decoder = Aux(Slot::VideoDecoder);
    // Only the decoder is paused; the source keeps running, which is why leaving standby can set
    // the decoder running again.
    mSource->SetVideoDecoderStandby(true);
    EXPECT_EQ(decoder->GetUnitState(), KTAVUnitStatePaused);
    mSource->SetVideoDecoderStandby(false);
    EXPECT_EQ(decoder->GetUnitState(), KTAVUnitStateRunning);
}

TEST_F(KTAVSourceAuxiliaryTest, ScalerTakesTheStoredSettingsAndFeedsTheConverter)
{
    mSource->SetBoolProperty(kKTAVPropScalerEnabled, true);
    EXPECT_FALSE(mSource->GetVideoScalerEnabled()); // no converter to feed yet
    MakeConverter();
    // Without a scaler the size is merely stored; it takes effect when the scaler is made.
    mSource->SetSizeProperty(kKTAVPropScalerResolution, KTCSizeInteger{1280, 720});
    EXPECT_EQ(Aux(Slot::VideoScaler), nullptr);

    mSource->SetBoolProperty(kKTAVPropScalerEnabled, true);

    auto scaler = As(Aux(Slot::VideoScaler));
    ASSERT_NE(scaler, nullptr);
    EXPECT_EQ(scaler->GetFilterType(), 2);
    EXPECT_TRUE(mSource->GetBoolProperty(kKTAVPropScalerEnabled));
    EXPECT_EQ(scaler->Recorded(kKTAVPropDestinationSize), "1280x720");
    // The test has set neither the pixel format nor the quality, so these are the source's own
    // defaults. High quality is passed on as the number 2, and as 0 when it is off.
    EXPECT_EQ(scaler->Recorded(kKTAVPropDestinationFourCC), "NV12");
    EXPECT_EQ(scaler->Recorded(kKTAVPropHighQuality), "2");
    EXPECT_EQ(scaler->Recorded(kKTAVPropAlgorithm),
              std::to_string(KTAVManager::GetInstance()->GetEngineSettings().sourceVideoScaler));
    EXPECT_EQ(scaler->GetOutputPinConnectedTo(0), "Filter 3-In 0");

    // Changes of quality and size reach the scaler that is already there; it is not rebuilt.
    mSource->SetBoolProperty(kKTAVPropScalerHighQuality, false);
    EXPECT_EQ(As(Aux(Slot::VideoScaler)), scaler);
    EXPECT_EQ(scaler->Recorded(kKTAVPropHighQuality), "0");
    mSource->SetSizeProperty(kKTAVPropScalerResolution, KTCSizeInteger{640, 360});
    EXPECT_EQ(scaler->Recorded(kKTAVPropDestinationSize), "640x360");

    // Switching off releases the unit but keeps the settings, so the next scaler would start with
    // 640x360 and low quality.
    mSource->SetBoolProperty(kKTAVPropScalerEnabled, false);
    EXPECT_EQ(Aux(Slot::VideoScaler), nullptr);
    EXPECT_EQ(scaler->GetUnitState(), KTAVUnitStateUninitialized);
    EXPECT_FALSE(mSource->GetVideoScalerEnabled());
    EXPECT_EQ(mSource->GetVideoScalerResolution().ToString(), "640x360");
    EXPECT_FALSE(mSource->GetVideoScalerHighQuality());
}

TEST_F(KTAVSourceAuxiliaryTest, ScalerWithoutFourCCLeavesTheDestinationFourCC)
{
    MakeConverter();
    // A code of 0 means no choice: the property is then not written at all, and the recording unit
    // answers with an empty string.
    ASSERT_TRUE(mSource->EnableVideoScaler(KTCSizeInteger{720, 576}, false, 0).Succeeded());
    auto scaler = As(Aux(Slot::VideoScaler));
    EXPECT_EQ(scaler->Recorded(kKTAVPropDestinationFourCC), "");
    EXPECT_EQ(scaler->Recorded(kKTAVPropHighQuality), "0");
    EXPECT_EQ(mSource->GetVideoScalerFourCC(), 0u);
}

TEST_F(KTAVSourceAuxiliaryTest, FirstAudioUnitBecomesTheConsumer)
{
    KTAVQueueStatistics statistics;
    // The null pointer is reported ahead of the absence of a consumer, which the next call meets.
    EXPECT_EQ(mSource->GetConsumerInputStatistics(nullptr).GetCode(), KTAVResult::ErrNullPointer);
    EXPECT_EQ(mSource->GetConsumerInputStatistics(&statistics).GetCode(), KTAVResult::ErrNoData);

    ASSERT_TRUE(mSource->CreateAudioLevelmeter().Succeeded());
    ASSERT_TRUE(mSource->CreateAudioDelay().Succeeded());

    EXPECT_EQ(mSource->GetConsumer(), Aux(Slot::AudioLevelmeter));
    EXPECT_EQ(Aux(Slot::AudioLevelmeter)->GetOutputPinConnectedTo(0), "(no receiver)");
    // The consumer's own output leads nowhere, while the second audio unit hands its result back
    // to the source.
    EXPECT_EQ(Aux(Slot::AudioDelay)->GetOutputPinConnectedTo(0), "AV");
    // No real mode is -9, so reading 0 afterwards proves that the call wrote the record.
    statistics.queueMode = -9;
    EXPECT_EQ(mSource->GetConsumerInputStatistics(&statistics).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(statistics.queueMode, 0); // the fresh record, since nothing arrived yet
}

TEST_F(KTAVSourceAuxiliaryTest, ConsumerThatHasGoneIsReplacedByTheNextAudioUnit)
{
    ASSERT_TRUE(mSource->CreateAudioLevelmeter().Succeeded());
    KTAVUnitPtr meter = Aux(Slot::AudioLevelmeter);
    // Replaces the first meter, but the local reference keeps it alive, so it is still the
    // consumer and the second meter does not take over.
    ASSERT_TRUE(mSource->CreateAudioLevelmeter().Succeeded());
    // With the last reference gone the consumer has expired, which only works because the source
    // does not own it. The next audio unit made, the delay, moves up.
    meter.reset();
    ASSERT_TRUE(mSource->CreateAudioDelay().Succeeded());
    EXPECT_EQ(mSource->GetConsumer(), Aux(Slot::AudioDelay));
}

TEST_F(KTAVSourceAuxiliaryTest, AudioDelayUnitFollowsTheSourcesDelay)
{
    ASSERT_TRUE(mSource->CreateAudioDelay().Succeeded());
    // Set after the unit was made, so the source has to pass the change on; the recording unit
    // keeps it as text.
    mSource->SetAudioDelayMsec(80);
    EXPECT_EQ(As(Aux(Slot::AudioDelay))->Recorded(kKTAVPropSourceAudioDelayMs), "80");
}

TEST_F(KTAVSourceAuxiliaryTest, AudioConverterAnswersTheAudioRequestsInsteadOfThePin)
{
    ASSERT_TRUE(mSource->SetUnitState(KTAVUnitStateRunning).Succeeded());
    ASSERT_TRUE(mSource->CreateAudioConverter().Succeeded());
    auto converter = As<KTAVTestAudioConverter>(Aux(Slot::AudioConverter));
    ASSERT_NE(converter, nullptr);
    // The source configures the converter as it makes it, and the whole audio format travels as
    // one text property, of which two fields are checked.
    EXPECT_NE(converter->Recorded(kKTAVPropAudioFormatConfiguration).find("\"sampleRateHz\":48000"),
              std::string::npos);
    EXPECT_NE(converter->Recorded(kKTAVPropAudioFormatConfiguration).find("\"sampleType\":2"), std::string::npos);
    EXPECT_TRUE(converter->GetPreserveBuffer());
    EXPECT_EQ(mSource->GetConsumer(), converter);

    // Puts real audio on pin 1 first. If the pin answered the requests, its fill level would fall
    // and another block would come back.
    ASSERT_TRUE(mSource->Emit(1, KTAVMakeTestAudioBlock(0, 40000)).Succeeded());
    const int fill = mSource->GetOutputPin(1)->GetQueue()->GetBufferSize();
    auto block = KTAVMakeTestAudioBlock(0, 20000);
    converter->SetBlock(block);

    EXPECT_TRUE(mSource->RequestAudioFrame(KTAVTimestamp(100000), KTAVDuration(20000), -1).Succeeded());
    KTAVAudioBufferPtr pulled;
    // The caller names pin 1, yet the converter is asked with -1, as the second request shows: the
    // source's pin number means nothing to it.
    EXPECT_TRUE(mSource->PullAudioBuffer(KTAVTimestamp(100000), &pulled, KTAVDuration(20000), 1).Succeeded());

    EXPECT_EQ(pulled, block);
    auto requests = converter->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].pull);
    EXPECT_EQ(requests[0].pinIndex, -1);
    EXPECT_EQ(requests[1].timeUs, 100000);
    EXPECT_EQ(requests[1].pinIndex, -1);
    // The unchanged fill level shows that the pin's queue was left alone.
    EXPECT_EQ(mSource->GetOutputPin(1)->GetQueue()->GetBufferSize(), fill);
}

TEST_F(KTAVSourceAuxiliaryTest, AudioFromAnAudioUnitLandsOnTheAudioPin)
{
    ASSERT_TRUE(mSource->SetUnitState(KTAVUnitStateRunning).Succeeded());
    ASSERT_TRUE(mSource->CreateAudioConverter().Succeeded());
    KTAVUnitPtr converter = Aux(Slot::AudioConverter);

    // The converter writes to its own output pin 0, but the source files the block by what it
    // holds, so it arrives on audio pin 1.
    ASSERT_TRUE(converter->WriteBufferToOutputPin(0, KTAVMakeTestAudioBlock(0, 20000)).Succeeded());

    EXPECT_EQ(mSource->GetOutputPin(1)->GetStatistics().bufferCount, 1);
    EXPECT_EQ(mSource->GetOutputPin(0)->GetStatistics().bufferCount, 0);
}

TEST_F(KTAVSourceAuxiliaryTest, SourceCopyRecordsIntoARecorderWithAnEncoderOnItsAudioPin)
{
    ASSERT_TRUE(mSource->SetUnitState(KTAVUnitStateRunning).Succeeded());

    // The source is already running, so the recorder and its encoder are expected to be running
    // too once the call returns.
    ASSERT_TRUE(mSource->StartSourceCopy("copy.mp4", 2).Succeeded());

    auto recorder = As<KTAVRecordingTestSink>(Aux(Slot::SourceCopyRecorder));
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->GetSinkType(), 2);
    EXPECT_EQ(recorder->Recorded(kKTAVPropRecordingType), "MP4");
    EXPECT_EQ(recorder->Recorded(kKTAVPropRecordingPath),
              KTAVManager::GetInstance()->GetEngineSettings().recording.mRecordingFolder);
    EXPECT_EQ(recorder->Recorded(kKTAVPropRecordingFileName), "copy.mp4");
    EXPECT_EQ(recorder->Recorded(kKTAVPropTrackSelection), "2");
    EXPECT_EQ(recorder->Recorded(kKTAVPropRecordingEnableRecording), "true");
    // With track selection 2 the cache is off whatever the settings say; selection 1, tested
    // below, follows the settings.
    EXPECT_EQ(recorder->Recorded(kKTAVPropRecordingEnableGOPCache), "false");
    // The recording type must be the first property the recorder is given.
    EXPECT_EQ(recorder->RecordedOrder().front(), kKTAVPropRecordingType);
    auto encoder = As(Aux(Slot::AudioEncoder));
    ASSERT_NE(encoder, nullptr);
    EXPECT_EQ(encoder->GetFilterType(), 7);
    // Input 1 is the recorder's audio pin, so the recorder has to exist before the encoder can be
    // connected to it.
    EXPECT_EQ(encoder->GetOutputPinConnectedTo(0), "Sink 2-In 1");
    EXPECT_EQ(recorder->GetUnitState(), KTAVUnitStateRunning);
    EXPECT_EQ(encoder->GetUnitState(), KTAVUnitStateRunning);
    EXPECT_EQ(mSource->GetConsumer(), encoder);

    // Stopping takes both units away. The local pointers keep the recorder alive for the checks
    // that follow.
    ASSERT_TRUE(mSource->StopSourceCopy().Succeeded());
    EXPECT_EQ(Aux(Slot::SourceCopyRecorder), nullptr);
    EXPECT_EQ(Aux(Slot::AudioEncoder), nullptr);
    EXPECT_FALSE(IsRegistered(recorder));
    EXPECT_EQ(recorder->GetUnitState(), KTAVUnitStateUninitialized);
}

TEST_F(KTAVSourceAuxiliaryTest, SourceCopyKeepsTheGOPCacheSettingForOtherTracks)
{
    ASSERT_TRUE(mSource->StartSourceCopy("copy.mp4", 1).Succeeded());
    auto recorder = As<KTAVRecordingTestSink>(Aux(Slot::SourceCopyRecorder));
    // Compared with the engine's setting rather than a fixed value, so the test holds with either
    // default.
    const bool setting = KTAVManager::GetInstance()->GetEngineSettings().recording.mEnableGOPCache;
    EXPECT_EQ(recorder->Recorded(kKTAVPropRecordingEnableGOPCache), setting ? "true" : "false");
    EXPECT_EQ(recorder->GetUnitState(), KTAVUnitStatePaused);
}

TEST_F(KTAVSourceAuxiliaryTest, VideoOnlySourceCopyHasNoEncoder)
{
    // One output pin and no audio, so there is nothing to encode and only the recorder is made.
    // This source is not the fixture's, hence the Deinit at the end.
    auto video = std::make_shared<KTAVTestPullSource>("Video", KTAVSourceCreationDescriptor{7, 1}, 1, true, false);
    ASSERT_TRUE(video->CreateOutputPins(KTAVPinQueueModePull).Succeeded());
    ASSERT_TRUE(video->StartSourceCopy("copy.mp4", 3).Succeeded());
    EXPECT_NE(video->GetAuxiliaryUnit(Slot::SourceCopyRecorder), nullptr);
    EXPECT_EQ(video->GetAuxiliaryUnit(Slot::AudioEncoder), nullptr);
    video->Deinit();
}

TEST_F(KTAVSourceAuxiliaryTest, HDRDetectionStartsWithTheFirstConverterOfAnHDRSource)
{
    // The first flag marks the input as HDR, the second that a firmware update is needed.
    mSource->SetHDRInput(true, false);
    MakeConverter();
    const HDRHandler* handler = mSource->GetHDRHandler();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->GetMode(), 2);
    EXPECT_EQ(handler->GetThreadName(), "HDRHandler Detection Thread <AV>");
    KTAVUnitPtr first = Aux(Slot::VideoBufferConverter);
    EXPECT_EQ(first->GetOutputPinConnectedTo(0), "AV");

    // The second converter replaces the first, but detection is not restarted: the handler is the
    // same object.
    MakeConverter();
    EXPECT_NE(Aux(Slot::VideoBufferConverter), first);
    EXPECT_EQ(mSource->GetHDRHandler(), handler);

    // Ends detection as well. TearDown calls Deinit once more, so a repeated call has to be
    // harmless.
    mSource->Deinit();
    EXPECT_EQ(mSource->GetHDRHandler(), nullptr);
}

TEST_F(KTAVSourceAuxiliaryTest, NoHDRDetectionWhenTheSourceNeedsAFirmwareUpdate)
{
    mSource->SetHDRInput(true, true);
    MakeConverter();
    EXPECT_EQ(mSource->GetHDRHandler(), nullptr);
}

TEST_F(KTAVSourceAuxiliaryTest, DeinitReleasesEveryAuxiliaryUnit)
{
    // The converter comes first, since the decoder and the scaler both need its input pin.
    MakeConverter();
    mSource->SetVideoDecoderH264(1);
    ASSERT_TRUE(mSource->EnableVideoScaler(KTCSizeInteger{1280, 720}, true, KTAVMakeFourCC("NV12")).Succeeded());
    ASSERT_TRUE(mSource->CreateAudioConverter().Succeeded());
    ASSERT_TRUE(mSource->CreateAudioDelay().Succeeded());
    ASSERT_TRUE(mSource->CreateAudioLevelmeter().Succeeded());
    // This one call fills two slots, the recorder and the audio encoder, which brings the total to
    // eight.
    ASSERT_TRUE(mSource->StartSourceCopy("copy.mp4", 0).Succeeded());
    std::vector<KTAVUnitPtr> units;
    for (Slot slot : {Slot::VideoDecoder, Slot::VideoScaler, Slot::VideoBufferConverter, Slot::AudioConverter,
                      Slot::AudioDelay, Slot::AudioLevelmeter, Slot::AudioEncoder, Slot::SourceCopyRecorder}) {
        ASSERT_NE(Aux(slot), nullptr);
        units.push_back(Aux(slot));
    }
    // The manager lists these eight units and nothing else; the source itself was never
    // registered.
    ASSERT_EQ(KTAVManager::GetInstance()->GetAllUnits().size(), units.size());

    mSource->Deinit();

    for (const KTAVUnitPtr& unit : units) {
        EXPECT_EQ(unit->GetUnitState(), KTAVUnitStateUninitialized) << unit->GetFriendlyName();
        EXPECT_FALSE(IsRegistered(unit)) << unit->GetFriendlyName();
    }
    EXPECT_TRUE(mSource->GetChildUnits().empty());
    // The scaler settings outlive the units.
    EXPECT_EQ(mSource->GetVideoScalerResolution().ToString(), "1280x720");
}

TEST_F(KTAVSourceAuxiliaryTest, DestroyingAnInitialisedSourceLeavesNothingRegistered)
{
    ASSERT_TRUE(mSource->CreateAudioLevelmeter().Succeeded());
    KTAVUnitPtr meter = Aux(Slot::AudioLevelmeter);
    // Drops the fixture's source without a Deinit, so its destructor has to release the helper
    // units.
    mSource.reset();
    EXPECT_FALSE(IsRegistered(meter));
    EXPECT_EQ(meter->GetUnitState(), KTAVUnitStateUninitialized);
    // TearDown calls Deinit on mSource, so a new source takes the place of the destroyed one.
    mSource = std::make_shared<KTAVTestPullSource>("AV", KTAVSourceCreationDescriptor{12, 1}, 2, true, true);
}

TEST_F(KTAVSourceAuxiliaryTest, AuxiliaryUnitsAreMadeAndReleasedThroughTheInstalledRegistration)
{
    KTAVRecordingRegistration registration;
    MakeConverter();
    ASSERT_TRUE(mSource->StartSourceCopy("copy.mp4", 0).Succeeded());
    KTAVUnitPtr converter = Aux(Slot::VideoBufferConverter);
    KTAVUnitPtr recorder = Aux(Slot::SourceCopyRecorder);
    ASSERT_NE(converter, nullptr);
    ASSERT_NE(recorder, nullptr);
    // Filter 3 is the converter, sink 2 the recorder and filter 7 its encoder, made last because
    // it connects to the recorder.
    EXPECT_EQ(registration.mCreatedTypes, (std::vector<int32_t>{3, 2, 7}));
    EXPECT_FALSE(IsRegistered(converter)); // the manager's lists were not asked

    // Called while the recording registration is still installed, so that the releases are
    // recorded there and not sent to the manager.
    mSource->Deinit();
    const auto& released = registration.mReleased;
    EXPECT_NE(std::find(released.begin(), released.end(), converter), released.end());
    EXPECT_NE(std::find(released.begin(), released.end(), recorder), released.end());
}

// The decoder is chosen for the GPU of the pipeline that holds the source,
// which the source asks the manager for each time it chooses.
TEST_F(KTAVSourceAuxiliaryTest, ChoosingTheDecoderAsksForTheGPUOfTheSourcesPipeline)
{
    KTAVRecordingRegistration registration;
    MakeConverter();
    ASSERT_TRUE(mSource->ConfigureVideoDecoder(1, CompressedFormat("H264"), false).Succeeded());
    // The second call keeps the decoder and still asks for the GPU, because the unit type must be
    // chosen before it can be compared with the present one.
    EXPECT_EQ(mSource->ConfigureVideoDecoder(1, CompressedFormat("H264"), false).GetCode(),
              KTAVResult::OkNoDataChanged);
    // The recorded list holds plain unit pointers, so the source is converted once for the
    // comparison.
    const KTAVUnitPtr source = mSource;
    EXPECT_EQ(registration.mAskedForGPU, (std::vector<KTAVUnitPtr>{source, source}));
}

// A unit being released stays in its slot, paused, while the manager lets
// go of it; the slot is emptied once the unit is deinitialised.
TEST_F(KTAVSourceAuxiliaryTest, ASlotIsEmptiedOnceItsUnitIsDeinitialised)
{
    KTAVRecordingRegistration registration;
    KTAVAuxiliaryUnitSlot slot;
    ASSERT_TRUE(mSource->CreateAuxiliaryUnit(&slot, 0x300000003, mSource, nullptr, true).Succeeded());
    KTAVUnitPtr unit = slot.GetUnit();
    // Set running first, so that the paused state seen during the release can only come from the
    // release itself.
    ASSERT_TRUE(mSource->SetUnitState(KTAVUnitStateRunning).Succeeded());
    std::vector<std::string> seen;
    // Called from inside ReleaseAuxiliaryUnit, while the locals it captures by reference are
    // alive.
    registration.mOnRelease = [&](const KTAVUnitPtr& released) {
        seen.push_back(std::string(slot.GetUnit() == released ? "in slot, " : "gone, ") +
                       GetUnitStateName(released->GetUnitState()));
    };

    ASSERT_TRUE(mSource->ReleaseAuxiliaryUnit(&slot, mSource).Succeeded());

    EXPECT_EQ(seen, (std::vector<std::string>{"in slot, Paused"}));
    EXPECT_TRUE(slot.IsEmpty());
    EXPECT_EQ(unit->GetUnitState(), KTAVUnitStateUninitialized);
}

TEST_F(KTAVSourceAuxiliaryTest, WithoutAnInstalledRegistrationTheFactoriesMakeUnlistedUnits)
{
    KTAVUnitRegistrationInterface* manager = &KTAVUnitRegistrationInterface::Get();
    // Even with nothing installed Get returns an object that can be called; it keeps no lists, so
    // ReleaseUnit below reports that the unit was not found.
    KTAVUnitRegistrationInterface::Install(nullptr);
    MakeConverter();
    KTAVUnitPtr converter = Aux(Slot::VideoBufferConverter);
    ASSERT_NE(As(converter), nullptr);
    EXPECT_TRUE(converter->IsDirectlyOwnedBy(mSource));
    EXPECT_FALSE(IsRegistered(converter));
    EXPECT_EQ(KTAVUnitRegistrationInterface::Get().ReleaseUnit(converter).GetCode(), KTAVResult::ErrNotFound);
    // Comes before the manager is put back, to show that a source deinitialises its units even
    // when no registration knows them.
    mSource->Deinit();
    EXPECT_EQ(converter->GetUnitState(), KTAVUnitStateUninitialized);
    KTAVUnitRegistrationInterface::Install(manager);
}

TEST_F(KTAVSourceAuxiliaryTest, ScalerTakesTheAlgorithmOfTheInstalledSettings)
{
    // Has to be installed before the scaler is made, because the algorithm is handed over at that
    // point.
    KTAVFixedScalerSettings settings(3);
    MakeConverter();
    ASSERT_TRUE(mSource->EnableVideoScaler(KTCSizeInteger{1280, 720}, true, 0).Succeeded());
    auto scaler = As(Aux(Slot::VideoScaler));
    ASSERT_NE(scaler, nullptr);
    EXPECT_EQ(scaler->Recorded(kKTAVPropAlgorithm), "3");
}

TEST_F(KTAVSourceAuxiliaryTest, NoHDRDetectionWithoutAnInstalledFactory)
{
    // Kept so that it can be installed again at the end of the test.
    const KTAVHDRHandlerFactoryInterface* factory = KTAVHDRHandlerFactoryInterface::GetInstalled();
    KTAVHDRHandlerFactoryInterface::Install(nullptr);
    // The same flags start detection in the test above, so the absent factory is the only
    // difference. The converter is still made; only the handler stays null.
    mSource->SetHDRInput(true, false);
    MakeConverter();
    EXPECT_NE(Aux(Slot::VideoBufferConverter), nullptr);
    EXPECT_EQ(mSource->GetHDRHandler(), nullptr);
    KTAVHDRHandlerFactoryInterface::Install(factory);
}
