#include "engine/buffers/KTAVVideoScalerStrategy.h"
#include "engine/codecs/KTAVAudioDecoderAAC_MainConcept.h"
#include "engine/codecs/KTAVAudioEncoderAacMainConcept.h"
#include "engine/codecs/KTAVVideoDecoderH264_MainConcept.h"
#include "engine/containers/KTAVMultiplexerMP4Filter.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/manager/KTAVManager.h"
#include "engine/pipelines/KTAVProcessor.h"
#include "engine/processing/KTAVAudioConverter.h"
#include "engine/processing/KTAVVideoBufferConverter.h"
#include "engine/processing/KTAVVideoMixer.h"
#include "engine/processing/KTAVVideoScaler.h"
#include "engine/recording/KTAVSinkRecorder.h"
#include "engine/registration/KTAVEngineUnitRegistration.h"
#include "engine/units/KTAVUnitTypeRegistry.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/KTAVTestSourceUnits.h"

#include <gtest/gtest.h>

namespace {

class KTAVEngineUnitRegistrationTest : public KTAVManagerUnitsTest {};

TEST_F(KTAVEngineUnitRegistrationTest, TheFactoriesMakeTheProcessorAfterRegistration)
{
    KTAVRegisterEngineUnits();
    // A second registration changes nothing.
    KTAVRegisterEngineUnits();
    EXPECT_TRUE(KTAVUnitTypeRegistry::GetInstance().HasFilter(KTAVUnitTypeRegistry::Tier::Portable, 1));

    KTAVUnitPtr unit;
    ASSERT_EQ(KTAVManager::GetInstance()->CreateFilter({1, false}, unit, nullptr, false).GetCode(), KTAVResult::Ok);
    auto processor = std::dynamic_pointer_cast<KTAVProcessor>(unit);
    ASSERT_TRUE(processor);
    EXPECT_EQ(processor->GetFilterType(), 1);
    EXPECT_TRUE(IsRegistered(unit));

    // The real video scaler, with the engine's strategies installed.
    ASSERT_TRUE(KTAVManager::GetInstance()->CreateFilter({2, false}, unit, nullptr, true).Succeeded());
    EXPECT_TRUE(std::dynamic_pointer_cast<KTAVVideoScaler>(unit));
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
    EXPECT_EQ(converter->GetInputPin(0)->GetQueueMode(), KTAVPinQueueModePullRingBuffer);
}

TEST_F(KTAVEngineUnitRegistrationTest, FilterTypesSevenThirteenAndTwentyOneAreTheCodecLibraryUnits)
{
    KTAVRegisterEngineUnits();
    KTAVUnitPtr unit;
    ASSERT_TRUE(KTAVManager::GetInstance()->CreateFilter({7, false}, unit, nullptr, false).Succeeded());
    EXPECT_TRUE(std::dynamic_pointer_cast<KTAVAudioEncoderAacMainConcept>(unit));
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
    recorder->SetRecordingPath(folder.Path("rec"));
    recorder->SetRecordingFilename("clip");
    recorder->SetLookupName("session-1");
    ASSERT_EQ(recorder->Init().GetCode(), KTAVResult::Ok);
    const auto children = recorder->GetChildUnits();
    ASSERT_EQ(children.size(), 1u);
    auto multiplexer = std::dynamic_pointer_cast<KTAVMultiplexerMP4Filter>(children.front());
    ASSERT_TRUE(multiplexer);
    EXPECT_TRUE(IsRegistered(multiplexer));
    // The session text the multiplexer received finds its recorder again.
    EXPECT_EQ(multiplexer->GetLookupName(), "session-1");
    multiplexer->StartAtTimestamp(KTAVTimestamp(123456));
    EXPECT_EQ(recorder->GetIntProperty(kKTAVPropClipStartTime), 123456);
    recorder->Deinit();
    EXPECT_FALSE(IsRegistered(children.front()));
    KTAVManager::GetInstance()->ReleaseUnit(unit);
}

} // namespace
