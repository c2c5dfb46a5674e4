/*
 * Feeds tones and constant levels into the audio converter's input pin and checks the blocks
 * pulled from it: their stamps, length, channel mapping, level, frequency and result codes. Start
 * comes before the feeding, because it runs Init, sets the 48000 Hz stereo float output and puts
 * the converter in its running state. A default pull then asks for 20 ms, which is 960 frames or
 * 1920 interleaved floats, and the fed block sizes are chosen against that number. The helpers at
 * the top split channels, measure a frequency and read what command line tools print. The last
 * test calls the channel mixer directly, without a converter.
 */
#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "tests/engine/processing/KTAVAudioConverterTest.h"
#include "tests/engine/processing/KTAVAudioTestBlocks.h"
#include "tests/portable-core/sound/resampling/ToneFit.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/KTAVWavFile.h"

#include <cmath>
#include <cstdlib>
#include <regex>

namespace {

// Picks one channel out of interleaved samples by starting at its index and stepping by the
// channel count: from {L0, R0, L1, R1} with 2 channels, channel 1 gives {R0, R1}. The channel
// index must lie between 0 and channels - 1.
std::vector<float> Channel(const std::vector<float>& interleaved, int channels, int channel)
{
    std::vector<float> out;
    for (size_t i = static_cast<size_t>(channel); i < interleaved.size(); i += static_cast<size_t>(channels))
        out.push_back(interleaved[i]);
    return out;
}

// Frequency from the first to the last rising zero crossing, each placed
// between its two samples.
double MeasuredFrequency(const std::vector<float>& y, int rate, size_t skip)
{
    // A negative value means that no crossing has been seen yet; real positions are never below
    // zero.
    double first = -1, last = -1;
    int crossings = 0;
    // Leaves out skip samples at both ends, where a filter's lead-in would disturb the crossings.
    // The bound is written as a sum because the sizes are unsigned: y.size() - skip would wrap
    // round for a short input, while this form just runs no round.
    for (size_t i = skip + 1; i + skip < y.size(); ++i) {
        // A sample of exactly zero counts as the upper side, so a crossing that lands on a sample
        // is counted once and not twice.
        if (y[i - 1] < 0.0f && y[i] >= 0.0f) {
            // Straight line between the two samples: with -0.1 at i - 1 and 0.3 at i the fraction
            // is -0.1 / -0.4 = 0.25, so the crossing lies a quarter of a sample after i - 1. The
            // divisor cannot be zero, since the first value is negative and the second is not.
            const double t = static_cast<double>(i - 1) + y[i - 1] / (y[i - 1] - y[i]);
            if (first < 0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    // n crossings enclose n - 1 periods: 11 crossings over 480 samples at 48000 Hz give 10 * 48000
    // / 480 = 1000 Hz. With fewer than two crossings there is no span to divide by, and the answer
    // is 0.
    return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
}

// Gives the tool's first output line without its line break, or the whole text if there is no
// break. Error output is dropped and the exit status is not looked at, so a tool that fails shows
// up as text that does not match.
std::string FirstLineOf(const std::string& command)
{
    int status = 0;
    std::string out = CTestMediaTools::Run(command + " 2>/dev/null", status);
    return out.substr(0, out.find('\n'));
}

// A buffer whose format carries a sample type no socket has a format for.
class KTAVOddSampleTypeBuffer : public KTAVAudioBuffer {
public:
    // The cast puts 3 into the format as its sample type, the same number that the configuration
    // test uses as its unknown type.
    KTAVOddSampleTypeBuffer()
        : KTAVAudioBuffer("odd", KTAVAudioFormat(48000, 2, static_cast<KTAVAudioSampleType>(3), 0))
    {
    }
};

TEST_F(KTAVAudioConverterTest, InitMakesARingBufferInputAndAnOutputWithoutQueue)
{
    Start();
    EXPECT_EQ(mConverter->GetFilterType(), 6);
    EXPECT_EQ(mConverter->GetFriendlyName(), "KTAVAudioConverter");
    EXPECT_EQ(mConverter.In(0)->GetQueueMode(), KTAVPinQueueModePullRingBuffer);
    EXPECT_EQ(mConverter.Out(0)->GetQueueMode(), KTAVPinQueueModeNone);
    // Configuring the output does not set an input format; that comes with the first input.
    EXPECT_FALSE(mConverter->HasInputFormat());
    std::shared_ptr<KTAVVideoBuffer> video;
    // Video requests get a plain ErrNoData, even though the converter is running.
    EXPECT_EQ(mConverter->RequestVideoFrame(KTAVTimestamp(0), 0).GetCode(), KTAVResult::ErrNoData);
    EXPECT_EQ(mConverter->PullVideoFrame(KTAVTimestamp(0), &video, 0).GetCode(), KTAVResult::ErrNoData);
}

TEST_F(KTAVAudioConverterTest, PullsBeforeTheFirstInputAreNotInitialized)
{
    // The first pull comes before Init on purpose: it has the same answer as a running converter
    // that has had no input.
    KTAVAudioBufferPtr block;
    EXPECT_EQ(mConverter->PullAudioFrame(KTAVTimestamp(0), &block, 960, 0).GetCode(), KTAVResult::ErrNotInitialized);
    Start();
    EXPECT_EQ(Pull().result.GetCode(), KTAVResult::ErrNotInitialized);
    EXPECT_EQ(mConverter->PullAudioFrame(KTAVTimestamp(0), &block, 960, 0).GetCode(), KTAVResult::ErrNotInitialized);
    EXPECT_EQ(mConverter->RequestAudioFrame(KTAVTimestamp(40000), KTAVDuration(20000), 0).GetCode(),
              KTAVResult::ErrNotInitialized);
    // The failed pulls leave the caller's pointer empty.
    EXPECT_FALSE(block);
    EXPECT_TRUE(SawMessage("AudioConverter not yet initialized <(not owned)>"));

    // There is still no input here, yet the code changes to ErrInvalidState: the running state is
    // checked ahead of the missing input.
    ASSERT_TRUE(mConverter.Pause().Succeeded());
    EXPECT_EQ(Pull().result.GetCode(), KTAVResult::ErrInvalidState);
    EXPECT_EQ(mConverter->RequestAudioFrame(KTAVTimestamp(40000), KTAVDuration(20000), 0).GetCode(),
              KTAVResult::ErrInvalidState);
}

TEST_F(KTAVAudioConverterTest, FloatStereoAt48kPassesUnchangedStampedWithItsInput)
{
    Start();
    // Four blocks of 480 frames are 1920 frames, exactly two pulls of 960, so each pull has to
    // join two input blocks.
    KTAVTestAudioToneSource tone(kStereoFloat48k, 480, 5000000);
    tone.SetTone(1000.0, -6.0);
    std::vector<float> input;
    for (int i = 0; i < 4; ++i) {
        auto block = tone.NextBlock();
        const auto samples = ReadFloats(block);
        input.insert(input.end(), samples.begin(), samples.end());
        ASSERT_TRUE(mConverter.Write(0, block).Succeeded());
    }

    const KTAVConverterPull first = Pull();
    const KTAVConverterPull second = Pull();

    ASSERT_EQ(first.result.GetCode(), KTAVResult::Ok);
    ASSERT_EQ(second.result.GetCode(), KTAVResult::Ok);
    EXPECT_EQ(mConverter->GetConversionFlags(), 0u);
    EXPECT_FALSE(mConverter->HasRateConverter());
    EXPECT_EQ(first.block->GetSampleCount(), 960 * 2);
    EXPECT_EQ(first.block->GetDuration().GetMicroseconds(), 20000);
    EXPECT_EQ(first.block->GetAudioFormat()->GetSampleRate(), 48000u);
    EXPECT_EQ(first.block->GetTimestamp().GetMicroseconds(), 5000000);
    // 960 frames at 48000 Hz last 20000 us, so the second pull starts at 5000000 + 20000.
    EXPECT_EQ(second.block->GetTimestamp().GetMicroseconds(), 5020000);
    std::vector<float> output = ReadFloats(first.block);
    const auto more = ReadFloats(second.block);
    output.insert(output.end(), more.begin(), more.end());
    // Compared exactly, without a tolerance: no conversion flag is set, so the floats must come
    // out as they went in.
    EXPECT_EQ(output, input);
}

TEST_F(KTAVAudioConverterTest, AnEmptyRingGivesNoDataAndNoBlock)
{
    Start();
    // One block of 960 frames is just what one pull takes, so the second pull meets an empty ring.
    KTAVTestAudioToneSource tone(kStereoFloat48k, 960);
    ASSERT_TRUE(tone.FeedTo(*mConverter, 0, 1).Succeeded());
    ASSERT_EQ(Pull().result.GetCode(), KTAVResult::Ok);

    const KTAVConverterPull dry = Pull();
    EXPECT_EQ(dry.result.GetCode(), KTAVResult::ErrNoData);
    EXPECT_FALSE(dry.block);
    EXPECT_TRUE(SawMessage("Invalid buffer from sound socket due to empty time stamp <(not owned)>"));
}

TEST_F(KTAVAudioConverterTest, ChannelsAreMappedToStereo)
{
    struct Case {
        int inputChannels;
        bool monoMix;
        float left, right;
    };
    // Input channel c holds (c + 1) / 10.
    const Case cases[] = {
        {1, false, 0.1f, 0.1f},  // mono on both sides
        {2, false, 0.1f, 0.2f},  // stereo as it is
        {2, true, 0.3f, 0.3f},   // mono mix: left + right, unscaled
        {6, false, 0.0f, 0.0f},  // no mapping for more than two channels
    };
    // Two blocks of 480 frames fill the one pull of each case. The mono mix is set in every round,
    // also to false, so no case depends on the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inputChannels << " channels, mono mix " << c.monoMix);
        Start();
        mConverter->SetBoolProperty(kKTAVPropAudioConverterMonoMix, c.monoMix);
        KTAVTestAudioToneSource source(KTAVAudioFormat(48000, c.inputChannels, KTAVAudioSampleTypeFloat, 0), 480);
        source.SetChannelConstants();
        ASSERT_TRUE(source.FeedTo(*mConverter, 0, 2).Succeeded());

        const KTAVConverterPull pull = Pull();
        ASSERT_EQ(pull.result.GetCode(), KTAVResult::Ok);
        EXPECT_EQ(pull.block->GetAudioFormat()->GetChannelCount(), 2u);
        const auto samples = ReadFloats(pull.block);
        ASSERT_EQ(samples.size(), 1920u);
        for (size_t f = 0; f < 960; ++f) {
            ASSERT_FLOAT_EQ(samples[2 * f], c.left) << f;
            ASSERT_FLOAT_EQ(samples[2 * f + 1], c.right) << f;
        }
        // All cases share the fixture's converter, so it is taken down before the next Start runs
        // Init again.
        mConverter.Deinit();
    }
}

TEST_F(KTAVAudioConverterTest, MonoMixSwitchesAtOnce)
{
    Start();
    // Three blocks of 960 frames give one block to each pull. Sample 1 is the right side of the
    // first frame, so the checks show that a switch already holds for the first frame of the next
    // pull: 0.2, then 0.1 + 0.2 = 0.3, then 0.2 again.
    KTAVTestAudioToneSource source(kStereoFloat48k, 960);
    source.SetChannelConstants();
    ASSERT_TRUE(source.FeedTo(*mConverter, 0, 3).Succeeded());
    EXPECT_FLOAT_EQ(ReadFloats(Pull().block)[1], 0.2f);
    mConverter->SetBoolProperty(kKTAVPropAudioConverterMonoMix, true);
    EXPECT_FLOAT_EQ(ReadFloats(Pull().block)[1], 0.3f);
    mConverter->SetBoolProperty(kKTAVPropAudioConverterMonoMix, false);
    EXPECT_FLOAT_EQ(ReadFloats(Pull().block)[1], 0.2f);
}

// Mono input to stereo output needs the channel mixer, which refuses 16-bit blocks with this same
// ErrInvalidFormat, as the mixer test at the end shows. The second pull checks that the refusal is
// repeated and not reported just once.
TEST_F(KTAVAudioConverterTest, SixteenBitOutputCannotBeChannelMapped)
{
    Start(KTAVAudioFormat(48000, 2, KTAVAudioSampleTypeInt16, 0));
    KTAVTestAudioToneSource source(KTAVAudioFormat(48000, 1, KTAVAudioSampleTypeFloat, 0), 960);
    ASSERT_TRUE(source.FeedTo(*mConverter, 0, 2).Succeeded());
    for (int i = 0; i < 2; ++i) {
        const KTAVConverterPull pull = Pull();
        EXPECT_EQ(pull.result.GetCode(), KTAVResult::ErrInvalidFormat);
        EXPECT_FALSE(pull.block);
    }
}

TEST_F(KTAVAudioConverterTest, AnUnknownSampleTypeIsRefusedWithAResult)
{
    Start();
    const auto odd = std::make_shared<KTAVOddSampleTypeBuffer>();
    EXPECT_EQ(mConverter->OnMediaFormatChanged(odd).GetCode(), KTAVResult::ErrInvalidFormat);
    EXPECT_EQ(mConverter->OnMediaFormatChanged(KTAVTestMediaBuffer::Make(1)).GetCode(), KTAVResult::ErrNullPointer);
    // Neither refused buffer leaves an input format behind, so pulls answer as they do before the
    // first input.
    EXPECT_EQ(Pull().result.GetCode(), KTAVResult::ErrNotInitialized);
    EXPECT_FALSE(mConverter->HasInputFormat());
}

// The configuration is taken as it parses: one without a rate, channels or
// a sample type the converter knows (also what is read from a text that is
// no JSON) is kept, and the pulls fail with ErrUnknown until a usable one
// is set.
TEST_F(KTAVAudioConverterTest, TheConfigurationIsTakenAsItParses)
{
    struct Case {
        const char* name;
        const char* text;
        const char* reads;
    };
    // The last field is a piece of the configuration as it reads back, which can differ from what
    // was set: sample type 3 reads back as 0, and the text that is no JSON reads back with a rate
    // of 0.
    const Case cases[] = {
        {"no channels", R"({"sampleRateHz": 48000, "numChannels": 0, "sampleType": 2, "channelMask": 0})",
         "\"numChannels\":0"},
        {"no rate", R"({"sampleRateHz": 0, "numChannels": 2, "sampleType": 2, "channelMask": 0})",
         "\"sampleRateHz\":0"},
        {"unknown sample type", R"({"sampleRateHz": 48000, "numChannels": 2, "sampleType": 3, "channelMask": 0})",
         "\"sampleType\":0"},
        {"not a text of JSON", "not json", "\"sampleRateHz\":0"},
    };
    Start();
    KTAVTestAudioToneSource tone(kStereoFloat48k, 960);
    // The four cases make eight pulls of one block's length each, so ten blocks are enough even if
    // the failing pulls use up input too.
    ASSERT_TRUE(tone.FeedTo(*mConverter, 0, 10).Succeeded());
    const std::string stereo = KTAVAudioFormatConfiguration(kStereoFloat48k).ToJSON();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mConverter->SetJsonProperty(kKTAVPropAudioFormatConfiguration, c.text);
        EXPECT_NE(mConverter->GetAudioConverterConfig().find(c.reads), std::string::npos)
            << mConverter->GetAudioConverterConfig();
        EXPECT_EQ(Pull().result.GetCode(), KTAVResult::ErrUnknown);
        // Going back to a usable configuration in each round shows that the converter recovers
        // without a new Init, and keeps the cases apart.
        mConverter->SetJsonProperty(kKTAVPropAudioFormatConfiguration, stereo);
        EXPECT_EQ(Pull().result.GetCode(), KTAVResult::Ok);
    }

    // Init goes back to 48000 Hz stereo float.
    ASSERT_EQ(mConverter.Init().GetCode(), KTAVResult::Ok);
    EXPECT_NE(mConverter->GetAudioConverterConfig().find("\"numChannels\":2"), std::string::npos);
}

// A pull into no pointer gives ErrNullPointer and leaves the input for the
// next pull.
TEST_F(KTAVAudioConverterTest, APullIntoNoPointerTakesNothing)
{
    Start();
    KTAVTestAudioToneSource tone(kStereoFloat48k, 960, 5000000);
    // Only one block is fed: had the failing pull taken it, the next pull would find no data
    // instead of the stamp 5000000.
    ASSERT_TRUE(tone.FeedTo(*mConverter, 0, 1).Succeeded());
    EXPECT_EQ(mConverter->PullAudioFrame(KTAVTimestamp(0), nullptr, 960, -1).GetCode(), KTAVResult::ErrNullPointer);
    const KTAVConverterPull pull = Pull();
    ASSERT_EQ(pull.result.GetCode(), KTAVResult::Ok);
    EXPECT_EQ(pull.block->GetTimestamp().GetMicroseconds(), 5000000);
}

TEST_F(KTAVAudioConverterTest, A44kSixteenBitToneComesOutAt48kFloatWithItsLevelAndFrequency)
{
    Start();
    const double level = -1.0;
    // 441 frames at 44100 Hz are 10 ms, so the 110 blocks fed below hold 1.1 s, while the 50 pulls
    // take 1.0 s. The rest covers the read-ahead.
    KTAVTestAudioToneSource tone(kStereoShort44k, 441, 2000000);
    tone.SetTone(1000.0, level);
    // The rate converter reads ahead of what it delivers.
    ASSERT_TRUE(tone.FeedTo(*mConverter, 0, 110).Succeeded());

    std::vector<KTAVAudioBufferPtr> blocks;
    std::vector<float> output;
    for (int i = 0; i < 50; ++i) {
        const KTAVConverterPull pull = Pull();
        ASSERT_EQ(pull.result.GetCode(), KTAVResult::Ok) << i;
        EXPECT_EQ(pull.block->GetSampleCount(), 960 * 2);
        blocks.push_back(pull.block);
        const auto samples = ReadFloats(pull.block);
        output.insert(output.end(), samples.begin(), samples.end());
    }
    // Both ends are stereo, so channel mapping must not appear among the flags.
    EXPECT_EQ(mConverter->GetConversionFlags(),
              uint32_t(KTAVAudioConverter::kConvertSampleType | KTAVAudioConverter::kConvertRate));
    EXPECT_TRUE(mConverter->HasRateConverter());

    // Each stamp is the time of an input block the block's first frames
    // came from: never later than the block itself, at most one input block
    // (10 ms) earlier.
    for (size_t i = 0; i < blocks.size(); ++i) {
        const int64_t stamp = blocks[i]->GetTimestamp().GetMicroseconds();
        // Each pull moves the due time on by 20000 us: block 3 is due at 2060000, and the two
        // checks accept 2050000 to 2070000.
        const int64_t due = 2000000 + static_cast<int64_t>(i) * 20000;
        EXPECT_LE(stamp, due + 10000) << i;
        EXPECT_GE(stamp, due - 10000) << i;
        if (i > 0) {
            // The accepted ranges of neighbouring blocks touch, at 2010000 for blocks 0 and 1, so
            // they alone would let two equal stamps through.
            EXPECT_GT(stamp, blocks[i - 1]->GetTimestamp().GetMicroseconds()) << i;
        }
    }

    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        const std::vector<float> y = Channel(output, 2, c);
        // The fit is told to look for 1000 Hz, so the frequency is measured separately by zero
        // crossings. Samples passed on without rate conversion would read as 1000 * 48000 / 44100,
        // about 1088 Hz.
        const tone_fit::Fit fit = tone_fit::FitTone(y, 1000.0, 48000, 480);
        EXPECT_NEAR(20.0 * std::log10(fit.amplitude), level, 0.1);
        EXPECT_GE(fit.snr, 85.0);
        EXPECT_NEAR(MeasuredFrequency(y, 48000, 480), 1000.0, 1.0);
        std::printf("channel %d: level %+.4f dBFS, SNR %.1f dB, %.4f Hz\n", c, 20.0 * std::log10(fit.amplitude),
                    fit.snr, MeasuredFrequency(y, 48000, 480));
    }

    // The dump reads as 48000 Hz stereo float in sox and ffprobe.
    CTestTemporaryFolder folder("audio-converter");
    const std::string wav = folder.Path("tone.wav");
    ASSERT_TRUE(KTAVWriteFloatWavFile(wav, blocks));
    EXPECT_EQ(FirstLineOf("soxi -r '" + wav + "'"), "48000");
    EXPECT_EQ(FirstLineOf("soxi -c '" + wav + "'"), "2");
    EXPECT_EQ(FirstLineOf("soxi -e '" + wav + "'"), "Floating Point PCM");
    const nlohmann::json probe = CTestMediaTools::Probe("-show_streams", wav);
    // ffprobe writes the sample rate as a JSON string but the channel count as a number, hence the
    // two kinds of expected value.
    EXPECT_EQ(probe["streams"][0]["sample_rate"], "48000");
    EXPECT_EQ(probe["streams"][0]["channels"], 2);
    EXPECT_EQ(probe["streams"][0]["codec_name"], "pcm_f32le");
    // sox's RMS over the whole dump (its first 10 ms are the filter's lead-in).
    int status = 0;
    // sox prints its stat report on standard error, so this call cannot go through FirstLineOf,
    // which drops it. The match results point into this text, so it has to stay alive in a
    // variable while they are read.
    const std::string stat = CTestMediaTools::Run("sox '" + wav + "' -n trim 0.01 stat", status, true);
    std::smatch rms;
    ASSERT_TRUE(std::regex_search(stat, rms, std::regex("RMS\\s+amplitude:\\s+([0-9.]+)"))) << stat;
    // A sine's RMS is its peak divided by the square root of 2, so the factor turns it back into a
    // peak: at -1 dB the RMS is about 0.630 and the peak about 0.891.
    EXPECT_NEAR(20.0 * std::log10(std::stod(rms[1]) * std::sqrt(2.0)), level, 0.1);
}

TEST_F(KTAVAudioConverterTest, AFormatChangeMidStreamIsFollowedFromTheNextBlock)
{
    Start();
    // 20 blocks of 10 ms are 200 ms and the three pulls deliver 60 ms, so input of the old format
    // is still queued when the format changes.
    KTAVTestAudioToneSource source(kStereoShort44k, 441, 1000000);
    ASSERT_TRUE(source.FeedTo(*mConverter, 0, 20).Succeeded());
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(Pull().result.GetCode(), KTAVResult::Ok) << i;
    EXPECT_TRUE(mConverter->HasRateConverter());

    // The queue drops what it held of the old format.
    source.SetFormat(kStereoFloat48k, 960);
    source.SetChannelConstants();
    // Read before feeding, so it is the stamp of the first block in the new format. A pull that
    // still used old input would carry an earlier one.
    const int64_t changeUs = source.GetNextTimestampUs();
    ASSERT_TRUE(source.FeedTo(*mConverter, 0, 3).Succeeded());

    const KTAVConverterPull pull = Pull();
    ASSERT_EQ(pull.result.GetCode(), KTAVResult::Ok);
    EXPECT_EQ(mConverter->GetConversionFlags(), 0u);
    EXPECT_FALSE(mConverter->HasRateConverter());
    EXPECT_EQ(mConverter->GetInputFormat().GetSampleRate(), 48000u);
    EXPECT_EQ(pull.block->GetTimestamp().GetMicroseconds(), changeUs);
    const auto samples = ReadFloats(pull.block);
    ASSERT_EQ(samples.size(), 1920u);
    // The left side of the first frame and the right side of the last one show that the block
    // holds new input from end to end.
    EXPECT_FLOAT_EQ(samples[0], 0.1f);
    EXPECT_FLOAT_EQ(samples[1919], 0.2f);
}

TEST_F(KTAVAudioConverterTest, RequestDropsTheInputBeforeTheBlock)
{
    Start();
    // The five blocks are stamped 1000000 to 1080000 in steps of 20000. After the request for
    // 1060000 the first two are gone, and the pull gives 1040000, one block length ahead of the
    // requested time.
    KTAVTestAudioToneSource source(kStereoFloat48k, 960, 1000000);
    ASSERT_TRUE(source.FeedTo(*mConverter, 0, 5).Succeeded());
    EXPECT_TRUE(mConverter->RequestAudioFrame(KTAVTimestamp(1060000), KTAVDuration(20000), -1).Succeeded());
    const KTAVConverterPull pull = Pull();
    ASSERT_EQ(pull.result.GetCode(), KTAVResult::Ok);
    EXPECT_EQ(pull.block->GetTimestamp().GetMicroseconds(), 1040000);
}

TEST(KTAVAudioConverterMix, RefusesWhatItCannotMix)
{
    // This test has no fixture whose SetUp would make the memory pool, so it does so itself before
    // making blocks.
    KTAVManager::GetInstance()->CreateMemoryPoolRAM();
    KTAVAudioConverter::ChannelMatrix matrix = {};
    // The first index is the source channel and the second the destination channel: source channel
    // 0 goes to both sides at full level.
    matrix[0][0] = matrix[0][1] = 1;
    const auto mono = MakeFloatBlock({0.5f, 0.25f}, 1);
    const auto stereo = MakeFloatBlock({0, 0, 0, 0}, 2);
    // 18 samples in 9 channels are 2 frames, the same as the mono source, so the channel count is
    // the only thing wrong with it.
    const auto nine = MakeFloatBlock(std::vector<float>(18, 0.0f), 9);
    const auto shorts = MakeInt16Block({0, 0, 0, 0}, 2);
    // 6 samples in 2 channels are 3 frames against the source's 2.
    const auto longer = MakeFloatBlock(std::vector<float>(6, 0.0f), 2);
    struct Case {
        const char* name;
        KTAVAudioBufferPtr source, destination;
        int32_t code;
    };
    const Case cases[] = {
        {"no source", nullptr, stereo, KTAVResult::ErrNullPointer},
        {"no destination", mono, nullptr, KTAVResult::ErrNullPointer},
        {"16-bit", mono, shorts, KTAVResult::ErrInvalidFormat},
        {"nine channels", mono, nine, KTAVResult::ErrInvalidFormat},
        {"other frame count", mono, longer, KTAVResult::ErrInsufficientMemory},
        {"mono to stereo", mono, stereo, KTAVResult::Ok},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KTAVAudioConverter::MixChannels(matrix, c.source, c.destination).GetCode(), c.code) << c.name;
    // The refused cases leave nothing to check here; the final case fills this block, with each
    // mono sample on both sides of its frame.
    EXPECT_EQ(ReadFloats(stereo), (std::vector<float>{0.5f, 0.5f, 0.25f, 0.25f}));
}

} // namespace
