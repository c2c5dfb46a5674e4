/*
 * Checks which characters KTAVURLEncode escapes and which it keeps.
 */
#include "portable-core/text/KTAVURLEncode.h"

#include <gtest/gtest.h>

namespace {

TEST(KTAVURLEncodeTest, EncodesAllButUnreservedASCII)
{
    EXPECT_EQ(KTAVURLEncode("a b/\xC3\xA9"), "a%20b%2F%C3%A9");
    EXPECT_EQ(KTAVURLEncode("AZaz_09.~-"), "AZaz_09.~-");
    EXPECT_EQ(KTAVURLEncode("100%?&="), "100%25%3F%26%3D");
    EXPECT_EQ(KTAVURLEncode(""), "");
}

TEST(KTAVURLEncodeTest, InvalidUTF8GivesEmptyText)
{
    // One bad byte empties the whole result, the valid letter before it included.
    EXPECT_EQ(KTAVURLEncode("a\xFF"), "");
}

} // namespace
