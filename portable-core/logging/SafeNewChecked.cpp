/*
 * Turns a nonzero construction code, positive or negative, into one log line and passes the same
 * code back, so callers can still test it.
 */
#include "portable-core/logging/SafeNewChecked.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/logging/RelayLogging.h"

int32_t NoxCheckSafeNew(const CCountedPtr<CRelayLogger>& logger, int32_t code, const char* call, int line,
                        const char* origin)
{
    if (code != 0)
        RelayLoggerPrintf(logger, origin, 4, "Error %d (%s) evaluating %s at line %d.", code, NoxGetResultName(code),
                          call, line);
    return code;
}
