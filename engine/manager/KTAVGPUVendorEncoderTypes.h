#pragma once

// The hardware encoders of the GPU vendors and the GPU kinds (KTAVGPUKind)
// they run on: encoder type 2 Intel on kind 1, 3 AMD on kind 3, 4 NVIDIA on
// kind 2.

#include <cstdint>

// True for 2, 3 and 4.
bool IsGPUVendorEncoderType(int32_t encoderType);
// The GPU kind of a vendor encoder type; 0 for any other type.
int32_t GPUVendorForEncoderType(int32_t encoderType);
// The vendor encoder type of a GPU kind; 0 for any other kind.
int32_t EncoderTypeForGPUVendor(int32_t gpuKind);
