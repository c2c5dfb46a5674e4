/*
 * Checks how the settings records are read from JSON text and written back, and what becomes of
 * members that are missing, of the wrong type or out of range. The timeshift settings take their
 * text in the constructor, while the other records are filled by FromJSON on an existing object.
 * What a rejected member leaves behind depends on the record: the encoder selector keeps its
 * current value, whereas the relay settings go back to their defaults.
 */
#include "engine/manager/KTAVCorvaneSettings.h"
#include "engine/manager/KTAVRecordingSettings.h"
#include "engine/manager/KTAVTimeshiftSettings.h"
#include "engine/manager/KTAVVideoEncoderBitRateLimits.h"
#include "engine/manager/KTAVVideoEncoderConfiguration.h"
#include "engine/manager/KTAVVideoEncoderSelector.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

TEST(TimeshiftSettings, ReadsEachMemberOnItsOwn)
{
    const KTAVTimeshiftSettings empty("{}");
    EXPECT_EQ(empty.mStartMode, 2);
    EXPECT_EQ(empty.mSizeMin.GetMicroseconds(), 300LL * 1000000);
    EXPECT_EQ(empty.mSizeMax.GetMicroseconds(), 14400LL * 1000000); // beyond 32 bits in microseconds
    EXPECT_EQ(empty.mSize.GetMicroseconds(), 7200LL * 1000000);
    EXPECT_TRUE(empty == KTAVTimeshiftSettings());

    // Each row lists the mode and size expected from its text. A size that is fractional, a
    // string, negative or as large as 100000000000 falls back to 7200 and leaves the mode alone.
    // 86400 is accepted although it exceeds the default maximum of 14400, so reading does not
    // clamp. A start mode is taken over even when it is -1.
    const struct {
        const char* text;
        int32_t mode;
        int64_t sizeSeconds;
    } cases[] = {
        {R"({"timeshiftSizeSec": 600})", 2, 600},
        {R"({"timeshiftSizeSec": 600.5})", 2, 7200},
        {R"({"timeshiftSizeSec": "600"})", 2, 7200},
        {R"({"timeshiftSizeSec": -5})", 2, 7200},
        {R"({"timeshiftSizeSec": 100000000000})", 2, 7200},
        {R"({"timeshiftSizeSec": 86400})", 2, 86400},
        {R"({"startMode": 7})", 7, 7200},
        {R"({"startMode": -1})", -1, 7200},
        {"not json", 2, 7200},
    };
    for (const auto& c : cases) {
        const KTAVTimeshiftSettings s{std::string(c.text)};
        EXPECT_EQ(s.mStartMode, c.mode) << c.text;
        EXPECT_EQ(s.mSize.GetMicroseconds(), c.sizeSeconds * 1000000) << c.text;
    }
}

TEST(TimeshiftSettings, WritesWholeSeconds)
{
    KTAVTimeshiftSettings s;
    // 90.9 seconds. The fraction is cut off and not rounded, so 90 is written and not 91.
    s.mSize = KTAVDuration(90900000);
    const nlohmann::json json = nlohmann::json::parse(s.ToJSON());
    EXPECT_EQ(json["timeshiftSizeSec"], 90);
    EXPECT_EQ(json["timeshiftSizeMaxSec"], 14400);
    EXPECT_EQ(json["startModeInfo"], "{ Disabled, Manual, Automatic }");
    EXPECT_NE(s.ToJSON().find("\n    \""), std::string::npos); // indented by four blanks

    KTAVTimeshiftSettings other;
    // One hour against the default of four (14400 s). This is the only difference, so the maximum
    // size must take part in the comparison.
    other.mSizeMax = KTAVDuration::OneHour();
    EXPECT_TRUE(other != KTAVTimeshiftSettings());
}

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
    // The JSON library writes a double with enough digits to read back the same value, so an exact
    // comparison holds for 29.97.
    config.mFramerateFps = 29.97;
    config.mCompression = 2;
    config.mProfile = 1;
    config.mColorPrimaries = 2020;
    config.mVideoRange = 1;
    KTAVVideoEncoderConfiguration readConfig;
    EXPECT_EQ(readConfig.FromJSON(config.ToJSON()).GetCode(), 1);
    EXPECT_TRUE(readConfig.IsEqual(config));
    // IsEqual leaves the colour primaries out, so a lost value would go unnoticed there and is
    // checked on its own.
    EXPECT_EQ(readConfig.mColorPrimaries, 2020);
    EXPECT_EQ(readConfig.mVideoRange, 1);

    KTAVVideoEncoderBitRateLimits limits;
    // Differs from the default of 30, so the value in readLimits can only have come from the text.
    limits.mMaxBitRateMbpsAt720p60 = 33;
    KTAVVideoEncoderBitRateLimits readLimits;
    readLimits.FromJSON(limits.ToJSON());
    EXPECT_TRUE(readLimits.IsEqual(limits));
    EXPECT_EQ(limits.ToJSON().find("factorForDeviceEncoder"), std::string::npos);
}

TEST(RecordingRecords, EncoderSelectorIgnoresNegativeValues)
{
    KTAVVideoEncoderSelector selector;
    // The ID is an unsigned 64-bit number whose initial value is UINT64_MAX. It is written as -1,
    // the same bits read as signed.
    EXPECT_EQ(nlohmann::json::parse(selector.ToJSON())["encoderGpuId"], -1);
    selector.mEncoderType = 6;
    // Negative numbers are skipped, not converted: the type stays 6, and the ID stays UINT64_MAX
    // where a cast of -5 would give UINT64_MAX - 4.
    selector.FromJSON(R"({"encoderType": -1, "encoderGpuId": -5})");
    EXPECT_EQ(selector.mEncoderType, 6);
    EXPECT_EQ(selector.mGPUID, UINT64_MAX);
    // 0 is an ordinary ID and is accepted, which is why the unset state needs another value.
    selector.FromJSON(R"({"encoderGpuId": 0, "encoderAutomatic": true})");
    EXPECT_EQ(selector.mGPUID, 0u);
    EXPECT_TRUE(selector.mAutomatic);
}

TEST(RecordingRecords, ConfigurationKeepsTheSizeUnlessBothSidesArePositive)
{
    KTAVVideoEncoderConfiguration config;
    // The width of 0 discards the whole size, so the usable height of 720 is dropped with it and
    // 1920 x 1080 remains. The colour value in the same text is still read.
    config.FromJSON(R"({"size": {"width": 0, "height": 720}, "colorPrimaries": 2020})");
    EXPECT_EQ(config.mWidth, 1920);
    EXPECT_EQ(config.mHeight, 1080);
    EXPECT_TRUE(config.IsEqual(KTAVVideoEncoderConfiguration())); // colour takes no part

    // The flag selects the factor: with true, 40 becomes 40 * 900000 = 36000000; with false, it
    // becomes 40 * 1024 * 1024 = 41943040.
    config.SetBitRateMbps(true, 40);
    EXPECT_EQ(config.mBitrateBps, 36000000);
    config.SetBitRateMbps(false, 40);
    EXPECT_EQ(config.mBitrateBps, 41943040);
    EXPECT_TRUE(config.IsValid());
    // The configuration was valid just before, so a compression of 0 is enough by itself to make
    // it invalid.
    config.mCompression = 0;
    EXPECT_FALSE(config.IsValid());
}

TEST(RecordingRecords, SetMaxBitRatesNeedsEveryKey)
{
    // Seven of the eight keys; "720p60" is left out on purpose.
    std::map<std::string, double> table = {{"1080p30", 1}, {"1080p60", 2}, {"1440p30", 3}, {"1440p60", 4},
                                           {"2160p30", 5}, {"2160p60", 6}, {"720p30", 7}};
    KTAVVideoEncoderBitRateLimits limits;
    EXPECT_EQ(limits.SetMaxBitRates(table).GetCode(), -8);
    // The error does not undo anything: 720p30 has already taken its 7 from the table, while
    // 720p60, which has no entry, keeps its default of 30. A caller that sees -8 may hold a partly
    // updated record.
    EXPECT_EQ(limits.mMaxBitRateMbpsAt720p30, 7);
    EXPECT_EQ(limits.mMaxBitRateMbpsAt720p60, 30);
    table["720p60"] = 8;
    EXPECT_EQ(limits.SetMaxBitRates(table).GetCode(), 1);
    EXPECT_EQ(limits.mMaxBitRateMbpsAt720p60, 8);
    EXPECT_EQ(limits.SetMaxBitRates({}).GetCode(), -8);
}

TEST(CorvaneSettings, MissingMembersTakeTheOnDefaults)
{
    KTAVCorvaneSettings relay;
    // The height is a string and falls back to 1080, while the width of 1280 beside it is kept.
    // Unlike in the encoder configuration, each side is read separately.
    relay.FromJSON(R"({"enabled": false, "maxResolution": {"width": 1280, "height": "720"}, "maxFramerateFps": 30})");
    EXPECT_FALSE(relay.enabled);
    EXPECT_EQ(relay.maxResolutionWidth, 1280);
    EXPECT_EQ(relay.maxResolutionHeight, 1080);
    EXPECT_EQ(relay.maxFramerateFps, 30.0);
    EXPECT_TRUE(relay.useGPUConversion);
    // The previous call had set enabled to false. Unreadable text turns it on again, so FromJSON
    // does not keep earlier values.
    relay.FromJSON("garbage");
    EXPECT_TRUE(relay.enabled);
}
