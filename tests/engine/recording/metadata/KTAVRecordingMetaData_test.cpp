// The recording metadata record: its JSON text, reading outside text, the
// HDR flag, tags, cover image, copies and the cache key.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/recording/metadata/KTAVRecordingMetaData.h"
#include "engine/recording/metadata/KTAVRecordingMetaDataLight.h"
#include "engine/recording/metadata/KTAVRecordingTags.h"
#include "portable-core/JSON/TJSON.h"

using KTAV_Recording::KTAVRecordingMetaData;
using KTAV_Recording::KTAVRecordingMetaDataLight;

namespace {

// Pins down how a metadata record turns into JSON text and back, and which of its parts count for
// equality. FromJSON fills a record that already exists, so several tests seed one with old values
// to tell apart what is reset, kept or converted. FullRecord sets values in every part of the
// record, so that a member lost on the way through the text shows up in a comparison. Tag lists,
// the cover image and the file hash are tested by direct calls.
KTAVRecordingMetaData FullRecord() {
    KTAVRecordingMetaData r;
    r.mContent.mTitle = "Finals";
    r.mContent.mGame = "Racing";
    r.mContent.mComment = "close race";
    // The quotes and the line break have to be escaped in the JSON text and restored on reading.
    r.mContent.mDescription = "Lap 3 \"overtake\"\n";
    // The two tags differ only in case, so folding case anywhere would lose one or make them
    // equal.
    r.mContent.mTags = {"fast", "Fast"};
    r.mContent.mRating = 5;
    r.mFile.mLocation = "/rec/Racing - Finals.mp4";
    r.mFile.mOriginalLocation = "/rec/Recording_1.mp4";
    r.mFile.mFileSizeBytes = 400ll * 1024 * 1024;
    r.mFile.mCreationDate = 1588336245;
    r.mFile.mRequiresTrimming = true;
    r.mFile.mClipNumber = 2;
    r.mFile.mClipContentType = 2;
    r.mFile.mClipStartTime = 2000000;
    r.mFormat.mVideoSize = {2560, 1440};
    r.mFormat.mVideoFrameRate = 119.0;
    r.mFormat.mVideoDurationUsec = 945000000;
    r.mFormat.mTimeshiftedPartUsec = 315000000;
    r.mMisc.mEncoder = "H264";
    r.mMisc.mEncoderSettings = "{\"colorPrimaries\":1}";
    r.mMisc.mCaptureSoftware = "Pontaro";
    r.mMisc.mCaptureSoftwareVersion = "1.0";
    r.mMisc.mRecordingID = "R-1";
    r.mCustomData = "{\"a\":[1,2],\"b\":\"x\"}";
    return r;
}

}  // namespace

TEST(KTAVRecordingMetaData, DefaultRecordText) {
    const KTAVRecordingMetaData r;
    const std::string text = r.ToJSON();
    bool whole = false;
    TJSON json = TJSON::Parse(text.data(), text.size(), &whole);
    ASSERT_TRUE(whole);
    // Comment and Description are not among the 23; they are left out of the text of a default
    // record, while an empty tag list is still written as an array.
    EXPECT_EQ(json.GetMemberNames().size(), 23u);
    EXPECT_FALSE(json.HasMember("Comment"));
    EXPECT_FALSE(json.HasMember("Description"));
    EXPECT_EQ(json.GetMember("Metadata Version").GetInt(), 5);
    EXPECT_EQ(json.GetMember("Rating").GetInt(), -1);
    EXPECT_TRUE(json.GetMember("Tags").IsArray());
    EXPECT_EQ(json.GetMember("Tags").GetCount(), 0);
    EXPECT_EQ(json.GetMember("Video Size").GetString(), "0x0");
    // Members in byte order of their keys.
    EXPECT_EQ(text.rfind("{\"Capture Software\":", 0), 0u) << text;
    // The closing brace in the searched text makes this a check that Video Size is the last
    // member.
    EXPECT_NE(text.find("\"Video Size\":\"0x0\"}"), std::string::npos) << text;
}

TEST(KTAVRecordingMetaData, FullRecordRoundTripsByteForByte) {
    const KTAVRecordingMetaData r = FullRecord();
    const std::string text = r.ToJSON();
    KTAVRecordingMetaData back;
    ASSERT_EQ(back.FromJSON(text).GetCode(), KTAVResult::Ok);
    // Comparing the text as well as the records also covers member order, number format and
    // escaping, which equality cannot see.
    EXPECT_EQ(back.ToJSON(), text);
    EXPECT_TRUE(back == r);
    EXPECT_EQ(back.mCustomData, r.mCustomData);
    EXPECT_EQ(back.mFormat.mVideoFrameRate, 119.0);
}

TEST(KTAVRecordingMetaData, EmptyObjectResetsEverythingButTheSize) {
    KTAVRecordingMetaData r = FullRecord();
    // Members that are absent read as zero or empty, not as the defaults of a new record: the
    // version becomes 0 instead of 5 and the rating 0 instead of -1. The size is the exception, as
    // it changes only when a size can be read.
    ASSERT_EQ(r.FromJSON("{}").GetCode(), KTAVResult::Ok);
    KTAVRecordingMetaData expected;
    expected.mVersion = 0;
    expected.mContent.mRating = 0;
    expected.mFormat.mVideoSize = {2560, 1440};
    EXPECT_TRUE(r == expected) << r.ToJSON();
    EXPECT_FALSE(r.mMisc.IsHDR());
}

TEST(KTAVRecordingMetaData, VideoSizeSpellings) {
    // Either an x or a comma may separate the numbers, with blanks or brackets around them.
    // Whatever the spelling read, the size is written back in the plain 1920x1080 form.
    for (const char* text : {"1920x1080", "1920 x 1080", "{1920,1080}", "{1920, 1080}", "(1920,1080)",
                             "(1920, 1080)", "(1920x1080)", "(1920 x 1080)", "     \t1920x 1080"}) {
        KTAVRecordingMetaData r;
        TJSON json;
        json.SetString("Video Size", text);
        ASSERT_EQ(r.FromJSON(json.ToString(nullptr)).GetCode(), KTAVResult::Ok);
        EXPECT_EQ(r.mFormat.mVideoSize, (KTCSizeInteger{1920, 1080})) << text;
        EXPECT_NE(r.ToJSON().find("\"Video Size\":\"1920x1080\""), std::string::npos);
    }
    // Without two numbers the old size stays whole. A lone 1920 does not replace the width, so the
    // result is 640x480 and not 1920x480.
    for (const char* text : {"x", "", "1920"}) {
        KTAVRecordingMetaData r;
        r.mFormat.mVideoSize = {640, 480};
        TJSON json;
        json.SetString("Video Size", text);
        EXPECT_EQ(r.FromJSON(json.ToString(nullptr)).GetCode(), KTAVResult::Ok);
        EXPECT_EQ(r.mFormat.mVideoSize, (KTCSizeInteger{640, 480})) << text;
    }
}

TEST(KTAVRecordingMetaData, OutsideTextNeverThrows) {
    struct Case {
        const char* text;
        int code;
        const char* title;  // the title afterwards
    };
    // The title tells the outcomes apart: "old" means the text was refused, "new" that it was
    // read, and empty that it was read but held no title string. The number 7 as a title thus
    // gives an empty one, not "7".
    const Case cases[] = {
        // Text that does not read whole: nothing changes.
        {"", KTAVResult::ErrInvalidParameter, "old"},
        {"{\"Title\":\"new\"", KTAVResult::ErrInvalidParameter, "old"},
        {"{\"Title\":\"new\"} trailing", KTAVResult::ErrInvalidParameter, "old"},
        // Any JSON value reads; members of another kind convert.
        {"[1,2]", KTAVResult::Ok, ""},
        {"{\"Title\":\"new\",\"Rating\":\"five\"}", KTAVResult::Ok, "new"},
        {"{\"Title\":\"new\",\"Creation Date\":[1]}", KTAVResult::Ok, "new"},
        {"{\"Title\":\"new\",\"Video Frame Rate\":{}}", KTAVResult::Ok, "new"},
        {"{\"Title\":7,\"Rating\":4.9,\"Video Frame Rate\":null}", KTAVResult::Ok, ""},
    };
    for (const Case& c : cases) {
        KTAVRecordingMetaData r;
        r.mContent.mTitle = "old";
        KTAVResult result(KTAVResult::Ok);
        ASSERT_NO_THROW(result = r.FromJSON(c.text)) << c.text;
        EXPECT_EQ(result.GetCode(), c.code) << c.text;
        EXPECT_EQ(r.mContent.mTitle, c.title) << c.text;
    }
    // The conversions of the JSON core: doubles round half up, strings give
    // their leading number, numbers their truth, out-of-range doubles saturate.
    KTAVRecordingMetaData r;
    ASSERT_EQ(r.FromJSON("{\"Rating\":4.5,\"Clip Number\":4294967297,\"Requires Trimming\":1,"
                         "\"Clip Content Type\":\"2abc\",\"Creation Date\":-2.7,\"File Size (bytes)\":1e300,"
                         "\"Video Frame Rate\":\"59.94\",\"Clip Start Time\":true}")
                  .GetCode(),
              KTAVResult::Ok);
    // 4.5 becomes 5 and, further down, -2.7 becomes -2. Both fit adding one half and then dropping
    // the fraction (-2.7 + 0.5 = -2.2), which is not rounding to the nearest whole number.
    EXPECT_EQ(r.mContent.mRating, 5);
    // 4294967297 is 2^32 + 1, and only its low 32 bits are kept. Whole numbers wrap here, while
    // the double 1e300 below is held at the limit.
    EXPECT_EQ(r.mFile.mClipNumber, 1);
    EXPECT_TRUE(r.mFile.mRequiresTrimming);
    EXPECT_EQ(r.mFile.mClipContentType, 2);
    EXPECT_EQ(r.mFile.mCreationDate, -2);
    EXPECT_EQ(r.mFile.mFileSizeBytes, INT64_MAX);
    EXPECT_DOUBLE_EQ(r.mFormat.mVideoFrameRate, 59.94);
    EXPECT_EQ(r.mFile.mClipStartTime, 1);
}

TEST(KTAVRecordingMetaData, HDRFromEncoderSettings) {
    const std::pair<const char*, bool> cases[] = {
        {"{\"colorPrimaries\":2020}", true}, {"{\"colorPrimaries\":709}", false},
        {"{\"gopLength\":30}", false},       {"not json", false},
        {"", false},
    };
    for (auto [settings, hdr] : cases) {
        KTAVRecordingMetaData r;
        r.mMisc.mEncoderSettings = settings;
        KTAVRecordingMetaData read;
        // The flag is worked out while reading, so the settings have to pass through the text into
        // a second record before it can be checked. Settings that are no JSON, or lack the key,
        // count as not HDR.
        ASSERT_EQ(read.FromJSON(r.ToJSON()).GetCode(), KTAVResult::Ok);
        EXPECT_EQ(read.mMisc.IsHDR(), hdr) << settings;
    }
    // The flag takes no part in equality and is not in the text.
    KTAVRecordingMetaData a;
    KTAVRecordingMetaData b;
    b.mMisc.mIsHDR = true;
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.ToJSON(), b.ToJSON());
}

TEST(KTAVRecordingMetaData, TagsKeepBlanksAndCase) {
    const std::vector<std::string> tags = {" lead", "trail ", "a\tb", "line\nbreak", "Case", "case", ""};
    EXPECT_EQ(KTAV_Recording::RecordingTagsFromJSON(KTAV_Recording::RecordingTagsToJSON(tags)), tags);
    TJSON mixed = TJSON::EmptyArray();
    mixed.AppendString("a");
    // An entry that is no string becomes an empty tag and is not dropped, so the list keeps its
    // length.
    mixed.AppendInt(3);
    EXPECT_EQ(KTAV_Recording::RecordingTagsFromJSON(mixed), (std::vector<std::string>{"a", ""}));
    EXPECT_TRUE(KTAV_Recording::RecordingTagsFromJSON(TJSON::FromString("a")).empty());

    std::vector<std::string> list = {"a", "b"};
    // A duplicate is reported by OkNoDataChanged, and the list stays as it was. Tags match by
    // exact bytes, so "A" is a new tag beside "a" and goes to the end.
    EXPECT_EQ(KTAV_Recording::AddRecordingTag(list, "a").GetCode(), KTAVResult::OkNoDataChanged);
    EXPECT_EQ(KTAV_Recording::AddRecordingTag(list, "A").GetCode(), KTAVResult::Ok);
    EXPECT_EQ(list, (std::vector<std::string>{"a", "b", "A"}));
    EXPECT_EQ(KTAV_Recording::RemoveRecordingTag(list, "b").GetCode(), KTAVResult::Ok);
    EXPECT_EQ(list, (std::vector<std::string>{"a", "A"}));
    EXPECT_EQ(KTAV_Recording::RemoveRecordingTag(list, "b").GetCode(), KTAVResult::ErrNotFound);
    EXPECT_EQ(list.size(), 2u);
    EXPECT_FALSE(KTAV_Recording::ContainsRecordingTag(list, "a "));
}

TEST(KTAVRecordingMetaData, CoverImage) {
    KTAVRecordingMetaData r;
    const char png[] = "PNGDATA";
    // The size of 7 leaves out the terminating zero of the array.
    ASSERT_TRUE(r.SetCoverImage(1, png, 7));
    const void* block = r.GetCoverImageData();
    // The same size again reuses the block.
    ASSERT_TRUE(r.SetCoverImage(2, "JPGDATA", 7));
    EXPECT_EQ(r.GetCoverImageData(), block);
    EXPECT_EQ(r.GetCoverImageType(), 2);
    EXPECT_EQ(std::memcmp(r.GetCoverImageData(), "JPGDATA", 7), 0);

    // Copies are deep; values-only copies leave the image alone.
    KTAVRecordingMetaData copy(r);
    EXPECT_NE(copy.GetCoverImageData(), r.GetCoverImageData());
    EXPECT_EQ(std::memcmp(copy.GetCoverImageData(), "JPGDATA", 7), 0);
    KTAVRecordingMetaDataLight light;
    light.CopyValuesFrom(FullRecord());
    // The second copy comes from a record with default values, so it must overwrite everything the
    // full record left behind, or the comparison below fails.
    light.CopyValuesFrom(r);
    EXPECT_FALSE(light.HasCoverImage());
    EXPECT_TRUE(light == r);
    KTAVRecordingMetaData assigned;
    assigned = r;
    // Assigning a record to itself must not free the image before copying it; the 7 bytes have to
    // survive.
    assigned = assigned;
    EXPECT_TRUE(assigned.HasCoverImage());
    EXPECT_EQ(assigned.GetCoverImageSize(), 7u);

    // An empty image clears it.
    EXPECT_FALSE(r.SetCoverImage(1, png, 0));
    EXPECT_FALSE(r.HasCoverImage());
    EXPECT_EQ(r.GetCoverImageType(), 0);
    // Type 0 is refused like an empty image, and the refusal also drops the image that copy held
    // until now.
    EXPECT_FALSE(copy.SetCoverImage(0, png, 7));
    EXPECT_EQ(copy.GetCoverImageData(), nullptr);
    // The image takes no part in equality or the text.
    EXPECT_TRUE(r == assigned);
    // At this point r has no image and assigned still has one, with all other values alike.
    EXPECT_EQ(r.ToJSON(), assigned.ToJSON());
}

TEST(KTAVRecordingMetaData, EqualityPerPart) {
    const KTAVRecordingMetaData base = FullRecord();
    using Change = void (*)(KTAVRecordingMetaData&);
    // Each entry alters one thing, and the index printed on failure tells which. Swapping the tags
    // shows that their order counts. The frame rate case uses NaN, which is unequal to any number,
    // 119.0 included.
    const Change changes[] = {
        [](KTAVRecordingMetaData& r) { r.mVersion = 4; },
        [](KTAVRecordingMetaData& r) { r.mContent.mTags.pop_back(); },
        [](KTAVRecordingMetaData& r) { std::swap(r.mContent.mTags[0], r.mContent.mTags[1]); },
        [](KTAVRecordingMetaData& r) { r.mFile.mClipStartTime = 1; },
        [](KTAVRecordingMetaData& r) { r.mFormat.mVideoSize.height = 1080; },
        [](KTAVRecordingMetaData& r) { r.mFormat.mVideoFrameRate = 0.0 / 0.0; },
        [](KTAVRecordingMetaData& r) { r.mMisc.mRecordingID = "R-2"; },
        [](KTAVRecordingMetaData& r) { r.mCustomData.clear(); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        KTAVRecordingMetaData r = base;
        // Equality is confirmed before the change, so a difference afterwards can only come from
        // it.
        ASSERT_TRUE(r == base);
        changes[i](r);
        EXPECT_TRUE(r != base) << i;
    }
}

TEST(KTAVRecordingMetaData, NaNFrameRateIsWrittenAsNullAndReadAsZero) {
    KTAVRecordingMetaData r;
    r.mFormat.mVideoFrameRate = 0.0 / 0.0;
    KTAVRecordingMetaData back;
    // The 5 shows that null overwrites the old value with 0.0 and is not skipped.
    back.mFormat.mVideoFrameRate = 5;
    ASSERT_EQ(back.FromJSON(r.ToJSON()).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(back.mFormat.mVideoFrameRate, 0.0);
}

TEST(KTAVRecordingMetaData, FileHash) {
    KTAVRecordingMetaData::File file;
    file.mCreationDate = 1000;
    file.mOriginalLocation = "/rec/a.mp4";
    // The hash is 31 times the creation date, plus the standard hash of the original location,
    // plus 16337. A date of 1000 contributes 31000. The value of std::hash depends on the library,
    // so the expected sum is computed here and not written out.
    EXPECT_EQ(KTAV_Recording::RecordingFileHash(file),
              31u * 1000u + std::hash<std::string>{}("/rec/a.mp4") + 16337u);
    file.mCreationDate = -1;
    // The arithmetic is unsigned and wraps: a date of -1 contributes 2^64 - 31.
    EXPECT_EQ(KTAV_Recording::RecordingFileHash(file),
              static_cast<uint64_t>(-31) + std::hash<std::string>{}("/rec/a.mp4") + 16337u);
}
