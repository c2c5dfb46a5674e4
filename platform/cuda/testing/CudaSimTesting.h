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

// One kernel launch as the driver saw it.
struct CudaSimLaunchRecord {
    char name[64];
    int grid[2];
    int block[2];
    int sharedBytes;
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
// The n-th cuMemcpy2D or cuMemcpyDtoD from now fails with 1 (0: off).
typedef void (*CudaSimFailCopyFn)(int n);
// Strict launches check every kernel access against allocations, arrays and
// registered ranges; a stray access makes 700 sticky. An unbound texture
// fetch makes 719 sticky. cudasim_reset clears both.
typedef void (*CudaSimSetStrictFn)(int on);
typedef int (*CudaSimStickyErrorFn)();
// cuStreamQuery answers 600 the next n times (-1: for ever).
typedef void (*CudaSimSetNotReadyFn)(int n);
// The texts the JIT writes into the info and error logs of the next module
// loads, and the sizes it reports (-1: what it wrote). A failed load writes
// its own message when no error text is set.
typedef void (*CudaSimSetJitLogsFn)(const char* info, int infoReported, const char* error, int errorReported);
// The options of the last module load; answers their count.
typedef int (*CudaSimJitOptionsFn)(int* options, unsigned long long* values, int room);
typedef int (*CudaSimLaunchCountFn)();
typedef int (*CudaSimLaunchRecordFn)(int index, CudaSimLaunchRecord* record);
}

constexpr const char* kCudaSimFailCopyName = "cudasim_fail_copy";
constexpr const char* kCudaSimSetStrictName = "cudasim_set_strict";
constexpr const char* kCudaSimStickyErrorName = "cudasim_sticky_error";
constexpr const char* kCudaSimSetNotReadyName = "cudasim_set_not_ready";
constexpr const char* kCudaSimSetJitLogsName = "cudasim_set_jit_logs";
constexpr const char* kCudaSimJitOptionsName = "cudasim_jit_options";
constexpr const char* kCudaSimLaunchCountName = "cudasim_launch_count";
constexpr const char* kCudaSimLaunchRecordName = "cudasim_launch_record";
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
