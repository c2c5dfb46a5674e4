#include "tests/engine/processing/KTAVAudioConverterTest.h"
#include "tests/engine/processing/KTAVAudioTestBlocks.h"

#include <atomic>
#include <set>
#include <thread>

namespace {

// Input on one thread (44.1 kHz 16-bit, switching to 48 kHz float and back),
// pulls on a second, properties set on a third. Every pull ends in one of
// the converter's answers; afterwards the converter still converts.
TEST_F(KTAVAudioConverterTest, InputPullsAndPropertiesOnThreeThreads)
{
    Start();
    std::atomic<bool> feeding{true};
    std::thread feeder([&] {
        KTAVTestAudioToneSource source(kStereoShort44k, 441);
        for (int round = 0; round < 12; ++round) {
            if (round % 2 == 1)
                source.SetFormat(kStereoFloat48k, 480);
            else if (round > 0)
                source.SetFormat(kStereoShort44k, 441);
            for (int block = 0; block < 40; ++block) {
                (void)source.FeedTo(*mConverter, 0, 1);
                std::this_thread::yield();
            }
        }
        feeding = false;
    });
    std::thread setter([&] {
        const std::string stereo = KTAVAudioFormatConfiguration(kStereoFloat48k).ToJSON();
        for (int i = 0; feeding && i < 2000; ++i) {
            mConverter->SetBoolProperty(kKTAVPropAudioConverterMonoMix, i % 2 == 0);
            mConverter->SetJsonProperty(kKTAVPropAudioFormatConfiguration, stereo, true);
            (void)mConverter->GetJsonProperty(kKTAVPropAudioFormatConfiguration);
            (void)mConverter->GetConversionFlags();
            std::this_thread::yield();
        }
    });

    const std::set<int32_t> answers = {KTAVResult::Ok, KTAVResult::ErrNoData, KTAVResult::ErrNotInitialized};
    std::set<int32_t> seen;
    int pulls = 0;
    while (feeding || pulls < 10) {
        (void)mConverter->RequestAudioFrame(KTAVTimestamp(0), KTAVDuration(20000), -1);
        const KTAVConverterPull pull = Pull();
        seen.insert(pull.result.GetCode());
        if (pull.result.Succeeded()) {
            EXPECT_EQ(pull.block->GetSampleCount(), 960 * 2);
        }
        ++pulls;
    }
    feeder.join();
    setter.join();
    for (int32_t code : seen)
        EXPECT_EQ(answers.count(code), 1u) << code;

    mConverter->SetBoolProperty(kKTAVPropAudioConverterMonoMix, false);
    // A new format empties the queue, so the next block is the new input.
    KTAVTestAudioToneSource last(KTAVAudioFormat(48000, 1, KTAVAudioSampleTypeFloat, 0), 960, 90000000);
    last.SetChannelConstants();
    ASSERT_TRUE(last.FeedTo(*mConverter, 0, 2).Succeeded());
    const KTAVConverterPull pull = Pull();
    ASSERT_EQ(pull.result.GetCode(), KTAVResult::Ok);
    EXPECT_EQ(pull.block->GetTimestamp().GetMicroseconds(), 90000000);
    EXPECT_FLOAT_EQ(ReadFloats(pull.block)[1], 0.1f);
}

} // namespace
