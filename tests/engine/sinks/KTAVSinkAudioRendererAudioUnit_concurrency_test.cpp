// The audio renderer's AudioUnits playing on the output unit's I/O thread,
// stepped by hand on the null device's clock.

#include "engine/core/KTAVConstantsProperties.h"
#include "engine/sinks/KTAVSinkAudioRendererAudioUnit.h"
#include "tests/engine/sinks/KTAVSinksTest.h"
#include "tests/support/KTAVUnitHarness.h"

#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Frames per channel that the output unit asks for in one step; expected sample counts are
// multiples of it.
constexpr uint32_t kSlice = 512;

// Runs a renderer against the null device. Nothing plays by itself: a test delivers blocks, steps
// slices and then takes what was recorded. No AudioUnit exists until the first block arrives,
// because its format decides how the units are set up.
class KTAVSinkAudioRendererPlaybackTest : public KTAVSinksTest {
protected:
    KTAVSinkAudioRendererPlaybackTest() : mRenderer(KTAVSinkCreationDescriptor{5, 0, false, false}) {}

    void SetUp() override
    {
        // The base fixture comes first and goes last, so the renderer is deinitialised while the
        // base set-up still stands.
        KTAVSinksTest::SetUp();
        ASSERT_TRUE(mRenderer.Init().Succeeded());
        ASSERT_TRUE(mRenderer.Run().Succeeded());
    }
    void TearDown() override
    {
        mRenderer.Deinit();
        KTAVSinksTest::TearDown();
    }

    int32_t Deliver(const KTAVMediaBufferPtr& buffer)
    {
        return mRenderer->InputMediaBufferReceived(mRenderer.In(0), 0, buffer).GetCode();
    }
    // Each channel is 0.125 above the one before, so swapped or copied channels are noticed: a
    // value of 0.25 gives 0.25 left and 0.375 right.
    static std::shared_ptr<KTAVAudioBuffer> Constant(const KTAVAudioFormat& format, uint32_t frames, float value)
    {
        return Block(format, frames, [value](uint32_t, uint32_t c) { return value + 0.125f * static_cast<float>(c); });
    }
    AudioUnit Unit(OSType subType)
    {
        const auto units = AudioToolboxTesting::GetLiveUnits(subType);
        // Anything but exactly one live unit gives null, so a leftover unit from an earlier making
        // fails the state checks as surely as a missing one.
        return units.size() == 1 ? units.front() : nullptr;
    }
    AudioToolboxTesting::OutputUnitState Output()
    {
        AudioToolboxTesting::OutputUnitState state;
        // EXPECT is used because ASSERT returns without a value and so cannot stand in a function
        // that returns one.
        EXPECT_TRUE(AudioToolboxTesting::GetOutputUnitState(Unit(kAudioUnitSubType_HALOutput), &state));
        return state;
    }
    AudioToolboxTesting::ConverterState Converter()
    {
        AudioToolboxTesting::ConverterState state;
        EXPECT_TRUE(AudioToolboxTesting::GetConverterState(Unit(kAudioUnitSubType_AUConverter), &state));
        return state;
    }
    // Plays that many slices; the samples of one channel as played.
    std::vector<float> PlayChannel(size_t slices, uint32_t channel = 0)
    {
        AudioToolboxTesting::StepSlices(slices);
        // Taking empties the recording, so each call sees only what was played since the last one.
        const std::vector<float> samples = AudioToolboxTesting::TakeRecordedSamples();
        const uint32_t channels = AudioToolboxTesting::GetNullDeviceFormat().mChannelsPerFrame;
        std::vector<float> out;
        // Recorded samples are interleaved: for stereo, channel 1 is found at 1, 3, 5 and so on.
        for (size_t i = channel; i < samples.size(); i += channels)
            out.push_back(samples[i]);
        return out;
    }
    // Silence is counted as exact zeros, so test signals must hold no zeros of their own for the
    // count to equal the frames played.
    static size_t Sounding(const std::vector<float>& samples)
    {
        size_t count = 0;
        for (float s : samples)
            count += s != 0.0f ? 1 : 0;
        return count;
    }

    // The dot reaches the harness, which drives Init, Run and Pause; the arrow reaches the
    // renderer itself.
    KTAVUnitHarness<KTAVSinkAudioRendererAudioUnit> mRenderer;
};

// The units are built from the first block, kept while the format stays the same, and built again
// when it changes, which discards the audio still waiting in the old format.
TEST_F(KTAVSinkAudioRendererPlaybackTest, TheFirstBufferMakesTheUnitsForItsFormat)
{
    ASSERT_EQ(Deliver(Constant(AudioFormat(44100, 2), 1024, 0.5f)), KTAVResult::Ok);
    ASSERT_EQ(AudioToolboxTesting::GetLiveUnits().size(), 2u);
    const auto output = Output();
    EXPECT_TRUE(output.initialized);
    EXPECT_TRUE(output.running);
    EXPECT_EQ(output.inputEnabled, 0u);
    EXPECT_EQ(output.outputEnabled, 1u);
    EXPECT_EQ(output.currentDevice, 0u);
    EXPECT_EQ(output.volume, 1.0f);
    const auto converter = Converter();
    EXPECT_TRUE(converter.initialized);
    EXPECT_EQ(converter.maximumFramesPerSlice, 1000u);
    EXPECT_EQ(converter.inputFormat.mSampleRate, 44100.0);
    EXPECT_EQ(converter.inputFormat.mFormatFlags, 0x29u);
    // Four bytes per frame despite two channels: each channel has its own buffer, so a frame
    // counts one 32-bit sample.
    EXPECT_EQ(converter.inputFormat.mBytesPerFrame, 4u);
    EXPECT_EQ(converter.inputFormat.mChannelsPerFrame, 2u);
    EXPECT_EQ(converter.inputFormat.mBitsPerChannel, 32u);
    // The converter delivers what the device takes.
    const AudioStreamBasicDescription device = AudioToolboxTesting::GetNullDeviceFormat();
    EXPECT_EQ(converter.outputFormat.mSampleRate, device.mSampleRate);
    EXPECT_EQ(converter.outputFormat.mFormatFlags, device.mFormatFlags);
    EXPECT_EQ(output.inputFormat.mChannelsPerFrame, device.mChannelsPerFrame);

    // Another block of the same format keeps them.
    const AudioUnit before = Unit(kAudioUnitSubType_HALOutput);
    ASSERT_EQ(Deliver(Constant(AudioFormat(44100, 2), 1024, 0.5f)), KTAVResult::Ok);
    // The same handle shows that the unit was kept, not replaced by an equal one.
    EXPECT_EQ(Unit(kAudioUnitSubType_HALOutput), before);

    // One of another format makes them again for it.
    ASSERT_EQ(Deliver(Constant(AudioFormat(48000, 1, false, KTAVAudioSampleTypeInt16), 1024, 0.5f)), KTAVResult::Ok);
    ASSERT_EQ(AudioToolboxTesting::GetLiveUnits().size(), 2u);
    const auto remade = Converter();
    EXPECT_EQ(remade.inputFormat.mSampleRate, 48000.0);
    EXPECT_EQ(remade.inputFormat.mChannelsPerFrame, 1u);
    EXPECT_EQ(remade.inputFormat.mFormatFlags, 0x0Cu);
    EXPECT_EQ(remade.inputFormat.mBytesPerFrame, 2u);
    // Only the new block plays: its 1024 frames, duplicated to both sides.
    const std::vector<float> left = PlayChannel(4, 0);
    // Four slices hold 2048 frames, so leftovers of the two earlier blocks would raise the count
    // above 1024.
    EXPECT_EQ(Sounding(left), 1024u);
    EXPECT_NEAR(left[0], 0.5f, 1e-3);
}

// The limit is four times the buffer size of 1000 frames, or 16000 bytes of float samples in the
// first buffer. It is tested before a block is added, so the block that crosses it is still taken
// whole. A planar block adds 4096 bytes there, so three leave 12288 and a fourth fits; an
// interleaved one adds 8192, so the second reaches 16384.
TEST_F(KTAVSinkAudioRendererPlaybackTest, ABacklogOfFourBufferSizesDropsWholeBlocks)
{
    const struct {
        bool planar;
        // Blocks of 1024 stereo float frames taken before the first is dropped.
        uint32_t taken;
    } cases[] = {
        // Planar: channel 0 holds 4 x 1000 frames once four blocks wait.
        {true, 4},
        // Interleaved: both channels in bip buffer 0, 16000 bytes after two.
        {false, 2},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.planar ? "planar" : "interleaved");
        // Dropped blocks still report Ok, so the sender cannot see the loss from the result.
        for (uint32_t i = 0; i < 6; ++i)
            ASSERT_EQ(Deliver(Constant(AudioFormat(48000, 2, test.planar), 1024, 0.25f)), KTAVResult::Ok);
        // 14 slices are 7168 frames, more than the 6144 delivered, so any block wrongly kept would
        // be heard.
        const std::vector<float> played = PlayChannel(14);
        EXPECT_EQ(Sounding(played), test.taken * 1024);
        // Pausing disposes of the units and the backlog with them.
        ASSERT_TRUE(mRenderer.Pause().Succeeded());
        EXPECT_TRUE(AudioToolboxTesting::GetLiveUnits().empty());
        ASSERT_TRUE(mRenderer.Run().Succeeded());
    }
}

TEST_F(KTAVSinkAudioRendererPlaybackTest, AnUnderrunPlaysSilenceOnEveryChannelAndConsumesNothing)
{
    // 1000 frames: one slice of 512, then 488 wait, too few for the next.
    ASSERT_EQ(Deliver(Constant(AudioFormat(48000, 2), 1000, 0.25f)), KTAVResult::Ok);
    const std::vector<float> left = PlayChannel(2, 0);
    ASSERT_EQ(left.size(), 2u * kSlice);
    // The second slice is wholly silent: the 488 waiting frames are neither played in part nor
    // thrown away.
    EXPECT_EQ(Sounding(left), kSlice);
    EXPECT_EQ(left[kSlice - 1], 0.25f);
    EXPECT_EQ(left[kSlice], 0.0f);
    // Another 24 frames make up a slice of what waited.
    ASSERT_EQ(Deliver(Constant(AudioFormat(48000, 2), 24, 0.5f)), KTAVResult::Ok);
    AudioToolboxTesting::StepSlices(1);
    const std::vector<float> samples = AudioToolboxTesting::TakeRecordedSamples();
    ASSERT_EQ(samples.size(), 2u * kSlice);
    // The slice starts with the 488 frames held back, followed by the 24 new ones. Frame n has its
    // left sample at 2 * n and its right one after it, so index 2 * 488 is the first new frame.
    EXPECT_EQ(samples[0], 0.25f);
    EXPECT_EQ(samples[1], 0.375f);
    EXPECT_EQ(samples[2 * 488], 0.5f);
    EXPECT_EQ(samples[2 * 488 + 1], 0.625f);
}

// Runs at the source rate and at 44100, where the converter must resample. Without conversion the
// tone would sound at 918.75 Hz there.
TEST_F(KTAVSinkAudioRendererPlaybackTest, AToneInBlocksOf960FramesReachesTheDeviceAtItsRate)
{
    for (const double deviceRate : {48000.0, 44100.0}) {
        SCOPED_TRACE(deviceRate);
        // Pausing disposes of the units; the next ones are made for the device format set here.
        mRenderer.Pause();
        AudioToolboxTesting::SetNullDeviceFormat(AudioStreamBasicDescription{
            deviceRate, kAudioFormatLinearPCM, kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked, 8, 1, 8, 2, 32, 0});
        // Drops what the previous rate recorded, so the counts below cover only this run.
        AudioToolboxTesting::TakeRecordedSamples();
        mRenderer.Run();
        // Two seconds of a 1 kHz tone at half scale, kept ahead of the device
        // and under the backlog limit.
        uint64_t pushed = 0;
        uint64_t slices = 0;
        // The phase continues from the frames already pushed, held by reference, so no jump at a
        // block border adds a false crossing.
        const auto tone = [&pushed](uint32_t frame, uint32_t) {
            return static_cast<float>(0.5 * std::sin(2 * kPi * 1000.0 * static_cast<double>(pushed + frame) / 48000.0));
        };
        while (pushed < 96000) {
            // Played frames are turned into source frames: at 44100 a slice of 512 uses about 557
            // of them.
            const double consumed = static_cast<double>(slices * kSlice) * 48000.0 / deviceRate;
            // By this count at most 2960 frames wait after a push, below the limit of 4000, and at
            // least 2000 wait before a step, well over one slice. So neither drops nor underruns
            // disturb the tone.
            if (static_cast<double>(pushed) - consumed < 2000) {
                ASSERT_EQ(Deliver(Block(AudioFormat(48000, 2), 960, tone)), KTAVResult::Ok);
                pushed += 960;
                continue;
            }
            AudioToolboxTesting::StepSlices(1);
            ++slices;
        }
        const std::vector<float> samples = AudioToolboxTesting::TakeRecordedSamples();
        ASSERT_EQ(samples.size(), slices * kSlice * 2);
        // Zero crossings upwards, and the level, over the whole played span.
        size_t crossings = 0;
        double power = 0;
        float peak = 0;
        const size_t frames = samples.size() / 2;
        for (size_t i = 1; i < frames; ++i) {
            // A step from below zero to zero or above happens once per period, so the count over
            // the played seconds is the frequency.
            crossings += samples[2 * (i - 1)] < 0 && samples[2 * i] >= 0 ? 1 : 0;
            power += double(samples[2 * i]) * samples[2 * i];
            peak = std::max(peak, std::abs(samples[2 * i]));
            EXPECT_EQ(samples[2 * i], samples[2 * i + 1]) << i;
        }
        const double seconds = static_cast<double>(frames) / deviceRate;
        EXPECT_NEAR(crossings / seconds, 1000.0, 2.0);
        // A sine at 0.5 has a root mean square of about 0.354; gaps of silence would pull it down
        // even if the peak stayed right.
        EXPECT_NEAR(std::sqrt(power / static_cast<double>(frames)), 0.5 / std::sqrt(2.0), 0.005);
        EXPECT_NEAR(peak, 0.5f, 0.01f);
    }
}

TEST_F(KTAVSinkAudioRendererPlaybackTest, VolumeMuteAndDeviceReachPlayingUnitsAtOnce)
{
    CoreAudioSimulatedDeviceProfile speaker;
    speaker.id = 77;
    speaker.uid = "speaker";
    speaker.name = "Speaker";
    speaker.outputStreams = 1;
    CoreAudioTestingAddDevice(speaker);
    // Set before any unit exists, so the value must be stored and applied when the first block
    // makes the units.
    mRenderer->SetDoubleProperty(kKTAVPropAudioVolume, 0.5);
    ASSERT_EQ(Deliver(Constant(AudioFormat(48000, 2), 2048, 0.5f)), KTAVResult::Ok);
    EXPECT_EQ(Output().volume, 0.5f);
    EXPECT_NEAR(PlayChannel(1)[0], 0.25f, 1e-6);

    // Muting puts the unit's volume at 0 but keeps the stored 0.5, which returns when the mute is
    // lifted.
    mRenderer->SetBoolProperty(kKTAVPropAudioMute, true);
    EXPECT_EQ(Output().volume, 0.0f);
    EXPECT_EQ(Sounding(PlayChannel(1)), 0u);
    mRenderer->SetBoolProperty(kKTAVPropAudioMute, false);
    EXPECT_EQ(Output().volume, 0.5f);
    mRenderer->SetDoubleProperty(kKTAVPropAudioVolume, 1.0);
    EXPECT_EQ(Output().volume, 1.0f);

    // The path is the device's number as text, not its uid.
    mRenderer->SetStringProperty(kKTAVPropDevicePath, "77");
    EXPECT_EQ(Output().currentDevice, 77u);
    for (const char* path : {"0", "", "speaker 12"}) {
        mRenderer->SetStringProperty(kKTAVPropDevicePath, path);
        // None of these paths names a usable device number, so the playing unit stays on 77.
        EXPECT_EQ(Output().currentDevice, 77u) << path;
    }
    mRenderer->SetIntProperty(kKTAVPropAudioBufferSizeFrames, 600);
    EXPECT_EQ(Converter().maximumFramesPerSlice, 600u);
    // A size of 0 is ignored and the 600 set before stays.
    mRenderer->SetIntProperty(kKTAVPropAudioBufferSizeFrames, 0);
    EXPECT_EQ(Converter().maximumFramesPerSlice, 600u);

    // New units take the stored device, volume and mute.
    mRenderer->SetStringProperty(kKTAVPropDevicePath, "77");
    mRenderer->SetBoolProperty(kKTAVPropAudioMute, true);
    ASSERT_TRUE(mRenderer.Pause().Succeeded());
    ASSERT_TRUE(mRenderer.Run().Succeeded());
    ASSERT_EQ(Deliver(Constant(AudioFormat(48000, 2), 1024, 0.5f)), KTAVResult::Ok);
    EXPECT_EQ(Output().currentDevice, 77u);
    // The stored volume is 1.0 by now, yet the mute wins on the new unit as well.
    EXPECT_EQ(Output().volume, 0.0f);
    EXPECT_EQ(Converter().maximumFramesPerSlice, 600u);
}

// Making the units takes many calls, and each row fails one of them. Whatever was already made
// must be disposed of, so that the next block starts from nothing.
TEST_F(KTAVSinkAudioRendererPlaybackTest, AFailedMakingLeavesNothingAndTheNextBufferTriesAgain)
{
    const struct {
        const char* name;
        AudioToolboxCall call;
        UInt32 property;
    } failures[] = {
        {"find", AudioToolboxCall::ComponentFindNext, AudioToolboxTesting::kAnyProperty},
        {"instance", AudioToolboxCall::ComponentInstanceNew, AudioToolboxTesting::kAnyProperty},
        {"enable I/O", AudioToolboxCall::UnitSetProperty, kAudioOutputUnitProperty_EnableIO},
        {"render callback", AudioToolboxCall::UnitSetProperty, kAudioUnitProperty_SetRenderCallback},
        {"stream format", AudioToolboxCall::UnitSetProperty, kAudioUnitProperty_StreamFormat},
        {"device format", AudioToolboxCall::UnitGetProperty, kAudioUnitProperty_StreamFormat},
        {"slice size", AudioToolboxCall::UnitSetProperty, kAudioUnitProperty_MaximumFramesPerSlice},
        {"volume", AudioToolboxCall::UnitSetParameter, kHALOutputParam_Volume},
        {"initialise", AudioToolboxCall::UnitInitialize, AudioToolboxTesting::kAnyProperty},
        {"start", AudioToolboxCall::OutputUnitStart, AudioToolboxTesting::kAnyProperty},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.name);
        // The failure is used up by the first delivery, which lets the second one succeed without
        // any reset.
        AudioToolboxTesting::FailCall(failure.call, -1, failure.property, 1);
        EXPECT_EQ(Deliver(Constant(AudioFormat(48000, 2), 1024, 0.5f)), KTAVResult::ErrInvalidState);
        EXPECT_TRUE(AudioToolboxTesting::GetLiveUnits().empty());
        ASSERT_EQ(Deliver(Constant(AudioFormat(48000, 2), 1024, 0.5f)), KTAVResult::Ok);
        EXPECT_EQ(AudioToolboxTesting::GetLiveUnits().size(), 2u);
        EXPECT_EQ(Sounding(PlayChannel(2)), 1024u);
        // Ends the round with no units, so the next row's delivery has to make them again and
        // meets its failure.
        ASSERT_TRUE(mRenderer.Pause().Succeeded());
        ASSERT_TRUE(mRenderer.Run().Succeeded());
    }
    // A device the hardware does not have cannot be chosen.
    mRenderer->SetStringProperty(kKTAVPropDevicePath, "99");
    EXPECT_EQ(Deliver(Constant(AudioFormat(48000, 2), 1024, 0.5f)), KTAVResult::ErrInvalidState);
    EXPECT_TRUE(AudioToolboxTesting::GetLiveUnits().empty());
}

} // namespace
