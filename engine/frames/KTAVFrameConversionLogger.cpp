/*
 * Swallows conversion log lines while reporting them as written in full, and hands out one shared
 * logger that does so. The target slot and the logger are function-local statics, each set up once
 * even when threads race for the first use.
 */
#include "engine/frames/KTAVFrameConversionLogger.h"

#include "portable-core/objects/SafeNew.h"

namespace {

CRelayLoggerPtr& TargetSlot()
{
    static CRelayLoggerPtr sTarget;
    return sTarget;
}

}  // namespace

KTAVFrameConversionLogger::KTAVFrameConversionLogger() = default;
KTAVFrameConversionLogger::~KTAVFrameConversionLogger() = default;

int KTAVFrameConversionLogger::Relay(const char*, int, const char*, int length)
{
    return length;
}

void KTAVFrameConversionLogger::GetTarget(CCountedPtr<CRelayLogger>& out, int kind, const void*)
{
    out = kind == 65 ? TargetSlot() : nullptr;
}

const CRelayLoggerPtr& GetConversionLogger()
{
    // Runs once whatever the outcome, so a logger that could not be made stays null for the rest
    // of the process.
    static const CRelayLoggerPtr sLogger = [] {
        CCountedPtr<KTAVFrameConversionLogger> logger;
        SafeNewLocal(logger);
        return CRelayLoggerPtr(logger);
    }();
    return sLogger;
}
