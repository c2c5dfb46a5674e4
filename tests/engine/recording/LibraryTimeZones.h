#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "tests/support/CTestSavedEnvironment.h"

// Runs a test under each of the zones the library's calendar is checked in;
// the process zone is put back afterwards.
class LibraryTimeZoneTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        setenv("TZ", GetParam(), 1);
        tzset();
    }
    void TearDown() override
    {
        mSaved.reset();
        tzset();
    }

    // day.month.year at the given local hour.
    static time_t Local(int day, int month, int year, int hour = 12)
    {
        tm t{};
        t.tm_mday = day;
        t.tm_mon = month - 1;
        t.tm_year = year - 1900;
        t.tm_hour = hour;
        t.tm_isdst = -1;
        return mktime(&t);
    }

private:
    std::unique_ptr<CTestSavedEnvironment> mSaved = std::make_unique<CTestSavedEnvironment>(
        std::initializer_list<const char*>{"TZ"});
};

inline std::string ZoneName(const ::testing::TestParamInfo<const char*>& info)
{
    return std::string(info.param).rfind("UTC", 0) == 0 ? "UTC" : "CentralEurope";
}

#define INSTANTIATE_IN_LIBRARY_ZONES(Fixture)                                                               \
    INSTANTIATE_TEST_SUITE_P(Zones, Fixture, ::testing::Values("UTC", "CET-1CEST,M3.5.0,M10.5.0/3"), ZoneName)
