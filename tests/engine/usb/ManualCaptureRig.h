#pragma once

// A capture device on the manual engine clock: the simulated device's
// isochronous stream of a small 59.94 picture with 48 kHz sound, read 20 ms
// at a time as the multireader reads it, and parsed by the reader client
// into the pins of a capture source (pictures pulled, sound through a ring
// that absorbs the device's drift), as the source factory makes them.

#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVFourCC.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/core/testing/KTAVTimestampTesting.h"
#include "engine/manager/KTAVManager.h"
#include "engine/queues/KTAVRingBuffer.h"
#include "engine/units/KTAVUnitOutputPin.h"
#include "engine/usb/KTAVSorrelRTReaderClient.h"
#include "engine/usb/KX200_Parser.h"
#include "engine/usb/chip/KX200_ChipContext.h"
#include "engine/usb/testing/KTAVSorrelRTReaderClientTesting.h"
#include "platform/iokit/IOUSBSimulatedDevice.h"
#include "platform/iokit/IOUSBSimulatedSorrelDevice.h"
#include "tests/support/KTAVTestUnits.h"
#include "tests/support/SorrelNullTransport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ManualCapture {

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 180;
constexpr int64_t kBlockUs = 20000;
// The processor's delay for 20 ms blocks at 59.94.
constexpr int64_t kDelayUs = 20000;
constexpr UInt32 kFramesPerRead = 160;
constexpr UInt16 kBytesPerInterval = 0x4000;
constexpr int64_t kStart = 10'000'000;

// A small 59.94 picture keeps minutes of stream quick to make and parse.
inline IOUSBSimulatedReceiverInput SmallInput()
{
    IOUSBSimulatedReceiverInput input;
    input.activeWidth = kWidth;
    input.activeLines = kHeight;
    input.totalPixels = 500;
    input.totalLines = 200;
    input.pixelClockKHz = 5994;
    return input;
}

// The manual clock at kStart and the RAM pool, before the device is made.
struct ManualClock {
    ManualClock()
    {
        KTAVTimestampTesting::SetManualClock(kStart);
        KTAVManager::GetInstance()->CreateMemoryPoolRAM();
    }
};

class Rig {
public:
    enum class Deliver { PicturesAndSound, SoundOnly };

    Rig(const std::string& name, double ppm, Deliver deliver)
        : device(DeviceOptions()), pipes(device.GetDevice()->GetTransfers()),
          source(std::make_shared<KTAVTestSource>(name, 2, 11, 1)), context(std::make_shared<SorrelNullTransport>())
    {
        device.SetInput(SmallInput());
        device.SetClockOffsetPPM(ppm);
        pipes.SetAlternate(0, 1);

        EXPECT_TRUE(source->CreateOutputPins(KTAVPinQueueModePull).Succeeded());
        source->StoreUnitState(KTAVUnitStatePaused);
        source->LetAudioRingAbsorbClockDrift();
        EXPECT_TRUE(source->SetUnitState(KTAVUnitStateRunning).Succeeded());
        ring = std::dynamic_pointer_cast<KTAVRingBuffer>(source->GetOutputPin(1)->GetQueue());
        EXPECT_TRUE(ring);

        KX200_ResetParseState(context);
        client = std::make_unique<KTAVSorrelRTReaderClient>(&context, kFramesPerRead * kBytesPerInterval);
        KTAVUSBDeviceInterface::SignalInfo signal;
        signal.mPresent = true;
        signal.mWidth = kWidth;
        signal.mHeight = kHeight;
        signal.mFrameRate = 60000.0 / 1001.0;
        signal.mInterlacedMode = 0;
        client->SetFormat(signal, 48000);
        const KTAVVideoFormat videoFormat(KTAVVideoFormat::MakeSize(kWidth, kHeight), KTAVMakeFourCC("YUY2"), 709,
                                          signal.mFrameRate);
        client->mVideoBufferProvider = [name, videoFormat] {
            return KTAVVideoBuffer::GetVideoBuffer_RAM(name, videoFormat, 0, false);
        };
        const KTAVAudioFormat audioFormat(48000, 2, KTAVAudioSampleTypeFloat, 0);
        client->mAudioBufferProvider = [name, audioFormat](int64_t bytes) {
            return KTAVAudioBuffer::GetAudioBuffer(name, bytes, audioFormat, nullptr, 0);
        };
        auto* target = source.get();
        if (deliver == Deliver::SoundOnly) {
            // The pictures only set the time line; the sound goes to the ring.
            client->mDeliverer = [target](const KTAVMediaBufferPtr& buffer) {
                if (buffer->GetMediaType() == KTAVMediaTypeAudio)
                    target->Emit(1, buffer);
            };
        } else {
            client->mDeliverer = [this, target](const KTAVMediaBufferPtr& buffer) {
                const bool sound = buffer->GetMediaType() == KTAVMediaTypeAudio;
                if (!sound)
                    pictureStamps.push_back(buffer->GetTimestamp().GetMicroseconds());
                target->Emit(sound ? 1 : 0, buffer);
            };
        }
    }

    ~Rig()
    {
        source->SetUnitState(KTAVUnitStatePaused);
        source->Deinit();
        KTAVTimestampTesting::UseRealClock();
    }

    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // One read of 160 bus intervals (20 ms) on the manual clock: the bytes
    // it carried, in order.
    std::vector<uint8_t>& Read()
    {
        for (IOUSBIsocFrame& frame : mFrames)
            frame = IOUSBIsocFrame{0, kBytesPerInterval, 0};
        EXPECT_EQ(pipes.ReadIsochPipeAsync(0, 1, mBuffer.data(), IOUSBSimulatedTransfers::kAsSoonAsPossible,
                                           kFramesPerRead, mFrames.data(), [](void*, IOReturn, void*) {}, nullptr),
                  kIOReturnSuccess);
        pipes.AdvanceFrames(kFramesPerRead);
        KTAVTimestampTesting::AdvanceManualClock(kFramesPerRead * 125);
        mSpan.clear();
        for (UInt32 i = 0; i < kFramesPerRead; ++i) {
            const auto start = mBuffer.begin() + static_cast<ptrdiff_t>(i) * kBytesPerInterval;
            mSpan.insert(mSpan.end(), start, start + mFrames[i].frActCount);
        }
        return mSpan;
    }

    // Hands read bytes to the reader client and lets its parser take them.
    void Parse(std::vector<uint8_t>& bytes)
    {
        if (bytes.empty())
            return;
        int32_t carry = 0;
        client->AddReadData(bytes.data(), static_cast<int32_t>(bytes.size()), &carry);
        KTAVSorrelRTReaderClientTesting::DrainParserQueue(*client);
    }

private:
    static IOUSBSimulatedSorrelDevice::Options DeviceOptions()
    {
        IOUSBSimulatedSorrelDevice::Options options;
        options.realTime = false;
        return options;
    }

    ManualClock mClock;

public:
    IOUSBSimulatedSorrelDevice device;
    IOUSBSimulatedTransfers& pipes;
    std::shared_ptr<KTAVTestSource> source;
    std::shared_ptr<KTAVRingBuffer> ring;
    KX200_ChipContext context;
    std::unique_ptr<KTAVSorrelRTReaderClient> client;
    // The stamps of the pictures the reader client delivered, in order.
    std::vector<int64_t> pictureStamps;

private:
    std::vector<uint8_t> mBuffer = std::vector<uint8_t>(kFramesPerRead * kBytesPerInterval);
    std::vector<IOUSBIsocFrame> mFrames = std::vector<IOUSBIsocFrame>(kFramesPerRead);
    std::vector<uint8_t> mSpan;
};

} // namespace ManualCapture
