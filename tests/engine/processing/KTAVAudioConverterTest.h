#pragma once

// The audio converter driven as a source drives it: made, initialised,
// configured for 48000 Hz stereo float and running; audio from a tone
// source on its input pin, 20 ms pulls, and the messages its throttles let
// through.

#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/testing/KTAVLogThrottleTesting.h"
#include "engine/manager/KTAVManager.h"
#include "engine/processing/KTAVAudioConverter.h"
#include "tests/support/KTAVTestAudioToneSource.h"
#include "tests/support/KTAVUnitHarness.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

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
        KTAVLogThrottleTesting::SetCaptureSink([this](const std::string&, const std::string& message) {
            std::lock_guard<std::mutex> lock(mMessagesMutex);
            mMessages.push_back(message);
        });
    }
    void TearDown() override { KTAVLogThrottleTesting::SetCaptureSink({}); }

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

    bool SawMessage(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mMessagesMutex);
        for (const auto& m : mMessages)
            if (m == text)
                return true;
        return false;
    }

    KTAVUnitHarness<KTAVAudioConverter> mConverter{KTAVFilterCreationDescriptor{6, false}};
    std::mutex mMessagesMutex;
    std::vector<std::string> mMessages;
};
