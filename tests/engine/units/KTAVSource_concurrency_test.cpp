/*
 * Drives one pull-mode source from several threads at once and checks what must hold however they
 * interleave. In the first test a device thread emits video on pin 0 and audio on pin 1 while a
 * video and an audio thread request and pull. In the second, one clock thread pulls while a
 * settings thread changes scaler properties and the main thread replaces converters. Because
 * timing differs between runs, the checks look at order and end state, not at exact counts.
 */
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/queues/KTAVQueueInterface.h"
#include "engine/queues/KTAVQueueStatistics.h"
#include "engine/units/KTAVUnitOutputPin.h"
#include "tests/support/KTAVTestSourceUnits.h"
#include "tests/support/KTAVUnitHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr int64_t kFrameUs = 16667;
constexpr int64_t kBlockUs = 20000;
constexpr int kFrames = 300;

} // namespace

// A device thread writes frames and audio blocks while the processor's two
// clocks request and pull, each on its own thread.
TEST(KTAVSourceConcurrencyTest, PullsWhileTheDeviceWrites)
{
    KTAVUnitHarness<KTAVTestPullSource> source("AV", KTAVSourceCreationDescriptor{1, 1}, 2, true, true);
    ASSERT_TRUE(source->CreateOutputPins(KTAVPinQueueModePull).Succeeded());
    ASSERT_TRUE(source.Run().Succeeded());

    // Serial of the newest frame emitted. The -1 start tells the video thread that nothing can be
    // due yet.
    std::atomic<int64_t> written{-1};
    std::atomic<bool> done{false};
    std::thread device([&] {
        for (int serial = 0; serial < kFrames; ++serial) {
            source->Emit(0, KTAVTestVideoFrame::Make(serial, serial * kFrameUs, kFrameUs));
            source->Emit(1, KTAVMakeTestAudioBlock(serial * kFrameUs, kFrameUs));
            // Stored after both emits, so a serial read by the video thread belongs to a frame
            // that has already been handed to the source.
            written.store(serial);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        done.store(true);
    });

    std::vector<int64_t> pulled;
    std::thread video([&] {
        int64_t due = 0;
        // Testing done first matters: once it is true, written is final. The loop then runs on
        // until due passes the last frame, at 299 * 16667 = 4983433.
        while (!done.load() || due <= written.load() * kFrameUs) {
            const int64_t newest = written.load();
            if (newest < 0 || due > newest * kFrameUs) {
                std::this_thread::yield();
                continue;
            }
            source->RequestVideoFrame(KTAVTimestamp(due), -1);
            std::shared_ptr<KTAVVideoBuffer> frame;
            // A failed pull is left out and due still moves on, so there may be gaps in the
            // serials.
            if (source->PullVideoFrame(KTAVTimestamp(due), &frame, -1).Succeeded())
                pulled.push_back(KTAVTestVideoFrame::SerialOf(frame));
            due += kFrameUs;
        }
    });
    std::atomic<int> audioPulls{0};
    std::thread audio([&] {
        int64_t block = 0;
        while (!done.load()) {
            // The request names the end of the block and the pull its start. For block 40000 the
            // request is made at 60000 for 20000, which puts its drop limit back at 40000.
            source->RequestAudioFrame(KTAVTimestamp(block + kBlockUs), KTAVDuration(kBlockUs), -1);
            KTAVAudioBufferPtr samples;
            if (source->PullAudioBuffer(KTAVTimestamp(block), &samples, KTAVDuration(kBlockUs), -1).Succeeded())
                audioPulls.fetch_add(1);
            else
                source->CountAudioDropout();
            source->CheckAudioDropoutCounter(true);
            block += kBlockUs;
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    // The device goes first because both other loops run until it sets done. The vector is read
    // only after its writer has been joined.
    device.join();
    video.join();
    audio.join();

    // Every frame pulled came in order, none twice.
    ASSERT_FALSE(pulled.empty());
    // Strictly less, since an equal pair would be one frame handed out twice.
    for (size_t i = 1; i < pulled.size(); ++i)
        EXPECT_LT(pulled[i - 1], pulled[i]);
    EXPECT_GE(source->GetAudioDropoutCounter(), 0);
}

// Auxiliary units come and go while the clocks pull through them.
TEST(KTAVSourceConcurrencyTest, AuxiliaryUnitsChangeWhileTheClocksPull)
{
    // Declared before the source, so the source is destroyed first, while these entries still
    // exist.
    std::vector<KTAVScopedUnitType> types;
    types.push_back(KTAVScopedUnitType::RecordingFilter(2));
    types.push_back(KTAVScopedUnitType::RecordingFilter(3));
    types.push_back(KTAVScopedUnitType::Filter(6, [](const KTAVFilterCreationDescriptor& descriptor) {
        return std::make_shared<KTAVTestAudioConverter>(descriptor);
    }));
    KTAVUnitHarness<KTAVTestPullSource> source("AV", KTAVSourceCreationDescriptor{12, 1}, 2, true, true);
    ASSERT_TRUE(source->CreateOutputPins(KTAVPinQueueModePull).Succeeded());
    ASSERT_TRUE(source->CreateVideoBufferConverter(nullptr).Succeeded());
    ASSERT_TRUE(source.Run().Succeeded());

    std::atomic<bool> stop{false};
    // No frames or blocks are emitted in this test, so pull results are ignored. What counts is
    // that the calls overlap with the changes below.
    std::thread clocks([&] {
        int64_t time = 0;
        while (!stop.load()) {
            source->RequestVideoFrame(KTAVTimestamp(time), -1);
            std::shared_ptr<KTAVVideoBuffer> frame;
            source->PullVideoFrame(KTAVTimestamp(time), &frame, -1);
            source->RequestAudioFrame(KTAVTimestamp(time), KTAVDuration(kBlockUs), -1);
            KTAVAudioBufferPtr samples;
            source->PullAudioBuffer(KTAVTimestamp(time), &samples, KTAVDuration(kBlockUs), -1);
            KTAVQueueStatistics statistics;
            source->GetConsumerInputStatistics(&statistics);
            time += kFrameUs;
        }
    });
    std::thread settings([&] {
        for (int round = 0; round < 40; ++round) {
            source->SetBoolProperty(kKTAVPropScalerEnabled, round % 2 == 0);
            source->SetSizeProperty(kKTAVPropScalerResolution, KTCSizeInteger{1280 + round, 720});
        }
    });
    // The audio converter is created anew in each round, the video converter in every fifth. Each
    // delay change also restarts the source clock and empties pin 0 under the running clock
    // thread.
    for (int round = 0; round < 40; ++round) {
        source->CreateAudioConverter();
        source->SetAudioDelayMsec(round);
        if (round % 5 == 0)
            source->CreateVideoBufferConverter(nullptr);
    }
    settings.join();
    // Stopped only after the last change, so the clock thread keeps pulling throughout. It must be
    // joined before Deinit takes the units away.
    stop.store(true);
    clocks.join();

    EXPECT_NE(source->GetAuxiliaryUnit(KTAVSourceAuxiliarySlot::AudioConverter), nullptr);
    source.Deinit();
    EXPECT_EQ(source->GetAuxiliaryUnit(KTAVSourceAuxiliarySlot::AudioConverter), nullptr);
}
