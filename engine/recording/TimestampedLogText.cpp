#include "engine/recording/TimestampedLogText.h"

#include "portable-core/text/CLogText.h"
#include "portable-core/time/NoxWallClock.h"

#include <time.h>

#include <limits>

namespace {

constexpr int kTimeOfDayMaxLength = 63;

} // namespace

void AppendTimeOfDayText(CLogText& text, int64_t wallClockNs)
{
    timeval moment{};
    if (wallClockNs != std::numeric_limits<int64_t>::max() && wallClockNs != std::numeric_limits<int64_t>::min())
        moment = NanosecondsToTimeval(wallClockNs);
    const time_t seconds = moment.tv_sec;
    tm local{};
    if (localtime_r(&seconds, &local) == nullptr)
        local = tm{};
    text.AppendFormat(kTimeOfDayMaxLength, "%02d:%02d:%02d.%04d", local.tm_hour, local.tm_min, local.tm_sec,
                      static_cast<int>(moment.tv_usec / 100));
}

void AppendTimeBaseText(CLogText& text, const TimeBaseNs& timeBase)
{
    text.Append("[TimeBase Era:");
    AppendTimeOfDayText(text, timeBase.era);
    text.Append(" Unit:");
    AppendDurationText(text, timeBase.unit);
    text.Append("]");
}
