/*
 * Tests the pull sockets that run audio through an AudioUnit, along with the stabilizer, shim and
 * time shifter sockets used around them. The platform calls go to a test implementation that can
 * register gain effects, fail a chosen call, count resets and step an output device by hand.
 * Effect tests pull from a socket and compare the result with the generated source times the gain;
 * output tests step the device and compare what it recorded. The upstream read log shows which
 * frames were asked for, and in what order.
 */
#include <gtest/gtest.h>

#include "platform/audiotoolbox/testing/AudioToolboxTesting.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/adapters/CAudioUnitEffectSocket.h"
#include "portable-core/sockets/adapters/CAudioUnitRawSocket.h"
#include "portable-core/sockets/adapters/CShimSoundPullSocket.h"
#include "portable-core/sockets/adapters/CStabilizerSocket.h"
#include "portable-core/sockets/adapters/CTimeShifterPullSocket.h"
#include "tests/portable-core/sockets/SoundFixtures.h"
#include "tests/portable-core/sockets/adapters/AudioUnitFixtures.h"

using namespace audio_unit_fixtures;
using namespace sound_fixtures;

namespace {

// Reset runs on both sides of a test because the platform state is process-wide: tests here arm
// failures, change the device format and switch to the manual clock.
class AudioUnitSockets : public ::testing::Test {
protected:
    void SetUp() override { AudioToolboxTesting::Reset(); }
    void TearDown() override { AudioToolboxTesting::Reset(); }

    // Asks the unit itself for its input format instead of trusting the socket. If the call fails
    // the zeroed format gives 0, which matches none of the expected counts.
    static UInt32 InputChannelsOf(AudioUnit unit)
    {
        AudioStreamBasicDescription format{};
        UInt32 size = sizeof(format);
        AudioUnitGetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &format, &size);
        return format.mChannelsPerFrame;
    }

    // A ramp that repeats every 500 frames, with the second channel 1.0 higher, so a shifted frame
    // or swapped channels changes the values. The source is float, so values above 1.0 are not
    // clipped.
    CCountedPtr<CGeneratedSoundSource> mSource = MakeSource(
        6, 2, 48000, 20000, [](Int64 frame, int channel) { return 0.001 * static_cast<double>(frame % 500) + channel; });
};

// The unit is held as a function so that it is registered when the test runs, not while the
// parameter table is being built.
struct NegotiationCase {
    const char* name;
    AudioComponent (*unit)();
    int inputChannels;
    int outputChannels;
    int expected;  // 0: construction throws -10868
};

class ChannelNegotiation : public AudioUnitSockets, public ::testing::WithParamInterface<NegotiationCase> {};

TEST_P(ChannelNegotiation, GivesTheUnitTheInputFormatItTakes)
{
    const NegotiationCase& c = GetParam();
    const AudioComponent component = c.unit();
    // Counted after the component has been obtained, so the difference can only come from the
    // socket under test.
    const size_t before = AudioToolboxTesting::GetLiveUnits().size();
    auto source = MakeSource(6, c.inputChannels, 48000, 1000, Constant(0.5));
    Int64 slice = 512;
    if (c.expected == 0) {
        try {
            CAudioUnitRawSocket socket(source, CSoundTraits(6, c.outputChannels, 48000), component, 0, &slice, 1.0f);
            // FAIL leaves the test at once, so a constructor that wrongly succeeds never reaches
            // the count of live units below.
            FAIL() << "constructed";
        } catch (int code) {
            EXPECT_EQ(code, kAudioUnitErr_FormatNotSupported);
        }
        // A constructor that throws gets no destructor call, so it must have disposed of any unit
        // it had already created.
        EXPECT_EQ(AudioToolboxTesting::GetLiveUnits().size(), before);
        return;
    }
    CCountedPtr<CAudioUnitRawSocket> socket(
        new CAudioUnitRawSocket(source, CSoundTraits(6, c.outputChannels, 48000), component, 0, &slice, 1.0f));
    EXPECT_EQ(InputChannelsOf(socket->GetAudioUnit()), static_cast<UInt32>(c.expected));
    EXPECT_STREQ(socket->GetName(), "Test: Gain");
}

// A pair is input and output channels. {-1, -1} takes any count if both sides are equal, so a mono
// source with stereo output needs 2 inputs. {-1, -2} takes any combination, so 1 input stays 1.
// With {1, 1} and {2, 2}, stereo output leads to 2 inputs even from 6 channels, and 4 outputs
// match nothing. With no pairs listed, the input follows the output.
INSTANTIATE_TEST_SUITE_P(
    Pairs, ChannelNegotiation,
    ::testing::Values(NegotiationCase{"MatchedWildcard", MatchedGain, 1, 2, 2},
                      NegotiationCase{"LargestFittingPair", PairsGain, 6, 2, 2},
                      NegotiationCase{"NoPairForOutput", PairsGain, 6, 4, 0},
                      NegotiationCase{"AnyCombination", AnyGain, 1, 2, 1},
                      NegotiationCase{"NoPairsGiven", NoLatencyGain, 1, 2, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioUnitSockets, EffectRendersItsInputAndResetsOnlyOnJumps)
{
    // Passed by address because the constructor writes back the slice it settled on.
    Int64 slice = 4096;
    CCountedPtr<CAudioUnitRawSocket> socket(
        new CAudioUnitRawSocket(mSource, CSoundTraits(6, 2, 48000), AnyGain(), 0, &slice, 1.0f));
    EXPECT_EQ(slice, 1024);  // lowered to the unit's largest slice
    ASSERT_EQ(AudioUnitSetParameter(socket->GetAudioUnit(), 0, kAudioUnitScope_Global, 0, 2.0f, 0), 0);
    // The three reads join up, covering frames 0 to 4499, the last one through kSequential. Each
    // is longer than the 1024-frame slice, so one read takes more than one render.
    for (Int64 at : {Int64{0}, Int64{1500}, kSequential}) {
        ReadResult r = ReadFloat(*socket, at, 1500, 2);
        ASSERT_EQ(r.frames, 1500);
        ASSERT_EQ(r.result, 0);
        const Int64 from = at == kSequential ? 3000 : at;
        for (Int64 i = 0; i < 1500; i += 149)
            for (int c = 0; c < 2; ++c)
                EXPECT_FLOAT_EQ(r.samples[i * 2 + c], 2.0f * static_cast<float>(mSource->SampleAt(from + i, c)));
    }
    // Explicit positions that continue from the previous read are no jump, so the unit keeps its
    // internal state and the sound has no break.
    EXPECT_EQ(AudioToolboxTesting::GetResetCount(socket->GetAudioUnit()), 0);
    // The last read ended at 4500, so 10000 is a jump and costs exactly one reset. Sample index 2
    // is frame 1 of the first channel.
    ReadResult jumped = ReadFloat(*socket, 10000, 100, 2);
    ASSERT_EQ(jumped.frames, 100);
    EXPECT_FLOAT_EQ(jumped.samples[2], 2.0f * static_cast<float>(mSource->SampleAt(10001, 0)));
    EXPECT_EQ(AudioToolboxTesting::GetResetCount(socket->GetAudioUnit()), 1);
}

TEST_F(AudioUnitSockets, AFailingResetEndsTheRead)
{
    Int64 slice = 512;
    CCountedPtr<CAudioUnitRawSocket> socket(
        new CAudioUnitRawSocket(mSource, CSoundTraits(6, 2, 48000), AnyGain(), 0, &slice, 1.0f));
    // Armed after construction so that it hits the reset made by the first read, which starts at
    // 5000 instead of 0.
    AudioToolboxTesting::FailCall(AudioToolboxCall::UnitReset, kAudioUnitErr_Uninitialized,
                                  AudioToolboxTesting::kAnyProperty, 1);
    ReadResult failed = ReadFloat(*socket, 5000, 64, 2);
    EXPECT_EQ(failed.frames, 0);
    EXPECT_EQ(failed.result, kAudioUnitErr_Uninitialized);
    // The same read then succeeds, so a failed reset ends one read without leaving the socket
    // unusable.
    ReadResult retried = ReadFloat(*socket, 5000, 64, 2);
    ASSERT_EQ(retried.frames, 64);
    EXPECT_FLOAT_EQ(retried.samples[0], static_cast<float>(mSource->SampleAt(5000, 0)));
}

// Entries must arrive with the read that covers them and keep positions counted from the start of
// the stream. The second read spans 1024 to 2047, so the tag is reported at 1500, not at 476
// within the buffer.
TEST_F(AudioUnitSockets, CarriesTheInputsItemsToTheOutputTimeline)
{
    mSource->AddTag(100, 1);
    mSource->AddTag(1500, 2);
    Int64 slice = 1024;
    CCountedPtr<CAudioUnitRawSocket> socket(
        new CAudioUnitRawSocket(mSource, CSoundTraits(6, 2, 48000), AnyGain(), 0, &slice, 1.0f));
    ReadResult first = ReadFloat(*socket, 0, 1024, 2);
    ASSERT_EQ(first.entries.GetCount(), 1);
    EXPECT_EQ(first.entries.GetItem(0).mPosition, 100);
    ReadResult second = ReadFloat(*socket, kSequential, 1024, 2);
    ASSERT_EQ(second.entries.GetCount(), 1);
    EXPECT_EQ(second.entries.GetItem(0).mPosition, 1500);
    EXPECT_EQ(second.entries.GetItem(0).mBand, 2);
}

// The factor stretches time: 1000 input frames at 2.0 make 2000. An unknown input length stays
// kSequential and is not multiplied.
TEST_F(AudioUnitSockets, FrameCountFollowsTheFactorAndTheInput)
{
    auto source = MakeSource(6, 2, 48000, 1000, Constant(0.5));
    Int64 slice = 512;
    CCountedPtr<CAudioUnitRawSocket> stretched(
        new CAudioUnitRawSocket(source, CSoundTraits(6, 2, 48000), AnyGain(), 0, &slice, 2.0f));
    EXPECT_EQ(stretched->GetFrameCount(), 2000);
    CCountedPtr<CAudioUnitRawSocket> endless(new CAudioUnitRawSocket(
        MakeSource(6, 2, 48000, 1000, Constant(0.5), false), CSoundTraits(6, 2, 48000), AnyGain(), 0, &slice, 2.0f));
    EXPECT_EQ(endless->GetFrameCount(), kSequential);
}

TEST_F(AudioUnitSockets, InputEndingInsideACallbackLeavesZerosAndBeyondItFails)
{
    // Declared first so that it is destroyed last, after the socket, and lines logged during the
    // socket's teardown still go to it.
    CGlobalLogCapture capture;
    auto source = MakeSource(6, 2, 48000, 1000, Constant(0.5));
    Int64 slice = 1024;
    CCountedPtr<CAudioUnitRawSocket> socket(
        new CAudioUnitRawSocket(source, CSoundTraits(6, 2, 48000), AnyGain(), 0, &slice, 1.0f));
    ReadResult r = ReadFloat(*socket, 0, 1024, 2);
    // The source has 1000 frames but the slice is rendered whole: the last 24 frames are silence
    // and still count as delivered.
    ASSERT_EQ(r.frames, 1024);
    EXPECT_FLOAT_EQ(r.samples[999 * 2], 0.5f);
    EXPECT_FLOAT_EQ(r.samples[1000 * 2], 0.0f);
    EXPECT_FLOAT_EQ(r.samples[1023 * 2 + 1], 0.0f);

    // Here the input has nothing at all to give, so the read reports end of stream with no frames
    // instead of a buffer of silence.
    ReadResult past = ReadFloat(*socket, 2000, 512, 2);
    EXPECT_EQ(past.frames, 0);
    EXPECT_EQ(past.result, kSocketEndOfStream);
    bool logged = false;
    // The origin is searched for the method's name because the string may hold more than that;
    // level and text must match exactly.
    for (const auto& line : capture.Log().Lines())
        logged |= line.text == "Slave AU EOF." && line.level == 4 &&
                  line.origin.find("CAudioUnitRawSocket::DoCallback") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(AudioUnitSockets, ReadsOnlyWithOneToSixtyFourOutputChannels)
{
    AudioToolboxTesting::SetNullDeviceFormat(PlanarStereo());
    // With the manual clock the device renders only when stepped, and this test never steps it.
    AudioToolboxTesting::UseManualClock(true);
    CCountedPtr<CToneSource> tone(new CToneSource(2, 48000, 1000.0, 0.5));
    // The traits give 0 output channels, as the other output unit tests do, and that is what makes
    // the direct read below fail with a parameter error.
    Int64 slice = 512;
    CCountedPtr<CAudioUnitRawSocket> output(
        new CAudioUnitRawSocket(tone, CSoundTraits(6, 0, 48000), HALOutput(), 0, &slice, 1.0f));
    ReadResult r = ReadFloat(*output, 0, 16, 2);
    EXPECT_EQ(r.frames, 0);
    EXPECT_EQ(r.result, kSocketParameterError);
    // An output unit runs on its own thread: its input is not replaced.
    EXPECT_FALSE(output->SetUpstream(CCountedPtr<CSoundPullSocket>(tone.get())));
    EXPECT_FALSE(output->SetUpstream(CCountedPtr<CSoundPullSocket>()));
}

// Sample type 2 is 16-bit. The constructor refuses it with a thrown int; callers wanting 16-bit
// need an adapter after the socket, as the time shifter test shows.
TEST_F(AudioUnitSockets, RefusesOutputThatIsNotFloat)
{
    Int64 slice = 512;
    EXPECT_THROW(CAudioUnitRawSocket(mSource, CSoundTraits(2, 2, 48000), AnyGain(), 0, &slice, 1.0f), int);
}

TEST_F(AudioUnitSockets, FailingPlatformCallsAreThrownWithoutLeavingAUnit)
{
    const size_t before = AudioToolboxTesting::GetLiveUnits().size();
    // Initializing comes after the unit has been created, so this failure checks that a half-built
    // socket disposes of its unit and passes on the platform's own code.
    AudioToolboxTesting::FailCall(AudioToolboxCall::UnitInitialize, -10875);
    Int64 slice = 512;
    try {
        CAudioUnitRawSocket socket(mSource, CSoundTraits(6, 2, 48000), AnyGain(), 0, &slice, 1.0f);
        FAIL() << "constructed";
    } catch (int code) {
        EXPECT_EQ(code, -10875);
    }
    EXPECT_EQ(AudioToolboxTesting::GetLiveUnits().size(), before);
}

TEST_F(AudioUnitSockets, ReplacesTheInputOfAnEffectOnly)
{
    Int64 slice = 512;
    CCountedPtr<CAudioUnitRawSocket> socket(
        new CAudioUnitRawSocket(mSource, CSoundTraits(6, 2, 48000), AnyGain(), 0, &slice, 1.0f));
    // A null input is refused and the old one stays in place.
    EXPECT_FALSE(socket->SetUpstream(CCountedPtr<CSoundPullSocket>()));
    // The new source differs in both sample type and channel count from the one it replaces. Its
    // mono value must reach both output channels, and 0.25 is exact in 16-bit, so no rounding
    // blurs the comparison.
    auto other = MakeSource(2, 1, 48000, 1000, Constant(0.25));
    ASSERT_TRUE(socket->SetUpstream(CCountedPtr<CSoundPullSocket>(other.get())));
    ReadResult r = ReadFloat(*socket, 0, 64, 2);
    ASSERT_EQ(r.frames, 64);
    EXPECT_FLOAT_EQ(r.samples[10 * 2], 0.25f);
    EXPECT_FLOAT_EQ(r.samples[10 * 2 + 1], 0.25f);

    // A socket built with no input cannot be given one later, and with nothing to measure its
    // length is unknown.
    CCountedPtr<CAudioUnitRawSocket> withoutInput(new CAudioUnitRawSocket(
        CCountedPtr<CSoundPullSocket>(), CSoundTraits(6, 2, 48000), AnyGain(), 2, &slice, 1.0f));
    EXPECT_FALSE(withoutInput->SetUpstream(CCountedPtr<CSoundPullSocket>(other.get())));
    EXPECT_EQ(withoutInput->GetFrameCount(), kSequential);
}

TEST_F(AudioUnitSockets, OutputUnitPlaysTheToneAtItsRateFrequencyAndLevel)
{
    CGlobalLogCapture capture;
    // The flow flag belongs to the process, not the socket. Tests that ran earlier may have set
    // it, so the expected number of log lines has to depend on its value at this point.
    const bool flowingBefore = CAudioUnitRawSocket::HasFlowStarted();
    AudioToolboxTesting::SetNullDeviceFormat(PlanarStereo());
    AudioToolboxTesting::SetNullDeviceSliceFrames(480);
    AudioToolboxTesting::UseManualClock(true);
    CCountedPtr<CToneSource> tone(new CToneSource(2, 48000, 1000.0, 0.5));
    {
        // The inner block destroys the output socket before the recording is collected, so the
        // device has finished with it.
        Int64 slice = 512;
        CCountedPtr<CAudioUnitRawSocket> output(
            new CAudioUnitRawSocket(tone, CSoundTraits(6, 0, 48000), HALOutput(), 0, &slice, 1.0f));
        ASSERT_EQ(AudioToolboxTesting::StepSlices(4), 4u);
        // The device skips 512 frames of its sample time: the input goes on
        // where it was.
        ASSERT_TRUE(AudioToolboxTesting::JumpOutputSampleTime(output->GetAudioUnit(), 512));
        ASSERT_EQ(AudioToolboxTesting::StepSlices(6), 6u);
    }
    // Ten slices of 480 stereo frames give 9600 samples. The comparison runs straight through the
    // jump, so a skipped or repeated input frame would show at frame 1920.
    const std::vector<float> played = AudioToolboxTesting::TakeRecordedSamples();
    ASSERT_EQ(played.size(), 10u * 480u * 2u);
    for (size_t frame = 0; frame < played.size() / 2; ++frame) {
        // ASSERT stops at the first wrong frame; otherwise one slip could print thousands of
        // failures.
        ASSERT_FLOAT_EQ(played[frame * 2], tone->SampleAt(static_cast<Int64>(frame))) << frame;
        ASSERT_FLOAT_EQ(played[frame * 2 + 1], tone->SampleAt(static_cast<Int64>(frame))) << frame;
    }
    // Four slices of 480 end at 1920, and the jump of 512 makes the device ask for 2432. It is
    // logged once, so later slices count on from the new position.
    EXPECT_EQ(capture.Log().Count("Unexpected slave AU seek (2432 instead of 1920)."), 1);
    EXPECT_EQ(capture.Log().Count("AudioOut: starting flow."), flowingBefore ? 0 : 1);
    EXPECT_TRUE(CAudioUnitRawSocket::HasFlowStarted());
}

struct StabilizerCase {
    const char* name;
    Int64 preRoll;
    std::vector<std::pair<Int64, Int64>> reads;     // position, frames
    std::vector<std::pair<Int64, Int64>> upstream;  // what the upstream is asked
};

class Stabilizer : public ::testing::TestWithParam<StabilizerCase> {};

TEST_P(Stabilizer, PreRollsOnlyBeforeJumps)
{
    const StabilizerCase& c = GetParam();
    // The highest value is 0.5995, so 16-bit never clips, and neighbouring frames differ by about
    // 16 steps, enough to reveal a shift of one frame.
    auto source = MakeSource(2, 2, 48000, 100000, [](Int64 f, int ch) { return (f % 1000) / 2000.0 + ch * 0.1; });
    CCountedPtr<CStabilizerSocket> stabilizer(new CStabilizerSocket(source, c.preRoll));
    for (const auto& [at, frames] : c.reads) {
        std::vector<int16_t> out(static_cast<size_t>(frames * 2));
        CDataTraits traits = *source;
        CSocketReadRequest read(at, frames, socket_fixtures::FramesAt(out.data(), traits));
        ASSERT_EQ(stabilizer->Read(read), frames);
        const Int64 from = at == kSequential ? 0 : at;
        // SampleAt already includes the 16-bit rounding, so multiplying by 32768 restores the
        // stored integer and an exact comparison is possible.
        EXPECT_EQ(out[2], static_cast<int16_t>(std::lround(source->SampleAt(from + 1, 0) * 32768.0)));
    }
    // Comparing the whole log checks order, position and size together, including that reads which
    // follow on cause no extra upstream traffic.
    EXPECT_EQ(source->mReads, c.upstream);
}

// A jump first reads up to preRoll frames that end where the wanted ones begin: 10000 - 4096 =
// 5904. Near the start there is less to take, so a read at 1000 gets 1000 frames from 0, and one
// at 0 gets none. The pre-roll is one upstream read whether the caller's buffer holds 512 or 8192
// frames.
INSTANTIATE_TEST_SUITE_P(
    Positions, Stabilizer,
    ::testing::Values(
        StabilizerCase{"Sequential", 4096, {{0, 1024}, {1024, 1024}, {2048, 1024}},
                       {{0, 1024}, {1024, 1024}, {2048, 1024}}},
        StabilizerCase{"JumpFarIn", 4096, {{10000, 1024}}, {{5904, 4096}, {10000, 1024}}},
        StabilizerCase{"JumpNearStart", 4096, {{1000, 1024}}, {{0, 1000}, {1000, 1024}}},
        StabilizerCase{"LargeReadUsesItsOwnBuffer", 4096, {{10000, 8192}}, {{5904, 4096}, {10000, 8192}}},
        StabilizerCase{"SmallReadUsesTheDiscardBlock", 4096, {{10000, 512}, {20000, 512}},
                       {{5904, 4096}, {10000, 512}, {15904, 4096}, {20000, 512}}},
        StabilizerCase{"NoPreRoll", 0, {{10000, 64}}, {{10000, 64}}},
        StabilizerCase{"BackToTheStartThenOn", 4096, {{10000, 1024}, {0, 1024}, {1024, 1024}},
                       {{5904, 4096}, {10000, 1024}, {0, 1024}, {1024, 1024}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StabilizerFailure, EndsTheReadWhenThePreRollFails)
{
    CCountedPtr<socket_fixtures::TTestSource<CSoundPullSocket>> source(
        new socket_fixtures::TTestSource<CSoundPullSocket>(100000, true, CSoundTraits(6, 1, 48000)));
    // The scripted error meets the first upstream read, which is the pre-roll.
    source->mScript.push_back({-1, kSocketIOError, false});
    CCountedPtr<CStabilizerSocket> stabilizer(new CStabilizerSocket(source, 256));
    std::vector<float> out(64);
    CSocketReadRequest read(5000, 64, socket_fixtures::FramesAt(out.data(), *source));
    EXPECT_EQ(stabilizer->Read(read), 0);
    EXPECT_EQ(read.mResult, kSocketIOError);
    // Just one call, at 5000 - 256 = 4744: after a failed pre-roll the wanted frames are not
    // requested, and the caller gets the upstream's error.
    ASSERT_EQ(source->mCalls.size(), 1u);
    EXPECT_EQ(source->mCalls[0].position, 5000 - 256);
}

// The bounds and the expected pre-roll are in frames; the multiplier applies to the unit's
// latency.
struct PreRollCase {
    const char* name;
    AudioComponent (*unit)();
    int multiplier;
    Int64 minimum;
    Int64 maximum;
    Int64 expected;
};

class EffectPreRoll : public AudioUnitSockets, public ::testing::WithParamInterface<PreRollCase> {};

TEST_P(EffectPreRoll, CoversTheLatencyWithinItsBounds)
{
    const PreRollCase& c = GetParam();
    CCountedPtr<CAudioUnitEffectSocket> effect(new CAudioUnitEffectSocket(
        mSource, CSoundTraits(6, 2, 48000), c.unit(), 0, c.multiplier, 1.0f, c.minimum, c.maximum, 4096));
    EXPECT_EQ(effect->GetPreRoll(), c.expected);
}

// Latency of 0.01 s at 48000 Hz is 480 frames, doubled 960, within 128 to 2048. No latency is
// raised to the minimum of 128. Multiplier 0 switches pre-roll off, and the minimum does not bring
// it back. When the minimum is above the maximum, as with 4096 and 2048, the maximum decides.
INSTANTIATE_TEST_SUITE_P(Bounds, EffectPreRoll,
                         ::testing::Values(PreRollCase{"TwiceTheLatency", AnyGain, 2, 128, 2048, 960},
                                           PreRollCase{"RaisedToTheMinimum", NoLatencyGain, 2, 128, 2048, 128},
                                           PreRollCase{"NoneForMultiplierZero", AnyGain, 0, 128, 2048, 0},
                                           PreRollCase{"MaximumWins", AnyGain, 2, 4096, 2048, 2048}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioUnitSockets, EffectSocketPreRollsTheUnitAndSetsItsParameters)
{
    CCountedPtr<CAudioUnitEffectSocket> effect(new CAudioUnitEffectSocket(
        mSource, CSoundTraits(6, 2, 48000), AnyGain(), 0, 2, 1.0f, 128, 2048, 4096));
    EXPECT_EQ(effect->GetComponent(), AnyGain());
    EXPECT_STREQ(effect->GetName(), "Test: Gain");
    ASSERT_EQ(effect->SetParameter(0, kAudioUnitScope_Global, 0, 0.5f), 0);
    AudioUnitParameterValue gain = 0;
    ASSERT_EQ(effect->GetParameter(0, kAudioUnitScope_Global, 0, &gain), 0);
    EXPECT_EQ(gain, 0.5f);
    // An unknown parameter number comes back as the platform's error code and is not swallowed.
    EXPECT_EQ(effect->SetParameter(7, kAudioUnitScope_Global, 0, 0.5f), kAudioUnitErr_InvalidParameter);

    ReadResult first = ReadFloat(*effect, 0, 2000, 2);
    ASSERT_EQ(first.frames, 2000);
    EXPECT_EQ(mSource->mReads.front().first, 0);
    // Emptied so that front() below is the first upstream read caused by the jump.
    mSource->mReads.clear();
    ReadResult jumped = ReadFloat(*effect, 10000, 100, 2);
    ASSERT_EQ(jumped.frames, 100);
    ASSERT_FALSE(mSource->mReads.empty());
    // Twice the 480-frame latency is read first, so the unit has settled by frame 10000; those 960
    // frames are not handed to the caller.
    EXPECT_EQ(mSource->mReads.front().first, 10000 - 960);
    EXPECT_FLOAT_EQ(jumped.samples[0], 0.5f * static_cast<float>(mSource->SampleAt(10000, 0)));
    // The read from 0 needs no reset, and the pre-roll and the wanted frames follow each other, so
    // the jump costs one reset, not two.
    EXPECT_EQ(AudioToolboxTesting::GetResetCount(effect->GetAudioUnit()), 1);
}

TEST(ShimSoundPullSocket, TakesTheSourceTraitsOrItsOwn)
{
    auto source = MakeSource(2, 2, 48000, 5000, Constant(0.25));
    // All-zero traits mean that the source's own are taken over, and a length of -1 means its
    // frame count. Two 16-bit channels make the frame size 4.
    CCountedPtr<CShimSoundPullSocket> same(
        new CShimSoundPullSocket(CCountedPtr<CDataPullSocket>(source.get()), -1, CSoundTraits(0, 0, 0)));
    EXPECT_EQ(same->GetSampleType(), 2);
    EXPECT_EQ(same->GetChannelCount(), 2);
    EXPECT_EQ(same->GetSampleRate(), 48000);
    EXPECT_EQ(same->mFrameSize, 4);
    EXPECT_EQ(same->GetFrameCount(), 5000);

    // Traits given explicitly may change the rate, here to 44100, because the frame size still
    // matches the source.
    CCountedPtr<CShimSoundPullSocket> limited(
        new CShimSoundPullSocket(CSoundTraits(2, 2, 44100), CCountedPtr<CDataPullSocket>(source.get()), 1000));
    EXPECT_EQ(limited->GetFrameCount(), 1000);
    std::vector<int16_t> out(200);
    // The given length changes only the reported count: a read at 2000, beyond the 1000 frames,
    // still reaches the source with its position unchanged.
    CSocketReadRequest read(2000, 100, socket_fixtures::FramesAt(out.data(), *limited));
    EXPECT_EQ(limited->Read(read), 100);
    EXPECT_EQ(source->mReads.back(), (std::pair<Int64, Int64>{2000, 100}));
}

TEST(ShimSoundPullSocket, RefusesMismatchedFramesAndNonSoundSourcesWithoutTraits)
{
    auto source = MakeSource(2, 2, 48000, 5000, Constant(0.25));
    try {
        // Stereo float frames take 8 bytes and the source's take 4, so the shim cannot pass
        // buffers through and refuses to be built.
        CShimSoundPullSocket shim(CSoundTraits(6, 2, 48000), CCountedPtr<CDataPullSocket>(source.get()), -1);
        FAIL() << "constructed";
    } catch (int code) {
        EXPECT_EQ(code, kSocketParameterError);
    }
    // A plain data source has no sound traits to take over, so zero traits leave the shim without
    // a format.
    CCountedPtr<socket_fixtures::CTestSource> data(new socket_fixtures::CTestSource(100));
    EXPECT_THROW(CShimSoundPullSocket(CCountedPtr<CDataPullSocket>(data.get()), -1, CSoundTraits(0, 0, 0)), int);
}

TEST(ShimSoundPullSocket, WithoutSourceReadsFail)
{
    auto source = MakeSource(2, 2, 48000, 5000, Constant(0.25));
    CCountedPtr<CShimSoundPullSocket> shim(
        new CShimSoundPullSocket(CCountedPtr<CDataPullSocket>(source.get()), -1, CSoundTraits(0, 0, 0)));
    // Unlike the AudioUnit socket, the shim accepts a null upstream; reads then fail with a state
    // error until it gets another.
    EXPECT_TRUE(shim->SetUpstream(CCountedPtr<CDataPullSocket>()));
    // One float channel is a 4-byte frame, the same size as the shim's two 16-bit channels, so the
    // request fits and the missing source is what fails it.
    ReadResult r = ReadFloat(*shim, 0, 10, 1);
    EXPECT_EQ(r.frames, 0);
    EXPECT_EQ(r.result, kSocketStateError);
    EXPECT_EQ(shim->GetFrameCount(), kSequential);
}

TEST_F(AudioUnitSockets, TimeShifterAtOneLooksNothingUp)
{
    // This failure is a tripwire: a component search by the shifter would use it up, and HALOutput
    // below would then find its unit instead of returning null.
    AudioToolboxTesting::FailCall(AudioToolboxCall::ComponentFindNext, 1, AudioToolboxTesting::kAnyProperty, 1);
    CCountedPtr<CTimeShifterPullSocket> shifter(
        new CTimeShifterPullSocket(CSoundTraits(6, 2, 48000), mSource, 1.0));
    // The armed failure was not used up by a search.
    EXPECT_EQ(HALOutput(), nullptr);
    EXPECT_EQ(shifter->GetSpeed(), 1.0);
    // At speed 1.0 the source's samples come through unchanged.
    ReadResult r = ReadFloat(*shifter, 100, 10, 2);
    ASSERT_EQ(r.frames, 10);
    EXPECT_FLOAT_EQ(r.samples[0], static_cast<float>(mSource->SampleAt(100, 0)));
}

TEST_F(AudioUnitSockets, TimeShifterStretchesThroughTheTimePitchUnitWhenThereIsOne)
{
    const AudioComponentDescription timePitch{kAudioUnitType_FormatConverter, kAudioUnitSubType_TimePitch,
                                              kAudioUnitManufacturer_Apple, 0, 0};
    // A precondition: with a time pitch unit already present, the fallback below would not be
    // exercised.
    ASSERT_EQ(AudioComponentFindNext(nullptr, &timePitch), nullptr);
    CCountedPtr<CTimeShifterPullSocket> fallback(
        new CTimeShifterPullSocket(CSoundTraits(2, 2, 48000), mSource, 2.0));
    // With no unit to stretch with, the requested 2.0 drops to 1.0 and the length stays at 20000
    // frames, while the 16-bit output format is still honoured for a float source.
    EXPECT_EQ(fallback->GetSpeed(), 1.0);
    EXPECT_EQ(fallback->GetFrameCount(), 20000);
    EXPECT_EQ(fallback->GetSampleType(), 2);

    AudioToolboxTesting::GainEffectSettings settings;
    settings.latencySeconds = 0.001;
    AudioToolboxTesting::RegisterGainEffect(timePitch, "Test: Stretch", settings);
    CCountedPtr<CTimeShifterPullSocket> stretched(
        new CTimeShifterPullSocket(CSoundTraits(6, 2, 48000), mSource, 2.0));
    // The unit renders float; a 16-bit shifter reads it through an adapter.
    CCountedPtr<CTimeShifterPullSocket> stretched16(
        new CTimeShifterPullSocket(CSoundTraits(2, 2, 48000), mSource, 2.0));
    // Hidden only after both shifters exist: they hold their units already, so speed, length and
    // reads go on working without another search.
    AudioToolboxTesting::HideRegisteredComponents();
    EXPECT_EQ(stretched16->GetSpeed(), 2.0);
    EXPECT_EQ(stretched16->GetSampleType(), 2);
    EXPECT_EQ(stretched->GetSpeed(), 2.0);
    // The speed value multiplies the duration: 20000 frames at 2.0 become 40000.
    EXPECT_EQ(stretched->GetFrameCount(), 40000);
    // The stand-in applies the rate parameter (1 / factor) as a gain.
    ReadResult r = ReadFloat(*stretched, 0, 10, 2);
    ASSERT_EQ(r.frames, 10);
    // Frame 1 is compared because the first channel is 0 at frame 0, where a gain would not show.
    // Here 0.001 becomes 0.0005.
    EXPECT_FLOAT_EQ(r.samples[2], 0.5f * static_cast<float>(mSource->SampleAt(1, 0)));
    // A later source keeps the speed in effect.
    stretched->SetUpstream(mSource);
    EXPECT_EQ(stretched->GetSpeed(), 1.0);
}

// Building without a source is allowed; the error appears only on reading, and the length is
// reported as unknown.
TEST(TimeShifterPullSocket, WithoutSourceReadsFail)
{
    CCountedPtr<CTimeShifterPullSocket> shifter(
        new CTimeShifterPullSocket(CSoundTraits(6, 2, 48000), CCountedPtr<CSoundPullSocket>(), 1.0));
    ReadResult r = ReadFloat(*shifter, 0, 10, 2);
    EXPECT_EQ(r.frames, 0);
    EXPECT_EQ(r.result, kSocketStateError);
    EXPECT_EQ(shifter->GetFrameCount(), kSequential);
}

}  // namespace
