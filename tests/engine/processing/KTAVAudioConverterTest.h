#pragma once

// The audio converter driven as a source drives it: made, initialised,
// configured for 48000 Hz stereo float and running; audio from a tone
// source on its input pin, 20 ms pulls, and the messages its throttles let
// through.

#include "engine/core/KTAVConstantsProperties.h"
#include "engine/manager/KTAVManager.h"
#include "engine/processing/KTAVAudioConverter.h"
#include "tests/engine/processing/KTAVLogCapture.h"
#include "tests/support/KTAVTestAudioToneSource.h"
#include "tests/support/KTAVUnitHarness.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

inline const KTAVAudioFormat kStereoFloat48k(48000, 2, KTAVAudioSampleTypeFloat, 0);
inline const KTAVAudioFormat kStereoShort44k(44100, 2, KTAVAudioSampleTypeInt16, 0);

struct KTAVConverterPull {
    KTAVResult result = KTAVResult::Ok;
    KTAVAudioBufferPtr block;
};

class KTAVAudioConverterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KTAVManager::GetInstance()->CreateMemoryPoolRAM();
        mLog.emplace();
    }
    void TearDown() override { mLog.reset(); }

    // Init, the output a source sets, running.
    void Start(const KTAVAudioFormat& output = kStereoFloat48k)
    {
        ASSERT_EQ(mConverter.Init().GetCode(), KTAVResult::Ok);
        mConverter->SetJsonProperty(kKTAVPropAudioFormatConfiguration, KTAVAudioFormatConfiguration(output).ToJSON());
        ASSERT_TRUE(mConverter.Run().Succeeded());
    }

    KTAVConverterPull Pull(int64_t durationUs = 20000)
    {
        KTAVConverterPull pull;
        pull.result = mConverter->PullAudioBuffer(KTAVTimestamp(0), &pull.block, KTAVDuration(durationUs), -1);
        return pull;
    }

    bool SawMessage(const std::string& text) { return mLog->Saw(text); }

    KTAVUnitHarness<KTAVAudioConverter> mConverter{KTAVFilterCreationDescriptor{6, false}};
    std::optional<KTAVLogCapture> mLog;
};
