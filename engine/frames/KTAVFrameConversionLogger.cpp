#include "engine/frames/KTAVFrameConversionLogger.h"

#include <cstring>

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

int KTAVFrameConversionLogger::Relay(const char*, int, const char* text, int length)
{
    if (length < 0)
        return text ? static_cast<int>(std::strlen(text)) : 0;
    return length;
}

void KTAVFrameConversionLogger::GetTarget(CCountedPtr<CRelayLogger>& out, int kind, const void*)
{
    out = kind == 65 ? TargetSlot() : nullptr;
}

const CRelayLoggerPtr& GetConversionLogger()
{
    static const CRelayLoggerPtr sLogger = [] {
        CCountedPtr<KTAVFrameConversionLogger> logger;
        SafeNewLocal(logger);
        return CRelayLoggerPtr(logger);
    }();
    return sLogger;
}
