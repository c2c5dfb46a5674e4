// The AAC decoder unit over the scripted stand-in (configuration record,
// reopening on framing and property changes, delivery and conversion) and
// over libavcodec, whose 16-bit output equals ffmpeg's decoding.

#include "engine/codecs/KTAVAudioDecoderAAC_MainConcept.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "tests/engine/codecs/CTestMainConcept.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/KTAVTestReceiver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using namespace CTestMainConcept;

const Bytes kAdtsFrame = {0xFF, 0xF1, 0x50, 0x80, 0x01, 0x7F, 0xFC, 0x21, 0x00, 0x49, 0x90, 0x02};
const Bytes kRawFrame = {0x21, 0x00, 0x49, 0x90, 0x02, 0x19, 0x00, 0x23};

int32_t Word(const Bytes& record, size_t offset)
{
    int32_t value = 0;
    std::memcpy(&value, record.data() + offset, sizeof value);
    return value;
}

class KTAVAudioDecoderAACTest : public MainConceptTest {
protected:
    void Start(const MCTesting::AacDecoderScript& script = {})
    {
        MCTesting::SetAacDecoderScript(script);
        ASSERT_TRUE(decoder->InitFilter(KTAVPinQueueModeThreaded, KTAVPinQueueModePassthrough).Succeeded());
        ASSERT_TRUE(decoder->ConnectOutputPin(0, output).Succeeded());
        ASSERT_TRUE(decoder->SetUnitState(KTAVUnitStateRunning).Succeeded());
    }
    void TearDown() override
    {
        decoder->Deinit();
        MainConceptTest::TearDown();
    }
    KTAVResult Feed(const Bytes& bytes, int64_t timestamp = 0)
    {
        return decoder->InputMediaBufferReceived(nullptr, 0, Compressed(bytes, timestamp));
    }
    std::shared_ptr<KTAVAudioBuffer> Delivered(size_t index)
    {
        return std::dynamic_pointer_cast<KTAVAudioBuffer>(output->Deliveries().at(index).buffer);
    }

    std::shared_ptr<KTAVAudioDecoderAAC_MainConcept> decoder =
        std::make_shared<KTAVAudioDecoderAAC_MainConcept>(KTAVFilterCreationDescriptor{21, false});
    std::shared_ptr<KTAVTestReceiver> output = std::make_shared<KTAVTestReceiver>("decoder output");
};

TEST_F(KTAVAudioDecoderAACTest, OpensWithTheConfigurationRecordAndResets)
{
    Start();
    const MCTesting::AacDecoderLog log = MCTesting::GetAacDecoderLog();
    ASSERT_EQ(log.configurations.size(), 1u);
    const Bytes& record = log.configurations[0];
    for (size_t offset = 0; offset < 128; offset += 4) {
        int32_t expected = -1;
        if (offset == 0)
            expected = 0;
        else if (offset == 64 || offset == 68)
            expected = 2;
        else if (offset == 72 || offset == 76)
            expected = 1;
        EXPECT_EQ(Word(record, offset), expected) << "offset " << offset;
    }
    EXPECT_EQ(log.resets, 1);
    EXPECT_EQ(log.opens, 1);
}

TEST_F(KTAVAudioDecoderAACTest, AFrameBecomesAFloatBufferWithItsInputsTime)
{
    Start();
    ASSERT_TRUE(Feed(kAdtsFrame, 123456).Succeeded());
    ASSERT_EQ(output->Count(), 1u);
    const auto audio = Delivered(0);
    ASSERT_TRUE(audio);
    const auto format = audio->GetAudioFormat();
    EXPECT_EQ(format->GetSampleType(), KTAVAudioSampleTypeFloat);
    EXPECT_EQ(format->GetSampleRate(), 48000u);
    EXPECT_EQ(format->GetChannelCount(), 2u);
    EXPECT_EQ(audio->GetSampleCount(), 2048);
    EXPECT_EQ(audio->GetTimestamp().GetMicroseconds(), 123456);
    EXPECT_EQ(audio->GetDuration().GetMicroseconds(), 21333);
    const Bytes bytes = BytesOf(audio);
    float second = 0;
    std::memcpy(&second, bytes.data() + 4, 4);
    EXPECT_FLOAT_EQ(second, 8.0f / 32768.0f);
}

TEST_F(KTAVAudioDecoderAACTest, FloatsAreDeliveredAsIntegersWhenFloatOutputIsOff)
{
    Start();
    decoder->SetBoolProperty("Output Float", false);
    decoder->SetIntProperty("Output Format", 6);
    ASSERT_TRUE(Feed(kAdtsFrame).Succeeded());
    ASSERT_EQ(output->Count(), 1u);
    EXPECT_EQ(Delivered(0)->GetAudioFormat()->GetSampleType(), KTAVAudioSampleTypeInt16);
    EXPECT_EQ(Delivered(0)->GetDuration().GetMicroseconds(), 4096 * 1000000LL / (4 * 2 * 48000));
    EXPECT_EQ(Word(MCTesting::GetAacDecoderLog().configurations.back(), 68), 6);
}

TEST_F(KTAVAudioDecoderAACTest, ChangeOfFramingReopensBeforeFeeding)
{
    Start();
    Feed(kAdtsFrame);
    Feed(kRawFrame);
    EXPECT_EQ(decoder->GetIntProperty("Bitstream Format"), 4);
    Feed({0x42});
    EXPECT_EQ(decoder->GetIntProperty("Bitstream Format"), 4);
    Feed(kAdtsFrame);
    EXPECT_EQ(decoder->GetIntProperty("Bitstream Format"), 0);
    const MCTesting::AacDecoderLog log = MCTesting::GetAacDecoderLog();
    ASSERT_EQ(log.configurations.size(), 3u);
    EXPECT_EQ(Word(log.configurations[1], 0), 4);
    EXPECT_EQ(Word(log.configurations[2], 0), 0);
    EXPECT_EQ(log.opens, 3);
    EXPECT_EQ(log.releases, 2);
    EXPECT_EQ(output->Count(), 4u);
}

TEST_F(KTAVAudioDecoderAACTest, OnlyAChangedPropertyReopens)
{
    Start();
    decoder->SetIntProperty("Max Output Channels", 2);
    EXPECT_EQ(MCTesting::GetAacDecoderLog().opens, 1);
    decoder->SetIntProperty("Max Output Channels", 6);
    const MCTesting::AacDecoderLog log = MCTesting::GetAacDecoderLog();
    EXPECT_EQ(log.opens, 2);
    EXPECT_EQ(Word(log.configurations.back(), 64), 6);
}

TEST_F(KTAVAudioDecoderAACTest, APropertySetBeforeInitLeavesNoStreamBehind)
{
    decoder->SetIntProperty("Decoder HE", 0);
    Start();
    decoder->Deinit();
    const MCTesting::AacDecoderLog log = MCTesting::GetAacDecoderLog();
    EXPECT_EQ(log.opens, 2);
    EXPECT_EQ(log.releases, 2);
}

TEST_F(KTAVAudioDecoderAACTest, FlushDeliversNothing)
{
    MCTesting::AacDecoderScript script;
    script.heldFrames = 3;
    Start(script);
    decoder->SetBoolProperty(kKTAVCmdFlush, true);
    EXPECT_EQ(output->Count(), 0u);
    EXPECT_GE(MCTesting::GetAacDecoderLog().drains, 1);
}

TEST_F(KTAVAudioDecoderAACTest, FeedLoopEndsAndFirstFrameIsNudged)
{
    MCTesting::AacDecoderScript script;
    script.maxConsume = 0;
    script.status = 0;
    Start(script);
    EXPECT_TRUE(Feed(kAdtsFrame).Succeeded());
    EXPECT_EQ(MCTesting::GetAacDecoderLog().feeds.back(), kAdtsFrame.size());
    decoder->Deinit();
    // A first feed that consumed but decoded nothing is fed once more with
    // one byte.
    script = {};
    script.decodedBytes = 0;
    MCTesting::Reset();
    MCTesting::SetBackend(MCTesting::Backend::Scripted);
    Start(script);
    EXPECT_TRUE(Feed(kAdtsFrame).Succeeded());
    const auto feeds = MCTesting::GetAacDecoderLog().feeds;
    const auto first = std::find(feeds.begin(), feeds.end(), kAdtsFrame.size());
    ASSERT_TRUE(first != feeds.end() && first + 1 != feeds.end());
    EXPECT_EQ(first[1], 1u);
    // The nudge's answer is what was consumed: the rest is fed after it.
    ASSERT_TRUE(first + 2 != feeds.end());
    EXPECT_EQ(first[2], kAdtsFrame.size() - 1);
    EXPECT_EQ(output->Count(), 0u);
}

TEST_F(KTAVAudioDecoderAACTest, RefusalsAndMissingParts)
{
    MCTesting::AacDecoderScript script;
    script.configurationStatus = 3;
    MCTesting::SetAacDecoderScript(script);
    const KTAVResult result = decoder->InitFilter(KTAVPinQueueModeThreaded, KTAVPinQueueModePassthrough);
    EXPECT_EQ(result.GetKind(), 3);
    EXPECT_EQ(result.GetForeignCode(), 3);
    EXPECT_FALSE(decoder->IsInitialized());
    EXPECT_EQ(Feed(kAdtsFrame).GetCode(), KTAVResult::ErrNotInitialized);

    script = {};
    script.description = false;
    Start(script);
    EXPECT_TRUE(Feed(kAdtsFrame).Succeeded());
    EXPECT_EQ(output->Count(), 0u);
    EXPECT_EQ(decoder->InputMediaBufferReceived(nullptr, 0, Pcm({0, 0}, 48000, 2, 0)).GetCode(),
              KTAVResult::ErrNullPointer);
    ASSERT_TRUE(decoder->SetUnitState(KTAVUnitStatePaused).Succeeded());
    EXPECT_EQ(Feed(kAdtsFrame).GetCode(), KTAVResult::ErrInvalidState);
}

// A damaged ADTS frame that ends its buffer: the codec library's parser
// reads past the bytes it is given, so the stand-in hands it a padded copy
// (under AddressSanitizer a read past the buffer fails the test).
TEST_F(KTAVAudioDecoderAACTest, ADamagedFrameIsParsedWithinItsBuffer)
{
    MCTesting::SetBackend(MCTesting::Backend::LibAVCodec);
    Start();
    const Bytes damaged =
        CTestMediaTools::ReadFile(CTestMediaTools::FixturePath("fuzz/mc_aac_decoder/adts-frame-past-its-buffer"));
    ASSERT_FALSE(damaged.empty());
    Feed(damaged);
    decoder->DoFlush(true);
    EXPECT_TRUE(Feed(kAdtsFrame).Succeeded());
}

// The libavcodec backend against ffmpeg's decoding of the same ADTS file,
// fed as ADTS frames and then as raw frames after their AudioSpecificConfig.
class KTAVAudioDecoderAACStreamTest : public KTAVAudioDecoderAACTest,
                                      public testing::WithParamInterface<const char*> {
protected:
    // The samples delivered for these buffers, fed one by one.
    Bytes Decode(const std::vector<Bytes>& buffers)
    {
        output->Clear();
        for (size_t i = 0; i < buffers.size(); ++i)
            EXPECT_TRUE(Feed(buffers[i], static_cast<int64_t>(i) * 21333).Succeeded());
        Bytes decoded;
        for (const auto& delivery : output->Deliveries()) {
            const Bytes bytes = BytesOf(delivery.buffer);
            decoded.insert(decoded.end(), bytes.begin(), bytes.end());
        }
        return decoded;
    }
};

TEST_P(KTAVAudioDecoderAACStreamTest, IntegerOutputEqualsFfmpegsInBothFramings)
{
    const std::string path = CTestMediaTools::FixturePath(GetParam());
    int status = 0;
    const std::string text = CTestMediaTools::Run("ffmpeg -v error -i " + path + " -f s16le -", status);
    ASSERT_EQ(status, 0);
    const Bytes reference(text.begin(), text.end());
    MCTesting::SetBackend(MCTesting::Backend::LibAVCodec);
    Start();
    decoder->SetBoolProperty("Output Float", false);
    const std::vector<Bytes> frames = SplitAdts(CTestMediaTools::ReadFile(path));
    ASSERT_GT(frames.size(), 10u);
    EXPECT_EQ(Decode(frames), reference);
    EXPECT_EQ(output->Count(), frames.size());

    // The same frames without their headers, the stream's parameters once in
    // front as the two-byte AudioSpecificConfig: object type (profile + 1),
    // sampling-frequency index and channel configuration.
    const Bytes& first = frames.front();
    const int objectType = (first[2] >> 6) + 1;
    const int frequencyIndex = (first[2] >> 2) & 0x0F;
    const int channels = ((first[2] & 1) << 2) | (first[3] >> 6);
    const int config = (objectType << 11) | (frequencyIndex << 7) | (channels << 3);
    std::vector<Bytes> raw = {Bytes{static_cast<uint8_t>(config >> 8), static_cast<uint8_t>(config)}};
    for (const Bytes& frame : frames) {
        const size_t header = (frame[1] & 1) ? 7 : 9;
        raw.emplace_back(frame.begin() + static_cast<std::ptrdiff_t>(header), frame.end());
    }
    EXPECT_EQ(Decode(raw), reference);
    EXPECT_EQ(decoder->GetIntProperty("Bitstream Format"), 4);
    EXPECT_EQ(output->Count(), frames.size());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, KTAVAudioDecoderAACStreamTest,
                         testing::Values("aac_48k_stereo.aac", "aac_44k1_mono.aac"));

} // namespace
