/*
 * Checks audio formats, their JSON form, and audio buffers that convert between 16-bit and float
 * samples. A format supplies the frame size and rate from which byte counts and durations are
 * worked out, and a buffer's size is fitted to whole frames. Converting fills a new buffer through
 * a helper that the source buffer creates at the first real conversion and then keeps. Buffers
 * need the manager's RAM pool, so it is created before any of them is requested.
 */
#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVAudioBufferHelper.h"
#include "engine/buffers/KTAVAudioFormatConfiguration.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/KTAVVideoFormat.h"
#include "engine/manager/KTAVManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Two channels of 2 bytes make a frame of 4 bytes here and of 8 bytes in the float format below;
// the byte counts in the tests follow from these.
const KTAVAudioFormat kStereo16(48000, 2, KTAVAudioSampleTypeInt16, 0);
const KTAVAudioFormat kStereoFloat(48000, 2, KTAVAudioSampleTypeFloat, 0);

// Durations are in microseconds and sample counts here are whole frames: 48000 frames a second for
// 10000 microseconds give 480 frames, and 480 times 4 bytes is 1920.
TEST(KTAVAudioFormat, DurationArithmetic)
{
    EXPECT_EQ(kStereo16.GetSampleCountForDuration(10000), 480);
    EXPECT_EQ(kStereo16.GetByteCountForDuration(10000), 1920);
    EXPECT_EQ(kStereoFloat.GetByteCountForDuration(10000), 3840);
    EXPECT_EQ(kStereo16.GetDurationForByteCount(1920), 10000);
    EXPECT_EQ(kStereo16.GetSampleCountForDuration(1), 1);  // rounded up
    // 21333 microseconds are 1023.98 frames, rounded up to 1024.
    EXPECT_EQ(kStereo16.GetSampleCountForDuration(21333), 1024);
    // In this direction the result is rounded down: 4096 bytes are 1024 frames, which at 44100 Hz
    // last 23219.95 microseconds.
    EXPECT_EQ(KTAVAudioFormat(44100, 2, KTAVAudioSampleTypeInt16, 0).GetDurationForByteCount(4096), 23219);
}

TEST(KTAVAudioFormat, FormatsWithoutFrameSizeOrRateGiveZeroInsteadOfDividing)
{
    // This test has no fixture to create the pool, and its last row does get a buffer.
    KTAVManager::GetInstance()->CreateMemoryPoolRAM();
    const KTAVAudioFormat cases[] = {
        KTAVAudioFormat(48000, 2, KTAVAudioSampleTypeNone, 0),
        KTAVAudioFormat(48000, 0, KTAVAudioSampleTypeFloat, 0),
        KTAVAudioFormat(0, 2, KTAVAudioSampleTypeFloat, 0),
    };
    for (const KTAVAudioFormat& format : cases) {
        EXPECT_EQ(format.GetDurationForByteCount(4096), 0);
        // A buffer is refused exactly when the frame size is zero. The row with rate 0 still has
        // 8-byte frames, so it gets a buffer even though its duration is 0.
        EXPECT_EQ(KTAVAudioBuffer::GetAudioBuffer("x", 4096, format, nullptr, 0) == nullptr,
                  format.GetBytesPerFrame() == 0);
    }
}

TEST(KTAVAudioFormat, EqualityIgnoresMaskAndPlanarFlag)
{
    // Has a different channel mask and the planar flag set, yet counts as equal; the rate and the
    // sample type do make a difference in the checks below.
    const auto other = std::make_shared<KTAVAudioFormat>(48000, 2, KTAVAudioSampleTypeInt16, 3, true);
    EXPECT_TRUE(kStereo16.IsEqual(other));
    EXPECT_FALSE(kStereoFloat.IsEqual(other));
    EXPECT_FALSE(kStereo16.IsEqual(std::make_shared<KTAVAudioFormat>(44100, 2, KTAVAudioSampleTypeInt16, 0)));
    EXPECT_FALSE(kStereo16.IsEqual(std::make_shared<KTAVVideoFormat>()));
    EXPECT_FALSE(kStereo16.IsEqual(nullptr));
}

TEST(KTAVAudioFormatConfiguration, ToJSONIsCompactAndSorted)
{
    // The keys come out in alphabetical order without spaces. The sampleTypeInfo text explains the
    // numbers used for sampleType.
    EXPECT_EQ(KTAVAudioFormatConfiguration(kStereoFloat).ToJSON(),
              "{\"channelMask\":0,\"numChannels\":2,\"sampleRateHz\":48000,\"sampleType\":2,"
              "\"sampleTypeInfo\":\"1-short,2-float\"}");
}

// Reading reports Ok for each of these rows and puts in 0 or None for what it cannot use. A number
// in quotes is parsed, 1.6 channels round to 2, true counts as sample type 1, and the unknown type
// 3 becomes None.
TEST(KTAVAudioFormatConfiguration, FromJSONReadsLeniently)
{
    const struct {
        const char* text;
        uint32_t rate, channels, mask;
        KTAVAudioSampleType type;
    } cases[] = {
        {"{\"sampleRateHz\":44100,\"numChannels\":6,\"channelMask\":63,\"sampleType\":1}", 44100, 6, 63,
         KTAVAudioSampleTypeInt16},
        {"{\"sampleRateHz\":48000,\"sampleType\":2}", 48000, 0, 0, KTAVAudioSampleTypeFloat},
        {"{\"sampleRateHz\":48000,\"numChannels\":2,\"sampleType\":3}", 48000, 2, 0, KTAVAudioSampleTypeNone},
        {"{\"sampleRateHz\":\"44100\",\"numChannels\":1.6,\"sampleType\":true}", 44100, 2, 0, KTAVAudioSampleTypeInt16},
        {"[48000, 2, 2]", 0, 0, 0, KTAVAudioSampleTypeNone},
    };
    for (const auto& c : cases) {
        // Starts from a filled format and an odd mask, so that a 0 afterwards shows that the field
        // was reset and not just left alone.
        KTAVAudioFormatConfiguration config(kStereoFloat);
        config.SetChannelMask(99);
        EXPECT_EQ(config.FromJSON(c.text).GetCode(), KTAVResult::Ok) << c.text;
        EXPECT_EQ(config.GetSampleRate(), c.rate) << c.text;
        EXPECT_EQ(config.GetChannelCount(), c.channels) << c.text;
        EXPECT_EQ(config.GetChannelMask(), c.mask) << c.text;
        EXPECT_EQ(config.GetSampleType(), c.type) << c.text;
    }
}

class KTAVAudioBufferTest : public ::testing::Test {
protected:
    void SetUp() override { KTAVManager::GetInstance()->CreateMemoryPoolRAM(); }

    // Builds a stereo buffer from interleaved samples, so their number should be even to give
    // whole frames. The fixed timestamp and duration let a test see whether a conversion carries
    // them over.
    static std::shared_ptr<KTAVAudioBuffer> MakeInt16(const std::vector<int16_t>& samples)
    {
        auto buffer = KTAVAudioBuffer::GetAudioBuffer("mic", static_cast<int64_t>(samples.size() * 2), kStereo16,
                                                      samples.data(), static_cast<int64_t>(samples.size() * 2));
        buffer->SetTimestamp(KTAVTimestamp(123456));
        buffer->SetDuration(KTAVDuration(10000));
        return buffer;
    }
    static std::vector<uint8_t> Bytes(const KTAVMediaBufferPtr& buffer)
    {
        // Filled in by the lock. The bytes are copied into the returned vector before the lock is
        // released at the end of the scope.
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVMediaBufferReadLock lock(buffer, &ram);
        return std::vector<uint8_t>(ram->GetData(), ram->GetData() + ram->GetSize());
    }
};

TEST_F(KTAVAudioBufferTest, SizeIsRoundedUpToWholeFrames)
{
    auto buffer = KTAVAudioBuffer::GetAudioBuffer("a", 1001, kStereo16, nullptr, 0);
    ASSERT_TRUE(buffer);
    // 1001 bytes need 251 frames of 4 bytes, which is 1004.
    EXPECT_EQ(buffer->GetCapacity(), 1004);
    EXPECT_EQ(buffer->GetMediaType(), KTAVMediaTypeAudio);
    ASSERT_TRUE(buffer->GetAudioFormat());
    EXPECT_TRUE(buffer->GetAudioFormat()->IsEqual(std::make_shared<KTAVAudioFormat>(kStereo16)));
    // Both getters give the same object, not two equal ones.
    EXPECT_EQ(buffer->GetAudioFormat(), buffer->GetMediaFormat());
}

TEST_F(KTAVAudioBufferTest, SampleCountAndFormatCopy)
{
    auto buffer = KTAVAudioBuffer::GetAudioBuffer("a", 1920, kStereo16, nullptr, 0);
    // Counts the samples of both channels: 1920 bytes at 2 bytes each, twice the number of frames.
    EXPECT_EQ(buffer->GetSampleCount(), 960);
    std::shared_ptr<KTAVMediaFormat> copy;
    ASSERT_TRUE(buffer->CopyMediaFormat(&copy).Succeeded());
    ASSERT_TRUE(std::dynamic_pointer_cast<KTAVAudioFormat>(copy));
    // The copy is a separate object, so changing it leaves the buffer's own format alone.
    EXPECT_NE(copy, buffer->GetMediaFormat());
    EXPECT_EQ(buffer->CopyMediaFormat(nullptr).GetCode(), KTAVResult::ErrNullPointer);
}

TEST_F(KTAVAudioBufferTest, Int16ToFloatAndBack)
{
    std::vector<int16_t> samples(960);
    samples[0] = -32768;
    samples[1] = 16384;
    samples[2] = 32767;
    auto source = MakeInt16(samples);
    std::shared_ptr<KTAVAudioBuffer> floats;
    ASSERT_TRUE(source->ConvertToFloat(&floats).Succeeded());
    ASSERT_TRUE(floats);
    // The 960 samples stay 960 and grow from 2 to 4 bytes each.
    EXPECT_EQ(floats->GetDataSize(), 3840);
    EXPECT_EQ(floats->GetTimestamp(), KTAVTimestamp(123456));
    EXPECT_EQ(floats->GetDuration(), KTAVDuration(10000));
    EXPECT_EQ(floats->GetName(), "mic");
    EXPECT_EQ(floats->GetAudioFormat()->GetSampleType(), KTAVAudioSampleTypeFloat);
    const std::vector<uint8_t> bytes = Bytes(floats);
    float values[3];
    // The bytes are copied into real floats, since reading them through a cast pointer would break
    // the aliasing rules.
    std::memcpy(values, bytes.data(), sizeof(values));
    // Samples are divided by 32768, so the lowest one gives exactly -1 and the highest stays just
    // below 1.
    EXPECT_EQ(values[0], -1.0f);
    EXPECT_EQ(values[1], 0.5f);
    EXPECT_EQ(values[2], 32767.0f / 32768.0f);

    // Asking for the type the source already has still gives a new buffer with the same bytes.
    std::shared_ptr<KTAVAudioBuffer> copy;
    ASSERT_TRUE(source->ConvertToInt16(&copy).Succeeded());
    EXPECT_EQ(Bytes(copy), Bytes(source));
    EXPECT_NE(copy, source);
}

TEST_F(KTAVAudioBufferTest, FloatToInt16Clamps)
{
    const float values[4] = {1.5f, -1.5f, 0.5f, -1.0f};
    auto source = KTAVAudioBuffer::GetAudioBuffer("f", sizeof(values), kStereoFloat, values, sizeof(values));
    std::shared_ptr<KTAVAudioBuffer> shorts;
    ASSERT_TRUE(source->ConvertToInt16(&shorts).Succeeded());
    EXPECT_EQ(shorts->GetDataSize(), 8);
    const std::vector<uint8_t> bytes = Bytes(shorts);
    int16_t out[4];
    std::memcpy(out, bytes.data(), sizeof(out));
    // Values beyond full scale stop at the ends of the 16-bit range and do not wrap. The way back
    // is not an exact inverse: 16384 becomes 0.5 in the test above, but 0.5 becomes 16383 here.
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], -32768);
    EXPECT_EQ(out[2], 16383);
    EXPECT_EQ(out[3], -32768);
}

TEST_F(KTAVAudioBufferTest, ConverterIsMadeOnceAndKeptForEqualTypes)
{
    auto source = MakeInt16(std::vector<int16_t>(64));
    std::shared_ptr<KTAVAudioBuffer> out;
    // No helper exists until a conversion needs one.
    EXPECT_FALSE(source->GetHelper());
    ASSERT_TRUE(source->ConvertToFloat(&out).Succeeded());
    auto helper = source->GetHelper();
    ASSERT_TRUE(helper);
    const CSampleFunnel* converter = helper->GetConverter();
    ASSERT_NE(converter, nullptr);
    ASSERT_TRUE(source->ConvertToFloat(&out).Succeeded());
    // The same address means that the converter was used again and not rebuilt.
    EXPECT_EQ(helper->GetConverter(), converter);
    ASSERT_TRUE(source->ConvertToInt16(&out).Succeeded());  // a plain copy
    EXPECT_EQ(helper->GetConverter(), converter);
    // The plain copy to 16 bits left the converter set up for float, so a later float conversion
    // can still use it.
    EXPECT_EQ(helper->GetConverterTargetType(), KTAVAudioSampleTypeFloat);
}

TEST_F(KTAVAudioBufferTest, PartialFramesAreAnErrorNotAnException)
{
    const float values[3] = {0.1f, 0.2f, 0.3f};
    // The capacity of 16 bytes is two whole float frames, so the buffer is made, but three floats
    // fill just 12 bytes of it.
    auto source = KTAVAudioBuffer::GetAudioBuffer("f", 16, kStereoFloat, values, sizeof(values));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->GetDataSize(), 12);  // one and a half frames used
    std::shared_ptr<KTAVAudioBuffer> out;
    EXPECT_EQ(source->ConvertToInt16(&out).GetCode(), KTAVResult::ErrInvalidParameter);
    EXPECT_TRUE(out);  // the output exists even though the conversion failed
    // Both buffers are unlocked again.
    std::shared_ptr<KTAVBufferRAM> ram;
    // A lock left behind on the error path would make these write locks fail. Each successful
    // LockWrite is paired with its own UnlockWrite.
    EXPECT_TRUE(source->LockWrite<KTAVBufferRAM>(&ram).Succeeded());
    source->UnlockWrite();
    EXPECT_TRUE(out->LockWrite<KTAVBufferRAM>(&ram).Succeeded());
    out->UnlockWrite();
}

TEST_F(KTAVAudioBufferTest, AFormatWithoutSampleSizeOrChannelsConvertsToNoBuffer)
{
    // A format replaced after the buffer was made: no converter from an
    // unknown type, and no output buffer without frame size.
    const struct {
        KTAVAudioFormat format;
        bool toFloat;
    } cases[] = {
        {KTAVAudioFormat(48000, 2, KTAVAudioSampleTypeNone, 0), true},
        {KTAVAudioFormat(48000, 0, KTAVAudioSampleTypeInt16, 0), true},
        {KTAVAudioFormat(48000, 0, KTAVAudioSampleTypeInt16, 0), false},
    };
    for (const auto& c : cases) {
        auto source = MakeInt16(std::vector<int16_t>(8));
        // The format is swapped afterwards because GetAudioBuffer would refuse one without a frame
        // size from the start.
        ASSERT_TRUE(source->SetMediaFormat(std::make_shared<KTAVAudioFormat>(c.format)).Succeeded());
        std::shared_ptr<KTAVAudioBuffer> out;
        const KTAVResult result = c.toFloat ? source->ConvertToFloat(&out) : source->ConvertToInt16(&out);
        // Prints the index of the failing row. This works because c is a reference into the array
        // and not a copy.
        EXPECT_EQ(result.GetCode(), KTAVResult::ErrNullPointer) << &c - cases;
        EXPECT_FALSE(out) << &c - cases;
    }
}

// The helper refers to its buffer weakly. Attaching an expired pointer fails, and so does
// converting with nothing attached.
TEST_F(KTAVAudioBufferTest, HelperRefusesDeadOrNonAudioBuffers)
{
    KTAVAudioBufferHelper helper("h");
    std::shared_ptr<KTAVAudioBuffer> out;
    EXPECT_EQ(helper.Attach(std::weak_ptr<KTAVMediaBuffer>()).GetCode(), KTAVResult::ErrNullPointer);
    EXPECT_EQ(helper.ConvertSampleType(&out, KTAVAudioSampleTypeFloat).GetCode(), KTAVResult::ErrNullPointer);
    {
        auto buffer = MakeInt16(std::vector<int16_t>(4));
        EXPECT_TRUE(helper.Attach(buffer).Succeeded());
    }
    // The buffer died with the block above; attaching it did not keep it alive, so the conversion
    // finds no source and makes no output.
    EXPECT_EQ(helper.ConvertSampleType(&out, KTAVAudioSampleTypeFloat).GetCode(), KTAVResult::ErrNullPointer);
    EXPECT_FALSE(out);
}

} // namespace
