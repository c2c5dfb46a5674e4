/*
 * Formats a time as date and time text, or returns an empty string when a step fails.
 */
#include "engine/core/KTAVFormatDateTime.h"

#include "portable-core/base/KTAVAssertionFailed.h"

#include <ctime>

std::string KTAVFormatDateTime(bool local, int64_t secondsSince1970)
{
    time_t when = secondsSince1970 != 0 ? static_cast<time_t>(secondsSince1970) : time(nullptr);
    tm parts{};
    if ((local ? localtime_r(&when, &parts) : gmtime_r(&when, &parts)) == nullptr) {
        KTAVAssertionFailed();
        return std::string();
    }
    // 2024-03-05_14:07:09 takes 19 characters plus the terminator; a longer year makes strftime
    // return 0.
    char text[20];
    if (strftime(text, sizeof text, "%Y-%m-%d_%H:%M:%S", &parts) == 0) {
        KTAVAssertionFailed();
        return std::string();
    }
    return text;
}
