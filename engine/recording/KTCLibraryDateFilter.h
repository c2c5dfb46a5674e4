#pragma once

#include <ctime>
#include <string>

// Puts a time into the library's calendar ranges (today, yesterday, this
// week, last week, this month, last month, this year, last year) relative to
// a reference time, on the local calendar: days begin at local midnight,
// weeks on Sunday. Built, used and dropped by one thread.
class KTCLibraryDateFilter {
public:
    explicit KTCLibraryDateFilter(const time_t& now);
    virtual ~KTCLibraryDateFilter() = default;

    // The token of the first range that holds date, or date's year as text.
    virtual std::string GetDateRangeToken(const time_t& date);
    // Whether date lies in the range token names; false for any other text.
    virtual bool IsDateInRange(const time_t& date, const std::string& token);

    // The tokens of the ranges 0 to 7, in order.
    static const std::string& GetRangeToken(int index);
    static constexpr int kRangeCount = 8;

private:
    enum Answer { Open, Contains, Excludes };

    static Answer ResolveRangeImplication(int requested, int found);

    time_t mNow;
};
