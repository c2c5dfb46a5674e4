#pragma once

#include "portable-core/frames/interop/UInteropHub.h"

// The process-wide interop hub with one use for the caller: the existing
// one, else statics and hub built now, the hub with the engine's support
// factory and the conversion logger. Null when either cannot be built (a
// later call tries again).
UInteropHubPtr GetInteropHubForConversion();

// Hubs built by GetInteropHubForConversion in this process.
int GetInteropHubForConversionBuildCount();
