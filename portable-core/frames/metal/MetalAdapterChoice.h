#pragma once

#include <cstdint>
#include <memory>

#include "platform/iosurface/IOSurface.h"
#include "portable-core/frames/conversion/UAbstractHub.h"
#include "portable-core/frames/conversion/UAbstractStatics.h"
#include "portable-core/frames/corevideo/CCoreVideoAdapterID.h"

class MTLDevice;

// Choosing the GPU a CoreVideo frame is meant for among the interop statics'
// CoreVideo adapters.

// The first CoreVideo adapter of the statics with the Metal device's registry
// ID (its own, else the hash of its name); null when there is none.
CCoreVideoAdapterIDPtr FindCoreVideoAdapterIDForMetalDevice(const std::shared_ptr<MTLDevice>& device,
                                                           const UAbstractStaticsPtr& statics);

// The adapter for a GPU preference: 0 and 3 the Intel GPU, 2 the second
// adapter, 4 the system's default Metal device; each falls back to the next
// and finally to the multiplex adapter, as does any other preference.
// 0x80004005 when the first CoreVideo adapter is missing or not the
// multiplex one; an int exception's code, 0x8000FFFF for another exception.
int32_t UCVChooseAdapterID(CCoreVideoAdapterIDPtr& out, const UAbstractHubPtr& hub, int32_t preference);

// The multiplex adapter for a surface with preference 0 that can be locked
// read-only; otherwise as UCVChooseAdapterID.
int32_t UCVChooseAdapterIDForSurface(CCoreVideoAdapterIDPtr& out, const UAbstractHubPtr& hub, IOSurfaceRef surface,
                                     int32_t preference);
