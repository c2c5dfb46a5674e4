// The AAC encoder unit over the scripted stand-in (settings, gap restarts,
// time stamps, refusals) and over libavcodec, whose ADTS output faad and
// ffmpeg decode.

#include "engine/codecs/KTAVAudioEncoderAacMainConcept.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "tests/engine/codecs/CTestMainConcept.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/KTAVTestReceiver.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace CTestMainConcept;

template <class T>
T SettingAt(const Bytes& record, size_t offset)
{
    T value{};
    std::memcpy(&value, record.data() + offset, sizeof value);
    return value;
}

class KTAVAudioEncoderAacTest : public MainConceptTest {
protected:
    void SetUp() override
    {
        MainConceptTest::SetUp();
        ASSERT_TRUE(encoder->Init().Succeeded());
        ASSERT_TRUE(encoder->ConnectOutputPin(0, output).Succeeded());
        ASSERT_TRUE(encoder->SetUnitState(KTAVUnitStateRunning).Succeeded());
    }
    void TearDown() override
    {
        encoder->Deinit();
        MainConceptTest::TearDown();
    }

    // 1024 frames of stereo silence at this time stamp.
    KTAVResult Feed(int64_t timestamp, uint32_t rate = 48000)
    {
        return encoder->InputMediaBufferReceived(nullptr, 0, Pcm(std::vector<int16_t>(2048), rate, 2, timestamp));
    }

    std::shared_ptr<KTAVAudioEncoderAacMainConcept> encoder =
        std::make_shared<KTAVAudioEncoderAacMainConcept>(KTAVFilterCreationDescriptor{7, false});
    std::shared_ptr<KTAVTestReceiver> output = std::make_shared<KTAVTestReceiver>("encoder output");
};

TEST(KTAVAudioEncoderAacCodes, BitRatesMapToTheFirstCodeThatReachesThem)
{
    struct Case {
        uint32_t bitRate;
        int32_t code;
    };
    const Case cases[] = {{0, 1},         {6000, 1},     {6001, 2},      {128000, 19}, {128001, 20},
                          {320000, 24},   {1024000, 31}, {1024001, 20},  {2000000, 20}};
    for (const Case& c : cases)
        EXPECT_EQ(KTAVAudioEncoderAacMainConcept::AacBitrateCodeFromBitrate(c.bitRate), c.code) << c.bitRate;
}

TEST(KTAVAudioEncoderAacConfigurationJSON, ReadsBothKeysAndWritesThemInOrder)
{
    KTAVAudioEncoderAacConfiguration configuration;
    EXPECT_EQ(configuration.ToJSON(), R"j({"Bit rate (bps)":320000,"Sample rate (Hz)":48000})j");
    EXPECT_TRUE(configuration.FromJSON(R"j({"Bit rate (bps)":128000})j").Succeeded());
    EXPECT_EQ(configuration.mBitRate, 128000);
    EXPECT_EQ(configuration.mSampleRate, 0);
    EXPECT_EQ(configuration.FromJSON("not json").GetCode(), KTAVResult::ErrInvalidParameter);
    EXPECT_EQ(configuration.mBitRate, 128000);
    // A text that is JSON but no object has neither key: both read 0.
    EXPECT_TRUE(configuration.FromJSON("[320000, 48000]").Succeeded());
    EXPECT_EQ(configuration.mBitRate, 0);
    EXPECT_EQ(configuration.mSampleRate, 0);
}

TEST_F(KTAVAudioEncoderAacTest, OpensFromTheFirstBufferWithTheSettingsRecord)
{
    encoder->SetJsonProperty(kKTAVPropAudioEncoderConfiguration,
                               R"j({"Bit rate (bps)":192000,"Sample rate (Hz)":48000})j");
    ASSERT_TRUE(Feed(1000000).Succeeded());
    const MCTesting::AacEncoderLog log = MCTesting::GetAacEncoderLog();
    ASSERT_EQ(log.settings.size(), 1u);
    const Bytes& settings = log.settings[0];
    EXPECT_EQ(SettingAt<int32_t>(settings, 0), 2);
    EXPECT_EQ(SettingAt<int32_t>(settings, 12), 21);
    EXPECT_EQ(SettingAt<int32_t>(settings, 28), 16);
    EXPECT_EQ(SettingAt<int64_t>(settings, 36), 1000000 * 9 / 100 * 300 + 2700);
    EXPECT_EQ(SettingAt<int32_t>(settings, 44), 27000000);
    EXPECT_EQ(SettingAt<int32_t>(settings, 56), 1);
    EXPECT_EQ(log.lastCheckRate, 48000);
    EXPECT_EQ(log.puts, (std::vector<uint32_t>{4096}));
}

TEST_F(KTAVAudioEncoderAacTest, FramesCarryTheLibraryTimeAndOneFrameDuration)
{
    MCTesting::AacEncoderScript script;
    script.heldFrames = 0;
    MCTesting::SetAacEncoderScript(script);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Feed(i * 21333).Succeeded());
    const auto deliveries = output->Deliveries();
    ASSERT_EQ(deliveries.size(), 3u);
    const int64_t start = 2700;
    for (size_t i = 0; i < deliveries.size(); ++i) {
        const int64_t ticks = start + static_cast<int64_t>(i) * 1024 * 27000000 / 48000;
        EXPECT_EQ(deliveries[i].buffer->GetTimestamp().GetMicroseconds(), ticks / 27);
        EXPECT_EQ(deliveries[i].buffer->GetDuration().GetMicroseconds(), 21333);
        EXPECT_EQ(BytesOf(deliveries[i].buffer).size(), 8u);
    }
}

TEST_F(KTAVAudioEncoderAacTest, OutputCallbacksTakeOnlyTheFrameTime)
{
    ASSERT_TRUE(Feed(0).Succeeded());
    output->Clear();
    int64_t info[2] = {0, 27000000};
    // Without a requested buffer nothing goes out.
    EXPECT_EQ(encoder->HandleAuxInfo(0, 0xF0002, info, 16), 0u);
    EXPECT_EQ(encoder->ConfirmOutputBytes(4), 0u);
    uint8_t* bytes = encoder->RequestOutputBuffer(4);
    ASSERT_NE(bytes, nullptr);
    std::memset(bytes, 0xAB, 4);
    EXPECT_EQ(encoder->ConfirmOutputBytes(4), 4u);
    // Other ids and sizes are ignored.
    encoder->HandleAuxInfo(0, 0xF0001, info, 16);
    encoder->HandleAuxInfo(0, 0xF0002, info, 8);
    encoder->HandleAuxInfo(0, 0xF0002, nullptr, 16);
    EXPECT_EQ(output->Count(), 0u);
    encoder->HandleAuxInfo(0, 0xF0002, info, 16);
    ASSERT_EQ(output->Count(), 1u);
    const auto frame = output->Deliveries()[0].buffer;
    EXPECT_EQ(frame->GetTimestamp().GetMicroseconds(), 1000000);
    EXPECT_EQ(frame->GetDuration().GetMicroseconds(), 21333);
    EXPECT_EQ(BytesOf(frame), (Bytes{0xAB, 0xAB, 0xAB, 0xAB}));
    EXPECT_EQ(frame->GetName(), "KTAVAudioEncoderAacMainConcept");
}

TEST_F(KTAVAudioEncoderAacTest, GapsAboveTheLimitRestartAfterDrainingTheLibrary)
{
    struct Case {
        int64_t gapUs; // added to the expected time of the third buffer
        int64_t limitMs;
        bool restarts;
    };
    const Case cases[] = {{21000, 20, true}, {20000, 20, false}, {20999, 20, false},
                          {-21000, 20, true}, {0, -1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gapUs << " us, limit " << c.limitMs);
        encoder->CloseEncoder();
        MCTesting::Reset();
        MCTesting::SetBackend(MCTesting::Backend::Scripted);
        output->Clear();
        encoder->SetIntProperty(kKTAVPropMaxAllowedTimestampGapMs, c.limitMs);
        // The first buffer opens; the second is never tested; the third is.
        ASSERT_TRUE(Feed(0).Succeeded());
        ASSERT_TRUE(Feed(500000).Succeeded());
        ASSERT_TRUE(Feed(500000 + 21333 + c.gapUs).Succeeded());
        const MCTesting::AacEncoderLog log = MCTesting::GetAacEncoderLog();
        EXPECT_EQ(log.news, c.restarts ? 2 : 1);
        EXPECT_EQ(log.dones, c.restarts ? 1 : 0);
        // Either way two frames are out: with a restart the one the library
        // held went out when it was drained.
        EXPECT_EQ(output->Count(), 2u);
        if (c.restarts && log.settings.size() == 2) {
            EXPECT_EQ(SettingAt<int64_t>(log.settings[1], 36), (500000 + 21333 + c.gapUs) * 9 / 100 * 300 + 2700);
        }
    }
}

TEST_F(KTAVAudioEncoderAacTest, InputAtAnotherRateIsRefused)
{
    EXPECT_EQ(Feed(0, 44100).GetCode(), KTAVResult::ErrInvalidFormat);
    EXPECT_EQ(Feed(0, 44100).GetCode(), KTAVResult::ErrInvalidFormat);
    EXPECT_EQ(MCTesting::GetAacEncoderLog().news, 0);
    EXPECT_TRUE(Feed(0, 48000).Succeeded());
}

TEST_F(KTAVAudioEncoderAacTest, LibraryRefusalsAndWrongInputGiveTheirResults)
{
    struct Case {
        const char* name;
        MCTesting::AacEncoderScript script;
        int32_t code;
    };
    std::vector<Case> cases(4);
    cases[0] = {"check", {}, KTAVResult::ErrNullPointer};
    cases[0].script.checkStatus = 3;
    cases[1] = {"new", {}, KTAVResult::ErrNullPointer};
    cases[1].script.newFails = true;
    cases[2] = {"init", {}, KTAVResult::ErrNullPointer};
    cases[2].script.initStatus = 4;
    cases[3] = {"put", {}, KTAVResult::ErrEncoder};
    cases[3].script.putStatus = 9;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        encoder->CloseEncoder();
        MCTesting::SetAacEncoderScript(c.script);
        EXPECT_EQ(Feed(0).GetCode(), c.code);
    }
    EXPECT_EQ(encoder->InputMediaBufferReceived(nullptr, 0, Compressed({1, 2, 3})).GetCode(),
              KTAVResult::ErrNullPointer);
    EXPECT_EQ(encoder->PushVideoBuffer(Compressed({1})).GetCode(), KTAVResult::ErrNoData);
    EXPECT_FALSE(encoder->AcceptsVideo());
    EXPECT_TRUE(encoder->AcceptsAudio());
    ASSERT_TRUE(encoder->SetUnitState(KTAVUnitStatePaused).Succeeded());
    EXPECT_EQ(Feed(0).GetCode(), KTAVResult::ErrInvalidState);
    encoder->Deinit();
    EXPECT_EQ(Feed(0).GetCode(), KTAVResult::ErrNotInitialized);
}

TEST_F(KTAVAudioEncoderAacTest, ANewConfigurationAndDeinitDrainTheLibrary)
{
    ASSERT_TRUE(Feed(0).Succeeded());
    EXPECT_EQ(output->Count(), 0u);
    encoder->SetJsonProperty(kKTAVPropAudioEncoderConfiguration,
                               R"j({"Bit rate (bps)":96000,"Sample rate (Hz)":48000})j");
    EXPECT_EQ(output->Count(), 1u);
    EXPECT_EQ(encoder->GetJsonProperty(kKTAVPropAudioEncoderConfiguration),
              R"j({"Bit rate (bps)":96000,"Sample rate (Hz)":48000})j");
    ASSERT_TRUE(Feed(21333).Succeeded());
    encoder->Deinit();
    EXPECT_EQ(output->Count(), 2u);
    EXPECT_EQ(MCTesting::GetAacEncoderLog().frees, 2);
}

// The real encoder: a 440 Hz tone, as faad and ffmpeg hear it.
class KTAVAudioEncoderAacStreamTest : public KTAVAudioEncoderAacTest {
protected:
    void SetUp() override
    {
        KTAVAudioEncoderAacTest::SetUp();
        MCTesting::SetBackend(MCTesting::Backend::LibAVCodec);
    }
};

TEST_F(KTAVAudioEncoderAacStreamTest, ToneDecodesCleanlyWithEveryFrameAndItsPitch)
{
    constexpr uint32_t kRate = 48000;
    constexpr int64_t kBlock = 960; // 20 ms
    constexpr int kBlocks = 100;
    for (int i = 0; i < kBlocks; ++i) {
        const auto samples = Tone(440.0, kRate, 2, i * kBlock, kBlock);
        ASSERT_TRUE(encoder->InputMediaBufferReceived(nullptr, 0, Pcm(samples, kRate, 2, i * 20000)).Succeeded());
    }
    encoder->Deinit();
    const auto deliveries = output->Deliveries();
    ASSERT_GE(deliveries.size(), static_cast<size_t>(kBlocks * kBlock / 1024));
    Bytes stream;
    for (size_t i = 0; i < deliveries.size(); ++i) {
        const Bytes frame = BytesOf(deliveries[i].buffer);
        ASSERT_EQ(SplitAdts(frame).size(), 1u) << "buffer " << i;
        stream.insert(stream.end(), frame.begin(), frame.end());
        if (i > 0) {
            const int64_t step = deliveries[i].buffer->GetTimestamp().GetMicroseconds() -
                                 deliveries[i - 1].buffer->GetTimestamp().GetMicroseconds();
            EXPECT_NEAR(static_cast<double>(step), 21333.33, 1.0);
        }
    }
    CTestTemporaryFolder folder("aac-encoder");
    const std::string path = folder.Path("tone.aac");
    CTestMediaTools::WriteFile(path, stream);

    EXPECT_EQ(CTestMediaTools::DecodeErrors(path, "aac"), "");
    const auto probe = CTestMediaTools::Probe("-count_frames -show_streams", path);
    EXPECT_EQ(probe["streams"][0]["nb_read_frames"].get<std::string>(), std::to_string(deliveries.size()));
    EXPECT_EQ(probe["streams"][0]["sample_rate"].get<std::string>(), "48000");
    EXPECT_EQ(probe["streams"][0]["channels"].get<int>(), 2);

    int status = 0;
    const std::string faad =
        CTestMediaTools::Run("faad -q -o " + folder.Path("tone.wav") + " " + path, status, true);
    EXPECT_EQ(status, 0) << faad;
    EXPECT_EQ(faad.find("rror"), std::string::npos) << faad;

    // The pitch from the zero crossings of one channel, leaving the start out.
    const std::string pcm = CTestMediaTools::Run(
        "ffmpeg -v error -f aac -i " + path + " -ac 1 -f s16le -", status);
    ASSERT_EQ(status, 0);
    std::vector<int16_t> mono(pcm.size() / 2);
    std::memcpy(mono.data(), pcm.data(), mono.size() * 2);
    ASSERT_GT(mono.size(), 48000u + 4800u);
    int crossings = 0;
    size_t first = 0, last = 0;
    for (size_t i = 4800 + 1; i < mono.size() - 2400; ++i) {
        if (mono[i - 1] < 0 && mono[i] >= 0) {
            if (crossings == 0)
                first = i;
            last = i;
            ++crossings;
        }
    }
    ASSERT_GT(crossings, 100);
    const double hz = (crossings - 1) * static_cast<double>(kRate) / static_cast<double>(last - first);
    EXPECT_NEAR(hz, 440.0, 1.0);
}

} // namespace
