#pragma once

#include <cstdint>

#include "portable-core/frames/conversion/CAbstractFrameConversionRunState.h"
#include "portable-core/frames/core/AFResult.h"
#include "portable-core/frames/cuda/CCudaOnDeviceSpec.h"

class CCudaFrameDevice;

// What the CUDA copy and colour nodes share: error reports, plane copies and
// the plane geometry the kernels address.
namespace cudablit {

// LogConversionError with origin "Perform" and source "Line".
AFResult Report(AFResult code, const CAbstractFrameConversionRunState& state, int line);

// The row length in bytes and the row count of a plane as the nodes address
// it; 0 for a plane the format lacks.
int64_t PlaneRowBytes(const CImageBufferSpec& spec, int plane);
int64_t PlaneRows(const CImageBufferSpec& spec, int plane);

// The part of a frame the colour nodes convert, in plane-0 samples: the
// extent less the picture's offsets (GetAlignedPlaneRect), truncated.
void GetRegion(const CImageBufferSpec& spec, int& width, int& height);
// Where the region starts in a plane: the top offset down, in the plane's
// rows, and the left offset, rounded down to 16 samples, across.
uint8_t* GetRegionOrigin(const CImageBufferSpec& spec, int plane);
// A copy of the buffer description with every plane of the format moved to
// the region's origin.
CImageBufferSpec GetRegionView(const CImageBufferSpec& spec);

// True when a pass over columns x rows elements of elementBytes each, from
// the plane's first byte, stays inside the plane (rows of the plane's row
// bytes), and the plane is below 2^31 bytes, the most a kernel addresses.
bool PassFitsPlane(const CImageBufferSpec& spec, int plane, int64_t columns, int64_t rows, int elementBytes,
                   int64_t rowStride = 1);

// The same for a view into a frame (a cropped or field-moved copy of its
// description): the pass must also stay inside the frame's own plane.
bool PassFitsFrame(const CImageBufferSpec& view, const CImageBufferSpec& frame, int plane, int64_t columns,
                   int64_t rows, int elementBytes);

}  // namespace cudablit

// One plane between host memory and the device; the driver's result.
CUresult CopyHostPlaneToCuda(CCudaFrameDevice& device, const CImageBufferSpec& cpu, const CCudaOnDeviceSpec& spec,
                             int plane);
CUresult CopyCudaPlaneToHost(CCudaFrameDevice& device, const CCudaOnDeviceSpec& spec, const CImageBufferSpec& cpu,
                             int plane);
