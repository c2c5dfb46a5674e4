// The audio writer sink: float buffers of up to eight channels pass through
// the collectors, which are empty again after every buffer; other buffers
// are taken or refused without reading past their storage.

#include "engine/sinks/KTAVSinkAudioSQLiteWriter.h"
#include "tests/engine/sinks/KTAVSinksTest.h"
#include "tests/support/KTAVUnitHarness.h"

namespace {

class KTAVSinkAudioSQLiteWriterTest : public KTAVSinksTest {
protected:
    KTAVSinkAudioSQLiteWriterTest() : mSink(KTAVSinkCreationDescriptor{10, 0, false, false}) {}

    void TearDown() override
    {
        mSink.Deinit();
        KTAVSinksTest::TearDown();
    }

    int32_t Deliver(int pin, const KTAVMediaBufferPtr& buffer)
    {
        return mSink->InputMediaBufferReceived(mSink.In(pin), pin, buffer).GetCode();
    }
    bool CollectorsEmpty() const
    {
        for (size_t i = 0; i < KTAVSinkAudioSQLiteWriter::kCollectorCount; ++i)
            if (!mSink->GetCollector(i).GetSamples().empty())
                return false;
        return true;
    }
    static std::shared_ptr<KTAVAudioBuffer> Interleaved(uint32_t channels, uint32_t frames,
                                                        KTAVAudioSampleType type = KTAVAudioSampleTypeFloat)
    {
        return Block(KTAVAudioFormat(48000, channels, type, 0, false), frames,
                     [](uint32_t f, uint32_t c) { return static_cast<float>(c) * 0.1f + static_cast<float>(f) * 1e-4f; });
    }

    KTAVUnitHarness<KTAVSinkAudioSQLiteWriter> mSink;
};

TEST_F(KTAVSinkAudioSQLiteWriterTest, IsAnAudioSinkWithTwoPassthroughPins)
{
    EXPECT_EQ(mSink->GetFriendlyName(), "KTAVSinkAudioSQLiteWriter");
    EXPECT_TRUE(mSink->AcceptsAudio());
    EXPECT_FALSE(mSink->AcceptsVideo());
    EXPECT_EQ(Deliver(0, Interleaved(8, 16)), -5);
    ASSERT_TRUE(mSink.Init().Succeeded());
    EXPECT_EQ(mSink->GetUnitState(), KTAVUnitStatePaused);
    EXPECT_EQ(Deliver(1, Interleaved(8, 16)), -7);
    mSink.Deinit();
    EXPECT_EQ(mSink->GetUnitState(), KTAVUnitStateUninitialized);
    // The chain survives Deinit; a new Init works with it.
    ASSERT_TRUE(mSink.Init().Succeeded());
    ASSERT_TRUE(mSink.Run().Succeeded());
    EXPECT_EQ(Deliver(1, Interleaved(8, 16)), 1);
}

TEST_F(KTAVSinkAudioSQLiteWriterTest, CollectorsAreEmptyAfterEveryBuffer)
{
    ASSERT_TRUE(mSink.Init().Succeeded());
    ASSERT_TRUE(mSink.Run().Succeeded());
    // Eight channels, fewer, and counts that leave the channel position
    // mid-way: nothing stays behind in any collector.
    const struct {
        uint32_t channels;
        uint32_t frames;
    } buffers[] = {{8, 1024}, {2, 3}, {1, 7}, {3, 1000}, {8, 1}, {5, 0}};
    for (const auto& buffer : buffers) {
        EXPECT_EQ(Deliver(1, Interleaved(buffer.channels, buffer.frames)), 1) << buffer.channels;
        EXPECT_TRUE(CollectorsEmpty()) << buffer.channels << " x " << buffer.frames;
    }
}

TEST_F(KTAVSinkAudioSQLiteWriterTest, OtherBuffersAreTakenOrRefused)
{
    ASSERT_TRUE(mSink.Init().Succeeded());
    ASSERT_TRUE(mSink.Run().Succeeded());
    const auto picture = ColourPicture(VideoFormat(KTAVMakeFourCC("YUY2"), 64, 36), 10, 20, 30);
    EXPECT_EQ(Deliver(0, picture), 1);
    EXPECT_EQ(Deliver(1, picture), 1);
    EXPECT_EQ(Deliver(1, nullptr), 1);
    // 16-bit samples would be read as floats, and past the storage.
    EXPECT_EQ(Deliver(1, Interleaved(2, 64, KTAVAudioSampleTypeInt16)), -9);
    // Only eight collectors exist.
    EXPECT_EQ(Deliver(1, Interleaved(9, 64)), -9);
    EXPECT_EQ(Deliver(1, Interleaved(2, 64)), 1);
    EXPECT_TRUE(CollectorsEmpty());
}

TEST_F(KTAVSinkAudioSQLiteWriterTest, ManagerMakesItForSinkTypeTen)
{
    KTAVUnitPtr sink;
    ASSERT_TRUE(MakeSink(KTAVSinkAudioSQLiteWriter::kSinkType, sink).Succeeded());
    ASSERT_NE(std::dynamic_pointer_cast<KTAVSinkAudioSQLiteWriter>(sink), nullptr);
    EXPECT_EQ(sink->GetFriendlyName(), "KTAVSinkAudioSQLiteWriter");
}

TEST(SampleAggregationFunnelTest, KeepsEverySampleAndHandsItBack)
{
    SampleAggregationFunnel collector;
    EXPECT_EQ(collector.Process(0.5), 0.5);
    EXPECT_EQ(collector.Process(-1.0), -1.0);
    EXPECT_EQ(collector.GetSamples(), (std::vector<double>{0.5, -1.0}));
    collector.Clear();
    EXPECT_TRUE(collector.GetSamples().empty());
}

} // namespace
