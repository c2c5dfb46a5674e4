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

bool PlanesOverlap(const CImageBufferSpec& a, const CImageBufferSpec& b)
{
    for (int i = 0; i < 4; ++i) {
        if (!a.mPlanes[i])
            continue;
        const int64_t aSize = a.GetPlaneByteSize(i);
        for (int j = 0; j < 4; ++j) {
            if (!b.mPlanes[j])
                continue;
            const int64_t bSize = b.GetPlaneByteSize(j);
            if (aSize < 0 || bSize < 0)
                return true;
            const uintptr_t aStart = reinterpret_cast<uintptr_t>(a.mPlanes[i]);
            const uintptr_t bStart = reinterpret_cast<uintptr_t>(b.mPlanes[j]);
            if (aStart < bStart + static_cast<uintptr_t>(bSize) && bStart < aStart + static_cast<uintptr_t>(aSize))
                return true;
        }
    }
    return false;
}

bool ConvertPixels(const CAbstractFrameConversionRunState& state, const CImageBufferSpec& source,
                   const CImageBufferSpec& destination, const CImageConversionOptions& options)
{
    QVBasicConverter converter(LoggerOf(state));
    return converter.Convert(source, destination, options) > 0;
}

} // namespace CPUConversionNodeSupport
