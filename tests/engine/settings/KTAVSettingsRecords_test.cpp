/*
 * Exercises the settings records the way a caller would: JSON text is read into a record, fields
 * are compared, and the record is written out again. The later tests feed an encoder
 * configuration's video format into the bit rate table and store the resulting rate back in the
 * configuration. Each test builds its own records, so no state passes between them and their order
 * does not matter. Records differ in how they treat bad members: some fall back to a default,
 * while the encoder selector keeps the value it already held.
 */
#include "engine/settings/KTAVCorvaneSettings.h"
#include "engine/settings/KTAVRecordingSettings.h"
#include "engine/settings/KTAVTimeshiftSettings.h"
#include "engine/settings/KTAVVideoEncoderBitRateLimits.h"
#include "engine/settings/KTAVVideoEncoderConfiguration.h"
#include "engine/settings/KTAVVideoEncoderSelector.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

// Members are judged one by one: a missing, fractional, quoted or too large value gives that
// member its default and leaves the others alone. Nothing clamps a number that fits, so -5 seconds
// stays -5.
TEST(TimeshiftSettings, ReadsEachMemberOnItsOwn)
{
    const KTAVTimeshiftSettings empty("{}");
    EXPECT_EQ(empty.mStartMode, 2);
    EXPECT_EQ(empty.mSizeMin.GetMicroseconds(), 300LL * 1000000);
    EXPECT_EQ(empty.mSizeMax.GetMicroseconds(), 14400LL * 1000000); // beyond 32 bits in microseconds
    EXPECT_EQ(empty.mSize.GetMicroseconds(), 7200LL * 1000000);
    EXPECT_TRUE(empty == KTAVTimeshiftSettings());

    // Each row gives the text, then the start mode and the size in seconds expected from it. The
    // values 2 and 7200 are the defaults, so they mark members the text did not supply in a usable
    // form.
    const struct {
        const char* text;
        int32_t mode;
        int64_t sizeSeconds;
    } cases[] = {
        {R"({"timeshiftSizeSec": 600})", 2, 600},
        {R"({"timeshiftSizeSec": 600.5})", 2, 7200},
        {R"({"timeshiftSizeSec": "600"})", 2, 7200},
        // Taken as they are, also outside the minimum and maximum.
        {R"({"timeshiftSizeSec": -5})", 2, -5},
        {R"({"timeshiftSizeSec": 100000000})", 2, 100000000},
        {R"({"timeshiftSizeSec": 86400})", 2, 86400},
        // Beyond 32 bits: no narrowed value, the default.
        {R"({"timeshiftSizeSec": 100000000000})", 2, 7200},
        {R"({"startMode": 7})", 7, 7200},
        {R"({"startMode": -1})", -1, 7200},
        {"[600]", 2, 7200},
        {"600", 2, 7200},
        {"not json", 2, 7200},
    };
    for (const auto& c : cases) {
        // The same text goes through both ways in, the constructor here and FromJSON below, and
        // both must agree.
        const KTAVTimeshiftSettings s{std::string(c.text)};
        EXPECT_EQ(s.mStartMode, c.mode) << c.text;
        EXPECT_EQ(s.mSize.GetMicroseconds(), c.sizeSeconds * 1000000) << c.text;
        // Read into a record that holds other values: what it held before
        // never shows through, also when the text is no JSON object.
        KTAVTimeshiftSettings held;
        // Sizes of 60 s and 3600 s differ from the defaults of 7200 s and 14400 s, so a member
        // that the read fails to reset would be noticed.
        held.mStartMode = KTAVTimeshiftSettings::Disabled;
        held.mSize = KTAVDuration::OneMinute();
        held.mSizeMax = KTAVDuration::OneHour();
        // Ok is expected for every row, even for text that does not parse. A caller cannot tell
        // from the result whether the defaults were used.
        EXPECT_EQ(held.FromJSON(c.text).GetCode(), KTAVResult::Ok) << c.text;
        EXPECT_EQ(held.mStartMode, c.mode) << c.text;
        EXPECT_EQ(held.mSize.GetMicroseconds(), c.sizeSeconds * 1000000) << c.text;
        EXPECT_EQ(held.mSizeMax.GetMicroseconds(), 14400LL * 1000000) << c.text;
    }
}

TEST(TimeshiftSettings, WritesWholeSeconds)
{
    KTAVTimeshiftSettings s;
    // 90.9 seconds: the fraction is cut off, not rounded up to 91.
    s.mSize = KTAVDuration(90900000);
    const nlohmann::json json = nlohmann::json::parse(s.ToJSON());
    EXPECT_EQ(json["timeshiftSizeSec"], 90);
    EXPECT_EQ(json["timeshiftSizeMaxSec"], 14400);
    EXPECT_EQ(json["startModeInfo"], "{ Disabled, Manual, Automatic }");
    EXPECT_NE(s.ToJSON().find("\n    \""), std::string::npos); // indented by four blanks

    KTAVTimeshiftSettings other;
    // A single differing field is enough to make two records unequal.
    other.mSizeMax = KTAVDuration::OneHour();
    EXPECT_TRUE(other != KTAVTimeshiftSettings());
}

// Each record is filled with values, written, and read into a fresh record. A field lost on the
// way would come back as its default and break the comparison.
TEST(RecordingRecords, RoundTripRestoresEveryField)
{
    KTAVRecordingSettings recording;
    recording.mRecordingFolder = "/r";
    recording.mThumbnailWidth = 1280;
    recording.mEnableGOPCache = false;
    recording.mRecordingQuality = 0.9;
    KTAVRecordingSettings readRecording;
    readRecording.FromJSON(recording.ToJSON());
    EXPECT_TRUE(readRecording == recording);

    KTAVVideoEncoderConfiguration config;
    config.mCommandLine = "x";
    config.mWidth = 1280;
    config.mHeight = 720;
    config.mFramerateFps = 29.97;
    config.mCompression = 2;
    config.mProfile = 1;
    config.mColorPrimaries = 2020;
    config.mVideoRange = 1;
    KTAVVideoEncoderConfiguration readConfig;
    EXPECT_EQ(readConfig.FromJSON(config.ToJSON()).GetCode(), 1);
    EXPECT_TRUE(readConfig.IsEqual(config));
    // The colour primaries are checked directly because IsEqual ignores them, so a lost value
    // would not show in the comparison above.
    EXPECT_EQ(readConfig.mColorPrimaries, 2020);
    EXPECT_EQ(readConfig.mVideoRange, 1);

    KTAVVideoEncoderBitRateLimits limits;
    limits.mMaxBitRateMbpsAt720p60 = 33;
    KTAVVideoEncoderBitRateLimits readLimits;
    readLimits.FromJSON(limits.ToJSON());
    EXPECT_TRUE(readLimits.IsEqual(limits));
    // The factor for device encoders is not part of the written text, so a changed factor does not
    // travel with the JSON.
    EXPECT_EQ(limits.ToJSON().find("factorForDeviceEncoder"), std::string::npos);
}

// Reading into a selector changes only what the text validly supplies; it does not go back to
// defaults first as the timeshift record does.
TEST(RecordingRecords, EncoderSelectorIgnoresNegativeValues)
{
    KTAVVideoEncoderSelector selector;
    // The unset GPU ID is UINT64_MAX in memory and -1 in JSON.
    EXPECT_EQ(nlohmann::json::parse(selector.ToJSON())["encoderGpuId"], -1);
    selector.mEncoderType = 6;
    // Neither negative is stored: the type stays 6, and -5 is not wrapped into a huge unsigned ID.
    selector.FromJSON(R"({"encoderType": -1, "encoderGpuId": -5})");
    EXPECT_EQ(selector.mEncoderType, 6);
    EXPECT_EQ(selector.mGPUID, UINT64_MAX);
    // Zero is a real GPU ID and lies just inside the accepted range.
    selector.FromJSON(R"({"encoderGpuId": 0, "encoderAutomatic": true})");
    EXPECT_EQ(selector.mGPUID, 0u);
    EXPECT_TRUE(selector.mAutomatic);
}

TEST(RecordingRecords, ConfigurationKeepsTheSizeUnlessBothSidesArePositive)
{
    KTAVVideoEncoderConfiguration config;
    // The two sides are taken together or not at all: the width of 0 also discards the usable
    // height of 720, and 1920x1080 stays.
    config.FromJSON(R"({"size": {"width": 0, "height": 720}, "colorPrimaries": 2020})");
    EXPECT_EQ(config.mWidth, 1920);
    EXPECT_EQ(config.mHeight, 1080);
    EXPECT_TRUE(config.IsEqual(KTAVVideoEncoderConfiguration())); // colour takes no part

    // One Mbit counts as 1048576 bits, so 40 becomes 41943040. Passing true limits that to the
    // configured peak of 36000000; passing false stores it unchanged.
    config.SetBitRateMbps(true, 40);
    EXPECT_EQ(config.mBitrateBps, 36000000);
    config.SetBitRateMbps(false, 40);
    EXPECT_EQ(config.mBitrateBps, 41943040);
    EXPECT_TRUE(config.IsValid());
    config.mCompression = 0;
    EXPECT_FALSE(config.IsValid());
}

// A table that lacks a key gives -8, but the keys it does have are still applied. Callers must not
// take a failure to mean that the record is unchanged.
TEST(RecordingRecords, SetMaxBitRatesNeedsEveryKey)
{
    std::map<std::string, double> table = {{"1080p30", 1}, {"1080p60", 2}, {"1440p30", 3}, {"1440p60", 4},
                                           {"2160p30", 5}, {"2160p60", 6}, {"720p30", 7}};
    KTAVVideoEncoderBitRateLimits limits;
    // Only 720p60 is absent: 720p30 is already 7 afterwards, while 720p60 keeps its default of 30.
    EXPECT_EQ(limits.SetMaxBitRates(table).GetCode(), -8);
    EXPECT_EQ(limits.mMaxBitRateMbpsAt720p30, 7);
    EXPECT_EQ(limits.mMaxBitRateMbpsAt720p60, 30);
    table["720p60"] = 8;
    EXPECT_EQ(limits.SetMaxBitRates(table).GetCode(), 1);
    EXPECT_EQ(limits.mMaxBitRateMbpsAt720p60, 8);
    EXPECT_EQ(limits.SetMaxBitRates({}).GetCode(), -8);
}

namespace {

// The array reference of length 5 accepts exactly four characters plus the terminator, so a code
// of another length does not compile.
KTAVVideoFormat Compressed(const char (&fourCC)[5], int32_t width, int32_t height, double fps)
{
    return KTAVVideoFormat(KTAVVideoFormat::MakeSize(width, height), KTAVMakeFourCC(fourCC), 0, fps);
}

} // namespace

// The minimum scales with pixels and frame rate from 35 at H264 2160p60: 1080p30 has a quarter of
// the pixels and half the rate, giving 35 / 4 / 2 = 4.375. The maximum is looked up per size and
// rate instead. HEVC multiplies both by 0.75. Encoder type 5 doubles the minimum but raises the
// maximum by 1.4, from 140 to 196.
TEST(BitRateModel, DefaultTableGivesTheExpectedRates)
{
    const struct {
        const char* name;
        KTAVVideoFormat format;
        int encoderType;
        double minimum;
        double maximum;
    } cases[] = {
        {"H264 2160p60", Compressed("H264", 3840, 2160, 60), 1, 35, 140},
        {"H264 2160p30", Compressed("H264", 3840, 2160, 30), 1, 17.5, 70},
        {"H264 1440p60", Compressed("H264", 2560, 1440, 60), 1, 15.555555555555557, 100},
        {"H264 1080p60", Compressed("H264", 1920, 1080, 60), 1, 8.75, 60},
        {"H264 1080p30", Compressed("H264", 1920, 1080, 30), 1, 4.375, 30},
        {"H264 720p59.94", Compressed("H264", 1280, 720, 59.94), 1, 3.885, 30},
        {"H264 720p30.001 counts as 30", Compressed("H264", 1280, 720, 30.001), 1, 1.9445092170621143, 15},
        {"H264 480p30 takes the 2160p60 maximum", Compressed("H264", 854, 480, 30), 1, 0.8648726851851852, 140},
        {"HEVC 2160p60", Compressed("HEVC", 3840, 2160, 60), 1, 26.25, 105},
        {"H265 2160p60", Compressed("H265", 3840, 2160, 60), 1, 26.25, 105},
        {"device encoder 2160p60", Compressed("H264", 3840, 2160, 60), 5, 70, 196},
        {"device encoder HEVC 1080p60", Compressed("HEVC", 1920, 1080, 60), 5, 13.125, 63},
        {"unexpected FourCC counts as H264", Compressed("NV12", 1920, 1080, 60), 1, 8.75, 60},
    };
    const KTAVVideoEncoderBitRateLimits limits;
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(limits.GetMinBitRateMbps(c.format, c.encoderType), c.minimum) << c.name;
        EXPECT_DOUBLE_EQ(limits.GetMaxBitRateMbps(c.format, c.encoderType), c.maximum) << c.name;
        // Quality runs linearly from the minimum at 0 to the maximum at 1.
        const auto rate = limits.GetBitRateMbps(c.format, c.encoderType, 0.35);
        EXPECT_DOUBLE_EQ(rate.minimumMbps, c.minimum) << c.name;
        EXPECT_DOUBLE_EQ(rate.mbps, c.minimum + (c.maximum - c.minimum) * 0.35) << c.name;
        // The inverse must return the quality that produced the rate.
        EXPECT_DOUBLE_EQ(limits.GetQualityForBitRate(c.format, c.encoderType, rate.mbps), 0.35) << c.name;
    }
    // Fixed results guard the formula itself: 35 + (140 - 35) * 0.35 = 71.75, and 8.75 + (60 -
    // 8.75) * 0.35 = 26.6875.
    EXPECT_DOUBLE_EQ(limits.GetBitRateMbps(Compressed("H264", 3840, 2160, 60), 1, 0.35).mbps, 71.75);
    EXPECT_DOUBLE_EQ(limits.GetBitRateMbps(Compressed("H264", 1920, 1080, 60), 1, 0.35).mbps, 26.6875);
}

TEST(BitRateModel, FactorsAndDefaultQualityFollowTheTable)
{
    KTAVVideoEncoderBitRateLimits limits;
    EXPECT_DOUBLE_EQ(limits.GetEncoderTypeFactor(5), 1.4);
    EXPECT_DOUBLE_EQ(limits.GetEncoderTypeFactor(1), 1.0);
    EXPECT_DOUBLE_EQ(limits.GetScaledDefaultBitRateMbps(Compressed("H264", 1920, 1080, 60), 1), 17.5);
    // The default quality is where the default rate falls between the limits at 2160p60. For type
    // 1, a third of the way from 35 to 140 is 70; for type 5, 70 / 126 of the way from 70 to 196
    // is 140.
    EXPECT_DOUBLE_EQ(limits.GetDefaultQuality(1), 1.0 / 3);
    EXPECT_DOUBLE_EQ(limits.GetDefaultQuality(5), 70.0 / 126);

    // A changed table moves every part of the model.
    limits.mMaxBitRateMbpsAt1080p60 = 80;
    // The smaller minimum factor yields 8.75, and the device factor doubles the changed maximum
    // from 80 to 160. The device factor does not touch the minimum.
    limits.mFactorForMinimum = 0.25;
    limits.mFactorForDeviceEncoder = 2;
    const auto rate = limits.GetBitRateMbps(Compressed("H264", 1920, 1080, 60), 5, 0.5);
    EXPECT_DOUBLE_EQ(rate.minimumMbps, 8.75);
    EXPECT_DOUBLE_EQ(rate.mbps, 8.75 + (160 - 8.75) * 0.5);
}

TEST(EncoderConfiguration, VideoFormatCarriesTheConfiguredStream)
{
    KTAVVideoEncoderConfiguration config;
    KTAVVideoFormat format = config.GetVideoFormat();
    EXPECT_EQ(format.mFourCC, KTAVMakeFourCC("H264"));
    EXPECT_EQ(format.mWidth, 1920);
    EXPECT_EQ(format.mHeight, 1080);
    EXPECT_EQ(format.mFrameRate.GetRate(), 60.0);
    EXPECT_EQ(format.mColorValue, 0);
    EXPECT_EQ(format.mAspectNumerator, 16);
    EXPECT_EQ(format.mAspectDenominator, 9);

    // 720x576 is 5:4 in pixels, so an expected 4:3 proves that the aspect comes from its own
    // fields and is not derived from the size.
    config.mCompression = 2;
    config.mWidth = 720;
    config.mHeight = 576;
    config.mAspectWidth = 4;
    config.mAspectHeight = 3;
    config.mColorPrimaries = 2020;
    config.mFramerateFps = 25;
    format = config.GetVideoFormat();
    EXPECT_EQ(format.mFourCC, KTAVMakeFourCC("HEVC"));
    EXPECT_EQ(format.mWidth, 720);
    EXPECT_EQ(format.mHeight, 576);
    EXPECT_EQ(format.mFrameRate.GetRate(), 25.0);
    EXPECT_EQ(format.mColorValue, 2020);
    EXPECT_EQ(format.mAspectNumerator, 4);
    EXPECT_EQ(format.mAspectDenominator, 3);

    // Only 2 selects HEVC here. The value 9, for which KTAVGetVideoCodecFourCC gives 0, still
    // yields H264, so the format always names a codec in these cases.
    for (int32_t compression : {0, 1, 3, 9}) {
        config.mCompression = compression;
        EXPECT_EQ(config.GetVideoFormat().mFourCC, KTAVMakeFourCC("H264")) << compression;
    }
}

TEST(EncoderConfiguration, RecordingBitRateComesFromTheModelAndIsClamped)
{
    const KTAVVideoEncoderBitRateLimits limits;
    const double quality = KTAVRecordingSettings().mRecordingQuality;

    KTAVVideoEncoderConfiguration config;
    // 26.6875 Mbit/s is 27983872 bits, below the peak of 36000000, so it is stored unclamped.
    config.SetBitRateMbps(true, limits.GetBitRateMbps(config.GetVideoFormat(), 1, quality).mbps);
    EXPECT_EQ(config.mBitrateBps, static_cast<int64_t>(26.6875 * 1024 * 1024));

    config.mWidth = 3840;
    config.mHeight = 2160;
    config.SetBitRateMbps(true, limits.GetBitRateMbps(config.GetVideoFormat(), 1, quality).mbps);
    EXPECT_EQ(config.mBitrateBps, 36000000); // 71.75 Mbit/s is above the peak
}

// With true, the width follows from height * aspect width / aspect height, for example 720 * 16 /
// 9 = 1280. With false, the width is left as it was.
TEST(EncoderConfiguration, HeightKeepsTheAspectWhenAsked)
{
    KTAVVideoEncoderConfiguration config;
    config.SetHeight(720, true);
    EXPECT_EQ(config.mWidth, 1280);
    EXPECT_EQ(config.mHeight, 720);
    EXPECT_DOUBLE_EQ(config.GetPixelAspectRatio(), 1.0);

    config.SetHeight(576, false);
    EXPECT_EQ(config.mWidth, 1280);
    config.mWidth = 720;
    // Height times aspect width over width times aspect height: 9216 / 6480, about 1.42. A value
    // of 1 means square pixels.
    EXPECT_DOUBLE_EQ(config.GetPixelAspectRatio(), 576.0 * 16 / (720 * 9));

    config.mAspectWidth = 4;
    config.mAspectHeight = 3;
    config.SetHeight(481, true);
    EXPECT_EQ(config.mWidth, 641); // 1924 / 3, truncated

    // An aspect height of 0 cannot be divided by: the width stays 641 and only the height is
    // taken.
    config.mAspectHeight = 0;
    config.SetHeight(1080, true);
    EXPECT_EQ(config.mWidth, 641);
    EXPECT_EQ(config.mHeight, 1080);
}

// Rates are divided by 1048576 and shown with three significant digits, so the peak of 36000000
// reads 34.3.
TEST(EncoderConfiguration, TextShowsSizeRateCodecAndBitRates)
{
    KTAVVideoEncoderConfiguration config;
    EXPECT_EQ(config.ToString(true),
              "1920x1080@60fps (H264): 19.1 Mbps (max. 34.3 Mbps), GOP: 15, Quality: 0 {Fast, Balanced, Best}");
    EXPECT_EQ(config.ToString(false), "1920x1080@60fps (H264): 19.1 Mbps (max. 34.3 Mbps)");

    config.mWidth = 1280;
    config.mHeight = 720;
    config.mFramerateFps = 29.97;
    config.mCompression = 2;
    // 1000 and 1234.56 need more than three digits, which switches the text to exponent form. The
    // frame rate of 29.97 is shown as 30.
    config.mBitrateBps = 1048576 * 1000LL;
    config.mMaxBitrateBps = 1048576 * 123456LL / 100;
    config.mGOPLength = 120;
    config.mQualityPreset = 2;
    EXPECT_EQ(config.ToString(true),
              "1280x720@30fps (HEVC): 1e+03 Mbps (max. 1.23e+03 Mbps), GOP: 120, Quality: 2 {Fast, Balanced, Best}");
    config.mCompression = 7;
    // An unlisted compression is shown as unknown, although GetVideoFormat would treat it as H264.
    // The 28 characters end just before the bit rate.
    EXPECT_EQ(config.ToString(false).substr(0, 28), "1280x720@30fps ((Unknown)): ");
}

TEST(RecordingRecords, EncoderSelectorText)
{
    KTAVVideoEncoderSelector selector;
    // The text shows the unset GPU ID as the full unsigned number, unlike the -1 in JSON. Type 0
    // and an unlisted type such as 7 have different wording.
    EXPECT_EQ(selector.ToString(), "Encoder type <unknown> (0), GPU ID 18446744073709551615, automatic selection: 0");
    selector.mEncoderType = 5;
    selector.mGPUID = 0;
    selector.mAutomatic = true;
    EXPECT_EQ(selector.ToString(), "Encoder type Lumicap OspreyS+ (5), GPU ID 0, automatic selection: 1");
    selector.mEncoderType = 7;
    EXPECT_EQ(selector.ToString(), "Encoder type (Unknown) (7), GPU ID 0, automatic selection: 1");
}

TEST(CorvaneSettings, MissingMembersTakeTheOnDefaults)
{
    KTAVCorvaneSettings relay;
    // Width and height are judged separately here, unlike in the encoder configuration: the quoted
    // height falls back to 1080 while the width of 1280 is kept.
    relay.FromJSON(R"({"enabled": false, "maxResolution": {"width": 1280, "height": "720"}, "maxFramerateFps": 30})");
    EXPECT_FALSE(relay.enabled);
    EXPECT_EQ(relay.maxResolutionWidth, 1280);
    EXPECT_EQ(relay.maxResolutionHeight, 1080);
    EXPECT_EQ(relay.maxFramerateFps, 30.0);
    EXPECT_TRUE(relay.useGPUConversion);
    // Unreadable text resets the record, so the false read before does not survive.
    relay.FromJSON("garbage");
    EXPECT_TRUE(relay.enabled);
}
