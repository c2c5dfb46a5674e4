#include "portable-core/frames/conversion/CPUConversionNodeSupport.h"

#include <cstdint>

#include "portable-core/frames/conversion/CAbstractFrameConverter.h"
#include "portable-core/frames/memory/CMemoryBufferAdapterID.h"
#include "portable-core/imageconversion/converter/QVBasicConverter.h"
#include "portable-core/objects/CrossModuleDynCast.h"

namespace CPUConversionNodeSupport {

CCountedPtr<CMemoryBufferFrame> AsMemoryFrame(const CAbstractFramePtr& frame)
{
    if (!frame)
        return nullptr;
    return frame.DynamicCast<CMemoryBufferFrame>();
}

const CRelayLoggerPtr& LoggerOf(const CAbstractFrameConversionRunState& state)
{
    static const CRelayLoggerPtr kNone;
    return state.GetConverter() ? state.GetConverter()->GetLogger() : kNone;
}

AFResult Fail(AFResult hr, const CAbstractFrameConversionRunState& state, int line)
{
    return CAbstractFrameConverter::LogConversionError(hr, LoggerOf(state), "Perform", "Line", line);
}

CMemoryBufferDevicePtr GetCPUDevice(const CAbstractFrameConversionRunState& state)
{
    if (!state.GetConverter() || !state.GetConverter()->GetDeviceSet())
        return nullptr;
    const CAbstractFrameSpec spec(kFrameTypeMemoryBuffer, GetCPUAdapterID(), kFrameMapModeAny, kFrameSubtypeDefault);
    const CAbstractFrameDevicePtr device = state.GetConverter()->GetDeviceSet()->GetDeviceForSpec(spec, true, true);
    if (!device)
        return nullptr;
    return device.DynamicCast<CMemoryBufferDevice>();
}

bool ArePlanesAligned(const CImageBufferSpec& spec)
{
    for (uint8_t* plane : spec.mPlanes)
        if (reinterpret_cast<uintptr_t>(plane) % 16 != 0)
            return false;
    return true;
}

bool ConvertPixels(const CAbstractFrameConversionRunState& state, const CImageBufferSpec& source,
                   const CImageBufferSpec& destination, const CImageConversionOptions& options)
{
    QVBasicConverter converter(LoggerOf(state));
    return converter.Convert(source, destination, options) > 0;
}

} // namespace CPUConversionNodeSupport
