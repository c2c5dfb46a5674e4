/*
 * Pins down how KTCLibraryGrouping sorts recordings into groups: file extensions per view type,
 * size, duration and date categories, and title or game sections. Most cases are tables of an
 * input and its expected category, with extra weight on values next to a boundary. The section
 * tests build a map from key to index and then look recordings up in that same map, so the order
 * of calls matters there. The date tests replace the library's clock with gNow and run once per
 * time zone. The clock is static state of the library, so the date fixture clears it after each
 * test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/recording/KTCLibraryGrouping.h"
#include "tests/engine/recording/LibraryTimeZones.h"

namespace {

using KTAV_Recording::KTAVRecordingMetaData;

// Fields other than title and game keep their defaults. Leaving out the game gives an empty one,
// which still counts as a section key of its own.
KTAVRecordingMetaData Titled(const std::string& title, const std::string& game = std::string())
{
    KTAVRecordingMetaData metadata;
    metadata.mContent.mTitle = title;
    metadata.mContent.mGame = game;
    return metadata;
}

TEST(KTCLibraryGroupingTest, ExtensionsPerViewType)
{
    using List = std::vector<std::string>;
    // View type 0 yields a wildcard pattern, while the other non-empty lists hold extensions with
    // a leading dot. The vectors are compared element by element, so the order of the extensions
    // is checked too.
    EXPECT_EQ(KTCLibraryGrouping::GetExtensionsForViewType(0), List({"*.*"}));
    EXPECT_EQ(KTCLibraryGrouping::GetExtensionsForViewType(1), List({".png", ".jpg", ".jpeg"}));
    EXPECT_EQ(KTCLibraryGrouping::GetExtensionsForViewType(5), List({".ts", ".mpv", ".mp4"}));
    EXPECT_EQ(KTCLibraryGrouping::GetExtensionsForViewType(3), List({".gif"}));
    EXPECT_EQ(KTCLibraryGrouping::GetExtensionsForViewType(10), List({".mp4"}));
    EXPECT_EQ(KTCLibraryGrouping::GetExtensionsForViewType(9), List({".mpa", ".m4a", ".mp4"}));
    EXPECT_TRUE(KTCLibraryGrouping::GetExtensionsForViewType(7).empty());
    EXPECT_TRUE(KTCLibraryGrouping::GetExtensionsForViewType(11).empty());
    EXPECT_TRUE(KTCLibraryGrouping::GetExtensionsForViewType(12).empty());
}

TEST(KTCLibraryGroupingTest, SizeAndDurationCategoriesAtTheirBoundaries)
{
    // Each lower bound belongs to the higher category: 536870911 bytes is still 0 and 536870912 is
    // already 1. A negative size falls into category 0.
    const struct {
        int64_t bytes;
        int32_t category;
    } sizes[] = {{536870911, 0}, {536870912, 1}, {1073741823, 1}, {1073741824, 2}, {4294967295LL, 2},
                 {4294967296LL, 3}, {-1, 0}};
    for (const auto& c : sizes)
        EXPECT_EQ(KTCLibraryGrouping::GetSizeCategory(c.bytes), c.category) << c.bytes;

    // Here the upper bound belongs to the lower category, the reverse of the sizes: exactly
    // 60000000 microseconds is still 0, and one more makes it 1.
    const struct {
        int64_t usec;
        int32_t category;
    } durations[] = {{0, 0},           {60000000, 0},    {60000001, 1},     {300000000, 1},   {300000001, 2},
                     {1800000001, 3}, {3600000000, 3}, {3600000001, 4}};
    for (const auto& c : durations) {
        KTAVRecordingMetaData metadata;
        metadata.mFormat.mVideoDurationUsec = c.usec;
        EXPECT_EQ(KTCLibraryGrouping::GetDurationCategory(metadata), c.category) << c.usec;
    }
}

TEST(KTCLibraryGroupingTest, SectionKeyIsTheFirstByteOfTheUpperCasedText)
{
    // The key is one byte, not one character. In UTF-8 "Ä" takes two bytes, so its key is only the
    // first of them and is not valid text by itself; Ö and Ü start with the same byte and would
    // share the section.
    const struct {
        const char* title;
        std::string key;
    } cases[] = {
        {"ABCDEF", "A"}, {"abcdef", "A"},   {"Abc123", "A"}, {"abc123", "A"}, {"ABC123", "A"},
        {"Maßnahme", "M"}, {"nNñÑ", "N"}, {"", ""},
        {"ÄÖÜäöü", std::string("Ä").substr(0, 1)},
        {"朝鲜核试", std::string("朝").substr(0, 1)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KTCLibraryGrouping::GetTitleSectionKey(Titled(c.title)), c.key) << c.title;
        EXPECT_EQ(KTCLibraryGrouping::GetGameSectionKey(Titled("", c.title)), c.key) << c.title;
    }
}

TEST(KTCLibraryGroupingTest, SectionsAreNumberedInKeyOrder)
{
    const std::vector<KTAVRecordingMetaData> recordings = {Titled("beta", "zulu"), Titled("Alpha", "xray"),
                                                           Titled(""), Titled("bravo", "Xenon")};
    // The stale entry shows that building replaces the map's content instead of adding to it: "Q"
    // must be gone afterwards.
    KTCLibraryGrouping::SectionMap sections = {{"Q", 7}};
    EXPECT_EQ(KTCLibraryGrouping::BuildTitleSections(recordings, sections),
              std::vector<std::string>({"", "A", "B"}));
    EXPECT_EQ(sections, KTCLibraryGrouping::SectionMap({{"", 0}, {"A", 1}, {"B", 2}}));
    EXPECT_EQ(KTCLibraryGrouping::GetTitleSectionIndex(sections, Titled("bravo")), 2);
    // An empty title gives -1 although the map holds "" at index 0.
    EXPECT_EQ(KTCLibraryGrouping::GetTitleSectionIndex(sections, Titled("")), -1);
    // A key the map lacks is added with index 0.
    EXPECT_EQ(KTCLibraryGrouping::GetTitleSectionIndex(sections, Titled("zeta")), 0);
    // The lookup itself changed the map, so the comparison of the whole map has to come before it.
    EXPECT_EQ(sections.count("Z"), 1u);

    KTCLibraryGrouping::SectionMap games;
    EXPECT_EQ(KTCLibraryGrouping::BuildGameSections(recordings, games),
              std::vector<std::string>({"", "X", "Z"}));
    EXPECT_EQ(KTCLibraryGrouping::GetGameSectionIndex(games, Titled("", "zulu")), 2);
}

// The present as the tests set it.
time_t gNow = 0;
time_t TestNow()
{
    return gNow;
}

class KTCLibraryGroupingDateTest : public LibraryTimeZoneTest {
protected:
    // Runs even when the test body fails, so a fixed clock can't leak into the test below that
    // expects the real time.
    void TearDown() override
    {
        KTCLibraryGrouping::SetNowFunction(nullptr);
        LibraryTimeZoneTest::TearDown();
    }
};

TEST_P(KTCLibraryGroupingDateTest, DateCategoryAndWithinFollowTheClock)
{
    // Wednesday 5 October 2016, 15:00 local time. The dates below are built in the same zone, so
    // each expected category holds in both zones.
    gNow = Local(5, 10, 2016, 15);
    KTCLibraryGrouping::SetNowFunction(TestNow);
    EXPECT_EQ(KTCLibraryGrouping::GetDateCategory(Local(5, 10, 2016, 9)), 0);
    EXPECT_EQ(KTCLibraryGrouping::GetDateCategory(Local(4, 10, 2016)), 1);
    EXPECT_EQ(KTCLibraryGrouping::GetDateCategory(Local(18, 9, 2016)), 5);
    EXPECT_EQ(KTCLibraryGrouping::GetDateCategory(Local(5, 10, 2013)), 8);
    KTAVRecordingMetaData metadata;
    metadata.mFile.mCreationDate = Local(5, 10, 2015);
    EXPECT_EQ(KTCLibraryGrouping::GetRecordingDateCategory(metadata), 7);

    EXPECT_TRUE(KTCLibraryGrouping::IsDateWithin(Local(2, 10, 2016), 2));  // Sunday of this week
    EXPECT_FALSE(KTCLibraryGrouping::IsDateWithin(Local(1, 10, 2016), 2));
    // A larger number reaches further back here: Saturday 1 October fails for 2 but passes for 3.
    EXPECT_TRUE(KTCLibraryGrouping::IsDateWithin(Local(1, 10, 2016), 3));
    // Category 8 is the one GetDateCategory gives this very date, yet IsDateWithin rejects it, as
    // it does 9 and -1.
    for (int32_t k : {8, 9, -1})
        EXPECT_FALSE(KTCLibraryGrouping::IsDateWithin(Local(5, 10, 2013), k)) << k;
}

TEST(KTCLibraryGroupingClockTest, WithoutASetClockThePresentIsNow)
{
    const time_t before = time(nullptr);
    EXPECT_GE(KTCLibraryGrouping::Now(), before);
    EXPECT_EQ(KTCLibraryGrouping::GetDateCategory(before), 0);
    // 3 * 366 days is 1098, more than three calendar years can have, so the result doesn't depend
    // on leap years or on today's date.
    EXPECT_EQ(KTCLibraryGrouping::GetDateCategory(before - 3 * 366 * 86400), 8);
}

INSTANTIATE_IN_LIBRARY_ZONES(KTCLibraryGroupingDateTest);

}  // namespace
