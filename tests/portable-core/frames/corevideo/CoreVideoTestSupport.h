#pragma once

// Helpers of the CoreVideo frame tests: devices on test adapters, frame descriptions of
// chosen traits, and stand-in controls restored at the end of a scope.

#include <cstdint>

#include "platform/corevideo/testing/CVPixelBufferTesting.h"
#include "platform/iosurface/testing/IOSurfaceTesting.h"
#include "portable-core/frames/corevideo/CCoreVideoAdapterID.h"
#include "portable-core/frames/corevideo/CCoreVideoFrameDevice.h"
#include "portable-core/frames/corevideo/CCoreVideoLibrary.h"
#include "portable-core/logging/CRelayLogger.h"

namespace corevideotest {

inline CCoreVideoAdapterIDPtr MakeAdapter(unsigned long long registryID, const CRelayLoggerPtr& logger = nullptr,
                                          CAbstractGPUManufacturer manufacturer = kGPUManufacturerApple,
                                          const char* name = "Test GPU")
{
    const CCoreVideoLibraryPtr library(new CCoreVideoLibrary(logger));
    return CCoreVideoAdapterIDPtr(new CCoreVideoAdapterID(manufacturer, name, library, registryID, logger));
}

inline CCoreVideoFrameDevicePtr MakeDevice(const CRelayLoggerPtr& logger = nullptr,
                                           unsigned long long registryID = CCoreVideoAdapterID::kMultiplexRegistryID)
{
    return CCoreVideoFrameDevicePtr(new CCoreVideoFrameDevice(MakeAdapter(registryID, logger)));
}

// Traits of the format and size, aligned to the given bits, no other settings.
inline CImageTraits MakeTraits(int32_t format, int32_t width, int32_t height, uint32_t horizontalBits = 0,
                               uint32_t verticalBits = 0)
{
    CImageTraits traits;
    traits.mFormat.mPixelFormat = format;
    traits.mWidth = width;
    traits.mHeight = height;
    traits.mPixelAspectRatio = 1.0;
    traits.mAlignmentBits = horizontalBits | (verticalBits << 16);
    return traits;
}

inline CAbstractFrameSpec MakeSpec(const CImageTraits& traits, CAbstractFrameSubtype subtype = kFrameSubtypeDefault,
                                   CAbstractFrameMapMode mode = kFrameMapModeReadWrite)
{
    return CAbstractFrameSpec(kFrameTypeCoreVideo, nullptr, traits, mode, subtype);
}

// Sets the stand-in's row alignment, strict locking and limits for a scope.
class ScopedCoreVideoControls {
public:
    explicit ScopedCoreVideoControls(size_t rowAlignment = CVPixelBufferTesting::kDefaultRowAlignment,
                                     bool strictLocking = true)
    {
        CVPixelBufferTesting::SetRowAlignment(rowAlignment);
        CVPixelBufferTesting::SetStrictLocking(strictLocking);
    }
    ~ScopedCoreVideoControls()
    {
        CVPixelBufferTesting::SetRowAlignment(CVPixelBufferTesting::kDefaultRowAlignment);
        CVPixelBufferTesting::SetStrictLocking(false);
        CVPixelBufferTesting::SetAllocationLimit(IOSurfaceTesting::kDefaultAllocationLimit);
        IOSurfaceTesting::SetLockResult(kIOReturnSuccess);
    }
    ScopedCoreVideoControls(const ScopedCoreVideoControls&) = delete;
    ScopedCoreVideoControls& operator=(const ScopedCoreVideoControls&) = delete;
};

}  // namespace corevideotest
