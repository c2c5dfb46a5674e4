/*
 * Exercises the audio unit calls against test doubles: finding and creating components, converting
 * and resampling audio, setting properties, and refusing bad requests. In the conversion tests a
 * TestSignalSource computes samples from a function, the unit pulls them through its render
 * callback, and the test reads the result out of a TestBufferList to compare it with the same
 * function. Formats, slice limit and callback have to be in place before a unit is initialised,
 * and initialising comes before rendering. Simulated units, injected failures and simulated
 * devices are state shared between tests, so the fixture clears them around each one.
 */
#include "platform/audiotoolbox/AudioComponent.h"
#include "platform/audiotoolbox/AudioUnit.h"
#include "platform/audiotoolbox/testing/AudioToolboxTesting.h"
#include "platform/coreaudio/testing/CoreAudioHALTesting.h"
#include "tests/platform/audiotoolbox/AudioToolboxTestSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Cleans up at both ends, so a test that stops half way leaves nothing for the next one. TearDown
// disposes of units first and only then resets the unit and hardware layers.
class AudioToolboxTest : public ::testing::Test {
protected:
    void SetUp() override { AudioToolboxTesting::Reset(); }
    void TearDown() override
    {
        // A failed ASSERT returns from the test body before its own dispose call, so units can
        // still be live here.
        for (AudioUnit unit : AudioToolboxTesting::GetLiveUnits())
            AudioComponentInstanceDispose(unit);
        AudioToolboxTesting::Reset();
        CoreAudioTestingReset();
    }

    // A converter from input to output, fed by source, initialised.
    AudioUnit MakeConverter(const AudioStreamBasicDescription& input, const AudioStreamBasicDescription& output,
                            TestSignalSource& source, UInt32 maximumFrames = 4096)
    {
        // The checks in this helper are EXPECT, not ASSERT: a fatal gtest assertion returns
        // without a value, which does not compile in a function that returns an AudioUnit.
        AudioUnit unit = MakeUnit(kAudioUnitType_FormatConverter, kAudioUnitSubType_AUConverter);
        EXPECT_NE(unit, nullptr);
        // The source has to produce exactly the format the unit is told to expect on its input
        // side. The callback works on the caller's source object, whose nextFrame advances with
        // rendering, so the source must live as long as the unit renders.
        source.format = input;
        const AURenderCallbackStruct callback = source.Callback();
        EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &input,
                                       sizeof(input)),
                  0);
        EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &output,
                                       sizeof(output)),
                  0);
        // Sets the largest slice one render call may ask for. The tests stay below the default of
        // 4096, except where a limit of 256 is passed to provoke a refusal.
        EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0,
                                       &maximumFrames, sizeof(maximumFrames)),
                  0);
        EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Global, 0,
                                       &callback, sizeof(callback)),
                  0);
        // Comes last because an initialised unit refuses a new stream format with
        // kAudioUnitErr_Initialized.
        EXPECT_EQ(AudioUnitInitialize(unit), 0);
        return unit;
    }
};

TEST_F(AudioToolboxTest, FindsTheOutputUnitAndTheConverterOnly)
{
    // The last two fields are the flags and their mask. With a mask of 0 the flags take no part in
    // the match, so the 2 does not keep the unit from being found.
    const AudioComponentDescription output{kAudioUnitType_Output, kAudioUnitSubType_HALOutput,
                                           kAudioUnitManufacturer_Apple, 2, 0};
    const AudioComponentDescription converter{kAudioUnitType_FormatConverter, kAudioUnitSubType_AUConverter,
                                              kAudioUnitManufacturer_Apple, 0, 0};
    const AudioComponentDescription mixer{CoreAudioFourCC("aumx"), CoreAudioFourCC("mcmx"),
                                          kAudioUnitManufacturer_Apple, 0, 0};
    // A null first argument starts the search at the beginning. Passing a found component
    // continues after it, which is how the test below shows that there is just one match.
    AudioComponent outputComponent = AudioComponentFindNext(nullptr, &output);
    AudioComponent converterComponent = AudioComponentFindNext(nullptr, &converter);
    ASSERT_NE(outputComponent, nullptr);
    ASSERT_NE(converterComponent, nullptr);
    EXPECT_NE(outputComponent, converterComponent);
    EXPECT_EQ(AudioComponentFindNext(outputComponent, &output), nullptr);
    EXPECT_EQ(AudioComponentFindNext(nullptr, &mixer), nullptr);

    // The final 1 limits the failure to one call: the next search finds nothing, and the one after
    // it returns the same component as before.
    AudioToolboxTesting::FailCall(AudioToolboxCall::ComponentFindNext, -1, AudioToolboxTesting::kAnyProperty, 1);
    EXPECT_EQ(AudioComponentFindNext(nullptr, &output), nullptr);
    EXPECT_EQ(AudioComponentFindNext(nullptr, &output), outputComponent);

    AudioToolboxTesting::FailCall(AudioToolboxCall::ComponentInstanceNew, -2005, AudioToolboxTesting::kAnyProperty, 1);
    // Starts as a non-null junk pointer, so the null check below proves that the failed call
    // cleared it. Starting from nullptr would prove nothing.
    AudioUnit unit = reinterpret_cast<AudioUnit>(&unit);
    EXPECT_EQ(AudioComponentInstanceNew(outputComponent, &unit), -2005);
    EXPECT_EQ(unit, nullptr);
    EXPECT_TRUE(AudioToolboxTesting::GetLiveUnits().empty());

    // The same component works once the single failure is used up. The live list then follows the
    // unit: one entry after creation, none after disposal.
    ASSERT_EQ(AudioComponentInstanceNew(outputComponent, &unit), 0);
    EXPECT_EQ(AudioToolboxTesting::GetLiveUnits(kAudioUnitSubType_HALOutput).size(), 1u);
    EXPECT_EQ(AudioComponentInstanceDispose(unit), 0);
    EXPECT_TRUE(AudioToolboxTesting::GetLiveUnits().empty());
    // A disposed unit is refused.
    EXPECT_EQ(AudioUnitInitialize(unit), kAudio_ParamError);
}

// One row of the conversion table. The expected function is a plain pointer, so the lambdas in the
// table must not capture anything.
struct ConversionCase {
    std::string name;
    AudioStreamBasicDescription input;
    AudioStreamBasicDescription output;
    // The expected output sample for an input signal value per channel.
    float (*expected)(uint64_t frame, uint32_t channel);
    // Largest allowed difference per sample. Cases with 16-bit samples get 1/16000, about two
    // steps of 1/32768, to leave room for rounding; pure float cases get 1e-6.
    float tolerance;
};

float Signal(uint64_t frame, uint32_t channel)
{
    // The channel number shifts the phase by one radian, so swapped or duplicated channels show
    // up. At frame 0, channel 0 is 0 and channel 1 is 0.5 * sin(1), about 0.421. The factor 0.5
    // keeps the signal well inside full scale.
    return static_cast<float>(std::sin(0.01 * static_cast<double>(frame) + channel)) * 0.5f;
}

TEST_F(AudioToolboxTest, ConverterChangesSampleTypeLayoutAndChannels)
{
    // Channel rules covered here: mono is copied to both outputs, stereo to mono is the average
    // (frame 0 gives (0 + 0.421) / 2, about 0.210), a surplus third input channel is dropped, and
    // a third output channel without input is silent.
    const ConversionCase cases[] = {
        {"planar float to interleaved float", PCMFormat(48000, 2, true, true), PCMFormat(48000, 2, true, false),
         [](uint64_t f, uint32_t c) { return Signal(f, c); }, 1e-6f},
        {"interleaved 16-bit to interleaved float", PCMFormat(48000, 2, false, false, 16),
         PCMFormat(48000, 2, true, false), [](uint64_t f, uint32_t c) { return Signal(f, c); }, 1.0f / 16000},
        {"float to planar 16-bit", PCMFormat(48000, 2, true, false), PCMFormat(48000, 2, false, true, 16),
         [](uint64_t f, uint32_t c) { return Signal(f, c); }, 1.0f / 16000},
        {"mono to stereo", PCMFormat(48000, 1, true, true), PCMFormat(48000, 2, true, false),
         [](uint64_t f, uint32_t) { return Signal(f, 0); }, 1e-6f},
        {"stereo to mono", PCMFormat(48000, 2, true, false), PCMFormat(48000, 1, true, false),
         [](uint64_t f, uint32_t) { return (Signal(f, 0) + Signal(f, 1)) / 2; }, 1e-6f},
        {"three channels to two", PCMFormat(48000, 3, true, true), PCMFormat(48000, 2, true, false),
         [](uint64_t f, uint32_t c) { return Signal(f, c); }, 1e-6f},
        {"two channels to three", PCMFormat(48000, 2, true, true), PCMFormat(48000, 3, true, true),
         [](uint64_t f, uint32_t c) { return c < 2 ? Signal(f, c) : 0.0f; }, 1e-6f},
    };
    for (const ConversionCase& test : cases) {
        SCOPED_TRACE(test.name);
        TestSignalSource source;
        source.signal = Signal;
        AudioUnit unit = MakeConverter(test.input, test.output, source);
        constexpr uint32_t kFrames = 300;
        uint64_t rendered = 0;
        // Several slices show that the converter carries on where it stopped: the slices start at
        // frames 0, 300 and 600, and a restart at 0 would fail in the second one.
        for (int slice = 0; slice < 3; ++slice) {
            TestBufferList out(test.output, kFrames);
            ASSERT_EQ(AudioUnitRender(unit, nullptr, nullptr, 0, kFrames, out.List()), 0);
            // ASSERT ends the test at the first wrong sample, which avoids hundreds of messages
            // for one fault. The trace names the case, and the message adds frame and channel.
            for (uint32_t f = 0; f < kFrames; ++f)
                for (uint32_t c = 0; c < test.output.mChannelsPerFrame; ++c)
                    ASSERT_NEAR(TestBufferList::Read(*out.List(), test.output, f, c), test.expected(rendered + f, c),
                                test.tolerance)
                        << "frame " << rendered + f << " channel " << c;
            rendered += kFrames;
        }
        // Equal rates ask for exactly the frames rendered.
        EXPECT_EQ(source.nextFrame, rendered);
        AudioComponentInstanceDispose(unit);
    }
}

TEST_F(AudioToolboxTest, ConverterResamplesByLinearInterpolation)
{
    struct RateCase {
        double in;
        double out;
    };
    // Covers a rate going up, a rate going down and an exact 2 to 1 ratio. From 44100 to 48000,
    // each output frame moves 0.91875 input frames ahead, so most output samples fall between two
    // input samples.
    for (const RateCase rates : {RateCase{44100, 48000}, RateCase{48000, 44100}, RateCase{96000, 48000}}) {
        SCOPED_TRACE(std::to_string(rates.in) + " to " + std::to_string(rates.out));
        TestSignalSource source;
        const double inRate = rates.in;
        // A 1 kHz sine in terms of the input rate. The rate is captured by value because the
        // source calls this function later, during rendering.
        source.signal = [inRate](uint64_t frame, uint32_t) {
            return static_cast<float>(0.5 * std::sin(2 * kPi * 1000.0 * static_cast<double>(frame) / inRate));
        };
        const AudioStreamBasicDescription output = PCMFormat(rates.out, 1, true, false);
        AudioUnit unit = MakeConverter(PCMFormat(rates.in, 1, true, true), output, source);
        // One second of output, counted in frames, which lets the consumed input be compared
        // directly with the input rate below.
        const auto total = static_cast<uint32_t>(rates.out);
        std::vector<float> played;
        for (uint32_t done = 0; done < total; done += 512) {
            // The last slice is shorter, since neither total is a multiple of 512: 48000 is 93
            // slices and 384 frames, 44100 is 86 slices and 68 frames.
            const uint32_t frames = std::min<uint32_t>(512, total - done);
            TestBufferList out(output, frames);
            ASSERT_EQ(AudioUnitRender(unit, nullptr, nullptr, 0, frames, out.List()), 0);
            for (uint32_t f = 0; f < frames; ++f)
                played.push_back(TestBufferList::Read(*out.List(), output, f, 0));
        }
        // One second out takes one second in.
        EXPECT_NEAR(static_cast<double>(source.nextFrame), rates.in, 3.0);
        // Each output frame is the input sine at its own time.
        double worst = 0;
        // The index in played is the output frame number, so i / rates.out is its time in seconds.
        // A shift by one frame at 48000 would already give an error of about 0.065, above the
        // limit of 0.02, while interpolating at 44100 accounts for only about 0.0013.
        for (size_t i = 0; i < played.size(); ++i) {
            const double wanted = 0.5 * std::sin(2 * kPi * 1000.0 * static_cast<double>(i) / rates.out);
            worst = std::max(worst, std::abs(played[i] - wanted));
        }
        // Linear interpolation of a 1 kHz sine sampled at 44.1 kHz or more.
        EXPECT_LT(worst, 0.02);
        AudioComponentInstanceDispose(unit);
    }
}

TEST_F(AudioToolboxTest, ConverterRefusesWhatItCannotRender)
{
    AudioUnit unit = MakeUnit(kAudioUnitType_FormatConverter, kAudioUnitSubType_AUConverter);
    ASSERT_NE(unit, nullptr);
    const AudioStreamBasicDescription good = PCMFormat(48000, 2, true, false);
    TestBufferList out(good, 64);
    // Nothing has initialised this unit yet, and that is reported before the missing callback,
    // which the same call meets further down.
    EXPECT_EQ(AudioUnitRender(unit, nullptr, nullptr, 0, 64, out.List()), kAudioUnitErr_Uninitialized);

    // Each bad format departs from a usable one in a single respect: byte order, sample width,
    // channel count, or a frame size that does not fit its channels. Two interleaved 32-bit floats
    // need 8 bytes per frame, not 4.
    AudioStreamBasicDescription bigEndian = good;
    bigEndian.mFormatFlags |= kAudioFormatFlagIsBigEndian;
    AudioStreamBasicDescription twentyFour = PCMFormat(48000, 2, false, false, 24);
    AudioStreamBasicDescription noChannels = PCMFormat(48000, 0, true, true);
    AudioStreamBasicDescription wrongBytes = good;
    wrongBytes.mBytesPerFrame = 4;
    for (const AudioStreamBasicDescription& bad : {bigEndian, twentyFour, noChannels, wrongBytes})
        EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &bad,
                                       sizeof(bad)),
                  kAudioUnitErr_FormatNotSupported);

    // Initialised without a render callback: nothing to pull from.
    ASSERT_EQ(AudioUnitInitialize(unit), 0);
    // Initialising twice is an error, not a silent success, and from here on the stream format is
    // locked, even for a valid one.
    EXPECT_EQ(AudioUnitInitialize(unit), kAudioUnitErr_Initialized);
    EXPECT_EQ(AudioUnitRender(unit, nullptr, nullptr, 0, 64, out.List()), kAudioUnitErr_NoConnection);
    EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &good,
                                   sizeof(good)),
              kAudioUnitErr_Initialized);
    // The variable is reused for the next unit, so the first one is disposed of while its handle
    // is still known.
    AudioComponentInstanceDispose(unit);

    // More frames than a slice may have; a failing callback passes its
    // status on and leaves silence.
    TestSignalSource source;
    source.signal = [](uint64_t, uint32_t) { return 0.25f; };
    unit = MakeConverter(good, good, source, 256);
    // Holds 512 frames, so the refusal of 257 can only come from the slice limit of 256 and not
    // from a lack of room.
    TestBufferList big(good, 512);
    EXPECT_EQ(AudioUnitRender(unit, nullptr, nullptr, 0, 257, big.List()), kAudioUnitErr_TooManyFramesToProcess);
    source.status = -42;
    TestBufferList filled(good, 256);
    // Fills channel 0 with ones first. The zero read back afterwards therefore comes from the
    // failed render clearing the buffer, not from how the buffer started.
    for (uint32_t f = 0; f < 256; ++f)
        TestBufferList::Write(*filled.List(), good, f, 0, 1.0f);
    EXPECT_EQ(AudioUnitRender(unit, nullptr, nullptr, 0, 256, filled.List()), -42);
    EXPECT_EQ(TestBufferList::Read(*filled.List(), good, 0, 0), 0.0f);
    // A list too small for the frames asked for.
    source.status = 0;
    // 128 frames are within the slice limit, so it is the 64-frame list that causes the error. The
    // temporary list lives until the end of the whole statement, long enough for the render call.
    EXPECT_EQ(AudioUnitRender(unit, nullptr, nullptr, 0, 128, TestBufferList(good, 64).List()), kAudio_ParamError);
}

TEST_F(AudioToolboxTest, OutputUnitPropertiesAndItsDevice)
{
    // This test follows one unit through its properties, so later steps build on earlier ones:
    // input switched off here is read back from the unit's state near the end.
    AudioUnit unit = MakeUnit(kAudioUnitType_Output, kAudioUnitSubType_HALOutput);
    ASSERT_NE(unit, nullptr);
    const UInt32 off = 0;
    // Input belongs to element 1 of this unit. The same request for element 0 is refused.
    ASSERT_EQ(AudioUnitSetProperty(unit, kAudioOutputUnitProperty_EnableIO, kAudioUnitScope_Input, 1, &off,
                                   sizeof(off)),
              0);
    EXPECT_EQ(AudioUnitSetProperty(unit, kAudioOutputUnitProperty_EnableIO, kAudioUnitScope_Input, 0, &off,
                                   sizeof(off)),
              kAudioUnitErr_InvalidElement);

    // The device side is the null device's format, which the input side
    // must match.
    AudioStreamBasicDescription deviceFormat{};
    // Goes in as the room available at deviceFormat, so it must be set before the call.
    UInt32 size = sizeof(deviceFormat);
    ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &deviceFormat,
                                   &size),
              0);
    EXPECT_EQ(deviceFormat.mSampleRate, 48000.0);
    EXPECT_EQ(deviceFormat.mChannelsPerFrame, 2u);
    EXPECT_EQ(deviceFormat.mFormatFlags, kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked);
    EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &deviceFormat,
                                   sizeof(deviceFormat)),
              kAudioUnitErr_PropertyNotWritable);
    // A rate of 44100 against the device's 48000 is accepted when set. The mismatch is only
    // reported when the unit is initialised, and until that succeeds the unit cannot be started.
    const AudioStreamBasicDescription other = PCMFormat(44100, 2, true, false);
    ASSERT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &other,
                                   sizeof(other)),
              0);
    EXPECT_EQ(AudioOutputUnitStart(unit), kAudioUnitErr_Uninitialized);
    EXPECT_EQ(AudioUnitInitialize(unit), kAudioUnitErr_FormatNotSupported);

    // Only devices of the hardware layer can be chosen; 0 is the null device.
    AudioDeviceID device = 77;
    EXPECT_EQ(AudioUnitSetProperty(unit, kAudioOutputUnitProperty_CurrentDevice, kAudioUnitScope_Global, 0, &device,
                                   sizeof(device)),
              kAudioHardwareBadDeviceError);
    // Uses the ID that was just refused, so adding the device is the only difference between the
    // two attempts to select it.
    CoreAudioSimulatedDeviceProfile speaker;
    speaker.id = 77;
    speaker.uid = "speaker";
    speaker.name = "Speaker";
    speaker.outputStreams = 1;
    CoreAudioTestingAddDevice(speaker);
    EXPECT_EQ(AudioUnitSetProperty(unit, kAudioOutputUnitProperty_CurrentDevice, kAudioUnitScope_Global, 0, &device,
                                   sizeof(device)),
              0);
    AudioToolboxTesting::OutputUnitState state;
    // The output flag was not touched by this test, so the 1 read below is the unit's own default,
    // while the 0 for input comes from the property set at the start.
    ASSERT_TRUE(AudioToolboxTesting::GetOutputUnitState(unit, &state));
    EXPECT_EQ(state.currentDevice, 77u);
    EXPECT_EQ(state.inputEnabled, 0u);
    EXPECT_EQ(state.outputEnabled, 1u);

    // The volume parameter, 0 to 1.
    EXPECT_EQ(AudioUnitSetParameter(unit, kHALOutputParam_Volume, kAudioUnitScope_Global, 0, 0.25f, 0), 0);
    EXPECT_EQ(AudioUnitSetParameter(unit, kHALOutputParam_Volume, kAudioUnitScope_Global, 0, 1.5f, 0),
              kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(AudioUnitSetParameter(unit, kHALOutputParam_Volume, kAudioUnitScope_Output, 0, 0.5f, 0),
              kAudioUnitErr_InvalidScope);
    // Starts at 0, so the 0.25 must come from the unit. It also shows that the two refused calls
    // left the value alone. The exact comparison works because 0.25 has an exact float
    // representation.
    AudioUnitParameterValue volume = 0;
    EXPECT_EQ(AudioUnitGetParameter(unit, kHALOutputParam_Volume, kAudioUnitScope_Global, 0, &volume), 0);
    EXPECT_EQ(volume, 0.25f);
}

TEST_F(AudioToolboxTest, InjectedFailuresHitTheirCallAndPropertyOnly)
{
    AudioUnit unit = MakeUnit(kAudioUnitType_FormatConverter, kAudioUnitSubType_AUConverter);
    ASSERT_NE(unit, nullptr);
    // Bound to one property and one call. The stream format call that follows succeeds and does
    // not use up the failure, which then hits the first attempt at the slice limit; the second
    // attempt goes through.
    AudioToolboxTesting::FailCall(AudioToolboxCall::UnitSetProperty, -7777, kAudioUnitProperty_MaximumFramesPerSlice,
                                  1);
    const UInt32 frames = 512;
    const AudioStreamBasicDescription format = PCMFormat(48000, 2, true, false);
    EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &format,
                                   sizeof(format)),
              0);
    EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &frames,
                                   sizeof(frames)),
              -7777);
    EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &frames,
                                   sizeof(frames)),
              0);

    // Without a count the failure repeats on each call until Reset. The unit itself survives that
    // reset, as the last call initialises it.
    AudioToolboxTesting::FailCall(AudioToolboxCall::UnitInitialize, -10875);
    EXPECT_EQ(AudioUnitInitialize(unit), -10875);
    EXPECT_EQ(AudioUnitInitialize(unit), -10875);
    AudioToolboxTesting::Reset();
    EXPECT_EQ(AudioUnitInitialize(unit), 0);
}

} // namespace
