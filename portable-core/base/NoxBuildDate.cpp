/*
 * Turns the compiler's date and time texts into seconds since 1970 and back. Parsing makes a day
 * count and a time of day, then subtracts the zone offset to reach UTC; formatting adds the offset
 * first and splits the seconds again. No state is kept, and 0 stands both for an unusable date and
 * for 1 January 1970.
 */
#include "portable-core/base/NoxBuildDate.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr char kMonthNames[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
constexpr int64_t kSecondsPerDay = 86400;
constexpr int kFallbackOffset = -28800;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int ClampOffset(int tzOffset) {
    // An outlying offset is replaced, not cut to the nearest bound: 90000 becomes -28800.
    return (tzOffset < -86400 || tzOffset > 86400) ? kFallbackOffset : tzOffset;
}

bool IsLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int64_t DaysBeforeYear(int year) {
    int64_t days = 0;
    for (int y = 1970; y < year; ++y) days += IsLeapYear(y) ? 366 : 365;
    return days;
}

// Takes month 0-11 and day from 1. Feb 29 2000 is 10957 + 31 + 28 = 11016; from March on a leap
// year adds one more day, so Mar 1 2000 is 11017.
int64_t DaysSinceEpoch(int year, int month, int day) {
    int64_t days = DaysBeforeYear(year) + kDaysBeforeMonth[month] + (day - 1);
    if (month >= 2 && IsLeapYear(year)) ++days;
    return days;
}

int64_t ParseDate(const char* date) {
    if (!date || std::strlen(date) != 11 || date[3] != ' ' || date[6] != ' ') return 0;
    int day;
    if (date[4] == ' ' && IsDigit(date[5]))
        day = date[5] - '0';
    else if (IsDigit(date[4]) && IsDigit(date[5]))
        day = (date[4] - '0') * 10 + (date[5] - '0');
    else
        return 0;
    int year = 0;
    for (int i = 7; i < 11; ++i) {
        if (!IsDigit(date[i])) return 0;
        year = year * 10 + (date[i] - '0');
    }
    int month = -1;
    for (int m = 0; m < 12; ++m)
        if (std::memcmp(date, kMonthNames + 3 * m, 3) == 0) month = m;
    if (month < 0 || year < 1970 || year > 2199 || day < 1 || day > 31) return 0;
    return DaysSinceEpoch(year, month, day) * kSecondsPerDay;
}

bool ParseTime(const char* time, int64_t* seconds) {
    if (!time || std::strlen(time) != 8 || time[2] != ':' || time[5] != ':') return false;
    int fields[3];
    for (int f = 0; f < 3; ++f) {
        const char* p = time + 3 * f;
        if (!IsDigit(p[0]) || !IsDigit(p[1])) return false;
        fields[f] = (p[0] - '0') * 10 + (p[1] - '0');
    }
    *seconds = fields[0] * 3600 + fields[1] * 60 + fields[2];
    return true;
}

// Gregorian date of a day count since 1970-01-01 (month 0-11, day 1-31), in
// 400-year eras so that any count is converted at once.
void CivilFromDays(int64_t days, int64_t* year, int* month, int* day) {
    // Counts from 1 March of year 0, so a counted year starts in March and its leap day comes
    // last. Day 0 gives era 4, yearOfEra 369, dayOfYear 306 and shiftedMonth 10, which is 1
    // January 1970.
    const int64_t z = days + 719468;
    // Rounds towards minus infinity, which keeps dayOfEra within 0-146096 for a negative z too.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    *day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int monthOneBased = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    *year = yearOfEra + era * 400 + (monthOneBased <= 2 ? 1 : 0);
    *month = monthOneBased - 1;
}

}  // namespace

int ParseTimeZoneOffset(const char* text) {
    if (!text) return 0;
    int sign = 1;
    if (*text == '+' || *text == '-') {
        if (*text == '-') sign = -1;
        ++text;
    }
    // Stops at the first non-digit, the terminator included, so a short text is not read past its
    // end.
    for (int i = 0; i < 4; ++i)
        if (!IsDigit(text[i])) return 0;
    if (text[4] != '\0') return 0;
    const int hours = (text[0] - '0') * 10 + (text[1] - '0');
    const int minutes = (text[2] - '0') * 10 + (text[3] - '0');
    if (hours * 100 + minutes > 2358) return 0;
    // "-0330" gives -1 * 60 * (3 * 60 + 30) = -12600.
    return sign * 60 * (hours * 60 + minutes);
}

int64_t ParseBuildDateTime(const char* date, const char* time, int tzOffset) {
    const int offset = ClampOffset(tzOffset);
    const int64_t dateValue = ParseDate(date);
    int64_t timeOfDay = 0;
    if (!ParseTime(time, &timeOfDay)) return dateValue;
    // West of UTC the offset is negative, so subtracting it moves the time forward: Feb 29 2000
    // 13:05:09 at -28800 is 951782400 + 28800 + 47109 = 951858309. A date value of 0 takes no
    // offset, which leaves the time of day.
    return (dateValue == 0 ? 0 : dateValue - offset) + timeOfDay;
}

void FormatBuildDateTime(char* date, char* time, int64_t seconds, int tzOffset) {
    // The offset is applied only when both buffers are given; a single text is made from the
    // seconds as passed.
    if (date && time && seconds > 0) seconds = UtcToLocalSeconds(seconds, tzOffset);
    if (seconds < 0) seconds = 0;
    const int64_t timeOfDay = seconds % kSecondsPerDay;
    int64_t year;
    int month;
    int day;
    CivilFromDays(seconds / kSecondsPerDay, &year, &month, &day);
    if (date) {
        // Formatted in full, then cut to the 11 characters of the compiler's form.
        char full[48];
        std::snprintf(full, sizeof(full), "%.3s %2d %04lld", kMonthNames + 3 * month, day,
                      static_cast<long long>(year));
        std::memcpy(date, full, 11);
        date[11] = '\0';
    }
    if (time)
        std::snprintf(time, 9, "%02d:%02d:%02d", static_cast<int>(timeOfDay / 3600),
                      static_cast<int>(timeOfDay / 60 % 60), static_cast<int>(timeOfDay % 60));
}

int64_t UtcToLocalSeconds(int64_t seconds, int tzOffset) {
    if (seconds <= 0) return seconds;
    const int offset = ClampOffset(tzOffset);
    // Saturates instead of overflowing; a negative offset cannot underflow because seconds is
    // positive here.
    if (offset > 0 && seconds > INT64_MAX - offset) return INT64_MAX;
    return seconds + offset;
}

// The macros expand when this source is compiled, so the value changes only when it is rebuilt.
int64_t GetBuildTime(int tzOffset) { return ParseBuildDateTime(__DATE__, __TIME__, tzOffset); }
