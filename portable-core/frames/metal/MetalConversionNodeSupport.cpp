/*
 * Gives conversion nodes a logger lookup, failure logging and a scoped device lock.
 */
#include "portable-core/frames/metal/MetalConversionNodeSupport.h"

#include "portable-core/frames/conversion/CAbstractFrameConverter.h"

namespace MetalConversionNodeSupport {

const CRelayLoggerPtr& LoggerOf(const CAbstractFrameConversionRunState& state)
{
    // The function returns a reference, so the null logger needs static storage.
    static const CRelayLoggerPtr kNone;
    return state.GetConverter() ? state.GetConverter()->GetLogger() : kNone;
}

AFResult Fail(AFResult hr, const CAbstractFrameConversionRunState& state, int line)
{
    return CAbstractFrameConverter::LogConversionError(hr, LoggerOf(state), "Perform", "Line", line);
}

StContextLock::StContextLock(CAbstractFrameDevice* device)
{
    // The holder must name the device before the lock call, and the destructor unlocks through the
    // same holder.
    mHolder.mDevice = device;
    LockFrameDeviceContext(mHolder);
}

StContextLock::~StContextLock()
{
    UnlockFrameDeviceContext(mHolder);
}

} // namespace MetalConversionNodeSupport
