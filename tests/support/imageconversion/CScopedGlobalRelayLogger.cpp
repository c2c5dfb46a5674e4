/*
 * Swaps the process-wide logger in the constructor and back in the destructor, so nested scopes
 * must end in reverse order.
 */
#include "tests/support/imageconversion/CScopedGlobalRelayLogger.h"

#include "portable-core/logging/RelayLogging.h"

CScopedGlobalRelayLogger::CScopedGlobalRelayLogger(const CRelayLoggerPtr& logger)
{
    SetGlobalRelayLogger(mPrevious, logger);
}

CScopedGlobalRelayLogger::~CScopedGlobalRelayLogger()
{
    CRelayLoggerPtr installed;
    SetGlobalRelayLogger(installed, mPrevious);
}
