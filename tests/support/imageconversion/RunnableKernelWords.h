#pragma once

#include <cstdint>
#include <vector>

// The feature words that select each SIMD level of the kernel families
// (SSE2, SSSE3 with SSE4.1, AVX2), lowest first, as far as this machine has
// them; the reference's word 0 is not among them.
std::vector<uint32_t> GetRunnableKernelWords();
