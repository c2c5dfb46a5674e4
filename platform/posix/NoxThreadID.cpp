#include "platform/posix/NoxThreadID.h"

#include <unistd.h>

int32_t NoxGetCurrentThreadID()
{
    return static_cast<int32_t>(gettid() & 0x7FFFFFFF);
}
