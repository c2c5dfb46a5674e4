/*
 * Turns a due time and a bound into one sleep, unless an agent does the waiting.
 */
#include "portable-core/sockets/core/WaitForDeadline.h"

#include <limits>

#include "portable-core/base/NoxSleep.h"
#include "portable-core/time/NoxWallClock.h"

bool WaitForDeadline(const LXTimeStamp& due, const CCountedPtr<CAbstractControlAgent>& agent,
                     const Int64& longest)
{
    if (agent)
        return agent->Wait(due, longest);

    // From here 0 means already due and a negative value means no deadline; only d > 0 is compared
    // with the clock.
    Int64 d = due;
    if (d == std::numeric_limits<int64_t>::min())
        d = 0;
    else if (d == std::numeric_limits<int64_t>::max())
        d = -1;
    const Int64 m = longest > kWaitUnbounded - 1 ? -1 : longest;
    Int64 r = d;
    if (d > 0) {
        r = d - GetTimeOfDayNs();
        if (r < 0)
            r = 0;
    }
    Int64 wait = r;
    // With 5000 ns left and a bound of 2000, it sleeps 2000.
    if (m >= 0 && (r > m || r < 0))
        wait = m;
    if (wait <= 0)
        return false;
    SleepNanoseconds(wait);
    return true;
}
