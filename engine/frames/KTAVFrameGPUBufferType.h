#pragma once

#include <cstdint>

// The GPU buffer type that new GPU video buffers of the frame bridge get.
// The engine manager installs the platform's answer when it is made; until
// then the type is 1, the platform default.
using KTAVDefaultGPUBufferTypeHook = int32_t (*)();

void SetDefaultGPUBufferTypeHook(KTAVDefaultGPUBufferTypeHook hook);
int32_t GetBridgeDefaultGPUBufferType();
