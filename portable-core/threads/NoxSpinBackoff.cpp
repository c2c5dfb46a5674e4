#include "portable-core/threads/NoxSpinBackoff.h"

#include "portable-core/threads/NoxSpinBriefly.h"

#include "portable-core/base/NoxCpuFeatures.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>

NoxSpinBackoffStep NoxChooseSpinBackoffStep(int attempt, int logicalProcessors)
{
    const int n = logicalProcessors;
    if (n >= 2 && attempt < n + 2)
        return NoxSpinBackoffStep::Pause;
    if (attempt < std::max(2 * n + 4, 20))
        return NoxSpinBackoffStep::Yield;
    return NoxSpinBackoffStep::Sleep;
}

void SpinBackoff(int attempt)
{
    // The count is read as stored: detection ran before main.
    switch (NoxChooseSpinBackoffStep(attempt, static_cast<int>(NoxCpuInfo.logicalProcessors))) {
    case NoxSpinBackoffStep::Pause:
        NoxCpuRelax();
        break;
    case NoxSpinBackoffStep::Yield:
        sched_yield();
        break;
    case NoxSpinBackoffStep::Sleep:
        usleep(1);
        break;
    }
}
