#pragma once

#include <cstdint>

// Test controls of the image scaler stand-in: the flags and strides of the
// last SRScaler call.
uint32_t SRScalerTesting_GetLastFlags();
int32_t SRScalerTesting_GetLastSourceStride();
