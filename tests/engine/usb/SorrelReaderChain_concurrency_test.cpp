#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/core/testing/KTAVTimestampTesting.h"
#include "engine/manager/KTAVManager.h"
#include "engine/usb/KTAVSorrelRTReaderClient.h"
#include "engine/usb/KX200_Parser.h"
#include "engine/usb/chip/KX200_ChipContext.h"
#include "tests/support/SorrelClient1080p60.h"
#include "tests/support/SorrelNullTransport.h"
#include "tests/support/SorrelStreamGenerator.h"

#include "SimulatedSorrelPipes.h"
#include "StreamingTestDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Received {
    std::vector<std::vector<uint8_t>> pictures;
    std::vector<int64_t> frameStamps;
    std::vector<float> audio;
    std::vector<int64_t> blockStamps;
};

// The whole read path over the real units: the generated 1080p60 stream
// behind the simulated isochronous pipe (0x8000 bytes per interval, paced in
// real time), the Sorrel multireader on a device's streaming thread and the
// reader client on its parser queue, on a manual engine clock.
TEST(SorrelReaderChainConcurrency, DeliversThePicturesAndSamplesWithSteadyStamps)
{
    constexpr int kFrames = 12;
    constexpr int kWanted = 6;
    constexpr int64_t kStart = 10'000'000;
    KTAVManager::GetInstance()->CreateMemoryPoolRAM();
    KTAVTimestampTesting::SetManualClock(kStart);

    SorrelStreamGenerator generator(SorrelStreamGenerator::Format{});
    generator.AppendFrames(kFrames);
    const std::vector<uint8_t>& stream = generator.GetStream();

    SimulatedSorrelPipes pipes(3, 2);
    std::mutex sourceMutex;
    size_t sent = 0;
    pipes.Pipes().SetByteSource([&](uint8_t* data, uint32_t length) {
        std::lock_guard<std::mutex> lock(sourceMutex);
        const size_t n = std::min<size_t>(length, stream.size() - std::min(sent, stream.size()));
        std::memcpy(data, stream.data() + sent, n);
        std::memset(data + n, 0x01, length - n);
        sent += n;
    });

    KX200_ChipContext context(std::make_shared<SorrelNullTransport>());
    KX200_ResetParseState(context);
    auto client = std::make_shared<KTAVSorrelRTReaderClient>(&context, 160 * 0x8000);
    SetSorrelClient1080p60(*client, "chain");
    std::mutex mutex;
    std::condition_variable wake;
    Received received;
    client->mDeliverer = [&](const KTAVMediaBufferPtr& buffer) {
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVMediaBufferReadLock lock(buffer, &ram);
        ASSERT_TRUE(ram);
        std::lock_guard<std::mutex> guard(mutex);
        if (buffer->GetMediaType() == KTAVMediaTypeVideo) {
            received.pictures.emplace_back(ram->GetData(), ram->GetData() + ram->GetSize());
            received.frameStamps.push_back(buffer->GetTimestamp().GetMicroseconds());
        } else {
            const float* f = reinterpret_cast<const float*>(ram->GetData());
            received.audio.insert(received.audio.end(), f, f + ram->GetSize() / 4);
            received.blockStamps.push_back(buffer->GetTimestamp().GetMicroseconds());
        }
        wake.notify_all();
    };

    auto device = std::make_shared<StreamingTestDevice>(pipes, client, 0x8000);
    ASSERT_EQ(device->StartStreaming(nullptr, nullptr, nullptr).GetCode(), KTAVResult::Ok);
    while (pipes.Pipes().GetPendingReadCount() < 4)
        std::this_thread::yield();
    pipes.Pipes().StartPacing();
    {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [&] { return received.pictures.size() >= kWanted; });
    }
    device->StopStreaming();
    pipes.Pipes().StopPacing();
    client.reset();
    KTAVTimestampTesting::UseRealClock();

    std::lock_guard<std::mutex> guard(mutex);
    // After a reset the parser learns the field order over six fields.
    ASSERT_GE(received.pictures.size(), static_cast<size_t>(kWanted));
    for (size_t n = 0; n < received.pictures.size(); ++n) {
        ASSERT_EQ(received.pictures[n], generator.GetPictures()[5 + n]) << n;
        EXPECT_EQ(received.frameStamps[n], kStart + std::llround(static_cast<double>(n) * 1e6 / 60.0) + 200000) << n;
    }
    const std::vector<int16_t>& samples = generator.GetSamples();
    ASSERT_GE(received.audio.size(), 2048u * 4);
    // The blocks before the pictures' time line are left out: the sound
    // goes on from a block boundary of the stream's. Once the stream has
    // run out the parser fills the missing audio with silence.
    size_t offset = 0;
    while (offset < samples.size() && static_cast<float>(samples[offset]) / 32767.0f != received.audio[0])
        offset += 2048;
    ASSERT_LT(offset, samples.size());
    for (size_t i = 0; i < received.audio.size(); ++i) {
        const float expected = offset + i < samples.size() ? static_cast<float>(samples[offset + i]) / 32767.0f : 0.0f;
        ASSERT_EQ(received.audio[i], expected) << i;
    }
    // The blocks follow one another at the input rate, from a first stamp
    // on the pictures' time line (all of it came in at one instant here).
    ASSERT_FALSE(received.blockStamps.empty());
    for (size_t b = 0; b < received.blockStamps.size(); ++b)
        EXPECT_EQ(received.blockStamps[b], received.blockStamps[0] + static_cast<int64_t>(b) * 1024 * 1000000 / 48000) << b;
}

} // namespace
