#pragma once

#include "portable-core/logging/CRelayLogger.h"

// Installs a logger as the process-wide relay logger for its scope and puts
// the previous one back when it ends. Install it while no other thread logs
// through the process-wide logger.
class CScopedGlobalRelayLogger {
public:
    explicit CScopedGlobalRelayLogger(const CRelayLoggerPtr& logger);
    ~CScopedGlobalRelayLogger();
    CScopedGlobalRelayLogger(const CScopedGlobalRelayLogger&) = delete;
    CScopedGlobalRelayLogger& operator=(const CScopedGlobalRelayLogger&) = delete;

private:
    CRelayLoggerPtr mPrevious;
};
