#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The host build of the conversion kernels, run by the stand-in driver's
// cuLaunchKernel one thread position at a time.

// What a kernel thread sees of the launch: memory checks and the three
// texture references of its module.
struct CudaSimTexture {
    bool bound = false;
    const unsigned char* base = nullptr;  // texel (0, 0)
    size_t width = 0;                     // in texels
    size_t height = 0;
    size_t pitch = 0;  // bytes per row
    int channels = 0;  // bytes per texel (8-bit components)
};

struct CudaSimLaunchEnv {
    // Sorted, non-overlapping [start, end) ranges a kernel may touch; used
    // only when strict is set.
    std::vector<std::pair<uintptr_t, uintptr_t>> ranges;
    bool strict = false;
    CudaSimTexture textures[3];
    mutable std::atomic<int> fault{0};  // first sticky code a thread met

    bool Allowed(const unsigned char* p) const;
    // What a fetch from an unbound texture gives: zeros and a sticky error.
    void FetchUnbound(unsigned out[4]) const;
};

struct CudaSimThread {
    int x;
    int y;
    const CudaSimLaunchEnv* env;
};

struct CudaSimKernel {
    const char* name;
    std::string signature;  // one token a parameter: "v16", "p", "u" or "f"
    // Runs the kernel for thread positions (0..columns-1, y) of a launch.
    void (*runRow)(int y, int columns, const CudaSimLaunchEnv& env, void** params);
};

const std::vector<CudaSimKernel>& CudaSimKernels();
const CudaSimKernel* FindCudaSimKernel(const std::string& name);
