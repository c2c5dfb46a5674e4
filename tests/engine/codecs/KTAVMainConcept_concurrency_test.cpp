// The codec library units while their input workers run: property changes
// and flushes from another thread lose no buffer and race with nothing.

#include "engine/codecs/KTAVAudioDecoderAAC_MainConcept.h"
#include "engine/codecs/KTAVAudioEncoderAacMainConcept.h"
#include "engine/codecs/KTAVVideoDecoderH264_MainConcept.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "tests/engine/codecs/CTestMainConcept.h"
#include "tests/support/KTAVTestReceiver.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

using namespace CTestMainConcept;

// Blocking input pins: a full queue makes the writer wait instead of
// evicting a buffer.
constexpr int kBuffers = 60;
// Changes outnumber the 60 buffers, so several can fall between two buffers.
constexpr int kChanges = 200;

// Each test hands Run a unit, a maker of numbered buffers and a change to repeat from a second
// thread. Run then balances the books: pictures or frames delivered plus those discarded must
// equal the buffers written.
class KTAVMainConceptConcurrencyTest : public MainConceptTest {
protected:
    // Every buffer gives one output, except those a flush discarded.
    template <class Unit>
    void Run(const std::shared_ptr<Unit>& unit, const std::function<KTAVMediaBufferPtr(int)>& make,
             const std::function<void(int)>& change, const std::function<int()>& discarded = [] { return 0; })
    {
        ASSERT_TRUE(unit->Init().Succeeded());
        ASSERT_TRUE(unit->ConnectOutputPin(0, output).Succeeded());
        ASSERT_TRUE(unit->SetUnitState(KTAVUnitStateRunning).Succeeded());
        // The changes run here while the test's own thread writes, so both meet the unit's input
        // worker.
        std::thread changer([&] {
            for (int i = 0; i < kChanges; ++i)
                change(i);
        });
        // Writes buffers 0 to 58 and keeps number 59 back until the changes are over.
        for (int i = 0; i + 1 < kBuffers; ++i)
            ASSERT_TRUE(unit->WriteBufferToInputPin(0, make(i)).Succeeded());
        // Joining before the last write means that no flush can come after that buffer and swallow
        // it, which would leave the wait below without an end.
        changer.join();
        // Nothing discards the last buffer's output; once it is out the worker
        // has been through them all.
        ASSERT_TRUE(unit->WriteBufferToInputPin(0, make(kBuffers - 1)).Succeeded());
        const int64_t last = make(kBuffers - 1)->GetTimestamp().GetMicroseconds();
        // The wait is by time stamp, not by count, because a flush may have discarded an unknown
        // number of outputs. Each round waits for one delivery more than it has just seen.
        for (;;) {
            const auto deliveries = output->Deliveries();
            if (!deliveries.empty() && deliveries.back().buffer->GetTimestamp().GetMicroseconds() >= last)
                break;
            ASSERT_TRUE(output->WaitFor(deliveries.size() + 1));
        }
        // The unit is ended before the count is taken, so the total is final.
        unit->Deinit();
        EXPECT_EQ(output->Count() + static_cast<size_t>(discarded()), static_cast<size_t>(kBuffers));
    }

    std::shared_ptr<KTAVTestReceiver> output = std::make_shared<KTAVTestReceiver>("unit output");
};

TEST_F(KTAVMainConceptConcurrencyTest, EncoderConfigurationChangesWhileAudioFlows)
{
    MCTesting::AacEncoderScript script;
    // With no frames held back in the encoder, each buffer's output appears and the default of
    // zero discarded is right.
    script.heldFrames = 0;
    MCTesting::SetAacEncoderScript(script);
    auto encoder = std::make_shared<KTAVAudioEncoderAacMainConcept>(KTAVFilterCreationDescriptor{7, true});
    // 2048 samples in two channels are 1024 per channel, which at 48000 Hz last 21333
    // microseconds, the step of the time stamps.
    Run(
        encoder, [](int i) { return Pcm(std::vector<int16_t>(2048), 48000, 2, i * 21333); },
        [&](int i) {
            // The bit rate cycles through 96000, 128000, 160000 and 192000 while the sample rate
            // stays that of the input.
            encoder->SetJsonProperty(kKTAVPropAudioEncoderConfiguration,
                                     "{\"Bit rate (bps)\":" + std::to_string(96000 + 32000 * (i % 4)) +
                                         ",\"Sample rate (Hz)\":48000}");
            encoder->GetJsonProperty(kKTAVPropAudioEncoderConfiguration);
            encoder->SetIntProperty(kKTAVPropMaxAllowedTimestampGapMs, 20 + i % 3);
        });
}

TEST_F(KTAVMainConceptConcurrencyTest, VideoDecoderFlushesWhilePicturesFlow)
{
    auto decoder = std::make_shared<KTAVVideoDecoderH264_MainConcept>(KTAVFilterCreationDescriptor{13, true});
    // A flush can drop pictures here, so the library log's abandoned count is added to the
    // deliveries.
    Run(
        decoder, [](int i) { return Compressed(Bytes(64, 0x11), i * 16683, true); },
        [&](int) {
            decoder->SetBoolProperty(kKTAVCmdFlush, true);
            decoder->GetIntProperty(kKTAVPropDecodedFrames);
        },
        [] { return MCTesting::GetH264Log().abandoned; });
}

TEST_F(KTAVMainConceptConcurrencyTest, AudioDecoderReopensWhileFramesFlow)
{
    const Bytes adts = {0xFF, 0xF1, 0x50, 0x80, 0x01, 0x7F, 0xFC, 0x21, 0x00, 0x49, 0x90, 0x02};
    auto decoder = std::make_shared<KTAVAudioDecoderAAC_MainConcept>(KTAVFilterCreationDescriptor{21, true});
    Run(
        decoder, [&](int i) { return Compressed(adts, i * 21333); },
        [&](int i) {
            // Even rounds ask for 6 channels and odd ones for 2, so the value differs from the
            // last one every time. No discarded count is passed: all 60 outputs must appear
            // despite the flushes.
            decoder->SetIntProperty("Max Output Channels", i % 2 == 0 ? 6 : 2);
            decoder->SetBoolProperty(kKTAVCmdFlush, true);
        });
}

} // namespace
