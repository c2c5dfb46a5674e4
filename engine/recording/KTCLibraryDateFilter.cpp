#include "engine/recording/KTCLibraryDateFilter.h"

#include <cstdio>
#include <vector>

#include "portable-core/base/KTAVAssertionFailed.h"

namespace {

// The calendar facts about now and a date that the range rules read.
struct Breakdown {
    tm now{};
    tm date{};
    bool sameYear = false;
    bool previousYear = false;
    int weekStart = 0;         // day of year of the Sunday that begins this week
    int previousYearDays = 0;  // length of the year before now's
};

// By the Gregorian rule: divisibility by four alone would make 2100 a leap
// year and put its neighbours' last weeks a day off.
bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

Breakdown BreakDown(time_t now, time_t date)
{
    Breakdown b;
    localtime_r(&now, &b.now);
    localtime_r(&date, &b.date);
    b.sameYear = b.now.tm_year == b.date.tm_year;
    b.previousYear = b.now.tm_year == b.date.tm_year + 1;
    b.weekStart = b.now.tm_yday - b.now.tm_wday;
    b.previousYearDays = IsLeapYear(b.now.tm_year + 1900 - 1) ? 366 : 365;
    return b;
}

// The ranges that hold the date, in the order the rules find them.
std::vector<int> FindRanges(const Breakdown& b)
{
    const tm& now = b.now;
    const tm& date = b.date;
    const bool nowInJanuary = now.tm_mon == 0;
    std::vector<int> found;
    auto add = [&found](bool holds, int range) {
        if (holds)
            found.push_back(range);
    };
    add(b.sameYear && date.tm_yday == now.tm_yday, 0);
    add(b.sameYear && now.tm_yday - date.tm_yday == 1, 1);
    add(b.previousYear && nowInJanuary && now.tm_mday == 1 && date.tm_mon == 11 && date.tm_mday == 31, 1);
    add(b.sameYear && date.tm_yday >= b.weekStart, 2);
    add(b.sameYear && date.tm_yday >= b.weekStart - 7, 3);
    add(b.previousYear && nowInJanuary && now.tm_yday <= 6 && date.tm_yday >= b.weekStart + b.previousYearDays, 2);
    add(b.previousYear && nowInJanuary && now.tm_yday <= 13 &&
            date.tm_yday >= b.weekStart + b.previousYearDays - 7,
        3);
    add(b.sameYear && now.tm_mon == date.tm_mon, 4);
    add(b.sameYear && now.tm_mon == date.tm_mon + 1, 5);
    add(b.previousYear && nowInJanuary && date.tm_mon == 11, 5);
    add(b.sameYear, 6);
    add(b.previousYear, 7);
    return found;
}

}  // namespace

KTCLibraryDateFilter::KTCLibraryDateFilter(const time_t& now) : mNow(now) {}

const std::string& KTCLibraryDateFilter::GetRangeToken(int index)
{
    static const std::string tokens[kRangeCount] = {
        "@@KTC@@TODAY",      "@@KTC@@YESTERDAY",  "@@KTC@@THIS_WEEK", "@@KTC@@LAST_WEEK",
        "@@KTC@@THIS_MONTH", "@@KTC@@LAST_MONTH", "@@KTC@@THIS_YEAR", "@@KTC@@LAST_YEAR",
    };
    static const std::string none;
    return index >= 0 && index < kRangeCount ? tokens[index] : none;
}

std::string KTCLibraryDateFilter::GetDateRangeToken(const time_t& date)
{
    if (date > mNow)
        KTAVAssertionFailed();
    const Breakdown b = BreakDown(mNow, date);
    const std::vector<int> found = FindRanges(b);
    if (!found.empty())
        return GetRangeToken(found.front());
    char year[16];
    std::snprintf(year, sizeof(year), "%d", b.date.tm_year + 1900);
    return year;
}

bool KTCLibraryDateFilter::IsDateInRange(const time_t& date, const std::string& token)
{
    if (date > mNow)
        KTAVAssertionFailed();
    int requested = -1;
    for (int i = 0; i < kRangeCount; ++i) {
        if (GetRangeToken(i) == token)
            requested = i;
    }
    if (requested < 0)
        return false;
    for (int found : FindRanges(BreakDown(mNow, date))) {
        const Answer answer = ResolveRangeImplication(requested, found);
        if (answer != Open)
            return answer == Contains;
    }
    return false;
}

KTCLibraryDateFilter::Answer KTCLibraryDateFilter::ResolveRangeImplication(int requested, int found)
{
    constexpr Answer O = Open, C = Contains, X = Excludes;
    // Rows: the requested range; columns: the range found.
    static constexpr Answer table[kRangeCount][kRangeCount] = {
        {C, X, O, X, O, X, O, X},  // today
        {X, C, O, O, O, O, O, O},  // yesterday
        {C, O, C, X, O, O, O, O},  // this week
        {X, O, X, C, O, O, O, O},  // last week
        {C, O, O, O, C, X, O, X},  // this month
        {X, O, O, O, X, C, O, O},  // last month
        {C, O, O, O, C, O, C, X},  // this year
        {X, O, O, O, X, O, X, C},  // last year
    };
    return table[requested][found];
}
