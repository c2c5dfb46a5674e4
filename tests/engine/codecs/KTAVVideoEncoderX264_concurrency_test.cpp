// The x264 unit with a scaler on a worker of its own: it encodes from its
// input worker and from the scaler's worker at the same time while another
// thread re-initialises it, and pictures of another size come back from the
// engine's scaler at the configured size.

#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/codecs/KTAVVideoEncoderX264.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/processing/KTAVVideoScaler.h"
#include "engine/processing/KTAVVideoScalerStrategyFactory.h"
#include "engine/queues/KTAVQueueInterface.h"
#include "engine/units/KTAVUnitInputPin.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/TestWaitUntil.h"
#include "tests/engine/codecs/CTestEncoderDataFolder.h"
#include "tests/engine/codecs/CTestNV12Frames.h"
#include "tests/support/KTAVTestReceiver.h"
#include "tests/support/KTAVTestSourceUnits.h"
#include "tests/support/KTAVTestUnits.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {

constexpr int32_t kVideoEncoderFilterType = 5;
constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 180;

// Stands in for the video scaler on a worker thread of its own: every
// picture comes out as a copy of one testsrc2 picture of the encoder's size.
class ThreadedFakeScaler : public KTAVTestUnitBase<KTAVFilter> {
public:
    explicit ThreadedFakeScaler(const KTAVFilterCreationDescriptor& descriptor)
        : KTAVTestUnitBase<KTAVFilter>("ThreadedFakeScaler", nullptr, descriptor, 1, 1)
    {
        CTestNV12Frames frames(kWidth, kHeight, 60, 1);
        mPicture = frames.Next();
    }
    KTAVResult Init() override { return InitPins(); }

protected:
    void OnBuffer(const std::shared_ptr<KTAVUnitInputPin>&, int, const KTAVMediaBufferPtr& buffer) override
    {
        auto scaled = KTAVVideoBuffer::ShareStorage(mPicture);
        scaled->SetTimestamp(buffer->GetTimestamp());
        scaled->SetDuration(buffer->GetDuration());
        WriteBufferToOutputPin(0, scaled);
    }

private:
    std::shared_ptr<KTAVVideoBuffer> mPicture;
};

std::vector<uint8_t> BytesOf(const KTAVMediaBufferPtr& buffer)
{
    std::shared_ptr<KTAVBufferRAM> ram;
    KTAVResult result = KTAVResult::Ok;
    KTAVMediaBufferReadLock lock(buffer, &ram, &result);
    if (!result.Succeeded())
        return {};
    return std::vector<uint8_t>(ram->GetData(), ram->GetData() + ram->GetSize());
}

bool StartsWithStartCode(const KTAVMediaBufferPtr& buffer)
{
    std::shared_ptr<KTAVBufferRAM> ram;
    KTAVResult result = KTAVResult::Ok;
    KTAVMediaBufferReadLock lock(buffer, &ram, &result);
    return result.Succeeded() && ram->GetSize() > 4 && ram->GetData()[0] == 0 && ram->GetData()[1] == 0
           && ram->GetData()[2] == 0 && ram->GetData()[3] == 1;
}

class KTAVVideoEncoderX264ConcurrencyTest : public KTAVManagerUnitsTest {
protected:
    CTestEncoderDataFolder data;
    KTAVScopedUnitType scaler = KTAVScopedUnitType::Filter(2, [](const KTAVFilterCreationDescriptor& descriptor) {
        return std::shared_ptr<KTAVFilter>(std::make_shared<ThreadedFakeScaler>(descriptor));
    });
};

TEST_F(KTAVVideoEncoderX264ConcurrencyTest, EncodesFromBothWorkersWhileAThirdThreadReinitialises)
{
    auto encoder =
        std::make_shared<KTAVVideoEncoderX264>(KTAVFilterCreationDescriptor{kVideoEncoderFilterType, true});
    KTAVVideoEncoderConfiguration configuration;
    configuration.mWidth = kWidth;
    configuration.mHeight = kHeight;
    encoder->SetJsonProperty(kKTAVPropVideoEncoderConfiguration, configuration.ToJSON());
    ASSERT_TRUE(encoder->Init().Succeeded());
    auto output = std::make_shared<KTAVTestReceiver>("x264 output");
    ASSERT_TRUE(encoder->ConnectOutputPin(0, output).Succeeded());
    ASSERT_TRUE(encoder->SetUnitState(KTAVUnitStateRunning).Succeeded());

    CTestNV12Frames direct(kWidth, kHeight, 60, 1);
    const auto directPicture = direct.Next();
    // The larger picture takes the scaler's road.
    CTestNV12Frames large(kWidth * 2, kHeight * 2, 60, 1);
    const auto largePicture = large.Next();
    ASSERT_TRUE(directPicture && largePicture);

    constexpr int kReinits = 4;
    std::atomic<int> reinits{0};
    std::thread reinitialiser([&] {
        for (int i = 0; i < kReinits; ++i) {
            // Each re-initialisation waits for output made since the last one.
            const size_t seen = output->Count();
            output->WaitFor(seen + 4, std::chrono::seconds(120));
            encoder->Reinit();
            reinits.fetch_add(1);
        }
    });
    int64_t time = 0;
    while (reinits.load() < kReinits) {
        for (const auto& picture : {directPicture, largePicture}) {
            auto frame = KTAVVideoBuffer::ShareStorage(picture);
            frame->SetTimestamp(KTAVTimestamp(time));
            frame->SetDuration(KTAVDuration(16667));
            time += 16667;
            // Refused while a re-initialisation pauses the unit.
            if (!encoder->PushVideoBuffer(frame).Succeeded())
                std::this_thread::yield();
        }
    }
    reinitialiser.join();

    // The unit still encodes after the last re-initialisation.
    const size_t before = output->Count();
    for (int i = 0; i < 40 && !output->WaitFor(before + 1, std::chrono::milliseconds(0)); ++i) {
        auto frame = KTAVVideoBuffer::ShareStorage(directPicture);
        frame->SetTimestamp(KTAVTimestamp(time));
        time += 16667;
        encoder->PushVideoBuffer(frame);
    }
    EXPECT_TRUE(output->WaitFor(before + 1, std::chrono::seconds(120)));
    encoder->Deinit();

    EXPECT_EQ(reinits.load(), kReinits);
    std::set<int> deliveringThreads;
    for (const auto& delivery : output->Deliveries()) {
        EXPECT_TRUE(StartsWithStartCode(delivery.buffer));
        deliveringThreads.insert(delivery.threadID);
    }
    // Both the input worker and the scaler's worker delivered.
    EXPECT_GE(deliveringThreads.size(), 2u);
}

class KTAVVideoEncoderX264ScalerTest : public KTAVManagerUnitsTest {
protected:
    CTestEncoderDataFolder data;
};

TEST_F(KTAVVideoEncoderX264ScalerTest, ThroughTheEnginesScalerOtherSizesAreEncodedAtTheConfiguredOne)
{
    // The engine's own scaler: its worker hands the pictures back.
    KTAVScopedUnitType realScaler = KTAVScopedUnitType::Filter(2, [](const KTAVFilterCreationDescriptor& descriptor) {
        return std::shared_ptr<KTAVFilter>(std::make_shared<KTAVVideoScaler>(descriptor));
    });
    KTAVVideoScalerStrategyFactory::Install();
    KTAVVideoEncoderConfiguration configuration;
    configuration.mWidth = 640;
    configuration.mHeight = 360;
    auto encoder =
        std::make_shared<KTAVVideoEncoderX264>(KTAVFilterCreationDescriptor{kVideoEncoderFilterType, false});
    encoder->SetJsonProperty(kKTAVPropVideoEncoderConfiguration, configuration.ToJSON());
    ASSERT_TRUE(encoder->Init().Succeeded());
    auto output = std::make_shared<KTAVTestReceiver>("x264 output");
    ASSERT_TRUE(encoder->ConnectOutputPin(0, output).Succeeded());
    ASSERT_TRUE(encoder->SetUnitState(KTAVUnitStateRunning).Succeeded());
    CTestNV12Frames frames(1280, 720, 60, 12);
    size_t accepted = 0;
    for (auto frame = frames.Next(); frame; frame = frames.Next()) {
        ASSERT_TRUE(encoder->InputMediaBufferReceived(nullptr, 0, frame).Succeeded());
        ++accepted;
        // One picture at a time through the scaler's queue, so none is dropped.
        const auto queue = encoder->GetVideoScaler()->GetInputPin(0)->GetQueue();
        ASSERT_TRUE(TestWaitUntil([&] { return queue->GetBufferCount() == 0; }));
    }
    encoder->Deinit();
    std::vector<uint8_t> stream;
    for (const auto& delivery : output->Deliveries()) {
        const std::vector<uint8_t> unit = BytesOf(delivery.buffer);
        stream.insert(stream.end(), unit.begin(), unit.end());
    }
    CTestTemporaryFolder folder("x264-scaled");
    const std::string path = folder.Path("scaled.h264");
    CTestMediaTools::WriteFile(path, stream);
    EXPECT_EQ(CTestMediaTools::DecodeErrors(path, "h264"), "");
    const nlohmann::json streams = CTestMediaTools::Probe("-show_streams -count_frames", path)["streams"];
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0]["width"], 640);
    EXPECT_EQ(streams[0]["height"], 360);
    // The picture the scaler still works on when the unit goes may be lost.
    EXPECT_GE(output->Count() + 1, accepted);
    EXPECT_LE(output->Count(), accepted);
}

} // namespace
