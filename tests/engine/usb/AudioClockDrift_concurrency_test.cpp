// Sound from a capture device whose clock runs slow or fast against the
// host's, over ten minutes of the manual engine clock: the simulated
// device's isochronous stream, the reader client, the capture source's audio
// ring and, every 20 ms, the processor's request and pull. No block after
// start-up is silence; the drift is absorbed by steps of sound repeated or
// left out, each counted and logged.

#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/queues/KTAVRingBuffer.h"
#include "platform/foundation/testing/NSLogTesting.h"
#include "platform/iokit/IOUSBSimulatedSorrelDevice.h"
#include "platform/iokit/testing/IOUSBSimulatedBusTesting.h"
#include "tests/engine/usb/ManualCaptureRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ManualCapture;

struct DriftResult {
    int64_t blocks = 0;
    int64_t failedPulls = 0;
    int64_t silentBlocks = 0;
    int64_t repeated = 0;
    int64_t dropped = 0;
    std::vector<std::string> log;
};

void CountIfSilent(const KTAVAudioBufferPtr& block, DriftResult& result)
{
    std::shared_ptr<KTAVBufferRAM> ram;
    KTAVMediaBufferReadLock lock(block, &ram);
    ASSERT_TRUE(ram);
    const auto* samples = reinterpret_cast<const float*>(ram->GetData());
    const size_t count = static_cast<size_t>(ram->GetSize()) / sizeof(float);
    if (std::all_of(samples, samples + count, [](float s) { return s == 0.0f; }))
        ++result.silentBlocks;
}

DriftResult RunWithClockOffset(double ppm, int64_t seconds)
{
    NSLogTestingCapture log;
    DriftResult result;
    // The pictures only set the time line here; the sound goes to the ring.
    ManualCapture::Rig rig("drift", ppm, ManualCapture::Rig::Deliver::SoundOnly);
    const auto& source = rig.source;
    const auto& ring = rig.ring;
    if (!ring)
        return result;

    int64_t due = kStart;
    bool started = false;
    const int64_t reads = seconds * 1'000'000 / (kFramesPerRead * 125);
    for (int64_t r = 0; r < reads; ++r) {
        // One read of 160 bus intervals (20 ms), as the multireader makes them.
        rig.Parse(rig.Read());
        // The processor's audio ticks that are due by now.
        const int64_t now = KTAVTimestamp::Now().GetMicroseconds();
        for (; due + kDelayUs <= now; due += kBlockUs) {
            const KTAVTimestamp time(due);
            (void)source->RequestAudioFrame(time, KTAVDuration(kBlockUs), -1);
            KTAVAudioBufferPtr block;
            const KTAVResult pulled = source->PullAudioBuffer(time, &block, KTAVDuration(kBlockUs), -1);
            if (!pulled.Succeeded() || !block) {
                result.failedPulls += started ? 1 : 0;
                continue;
            }
            started = true;
            ++result.blocks;
            CountIfSilent(block, result);
        }
    }
    result.repeated = ring->GetRepeatedBlockCount();
    result.dropped = ring->GetDroppedBlockCount();
    result.log = log.messages();
    return result;
}

class AudioClockDriftTest : public ::testing::TestWithParam<double> {
protected:
    void SetUp() override { IOUSBTestingReset(); }
    void TearDown() override { IOUSBTestingReset(); }
};

TEST_P(AudioClockDriftTest, TenMinutesOfSoundStayWholeAndTheDriftIsAbsorbedByCountedSteps)
{
    const double ppm = GetParam();
    constexpr int64_t kSeconds = 600;
    const DriftResult result = RunWithClockOffset(ppm, kSeconds);
    // Every tick after the first block got sound, and none of it silence.
    EXPECT_EQ(result.failedPulls, 0);
    EXPECT_EQ(result.silentBlocks, 0);
    EXPECT_GT(result.blocks, kSeconds * 1'000'000 / kBlockUs - 100);
    // 1000 ppm over ten minutes is 0.6 s: about 600 steps of 1 ms, each
    // way, less the first seconds the time line takes to see the drift; a
    // true clock needs none.
    const double driftSteps = std::abs(ppm) * 1e-6 * kSeconds * 1e6 / KTAVRingBuffer::kStepUs;
    if (ppm < 0) {
        EXPECT_NEAR(result.repeated, driftSteps, 40);
        EXPECT_EQ(result.dropped, 0);
    } else if (ppm > 0) {
        EXPECT_NEAR(result.dropped, driftSteps, 40);
        EXPECT_EQ(result.repeated, 0);
    } else {
        EXPECT_EQ(result.repeated + result.dropped, 0);
    }
    // Each kind of correction is reported in the log.
    const auto logged = [&result](const char* what) {
        return std::any_of(result.log.begin(), result.log.end(),
                           [what](const std::string& line) { return line.find(what) != std::string::npos; });
    };
    EXPECT_EQ(logged("runs slow"), result.repeated > 0);
    EXPECT_EQ(logged("runs fast"), result.dropped > 0);
}

INSTANTIATE_TEST_SUITE_P(ClockOffsets, AudioClockDriftTest, ::testing::Values(-1000.0, 0.0, 1000.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return info.param < 0 ? std::string("Slow1000ppm")
                                    : info.param > 0 ? std::string("Fast1000ppm")
                                                     : std::string("Exact");
                         });

} // namespace
