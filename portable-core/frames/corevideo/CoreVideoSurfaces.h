#pragma once

#include <cstdint>

#include "platform/coregraphics/CGImage.h"
#include "platform/iosurface/IOSurface.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionDest.h"
#include "portable-core/frames/conversion/UAbstractHub.h"
#include "portable-core/frames/core/CAbstractFrame.h"
#include "portable-core/frames/core/CAbstractFrameDeviceSet.h"
#include "portable-core/frames/corevideo/CCoreVideoFrameDevice.h"
#include "portable-core/imageconversion/CImageTraits.h"

// Whole-frame operations of the CoreVideo backend on surfaces and images.

// When the frame and the destination are both surface-backed CoreVideo
// frames with matching traits, the destination names another adapter object
// (and, when it names a store, the frame belongs to it), the frame is
// replaced by a new frame over the same pixel buffer on the CoreVideo device
// of the destination's adapter. 0 when nothing was to be done or the frame
// moved; 0x80004003 without such a device, or the construction's code; the
// caller's frame stays usable in every case.
int32_t UCVMigrateIOSurfaceIfAppropriate(CAbstractFramePtr& frame, const CAbstractFrameConversionDest& dest,
                                         const CAbstractFrameDeviceSetPtr& deviceSet);

// A new surface (the caller owns the reference) whose size, subsampling,
// pixel format and plane layout follow the traits; the allocation sizes
// give the surface size when asked. Null when the surface cannot be made.
IOSurfaceRef UCVCreateIOSurfaceForTraits(const CImageTraits& traits, bool useAllocationSizes, bool global);

// The image drawn into a new 'BGRA' pixel buffer (format 7: the byte order
// of the drawing) and wrapped as a CoreVideo frame of the device; the first
// failing code, with out as it was.
int32_t UCVMakeFrameFromCGImageOnDevice(CAbstractFramePtr& out, const CCountedPtr<CCoreVideoFrameDevice>& device,
                                        CGImageRef image, const CAbstractFrameMapMode& mapMode);
// The same on the CoreVideo device of the hub's first CoreVideo adapter (the
// multiplex one); 0x80004005 without such a device.
int32_t UCVMakeFrameFromCGImage(CAbstractFramePtr& out, CGImageRef image, const UAbstractHubPtr& hub,
                                const CAbstractFrameMapMode& mapMode);
