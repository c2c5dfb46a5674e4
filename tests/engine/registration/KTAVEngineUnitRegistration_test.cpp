/*
 * Checks that one call to KTAVRegisterEngineUnits lets filters, sinks, sources, decoders and
 * encoders be made as the engine's concrete classes from their type numbers. The tests ask either
 * the manager's factories, the platform hooks or the registry's portable tier, and tell the class
 * of the answer by a dynamic cast, which is null for any other class. The manager and the registry
 * are single instances shared by the tests, so units made through the manager are handed back in
 * several tests, and a constructor taken out of the registry is put back.
 */
#include "engine/buffers/KTAVVideoScalerStrategy.h"
#include "engine/codecs/KTAVAudioDecoderAAC_MainConcept.h"
#include "engine/codecs/KTAVAudioEncoderAacMainConcept.h"
#include "engine/codecs/KTAVVideoDecoderH264_MainConcept.h"
#include "engine/codecs/KTAVVideoDecoderVideoToolbox.h"
#include "engine/codecs/KTAVVideoEncoderVideoToolbox.h"
#include "engine/codecs/KTAVVideoEncoderX264.h"
#include "engine/containers/KTAVMultiplexerMP4Filter.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/devices/KTAVSourceVideoCaptureAVFoundation.h"
#include "engine/manager/KTAVManager.h"
#include "engine/pipelines/KTAVProcessor.h"
#include "engine/processing/KTAVAudioConverter.h"
#include "engine/processing/KTAVVideoBufferConverter.h"
#include "engine/processing/KTAVVideoMixer.h"
#include "engine/processing/KTAVVideoScaler.h"
#include "engine/recording/KTAVSinkRecorder.h"
#include "engine/registration/KTAVEngineUnitRegistration.h"
#include "engine/settings/KTAVVideoEncoderSelector.h"
#include "engine/sinks/KTAVSinkAudioRendererAudioUnit.h"
#include "engine/sinks/KTAVSinkNDI.h"
#include "engine/sinks/KTAVSinkVideoRendererMetal.h"
#include "engine/units/KTAVPlatformHooks.h"
#include "engine/units/KTAVUnitTypeRegistry.h"
#include "engine/usb/KTAVSourceVideoCaptureUSB.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/KTAVTestSourceUnits.h"

#include <gtest/gtest.h>

namespace {

class KTAVEngineUnitRegistrationTest : public KTAVManagerUnitsTest {};

TEST_F(KTAVEngineUnitRegistrationTest, TheFactoriesMakeTheProcessorAfterRegistration)
{
    // Each test registers for itself, so it can run alone or in any order; that depends on
    // repeated registration being harmless.
    KTAVRegisterEngineUnits();
    // A second registration changes nothing.
    KTAVRegisterEngineUnits();
    EXPECT_TRUE(KTAVUnitTypeRegistry::GetInstance().HasFilter(KTAVUnitTypeRegistry::Tier::Portable, 1));

    // This variable takes each new unit in turn. The processor outlives the first reassignment
    // because the cast pointer below shares its ownership.
    KTAVUnitPtr unit;
    ASSERT_EQ(KTAVManager::GetInstance()->CreateFilter({1, false}, unit, nullptr, false).GetCode(), KTAVResult::Ok);
    // A unit of another class casts to null, and the assertion then ends the test before the
    // pointer is used.
    auto processor = std::dynamic_pointer_cast<KTAVProcessor>(unit);
    ASSERT_TRUE(processor);
    EXPECT_EQ(processor->GetFilterType(), 1);
    EXPECT_TRUE(IsRegistered(unit));

    // The real video scaler, with the engine's strategies installed.
    ASSERT_TRUE(KTAVManager::GetInstance()->CreateFilter({2, false}, unit, nullptr, true).Succeeded());
    EXPECT_TRUE(std::dynamic_pointer_cast<KTAVVideoScaler>(unit));
    // Strategies are made by a number of their own, apart from the filter types: number 0 must
    // give a strategy that reports algorithm 0.
    EXPECT_EQ(KTAVVideoScalerStrategy::Create(0)->GetAlgorithm(), 0);

    // The real video buffer converter and video mixer.
    ASSERT_TRUE(KTAVManager::GetInstance()->CreateFilter({3, false}, unit, nullptr, true).Succeeded());
    EXPECT_TRUE(std::dynamic_pointer_cast<KTAVVideoBufferConverter>(unit));
    ASSERT_TRUE(KTAVManager::GetInstance()->CreateFilter({4, false}, unit, nullptr, true).Succeeded());
    EXPECT_TRUE(std::dynamic_pointer_cast<KTAVVideoMixer>(unit));

    // The audio converter a source makes for its audio.
    ASSERT_TRUE(KTAVManager::GetInstance()->CreateFilter({6, false}, unit, nullptr, true).Succeeded());
    auto converter = std::dynamic_pointer_cast<KTAVAudioConverter>(unit);
    ASSERT_TRUE(converter);
    // The class alone is not enough here: input pin 0 must also be in the pull ring buffer mode.
    EXPECT_EQ(converter->GetInputPin(0)->GetQueueMode(), KTAVPinQueueModePullRingBuffer);
}

TEST_F(KTAVEngineUnitRegistrationTest, FilterTypesSevenThirteenAndTwentyOneAreTheCodecLibraryUnits)
{
    KTAVRegisterEngineUnits();
    KTAVUnitPtr unit;
    ASSERT_TRUE(KTAVManager::GetInstance()->CreateFilter({7, false}, unit, nullptr, false).Succeeded());
    EXPECT_TRUE(std::dynamic_pointer_cast<KTAVAudioEncoderAacMainConcept>(unit));
    // Each codec unit goes back to the manager before the variable takes the next one.
    KTAVManager::GetInstance()->ReleaseUnit(unit);
    ASSERT_TRUE(KTAVManager::GetInstance()->CreateFilter({13, false}, unit, nullptr, false).Succeeded());
    EXPECT_TRUE(std::dynamic_pointer_cast<KTAVVideoDecoderH264_MainConcept>(unit));
    KTAVManager::GetInstance()->ReleaseUnit(unit);
    ASSERT_TRUE(KTAVManager::GetInstance()->CreateFilter({21, false}, unit, nullptr, false).Succeeded());
    EXPECT_TRUE(std::dynamic_pointer_cast<KTAVAudioDecoderAAC_MainConcept>(unit));
    KTAVManager::GetInstance()->ReleaseUnit(unit);
}

TEST_F(KTAVEngineUnitRegistrationTest, SinkTypeTwoIsTheRecorderWithItsMP4Multiplexer)
{
    KTAVRegisterEngineUnits();
    CTestTemporaryFolder folder("recorder-registration");
    KTAVSinkCreationDescriptor descriptor;
    descriptor.sinkType = 2;
    KTAVUnitPtr unit;
    ASSERT_EQ(KTAVManager::GetInstance()->CreateSink(descriptor, unit, nullptr, false).GetCode(), KTAVResult::Ok);
    auto recorder = std::dynamic_pointer_cast<KTAVSinkRecorder>(unit);
    ASSERT_TRUE(recorder);
    // Path, file name and lookup name are set before Init, because the multiplexer that Init
    // leaves as the only child must already carry the lookup name.
    recorder->SetRecordingPath(folder.Path("rec"));
    recorder->SetRecordingFilename("clip");
    recorder->SetLookupName("session-1");
    ASSERT_EQ(recorder->Init().GetCode(), KTAVResult::Ok);
    // Holding this list keeps the multiplexer alive after Deinit, so its registration can still be
    // asked about then.
    const auto children = recorder->GetChildUnits();
    ASSERT_EQ(children.size(), 1u);
    auto multiplexer = std::dynamic_pointer_cast<KTAVMultiplexerMP4Filter>(children.front());
    ASSERT_TRUE(multiplexer);
    EXPECT_TRUE(IsRegistered(multiplexer));
    // The session text the multiplexer received finds its recorder again.
    EXPECT_EQ(multiplexer->GetLookupName(), "session-1");
    // The start is given to the multiplexer but read from the recorder: 123456 set on the child
    // must appear as the parent's clip start time.
    multiplexer->StartAtTimestamp(KTAVTimestamp(123456));
    EXPECT_EQ(recorder->GetIntProperty(kKTAVPropClipStartTime), 123456);
    // Deinit takes the child out of the manager's units; the recorder itself, made through the
    // manager, is released separately below.
    recorder->Deinit();
    EXPECT_FALSE(IsRegistered(children.front()));
    KTAVManager::GetInstance()->ReleaseUnit(unit);
}

// The platform hooks make the platform's own classes under their numbers,
// and the portable tier serves none of those numbers but the NDI sink's and
// the x264 encoder's.
TEST_F(KTAVEngineUnitRegistrationTest, ThePlatformHooksMakeThePlatformUnitsByNumber)
{
    KTAVRegisterEngineUnits();
    using Tier = KTAVUnitTypeRegistry::Tier;
    const KTAVUnitTypeRegistry& registry = KTAVUnitTypeRegistry::GetInstance();

    // The hooks are called directly instead of through the manager, so a null answer means the
    // platform has no class for that number.
    EXPECT_TRUE(std::dynamic_pointer_cast<KTAVSourceVideoCaptureUSB>(CreateSourcePlatformSpecific({11, 1})));
    EXPECT_TRUE(std::dynamic_pointer_cast<KTAVSourceVideoCaptureAVFoundation>(CreateSourcePlatformSpecific({10, 1})));
    for (int32_t type : {1, 6, 7, 12, 99})
        EXPECT_FALSE(CreateSourcePlatformSpecific({type, 1})) << "source " << type;

    KTAVSinkCreationDescriptor sink;
    sink.sinkType = 8;
    EXPECT_TRUE(std::dynamic_pointer_cast<KTAVSinkNDI>(CreateSinkPlatformSpecific(sink)));
    sink.sinkType = 5;
    EXPECT_TRUE(std::dynamic_pointer_cast<KTAVSinkAudioRendererAudioUnit>(CreateSinkPlatformSpecific(sink)));
    sink.sinkType = 3;
    EXPECT_TRUE(std::dynamic_pointer_cast<KTAVSinkVideoRendererMetal>(CreateSinkPlatformSpecific(sink)));
    // Type 8 is absent from this loop because the portable tier makes the NDI sink too, which the
    // next test relies on.
    for (int32_t type : {3, 5}) {
        sink.sinkType = type;
        EXPECT_FALSE(registry.MakeSink(Tier::Portable, sink)) << "portable sink " << type;
    }
    for (int32_t type : {4, 6, 9}) {
        sink.sinkType = type;
        EXPECT_FALSE(CreateSinkPlatformSpecific(sink)) << "sink " << type;
    }

    EXPECT_TRUE(std::dynamic_pointer_cast<KTAVVideoDecoderVideoToolbox>(CreateVideoDecoderPlatformSpecific({20, false})));
    // The hook must leave 13 and 21 alone: as filter types they are the codec library's decoders.
    // Type 5 is the x264 encoder's filter type, not a decoder.
    for (int32_t type : {13, 5, 21})
        EXPECT_FALSE(CreateVideoDecoderPlatformSpecific({type, false})) << "decoder " << type;

    // Encoders are chosen by the selector's own numbering, not by filter type: encoder type 1 is
    // x264, whose filter type is 5.
    KTAVVideoEncoderSelector selector;
    selector.mEncoderType = 1;
    EXPECT_TRUE(std::dynamic_pointer_cast<KTAVVideoEncoderX264>(CreateVideoEncoderPlatformSpecific(selector, 1)));
    selector.mEncoderType = 6;
    EXPECT_TRUE(std::dynamic_pointer_cast<KTAVVideoEncoderVideoToolbox>(CreateVideoEncoderPlatformSpecific(selector, 1)));
    for (int32_t type : {2, 3, 4, 5, 7}) {
        selector.mEncoderType = type;
        EXPECT_FALSE(CreateVideoEncoderPlatformSpecific(selector, 1)) << "encoder " << type;
    }
}

// Without the platform's answer the factories still make the NDI sink and
// the x264 encoder themselves.
TEST_F(KTAVEngineUnitRegistrationTest, TheNDISinkAndTheX264EncoderNeedNoPlatformHook)
{
    KTAVRegisterEngineUnits();
    using Tier = KTAVUnitTypeRegistry::Tier;
    KTAVUnitTypeRegistry& registry = KTAVUnitTypeRegistry::GetInstance();
    // An empty constructor clears the platform's entry for the number, and the call hands back the
    // previous one, kept for restoring.
    auto platformSink = registry.SetSinkConstructor(Tier::Platform, 8, {});
    auto platformEncoder = registry.SetVideoEncoderConstructor(Tier::Platform, 1, {});

    KTAVSinkCreationDescriptor descriptor;
    descriptor.sinkType = 8;
    KTAVUnitPtr sink;
    // Results are only stored here. A failed assertion at this point would leave the test early,
    // with the shared registry still lacking its platform entries for later tests.
    const KTAVResult sinkResult = KTAVManager::GetInstance()->CreateSink(descriptor, sink, nullptr, false);
    KTAVVideoEncoderSelector selector;
    selector.mEncoderType = 1;
    KTAVUnitPtr encoder;
    const KTAVResult encoderResult = KTAVManager::GetInstance()->CreateVideoEncoder(selector, encoder, nullptr, false, 0);

    // Both entries go back before the first check, so no failure below can skip the restoring.
    registry.SetSinkConstructor(Tier::Platform, 8, platformSink);
    registry.SetVideoEncoderConstructor(Tier::Platform, 1, platformEncoder);
    EXPECT_EQ(sinkResult.GetCode(), KTAVResult::Ok);
    EXPECT_TRUE(std::dynamic_pointer_cast<KTAVSinkNDI>(sink));
    EXPECT_EQ(encoderResult.GetCode(), KTAVResult::Ok);
    auto x264 = std::dynamic_pointer_cast<KTAVVideoEncoderX264>(encoder);
    ASSERT_TRUE(x264);
    // Encoder type 1 in the selector has become filter type 5 on the unit.
    EXPECT_EQ(x264->GetFilterType(), 5);
    KTAVManager::GetInstance()->ReleaseUnit(sink);
    KTAVManager::GetInstance()->ReleaseUnit(encoder);
}

} // namespace
