/*
 * Stresses one mixer from three threads: one writes and pulls audio, one keeps changing the
 * routes, one reads the configuration and writes it back. The audio thread alone fills the list of
 * pulled blocks, and the checks run after all three threads are joined, so the list needs no lock.
 */
#include "engine/core/KTAVConstantsProperties.h"
#include "tests/engine/processing/KTAVAudioMixerTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace {

// Routing, configuration reads and writes on other threads while the audio
// thread writes two sources and pulls one sink tick by tick: no pulled block
// is handed out twice or changed after its pull.
TEST_F(KTAVAudioMixerTest, RoutingWhileTheAudioThreadMixesAndPulls)
{
    const std::string a = Known("a");
    const std::string b = Known("b");
    const std::string sink = Known("sink");
    ASSERT_TRUE(Route({a, b}, a, sink).Succeeded());

    constexpr int kTicks = 2000;
    // Set after the last tick, so the other two threads keep working for the whole audio run.
    std::atomic<bool> done{false};
    // Holding the block keeps its memory from being reused, so equal addresses later really mean
    // the same block. The samples are a copy taken at the pull, to compare with the block at the
    // end.
    struct Pulled {
        KTAVAudioBufferPtr block;
        std::vector<float> samples;
    };
    std::vector<Pulled> pulled;

    std::thread audio([&] {
        for (int tick = 0; tick < kTicks; ++tick) {
            const int64_t time = int64_t(tick) * 20000;
            Write(a, MakeConstantBlock(0.5f, 960, 2, time));
            Write(b, MakeConstantBlock(0.25f, 960, 2, time));
            // Looked up anew on each tick because the routes change meanwhile; a negative index
            // means the sink has no output.
            const int output = mMixer->FindOutputBySinkID(sink);
            mMixer->RequestAudioFrame(KTAVTimestamp(time), KTAVDuration(20000), output);
            KTAVAudioBufferPtr block;
            if (output >= 0 &&
                mMixer->PullAudioBuffer(KTAVTimestamp(time), &block, KTAVDuration(20000), output).Succeeded() &&
                block)
                pulled.push_back({block, ReadFloats(block)});
        }
        done = true;
    });
    std::thread routing([&] {
        for (int round = 0; !done; ++round) {
            switch (round % 3) {
            case 0:
                Route({a, b}, a, sink);
                break;
            case 1:
                Route({b}, b, sink, true);
                break;
            default:
                Route({a}, "", sink);
                break;
            }
            mMixer->GetRoutedSources(sink);
        }
    });
    std::thread properties([&] {
        while (!done) {
            const std::string text = mMixer->GetJsonProperty(kKTAVPropAudioMixerChannelConfig);
            mMixer->SetJsonProperty(kKTAVPropAudioMixerChannelConfig, text);
            mMixer->GetInputVULevel(0, 0);
        }
    });
    audio.join();
    routing.join();
    properties.join();

    ASSERT_FALSE(pulled.empty());
    std::set<KTAVAudioBuffer*> seen;
    // Source b alone, source a alone, or both: 0.5 + 0.25 = 0.75. These values are exact in float,
    // so they can be compared without a tolerance.
    const std::set<float> mixes = {0.25f, 0.5f, 0.75f};
    for (const auto& entry : pulled) {
        EXPECT_TRUE(seen.insert(entry.block.get()).second) << "a block pulled twice";
        // 960 frames of two channels.
        ASSERT_EQ(entry.samples.size(), 1920u);
        EXPECT_EQ(mixes.count(entry.samples.front()), 1u) << entry.samples.front();
        EXPECT_EQ(ReadFloats(entry.block), entry.samples) << "a block changed after its pull";
    }
}

} // namespace
