// The video decoder base: its input bookkeeping, its output rules and its
// rate monitor, driven through a decoder that hands every accepted buffer
// on as a picture with the same serial and time stamp.

#include "engine/codecs/KTAVVideoDecoder.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "tests/engine/codecs/CTestEncoderDataFolder.h"
#include "tests/engine/codecs/CTestVideoToolbox.h"
#include "tests/support/KTAVTestMediaBuffer.h"
#include "tests/support/KTAVTestReceiver.h"
#include "tests/support/KTAVTestSourceUnits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

using namespace CTestVideoToolbox;

// Drives the decoder base without a real codec: the subclass lets the base judge each input and,
// if it is accepted, writes one numbered picture to output pin 0. The fixture connects that pin to
// a recording receiver and sets the unit running, so a test feeds inputs and compares the
// delivered serials with the decoder's counters. The rate monitor is tested alone with hand-made
// samples, then once inside the decoder, where its verdict has to change what is delivered.
class KTAVTestVideoDecoder : public KTAVVideoDecoder {
public:
    explicit KTAVTestVideoDecoder(const KTAVFilterCreationDescriptor& descriptor) : KTAVVideoDecoder(descriptor) {}
    // Tests may call Deinit themselves, so the check keeps this from running it on a decoder that
    // is no longer initialised.
    ~KTAVTestVideoDecoder() override
    {
        if (IsInitialized())
            KTAVVideoDecoder::Deinit();
    }

    KTAVResult Init() override
    {
        // A successful Init leaves the unit paused, which is why callers still have to set it
        // running before they feed it. A failed one leaves the state untouched.
        const KTAVResult result = KTAVVideoDecoder::Init();
        if (result.Succeeded())
            StoreUnitState(KTAVUnitStatePaused);
        return result;
    }
    KTAVResult InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin> pin, int pinIndex,
                                        KTAVMediaBufferPtr buffer) override
    {
        // Refused input returns before the serial advances. OkNoDataChanged counts as success, so
        // a picture that is later held back still uses up a number, and gaps in the delivered
        // serials show what was dropped.
        const KTAVResult result = KTAVVideoDecoder::InputMediaBufferReceived(pin, pinIndex, buffer);
        if (!result.Succeeded())
            return result;
        // The caller gets the result of the input, not of this write, so a test that wants to know
        // how the output side answered reads lastOutput.
        lastOutput = WriteBufferToOutputPin(0, KTAVTestMediaBuffer::Make(++serial, buffer->GetTimestamp().GetMicroseconds()));
        return result;
    }
    // Records the argument in place of flushing, so the tests can check what the base passes on.
    void Flush(bool deliver) override { flushes.push_back(deliver); }
    using KTAVVideoDecoder::SetRateMonitor;

    // Incremented before use, so the first picture is 1. Init does not set it back.
    int64_t serial = 0;
    KTAVResult lastOutput = KTAVResult::Ok;
    std::vector<bool> flushes;
};

// A monitor on a clock the test steps.
class KTAVSteppedRateMonitor : public KTAVVideoDecoderRateMonitor {
public:
    std::atomic<int64_t> now{0};

protected:
    KTAVTimestamp Now() const override { return KTAVTimestamp(now.load()); }
};

class KTAVVideoDecoderTest : public KTAVManagerUnitsTest {
protected:
    void SetUp() override
    {
        // Init has to come first because it leaves the unit paused. The output is connected before
        // the unit runs, so the first picture already has a receiver.
        KTAVManagerUnitsTest::SetUp();
        ASSERT_TRUE(decoder->Init().Succeeded());
        ASSERT_TRUE(decoder->ConnectOutputPin(0, output).Succeeded());
        ASSERT_TRUE(decoder->SetUnitState(KTAVUnitStateRunning).Succeeded());
    }
    void TearDown() override
    {
        // Also runs after tests that have already called Deinit, so a second Deinit has to be
        // harmless.
        decoder->Deinit();
        KTAVManagerUnitsTest::TearDown();
    }

    // The payload is the same for both kinds of picture; the keyFrame flag alone makes the
    // difference. The time stamp stays 0 unless a test passes one.
    KTAVResult Feed(bool keyFrame, int64_t timestamp = 0)
    {
        return decoder->InputMediaBufferReceived(
            nullptr, 0, MakeCompressed({0, 0, 0, 1, 0x65}, KTAVMakeFourCC("H264"), 64, 36, 60.0, timestamp, 16683, keyFrame, 0));
    }

    CTestEncoderDataFolder data;
    std::shared_ptr<KTAVTestVideoDecoder> decoder =
        std::make_shared<KTAVTestVideoDecoder>(KTAVFilterCreationDescriptor{13, false});
    std::shared_ptr<KTAVTestReceiver> output = std::make_shared<KTAVTestReceiver>("decoder output");
};

TEST_F(KTAVVideoDecoderTest, NothingLeavesBeforeAKeyFrameCameIn)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Feed(false).GetCode(), KTAVResult::OkNoDataChanged);
    EXPECT_EQ(decoder->lastOutput.GetCode(), KTAVResult::OkNoDataChanged);
    EXPECT_EQ(output->Count(), 0u);
    // The counter follows accepted input, not output: three pictures are counted although none was
    // delivered.
    EXPECT_EQ(decoder->GetIntProperty(kKTAVPropDecodedFrames), 3);
    EXPECT_EQ(decoder->GetIntProperty(kKTAVPropDecodedIFrames), 0);
    Feed(true);
    EXPECT_EQ(output->Count(), 1u);
    EXPECT_EQ(decoder->GetIntProperty(kKTAVPropDecodedIFrames), 1);
}

TEST_F(KTAVVideoDecoderTest, IgnoredPicturesAreDroppedUncounted)
{
    // The key frame is itself among the three ignored pictures, yet it still opens the output: the
    // fourth picture, no key frame, is delivered. The property counts down from 3 to 0 as pictures
    // are dropped.
    decoder->SetIntProperty(kKTAVPropDecodedFramesToIgnore, 3);
    Feed(true);
    Feed(false);
    Feed(false);
    EXPECT_EQ(decoder->GetIntProperty(kKTAVPropDecodedFrames), 0);
    EXPECT_EQ(output->Count(), 0u);
    Feed(false);
    EXPECT_EQ(decoder->GetIntProperty(kKTAVPropDecodedFrames), 1);
    EXPECT_EQ(decoder->GetIntProperty(kKTAVPropDecodedFramesToIgnore), 0);
    EXPECT_EQ(output->Serials(), (std::vector<int64_t>{4}));
}

TEST_F(KTAVVideoDecoderTest, SkippingLetsTheOddPicturesThrough)
{
    decoder->SetBoolProperty(kKTAVPropSkipFramesDecoder, true);
    Feed(true);
    for (int i = 0; i < 5; ++i)
        Feed(false);
    // Serials 1 to 6 went in and the even ones were dropped, but all six count as decoded.
    EXPECT_EQ(output->Serials(), (std::vector<int64_t>{1, 3, 5}));
    EXPECT_EQ(decoder->GetIntProperty(kKTAVPropDecodedFrames), 6);
}

TEST_F(KTAVVideoDecoderTest, InputIsRefusedUnlessRunningAndCompressed)
{
    ASSERT_TRUE(decoder->SetUnitState(KTAVUnitStatePaused).Succeeded());
    EXPECT_EQ(Feed(true).GetCode(), KTAVResult::ErrInvalidState);
    ASSERT_TRUE(decoder->SetUnitState(KTAVUnitStateRunning).Succeeded());
    EXPECT_EQ(decoder->InputMediaBufferReceived(nullptr, 0, nullptr).GetCode(), KTAVResult::ErrNullPointer);
    // Marked as a key frame, so the I-frame count of 0 below proves that a refused buffer is
    // turned away before it is counted. It gets the same code as a null buffer.
    auto raw = KTAVTestMediaBuffer::Make(1);
    raw->SetKeyFrame(true);
    EXPECT_EQ(decoder->InputMediaBufferReceived(nullptr, 0, raw).GetCode(), KTAVResult::ErrNullPointer);
    EXPECT_EQ(decoder->GetIntProperty(kKTAVPropDecodedIFrames), 0);
    decoder->Deinit();
    EXPECT_EQ(Feed(true).GetCode(), KTAVResult::ErrNotInitialized);
    // A picture handed over after Deinit is dropped.
    EXPECT_EQ(decoder->WriteBufferToOutputPin(0, KTAVTestMediaBuffer::Make(9)).GetCode(), KTAVResult::OkNoDataChanged);
}

TEST_F(KTAVVideoDecoderTest, PropertiesAndFlushCommand)
{
    EXPECT_EQ(decoder->GetIntProperty(kKTAVPropGPUID), -1);
    EXPECT_EQ(decoder->GetIntProperty(kKTAVPropDecoderDelayMaxMs), -1);
    EXPECT_EQ(decoder->GetIntProperty(kKTAVPropDecoderDelayAvgMs), -1);
    EXPECT_EQ(decoder->GetFriendlyName(), "KTAVVideoDecoder");
    EXPECT_EQ(decoder->GetOutputFourCC(), KTAVMakeFourCC("BGRA"));
    decoder->SetBoolProperty("Deliver Immediately", true);
    EXPECT_TRUE(decoder->GetBoolProperty("Deliver Immediately"));
    // The command's value is not the deliver argument: setting it to true still flushes with
    // false, even with "Deliver Immediately" on. DoFlush passes its own argument through, hence
    // two false entries.
    decoder->SetBoolProperty(kKTAVCmdFlush, true);
    decoder->DoFlush(false);
    EXPECT_EQ(decoder->flushes, (std::vector<bool>{false, false}));
}

TEST_F(KTAVVideoDecoderTest, InitResetsTheCountsAndKeepsTheRest)
{
    decoder->SetBoolProperty(kKTAVPropSkipFramesDecoder, true);
    Feed(true);
    Feed(false);
    // Passing through Deinit and Init clears both counters but keeps the skip setting.
    decoder->Deinit();
    ASSERT_TRUE(decoder->Init().Succeeded());
    EXPECT_EQ(decoder->GetIntProperty(kKTAVPropDecodedFrames), 0);
    EXPECT_EQ(decoder->GetIntProperty(kKTAVPropDecodedIFrames), 0);
    EXPECT_TRUE(decoder->GetBoolProperty(kKTAVPropSkipFramesDecoder));
}

TEST(KTAVVideoDecoderRateMonitorTest, FallingBehindNeedsFiveSamplesAboveFortyFive)
{
    struct Case {
        double input;
        double output;
        int samples;
        bool lagging;
    };
    // The gap alone does not decide: 60 in and 50 out lags after five samples, while 60 in and 10
    // out does not. Four samples are too few even for the lagging pair.
    for (const Case& c : {Case{60, 50, 5, true}, Case{60, 50, 4, false}, Case{60, 55, 5, false},
                          Case{40, 10.5, 5, false}, Case{60, 10, 5, false}, Case{10, 5, 5, false}}) {
        SCOPED_TRACE(testing::Message() << c.input << " " << c.output << " " << c.samples);
        KTAVVideoDecoderRateMonitor monitor;
        for (int i = 0; i < c.samples; ++i)
            monitor.AddSample(c.input, c.output);
        EXPECT_EQ(monitor.IsLagging(), c.lagging);
    }
    // Only the last five samples count.
    KTAVVideoDecoderRateMonitor monitor;
    for (int i = 0; i < 5; ++i)
        monitor.AddSample(60, 50);
    // The first five samples alone would report lagging, as the first case above shows. Five newer
    // ones push them out of the window.
    for (int i = 0; i < 5; ++i)
        monitor.AddSample(60, 59);
    EXPECT_FALSE(monitor.IsLagging());
}

TEST(KTAVVideoDecoderRateMonitorTest, SamplesAtMostOncePerSecond)
{
    KTAVSteppedRateMonitor monitor;
    // Without an input pin nothing is sampled; the clock decides when a
    // sample is due at all.
    monitor.Update(nullptr);
    monitor.now = 500000;
    monitor.Update(nullptr);
    // This is 1000001 microseconds after the previous call, just over a second.
    monitor.now = 1500001;
    monitor.Update(nullptr);
    EXPECT_FALSE(monitor.IsLagging());
}

TEST_F(KTAVVideoDecoderTest, LaggingMonitorSwitchesSkippingOn)
{
    auto monitor = std::make_unique<KTAVVideoDecoderRateMonitor>();
    // Filled before it is handed over, so the monitor already reports lagging when the decoder
    // first consults it.
    for (int i = 0; i < 5; ++i)
        monitor->AddSample(60, 50);
    decoder->SetRateMonitor(std::move(monitor));
    Feed(true);
    // The monitor is consulted once 4 ms have passed since the first input.
    const KTAVTimestamp first = KTAVTimestamp::Now();
    // The start is taken after Feed has returned, so waiting for more than 5 ms is sure to pass
    // the 4 ms limit counted from the input.
    while ((KTAVTimestamp::Now() - first).GetMicroseconds() <= 5000) {
    }
    Feed(false);
    EXPECT_TRUE(decoder->GetBoolProperty(kKTAVPropSkipFramesDecoder));
    // Picture 2 is the one that triggers the switch and is already dropped by it, being even.
    EXPECT_EQ(output->Serials(), (std::vector<int64_t>{1}));
}

} // namespace
