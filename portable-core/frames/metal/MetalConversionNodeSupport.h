#pragma once

#include "portable-core/frames/conversion/CAbstractFrameConversionRunState.h"
#include "portable-core/frames/core/AFResult.h"
#include "portable-core/logging/CRelayLogger.h"

// What the Metal conversion nodes share: the run's logger and the line
// report of a failure.
namespace MetalConversionNodeSupport {

const CRelayLoggerPtr& LoggerOf(const CAbstractFrameConversionRunState& state);
// Logs the code with origin "Perform", source "Line" and the line; answers it.
AFResult Fail(AFResult hr, const CAbstractFrameConversionRunState& state, int line);

} // namespace MetalConversionNodeSupport
