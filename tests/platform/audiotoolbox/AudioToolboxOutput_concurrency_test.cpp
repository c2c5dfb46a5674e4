// The HAL output unit's I/O thread against the null device's clock.

#include "platform/audiotoolbox/AudioComponent.h"
#include "platform/audiotoolbox/AudioUnit.h"
#include "platform/audiotoolbox/testing/AudioToolboxTesting.h"
#include "tests/platform/audiotoolbox/AudioToolboxTestSignal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// Counts the slices it is asked for and answers each with its number.
struct SliceCounter {
    // Guards frames and thread, which the I/O thread writes and the test reads. The status is
    // atomic instead, so a test can change it between slices without the lock.
    std::mutex mutex;
    std::vector<uint32_t> frames;
    std::thread::id thread;
    std::atomic<OSStatus> status{0};

    static OSStatus Render(void* reference, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32 bus,
                           UInt32 count, AudioBufferList* data)
    {
        auto* self = static_cast<SliceCounter*>(reference);
        float value;
        {
            std::lock_guard<std::mutex> lock(self->mutex);
            self->frames.push_back(count);
            self->thread = std::this_thread::get_id();
            // Taken after the push, so numbering starts at 1: the first slice is filled with 0.1,
            // the second with 0.2.
            value = static_cast<float>(self->frames.size()) / 10.0f;
        }
        // Accepts only bus 0 with one interleaved buffer. The slice has been counted by then, even
        // when it is refused.
        if (bus != 0 || data->mNumberBuffers != 1)
            return -1;
        auto* samples = static_cast<float*>(data->mBuffers[0].mData);
        // Two channels side by side: 512 frames are 1024 floats.
        for (uint32_t i = 0; i < count * 2; ++i)
            samples[i] = value;
        return self->status.load();
    }
};

// A HAL output unit, initialized but not started, that renders from mCounter.
class AudioToolboxOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AudioToolboxTesting::Reset();
        // The device now moves only when StepSlices is called, which makes the number of slices
        // exact.
        AudioToolboxTesting::UseManualClock(true);
        mUnit = MakeUnit(kAudioUnitType_Output, kAudioUnitSubType_HALOutput);
        ASSERT_NE(mUnit, nullptr);
        const AURenderCallbackStruct callback{&SliceCounter::Render, &mCounter};
        ASSERT_EQ(AudioUnitSetProperty(mUnit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Global, 0,
                                       &callback, sizeof(callback)),
                  0);
        // The callback is in place before the unit is initialized, so it is there for the first
        // slice.
        ASSERT_EQ(AudioUnitInitialize(mUnit), 0);
    }
    void TearDown() override
    {
        // Disposed of before mCounter is destroyed, since the callback holds a pointer to it.
        AudioComponentInstanceDispose(mUnit);
        AudioToolboxTesting::Reset();
    }

    SliceCounter mCounter;
    AudioUnit mUnit = nullptr;
};

TEST_F(AudioToolboxOutputTest, TheIOThreadRendersOneSlicePerStepAndTheDeviceRecordsIt)
{
    // The unit has not been started, so a step finds nothing to render.
    EXPECT_EQ(AudioToolboxTesting::StepSlices(1), 0u);
    ASSERT_EQ(AudioOutputUnitStart(mUnit), 0);
    ASSERT_EQ(AudioUnitSetParameter(mUnit, kHALOutputParam_Volume, kAudioUnitScope_Global, 0, 0.5f, 0), 0);
    EXPECT_EQ(AudioToolboxTesting::StepSlices(3), 3u);
    {
        std::lock_guard<std::mutex> lock(mCounter.mutex);
        EXPECT_EQ(mCounter.frames, (std::vector<uint32_t>{512, 512, 512}));
        // Rendered on a thread of the unit's own and not inside StepSlices.
        EXPECT_NE(mCounter.thread, std::this_thread::get_id());
    }
    // Taking the samples also empties the recording: the next take holds one slice, not four.
    const std::vector<float> samples = AudioToolboxTesting::TakeRecordedSamples();
    ASSERT_EQ(samples.size(), 3u * 512 * 2);
    // Each slice carries its number, at half volume.
    EXPECT_FLOAT_EQ(samples[0], 0.05f);
    // The first sample of the second slice, at index 1024: 0.2 at half volume. The last one is 0.3
    // halved.
    EXPECT_FLOAT_EQ(samples[512 * 2], 0.1f);
    EXPECT_FLOAT_EQ(samples.back(), 0.15f);

    // A failing render plays silence.
    mCounter.status = -1;
    // Render still writes 0.4 into the buffer before it returns the error, so the zeros below show
    // that the unit drops what a failed call left there.
    EXPECT_EQ(AudioToolboxTesting::StepSlices(1), 1u);
    const std::vector<float> silent = AudioToolboxTesting::TakeRecordedSamples();
    ASSERT_EQ(silent.size(), 512u * 2);
    EXPECT_EQ(silent.front(), 0.0f);

    // After the stop nothing renders.
    ASSERT_EQ(AudioOutputUnitStop(mUnit), 0);
    EXPECT_EQ(AudioToolboxTesting::StepSlices(2), 0u);
    std::lock_guard<std::mutex> lock(mCounter.mutex);
    // Three good slices and the failed one; the two steps after the stop added none.
    EXPECT_EQ(mCounter.frames.size(), 4u);
}

TEST_F(AudioToolboxOutputTest, InRealTimeTheDeviceTakesSlicesAtItsRate)
{
    // Undoes the fixture's choice before the start, so that the device runs by itself.
    AudioToolboxTesting::UseManualClock(false);
    ASSERT_EQ(AudioOutputUnitStart(mUnit), 0);
    // 4800 is no multiple of 512: nine slices give 4608 frames, so the wait ends with the tenth at
    // the earliest.
    ASSERT_TRUE(AudioToolboxTesting::WaitForRecordedFrames(4800));
    // Disposing of a running unit stops it first.
    ASSERT_EQ(AudioComponentInstanceDispose(mUnit), 0);
    // Keeps TearDown from disposing of the unit a second time.
    mUnit = nullptr;
    // Read after the disposal, when the I/O thread has ended and the count no longer moves.
    const uint64_t recorded = AudioToolboxTesting::GetRecordedFrames();
    EXPECT_EQ(recorded % 512, 0u);
    std::lock_guard<std::mutex> lock(mCounter.mutex);
    // Each slice was rendered once and recorded once, with none lost at the stop.
    EXPECT_EQ(mCounter.frames.size(), recorded / 512);
}

} // namespace
