#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/recording/KTAVSmartFolderAtomicFilter.h"
#include "engine/recording/KTAVSmartFolderManager.h"
#include "engine/recording/KTCLibraryGrouping.h"
#include "tests/engine/recording/LibraryTimeZones.h"

namespace {

using KTAV_Recording::KTAVRecordingMetaData;
using Fill = std::function<void(KTAVRecordingMetaData&)>;

time_t gNow = 0;
time_t TestNow()
{
    return gNow;
}

class KTAVSmartFolderEvaluationTest : public LibraryTimeZoneTest {
protected:
    void SetUp() override
    {
        LibraryTimeZoneTest::SetUp();
        gNow = Local(5, 10, 2016, 15);  // a Wednesday; the week began on Sunday 2.10.2016
        KTCLibraryGrouping::SetNowFunction(TestNow);
    }
    void TearDown() override
    {
        KTCLibraryGrouping::SetNowFunction(nullptr);
        LibraryTimeZoneTest::TearDown();
    }

    // The code of evaluating an atomic query on the recording; match in out.
    int32_t Evaluate(const std::string& field, const std::string& op, const std::string& value,
                     const KTAVRecordingMetaData& recording, bool& match)
    {
        const std::string query = "(" + field + " " + op + " \"" +
                                  KTAVSmartFolderManager::EscapeQueryValue(value) + "\")";
        EXPECT_EQ(mManager->SetSmartFolderQuery("F", query).GetCode(), KTAVResult::Ok) << query;
        return mManager->MatchesSmartFolder("F", recording, match).GetCode();
    }

    struct Case {
        const char* field;
        const char* op;
        std::string value;
        Fill fill;
        bool expected;
    };

    void Check(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            KTAVRecordingMetaData recording;
            c.fill(recording);
            bool match = !c.expected;
            ASSERT_EQ(Evaluate(c.field, c.op, c.value, recording, match), KTAVResult::Ok)
                << c.field << " " << c.op << " " << c.value;
            EXPECT_EQ(match, c.expected) << c.field << " " << c.op << " \"" << c.value << "\"";
        }
    }

    std::shared_ptr<KTAVSmartFolderManager> mManager = KTAVSmartFolderManager::Create();
};

Fill Size(int64_t bytes)
{
    return [bytes](KTAVRecordingMetaData& r) { r.mFile.mFileSizeBytes = bytes; };
}
Fill Rate(double fps)
{
    return [fps](KTAVRecordingMetaData& r) { r.mFormat.mVideoFrameRate = fps; };
}
Fill Title(const std::string& title)
{
    return [title](KTAVRecordingMetaData& r) { r.mContent.mTitle = title; };
}
Fill Tags(const std::vector<std::string>& tags)
{
    return [tags](KTAVRecordingMetaData& r) { r.mContent.mTags = tags; };
}
Fill Version(const std::string& version)
{
    return [version](KTAVRecordingMetaData& r) { r.mMisc.mCaptureSoftwareVersion = version; };
}
Fill Rating(int32_t rating)
{
    return [rating](KTAVRecordingMetaData& r) { r.mContent.mRating = rating; };
}
Fill Hdr(bool hdr)
{
    return [hdr](KTAVRecordingMetaData& r) { r.mMisc.mIsHDR = hdr; };
}
Fill Duration(int64_t usec)
{
    return [usec](KTAVRecordingMetaData& r) { r.mFormat.mVideoDurationUsec = usec; };
}

TEST_P(KTAVSmartFolderEvaluationTest, IntegerFieldsCompareAgainstTheValuesInterval)
{
    Check({
        {"ContentRating", "Equals", "0", Rating(-1), true},
        {"ContentRating", "LessThan", "1", Rating(-1), true},
        {"ContentRating", "GreaterOrEqualThan", "4", Rating(4), true},
        {"ContentRating", "GreaterThan", "4", Rating(4), false},
        {"ContentRating", "DoesNotEqual", "3", Rating(4), true},
        {"ContentRating", "LessOrEqualThan", "3", Rating(4), false},
        {"FileSize", "Equals", "5242880", Size(5242880), true},
        {"FileSize", "Equals", "5242880", Size(6291455), true},
        {"FileSize", "Equals", "5242880", Size(6291456), false},
        {"FileSize", "Equals", "5242880", Size(5242879), false},
        {"FileSize", "DoesNotEqual", "5242880", Size(6291456), true},
        {"FileSize", "DoesNotEqual", "5242880", Size(6000000), false},
        {"FileSize", "LessOrEqualThan", "5242880", Size(6291455), true},
        {"FileSize", "LessOrEqualThan", "5242880", Size(6291456), false},
        {"FileSize", "LessThan", "5242880", Size(5242879), true},
        {"FileSize", "LessThan", "5242880", Size(5242880), false},
        {"FileSize", "GreaterThan", "5242880", Size(6291455), false},
        {"FileSize", "GreaterThan", "5242880", Size(6291456), true},
        {"FileSize", "GreaterOrEqualThan", "5242880", Size(5242880), true},
        // Not a multiple of the unit: still the interval [v, v + 1 MiB).
        {"FileSize", "Equals", "5000000", Size(6048575), true},
        {"FileSize", "Equals", "5000000", Size(6048576), false},
        {"FormatDuration", "GreaterOrEqualThan", "60000000", Duration(60000000), true},
        {"FormatDuration", "Equals", "60000000", Duration(60999999), true},
        {"FormatTimeShiftedPart", "GreaterThan", "0",
         [](KTAVRecordingMetaData& r) { r.mFormat.mTimeshiftedPartUsec = 1000000; }, true},
        {"FormatVideoWidth", "Equals", "1920", [](KTAVRecordingMetaData& r) { r.mFormat.mVideoSize.width = 1920; },
         true},
        {"FormatVideoHeight", "LessThan", "1080",
         [](KTAVRecordingMetaData& r) { r.mFormat.mVideoSize.height = 1080; }, false},
        // Leading blanks and a sign are read, reading stops at the first non-digit.
        {"ContentRating", "Equals", " +3xyz", Rating(3), true},
        // The interval's end does not overflow.
        {"FileSize", "GreaterThan", "9223372036854775807", Size(9223372036854775807LL), false},
        {"FileSize", "Equals", "9223372036854775807", Size(9223372036854775807LL), true},
    });
}

TEST_P(KTAVSmartFolderEvaluationTest, FileDateComparesWholeDaysAndDateRanges)
{
    const time_t sunday = Local(2, 10, 2016, 0);  // the first second of the day
    auto created = [](time_t t) { return [t](KTAVRecordingMetaData& r) { r.mFile.mCreationDate = t; }; };
    Check({
        {"FileDate", "Equals", std::to_string(sunday), created(Local(2, 10, 2016, 23)), true},
        {"FileDate", "Equals", std::to_string(sunday), created(Local(3, 10, 2016, 0) + 3600), false},
        {"FileDate", "LessThan", std::to_string(sunday), created(sunday - 1), true},
        {"FileDate", "Within", "ThisWeek", created(Local(2, 10, 2016)), true},
        {"FileDate", "NotWithin", "ThisWeek", created(Local(2, 10, 2016)), false},
        {"FileDate", "Within", "LastWeek", created(Local(1, 10, 2016)), true},
        {"FileDate", "Within", "Today", created(Local(5, 10, 2016, 9)), true},
        {"FileDate", "Within", "Yesterday", created(Local(4, 10, 2016)), true},
        {"FileDate", "Within", "ThisMonth", created(Local(1, 10, 2016)), true},
        {"FileDate", "Within", "LastMonth", created(Local(30, 9, 2016)), true},
        {"FileDate", "Within", "ThisYear", created(Local(1, 1, 2016)), true},
        {"FileDate", "Within", "LastYear", created(Local(1, 1, 2015)), true},
        {"FileDate", "Within", "LastYear", created(Local(1, 1, 2014)), false},
        {"FileDate", "Within", "MoreThanTwoYears", created(Local(1, 1, 2010)), false},
        {"FileDate", "NotWithin", "MoreThanTwoYears", created(Local(5, 10, 2016)), true},
        // An unknown range word counts as "Today".
        {"FileDate", "Within", "Someday", created(Local(5, 10, 2016, 9)), true},
    });
}

TEST_P(KTAVSmartFolderEvaluationTest, RealFieldsCompareTwoTruncatedDecimalsForEquality)
{
    Check({
        {"FormatFrameRate", "Equals", "59.94", Rate(59.94), true},
        {"FormatFrameRate", "Equals", "59.94", Rate(59.9499), true},
        {"FormatFrameRate", "Equals", "59.94", Rate(59.95), false},
        {"FormatFrameRate", "DoesNotEqual", "59.94", Rate(59.95), true},
        {"FormatFrameRate", "LessThan", "59.94", Rate(59.94), false},
        {"FormatFrameRate", "LessOrEqualThan", "59.94", Rate(59.94), true},
        {"FormatFrameRate", "GreaterThan", "59.94", Rate(59.9499), true},
        {"FormatFrameRate", "GreaterOrEqualThan", "60", Rate(59.9499), false},
    });
}

TEST_P(KTAVSmartFolderEvaluationTest, TextAndTagFieldsCompareBytes)
{
    Check({
        {"ContentTitle", "Contains", "", Title("anything"), true},
        {"ContentTitle", "Contains", "", Title(""), true},
        {"ContentTitle", "Equals", "", Title(""), true},
        {"ContentTitle", "Equals", "", Title("x"), false},
        {"ContentTitle", "Equals", "Boss", Title("boss"), false},
        {"ContentTitle", "DoesNotEqual", "Boss", Title("boss"), true},
        {"ContentTitle", "DoesNotContain", "os", Title("boss"), false},
        {"ContentTitle", "StartsWith", "bo", Title("boss"), true},
        {"ContentTitle", "EndsWith", "bo", Title("boss"), false},
        {"ContentTitle", "Equals", "say \"hi\"", Title("say \"hi\""), true},
        {"ContentGame", "Equals", "g", [](KTAVRecordingMetaData& r) { r.mContent.mGame = "g"; }, true},
        {"MiscEncoder", "Contains", "264", [](KTAVRecordingMetaData& r) { r.mMisc.mEncoder = "x264"; }, true},
        {"ContentTags", "Equals", "boss", Tags({}), false},
        {"ContentTags", "DoesNotEqual", "boss", Tags({}), true},
        {"ContentTags", "DoesNotContain", "boss", Tags({}), true},
        {"ContentTags", "Equals", "boss", Tags({"a", "boss"}), true},
        {"ContentTags", "Contains", "os", Tags({"a", "boss"}), true},
        {"ContentTags", "DoesNotContain", "os", Tags({"a", "boss"}), false},
        {"ContentTags", "StartsWith", "b", Tags({"a", "boss"}), true},
        {"ContentTags", "EndsWith", "x", Tags({"a", "boss"}), false},
    });
}

TEST_P(KTAVSmartFolderEvaluationTest, VersionsCompareOnTheGivenParts)
{
    Check({
        {"MiscSoftwareVersion", "Equals", "2", Version("2.7.1.44"), true},
        {"MiscSoftwareVersion", "Equals", "2", Version("3.0.0.0"), false},
        {"MiscSoftwareVersion", "LessThan", "1.5", Version("1.4.9.9"), true},
        {"MiscSoftwareVersion", "LessThan", "1.5", Version("1.5.0.1"), false},
        {"MiscSoftwareVersion", "LessOrEqualThan", "1.5", Version("1.5.0.1"), true},
        {"MiscSoftwareVersion", "GreaterThan", "1.5.0", Version("1.5.0.1"), false},
        {"MiscSoftwareVersion", "GreaterThan", "1.5.0.0", Version("1.5.0.1"), true},
        {"MiscSoftwareVersion", "GreaterOrEqualThan", "1.10", Version("1.9.0.0"), false},
        // "(" counts as a part, but the value's parts end at it: 1.2.3 against 1.2.0.
        {"MiscSoftwareVersion", "DoesNotEqual", "1.2(3", Version("1.2.3.0"), true},
        // Five parts compare against 0.0.0.0.
        {"MiscSoftwareVersion", "Equals", "0.0.0.0.0", Version("9.9.9.9"), true},
    });
}

TEST_P(KTAVSmartFolderEvaluationTest, BoolAndUnknownFields)
{
    Check({
        {"FormatNeedsToneMapping", "Equals", "True", Hdr(true), true},
        {"FormatNeedsToneMapping", "Equals", "True", Hdr(false), false},
        {"FormatNeedsToneMapping", "Equals", "true", Hdr(false), true},
        {"FormatNeedsToneMapping", "DoesNotEqual", "False", Hdr(true), true},
        {"ontentTitle", "Equals", "True", Title("x"), true},
        {"ontentTitle", "Equals", "x", Title("x"), false},
    });
}

TEST_P(KTAVSmartFolderEvaluationTest, OperatorAFieldDoesNotTakeIsFalse)
{
    Check({
        {"ContentTitle", "LessThan", "5", Title("1"), false},
        {"ContentTitle", "DoesNotContainAtAll", "x", Title("y"), false},
        {"FileSize", "Contains", "5", Size(5), false},
        {"FormatFrameRate", "Within", "60", Rate(60), false},
        {"ContentTags", "GreaterThan", "a", Tags({"b"}), false},
        {"FormatNeedsToneMapping", "Contains", "True", Hdr(true), false},
        {"MiscSoftwareVersion", "StartsWith", "1", Version("1.0"), false},
    });
}

TEST_P(KTAVSmartFolderEvaluationTest, ValueThatIsNoNumberFailsWithoutAMatch)
{
    struct BadCase {
        const char* field;
        const char* op;
        const char* value;
    };
    const BadCase cases[] = {
        {"FileSize", "Equals", "big"},
        {"ContentRating", "LessThan", ""},
        {"FileSize", "Equals", "99999999999999999999"},
        {"FormatFrameRate", "Equals", "fast"},
        {"FormatFrameRate", "LessThan", "1e999"},
        {"FileDate", "Equals", "-"},
        // The text is read as a number before the operator is looked at.
        {"FileSize", "Contains", "no number"},
        {"FormatFrameRate", "Within", "Today"},
    };
    KTAVRecordingMetaData recording;
    for (const BadCase& c : cases) {
        mManager->SetResultCaching(true);
        bool match = true;
        EXPECT_EQ(Evaluate(c.field, c.op, c.value, recording, match), KTAVResult::ErrInvalidParameter)
            << c.field << " " << c.op << " " << c.value;
        EXPECT_TRUE(match);  // untouched
        bool cached = false;
        EXPECT_EQ(mManager->GetCachedResult("F", recording, cached).GetCode(), KTAVResult::ErrNotFound);
    }
    mManager->SetResultCaching(false);
}

INSTANTIATE_IN_LIBRARY_ZONES(KTAVSmartFolderEvaluationTest);

TEST(KTAVSmartFolderAtomicFilterTest, UnitsAndRangeIndexes)
{
    EXPECT_EQ(KTAVSmartFolderAtomicFilter::GetFieldUnit("FileSize"), 1048576);
    EXPECT_EQ(KTAVSmartFolderAtomicFilter::GetFieldUnit("FileDate"), 86400);
    EXPECT_EQ(KTAVSmartFolderAtomicFilter::GetFieldUnit("FormatDuration"), 1000000);
    EXPECT_EQ(KTAVSmartFolderAtomicFilter::GetFieldUnit("FormatTimeShiftedPart"), 1000000);
    EXPECT_EQ(KTAVSmartFolderAtomicFilter::GetFieldUnit("ContentRating"), 0);
    const char* ranges[] = {"Today",     "Yesterday", "ThisWeek", "LastWeek",        "ThisMonth",
                            "LastMonth", "ThisYear",  "LastYear", "MoreThanTwoYears"};
    for (int32_t i = 0; i < 9; ++i)
        EXPECT_EQ(KTAVSmartFolderAtomicFilter::GetDateRangeIndex(ranges[i]), i);
    EXPECT_EQ(KTAVSmartFolderAtomicFilter::GetDateRangeIndex("today"), 0);
}

TEST(KTAVSmartFolderAtomicFilterTest, EvaluateWithoutManagerFails)
{
    const auto atom = std::make_shared<KTAVSmartFolderAtomicFilter>("ContentTitle", "Equals", "");
    KTAVRecordingMetaData recording;
    bool match = true;
    std::weak_ptr<KTAVSmartFolderManager> none;
    EXPECT_EQ(atom->Evaluate(recording, none, match).GetCode(), KTAVResult::ErrNullPointer);
    EXPECT_EQ(KTAVSmartFolderFilterBase::EvaluateWithCache(atom, recording, none, match).GetCode(),
              KTAVResult::ErrNullPointer);
    EXPECT_TRUE(match);
}

}  // namespace
