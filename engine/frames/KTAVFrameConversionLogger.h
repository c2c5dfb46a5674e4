#pragma once

#include "portable-core/logging/CRelayLogger.h"

// The logger of the engine's frame conversions: it takes every line and
// writes nothing.
class KTAVFrameConversionLogger : public CRelayLogger {
public:
    KTAVFrameConversionLogger();
    ~KTAVFrameConversionLogger() override;

    // Writes nothing; answers the length it was given.
    int Relay(const char* origin, int level, const char* text, int length) override;
    // Kind 65 is the conversion logger's target slot, empty for the whole
    // process; every other kind has none.
    void GetTarget(CCountedPtr<CRelayLogger>& out, int kind, const void* parameter) override;
};

// The process-wide conversion logger, made on first use (null when it could
// not be made) and released at exit.
const CRelayLoggerPtr& GetConversionLogger();
