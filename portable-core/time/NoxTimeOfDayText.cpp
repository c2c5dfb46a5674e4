/*
 * Formats wall-clock times as local text in a caller's buffer and returns a printable pointer even
 * when there is no buffer.
 */
#include "portable-core/time/NoxTimeOfDayText.h"

#include <sys/time.h>
#include <time.h>

#include <cstdio>

namespace {
const char kNoBuffer[] = "---";
} // namespace

const char* FormatLogTimeOfDayAt(int64_t seconds, int64_t microseconds, char* buf, int size)
{
    if (!buf)
        return kNoBuffer;
    // Nothing is written here, not even a NUL, so the buffer keeps its earlier content.
    if (size <= 0)
        return buf;
    tm local{};
    const time_t t = static_cast<time_t>(seconds);
    if (!localtime_r(&t, &local))
        local = tm{};
    // Microseconds are cut, not rounded: 123456 gives 1234. A value outside one second counts as
    // 0, which keeps the field at four digits.
    const int tenThousandths = (microseconds >= 0 && microseconds < 1000000) ? static_cast<int>(microseconds / 100) : 0;
    // The full stamp has 14 characters, so it needs 15 bytes with the NUL; a smaller buffer gets a
    // shortened, terminated text.
    std::snprintf(buf, static_cast<size_t>(size), "%02d:%02d:%02d.%04d ", local.tm_hour, local.tm_min, local.tm_sec,
                  tenThousandths);
    return buf;
}

const char* FormatLogTimeOfDay(char* buf, int size)
{
    if (!buf)
        return kNoBuffer;
    timeval now{};
    if (gettimeofday(&now, nullptr) != 0) {
        if (size > 0)
            std::snprintf(buf, static_cast<size_t>(size), "%02d:%02d:%02d.%04d ", 0, 0, 0, 0);
        return buf;
    }
    return FormatLogTimeOfDayAt(now.tv_sec, now.tv_usec, buf, size);
}

const char* FormatLocalDateTime(char* buf, int size)
{
    if (!buf)
        return kNoBuffer;
    if (size <= 0)
        return buf;
    const time_t now = time(nullptr);
    tm local{};
    // strftime returns 0 when the text does not fit and leaves the buffer's content unspecified,
    // so it is reset to an empty string.
    if (!localtime_r(&now, &local) || strftime(buf, static_cast<size_t>(size), "%x, %X", &local) == 0)
        buf[0] = '\0';
    return buf;
}
