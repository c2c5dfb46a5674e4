// The engine settings "sourceVideoScaler" and "encoderVideoScaler" choose the
// algorithm of the real video scaler a source and an encoder make; with 2
// both scale through the frame library.

#include "engine/codecs/KTAVVideoEncoder.h"
#include "engine/manager/KTAVManager.h"
#include "engine/processing/KTAVVideoScaler.h"
#include "engine/registration/KTAVEngineUnitRegistration.h"
#include "engine/units/KTAVUnitInputPin.h"
#include "tests/support/KTAVTestColorBars.h"
#include "tests/support/KTAVTestSourceUnits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

constexpr int32_t kVelmora = 2;

// The timestamp and the duration, 16667 us or about one picture at 60 per second, let the tests
// see whether timing survives the scaling.
std::shared_ptr<KTAVVideoBuffer> Bars(KTAVFourCC fourCC, int32_t width, int32_t height, int64_t timestampUs)
{
    auto bars = KTAVTestColorBars(fourCC, width, height);
    bars->SetTimestamp(KTAVTimestamp(timestampUs));
    bars->SetDuration(KTAVDuration(16667));
    return bars;
}

// An encoder whose codec keeps the frames it is given; its base makes the
// scaler at Init.
class KeepingEncoder : public KTAVTestEncoderCodec<> {
public:
    explicit KeepingEncoder(const KTAVFilterCreationDescriptor& descriptor)
        : KTAVTestEncoderCodec("KeepingEncoder", nullptr, descriptor, 1, 0)
    {
    }
    // Runs while the members of this class still exist. The qualified call names the override that
    // would be chosen here anyway, since virtual calls in a destructor do not reach further
    // derived classes.
    ~KeepingEncoder() override
    {
        if (IsInitialized())
            KeepingEncoder::Deinit();
    }

    // Goes straight to KTAVVideoEncoder::Init, which makes the scaler under test. The unit becomes
    // paused only when that succeeds; a failure is returned with the state untouched here.
    KTAVResult Init() override
    {
        KTAVResult result = KTAVVideoEncoder::Init();
        if (result.Succeeded())
            StoreUnitState(KTAVUnitStatePaused);
        return result;
    }
    // Undoes Init in reverse: the state is taken back first, then the base releases what it made.
    void Deinit() override
    {
        StoreUnitState(KTAVUnitStateUninitialized);
        KTAVVideoEncoder::Deinit();
    }
    // Keeps a shared reference, so a frame stays valid for the checks after the pipeline has let
    // go of it. The mutex allows the frame to arrive on another thread than the one waiting.
    KTAVResult EncodeFrame(const std::shared_ptr<KTAVVideoBuffer>& frame) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mFrames.push_back(frame);
        mChanged.notify_all();
        return KTAVResult::Ok;
    }

    // The first frame the codec was given, null when none came.
    std::shared_ptr<KTAVVideoBuffer> WaitForFirstFrame()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        // The predicate is tested before sleeping, so a frame that came before this call is found
        // at once. The lock is held again on return, which covers the read of the front element.
        if (!mChanged.wait_for(lock, std::chrono::seconds(60), [&] { return !mFrames.empty(); }))
            return nullptr;
        return mFrames.front();
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<std::shared_ptr<KTAVVideoBuffer>> mFrames;
};

// The engine's own units, with the engine settings of each test put back
// afterwards.
class KTAVVideoScalerSettingsTest : public KTAVManagerUnitsTest {
protected:
    void SetUp() override
    {
        KTAVManagerUnitsTest::SetUp();
        KTAVManager::GetInstance()->CreateMemoryPoolRAM();
        KTAVRegisterEngineUnits();
        // The manager is a singleton, so a changed setting would carry over into later tests. The
        // copy is taken before the test body can change anything.
        mSaved = KTAVManager::GetInstance()->GetEngineSettings();
    }
    void TearDown() override
    {
        KTAVManager::GetInstance()->SetEngineSettings(mSaved, false, false);
        KTAVManagerUnitsTest::TearDown();
    }

    static void UseScalers(int32_t source, int32_t encoder)
    {
        // Starts from the current settings so that just the two scaler choices change. Call it
        // before making the source or the encoder, whose scaler takes its algorithm from these
        // settings.
        KTAVEngineSettings settings = KTAVManager::GetInstance()->GetEngineSettings();
        settings.sourceVideoScaler = source;
        settings.encoderVideoScaler = encoder;
        ASSERT_TRUE(KTAVManager::GetInstance()->SetEngineSettings(settings, false, false).Succeeded());
    }

    KTAVEngineSettings mSaved;
};

TEST_F(KTAVVideoScalerSettingsTest, SourceVideoScalerTwoScalesASourcesFramesThroughTheFrameLibrary)
{
    // The two settings differ on purpose: a source that looked at the encoder's setting would
    // report 0 instead of 2.
    UseScalers(kVelmora, 0);
    // The converter the scaler feeds records what reaches it.
    KTAVScopedUnitType converterType = KTAVScopedUnitType::RecordingFilter(3);
    auto source = std::make_shared<KTAVTestPullSource>("camera", KTAVSourceCreationDescriptor{12, 1}, 2, true, true);
    ASSERT_TRUE(source->CreateOutputPins(KTAVPinQueueModePull).Succeeded());
    ASSERT_TRUE(source->CreateVideoBufferConverter(nullptr).Succeeded());
    // Size and pixel format both differ from the NV12 picture of 1920 x 1080 pushed below, so a
    // picture merely passed through would fail the checks.
    ASSERT_TRUE(source->EnableVideoScaler(KTCSizeInteger{1280, 720}, true, KTAVMakeFourCC("UYVY")).Succeeded());

    // The cast yields null for any other class, so the assertion below also proves that the slot
    // holds the real scaler.
    auto scaler =
        std::dynamic_pointer_cast<KTAVVideoScaler>(source->GetAuxiliaryUnit(KTAVSourceAuxiliarySlot::VideoScaler));
    auto converter = std::dynamic_pointer_cast<KTAVRecordingTestFilter>(
        source->GetAuxiliaryUnit(KTAVSourceAuxiliarySlot::VideoBufferConverter));
    ASSERT_TRUE(scaler);
    ASSERT_TRUE(converter);
    EXPECT_EQ(scaler->GetAlgorithm(), kVelmora);
    EXPECT_EQ(scaler->GetAlgorithmName(), "Velmora (Vadrex)");

    // The receiving unit runs before the one that feeds it, so it is ready for the scaler's first
    // delivery.
    ASSERT_TRUE(converter->SetUnitState(KTAVUnitStateRunning).Succeeded());
    ASSERT_TRUE(scaler->SetUnitState(KTAVUnitStateRunning).Succeeded());
    const auto picture = Bars(KTAVMakeFourCC("NV12"), 1920, 1080, 4000);
    // The picture goes directly into the scaler's input pin; the source is never started.
    EXPECT_EQ(scaler->InputMediaBufferReceived(scaler->GetInputPin(0), 0, picture).GetCode(), KTAVResult::Ok);
    ASSERT_TRUE(converter->Received().WaitFor(1));
    auto out = std::dynamic_pointer_cast<KTAVVideoBuffer>(converter->Received().Deliveries()[0].buffer);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->GetVideoFormat()->mFourCC, KTAVMakeFourCC("UYVY"));
    EXPECT_EQ(out->GetVideoFormat()->mWidth, 1280);
    EXPECT_EQ(out->GetVideoFormat()->mHeight, 720);
    EXPECT_EQ(out->GetTimestamp().GetMicroseconds(), 4000);
    EXPECT_EQ(out->GetDuration().GetMicroseconds(), 16667);
    // Still algorithm 2: the picture was not handed to another strategy.
    EXPECT_EQ(scaler->GetAlgorithm(), kVelmora);
    source->Deinit();
}

TEST_F(KTAVVideoScalerSettingsTest, EncoderVideoScalerTwoScalesAnEncodersFramesThroughTheFrameLibrary)
{
    // The source setting gets 3, so an encoder that read the wrong one of the two would not report
    // 2.
    UseScalers(3, kVelmora);
    auto encoder = std::make_shared<KeepingEncoder>(KTAVFilterCreationDescriptor{5, false});
    ASSERT_TRUE(encoder->Init().Succeeded());
    auto scaler = std::dynamic_pointer_cast<KTAVVideoScaler>(encoder->GetVideoScaler());
    ASSERT_TRUE(scaler);
    EXPECT_EQ(scaler->GetAlgorithm(), kVelmora);
    EXPECT_EQ(scaler->GetAlgorithmName(), "Velmora (Vadrex)");
    ASSERT_TRUE(encoder->SetUnitState(KTAVUnitStateRunning).Succeeded());

    // A picture of another size than the configured one goes through the scaler.
    const KTAVVideoEncoderConfiguration configuration = encoder->GetConfiguration();
    // The format is NV12 on both sides, so only the size has to change. The expected size comes
    // from the encoder's own configuration rather than from fixed numbers.
    EXPECT_TRUE(encoder->PushVideoBuffer(Bars(KTAVMakeFourCC("NV12"), 3840, 2160, 8000)).Succeeded());
    const auto frame = encoder->WaitForFirstFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->GetVideoFormat()->mFourCC, KTAVMakeFourCC("NV12"));
    EXPECT_EQ(frame->GetVideoFormat()->mWidth, configuration.mWidth);
    EXPECT_EQ(frame->GetVideoFormat()->mHeight, configuration.mHeight);
    EXPECT_EQ(frame->GetTimestamp().GetMicroseconds(), 8000);
    EXPECT_EQ(scaler->GetAlgorithm(), kVelmora);

    encoder->SetUnitState(KTAVUnitStatePaused);
    encoder->Deinit();
}

} // namespace
