// Sound from a capture device whose clock runs slow or fast against the
// host's, over ten minutes of the manual engine clock: the simulated
// device's isochronous stream, the reader client, the capture source's audio
// ring and, every 20 ms, the processor's request and pull. No block after
// start-up is silence; the drift is absorbed by whole blocks repeated or
// dropped, each counted and logged.

#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVFourCC.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/core/testing/KTAVTimestampTesting.h"
#include "engine/manager/KTAVManager.h"
#include "engine/queues/KTAVRingBuffer.h"
#include "engine/units/KTAVUnitOutputPin.h"
#include "engine/usb/KTAVSorrelRTReaderClient.h"
#include "engine/usb/KX200_Parser.h"
#include "engine/usb/chip/KX200_ChipContext.h"
#include "engine/usb/testing/KTAVSorrelRTReaderClientTesting.h"
#include "platform/foundation/testing/NSLogTesting.h"
#include "platform/iokit/IOUSBSimulatedDevice.h"
#include "platform/iokit/IOUSBSimulatedSorrelDevice.h"
#include "platform/iokit/testing/IOUSBSimulatedBusTesting.h"
#include "tests/support/KTAVTestUnits.h"
#include "tests/support/SorrelNullTransport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 180;
constexpr int64_t kBlockUs = 20000;
// The processor's delay for 20 ms blocks at 59.94.
constexpr int64_t kDelayUs = 20000;
constexpr UInt32 kFramesPerRead = 160;
constexpr UInt16 kBytesPerInterval = 0x4000;

// A small 59.94 picture keeps ten minutes of stream quick to make and parse.
IOUSBSimulatedReceiverInput SmallInput()
{
    IOUSBSimulatedReceiverInput input;
    input.activeWidth = kWidth;
    input.activeLines = kHeight;
    input.totalPixels = 500;
    input.totalLines = 200;
    input.pixelClockKHz = 5994;
    return input;
}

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
    constexpr int64_t kStart = 10'000'000;
    KTAVTimestampTesting::SetManualClock(kStart);
    KTAVManager::GetInstance()->CreateMemoryPoolRAM();

    // The device, stepped by hand on the bus.
    IOUSBSimulatedSorrelDevice::Options options;
    options.realTime = false;
    IOUSBSimulatedSorrelDevice device(options);
    device.SetInput(SmallInput());
    device.SetClockOffsetPPM(ppm);
    IOUSBSimulatedTransfers& pipes = device.GetDevice()->GetTransfers();
    pipes.SetAlternate(0, 1);

    // The capture source's pins: video pulled, audio from a ring that
    // absorbs the device's drift.
    auto source = std::make_shared<KTAVTestSource>("drift", 2, 11, 1);
    // As the source factory makes a capture source: the audio pin becomes a ring.
    EXPECT_TRUE(source->CreateOutputPins(KTAVPinQueueModePull).Succeeded());
    source->StoreUnitState(KTAVUnitStatePaused);
    source->LetAudioRingAbsorbClockDrift();
    EXPECT_TRUE(source->SetUnitState(KTAVUnitStateRunning).Succeeded());
    auto ring = std::dynamic_pointer_cast<KTAVRingBuffer>(source->GetOutputPin(1)->GetQueue());
    EXPECT_TRUE(ring);
    if (!ring)
        return result;

    KX200_ChipContext context(std::make_shared<SorrelNullTransport>());
    KX200_ResetParseState(context);
    KTAVSorrelRTReaderClient client(&context, kFramesPerRead * kBytesPerInterval);
    KTAVUSBDeviceInterface::SignalInfo signal;
    signal.mPresent = true;
    signal.mWidth = kWidth;
    signal.mHeight = kHeight;
    signal.mFrameRate = 60000.0 / 1001.0;
    signal.mInterlacedMode = 0;
    client.SetFormat(signal, 48000);
    const KTAVVideoFormat videoFormat(KTAVVideoFormat::MakeSize(kWidth, kHeight), KTAVMakeFourCC("YUY2"), 709,
                                      signal.mFrameRate);
    client.mVideoBufferProvider = [videoFormat] {
        return KTAVVideoBuffer::GetVideoBuffer_RAM("drift", videoFormat, 0, false);
    };
    const KTAVAudioFormat audioFormat(48000, 2, KTAVAudioSampleTypeFloat, 0);
    client.mAudioBufferProvider = [audioFormat](int64_t bytes) {
        return KTAVAudioBuffer::GetAudioBuffer("drift", bytes, audioFormat, nullptr, 0);
    };
    // The pictures only set the time line here; the sound goes to the ring.
    client.mDeliverer = [&source](const KTAVMediaBufferPtr& buffer) {
        if (buffer->GetMediaType() == KTAVMediaTypeAudio)
            source->Emit(1, buffer);
    };

    std::vector<uint8_t> buffer(kFramesPerRead * kBytesPerInterval);
    std::vector<IOUSBIsocFrame> frames(kFramesPerRead);
    std::vector<uint8_t> span;
    int64_t due = kStart;
    bool started = false;
    const int64_t reads = seconds * 1'000'000 / (kFramesPerRead * 125);
    for (int64_t r = 0; r < reads; ++r) {
        // One read of 160 bus intervals (20 ms), as the multireader makes them.
        for (IOUSBIsocFrame& frame : frames)
            frame = IOUSBIsocFrame{0, kBytesPerInterval, 0};
        EXPECT_EQ(pipes.ReadIsochPipeAsync(0, 1, buffer.data(), IOUSBSimulatedTransfers::kAsSoonAsPossible,
                                           kFramesPerRead, frames.data(), [](void*, IOReturn, void*) {}, nullptr),
                  kIOReturnSuccess);
        pipes.AdvanceFrames(kFramesPerRead);
        KTAVTimestampTesting::AdvanceManualClock(kFramesPerRead * 125);
        span.clear();
        for (UInt32 i = 0; i < kFramesPerRead; ++i)
            span.insert(span.end(), buffer.begin() + static_cast<ptrdiff_t>(i) * kBytesPerInterval,
                        buffer.begin() + static_cast<ptrdiff_t>(i) * kBytesPerInterval + frames[i].frActCount);
        if (!span.empty()) {
            int32_t carry = 0;
            client.AddReadData(span.data(), static_cast<int32_t>(span.size()), &carry);
            KTAVSorrelRTReaderClientTesting::DrainParserQueue(client);
        }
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
    source->SetUnitState(KTAVUnitStatePaused);
    source->Deinit();
    KTAVTimestampTesting::UseRealClock();
    return result;
}

class AudioClockDriftTest : public ::testing::TestWithParam<double> {
protected:
    void SetUp() override { IOUSBTestingReset(); }
    void TearDown() override { IOUSBTestingReset(); }
};

TEST_P(AudioClockDriftTest, TenMinutesOfSoundStayWholeAndTheDriftIsAbsorbedByCountedBlocks)
{
    const double ppm = GetParam();
    constexpr int64_t kSeconds = 600;
    const DriftResult result = RunWithClockOffset(ppm, kSeconds);
    // Every tick after the first block got sound, and none of it silence.
    EXPECT_EQ(result.failedPulls, 0);
    EXPECT_EQ(result.silentBlocks, 0);
    EXPECT_GT(result.blocks, kSeconds * 1'000'000 / kBlockUs - 100);
    // 1000 ppm over ten minutes is 0.6 s: about 30 blocks of 20 ms, each
    // way; a true clock needs none.
    const double driftBlocks = std::abs(ppm) * 1e-6 * kSeconds * 1e6 / kBlockUs;
    if (ppm < 0) {
        EXPECT_NEAR(result.repeated, driftBlocks, 4);
        EXPECT_EQ(result.dropped, 0);
    } else if (ppm > 0) {
        EXPECT_NEAR(result.dropped, driftBlocks, 4);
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
