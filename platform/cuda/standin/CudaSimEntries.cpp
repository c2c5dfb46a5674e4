// The stand-in CUDA driver: devices from a configuration, per-thread context
// stacks, host memory handed out as "device" memory with guard bytes, checked
// 2-D copies and host registrations. Entry points without behaviour answer
// 999. CUDASIM_VARIANT selects a variant build (see CMakeLists.txt).

#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/cuda/cuda.h"
#include "platform/cuda/standin/CudaSimKernels.h"
#include "platform/cuda/testing/CudaSimTesting.h"

#ifndef CUDASIM_VARIANT
// Variant 0 turns on none of the switches below and exports both generations of the entry points.
#define CUDASIM_VARIANT 0
#endif

// The switches expand to comparisons, so they work in #if lines as well as in ordinary expressions
// such as the one in FillDefaults. As they test one number, at most one of them is true in a
// build.
#define CUDASIM_NO_DRIVER_VERSION (CUDASIM_VARIANT == 1)
#define CUDASIM_DRIVER_3999 (CUDASIM_VARIANT == 2)
#define CUDASIM_DRIVER_2999 (CUDASIM_VARIANT == 3)
#define CUDASIM_PLAIN_ONLY (CUDASIM_VARIANT == 4)
#define CUDASIM_V2_ONLY (CUDASIM_VARIANT == 5)
// Removes the pitched allocators too, because their #if lines also test this switch;
// CUDASIM_NO_MEMALLOCPITCH removes those alone.
#define CUDASIM_NO_MEMALLOC (CUDASIM_VARIANT == 6)
#define CUDASIM_NO_MEMALLOCPITCH (CUDASIM_VARIANT == 7)
#define CUDASIM_NO_APIVERSION (CUDASIM_VARIANT == 8)
#define CUDASIM_INIT_FAILS (CUDASIM_VARIANT == 9)

// C linkage keeps the symbol names unmangled and default visibility keeps them in the dynamic
// symbol table, so that a lookup by name finds them.
#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Each allocation has this many bytes of kGuardValue directly before and after it. A write just
// outside the block changes them, which GuardsIntact notices when the block is freed.
constexpr size_t kGuardBytes = 64;
constexpr unsigned char kGuardValue = 0xFD;

// A CUcontext handed to callers is a pointer to this record. Destroying the context only clears
// alive; the record itself stays, so an old handle can still be recognised and refused.
struct Context {
    CUdevice device = 0;
    unsigned int flags = 0;
    bool alive = true;
};

// Stored in State under the address callers see, which is base + kGuardBytes. A request of 1000
// bytes has size 1000 and mapped 1128.
struct Allocation {
    unsigned char* base = nullptr;  // the mapping, guard included
    size_t mapped = 0;
    size_t size = 0;
    Context* context = nullptr;
};

// A range of the caller's own memory, stored under its start address. The record does not own that
// memory, so erasing it frees nothing.
struct Registration {
    size_t size = 0;
    Context* context = nullptr;
};

// A CUarray is a pointer to this. Rows follow each other without padding, so rowBytes is also the
// pitch, and the vector owns the memory.
struct Array {
    CUDA_ARRAY_DESCRIPTOR descriptor{};
    std::vector<unsigned char> bytes;
    size_t rowBytes = 0;
    Context* context = nullptr;
};

// Everything the driver knows apart from the per-thread stacks and the kernel state. Exported
// functions lock the mutex and then call helpers that expect it to be held; the mutex is not
// recursive, so a helper that locked it again while it is held would hang.
struct State {
    std::mutex mutex;
    CudaSimConfig config{};
    bool initialized = false;
    std::vector<Context*> contexts;  // never freed, so stale handles stay checkable
    // Ordered by start address, which lets a lookup find the one range that could contain an
    // address by stepping back from upper_bound.
    std::map<uintptr_t, Allocation> allocations;
    std::map<uintptr_t, Registration> registrations;
    // Serves as a set: a handle is valid when its key is present, and the bool carries no meaning.
    std::map<Array*, bool> arrays;
    std::map<std::string, int> calls;
    CudaSimCounters counters{};
    // A countdown: 3 lets two allocations through and fails the third, after which it rests at 0
    // and nothing more fails. failRegistration and failCopy work the same way.
    int failAllocation = 0;
    int failRegistration = 0;
    bool failName = false;
    int failCopy = 0;  // the n-th 2-D or device copy from now fails with 1
};

// The back element is the calling thread's current context. Another thread may destroy a context
// that is still listed here, so Current also looks at the alive mark.
thread_local std::vector<Context*> tStack;

// The version that FillDefaults puts in the configuration; a test can still replace it through
// cudasim_configure.
int DefaultDriverVersion()
{
#if CUDASIM_DRIVER_3999
    return 3999;
#elif CUDASIM_DRIVER_2999
    return 2999;
#else
    return 8000;
#endif
}

// "name:major.minor:MiB" entries separated by commas.
void ReadDevicesFromEnvironment(CudaSimConfig& config)
{
    // "Sim:3.0:2048" describes a device named Sim with compute capability 3.0 and 2048 << 20 =
    // 2147483648 bytes. Without the variable there are no devices at all.
    const char* text = std::getenv("PONTARO_CUDASIM_DEVICES");
    config.deviceCount = 0;
    if (!text)
        return;
    std::string all(text);
    size_t start = 0;
    // Stops after eight devices; further entries are ignored.
    while (start < all.size() && config.deviceCount < 8) {
        size_t end = all.find(',', start);
        if (end == std::string::npos)
            end = all.size();
        const std::string entry = all.substr(start, end - start);
        const size_t colon1 = entry.find(':');
        // When the first colon is missing this is npos as well, so the single test below rejects
        // an entry that lacks either colon. Such an entry is skipped and takes no device number.
        const size_t colon2 = colon1 == std::string::npos ? colon1 : entry.find(':', colon1 + 1);
        if (colon2 != std::string::npos) {
            CudaSimDevice& device = config.devices[config.deviceCount++];
            std::memset(&device, 0, sizeof device);
            // Copies at most one byte less than the field holds; the memset above has already put
            // a zero in the last byte, so a long name is cut but still terminated.
            std::strncpy(device.name, entry.substr(0, colon1).c_str(), sizeof device.name - 1);
            std::sscanf(entry.c_str() + colon1 + 1, "%d.%d", &device.major, &device.minor);
            device.memoryBytes = std::strtoull(entry.c_str() + colon2 + 1, nullptr, 10) << 20;
        }
        start = end + 1;
    }
}

// Takes no lock, because it also fills structures owned by the caller. The memset must come first,
// as it would wipe the values set after it.
void FillDefaults(CudaSimConfig& config)
{
    std::memset(&config, 0, sizeof config);
    config.driverVersion = DefaultDriverVersion();
    config.apiVersion = 3020;
    config.pitchAlignment = 512;
    config.initResult = CUDASIM_INIT_FAILS ? CUDA_ERROR_NOT_INITIALIZED : CUDA_SUCCESS;
    ReadDevicesFromEnvironment(config);
}

// The initialiser runs once even when several threads make the first call together. It reads the
// device variable from the environment at that moment.
State& Sim()
{
    // Never destroyed: other libraries may call in while the process exits.
    static State* state = [] {
        State* made = new State;
        FillDefaults(made->config);
        return made;
    }();
    return *state;
}

// Called right after locking and before any argument check, so refused calls count too. The key is
// the exported symbol, which keeps "cuMemAlloc" and "cuMemAlloc_v2" apart.
void Count(State& sim, const char* name)
{
    ++sim.calls[name];
}

// Null when the stack is empty or its top was destroyed by another thread. It does not look
// further down for a live context.
Context* Current()
{
    if (tStack.empty() || !tStack.back()->alive)
        return nullptr;
    return tStack.back();
}

// Searches the list before reading the record, so a handle that never came from this driver is
// compared but not dereferenced.
bool IsLiveContext(State& sim, CUcontext handle)
{
    Context* context = reinterpret_cast<Context*>(handle);
    return context && std::find(sim.contexts.begin(), sim.contexts.end(), context) != sim.contexts.end() &&
           context->alive;
}

// Also false before a successful cuInit, so callers that test nothing else report an invalid
// device in that case.
bool IsValidDevice(State& sim, CUdevice device)
{
    return sim.initialized && device >= 0 && device < sim.config.deviceCount;
}

void FreeMapping(Allocation& allocation)
{
    munmap(allocation.base, allocation.mapped);
}

// For a block of 1000 bytes this checks bytes 0 to 63 and 1064 to 1127 of the mapping.
bool GuardsIntact(const Allocation& allocation)
{
    const unsigned char* front = allocation.base;
    const unsigned char* back = allocation.base + kGuardBytes + allocation.size;
    for (size_t i = 0; i < kGuardBytes; ++i)
        if (front[i] != kGuardValue || back[i] != kGuardValue)
            return false;
    return true;
}

// Adds up the blocks of all contexts on the device, since they share its memory. Guard bytes are
// left out, so they do not use up the configured size.
long long DeviceBytes(State& sim, CUdevice device)
{
    long long bytes = 0;
    for (const auto& [address, allocation] : sim.allocations)
        if (allocation.context->device == device)
            bytes += static_cast<long long>(allocation.size);
    return bytes;
}

// A new tracked allocation in the current context; legacy allocations lie
// below 4 GiB so that their addresses fit the 32-bit forms.
[[maybe_unused]] CUresult Allocate(CUdeviceptr* out, size_t bytes, bool legacy)
{
    // The caller holds the mutex. The injected failure is counted only for calls that have a
    // current context and valid arguments, and *out is written only on success.
    State& sim = Sim();
    Context* context = Current();
    if (!context)
        return CUDA_ERROR_INVALID_CONTEXT;
    if (!out || bytes == 0)
        return CUDA_ERROR_INVALID_VALUE;
    if (sim.failAllocation > 0 && --sim.failAllocation == 0)
        return CUDA_ERROR_OUT_OF_MEMORY;
    const unsigned long long limit = sim.config.devices[context->device].memoryBytes;
    // The block must fit in what the device has left: with a 100 MiB device and 60 MiB in use, 40
    // MiB succeeds and one byte more is refused.
    if (static_cast<unsigned long long>(DeviceBytes(sim, context->device)) + bytes > limit)
        return CUDA_ERROR_OUT_OF_MEMORY;
    Allocation allocation;
    allocation.size = bytes;
    allocation.mapped = bytes + 2 * kGuardBytes;
    allocation.context = context;
    int flags = MAP_PRIVATE | MAP_ANONYMOUS;
    // A Linux flag that asks for a mapping in the low part of the address space.
    if (legacy)
        flags |= MAP_32BIT;
    // Anonymous pages start out as zeros, so fresh \"device\" memory reads as zero between its
    // guards.
    void* base = mmap(nullptr, allocation.mapped, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (base == MAP_FAILED)
        return CUDA_ERROR_OUT_OF_MEMORY;
    allocation.base = static_cast<unsigned char*>(base);
    std::memset(allocation.base, kGuardValue, kGuardBytes);
    std::memset(allocation.base + kGuardBytes + bytes, kGuardValue, kGuardBytes);
    // Callers get the address behind the front guard, and the same value is the map key that
    // freeing must present.
    const uintptr_t address = reinterpret_cast<uintptr_t>(allocation.base + kGuardBytes);
    sim.allocations[address] = allocation;
    ++sim.counters.liveAllocations;
    sim.counters.liveBytes += static_cast<long long>(bytes);
    *out = address;
    return CUDA_SUCCESS;
}

// Only the exact start address of a live block can be freed; a pointer into its middle, or one
// freed before, gives CUDA_ERROR_INVALID_VALUE. A block of another context is counted as a wrong
// use and stays allocated.
CUresult FreeAllocation(CUdeviceptr pointer)
{
    State& sim = Sim();
    Context* context = Current();
    if (!context)
        return CUDA_ERROR_INVALID_CONTEXT;
    auto found = sim.allocations.find(static_cast<uintptr_t>(pointer));
    if (found == sim.allocations.end())
        return CUDA_ERROR_INVALID_VALUE;
    if (found->second.context != context) {
        ++sim.counters.wrongContextUses;
        return CUDA_ERROR_INVALID_VALUE;
    }
    // Must happen before the mapping goes away. Damaged guards make the call report an error, yet
    // the block is released and the counters go down all the same.
    const bool intact = GuardsIntact(found->second);
    if (!intact)
        ++sim.counters.guardFaults;
    --sim.counters.liveAllocations;
    sim.counters.liveBytes -= static_cast<long long>(found->second.size);
    FreeMapping(found->second);
    sim.allocations.erase(found);
    return intact ? CUDA_SUCCESS : CUDA_ERROR_INVALID_VALUE;
}

// True when [address, address + bytes) lies in one allocation or registered
// range; counts a use of another context's memory.
bool IsDeviceRange(State& sim, uintptr_t address, size_t bytes, Context* context)
{
    // upper_bound gives the first range that starts after the address, so the one before it is the
    // only candidate. For a block at 0x1000 of 0x100 bytes, 0x10 bytes at 0x10F0 end exactly at
    // 0x1100 and fit; 0x11 bytes do not.
    auto inside = [&](const auto& map, auto sizeOf, auto contextOf) {
        auto next = map.upper_bound(address);
        if (next == map.begin())
            return false;
        --next;
        // The first comparison catches a length so large that the end wraps around to a small
        // address.
        if (address + bytes < address || address + bytes > next->first + sizeOf(next->second))
            return false;
        if (contextOf(next->second) != context)
            ++sim.counters.wrongContextUses;
        return true;
    };
    // Registered ranges are searched only when no allocation holds the range. Memory of another
    // context is counted but still accepted, so the copy goes ahead.
    return inside(sim.allocations, [](const Allocation& a) { return a.size; },
                  [](const Allocation& a) { return a.context; }) ||
           inside(sim.registrations, [](const Registration& r) { return r.size; },
                  [](const Registration& r) { return r.context; });
}

// One side of a 2-D copy with all sizes widened, so that both generations of the copy structure
// share the same checking code. ReadSides fills it by position, which ties it to this member
// order.
struct CopySide {
    size_t x = 0;
    size_t y = 0;
    CUmemorytype type = CU_MEMORYTYPE_HOST;
    const void* host = nullptr;
    uintptr_t device = 0;
    CUarray array = nullptr;
    size_t pitch = 0;
};

// The first byte of the side's rectangle, or null when the rectangle lies
// outside what the side names.
unsigned char* Locate(State& sim, const CopySide& side, size_t width, size_t height, Context* context, size_t& pitch)
{
    // An empty rectangle has no first byte. Copy2D answers such copies itself before it gets here,
    // so null always means an error there.
    if (height == 0 || width == 0)
        return nullptr;
    switch (side.type) {
    case CU_MEMORYTYPE_HOST:
        pitch = side.pitch;
        // The pitch matters only from the second row on, so a single row may come with pitch 0.
        // Beyond this, host memory is checked for null only, as its extent is unknown here.
        if (!side.host || (height > 1 && side.pitch < side.x + width))
            return nullptr;
        return const_cast<unsigned char*>(static_cast<const unsigned char*>(side.host)) + side.y * side.pitch + side.x;
    case CU_MEMORYTYPE_DEVICE: {
        pitch = side.pitch;
        if (height > 1 && side.pitch < side.x + width)
            return nullptr;
        const uintptr_t first = side.device + side.y * side.pitch + side.x;
        // The last row needs its width and not a full pitch: three rows of 100 bytes at pitch 512
        // span 2 * 512 + 100 = 1124 bytes. Counting three full rows would refuse a rectangle at
        // the end of a block.
        const size_t extent = (height - 1) * side.pitch + width;
        if (!IsDeviceRange(sim, first, extent, context))
            return nullptr;
        return reinterpret_cast<unsigned char*>(first);
    }
    case CU_MEMORYTYPE_ARRAY: {
        Array* array = reinterpret_cast<Array*>(side.array);
        // The handle must be known before any field behind it is read.
        if (!sim.arrays.count(array))
            return nullptr;
        // The pitch given by the caller is not used for arrays; their own row size takes its
        // place.
        pitch = array->rowBytes;
        if (side.x + width > array->rowBytes || side.y + height > array->descriptor.Height)
            return nullptr;
        return array->bytes.data() + side.y * array->rowBytes + side.x;
    }
    }
    return nullptr;
}

// The injected failure is counted before the test for an empty copy, so a copy of zero size uses
// up one step of the countdown. An empty copy succeeds without looking at its addresses.
CUresult Copy2D(const CopySide& source, const CopySide& destination, size_t width, size_t height)
{
    State& sim = Sim();
    Context* context = Current();
    if (!context)
        return CUDA_ERROR_INVALID_CONTEXT;
    if (sim.failCopy > 0 && --sim.failCopy == 0)
        return CUDA_ERROR_INVALID_VALUE;
    if (width == 0 || height == 0)
        return CUDA_SUCCESS;
    size_t sourcePitch = 0;
    size_t destinationPitch = 0;
    const unsigned char* from = Locate(sim, source, width, height, context, sourcePitch);
    unsigned char* to = Locate(sim, destination, width, height, context, destinationPitch);
    if (!from || !to)
        return CUDA_ERROR_INVALID_VALUE;
    // Copies row by row, because the two pitches may differ and the padding between destination
    // rows must stay as it was.
    for (size_t row = 0; row < height; ++row)
        std::memcpy(to + row * destinationPitch, from + row * sourcePitch, width);
    sim.counters.copiedBytes += static_cast<long>(width * height);
    return CUDA_SUCCESS;
}

// Works for both copy structures since their field names agree. The 32-bit fields widen to size_t
// and uintptr_t on the way.
template <class Copy>
void ReadSides(const Copy& copy, CopySide& source, CopySide& destination)
{
    source = {copy.srcXInBytes, copy.srcY, copy.srcMemoryType, copy.srcHost, static_cast<uintptr_t>(copy.srcDevice),
              copy.srcArray, copy.srcPitch};
    destination = {copy.dstXInBytes, copy.dstY, copy.dstMemoryType, copy.dstHost,
                   static_cast<uintptr_t>(copy.dstDevice), copy.dstArray, copy.dstPitch};
}

// Bytes of one channel, not of a whole element. The two 8-bit formats take the default.
size_t FormatBytes(CUarray_format format)
{
    switch (format) {
    case CU_AD_FORMAT_UNSIGNED_INT16:
    case CU_AD_FORMAT_SIGNED_INT16:
    case CU_AD_FORMAT_HALF:
        return 2;
    case CU_AD_FORMAT_UNSIGNED_INT32:
    case CU_AD_FORMAT_SIGNED_INT32:
    case CU_AD_FORMAT_FLOAT:
        return 4;
    default:
        return 1;
    }
}

// A 640 by 480 array with four 8-bit channels gets rows of 2560 bytes and 1228800 bytes in all,
// set to zero. Arrays do not count towards the device's memory limit or the allocation countdown.
CUresult CreateArray(CUarray* out, const CUDA_ARRAY_DESCRIPTOR& descriptor)
{
    State& sim = Sim();
    Context* context = Current();
    if (!context)
        return CUDA_ERROR_INVALID_CONTEXT;
    if (!out || descriptor.Width == 0 || descriptor.NumChannels == 0 || descriptor.NumChannels > 4)
        return CUDA_ERROR_INVALID_VALUE;
    Array* array = new Array;
    array->descriptor = descriptor;
    // A one-dimensional array is kept as one row, so that size products and row checks work
    // without a special case.
    if (array->descriptor.Height == 0)
        array->descriptor.Height = 1;
    array->rowBytes = descriptor.Width * descriptor.NumChannels * FormatBytes(descriptor.Format);
    array->bytes.assign(array->rowBytes * array->descriptor.Height, 0);
    array->context = context;
    sim.arrays[array] = true;
    *out = reinterpret_cast<CUarray>(array);
    return CUDA_SUCCESS;
}

// Drops everything the context still owns, with the mutex held by the caller. Guards are not
// checked here, and registrations are merely forgotten because the memory belongs to the program.
// Each erase returns the next iterator, as the erased one is no longer valid.
void FreeContextResources(State& sim, Context* context)
{
    for (auto it = sim.allocations.begin(); it != sim.allocations.end();) {
        if (it->second.context == context) {
            --sim.counters.liveAllocations;
            sim.counters.liveBytes -= static_cast<long long>(it->second.size);
            FreeMapping(it->second);
            it = sim.allocations.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = sim.registrations.begin(); it != sim.registrations.end();) {
        if (it->second.context == context) {
            --sim.counters.registeredRanges;
            it = sim.registrations.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = sim.arrays.begin(); it != sim.arrays.end();) {
        if (it->first->context == context) {
            delete it->first;
            it = sim.arrays.erase(it);
        } else {
            ++it;
        }
    }
}

using Guard = std::lock_guard<std::mutex>;

}  // namespace

// ---- Initialisation and devices ----

SIM_EXPORT CUresult cuInit(unsigned int flags)
{
    // A configured failure is returned on each call and leaves the driver uninitialised. Calling
    // again after a success changes nothing.
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuInit");
    if (flags != 0)
        return CUDA_ERROR_INVALID_VALUE;
    if (sim.config.initResult != CUDA_SUCCESS)
        return sim.config.initResult;
    sim.initialized = true;
    return CUDA_SUCCESS;
}

#if !CUDASIM_NO_DRIVER_VERSION
// Answers before cuInit as well, so a program can check the version first.
SIM_EXPORT CUresult cuDriverGetVersion(int* version)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuDriverGetVersion");
    if (!version)
        return CUDA_ERROR_INVALID_VALUE;
    *version = sim.config.driverVersion;
    return CUDA_SUCCESS;
}
#endif

SIM_EXPORT CUresult cuDeviceGetCount(int* count)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuDeviceGetCount");
    if (!sim.initialized)
        return CUDA_ERROR_NOT_INITIALIZED;
    if (!count)
        return CUDA_ERROR_INVALID_VALUE;
    *count = sim.config.deviceCount;
    return CUDA_SUCCESS;
}

// The device handle is simply the ordinal, and it indexes config.devices directly.
SIM_EXPORT CUresult cuDeviceGet(CUdevice* device, int ordinal)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuDeviceGet");
    if (!sim.initialized)
        return CUDA_ERROR_NOT_INITIALIZED;
    if (!device)
        return CUDA_ERROR_INVALID_VALUE;
    if (!IsValidDevice(sim, ordinal))
        return CUDA_ERROR_INVALID_DEVICE;
    *device = ordinal;
    return CUDA_SUCCESS;
}

SIM_EXPORT CUresult cuDeviceGetName(char* name, int length, CUdevice device)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuDeviceGetName");
    // Covers the uninitialised state too, which therefore shows up as an invalid device rather
    // than as CUDA_ERROR_NOT_INITIALIZED.
    if (!IsValidDevice(sim, device))
        return CUDA_ERROR_INVALID_DEVICE;
    if (!name || length <= 0 || sim.failName)
        return CUDA_ERROR_INVALID_VALUE;
    // Fills at most length - 1 bytes and terminates the text: with length 4, \"Device\" becomes
    // \"Dev\".
    std::strncpy(name, sim.config.devices[device].name, static_cast<size_t>(length) - 1);
    name[length - 1] = 0;
    return CUDA_SUCCESS;
}

SIM_EXPORT CUresult cuDeviceComputeCapability(int* major, int* minor, CUdevice device)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuDeviceComputeCapability");
    if (!IsValidDevice(sim, device))
        return CUDA_ERROR_INVALID_DEVICE;
    if (!major || !minor)
        return CUDA_ERROR_INVALID_VALUE;
    *major = sim.config.devices[device].major;
    *minor = sim.config.devices[device].minor;
    return CUDA_SUCCESS;
}

#if !CUDASIM_V2_ONLY
// The legacy result has only 32 bits, so a larger size is capped instead of wrapped: a 6 GiB
// device reports 4294967295 bytes.
SIM_EXPORT CUresult cuDeviceTotalMem(unsigned int* bytes, CUdevice device)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuDeviceTotalMem");
    if (!IsValidDevice(sim, device) || !bytes)
        return CUDA_ERROR_INVALID_VALUE;
    *bytes = static_cast<unsigned int>(std::min<unsigned long long>(sim.config.devices[device].memoryBytes, ~0u));
    return CUDA_SUCCESS;
}
#endif

#if !CUDASIM_PLAIN_ONLY
SIM_EXPORT CUresult cuDeviceTotalMem_v2(size_t* bytes, CUdevice device)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuDeviceTotalMem_v2");
    if (!IsValidDevice(sim, device) || !bytes)
        return CUDA_ERROR_INVALID_VALUE;
    *bytes = sim.config.devices[device].memoryBytes;
    return CUDA_SUCCESS;
}
#endif

// ---- Contexts ----

namespace {

// Shared by both generations, which differ only in the name they are counted under. It locks the
// mutex itself, so the wrappers must not. The new context is pushed on the calling thread's stack
// and is thus current until it is popped or destroyed.
CUresult CreateContext(CUcontext* out, unsigned int flags, CUdevice device, const char* name)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, name);
    if (!sim.initialized)
        return CUDA_ERROR_NOT_INITIALIZED;
    if (!out)
        return CUDA_ERROR_INVALID_VALUE;
    if (!IsValidDevice(sim, device))
        return CUDA_ERROR_INVALID_DEVICE;
    Context* context = new Context;
    context->device = device;
    context->flags = flags;
    sim.contexts.push_back(context);
    ++sim.counters.liveContexts;
    tStack.push_back(context);
    sim.counters.maxStackDepth = std::max(sim.counters.maxStackDepth, static_cast<int>(tStack.size()));
    *out = reinterpret_cast<CUcontext>(context);
    return CUDA_SUCCESS;
}

}  // namespace

#if !CUDASIM_V2_ONLY
SIM_EXPORT CUresult cuCtxCreate(CUcontext* out, unsigned int flags, CUdevice device)
{
    return CreateContext(out, flags, device, "cuCtxCreate");
}
#endif

#if !CUDASIM_PLAIN_ONLY
SIM_EXPORT CUresult cuCtxCreate_v2(CUcontext* out, unsigned int flags, CUdevice device)
{
    return CreateContext(out, flags, device, "cuCtxCreate_v2");
}
#endif

// Frees the context's memory, registrations and arrays, then marks it dead. Only the calling
// thread's stack can be cleaned, and every entry of the context goes; on other threads the alive
// mark makes Current return null.
SIM_EXPORT CUresult cuCtxDestroy(CUcontext handle)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuCtxDestroy");
    if (!IsLiveContext(sim, handle))
        return CUDA_ERROR_INVALID_CONTEXT;
    Context* context = reinterpret_cast<Context*>(handle);
    FreeContextResources(sim, context);
    context->alive = false;
    --sim.counters.liveContexts;
    tStack.erase(std::remove(tStack.begin(), tStack.end(), context), tStack.end());
    return CUDA_SUCCESS;
}

// The same context may be pushed more than once, on one thread or on several; each push needs its
// own pop.
SIM_EXPORT CUresult cuCtxPushCurrent(CUcontext handle)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuCtxPushCurrent");
    if (!IsLiveContext(sim, handle))
        return CUDA_ERROR_INVALID_CONTEXT;
    tStack.push_back(reinterpret_cast<Context*>(handle));
    sim.counters.maxStackDepth = std::max(sim.counters.maxStackDepth, static_cast<int>(tStack.size()));
    return CUDA_SUCCESS;
}

// Needs only a non-empty stack, so a context destroyed by another thread can still be popped. The
// popped pointer is optional.
SIM_EXPORT CUresult cuCtxPopCurrent(CUcontext* popped)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuCtxPopCurrent");
    if (tStack.empty())
        return CUDA_ERROR_INVALID_CONTEXT;
    Context* top = tStack.back();
    tStack.pop_back();
    if (popped)
        *popped = reinterpret_cast<CUcontext>(top);
    return CUDA_SUCCESS;
}

// With an empty stack the answer is a null handle and success, unlike cuCtxGetDevice, which fails
// then.
SIM_EXPORT CUresult cuCtxGetCurrent(CUcontext* current)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuCtxGetCurrent");
    if (!current)
        return CUDA_ERROR_INVALID_VALUE;
    *current = tStack.empty() ? nullptr : reinterpret_cast<CUcontext>(tStack.back());
    return CUDA_SUCCESS;
}

SIM_EXPORT CUresult cuCtxGetDevice(CUdevice* device)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuCtxGetDevice");
    Context* context = Current();
    if (!context)
        return CUDA_ERROR_INVALID_CONTEXT;
    if (!device)
        return CUDA_ERROR_INVALID_VALUE;
    *device = context->device;
    return CUDA_SUCCESS;
}

// Copies and launches are complete when their calls return, so there is nothing to wait for and
// only the current context is checked.
SIM_EXPORT CUresult cuCtxSynchronize()
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuCtxSynchronize");
    return Current() ? CUDA_SUCCESS : CUDA_ERROR_INVALID_CONTEXT;
}

#if !CUDASIM_NO_APIVERSION
// The version comes from the configuration and is the same for each live context.
SIM_EXPORT CUresult cuCtxGetApiVersion(CUcontext handle, unsigned int* version)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuCtxGetApiVersion");
    if (!IsLiveContext(sim, handle))
        return CUDA_ERROR_INVALID_CONTEXT;
    if (!version)
        return CUDA_ERROR_INVALID_VALUE;
    *version = sim.config.apiVersion;
    return CUDA_SUCCESS;
}
#endif

// ---- Memory ----

#if !CUDASIM_NO_MEMALLOC && !CUDASIM_V2_ONLY
SIM_EXPORT CUresult cuMemAlloc(CUdeviceptr_v1* out, unsigned int bytes)
{
    // The shared allocator writes a 64-bit address, so it goes to a local first. The legacy
    // request keeps the block below 4 GiB, and the narrowing cast then loses nothing.
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuMemAlloc");
    CUdeviceptr address = 0;
    const CUresult result = Allocate(&address, bytes, true);
    if (result == CUDA_SUCCESS && out)
        *out = static_cast<CUdeviceptr_v1>(address);
    return result;
}
#endif

#if !CUDASIM_NO_MEMALLOC && !CUDASIM_PLAIN_ONLY
SIM_EXPORT CUresult cuMemAlloc_v2(CUdeviceptr* out, size_t bytes)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuMemAlloc_v2");
    return Allocate(out, bytes, false);
}
#endif

namespace {

// Rounds up to a multiple of the configured alignment: at 512, a width of 1000 gives 1511 / 512 =
// 2 and so 1024, while 1024 stays as it is. An alignment of zero or less counts as 1, which leaves
// widths exact.
[[maybe_unused]] size_t RoundToAlignment(State& sim, size_t width)
{
    const size_t alignment = sim.config.pitchAlignment > 0 ? static_cast<size_t>(sim.config.pitchAlignment) : 1;
    return (width + alignment - 1) / alignment * alignment;
}

}  // namespace

#if !CUDASIM_NO_MEMALLOC && !CUDASIM_NO_MEMALLOCPITCH && !CUDASIM_V2_ONLY
SIM_EXPORT CUresult cuMemAllocPitch(CUdeviceptr_v1* out, unsigned int* pitch, unsigned int widthBytes,
                                    unsigned int height, unsigned int elementSize)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuMemAllocPitch");
    // The element size has to be 4, 8 or 16 but does not influence the pitch.
    if (!out || !pitch || widthBytes == 0 || height == 0 || (elementSize != 4 && elementSize != 8 && elementSize != 16))
        return CUDA_ERROR_INVALID_VALUE;
    const size_t rounded = RoundToAlignment(sim, widthBytes);
    CUdeviceptr address = 0;
    // A width of 2000 bytes and 480 rows at alignment 512 ask for 2048 * 480 = 983040 bytes. Every
    // row has its padding, the last one included.
    const CUresult result = Allocate(&address, rounded * height, true);
    if (result == CUDA_SUCCESS) {
        *out = static_cast<CUdeviceptr_v1>(address);
        *pitch = static_cast<unsigned int>(rounded);
    }
    return result;
}
#endif

#if !CUDASIM_NO_MEMALLOC && !CUDASIM_NO_MEMALLOCPITCH && !CUDASIM_PLAIN_ONLY
SIM_EXPORT CUresult cuMemAllocPitch_v2(CUdeviceptr* out, size_t* pitch, size_t widthBytes, size_t height,
                                       unsigned int elementSize)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuMemAllocPitch_v2");
    if (!out || !pitch || widthBytes == 0 || height == 0 || (elementSize != 4 && elementSize != 8 && elementSize != 16))
        return CUDA_ERROR_INVALID_VALUE;
    const size_t rounded = RoundToAlignment(sim, widthBytes);
    // The address goes straight to the caller, while the pitch is written only when the allocation
    // succeeded.
    const CUresult result = Allocate(out, rounded * height, false);
    if (result == CUDA_SUCCESS)
        *pitch = rounded;
    return result;
}
#endif

#if !CUDASIM_V2_ONLY
SIM_EXPORT CUresult cuMemFree(CUdeviceptr_v1 pointer)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuMemFree");
    return FreeAllocation(pointer);
}
#endif

#if !CUDASIM_PLAIN_ONLY
SIM_EXPORT CUresult cuMemFree_v2(CUdeviceptr pointer)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuMemFree_v2");
    return FreeAllocation(pointer);
}
#endif

SIM_EXPORT CUresult cuMemHostRegister(void* pointer, size_t bytes, unsigned int flags)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuMemHostRegister");
    Context* context = Current();
    if (!context)
        return CUDA_ERROR_INVALID_CONTEXT;
    // Registration works only in a context that was created with CU_CTX_MAP_HOST, and only the two
    // lowest flag bits are accepted.
    if (!pointer || bytes == 0 || (flags & ~3u) != 0 || !(context->flags & CU_CTX_MAP_HOST))
        return CUDA_ERROR_INVALID_VALUE;
    const uintptr_t start = reinterpret_cast<uintptr_t>(pointer);
    auto next = sim.registrations.lower_bound(start);
    // Registered ranges must not overlap. The neighbour at or after the start has to begin at or
    // beyond the new end, and the neighbour before it has to end by the new start. With 0x1000 to
    // 0x2000 registered, a range from 0x1800 is refused and one from 0x2000 is accepted.
    if (next != sim.registrations.end() && next->first < start + bytes)
        return CUDA_ERROR_INVALID_VALUE;
    if (next != sim.registrations.begin() && std::prev(next)->first + std::prev(next)->second.size > start)
        return CUDA_ERROR_INVALID_VALUE;
    // Comes after the checks, so only registrations that would have succeeded move the countdown.
    if (sim.failRegistration > 0 && --sim.failRegistration == 0)
        return CUDA_ERROR_OUT_OF_MEMORY;
    sim.registrations[start] = Registration{bytes, context};
    ++sim.counters.registeredRanges;
    return CUDA_SUCCESS;
}

// The pointer must be the start of a registered range. Unlike freeing an allocation, doing this
// from another context is counted but still carried out.
SIM_EXPORT CUresult cuMemHostUnregister(void* pointer)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuMemHostUnregister");
    Context* context = Current();
    if (!context)
        return CUDA_ERROR_INVALID_CONTEXT;
    auto found = sim.registrations.find(reinterpret_cast<uintptr_t>(pointer));
    if (found == sim.registrations.end())
        return CUDA_ERROR_INVALID_VALUE;
    if (found->second.context != context)
        ++sim.counters.wrongContextUses;
    sim.registrations.erase(found);
    --sim.counters.registeredRanges;
    return CUDA_SUCCESS;
}

namespace {

// Device memory is host memory here, so the device address of a registered byte is its host
// address. Pointers into the middle of a range work as well; those outside all ranges are refused.
// The caller holds the mutex.
CUresult HostDevicePointer(CUdeviceptr* out, void* host, unsigned int flags, bool legacy)
{
    State& sim = Sim();
    Context* context = Current();
    if (!context)
        return CUDA_ERROR_INVALID_CONTEXT;
    if (!out || flags != 0)
        return CUDA_ERROR_INVALID_VALUE;
    const uintptr_t address = reinterpret_cast<uintptr_t>(host);
    auto next = sim.registrations.upper_bound(address);
    if (next == sim.registrations.begin() || std::prev(next)->first + std::prev(next)->second.size <= address)
        return CUDA_ERROR_INVALID_VALUE;
    // A legacy device pointer cannot hold an address of 4 GiB or more, so the call fails instead
    // of returning a cut-off value.
    if (legacy && address > 0xFFFFFFFFu)
        return CUDA_ERROR_INVALID_VALUE;
    *out = address;
    return CUDA_SUCCESS;
}

}  // namespace

#if !CUDASIM_V2_ONLY
SIM_EXPORT CUresult cuMemHostGetDevicePointer(CUdeviceptr_v1* out, void* host, unsigned int flags)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuMemHostGetDevicePointer");
    CUdeviceptr address = 0;
    const CUresult result = HostDevicePointer(&address, host, flags, true);
    if (result == CUDA_SUCCESS && out)
        *out = static_cast<CUdeviceptr_v1>(address);
    return result;
}
#endif

#if !CUDASIM_PLAIN_ONLY
SIM_EXPORT CUresult cuMemHostGetDevicePointer_v2(CUdeviceptr* out, void* host, unsigned int flags)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuMemHostGetDevicePointer_v2");
    return HostDevicePointer(out, host, flags, false);
}
#endif

#if !CUDASIM_V2_ONLY
SIM_EXPORT CUresult cuMemcpy2D(const CUDA_MEMCPY2D_v1* copy)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuMemcpy2D");
    if (!copy)
        return CUDA_ERROR_INVALID_VALUE;
    CopySide source;
    CopySide destination;
    // Widens the legacy fields, after which both generations take the same path through Copy2D and
    // Locate.
    ReadSides(*copy, source, destination);
    return Copy2D(source, destination, copy->WidthInBytes, copy->Height);
}
#endif

#if !CUDASIM_PLAIN_ONLY
SIM_EXPORT CUresult cuMemcpy2D_v2(const CUDA_MEMCPY2D* copy)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuMemcpy2D_v2");
    if (!copy)
        return CUDA_ERROR_INVALID_VALUE;
    CopySide source;
    CopySide destination;
    ReadSides(*copy, source, destination);
    return Copy2D(source, destination, copy->WidthInBytes, copy->Height);
}
#endif

// ---- Arrays ----

#if !CUDASIM_V2_ONLY
SIM_EXPORT CUresult cuArrayCreate(CUarray* out, const CUDA_ARRAY_DESCRIPTOR_v1* descriptor)
{
    // The 32-bit descriptor is widened field by field, and CreateArray does the rest for both
    // generations.
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuArrayCreate");
    if (!descriptor)
        return CUDA_ERROR_INVALID_VALUE;
    return CreateArray(out, {descriptor->Width, descriptor->Height, descriptor->Format, descriptor->NumChannels});
}

SIM_EXPORT CUresult cuArrayGetDescriptor(CUDA_ARRAY_DESCRIPTOR_v1* descriptor, CUarray handle)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuArrayGetDescriptor");
    Array* array = reinterpret_cast<Array*>(handle);
    // A null descriptor and an unknown handle get the same answer. The height returned is the
    // stored one, so an array created with height 0 reports 1.
    if (!descriptor || !sim.arrays.count(array))
        return CUDA_ERROR_INVALID_HANDLE;
    *descriptor = {static_cast<unsigned int>(array->descriptor.Width),
                   static_cast<unsigned int>(array->descriptor.Height), array->descriptor.Format,
                   array->descriptor.NumChannels};
    return CUDA_SUCCESS;
}
#endif

#if !CUDASIM_PLAIN_ONLY
SIM_EXPORT CUresult cuArrayCreate_v2(CUarray* out, const CUDA_ARRAY_DESCRIPTOR* descriptor)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuArrayCreate_v2");
    if (!descriptor)
        return CUDA_ERROR_INVALID_VALUE;
    return CreateArray(out, *descriptor);
}

SIM_EXPORT CUresult cuArrayGetDescriptor_v2(CUDA_ARRAY_DESCRIPTOR* descriptor, CUarray handle)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuArrayGetDescriptor_v2");
    Array* array = reinterpret_cast<Array*>(handle);
    if (!descriptor || !sim.arrays.count(array))
        return CUDA_ERROR_INVALID_HANDLE;
    *descriptor = array->descriptor;
    return CUDA_SUCCESS;
}
#endif

// Any thread may destroy an array, since no current context is needed. Texture references keep
// their pointer to it; FillTexture looks the array up again before using it.
SIM_EXPORT CUresult cuArrayDestroy(CUarray handle)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuArrayDestroy");
    Array* array = reinterpret_cast<Array*>(handle);
    if (!sim.arrays.count(array))
        return CUDA_ERROR_INVALID_HANDLE;
    sim.arrays.erase(array);
    delete array;
    return CUDA_SUCCESS;
}

// ---- Modules, kernel launches and texture references ----

namespace {

// What a CUtexref handle points to. It names either an array or a plain address range, chosen by
// isArray. Each binding call resets the whole record first, so format, filter mode and flags have
// to be set after binding.
struct SimTexRef {
    bool bound = false;
    bool isArray = false;
    Array* array = nullptr;
    uintptr_t address = 0;
    size_t width = 0;
    size_t height = 0;
    size_t pitch = 0;
    int channels = 0;
    int format = 0;
    int filterMode = 0;
    unsigned flags = 0;
};

struct SimFunction;

// Owns the function and texture records in its maps; the handles given out for them end with the
// module.
struct SimModule {
    Context* context = nullptr;
    std::map<std::string, SimFunction*> functions;
    std::map<std::string, SimTexRef*> texrefs;
};

// Links a function handle to the host routine that runs for it and to its module, through which a
// launch finds the context and the textures.
struct SimFunction {
    SimModule* module = nullptr;
    const CudaSimKernel* kernel = nullptr;
};

// State of modules, launches and texture references. It has no lock of its own and is protected by
// the mutex in State.
struct KernelState {
    std::map<SimModule*, bool> modules;
    std::map<SimTexRef*, bool> ownTexrefs;  // made by cuTexRefCreate
    // The error of a faulting kernel. From then on launches and stream queries return it, until
    // cudasim_reset clears it.
    int sticky = 0;
    int notReady = 0;  // answers of 600 still due; -1 for ever
    bool strict = false;
    std::string infoLog;
    int infoReported = -1;  // -1: the text's length
    std::string errorLog;
    int errorReported = -1;
    // The options and values of the latest load that passed the argument checks, as the caller
    // passed them.
    std::vector<int> jitOptions;
    std::vector<unsigned long long> jitValues;
    std::vector<CudaSimLaunchRecord> launches;
};

// Like Sim, it is created at first use and left in place at process exit.
KernelState& Kernels()
{
    static KernelState* state = new KernelState;
    return *state;
}

// The caller must take the module out of the table first or never have put it there, since
// IsModule and FindTexRef rely on the table holding live pointers only.
void DeleteModule(SimModule* module)
{
    for (auto& [name, function] : module->functions)
        delete function;
    for (auto& [name, texref] : module->texrefs)
        delete texref;
    delete module;
}

// Frees the modules and the separately created texture references, then assigns a fresh state,
// which also clears the sticky error, the logs and the launch records.
void ResetKernels()
{
    KernelState& kernels = Kernels();
    for (auto& [module, unused] : kernels.modules)
        DeleteModule(module);
    for (auto& [texref, unused] : kernels.ownTexrefs)
        delete texref;
    kernels = KernelState{};
}

// The parameter tokens of one ".entry" list, as the host kernel table spells
// them; empty with a message for a type the kernels do not use.
bool ParseParams(const std::string& list, std::string& tokens, std::string& message)
{
    // \"(.param .u64 a, .param .u32 b)\" becomes \"p u \". Each token ends in a space, and the
    // kernel's signature must match the whole string, trailing space included.
    size_t at = 0;
    while ((at = list.find(".param", at)) != std::string::npos) {
        size_t end = list.find_first_of(",)", at);
        const std::string param = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // Steps over \".param\" so that the next search finds the following parameter and not this
        // one again.
        at += 6;
        if (param.find(".align 16 .b8") != std::string::npos && param.find("[16]") != std::string::npos)
            tokens += "v16 ";
        else if (param.find(".u64") != std::string::npos)
            tokens += "p ";
        else if (param.find(".u32") != std::string::npos)
            tokens += "u ";
        else if (param.find(".f32") != std::string::npos)
            tokens += "f ";
        else {
            message = "unsupported parameter: " + param;
            return false;
        }
    }
    return true;
}

// Reads the module text: target sm_30 or later, 64-bit addresses, the
// texture references and each entry with its parameter list, which must be
// the host kernel's.
CUresult ParseModule(const std::string& text, SimModule& module, std::string& message)
{
    // Fills the module while it reads. After an error some records may already be in it, and the
    // caller has to delete the module with them.
    const size_t target = text.find(".target sm_");
    // The offset 11 is the length of \".target sm_\", and atoi stops at the first character that
    // is not a digit. \"sm_30\" passes and \"sm_20\" does not.
    if (target == std::string::npos || std::atoi(text.c_str() + target + 11) < 30) {
        message = "ptxas fatal: the module does not target sm_30 or later";
        return 300;
    }
    if (text.find(".address_size 64") == std::string::npos) {
        message = "ptxas fatal: the module does not use 64-bit addresses";
        return 300;
    }
    // The name is the text between \".texref \" and the semicolon: \".texref GlobalTex0;\" is
    // stored as \"GlobalTex0\", the form in which a launch looks it up.
    size_t at = 0;
    while ((at = text.find(".texref ", at)) != std::string::npos) {
        at += 8;
        const size_t end = text.find(';', at);
        if (end == std::string::npos) {
            message = "ptxas fatal: unterminated texture reference";
            return 300;
        }
        module.texrefs[text.substr(at, end - at)] = new SimTexRef;
    }
    at = 0;
    while ((at = text.find(".entry ", at)) != std::string::npos) {
        at += 7;
        const size_t open = text.find('(', at);
        const size_t close = open == std::string::npos ? open : text.find(')', open);
        if (close == std::string::npos) {
            message = "ptxas fatal: unterminated entry";
            return 300;
        }
        std::string name = text.substr(at, open - at);
        // Removes blanks and line ends between the name and its opening parenthesis, which would
        // otherwise make the lookup fail.
        name.erase(name.find_last_not_of(" \t\n") + 1);
        std::string tokens;
        if (!ParseParams(text.substr(open, close - open + 1), tokens, message))
            return 300;
        // The instructions in the module text are never run. The name selects a host routine, and
        // only the parameter list is compared with it.
        const CudaSimKernel* kernel = FindCudaSimKernel(name);
        if (!kernel) {
            message = "ptxas fatal: no code for entry " + name;
            return 300;
        }
        // A mismatch must stop the load: the host routine reads its arguments through untyped
        // pointers, so a different order or type would be misread.
        if (kernel->signature != tokens) {
            message = "ptxas fatal: parameters of entry " + name + " are (" + tokens + "), expected (" +
                      kernel->signature + ")";
            return 300;
        }
        module.functions[name] = new SimFunction{&module, kernel};
        // Goes on behind the parameter list, which has been handled.
        at = close;
    }
    return CUDA_SUCCESS;
}

// Copies a JIT log into the caller's buffer and sets the reported size.
void WriteJitLog(const std::string& text, int reported, void* buffer, void*& sizeValue)
{
    // On entry the slot holds the buffer size as a number inside the pointer, and on return it
    // holds the size of the log.
    const size_t room = static_cast<size_t>(reinterpret_cast<uintptr_t>(sizeValue));
    if (buffer && room > 0) {
        // A log of 5 characters in a buffer of 16 is copied with a terminating zero and reports 5.
        // In a buffer of 4 it is cut to 4 characters without a terminator and reports 4.
        const size_t n = std::min(text.size(), room);
        std::memcpy(buffer, text.data(), n);
        if (n < room)
            static_cast<char*>(buffer)[n] = 0;
    }
    // A size set by the test wins over the real one, even when it exceeds the buffer.
    const size_t size = reported >= 0 ? static_cast<size_t>(reported) : std::min(text.size(), room);
    sizeValue = reinterpret_cast<void*>(static_cast<uintptr_t>(size));
}

bool IsModule(SimModule* module)
{
    return module && Kernels().modules.count(module);
}

// Accepts references made by cuTexRefCreate and those owned by a loaded module. Pointers are
// compared and not followed, so a stale handle yields null.
SimTexRef* FindTexRef(CUtexref handle)
{
    SimTexRef* texref = reinterpret_cast<SimTexRef*>(handle);
    if (!texref)
        return nullptr;
    KernelState& kernels = Kernels();
    if (kernels.ownTexrefs.count(texref))
        return texref;
    for (auto& [module, unused] : kernels.modules)
        for (auto& [name, owned] : module->texrefs)
            if (owned == texref)
                return texref;
    return nullptr;
}

// Describes a binding in the form the host kernels read. A missing or unbound reference, or an
// array that has been destroyed since, leaves an empty texture.
void FillTexture(State& sim, const SimTexRef* texref, CudaSimTexture& texture)
{
    texture = {};
    if (!texref || !texref->bound)
        return;
    if (texref->isArray) {
        if (!sim.arrays.count(texref->array))
            return;
        const Array* array = texref->array;
        texture = {true, array->bytes.data(), array->descriptor.Width, std::max<size_t>(array->descriptor.Height, 1),
                   array->rowBytes, static_cast<int>(FormatBytes(array->descriptor.Format) *
                                                     array->descriptor.NumChannels)};
        return;
    }
    // The last field is the size of one element in bytes. For plain memory the channel count
    // serves, because the calls that set a format accept only 8-bit channels.
    texture = {true, reinterpret_cast<const unsigned char*>(texref->address), texref->width,
               std::max<size_t>(texref->height, 1), texref->pitch, texref->channels};
}

// Shared by both generations. A row has to hold all its elements, so 640 elements of 4 channels
// need a pitch of at least 2560. The address itself is taken as given.
CUresult SetAddress2D(CUtexref handle, size_t width, size_t height, CUarray_format format, unsigned channels,
                      uintptr_t address, size_t pitch)
{
    SimTexRef* texref = FindTexRef(handle);
    if (!texref)
        return CUDA_ERROR_INVALID_HANDLE;
    if (format != CU_AD_FORMAT_UNSIGNED_INT8 || channels == 0 || channels > 4 || width == 0 || height == 0 ||
        pitch < width * channels)
        return CUDA_ERROR_INVALID_VALUE;
    *texref = {};
    texref->bound = true;
    texref->address = address;
    texref->width = width;
    texref->height = height;
    texref->pitch = pitch;
    texref->channels = static_cast<int>(channels);
    texref->format = format;
    return CUDA_SUCCESS;
}

}  // namespace

SIM_EXPORT CUresult cuModuleLoadDataEx(CUmodule* out, const void* image, unsigned int count, CUjit_option* options,
                                       void** values)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuModuleLoadDataEx");
    KernelState& kernels = Kernels();
    Context* context = Current();
    if (!context)
        return CUDA_ERROR_INVALID_CONTEXT;
    if (!out || !image || (count > 0 && (!options || !values)))
        return CUDA_ERROR_INVALID_VALUE;
    // Recorded before the text is parsed, so a test can inspect the options of a failed load too.
    // The values have to be copied now, because writing the logs replaces the size entries.
    kernels.jitOptions.assign(options, options + count);
    kernels.jitValues.clear();
    for (unsigned i = 0; i < count; ++i)
        kernels.jitValues.push_back(reinterpret_cast<uintptr_t>(values[i]));
    auto* module = new SimModule;
    module->context = context;
    std::string message;
    // The image is read as zero-terminated text.
    CUresult result = ParseModule(static_cast<const char*>(image), *module, message);
    // Logs: a failure's message unless the test set one; the set info text.
    const std::string errorText = result != CUDA_SUCCESS && kernels.errorLog.empty() ? message : kernels.errorLog;
    void* infoBuffer = nullptr;
    void* errorBuffer = nullptr;
    int infoSize = -1;
    int errorSize = -1;
    // The size options are remembered by index, because the result goes back into the caller's
    // values array. Buffers and sizes may come in any order; a buffer without its size option is
    // not written.
    for (unsigned i = 0; i < count; ++i) {
        if (options[i] == 3)
            infoBuffer = values[i];
        else if (options[i] == 4)
            infoSize = static_cast<int>(i);
        else if (options[i] == 5)
            errorBuffer = values[i];
        else if (options[i] == 6)
            errorSize = static_cast<int>(i);
    }
    // The logs are written before the result is examined, since the error text matters most when
    // the load fails.
    if (infoSize >= 0)
        WriteJitLog(kernels.infoLog, kernels.infoReported, infoBuffer, values[infoSize]);
    if (errorSize >= 0)
        WriteJitLog(errorText, kernels.errorReported, errorBuffer, values[errorSize]);
    if (result != CUDA_SUCCESS) {
        DeleteModule(module);
        return result;
    }
    // Only a module that parsed completely enters the table and can be found by handle.
    kernels.modules[module] = true;
    *out = reinterpret_cast<CUmodule>(module);
    return CUDA_SUCCESS;
}

// Function and texture handles from the module become invalid together with it. No current context
// is needed.
SIM_EXPORT CUresult cuModuleUnload(CUmodule handle)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuModuleUnload");
    SimModule* module = reinterpret_cast<SimModule*>(handle);
    if (!IsModule(module))
        return CUDA_ERROR_INVALID_HANDLE;
    Kernels().modules.erase(module);
    DeleteModule(module);
    return CUDA_SUCCESS;
}

// Returns the record owned by the module, so asking twice for a name gives the same handle and
// there is nothing to release.
SIM_EXPORT CUresult cuModuleGetFunction(CUfunction* out, CUmodule handle, const char* name)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuModuleGetFunction");
    SimModule* module = reinterpret_cast<SimModule*>(handle);
    if (!out || !name)
        return CUDA_ERROR_INVALID_VALUE;
    if (!IsModule(module))
        return CUDA_ERROR_INVALID_HANDLE;
    auto found = module->functions.find(name);
    if (found == module->functions.end())
        return CUDA_ERROR_NOT_FOUND;
    *out = reinterpret_cast<CUfunction>(found->second);
    return CUDA_SUCCESS;
}

SIM_EXPORT CUresult cuModuleGetTexRef(CUtexref* out, CUmodule handle, const char* name)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuModuleGetTexRef");
    SimModule* module = reinterpret_cast<SimModule*>(handle);
    if (!out || !name)
        return CUDA_ERROR_INVALID_VALUE;
    if (!IsModule(module))
        return CUDA_ERROR_INVALID_HANDLE;
    auto found = module->texrefs.find(name);
    if (found == module->texrefs.end())
        return CUDA_ERROR_NOT_FOUND;
    *out = reinterpret_cast<CUtexref>(found->second);
    return CUDA_SUCCESS;
}

// Runs the host kernel over the whole grid at once, rows spread over a few
// threads; the launch is complete when the call returns.
SIM_EXPORT CUresult cuLaunchKernel(CUfunction handle, unsigned gridX, unsigned gridY, unsigned gridZ, unsigned blockX,
                                   unsigned blockY, unsigned blockZ, unsigned sharedBytes, CUstream stream,
                                   void** params, void** extra)
{
    // The mutex stays locked until all rows are done, so calls from other threads wait for the
    // launch. Kernel code must not call an exported function: its thread would wait for the lock
    // while this one waits for the thread.
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuLaunchKernel");
    KernelState& kernels = Kernels();
    if (kernels.sticky)
        return kernels.sticky;
    SimFunction* function = nullptr;
    // Finds the handle by comparing it with each function of each loaded module, so a handle from
    // an unloaded module is refused without being read.
    for (auto& [module, unused] : kernels.modules)
        for (auto& [name, candidate] : module->functions)
            if (reinterpret_cast<CUfunction>(candidate) == handle)
                function = candidate;
    if (!function)
        return CUDA_ERROR_INVALID_HANDLE;
    Context* context = Current();
    // A module belongs to the context in which it was loaded and can be launched only there.
    if (!context || context != function->module->context)
        return CUDA_ERROR_INVALID_CONTEXT;
    const unsigned long long threads = static_cast<unsigned long long>(blockX) * blockY * blockZ;
    // Accepts flat grids with 1 to 1024 threads per block, arguments through params only, and no
    // stream.
    if (threads == 0 || threads > 1024 || gridX == 0 || gridY == 0 || gridZ != 1 || blockZ != 1 || extra ||
        stream || !params)
        return CUDA_ERROR_INVALID_VALUE;
    // Recorded after all the checks, so refused launches do not appear in the count. snprintf
    // shortens a name that does not fit.
    CudaSimLaunchRecord record{};
    std::snprintf(record.name, sizeof(record.name), "%s", function->kernel->name);
    record.grid[0] = static_cast<int>(gridX);
    record.grid[1] = static_cast<int>(gridY);
    record.block[0] = static_cast<int>(blockX);
    record.block[1] = static_cast<int>(blockY);
    record.sharedBytes = static_cast<int>(sharedBytes);
    kernels.launches.push_back(record);

    CudaSimLaunchEnv env;
    env.strict = kernels.strict;
    // In strict mode the kernels receive the list of valid memory: half-open ranges from live
    // allocations without their guards, registered host memory and arrays, whatever context they
    // belong to.
    if (env.strict) {
        for (const auto& [start, allocation] : sim.allocations)
            env.ranges.emplace_back(start, start + allocation.size);
        for (const auto& [start, registration] : sim.registrations)
            env.ranges.emplace_back(start, start + registration.size);
        for (const auto& [array, unused] : sim.arrays) {
            const uintptr_t start = reinterpret_cast<uintptr_t>(array->bytes.data());
            env.ranges.emplace_back(start, start + array->bytes.size());
        }
        // The three sources were appended one after another; sorting brings them into a single
        // order by start address.
        std::sort(env.ranges.begin(), env.ranges.end());
    }
    // The three texture slots are bound by name, \"GlobalTex0\" to \"GlobalTex2\". A module that
    // does not declare one gets an empty texture in that slot.
    for (int slot = 0; slot < 3; ++slot) {
        auto found = function->module->texrefs.find("GlobalTex" + std::to_string(slot));
        FillTexture(sim, found == function->module->texrefs.end() ? nullptr : found->second, env.textures[slot]);
    }
    // Blocks are flattened into one picture of threads: a grid of 40 by 30 with blocks of 16 by 16
    // gives 640 columns and 480 rows.
    const long long rows = static_cast<long long>(gridY) * blockY;
    const long long columns = static_cast<long long>(gridX) * blockX;
    // hardware_concurrency may return 0, which becomes one worker; the upper limit is eight. There
    // are never more workers than rows, so each has something to do.
    const long long cores = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    const int workers = static_cast<int>(std::min<long long>(cores, rows));
    // Rows are dealt out in turn: of four workers, number 1 runs rows 1, 5, 9 and so on. The
    // lambda refers to locals of this call, which is one reason the threads must be joined before
    // it returns.
    auto runRows = [&](int worker) {
        for (long long y = worker; y < rows; y += workers)
            function->kernel->runRow(static_cast<int>(y), static_cast<int>(columns), env, params);
    };
    std::vector<std::thread> pool;
    for (int worker = 1; worker < workers; ++worker)
        pool.emplace_back(runRows, worker);
    // The calling thread does the share of worker 0, so a single worker needs no extra thread.
    runRows(0);
    for (std::thread& thread : pool)
        thread.join();
    // A kernel fault does not fail this launch. As with asynchronous hardware, the error appears
    // at the next launch or stream query.
    if (env.fault.load())
        kernels.sticky = env.fault.load();
    return CUDA_SUCCESS;
}

// Which stream is asked about makes no difference. A sticky error comes first, then the pending
// answers: with notReady at 2, two queries return 600 and the third succeeds; a negative value is
// not counted down.
SIM_EXPORT CUresult cuStreamQuery(CUstream)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuStreamQuery");
    KernelState& kernels = Kernels();
    if (!Current())
        return CUDA_ERROR_INVALID_CONTEXT;
    if (kernels.sticky)
        return kernels.sticky;
    if (kernels.notReady != 0) {
        if (kernels.notReady > 0)
            --kernels.notReady;
        return 600;
    }
    return CUDA_SUCCESS;
}

// Needs no current context. The reference starts unbound and belongs to the caller until
// cuTexRefDestroy.
SIM_EXPORT CUresult cuTexRefCreate(CUtexref* out)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuTexRefCreate");
    if (!out)
        return CUDA_ERROR_INVALID_VALUE;
    auto* texref = new SimTexRef;
    Kernels().ownTexrefs[texref] = true;
    *out = reinterpret_cast<CUtexref>(texref);
    return CUDA_SUCCESS;
}

SIM_EXPORT CUresult cuTexRefDestroy(CUtexref handle)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuTexRefDestroy");
    SimTexRef* texref = reinterpret_cast<SimTexRef*>(handle);
    // Only references from cuTexRefCreate are in this table, so one that belongs to a module is
    // refused and stays with its module.
    if (!Kernels().ownTexrefs.erase(texref))
        return CUDA_ERROR_INVALID_HANDLE;
    delete texref;
    return CUDA_SUCCESS;
}

// The flags argument is ignored, since the element size and extent are read from the array when a
// kernel is launched.
SIM_EXPORT CUresult cuTexRefSetArray(CUtexref handle, CUarray array, unsigned int)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuTexRefSetArray");
    SimTexRef* texref = FindTexRef(handle);
    if (!texref)
        return CUDA_ERROR_INVALID_HANDLE;
    Array* found = reinterpret_cast<Array*>(array);
    if (!sim.arrays.count(found))
        return CUDA_ERROR_INVALID_VALUE;
    *texref = {};
    texref->bound = true;
    texref->isArray = true;
    texref->array = found;
    return CUDA_SUCCESS;
}

#if !CUDASIM_V2_ONLY
SIM_EXPORT CUresult cuTexRefSetAddress2D(CUtexref handle, const CUDA_ARRAY_DESCRIPTOR_v1* descriptor,
                                         CUdeviceptr_v1 address, unsigned int pitch)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuTexRefSetAddress2D");
    if (!descriptor)
        return CUDA_ERROR_INVALID_VALUE;
    return SetAddress2D(handle, descriptor->Width, descriptor->Height, descriptor->Format, descriptor->NumChannels,
                        address, pitch);
}

SIM_EXPORT CUresult cuTexRefSetAddress(unsigned int* offset, CUtexref handle, CUdeviceptr_v1 address,
                                       unsigned int bytes)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuTexRefSetAddress");
    SimTexRef* texref = FindTexRef(handle);
    if (!texref)
        return CUDA_ERROR_INVALID_HANDLE;
    // Every address is accepted as it is, so there is no alignment offset for the kernel to add.
    if (offset)
        *offset = 0;
    *texref = {};
    texref->bound = true;
    texref->address = address;
    // Bound as one row of single bytes at first; cuTexRefSetFormat later turns the byte count into
    // an element count.
    texref->width = bytes;
    texref->height = 1;
    texref->pitch = bytes;
    texref->channels = 1;
    return CUDA_SUCCESS;
}
#endif

#if !CUDASIM_PLAIN_ONLY
SIM_EXPORT CUresult cuTexRefSetAddress2D_v2(CUtexref handle, const CUDA_ARRAY_DESCRIPTOR* descriptor,
                                            CUdeviceptr address, size_t pitch)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuTexRefSetAddress2D_v2");
    if (!descriptor)
        return CUDA_ERROR_INVALID_VALUE;
    // The size and pitch checks are those of the legacy form; only the field widths differ.
    return SetAddress2D(handle, descriptor->Width, descriptor->Height, descriptor->Format, descriptor->NumChannels,
                        static_cast<uintptr_t>(address), pitch);
}

SIM_EXPORT CUresult cuTexRefSetAddress_v2(size_t* offset, CUtexref handle, CUdeviceptr address, size_t bytes)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuTexRefSetAddress_v2");
    SimTexRef* texref = FindTexRef(handle);
    if (!texref)
        return CUDA_ERROR_INVALID_HANDLE;
    if (offset)
        *offset = 0;
    *texref = {};
    // As in the legacy call, the range starts as one row of bytes, here with a 64-bit address and
    // length.
    texref->bound = true;
    texref->address = static_cast<uintptr_t>(address);
    texref->width = bytes;
    texref->height = 1;
    texref->pitch = bytes;
    texref->channels = 1;
    return CUDA_SUCCESS;
}
#endif

SIM_EXPORT CUresult cuTexRefSetFormat(CUtexref handle, CUarray_format format, int components)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuTexRefSetFormat");
    SimTexRef* texref = FindTexRef(handle);
    if (!texref)
        return CUDA_ERROR_INVALID_HANDLE;
    if (format != CU_AD_FORMAT_UNSIGNED_INT8 || components < 1 || components > 4)
        return CUDA_ERROR_INVALID_VALUE;
    texref->format = format;
    texref->channels = components;
    // For plain memory the width is counted again in elements: 4096 bytes with 4 components make
    // 1024 elements. It is derived from the pitch and not from the old width, so a repeated call
    // does not shrink it further. Arrays keep the width of their descriptor.
    if (!texref->isArray && texref->channels > 0) {
        texref->width = texref->pitch / static_cast<size_t>(components);
    }
    return CUDA_SUCCESS;
}

SIM_EXPORT CUresult cuTexRefSetFilterMode(CUtexref handle, int mode)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuTexRefSetFilterMode");
    SimTexRef* texref = FindTexRef(handle);
    if (!texref)
        return CUDA_ERROR_INVALID_HANDLE;
    texref->filterMode = mode;
    return CUDA_SUCCESS;
}

SIM_EXPORT CUresult cuTexRefSetFlags(CUtexref handle, unsigned int flags)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuTexRefSetFlags");
    SimTexRef* texref = FindTexRef(handle);
    if (!texref)
        return CUDA_ERROR_INVALID_HANDLE;
    texref->flags = flags;
    return CUDA_SUCCESS;
}

namespace {

// Both ranges must lie in allocations or registered host memory. memmove is used because they may
// overlap within one block. The wrappers handle the injected failure before they call this.
CUresult CopyDtoD(uintptr_t destination, uintptr_t source, size_t bytes)
{
    State& sim = Sim();
    Context* context = Current();
    if (!context)
        return CUDA_ERROR_INVALID_CONTEXT;
    if (bytes == 0)
        return CUDA_SUCCESS;
    if (!IsDeviceRange(sim, source, bytes, context) || !IsDeviceRange(sim, destination, bytes, context))
        return CUDA_ERROR_INVALID_VALUE;
    std::memmove(reinterpret_cast<void*>(destination), reinterpret_cast<const void*>(source), bytes);
    sim.counters.copiedBytes += static_cast<long>(bytes);
    return CUDA_SUCCESS;
}

}  // namespace

#if !CUDASIM_V2_ONLY
SIM_EXPORT CUresult cuMemcpyDtoD(CUdeviceptr_v1 destination, CUdeviceptr_v1 source, unsigned int bytes)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuMemcpyDtoD");
    // Uses the same countdown as the 2-D copies, so a test counts both kinds of copy together.
    if (sim.failCopy > 0 && --sim.failCopy == 0)
        return CUDA_ERROR_INVALID_VALUE;
    return CopyDtoD(destination, source, bytes);
}
#endif

#if !CUDASIM_PLAIN_ONLY
SIM_EXPORT CUresult cuMemcpyDtoD_v2(CUdeviceptr destination, CUdeviceptr source, size_t bytes)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Count(sim, "cuMemcpyDtoD_v2");
    if (sim.failCopy > 0 && --sim.failCopy == 0)
        return CUDA_ERROR_INVALID_VALUE;
    return CopyDtoD(static_cast<uintptr_t>(destination), static_cast<uintptr_t>(source), bytes);
}
#endif

// ---- Entry points without behaviour ----

#define SIM_STUB(name)                            \
    SIM_EXPORT CUresult name(...)                 \
    {                                             \
        State& sim = Sim();                       \
        Guard lock(sim.mutex);                    \
        Count(sim, #name);                        \
        return CUDA_ERROR_UNKNOWN;                \
    }

#if CUDASIM_V2_ONLY
// These two macros decide which names of a stub exist. A V2-only build drops the plain name, a
// plain-only build drops the \"_v2\" one, and other builds export both, so that looking up a
// symbol finds exactly what that driver generation would offer.
#define SIM_STUB_PLAIN_OF_V2(name)
#else
#define SIM_STUB_PLAIN_OF_V2(name) SIM_STUB(name)
#endif
#if CUDASIM_PLAIN_ONLY
#define SIM_STUB_V2(name) SIM_STUB_PLAIN_OF_V2(name)
#else
#define SIM_STUB_V2(name) SIM_STUB_PLAIN_OF_V2(name) SIM_STUB(name##_v2)
#endif

// The stubs accept any arguments and touch none of them. Calls are counted under the exported
// name, so cudasim_call_count shows whether a program reached one.
SIM_STUB(cuDeviceGetProperties)
SIM_STUB(cuDeviceGetAttribute)
SIM_STUB(cuCtxAttach)
SIM_STUB(cuCtxDetach)
SIM_STUB(cuCtxSetCurrent)
SIM_STUB(cuModuleLoad)
SIM_STUB(cuModuleLoadData)
SIM_STUB(cuModuleLoadFatBinary)
SIM_STUB_V2(cuModuleGetGlobal)
SIM_STUB(cuModuleGetSurfRef)
SIM_STUB_V2(cuMemGetInfo)
SIM_STUB_V2(cuMemGetAddressRange)
SIM_STUB_V2(cuMemAllocHost)
SIM_STUB(cuMemFreeHost)
SIM_STUB(cuMemHostAlloc)
SIM_STUB_V2(cuMemcpyHtoD)
SIM_STUB_V2(cuMemcpyDtoH)
SIM_STUB_V2(cuMemcpyDtoA)
SIM_STUB_V2(cuMemcpyAtoD)
SIM_STUB_V2(cuMemcpyHtoA)
SIM_STUB_V2(cuMemcpyAtoH)
SIM_STUB_V2(cuMemcpyAtoA)
SIM_STUB_V2(cuMemcpy2DUnaligned)
SIM_STUB_V2(cuMemcpy3D)
SIM_STUB_V2(cuMemcpyHtoDAsync)
SIM_STUB_V2(cuMemcpyDtoHAsync)
SIM_STUB(cuMemcpyDtoDAsync)
SIM_STUB_V2(cuMemcpyHtoAAsync)
SIM_STUB_V2(cuMemcpyAtoHAsync)
SIM_STUB_V2(cuMemcpy2DAsync)
SIM_STUB_V2(cuMemcpy3DAsync)
SIM_STUB(cuMemcpy)
SIM_STUB(cuMemcpyPeer)
SIM_STUB_V2(cuMemsetD8)
SIM_STUB_V2(cuMemsetD16)
SIM_STUB_V2(cuMemsetD32)
SIM_STUB_V2(cuMemsetD2D8)
SIM_STUB_V2(cuMemsetD2D16)
SIM_STUB_V2(cuMemsetD2D32)
SIM_STUB(cuFuncSetBlockShape)
SIM_STUB(cuFuncSetSharedSize)
SIM_STUB(cuFuncGetAttribute)
SIM_STUB(cuFuncSetCacheConfig)
SIM_STUB_V2(cuArray3DCreate)
SIM_STUB_V2(cuArray3DGetDescriptor)
SIM_STUB(cuTexRefSetAddressMode)
SIM_STUB_V2(cuTexRefGetAddress)
SIM_STUB(cuTexRefGetArray)
SIM_STUB(cuTexRefGetAddressMode)
SIM_STUB(cuTexRefGetFilterMode)
SIM_STUB(cuTexRefGetFormat)
SIM_STUB(cuTexRefGetFlags)
SIM_STUB(cuSurfRefSetArray)
SIM_STUB(cuSurfRefGetArray)
SIM_STUB(cuParamSetSize)
SIM_STUB(cuParamSeti)
SIM_STUB(cuParamSetf)
SIM_STUB(cuParamSetv)
SIM_STUB(cuParamSetTexRef)
SIM_STUB(cuLaunch)
SIM_STUB(cuLaunchGrid)
SIM_STUB(cuLaunchGridAsync)
SIM_STUB(cuEventCreate)
SIM_STUB(cuEventRecord)
SIM_STUB(cuEventQuery)
SIM_STUB(cuEventSynchronize)
SIM_STUB(cuEventDestroy)
SIM_STUB(cuEventElapsedTime)
SIM_STUB(cuStreamCreate)
SIM_STUB(cuStreamSynchronize)
SIM_STUB(cuStreamDestroy)
SIM_STUB(cuGraphicsUnregisterResource)
SIM_STUB(cuGraphicsSubResourceGetMappedArray)
SIM_STUB_V2(cuGraphicsResourceGetMappedPointer)
SIM_STUB(cuGraphicsResourceSetMapFlags)
SIM_STUB(cuGraphicsMapResources)
SIM_STUB(cuGraphicsUnmapResources)
SIM_STUB(cuGetExportTable)
SIM_STUB(cuCtxSetLimit)
SIM_STUB(cuCtxGetLimit)
SIM_STUB(cuMemHostGetFlags)
SIM_STUB(cuGLCtxCreate)
SIM_STUB(cuGraphicsGLRegisterBuffer)
SIM_STUB(cuGraphicsGLRegisterImage)

// ---- Test controls ----

SIM_EXPORT void cudasim_default_config(CudaSimConfig* config)
{
    // Works on the caller's structure and takes no lock. A test can change single fields in it and
    // pass it to cudasim_configure.
    FillDefaults(*config);
}

// Replaces the whole configuration. Contexts, allocations and the initialised state stay as they
// are.
SIM_EXPORT void cudasim_configure(const CudaSimConfig* config)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    sim.config = *config;
    // A count of 12 becomes 8 and a negative one 0, which bounds the device numbers that
    // IsValidDevice accepts.
    sim.config.deviceCount = std::clamp(sim.config.deviceCount, 0, 8);
}

// Brings the driver back to its first state, including a fresh reading of the environment. Context
// records are only marked dead, so handles from before the reset are still refused properly.
SIM_EXPORT void cudasim_reset()
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    for (Context* context : sim.contexts) {
        if (context->alive)
            FreeContextResources(sim, context);
        context->alive = false;
    }
    for (auto& [array, unused] : sim.arrays)
        delete array;
    sim.arrays.clear();
    sim.registrations.clear();
    sim.calls.clear();
    // Must follow the release of the contexts, which changes the counters as it goes.
    sim.counters = {};
    sim.failAllocation = 0;
    sim.failRegistration = 0;
    sim.failName = false;
    sim.failCopy = 0;
    ResetKernels();
    sim.initialized = false;
    FillDefaults(sim.config);
    // Reaches only the calling thread's stack. Entries on other threads point to dead contexts, so
    // those threads have no current context either.
    tStack.clear();
}

SIM_EXPORT void cudasim_get_counters(CudaSimCounters* counters)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    *counters = sim.counters;
}

// 1 fails the next allocation, 2 the one after it, and 0 cancels a pending failure.
SIM_EXPORT void cudasim_fail_allocation(int n)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    sim.failAllocation = n;
}

// Counts registrations that pass their checks; refused ones do not use up a step.
SIM_EXPORT void cudasim_fail_registration(int n)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    sim.failRegistration = n;
}

SIM_EXPORT void cudasim_fail_device_name(int on)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    sim.failName = on != 0;
}

// The name has to be the exported symbol with any \"_v2\" suffix. A name never called gives 0, and
// cudasim_reset starts the counts again.
SIM_EXPORT int cudasim_call_count(const char* name)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    auto found = sim.calls.find(name);
    return found == sim.calls.end() ? 0 : found->second;
}

// Accepts any address inside an allocation or registered range, with the end excluded, and returns
// -1 for all others. Guard bytes belong to no device.
SIM_EXPORT int cudasim_owner_device(unsigned long long address)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    for (const auto& [start, allocation] : sim.allocations)
        if (address >= start && address < start + allocation.size)
            return allocation.context->device;
    for (const auto& [start, registration] : sim.registrations)
        if (address >= start && address < start + registration.size)
            return registration.context->device;
    return -1;
}

// Unlike cudasim_owner_device it needs the exact start address and gives 0 for anything else. The
// size is the requested one without guards; for a pitched block it includes the row padding.
SIM_EXPORT unsigned long long cudasim_allocation_size(unsigned long long address)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    auto found = sim.allocations.find(static_cast<uintptr_t>(address));
    return found == sim.allocations.end() ? 0 : found->second.size;
}

// One countdown for 2-D copies and device-to-device copies alike.
SIM_EXPORT void cudasim_fail_copy(int n)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    sim.failCopy = n;
}

// Read at the start of each launch, so it affects later launches only.
SIM_EXPORT void cudasim_set_strict(int on)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Kernels().strict = on != 0;
}

// The number of stream queries that will answer 600, or -1 for no end; 0 makes queries succeed at
// once.
SIM_EXPORT void cudasim_set_not_ready(int n)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    Kernels().notReady = n;
}

// Reading the error does not clear it.
SIM_EXPORT int cudasim_sticky_error()
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    return Kernels().sticky;
}

// A null text counts as empty. With an empty error text a failed load reports the parser's own
// message, and a reported size of -1 means the size actually copied.
SIM_EXPORT void cudasim_set_jit_logs(const char* info, int infoReported, const char* error, int errorReported)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    KernelState& kernels = Kernels();
    kernels.infoLog = info ? info : "";
    kernels.infoReported = infoReported;
    kernels.errorLog = error ? error : "";
    kernels.errorReported = errorReported;
}

// Copies at most room entries but returns the full number, so a call with room 0 tells how large
// the arrays must be.
SIM_EXPORT int cudasim_jit_options(int* options, unsigned long long* values, int room)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    KernelState& kernels = Kernels();
    const int count = static_cast<int>(kernels.jitOptions.size());
    for (int i = 0; i < count && i < room; ++i) {
        options[i] = kernels.jitOptions[i];
        values[i] = kernels.jitValues[i];
    }
    return count;
}

SIM_EXPORT int cudasim_launch_count()
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    return static_cast<int>(Kernels().launches.size());
}

// Index 0 is the oldest launch since the last reset. Returns 1 when the record was copied, and 0
// for an index out of range or a null record.
SIM_EXPORT int cudasim_launch_record(int index, CudaSimLaunchRecord* record)
{
    State& sim = Sim();
    Guard lock(sim.mutex);
    const auto& launches = Kernels().launches;
    if (index < 0 || index >= static_cast<int>(launches.size()) || !record)
        return 0;
    *record = launches[static_cast<size_t>(index)];
    return 1;
}
