#pragma once

#include "portable-core/frames/conversion/CAbstractFrameConversionRunState.h"
#include "portable-core/frames/core/CAbstractFrameDeviceContextHolder.h"
#include "portable-core/frames/core/AFResult.h"
#include "portable-core/logging/CRelayLogger.h"

// What the Metal conversion nodes share: the run's logger and the line
// report of a failure.
namespace MetalConversionNodeSupport {

const CRelayLoggerPtr& LoggerOf(const CAbstractFrameConversionRunState& state);
// Logs the code with origin "Perform", source "Line" and the line; answers it.
AFResult Fail(AFResult hr, const CAbstractFrameConversionRunState& state, int line);

// Holds a device's context lock for a scope.
class StContextLock {
public:
    explicit StContextLock(CAbstractFrameDevice* device);
    ~StContextLock();
    StContextLock(const StContextLock&) = delete;
    StContextLock& operator=(const StContextLock&) = delete;

private:
    CAbstractFrameDeviceContextHolder mHolder;
};

} // namespace MetalConversionNodeSupport
