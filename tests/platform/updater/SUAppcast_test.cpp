/*
 * Checks the feed parser and the version comparison. Parse gives the items in feed order, or no
 * value and a reason when the text is refused, so a feed without items stays distinct from a
 * damaged one. CompareVersions gives 1, 0 or -1.
 */
#include "platform/updater/SUAppcast.h"

#include <gtest/gtest.h>

namespace {

// The two items differ in form on purpose: the first has its versions and link as elements, the
// second has its versions as enclosure attributes and no link element.
const char* const kTwoItems = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
  <channel>
    <title>Pontaro</title>
    <item>
      <title>Pontaro 2.2.0</title>
      <link>https://updates.example/pontaro/2.2.0</link>
      <sparkle:version>60</sparkle:version>
      <sparkle:shortVersionString>2.2.0</sparkle:shortVersionString>
      <enclosure url="https://updates.example/pontaro-2.2.0.zip" length="1" type="application/octet-stream"/>
    </item>
    <item>
      <title>Pontaro 2.1.0</title>
      <sparkle:releaseNotesLink>https://updates.example/notes/2.1.0</sparkle:releaseNotesLink>
      <enclosure url="https://updates.example/pontaro-2.1.0.zip" sparkle:version="57" sparkle:shortVersionString="2.1.0"/>
    </item>
  </channel>
</rss>)";

TEST(SUAppcastTest, ReadsTheItemsInTheFeedsOrder)
{
    const std::optional<std::vector<SUAppcastItem>> items = SUAppcast::Parse(kTwoItems);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[0].title, "Pontaro 2.2.0");
    EXPECT_EQ((*items)[0].versionString, "60");
    EXPECT_EQ((*items)[0].displayVersionString, "2.2.0");
    EXPECT_EQ((*items)[0].infoURL, "https://updates.example/pontaro/2.2.0");
    EXPECT_EQ((*items)[1].versionString, "57");
    EXPECT_EQ((*items)[1].displayVersionString, "2.1.0");
    // With no link element, the release notes address is used.
    EXPECT_EQ((*items)[1].infoURL, "https://updates.example/notes/2.1.0");
}

TEST(SUAppcastTest, AnEmptyFeedHasNoItemsAndDamagedTextIsRefused)
{
    const std::optional<std::vector<SUAppcastItem>> empty = SUAppcast::Parse("<rss><channel></channel></rss>");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    // "<rss/>" is well formed but has no channel, so it is refused, unlike the empty channel
    // above.
    for (const char* damaged : {"", "<rss><channel><item>", "<html><body/></html>", "<rss/>", "\xff\xfe<rss>"}) {
        std::string why;
        EXPECT_FALSE(SUAppcast::Parse(damaged, &why)) << damaged;
        EXPECT_FALSE(why.empty());
    }
}

TEST(SUAppcastTest, ComparesVersionsByTheirNumbers)
{
    // Parts compare as numbers, so 10 is above 9, where comparing text would put "2.9" first.
    EXPECT_EQ(SUAppcast::CompareVersions("2.10", "2.9"), 1);
    EXPECT_EQ(SUAppcast::CompareVersions("57", "57"), 0);
    // A missing part counts as 0.
    EXPECT_EQ(SUAppcast::CompareVersions("2.1", "2.1.0"), 0);
    EXPECT_EQ(SUAppcast::CompareVersions("56", "57"), -1);
    EXPECT_EQ(SUAppcast::CompareVersions("2.1b", "2.1a"), 1);
    // Twenty nines do not fit in 64 bits, and the order must still be right.
    EXPECT_EQ(SUAppcast::CompareVersions("99999999999999999999", "1"), 1);
}

} // namespace
