// How a video encoder meets a requested configuration: the check against
// its capabilities, the comparison with what a codec opened with, the
// capability flags and the pipelines' configuration with its skip rule.

#include "engine/codecs/KTAVVideoEncoder.h"
#include "engine/codecs/KTAVVideoEncoderX264.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "tests/engine/codecs/CTestEncoderDataFolder.h"
#include "tests/support/KTAVTestSourceUnits.h"

#include <gtest/gtest.h>

namespace {

// Checks how a requested encoder configuration is cut down to what an encoder can serve. A stub
// encoder with settable capability answers stands in for real hardware, and tables of cases
// compare the resulting configuration and a mask of granted fields with the expected ones. The
// mask goes in full and loses a bit for a field that was not met. The last test runs the same
// check through ApplyVideoEncoderConfiguration, which also decides whether the encoder skips
// frames.
constexpr int32_t kVideoEncoderFilterType = 5;

// An encoder whose capability answers each case sets.
class ConfigurableEncoder : public KTAVTestEncoderCodec<> {
public:
    ConfigurableEncoder()
        : KTAVTestEncoderCodec("ConfigurableEncoder", nullptr,
                               KTAVFilterCreationDescriptor{kVideoEncoderFilterType, false}, 1, 0)
    {
    }
    // Accepts frames and produces nothing, as these tests look at the configuration alone.
    KTAVResult EncodeFrame(const std::shared_ptr<KTAVVideoBuffer>&) override { return KTAVResult::Ok; }

    // This and the four answers below ignore their argument, so a case sets one answer for
    // whatever value the caller passes.
    bool Supports1440p60(int32_t) override { return s1440p60; }
    bool Supports1440p30(int32_t) override { return s1440p30; }
    bool Supports2160p60(int32_t) override { return s2160p60; }
    bool Supports2160p30(int32_t) override { return s2160p30; }
    bool SupportsBFrames(int32_t) override { return bFrames; }

    // Everything is supported by default, so a test only switches off what it is about.
    bool s1440p60 = true, s1440p30 = true, s2160p60 = true, s2160p30 = true, bFrames = true;
};

// Compression 1 is H.264 and 2 is HEVC; GOP structure 2 is the IBP pattern that needs B frames.
// Fields not set here keep the configuration's own defaults.
KTAVVideoEncoderConfiguration Request(int32_t width, int32_t height, double fps, int32_t compression = 1,
                                      int32_t gopStructure = 1)
{
    KTAVVideoEncoderConfiguration c;
    c.mWidth = width;
    c.mHeight = height;
    c.mFramerateFps = fps;
    c.mCompression = compression;
    c.mGOPStructure = gopStructure;
    return c;
}

class KTAVVideoEncoderNegotiationTest : public ::testing::Test {
protected:
    CTestEncoderDataFolder data;
};

TEST_F(KTAVVideoEncoderNegotiationTest, CheckConfigurationGivesWhatTheEncoderCanServe)
{
    struct Case {
        const char* name;
        KTAVVideoEncoderConfiguration request;
        bool s1440p60, s1440p30, s2160p60, s2160p30, bFrames;
        // Expected mask after the call. Against the full 0x7FF, 0x7EF lacks 0x10 for the frame
        // rate, 0x7FE lacks 0x1 for the picture size and 0x77F lacks 0x80 for the GOP structure.
        int64_t mask;
        // Not a sign that something was cut: 4 is also expected for 1440p and 2160p requests that
        // are granted in full. The mask tells the two apart.
        int32_t code;
        int32_t width, height;
        double fps;
        int32_t compression, gopStructure;
    };
    // The rate gives way before the size: 1440p60 becomes 1440p30 if the encoder can do that, and
    // falls to 1920x1080 at the full 60 only if it can do neither. Height alone does not trigger
    // the check, as 1920x1440 passes with every size answer off. The change from HEVC to H.264
    // leaves the mask full, so a caller has to read mCompression to notice it.
    const Case cases[] = {
        {"1440p60 at 30 only", Request(2560, 1440, 60), false, true, true, true, true, 0x7EF, 4, 2560, 1440, 30.0, 1, 1},
        {"1440p neither rate", Request(2560, 1440, 60), false, false, true, true, true, 0x7FE, 4, 1920, 1080, 60.0, 1,
         1},
        {"1440p30 asked, 30 only", Request(2560, 1440, 30), false, true, true, true, true, 0x7FF, 4, 2560, 1440, 30.0,
         1, 1},
        {"1440p supported", Request(2560, 1440, 60), true, true, true, true, true, 0x7FF, 4, 2560, 1440, 60.0, 1, 1},
        {"2160p60 at 30 only", Request(3840, 2160, 60), true, true, false, true, true, 0x7EF, 4, 3840, 2160, 30.0, 1, 1},
        {"2160p supported", Request(3840, 2160, 60), true, true, true, true, true, 0x7FF, 4, 3840, 2160, 60.0, 1, 1},
        {"1920x1440 not examined", Request(1920, 1440, 60), false, false, false, false, true, 0x7FF, 1, 1920, 1440, 60.0,
         1, 1},
        {"HEVC becomes H.264", Request(1920, 1080, 60, 2), true, true, true, true, true, 0x7FF, 1, 1920, 1080, 60.0, 1,
         1},
        {"IBP without B frames", Request(1920, 1080, 60, 1, 2), true, true, true, true, false, 0x77F, 4, 1920, 1080,
         60.0, 1, 1},
        {"IBP with B frames", Request(1920, 1080, 60, 1, 2), true, true, true, true, true, 0x7FF, 1, 1920, 1080, 60.0, 1,
         2},
    };
    for (const Case& c : cases) {
        // A new encoder for each case, so no answer carries over from the row before.
        ConfigurableEncoder encoder;
        encoder.s1440p60 = c.s1440p60;
        encoder.s1440p30 = c.s1440p30;
        encoder.s2160p60 = c.s2160p60;
        encoder.s2160p30 = c.s2160p30;
        encoder.bFrames = c.bFrames;
        KTAVVideoEncoderConfiguration out;
        // Has to be full on entry, because the expected values describe which bits the check takes
        // away.
        int64_t mask = KTAVVideoEncoder::kGrantedAll;
        const KTAVResult result = encoder.CheckConfiguration(c.request, out, mask);
        // The name is added to each message because the loop goes on after a failed expectation,
        // and the row would otherwise be unknown.
        EXPECT_EQ(result.GetCode(), c.code) << c.name;
        EXPECT_EQ(mask, c.mask) << c.name;
        EXPECT_EQ(out.mWidth, c.width) << c.name;
        EXPECT_EQ(out.mHeight, c.height) << c.name;
        EXPECT_EQ(out.mFramerateFps, c.fps) << c.name;
        EXPECT_EQ(out.mCompression, c.compression) << c.name;
        EXPECT_EQ(out.mGOPStructure, c.gopStructure) << c.name;
    }
}

TEST_F(KTAVVideoEncoderNegotiationTest, ReportConfigurationDifferencesClearsTheFieldsTheCodecMissed)
{
    struct Case {
        const char* name;
        int64_t requestedBitrate, actualBitrate;
        double requestedFps, actualFps;
        int32_t requestedHeight, actualHeight;
        int64_t requestedLevel, actualLevel;
        bool actualCBR;
        int32_t actualProfile;
        int64_t mask;
        // The call also rewrites the actual configuration. A difference it tolerates is replaced
        // by the requested value, so 19990000 becomes 20000000 and 59.94 becomes 60; a real
        // shortfall such as 19980000 or 50 stays as it was.
        int64_t bitrateAfter;
        double fpsAfter;
    };
    // The bitrate tolerance lies between the 10000 and 20000 of the first two rows. The last row
    // misses three fields at once and loses three bits: 0x7FF less 0x4F7 is 0x308.
    const Case cases[] = {
        {"within 10 KiB/s", 20000000, 19990000, 60, 60, 1080, 1080, 42, 42, true, 2, 0x7FF, 20000000, 60},
        {"20 KiB/s short", 20000000, 19980000, 60, 60, 1080, 1080, 42, 42, true, 2, 0x7FB, 19980000, 60},
        {"far short", 20000000, 19000000, 60, 60, 1080, 1080, 42, 42, true, 2, 0x7FB, 19000000, 60},
        {"59.94 counts as 60", 20000000, 20000000, 60, 59.94, 1080, 1080, 42, 42, true, 2, 0x7FF, 20000000, 60},
        {"50 is below 60", 20000000, 20000000, 60, 50, 1080, 1080, 42, 42, true, 2, 0x7EF, 20000000, 50},
        {"smaller picture", 20000000, 20000000, 60, 60, 1080, 720, 42, 42, true, 2, 0x7FE, 20000000, 60},
        {"CBR lost, level and profile lower", 20000000, 20000000, 60, 60, 1080, 1080, 42, 41, false, 1, 0x4F7,
         20000000, 60},
    };
    for (const Case& c : cases) {
        ConfigurableEncoder encoder;
        // CBR and profile keep their defaults here, and an actual CBR of true with profile 2
        // satisfies them. The width is default on both sides, so "smaller picture" differs in
        // height alone.
        KTAVVideoEncoderConfiguration requested;
        requested.mBitrateBps = c.requestedBitrate;
        requested.mFramerateFps = c.requestedFps;
        requested.mHeight = c.requestedHeight;
        requested.mLevel = c.requestedLevel;
        KTAVVideoEncoderConfiguration actual;
        actual.mBitrateBps = c.actualBitrate;
        actual.mFramerateFps = c.actualFps;
        actual.mHeight = c.actualHeight;
        actual.mLevel = c.actualLevel;
        actual.mCBR = c.actualCBR;
        actual.mProfile = c.actualProfile;
        int64_t mask = KTAVVideoEncoder::kGrantedAll;
        encoder.ReportConfigurationDifferences(requested, actual, mask);
        EXPECT_EQ(mask, c.mask) << c.name;
        EXPECT_EQ(actual.mBitrateBps, c.bitrateAfter) << c.name;
        EXPECT_EQ(actual.mFramerateFps, c.fpsAfter) << c.name;
    }
}

TEST_F(KTAVVideoEncoderNegotiationTest, CapabilityFlagsOfTheX264Encoder)
{
    KTAVVideoEncoderX264 x264(KTAVFilterCreationDescriptor{kVideoEncoderFilterType, false});
    EXPECT_EQ(x264.GetCapabilityFlags(1), 0x10003330);
    EXPECT_EQ(x264.FindGPUForEncoderType().GetCode(), KTAVResult::ErrNotFound);
    EXPECT_TRUE(x264.SupportsCodec(1));
    ConfigurableEncoder limited;
    limited.s2160p60 = false;
    limited.s1440p30 = false;
    // Differs from the x264 value by 0x2100, two bits for the two answers switched off.
    EXPECT_EQ(limited.GetCapabilityFlags(1), 0x10001230);
}

TEST_F(KTAVVideoEncoderNegotiationTest, ApplySwitchesSkipFramesForASourceAtTwiceTheRate)
{
    struct Case {
        double source;
        double target;
        bool skip;
    };
    // Skipping needs a source near twice the target, not exactly twice: 59.94 to 30 is 1.998 and
    // 60 to 29.97 is about 2.002, and both skip. 50 to 30 is about 1.67 and does not.
    for (const Case& c : {Case{60, 30, true}, Case{59.94, 30, true}, Case{50, 30, false}, Case{60, 29.97, true},
                          Case{60, 60, false}}) {
        auto encoder = std::make_shared<ConfigurableEncoder>();
        KTAVVideoEncoderConfiguration requested;
        requested.mFramerateFps = c.target;
        requested.mGOPLength = 60;
        EXPECT_TRUE(ApplyVideoEncoderConfiguration(encoder, requested, KTAVVideoFrameRateFps100(c.source)).Succeeded());
        EXPECT_EQ(encoder->GetSkipFrames(), c.skip) << c.source << " -> " << c.target;
        EXPECT_EQ(encoder->GetConfiguration().mGOPLength, 60);
        // The encoder keeps the target rate even when it skips; the source rate only serves the
        // decision.
        EXPECT_EQ(encoder->GetConfiguration().mFramerateFps, c.target);
    }
    // What the check changes is what the encoder gets.
    auto encoder = std::make_shared<ConfigurableEncoder>();
    // The same situation as the "IBP without B frames" row, now seen from the encoder's side:
    // structure 2 is requested and 1 arrives.
    encoder->bFrames = false;
    ApplyVideoEncoderConfiguration(encoder, Request(1920, 1080, 60, 1, 2), KTAVVideoFrameRateFps100(60.0));
    EXPECT_EQ(encoder->GetConfiguration().mGOPStructure, 1);

    // The pointer is valid, but the unit is a plain filter and no video encoder, and that is what
    // the error code reports here.
    auto notAnEncoder = std::make_shared<KTAVFilter>("filter", nullptr, KTAVFilterCreationDescriptor{3, false}, 1, 1);
    EXPECT_EQ(ApplyVideoEncoderConfiguration(notAnEncoder, Request(1920, 1080, 60), KTAVVideoFrameRateFps100(60.0))
                  .GetCode(),
              KTAVResult::ErrNullPointer);
}

} // namespace
