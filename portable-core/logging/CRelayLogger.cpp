/*
 * Neutral defaults for a logger: zero counts, a null target and -1 for the socket, which
 * CForwardingLogger falls back on without a downstream logger.
 */
#include "portable-core/logging/CRelayLogger.h"

CRelayLogger::~CRelayLogger() = default;

int CRelayLogger::Relay(const char*, int, const char*, int) { return 0; }

void CRelayLogger::GetTarget(CCountedPtr<CRelayLogger>& out, int, const void*) { out = nullptr; }

void CRelayLogger::Flush() {}

int CRelayLogger::WriteData(const void*, int) { return 0; }

int CRelayLogger::GetDataSocket(void** out, int)
{
    if (out)
        *out = nullptr;
    return -1;
}
