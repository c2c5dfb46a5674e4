#pragma once

#include <cstdint>

#include "portable-core/base/NOXResultNameProvider.h"

// Names the CUDA codes carried in facility 0xBF4 (0x8BF4xxxx with a non-zero
// driver code); null for every other code.
class CudaResults785 final : public NOXResultNameProvider {
public:
    CudaResults785();
    const char* GetResultName(int32_t code) override;
};

// True once the CUDA provider is in the process-wide list.
bool AreCudaResultNamesRegistered();

[[maybe_unused]] static const bool kCudaResultNamesLinked = AreCudaResultNamesRegistered();
