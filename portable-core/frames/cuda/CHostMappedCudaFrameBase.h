#pragma once

#include <cstdint>

#include "portable-core/frames/core/CAbstractFrame.h"
#include "portable-core/frames/core/CAbstractFrameMappedLock.h"
#include "portable-core/frames/cuda/CCudaFrameDevice.h"
#include "portable-core/frames/cuda/CCudaOnDeviceSpec.h"
#include "portable-core/time/NoxRelativeTimeout.h"

// Keeps a frame of another library mapped into CPU memory and that memory
// registered with the CUDA driver as host memory the device may address, one
// range (segment) per block of planes.
class CHostMappedCudaFrameBase {
public:
    // Throws 0x80004003 for a null frame or a mode without Read, Write or
    // Discard, the map failure, 0x8BF40001 for nothing to register, or a
    // driver failure | 0x8BF40000; what was taken is given back.
    CHostMappedCudaFrameBase(const CCudaFrameDevicePtr& device, const CAbstractFramePtr& frame,
                             const CAbstractFrameMapMode& mode, const NoxRelativeTimeout& timeout);
    ~CHostMappedCudaFrameBase();
    CHostMappedCudaFrameBase(const CHostMappedCudaFrameBase&) = delete;
    CHostMappedCudaFrameBase& operator=(const CHostMappedCudaFrameBase&) = delete;

    // The device addresses of the mapped planes, keeping their host distances
    // within a segment; owns no allocation.
    CCudaOnDeviceSpec MakeOnDeviceSpec() const;

    const CAbstractFrameMappedLock& GetMapping() const { return mMapping; }
    int GetSegmentCount() const { return mSegmentCount; }
    int32_t GetSegmentSize(int segment) const { return mSegmentSizes[segment]; }
    // Segments registered by all host-mapped frames of the process.
    static int32_t GetRegisteredSegmentCount();

private:
    void Unregister(int count);
    const CRelayLoggerPtr& GetLibraryLogger() const;

    CCudaFrameDevicePtr mDevice;
    AFResult mMapResult = 0;
    CAbstractFrameMappedLock mMapping;
    int32_t mSegmentCount = 0;
    int32_t mSegmentSizes[4] = {};
};
