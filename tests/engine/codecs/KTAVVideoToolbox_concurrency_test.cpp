// The VideoToolbox units across threads: the encoder's session delivers on
// its own thread while the next frame is submitted, a frame still on its
// way in when the encoder closes, and the decoder's properties are read
// while its pictures arrive.

#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/codecs/KTAVVideoDecoderVideoToolbox.h"
#include "engine/codecs/KTAVVideoEncoderVideoToolbox.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/queues/KTAVMediaBufferDelegate.h"
#include "tests/engine/codecs/CTestDecoderPipeline.h"
#include "tests/engine/codecs/CTestEncoderDataFolder.h"
#include "tests/engine/codecs/CTestVideoToolbox.h"
#include "tests/support/KTAVTestSourceUnits.h"
#include "tests/support/KTAVTestUnits.h"
#include "tests/support/KTAVThreadInspection.h"
#include "tests/support/TestWaitUntil.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using namespace CTestVideoToolbox;

// Holds its first delivery until released; counts every delivery.
class KTAVHoldingReceiver : public KTAVMediaBufferDelegate {
public:
    KTAVResult ReceiveMediaBuffer(const KTAVUnitPtr&, const KTAVMediaBufferPtr&) override
    {
        std::unique_lock<std::mutex> lock(mMutex);
        if (mCount++ == 0) {
            mEntered = true;
            mChanged.notify_all();
            mChanged.wait(lock, [this] { return mReleased; });
        }
        mChanged.notify_all();
        return KTAVResult::Ok;
    }
    std::string GetDelegateName() override { return "holding receiver"; }

    bool WaitEntered()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::seconds(60), [this] { return mEntered; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mReleased = true;
        mChanged.notify_all();
    }
    bool WaitFor(int count)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::seconds(60), [&] { return mCount >= count; });
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    int mCount = 0;
    bool mEntered = false;
    bool mReleased = false;
};

class KTAVVideoToolboxConcurrencyTest : public KTAVManagerUnitsTest {
protected:
    CTestEncoderDataFolder data;
    ScriptedSessions sessions;

    // A 64 x 36 encoder, initialised (a test scaler must be registered);
    // null when it did not initialise.
    static std::shared_ptr<KTAVVideoEncoderVideoToolbox> MakeEncoder()
    {
        auto encoder = std::make_shared<KTAVVideoEncoderVideoToolbox>(KTAVFilterCreationDescriptor{5, false});
        KTAVVideoEncoderConfiguration configuration;
        configuration.mWidth = 64;
        configuration.mHeight = 36;
        encoder->SetJsonProperty(kKTAVPropVideoEncoderConfiguration, configuration.ToJSON());
        return encoder->Init().Succeeded() ? encoder : nullptr;
    }
};

TEST_F(KTAVVideoToolboxConcurrencyTest, EncoderSubmitsWhileItsHandlerDelivers)
{
    KTAVScopedUnitType scaler = KTAVScopedUnitType::Filter(2, [](const KTAVFilterCreationDescriptor&) {
        return std::shared_ptr<KTAVFilter>(std::make_shared<KTAVTestFilter>("scaler", 2));
    });
    auto receiver = std::make_shared<KTAVHoldingReceiver>();
    const auto encoder = MakeEncoder();
    ASSERT_TRUE(encoder);
    ASSERT_TRUE(encoder->ConnectOutputPin(0, receiver).Succeeded());
    ASSERT_TRUE(encoder->SetUnitState(KTAVUnitStateRunning).Succeeded());

    ASSERT_TRUE(encoder->EncodeFrame(MakeNV12Frame(64, 36, 64, 60.0, 0, 16683)).Succeeded());
    ASSERT_TRUE(receiver->WaitEntered());
    // The first handler is inside the receiver: submitting goes on regardless.
    for (int i = 1; i < 8; ++i)
        EXPECT_TRUE(encoder->EncodeFrame(MakeNV12Frame(64, 36, 64, 60.0, i * 16683, 16683)).Succeeded());
    receiver->Release();
    EXPECT_TRUE(receiver->WaitFor(8));
    encoder->Deinit();
}

// A frame that waits for its own write lock after the encoder took the
// session's pool, while the encoder closes on another thread, is still
// copied into that pool (the session has released it) and refused cleanly.
// The encoding thread can be asleep for another reason before it gets
// there; such an attempt finds the encoder closed and is made again.
TEST_F(KTAVVideoToolboxConcurrencyTest, AFrameOnItsWayInWhenTheEncoderClosesKeepsThePool)
{
    KTAVScopedUnitType scaler = KTAVScopedUnitType::Filter(2, [](const KTAVFilterCreationDescriptor&) {
        return std::shared_ptr<KTAVFilter>(std::make_shared<KTAVTestFilter>("scaler", 2));
    });
    bool reached = false;
    for (int attempt = 0; attempt < 20 && !reached; ++attempt) {
        const auto encoder = MakeEncoder();
        ASSERT_TRUE(encoder);
        ASSERT_TRUE(encoder->SetUnitState(KTAVUnitStateRunning).Succeeded());

        const auto frame = MakeNV12Frame(64, 36, 64, 60.0, 0, 16683);
        std::shared_ptr<KTAVBufferRAM> ram;
        std::optional<KTAVMediaBufferReadLock> reading(std::in_place, frame, &ram);
        std::atomic<pid_t> thread{0};
        KTAVResult result = KTAVResult::Ok;
        std::thread encoding([&] {
            thread = gettid();
            result = encoder->EncodeFrame(frame);
        });
        EXPECT_TRUE(TestWaitUntil([&] { return thread.load() != 0 && KTAVThreadState(thread.load()) == 'S'; }));
        encoder->Deinit();
        reading.reset();
        encoding.join();
        reached = result.GetCode() != KTAVResult::ErrNotInitialized;
        if (reached) {
            EXPECT_EQ(result.GetCode(), KTAVResult::ErrConversionFailed);
        }
    }
    EXPECT_TRUE(reached);
}

TEST_F(KTAVVideoToolboxConcurrencyTest, DecoderPropertiesAreReadWhilePicturesArrive)
{
    CTestDecoderPipeline unit;
    ASSERT_TRUE(unit.Start().Succeeded());
    const auto sets = WrittenH264ParameterSets();
    ASSERT_EQ(sets.size(), 2u);
    std::atomic<bool> stop{false};
    std::atomic<int64_t> reads{0};
    std::thread reader([&] {
        while (!stop.load()) {
            reads += unit.decoder->GetIntProperty(kKTAVPropDecodedFrames) >= 0;
            (void)unit.decoder->GetIntProperty(kKTAVPropDecodedIFrames);
            (void)unit.decoder->GetIntProperty(kKTAVPropDecoderDelayMaxMs);
            (void)unit.decoder->GetIntProperty(kKTAVPropDecoderDelayAvgMs);
            (void)unit.decoder->GetBoolProperty(kKTAVPropSkipFramesDecoder);
            unit.decoder->SetIntProperty(kKTAVPropDecodedFramesToIgnore, 0);
        }
    });
    // Under way before the first picture: a loaded machine can start the
    // thread after the last one.
    EXPECT_TRUE(TestWaitUntil([&] { return reads.load() > 0; }));
    constexpr int kPictures = 100;
    for (int i = 0; i < kPictures; ++i) {
        std::vector<Bytes> units;
        if (i % 10 == 0)
            units = {sets[0], sets[1]};
        units.push_back(Bytes{static_cast<uint8_t>(i % 10 == 0 ? 0x65 : 0x41), 0x88, 0x80, 0x40, 0x10, 0x20, 0x30});
        EXPECT_TRUE(unit.decoder
                        ->InputMediaBufferReceived(nullptr, 0,
                                                   MakeCompressed(AnnexB(units), KTAVMakeFourCC("H264"), 64, 36,
                                                                  60.0, i * 16683, 16683, i % 10 == 0, 0))
                        .Succeeded());
        // A state change empties the arrival map while pictures come out.
        if (i == 50) {
            EXPECT_TRUE(unit.decoder->SetUnitState(KTAVUnitStatePaused).Succeeded());
            EXPECT_TRUE(unit.decoder->SetUnitState(KTAVUnitStateRunning).Succeeded());
        }
    }
    EXPECT_TRUE(unit.output->WaitFor(kPictures));
    stop = true;
    reader.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(unit.decoder->GetIntProperty(kKTAVPropDecodedFrames), kPictures);
}

} // namespace
