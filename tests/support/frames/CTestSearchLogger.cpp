/*
 * Sends one named target's lines to a separate capturing logger.
 */
#include "tests/support/frames/CTestSearchLogger.h"

#include <cstring>

CTestSearchLogger::CTestSearchLogger() : mSearchLogger(new CCapturingRelayLogger()) {}

void CTestSearchLogger::GetTarget(CCountedPtr<CRelayLogger>& out, int kind, const void* parameter)
{
    // A null parameter must be ruled out before strcmp reads it.
    if (kind == 65 && parameter && std::strcmp(static_cast<const char*>(parameter), "AbsConvSearch") == 0) {
        out = mSearchLogger;
        return;
    }
    CCapturingRelayLogger::GetTarget(out, kind, parameter);
}
