/*
 * Turns CUDA driver result numbers into readable text and into AFResult codes. A constant table
 * pairs numbers with text; CudaResultName searches it, and CudaResultNameText wraps that search
 * for callers that need a non-null string. The conversion to AFResult does not consult the table,
 * so a driver code without a name still travels as a distinct failure. CudaResults785 takes such
 * an AFResult apart again and looks up its low 16 bits here.
 */
#include "portable-core/frames/cuda/CudaResultName.h"

namespace {

// code is the driver's own number, before CudaResultToAFResult adds its high bits; text points to
// a string literal, so it stays valid for the life of the process and must not be freed.
struct NamedCode {
    unsigned int code;
    const char* text;
};

// Rows stand in ascending order, but the linear search does not depend on it. It stops at the
// first match, so a repeated number would hide the later row.
constexpr NamedCode kNames[] = {
    {0, "CUDA_SUCCESS (API call returned with no errors)"},
    {1, "CUDA_ERROR_INVALID_VALUE (one or more parameters passed to the API call is not within an acceptable range)"},
    {2, "CUDA_ERROR_OUT_OF_MEMORY (API call failed because it was unable to allocate enough memory)"},
    {3, "CUDA_ERROR_NOT_INITIALIZED (CUDA driver has not been initialized or initialization has failed)"},
    {4, "CUDA_ERROR_DEINITIALIZED (CUDA driver is in the process of shutting down)"},
    {5, "CUDA_ERROR_PROFILER_DISABLED (profiler is disabled for this run)"},
    {6, "CUDA_ERROR_PROFILER_NOT_INITIALIZED (profiler has not been initialized)"},
    {7, "CUDA_ERROR_PROFILER_ALREADY_STARTED (profiler has already been started)"},
    {8, "CUDA_ERROR_PROFILER_ALREADY_STOPPED (profiler has already been stopped)"},
    {100, "CUDA_ERROR_NO_DEVICE (no CUDA-capable devices were detected by the installed CUDA driver)"},
    {101, "CUDA_ERROR_INVALID_DEVICE (device ordinal does not correspond to a valid CUDA device)"},
    {200, "CUDA_ERROR_INVALID_IMAGE (device kernel image is invalid)"},
    {201, "CUDA_ERROR_INVALID_CONTEXT (no context is bound to the calling thread, or the context is invalid)"},
    {202, "CUDA_ERROR_CONTEXT_ALREADY_CURRENT (the context being supplied is already current)"},
    {205, "CUDA_ERROR_MAP_FAILED (a map or register operation has failed)"},
    {206, "CUDA_ERROR_UNMAP_FAILED (an unmap or unregister operation has failed)"},
    {207, "CUDA_ERROR_ARRAY_IS_MAPPED (the specified array is currently mapped and cannot be destroyed)"},
    {208, "CUDA_ERROR_ALREADY_MAPPED (the resource is already mapped)"},
    {209, "CUDA_ERROR_NO_BINARY_FOR_GPU (there is no kernel image suitable for the device)"},
    {210, "CUDA_ERROR_ALREADY_ACQUIRED (a resource has already been acquired)"},
    {211, "CUDA_ERROR_NOT_MAPPED (a resource is not mapped)"},
    {212, "CUDA_ERROR_NOT_MAPPED_AS_ARRAY (a mapped resource is not available for access as an array)"},
    {213, "CUDA_ERROR_NOT_MAPPED_AS_POINTER (a mapped resource is not available for access as a pointer)"},
    {214, "CUDA_ERROR_ECC_UNCORRECTABLE (an uncorrectable ECC error was detected during execution)"},
    {215, "CUDA_ERROR_UNSUPPORTED_LIMIT (the limit passed to the API call is not supported by the device)"},
    {216, "CUDA_ERROR_CONTEXT_ALREADY_IN_USE (the context is already bound to a thread)"},
    {300, "CUDA_ERROR_INVALID_SOURCE (the device kernel source is invalid)"},
    {301, "CUDA_ERROR_FILE_NOT_FOUND (the file specified was not found)"},
    {302, "CUDA_ERROR_SHARED_OBJECT_SYMBOL_NOT_FOUND (a link to a shared object failed to resolve)"},
    {303, "CUDA_ERROR_SHARED_OBJECT_INIT_FAILED (initialization of a shared object failed)"},
    {304, "CUDA_ERROR_OPERATING_SYSTEM (an operating system call failed)"},
    {400, "CUDA_ERROR_INVALID_HANDLE (a resource handle passed to the API call was not valid)"},
    {500, "CUDA_ERROR_NOT_FOUND (a named symbol was not found)"},
    {600, "CUDA_ERROR_NOT_READY (asynchronous operations issued previously have not completed yet)"},
    {700, "CUDA_ERROR_LAUNCH_FAILED (an exception occurred on the device while executing a kernel)"},
    {701, "CUDA_ERROR_LAUNCH_OUT_OF_RESOURCES (a launch did not occur because it did not have appropriate resources)"},
    {702, "CUDA_ERROR_LAUNCH_TIMEOUT (the device kernel took too long to execute)"},
    {703, "CUDA_ERROR_LAUNCH_INCOMPATIBLE_TEXTURING (a kernel launch uses an incompatible texturing mode)"},
    {704, "CUDA_ERROR_PEER_ACCESS_ALREADY_ENABLED (peer access is already enabled)"},
    {705, "CUDA_ERROR_PEER_ACCESS_NOT_ENABLED (peer access has not been enabled)"},
    {706, "CUDA_ERROR_PEER_MEMORY_ALREADY_REGISTERED (the memory range is already registered for peer access)"},
    {707, "CUDA_ERROR_PEER_MEMORY_NOT_REGISTERED (the memory range is not registered for peer access)"},
    {708, "CUDA_ERROR_PRIMARY_CONTEXT_ACTIVE (the primary context for the device has already been initialized)"},
    {709, "CUDA_ERROR_CONTEXT_IS_DESTROYED (the context current to the calling thread has been destroyed)"},
    {999, "CUDA_ERROR_UNKNOWN (an unknown internal error has occurred)"},
};

// Stops the build when a row is added or dropped without updating the count, which the header's
// comment also gives as 45.
static_assert(sizeof kNames / sizeof kNames[0] == 45);

}  // namespace

const char* CudaResultName(unsigned int code)
{
    for (const NamedCode& named : kNames)
        if (named.code == code)
            return named.text;
    // Numbers missing from the table, such as 203 between 202 and 205, run through the whole loop
    // and end here.
    return nullptr;
}

const char* CudaResultNameText(unsigned int code)
{
    const char* name = CudaResultName(code);
    // The fixed text keeps a null out of string formatting. It does not contain the number, so a
    // log line that needs it must print the code as well.
    return name ? name : "<unknown>";
}

AFResult CudaResultToAFResult(unsigned int code)
{
    // 0 must stay 0 because callers test for success by comparing with zero. Driver code 2 becomes
    // 0x8BF40002, and 999 (0x3E7) becomes 0x8BF403E7. The OR keeps the driver code recoverable
    // while it fits in the low 16 bits, as the codes in the table do.
    return code == 0 ? 0 : static_cast<AFResult>(code | 0x8BF40000u);
}
