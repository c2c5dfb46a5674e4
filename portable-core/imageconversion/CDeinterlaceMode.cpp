/*
 * Compares legacy thresholds with the two accepted values and merely logs a mismatch. Construction
 * still completes and the setters leave the object as it was, so the two modes are its whole
 * state.
 */
#include "portable-core/imageconversion/CDeinterlaceMode.h"

#include "portable-core/logging/RelayLogging.h"

namespace {

// Compared exactly, so callers must pass the same double values: 0.005f widened to double differs
// and is logged.
constexpr double kLegacyThreshold1 = 0.005;
constexpr double kLegacyThreshold2 = 0.98;

}  // namespace

CDeinterlaceMode::CDeinterlaceMode(const Mode& sdMode, const Mode& hdMode, const double& threshold1,
                                   const double& threshold2)
    : mSDMode(sdMode), mHDMode(hdMode)
{
    // Written so that NaN counts as unsupported.
    if (!(threshold1 == kLegacyThreshold1 && threshold2 == kLegacyThreshold2))
        RelayLoggerPrintf(GetGlobalRelayLogger(),
                          "CDeinterlaceMode::CDeinterlaceMode(const CDeinterlaceMode::Mode &, const "
                          "CDeinterlaceMode::Mode &, const double &, const double &)",
                          5, "DeinterlaceMode construction with an unsupported legacy threshhold.");
}

void CDeinterlaceMode::SetThreshhold1(const double& threshold)
{
    // NaN equals nothing, so it is logged here too.
    if (!(threshold == kLegacyThreshold1))
        RelayLoggerPrintf(GetGlobalRelayLogger(), "void CDeinterlaceMode::SetThreshhold1(const double &)", 5,
                          "DeinterlaceMode with an unsupported legacy threshhold 1.");
}

// Checked independently of the first threshold, so passing 0.005 here is logged.
void CDeinterlaceMode::SetThreshhold2(const double& threshold)
{
    if (!(threshold == kLegacyThreshold2))
        RelayLoggerPrintf(GetGlobalRelayLogger(), "void CDeinterlaceMode::SetThreshhold2(const double &)", 5,
                          "DeinterlaceMode with an unsupported legacy threshhold 2.");
}
