/*
 * Checks how a date is sorted into ranges such as today, last week or last year, as seen from a
 * given "now". One table expects the single token chosen for a date, a second expects the full set
 * of ranges that hold it, and the remaining tests cover midnight, unknown tokens and later dates.
 * The cases are parameterized by time zone, and their times are built from local calendar days.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/recording/KTCLibraryDateFilter.h"
#include "tests/engine/recording/LibraryTimeZones.h"

namespace {

struct Day {
    int day, month, year;
};

class KTCLibraryDateFilterTest : public LibraryTimeZoneTest {};

TEST_P(KTCLibraryDateFilterTest, TokenIsTheFirstRangeThatHoldsTheDate)
{
    // A date can lie in several ranges, and the narrowest comes first: on 1.1.2016, 31.12.2015 is
    // yesterday, this week, last month and last year, and gets the token for yesterday. A date
    // older than last year gets its plain year, as 2014 does.
    struct Case {
        Day now, date;
        const char* token;
    };
    // Weeks begin on Sunday and run across month and year ends. Friday 1.1.2016 is in the week
    // from 27.12.2015, so 30.12. is this week and 23.12. last week. The rows seen from 2039 and
    // 2101 need times beyond 32-bit seconds.
    const Case cases[] = {
        {{2, 10, 2016}, {2, 10, 2016}, "@@KTC@@TODAY"},
        {{2, 10, 2016}, {1, 10, 2016}, "@@KTC@@YESTERDAY"},
        {{1, 1, 2016}, {31, 12, 2015}, "@@KTC@@YESTERDAY"},
        {{1, 3, 2015}, {28, 2, 2015}, "@@KTC@@YESTERDAY"},
        {{1, 3, 2016}, {29, 2, 2016}, "@@KTC@@YESTERDAY"},
        {{1, 3, 2016}, {28, 2, 2016}, "@@KTC@@THIS_WEEK"},
        {{5, 10, 2016}, {2, 10, 2016}, "@@KTC@@THIS_WEEK"},
        {{23, 10, 2016}, {5, 10, 2016}, "@@KTC@@THIS_MONTH"},
        {{10, 10, 2016}, {1, 10, 2016}, "@@KTC@@THIS_MONTH"},
        {{5, 10, 2016}, {18, 9, 2016}, "@@KTC@@LAST_MONTH"},
        {{5, 1, 2016}, {4, 12, 2015}, "@@KTC@@LAST_MONTH"},
        {{1, 1, 2016}, {30, 12, 2015}, "@@KTC@@THIS_WEEK"},
        {{1, 1, 2016}, {23, 12, 2015}, "@@KTC@@LAST_WEEK"},
        {{5, 10, 2016}, {20, 7, 2016}, "@@KTC@@THIS_YEAR"},
        {{5, 10, 2016}, {5, 10, 2015}, "@@KTC@@LAST_YEAR"},
        {{5, 10, 2016}, {20, 9, 2015}, "@@KTC@@LAST_YEAR"},
        {{5, 10, 2016}, {20, 9, 2014}, "2014"},
        {{1, 1, 2039}, {1, 1, 2038}, "@@KTC@@LAST_YEAR"},
        {{1, 1, 2013}, {30, 12, 2012}, "@@KTC@@THIS_WEEK"},
        {{1, 1, 2012}, {25, 12, 2011}, "@@KTC@@LAST_WEEK"},
        // 2100 is no leap year: Sunday 26.12.2100 begins the week before Sunday 2.1.2101.
        {{4, 1, 2101}, {26, 12, 2100}, "@@KTC@@LAST_WEEK"},
        {{4, 1, 2101}, {25, 12, 2100}, "@@KTC@@LAST_MONTH"},
    };
    for (const Case& c : cases) {
        // The filter takes its "now" when it is built, so each row needs a new one.
        KTCLibraryDateFilter filter(Local(c.now.day, c.now.month, c.now.year));
        EXPECT_EQ(filter.GetDateRangeToken(Local(c.date.day, c.date.month, c.date.year)), c.token)
            << c.date.day << "." << c.date.month << "." << c.date.year << " seen on " << c.now.day << "."
            << c.now.month << "." << c.now.year;
    }
}

TEST_P(KTCLibraryDateFilterTest, DateLiesInExactlyTheRangesItBelongsTo)
{
    // Each bit is 1 shifted by the range's index, so this order must match the one GetRangeToken
    // uses.
    enum { T = 1, Y = 2, TW = 4, LW = 8, TM = 16, LM = 32, TY = 64, LY = 128 };
    struct Case {
        Day now, date;
        int ranges;
    };
    // Yesterday need not be in this week: 6.1.2019 is a Sunday, so 5.1. falls in last week, giving
    // Y | LW | TM | TY.
    const Case cases[] = {
        {{1, 1, 2000}, {1, 1, 2000}, T | TW | TM | TY},
        {{7, 1, 2019}, {6, 1, 2019}, Y | TW | TM | TY},
        {{6, 1, 2019}, {5, 1, 2019}, Y | LW | TM | TY},
        {{1, 11, 2018}, {31, 10, 2018}, Y | TW | LM | TY},
        {{1, 1, 2019}, {31, 12, 2018}, Y | TW | LM | LY},
        {{16, 1, 2019}, {9, 1, 2019}, LW | TM | TY},
        {{5, 12, 2018}, {28, 11, 2018}, LW | LM | TY},
        {{2, 1, 2019}, {26, 12, 2018}, LW | LM | LY},
        {{15, 7, 2018}, {15, 6, 2018}, LM | TY},
        {{15, 1, 2019}, {15, 12, 2018}, LM | LY},
        {{1, 7, 2018}, {1, 7, 2017}, LY},
        {{1, 3, 2016}, {29, 2, 2016}, Y | TW | LM | TY},
        {{1, 3, 2016}, {28, 2, 2016}, TW | LM | TY},
        {{1, 3, 2017}, {28, 2, 2017}, Y | TW | LM | TY},
        {{1, 1, 2016}, {31, 12, 2015}, Y | TW | LM | LY},
        {{1, 1, 2017}, {31, 12, 2016}, Y | LW | LM | LY},
        {{1, 1, 2039}, {1, 1, 2038}, LY},
        {{1, 1, 2013}, {30, 12, 2012}, TW | LM | LY},
        {{5, 10, 2016}, {20, 9, 2014}, 0},
    };
    for (const Case& c : cases) {
        KTCLibraryDateFilter filter(Local(c.now.day, c.now.month, c.now.year));
        const time_t date = Local(c.date.day, c.date.month, c.date.year);
        // Ranges whose bit is not set are checked too, and must refuse the date.
        for (int range = 0; range < KTCLibraryDateFilter::kRangeCount; ++range) {
            EXPECT_EQ(filter.IsDateInRange(date, KTCLibraryDateFilter::GetRangeToken(range)),
                      (c.ranges & (1 << range)) != 0)
                << "range " << range << " for " << c.date.day << "." << c.date.month << "." << c.date.year
                << " seen on " << c.now.day << "." << c.now.month << "." << c.now.year;
        }
    }
}

TEST_P(KTCLibraryDateFilterTest, DaysBeginAtLocalMidnight)
{
    // Now is one minute into the day, so a time only 61 seconds earlier already counts as
    // yesterday: the calendar day decides, not the hours passed.
    KTCLibraryDateFilter filter(Local(2, 10, 2016, 0) + 60);
    EXPECT_EQ(filter.GetDateRangeToken(Local(2, 10, 2016, 0)), "@@KTC@@TODAY");
    EXPECT_EQ(filter.GetDateRangeToken(Local(2, 10, 2016, 0) - 1), "@@KTC@@YESTERDAY");
}

TEST_P(KTCLibraryDateFilterTest, OtherTokensAndYearTextsAreInNoRange)
{
    // The date equals now and so lies in today's ranges; a refusal below can come only from the
    // token, which is matched with its case.
    KTCLibraryDateFilter filter(Local(5, 10, 2016));
    const time_t date = Local(5, 10, 2016);
    EXPECT_FALSE(filter.IsDateInRange(date, "2016"));
    EXPECT_FALSE(filter.IsDateInRange(date, "@@KTC@@today"));
    EXPECT_FALSE(filter.IsDateInRange(date, ""));
}

TEST_P(KTCLibraryDateFilterTest, LaterDateOfTheSameYearCountsAsThisWeek)
{
    // 20.11. is 46 days ahead, well past the week that ends on 8.10., yet it gets the week's token
    // and not the year's.
    KTCLibraryDateFilter filter(Local(5, 10, 2016));
    EXPECT_EQ(filter.GetDateRangeToken(Local(20, 11, 2016)), "@@KTC@@THIS_WEEK");
}

// TEST_P only defines the cases; they run once they are instantiated with parameters.
INSTANTIATE_IN_LIBRARY_ZONES(KTCLibraryDateFilterTest);

}  // namespace
