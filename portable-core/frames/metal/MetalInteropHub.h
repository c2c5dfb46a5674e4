#pragma once

#include "portable-core/frames/conversion/UAbstractHub.h"
#include "portable-core/logging/CRelayLogger.h"

// The process's interop hub as the Metal backend reaches it: Metal frames
// that view a surface of their own get it from a CoreVideo device of the
// hub's device set. The hub lives above this backend and installs the
// getter; without one there is no hub.
using MetalInteropHubGetter = UAbstractHubPtr (*)(const CRelayLoggerPtr& logger);

void InstallMetalInteropHubGetter(MetalInteropHubGetter getter);
// The hub with one reference, or null.
UAbstractHubPtr GetMetalInteropHub(const CRelayLoggerPtr& logger);
