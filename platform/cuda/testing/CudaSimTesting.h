#pragma once

#include <cstdint>

// Test controls of the stand-in CUDA driver. A test finds them in the loaded
// stand-in with dlsym, under the names in kCudaSim*Name.

struct CudaSimDevice {
    char name[64];
    int major;
    int minor;
    unsigned long long memoryBytes;
};

struct CudaSimConfig {
    int driverVersion;        // what cuDriverGetVersion answers
    unsigned int apiVersion;  // what cuCtxGetApiVersion answers for every context
    int pitchAlignment;       // cuMemAllocPitch rounds the row length up to this
    int initResult;           // what cuInit answers
    int deviceCount;
    CudaSimDevice devices[8];
};

struct CudaSimCounters {
    long liveAllocations;
    long long liveBytes;
    long registeredRanges;
    long liveContexts;
    long guardFaults;       // frees that found a guard byte overwritten
    long wrongContextUses;  // frees or copies of memory of a context other than the current one
    int maxStackDepth;      // the deepest context stack any thread had
    long copiedBytes;
};

extern "C" {
typedef void (*CudaSimDefaultConfigFn)(CudaSimConfig* config);
typedef void (*CudaSimConfigureFn)(const CudaSimConfig* config);
typedef void (*CudaSimResetFn)();
typedef void (*CudaSimGetCountersFn)(CudaSimCounters* counters);
// The n-th allocation (or host registration) from now fails with 2 (n >= 1;
// 0 turns it off); a set flag makes cuDeviceGetName fail.
typedef void (*CudaSimFailAllocationFn)(int n);
typedef void (*CudaSimFailRegistrationFn)(int n);
typedef void (*CudaSimFailDeviceNameFn)(int on);
// How often an exported name ("cuMemAllocPitch" or "cuMemAllocPitch_v2") was
// called since the last reset.
typedef int (*CudaSimCallCountFn)(const char* name);
// The device whose context made the allocation (or the registration) that
// holds the address; -1 for none.
typedef int (*CudaSimOwnerDeviceFn)(unsigned long long address);
// The size of the allocation starting at the address, 0 for none.
typedef unsigned long long (*CudaSimAllocationSizeFn)(unsigned long long address);
}

constexpr const char* kCudaSimDefaultConfigName = "cudasim_default_config";
constexpr const char* kCudaSimConfigureName = "cudasim_configure";
constexpr const char* kCudaSimResetName = "cudasim_reset";
constexpr const char* kCudaSimGetCountersName = "cudasim_get_counters";
constexpr const char* kCudaSimFailAllocationName = "cudasim_fail_allocation";
constexpr const char* kCudaSimFailRegistrationName = "cudasim_fail_registration";
constexpr const char* kCudaSimFailDeviceNameName = "cudasim_fail_device_name";
constexpr const char* kCudaSimCallCountName = "cudasim_call_count";
constexpr const char* kCudaSimOwnerDeviceName = "cudasim_owner_device";
constexpr const char* kCudaSimAllocationSizeName = "cudasim_allocation_size";
