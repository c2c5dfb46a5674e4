#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"
#include "engine/manager/KTAVManager.h"
#include "engine/processing/HDRHandler.h"
#include "engine/processing/HDRHandlerFactory.h"
#include "engine/processing/KTAVVideoBufferConverter.h"
#include "engine/processing/testing/HDRHandlerTesting.h"
#include "tests/support/KTAVTestSourceUnits.h"
#include "tests/support/KTAVThreadInspection.h"
#include "tests/support/TestWaitUntil.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A source that takes HDR input. Each detection pass reads its first
// "Video: Is HDR" sample from a queue the test fills (waiting for it), so
// the test steps the passes; later reads in the same pass give that sample
// again. The decisions written back are logged.
class KTAVHDRTestSource : public KTAVTestUnitBase<KTAVSource> {
public:
    explicit KTAVHDRTestSource(int64_t hysteresisMsec = -1)
        : KTAVTestUnitBase<KTAVSource>("HDR Source", GetPropertyList(), KTAVSourceCreationDescriptor{7, 1}, 1),
          mHysteresisMsec(hysteresisMsec)
    {
    }

    static const KVCMap* GetPropertyList()
    {
        using S = KTAVHDRTestSource;
        static const KVCMap* map = KVCMapBuilder<S>(KTAVSource::GetPropertyList())
                                       .Bool(kKTAVPropVideoIsHDR, KVCPropertyAccessReadWrite, &S::SetIsHDR, &S::GetIsHDR)
                                       .Bool(kKTAVPropDeviceHDRToneMapping, KVCPropertyAccessReadWrite,
                                             &S::SetToneMapping, &S::GetToneMapping)
                                       .Build();
        return map;
    }

    KTAVResult CreateOutputPins(KTAVPinQueueMode mode) override
    {
        KTAVResult result = KTAVSource::CreateOutputPins(mode);
        if (result.Succeeded())
            StoreUnitState(KTAVUnitStatePaused);
        return result;
    }
    bool HasVideo() const override { return true; }
    bool HasAudio() const override { return false; }
    bool GetSupportsHDRAsInput() const override { return true; }
    int64_t GetHDRHysteresisIntervalMsec() const override { return mHysteresisMsec; }

    bool GetIsHDR() const override
    {
        const HDRHandler* handler = const_cast<KTAVHDRTestSource*>(this)->GetHDRHandler();
        std::unique_lock<std::mutex> lock(mMutex);
        const int64_t pass = handler ? handler->GetPassCount() : -1;
        if (pass == mSampledPass || mClosed)
            return mSample;
        mWaiting = true;
        mChanged.wait(lock, [this] { return !mSamples.empty() || mClosed; });
        mWaiting = false;
        if (!mSamples.empty()) {
            mSample = mSamples.front();
            mSamples.pop_front();
        }
        mSampledPass = pass;
        const bool sample = mSample;
        lock.unlock();
        // A device that looks at its own state again once the sample is in.
        if (mLookAgain.load()) {
            (void)const_cast<KTAVHDRTestSource*>(this)->GetHDRHandler();
            mLookedAgain.store(true);
        }
        return sample;
    }
    void LookAgainAfterEachSample() { mLookAgain.store(true); }
    bool LookedAgain() const { return mLookedAgain.load(); }
    bool WaitsForASample() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mWaiting;
    }
    void SetIsHDR(bool hdr)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mReports.push_back(hdr);
    }
    bool GetToneMapping() const { return mToneMapping.load(); }
    void SetToneMapping(bool toneMapping) { mToneMapping.store(toneMapping); }

    void QueueSample(bool hdr)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mSamples.push_back(hdr);
        mChanged.notify_all();
    }
    // Every later read answers at once.
    void Close()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mClosed = true;
        mChanged.notify_all();
    }
    std::vector<bool> Reports() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mReports;
    }

private:
    const int64_t mHysteresisMsec;
    std::atomic<bool> mToneMapping{false};
    std::atomic<bool> mLookAgain{false};
    mutable std::atomic<bool> mLookedAgain{false};
    mutable std::mutex mMutex;
    mutable std::condition_variable mChanged;
    mutable std::deque<bool> mSamples;
    mutable bool mSample = false;
    mutable int64_t mSampledPass = -2;
    mutable bool mWaiting = false;
    bool mClosed = false;
    std::vector<bool> mReports;
};

class HDRHandlerConcurrencyTest : public KTAVManagerUnitsTest {
protected:
    void SetUp() override
    {
        KTAVManagerUnitsTest::SetUp();
        HDRHandlerFactory::Install();
        HDRHandlerTesting::SetPassTiming(std::chrono::milliseconds(1), std::chrono::milliseconds(1));
    }

    void TearDown() override
    {
        if (mSource) {
            mSource->Close();
            mSource->Deinit();
        }
        HDRHandlerTesting::SetPassTiming(std::chrono::milliseconds(0), std::chrono::milliseconds(0));
        KTAVHDRHandlerFactoryInterface::Install(nullptr);
        KTAVManagerUnitsTest::TearDown();
    }

    // The source, registered, with its real converter and so its handler.
    void Start(int64_t hysteresisMsec = -1)
    {
        mSource = std::make_shared<KTAVHDRTestSource>(hysteresisMsec);
        ASSERT_TRUE(KTAVManager::GetInstance()->RegisterUnit(mSource).Succeeded());
        ASSERT_TRUE(mSource->CreateOutputPins(KTAVPinQueueModePull).Succeeded());
        ASSERT_TRUE(mSource->CreateVideoBufferConverter(nullptr).Succeeded());
        mHandler = mSource->GetHDRHandler();
        ASSERT_NE(mHandler, nullptr);
        KTAVUnitPtr converter;
        ASSERT_TRUE(KTAVManager::GetInstance()->FindFilter(3, converter, mSource, "").Succeeded());
        mConverter = std::dynamic_pointer_cast<KTAVVideoBufferConverter>(converter);
        ASSERT_TRUE(mConverter);
    }

    // One detection pass on that sample, finished.
    void Pass(bool hdr)
    {
        const int64_t before = mHandler->GetPassCount();
        mSource->QueueSample(hdr);
        ASSERT_TRUE(TestWaitUntil([&] { return mHandler->GetPassCount() > before; }));
    }

    // Passes over the samples ('1' HDR); the converter's "HDR to SDR
    // (Enable)" after each, as text.
    std::string Passes(const std::string& samples)
    {
        std::string enabled;
        for (char sample : samples) {
            Pass(sample == '1');
            enabled += mConverter->GetConvertHDRToSDR() ? '1' : '0';
        }
        return enabled;
    }

    const KTAVScopedUnitType mConverterType = KTAVScopedUnitType::Filter(
        3, [](const KTAVFilterCreationDescriptor& descriptor) {
            return std::shared_ptr<KTAVFilter>(std::make_shared<KTAVVideoBufferConverter>(descriptor));
        });
    std::shared_ptr<KTAVHDRTestSource> mSource;
    const HDRHandler* mHandler = nullptr;
    std::shared_ptr<KTAVVideoBufferConverter> mConverter;
};

TEST_F(HDRHandlerConcurrencyTest, ASourceInHDRFromTheStartIsDecidedAtTheFirstPass)
{
    Start();
    EXPECT_EQ(mHandler->GetThreadName(), "HDRHandler Detection Thread <HDR Source>");
    EXPECT_EQ(Passes("1"), "1");
    // The system keeps the first 15 bytes of the name.
    EXPECT_EQ(KTAVCountThreadsNamed("HDRHandler Dete"), 1);
    EXPECT_EQ(mSource->Reports(), std::vector<bool>{true});
}

TEST_F(HDRHandlerConcurrencyTest, ADeviceThatToneMapsItselfKeepsTheConverterOff)
{
    Start();
    mSource->SetToneMapping(true);
    EXPECT_EQ(Passes("1"), "0");
    EXPECT_EQ(mSource->Reports(), std::vector<bool>{true});
}

TEST_F(HDRHandlerConcurrencyTest, TheDefaultWindowOfThreeNeedsThreePassesEachWay)
{
    Start();
    EXPECT_EQ(Passes("0110111000"), "0000001110");
    // Reported at the first pass and at each change, with forced notification.
    EXPECT_EQ(mSource->Reports(), (std::vector<bool>{false, true, false}));
}

TEST_F(HDRHandlerConcurrencyTest, TheHysteresisSizesTheWindow)
{
    const struct {
        int64_t msec;
        std::string samples;
        std::string enabled;
    } cases[] = {{1000, "0110", "0011"}, {1200, "01110", "00011"}, {0, "11111", "00000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.msec);
        Start(c.msec);
        EXPECT_EQ(Passes(c.samples), c.enabled);
        mSource->Close();
        mSource->Deinit();
        mSource.reset();
    }
}

TEST_F(HDRHandlerConcurrencyTest, TheDevicesToneMappingSwitchesTheConverterWhileHDRIsDecided)
{
    Start();
    EXPECT_EQ(Passes("1"), "1");
    mSource->SetToneMapping(true);
    EXPECT_EQ(Passes("1"), "0");
    mSource->SetToneMapping(false);
    EXPECT_EQ(Passes("1"), "1");
    EXPECT_EQ(Passes("000"), "110");
    // No HDR: the device's tone mapping leaves the converter alone.
    mSource->SetToneMapping(true);
    EXPECT_EQ(Passes("00"), "00");
    EXPECT_EQ(mSource->Reports(), (std::vector<bool>{true, false}));
}

TEST_F(HDRHandlerConcurrencyTest, ATriggerEndsTheWaitAndDecidesFromTheCurrentSampleAlone)
{
    // Passes far apart: only the trigger starts the next one.
    HDRHandlerTesting::SetPassTiming(std::chrono::hours(1), std::chrono::hours(1));
    Start();
    EXPECT_EQ(Passes("0"), "0");
    auto* handler = const_cast<HDRHandler*>(mHandler);
    mSource->QueueSample(true);
    const int64_t before = mHandler->GetPassCount();
    handler->TriggerDetection();
    ASSERT_TRUE(TestWaitUntil([&] { return mHandler->GetPassCount() > before; }));
    EXPECT_TRUE(mConverter->GetConvertHDRToSDR());
    EXPECT_EQ(mSource->Reports(), (std::vector<bool>{false, true}));
}

TEST_F(HDRHandlerConcurrencyTest, DeinitStopsAWaitingThreadAtOnce)
{
    HDRHandlerTesting::SetPassTiming(std::chrono::hours(1), std::chrono::hours(1));
    Start();
    EXPECT_EQ(Passes("1"), "1");
    // The wait is an hour long: Deinit returns because the stop ends it.
    mSource->Deinit();
    EXPECT_EQ(mSource->GetHDRHandler(), nullptr);
    EXPECT_TRUE(TestWaitUntil([] { return KTAVCountThreadsNamed("HDRHandler Dete") == 0; }));
}

TEST_F(HDRHandlerConcurrencyTest, DeinitDoesNotHoldTheSourceAgainstThePassItWaitsFor)
{
    Start();
    EXPECT_EQ(Passes("1"), "1");
    // The next pass waits for its sample; when the sample comes the source
    // reads its own state, while Deinit is ending the handler.
    mSource->LookAgainAfterEachSample();
    ASSERT_TRUE(TestWaitUntil([this] { return mSource->WaitsForASample(); }));
    std::thread feeder([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        mSource->QueueSample(true);
    });
    const auto start = std::chrono::steady_clock::now();
    mSource->Deinit();
    const auto took = std::chrono::steady_clock::now() - start;
    feeder.join();
    // Deinit waited for that pass to end, rather than giving up on the
    // handler after its ten-second stop timeout while the pass stood at the
    // source's lock.
    EXPECT_TRUE(mSource->LookedAgain());
    EXPECT_LT(took, std::chrono::seconds(9));
}

TEST_F(HDRHandlerConcurrencyTest, OtherModesOnlyReportAndTheThreadEndsWithItsSource)
{
    auto source = std::make_shared<KTAVHDRTestSource>();
    ASSERT_TRUE(source->CreateOutputPins(KTAVPinQueueModePull).Succeeded());
    source->Close(); // samples answer at once: false
    auto handler = std::make_unique<HDRHandler>(source, 1);
    ASSERT_TRUE(TestWaitUntil([&] { return source->Reports().size() >= 3; }));
    for (bool report : source->Reports())
        EXPECT_FALSE(report);
    // Without its source the thread ends by itself; the handler goes later.
    // A pass may hold the source for a moment, so it goes soon, not at once.
    source->Deinit();
    std::weak_ptr<KTAVHDRTestSource> weak = source;
    source.reset();
    EXPECT_TRUE(TestWaitUntil([&] { return weak.expired(); }));
    EXPECT_TRUE(TestWaitUntil([] { return KTAVCountThreadsNamed("HDRHandler Dete") == 0; }));
    const int64_t passes = handler->GetPassCount();
    handler.reset();
    EXPECT_GE(passes, 3);
}

} // namespace
