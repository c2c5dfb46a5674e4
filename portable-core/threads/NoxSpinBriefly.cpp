#include "portable-core/threads/NoxSpinBriefly.h"

#include "portable-core/base/NoxCpuFeatures.h"

bool NoxSpinBrieflyAllowed()
{
    static const bool allowed = NoxGetLogicalCpuCount() > 1;
    return allowed;
}

void NoxCpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    asm volatile("yield");
#endif
}
