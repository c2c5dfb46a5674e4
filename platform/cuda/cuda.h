/*
 * Lets the program call a CUDA driver it does not link against: each entry point is looked up by
 * name and cast to the matching function type here. The unsuffixed function types describe the
 * newer generation, so PFN_cuMemAlloc fits the symbol "cuMemAlloc_v2", while PFN_cuMemAlloc_v1
 * fits the symbol "cuMemAlloc". Structures and device pointers must come from the same generation
 * as the function they are passed to, because the driver reads them by binary layout.
 */
#pragma once

#include <cstddef>
#include <cstdint>

// The CUDA driver interface as this program calls it: handles, result codes,
// the structures in both generations (the legacy one with 32-bit sizes and
// device pointers, the "_v2" one with pointer-size fields), and the
// function types of the entry points the program looks up at run time.

extern "C" {

// A plain int rather than an enumeration, so a driver may return codes that are not listed below.
typedef int CUresult;
typedef int CUdevice;
// The handle types point to structures that are never defined: they cannot be dereferenced here,
// and the compiler refuses to mix, say, a module with a context.
typedef struct CUctx_st* CUcontext;
typedef struct CUmod_st* CUmodule;
typedef struct CUfunc_st* CUfunction;
typedef struct CUarray_st* CUarray;
typedef struct CUtexref_st* CUtexref;
typedef struct CUstream_st* CUstream;
typedef struct CUgraphicsResource_st* CUgraphicsResource;

// Device addresses: 64-bit in the "_v2" generation, 32-bit in the legacy one.
typedef unsigned long long CUdeviceptr;
// Can hold only addresses below 4 GiB; a wider address would lose its upper half.
typedef unsigned int CUdeviceptr_v1;

// Anything but zero means that the call did not succeed. CUDA_ERROR_NOT_READY is a status more
// than a failure: a stream query gives it while work is still running.
enum : CUresult {
    CUDA_SUCCESS = 0,
    CUDA_ERROR_INVALID_VALUE = 1,
    CUDA_ERROR_OUT_OF_MEMORY = 2,
    CUDA_ERROR_NOT_INITIALIZED = 3,
    CUDA_ERROR_NO_DEVICE = 100,
    CUDA_ERROR_INVALID_DEVICE = 101,
    CUDA_ERROR_INVALID_CONTEXT = 201,
    CUDA_ERROR_NOT_MAPPED_AS_POINTER = 213,
    CUDA_ERROR_INVALID_SOURCE = 300,
    CUDA_ERROR_INVALID_HANDLE = 400,
    CUDA_ERROR_NOT_FOUND = 500,
    CUDA_ERROR_NOT_READY = 600,
    CUDA_ERROR_ILLEGAL_ADDRESS = 700,
    CUDA_ERROR_LAUNCH_TIMEOUT = 702,
    CUDA_ERROR_LAUNCH_FAILED = 719,
    CUDA_ERROR_UNKNOWN = 999,
};

// Context creation flags.
enum : unsigned int { CU_CTX_MAP_HOST = 0x08 };

// Host registration flags.
enum : unsigned int { CU_MEMHOSTREGISTER_DEVICEMAP = 0x02 };

// Selects which of the host, device and array fields of a copy side the driver reads; the other
// two are ignored.
typedef enum CUmemorytype_enum {
    CU_MEMORYTYPE_HOST = 1,
    CU_MEMORYTYPE_DEVICE = 2,
    CU_MEMORYTYPE_ARRAY = 3,
} CUmemorytype;

typedef enum CUarray_format_enum {
    CU_AD_FORMAT_UNSIGNED_INT8 = 0x01,
    CU_AD_FORMAT_UNSIGNED_INT16 = 0x02,
    CU_AD_FORMAT_UNSIGNED_INT32 = 0x03,
    CU_AD_FORMAT_SIGNED_INT8 = 0x08,
    CU_AD_FORMAT_SIGNED_INT16 = 0x09,
    CU_AD_FORMAT_SIGNED_INT32 = 0x0a,
    CU_AD_FORMAT_HALF = 0x10,
    CU_AD_FORMAT_FLOAT = 0x20,
} CUarray_format;

// One rectangle copy, with x and width in bytes and y and height in rows. For device memory, row r
// of the source starts at srcDevice + (srcY + r) * srcPitch + srcXInBytes: with address 0x1000,
// pitch 512, y 2 and x 16 the first byte is at 0x1410. Field order and widths are part of the
// binary interface.
typedef struct CUDA_MEMCPY2D_st {
    size_t srcXInBytes;
    size_t srcY;
    CUmemorytype srcMemoryType;
    const void* srcHost;
    CUdeviceptr srcDevice;
    CUarray srcArray;
    size_t srcPitch;
    size_t dstXInBytes;
    size_t dstY;
    CUmemorytype dstMemoryType;
    void* dstHost;
    CUdeviceptr dstDevice;
    CUarray dstArray;
    size_t dstPitch;
    size_t WidthInBytes;
    size_t Height;
} CUDA_MEMCPY2D;

// Same fields in the same order as CUDA_MEMCPY2D, so a template can read either one, but sizes and
// device addresses have 32 bits.
typedef struct CUDA_MEMCPY2D_v1_st {
    unsigned int srcXInBytes;
    unsigned int srcY;
    CUmemorytype srcMemoryType;
    const void* srcHost;
    CUdeviceptr_v1 srcDevice;
    CUarray srcArray;
    unsigned int srcPitch;
    unsigned int dstXInBytes;
    unsigned int dstY;
    CUmemorytype dstMemoryType;
    void* dstHost;
    CUdeviceptr_v1 dstDevice;
    CUarray dstArray;
    unsigned int dstPitch;
    unsigned int WidthInBytes;
    unsigned int Height;
} CUDA_MEMCPY2D_v1;

// Width counts elements, not bytes: 640 elements of four 8-bit channels make rows of 2560 bytes. A
// Height of 0 asks for a one-dimensional array.
typedef struct CUDA_ARRAY_DESCRIPTOR_st {
    size_t Width;
    size_t Height;
    CUarray_format Format;
    unsigned int NumChannels;
} CUDA_ARRAY_DESCRIPTOR;

typedef struct CUDA_ARRAY_DESCRIPTOR_v1_st {
    unsigned int Width;
    unsigned int Height;
    CUarray_format Format;
    unsigned int NumChannels;
} CUDA_ARRAY_DESCRIPTOR_v1;

typedef struct CUDA_ARRAY3D_DESCRIPTOR_st {
    size_t Width;
    size_t Height;
    size_t Depth;
    CUarray_format Format;
    unsigned int NumChannels;
    unsigned int Flags;
} CUDA_ARRAY3D_DESCRIPTOR;

// Entry-point types. "_v1" names the legacy generation of a "_v2" function.
typedef CUresult (*PFN_cuInit)(unsigned int flags);
typedef CUresult (*PFN_cuDriverGetVersion)(int* version);
typedef CUresult (*PFN_cuDeviceGet)(CUdevice* device, int ordinal);
typedef CUresult (*PFN_cuDeviceGetCount)(int* count);
typedef CUresult (*PFN_cuDeviceGetName)(char* name, int length, CUdevice device);
typedef CUresult (*PFN_cuDeviceComputeCapability)(int* major, int* minor, CUdevice device);
typedef CUresult (*PFN_cuCtxCreate)(CUcontext* context, unsigned int flags, CUdevice device);
typedef CUresult (*PFN_cuCtxDestroy)(CUcontext context);
typedef CUresult (*PFN_cuCtxPushCurrent)(CUcontext context);
typedef CUresult (*PFN_cuCtxPopCurrent)(CUcontext* context);
typedef CUresult (*PFN_cuCtxGetDevice)(CUdevice* device);
typedef CUresult (*PFN_cuCtxGetApiVersion)(CUcontext context, unsigned int* version);
typedef CUresult (*PFN_cuMemAlloc)(CUdeviceptr* pointer, size_t bytes);
typedef CUresult (*PFN_cuMemAlloc_v1)(CUdeviceptr_v1* pointer, unsigned int bytes);
// The driver picks the pitch, which may exceed widthBytes; rows must be stepped by the returned
// value.
typedef CUresult (*PFN_cuMemAllocPitch)(CUdeviceptr* pointer, size_t* pitch, size_t widthBytes, size_t height,
                                        unsigned int elementSize);
typedef CUresult (*PFN_cuMemAllocPitch_v1)(CUdeviceptr_v1* pointer, unsigned int* pitch, unsigned int widthBytes,
                                           unsigned int height, unsigned int elementSize);
typedef CUresult (*PFN_cuMemFree)(CUdeviceptr pointer);
typedef CUresult (*PFN_cuMemFree_v1)(CUdeviceptr_v1 pointer);
typedef CUresult (*PFN_cuMemcpy2D)(const CUDA_MEMCPY2D* copy);
typedef CUresult (*PFN_cuMemcpy2D_v1)(const CUDA_MEMCPY2D_v1* copy);
typedef CUresult (*PFN_cuMemHostRegister)(void* pointer, size_t bytes, unsigned int flags);
typedef CUresult (*PFN_cuMemHostUnregister)(void* pointer);
typedef CUresult (*PFN_cuMemHostGetDevicePointer)(CUdeviceptr* pointer, void* host, unsigned int flags);
typedef CUresult (*PFN_cuMemHostGetDevicePointer_v1)(CUdeviceptr_v1* pointer, void* host, unsigned int flags);
typedef CUresult (*PFN_cuArrayCreate)(CUarray* array, const CUDA_ARRAY_DESCRIPTOR* descriptor);
typedef CUresult (*PFN_cuArrayCreate_v1)(CUarray* array, const CUDA_ARRAY_DESCRIPTOR_v1* descriptor);
typedef CUresult (*PFN_cuArrayGetDescriptor)(CUDA_ARRAY_DESCRIPTOR* descriptor, CUarray array);
typedef CUresult (*PFN_cuArrayGetDescriptor_v1)(CUDA_ARRAY_DESCRIPTOR_v1* descriptor, CUarray array);
typedef CUresult (*PFN_cuArrayDestroy)(CUarray array);
typedef CUresult (*PFN_cuTexRefSetAddress2D)(CUtexref texture, const CUDA_ARRAY_DESCRIPTOR* descriptor,
                                             CUdeviceptr address, size_t pitch);
typedef CUresult (*PFN_cuTexRefSetAddress2D_v1)(CUtexref texture, const CUDA_ARRAY_DESCRIPTOR_v1* descriptor,
                                                CUdeviceptr_v1 address, unsigned int pitch);


// Modules, launches, streams and texture references.
typedef enum CUjit_option_enum {
    // Option values travel in a void* array. For the two size options the number itself is stored
    // in the pointer slot, and the driver writes the size of the log back into that slot.
    CU_JIT_MAX_REGISTERS = 0,
    CU_JIT_INFO_LOG_BUFFER = 3,
    CU_JIT_INFO_LOG_BUFFER_SIZE_BYTES = 4,
    CU_JIT_ERROR_LOG_BUFFER = 5,
    CU_JIT_ERROR_LOG_BUFFER_SIZE_BYTES = 6,
} CUjit_option;

// The two flags share the value 1 but belong to different calls: the first goes to
// cuTexRefSetArray, the second to cuTexRefSetFlags.
enum : unsigned int { CU_TRSA_OVERRIDE_FORMAT = 0x01, CU_TRSF_READ_AS_INTEGER = 0x01 };
enum : int { CU_TR_FILTER_MODE_POINT = 0, CU_TR_FILTER_MODE_LINEAR = 1 };

typedef CUresult (*PFN_cuModuleLoadDataEx)(CUmodule* module, const void* image, unsigned int count,
                                           CUjit_option* options, void** values);
typedef CUresult (*PFN_cuModuleUnload)(CUmodule module);
typedef CUresult (*PFN_cuModuleGetFunction)(CUfunction* function, CUmodule module, const char* name);
typedef CUresult (*PFN_cuModuleGetTexRef)(CUtexref* texture, CUmodule module, const char* name);
// The grid counts blocks and the block counts threads, so a 40 by 30 grid of 16 by 16 blocks
// covers 640 by 480 threads. Each element of params points to an argument's value.
typedef CUresult (*PFN_cuLaunchKernel)(CUfunction function, unsigned int gridX, unsigned int gridY,
                                       unsigned int gridZ, unsigned int blockX, unsigned int blockY,
                                       unsigned int blockZ, unsigned int sharedBytes, CUstream stream, void** params,
                                       void** extra);
typedef CUresult (*PFN_cuStreamQuery)(CUstream stream);
typedef CUresult (*PFN_cuMemcpyDtoD)(CUdeviceptr destination, CUdeviceptr source, size_t bytes);
typedef CUresult (*PFN_cuMemcpyDtoD_v1)(CUdeviceptr_v1 destination, CUdeviceptr_v1 source, unsigned int bytes);
typedef CUresult (*PFN_cuTexRefCreate)(CUtexref* texture);
typedef CUresult (*PFN_cuTexRefDestroy)(CUtexref texture);
typedef CUresult (*PFN_cuTexRefSetArray)(CUtexref texture, CUarray array, unsigned int flags);
typedef CUresult (*PFN_cuTexRefSetAddress)(size_t* offset, CUtexref texture, CUdeviceptr address, size_t bytes);
typedef CUresult (*PFN_cuTexRefSetAddress_v1)(unsigned int* offset, CUtexref texture, CUdeviceptr_v1 address,
                                              unsigned int bytes);
typedef CUresult (*PFN_cuTexRefSetFormat)(CUtexref texture, CUarray_format format, int components);
typedef CUresult (*PFN_cuTexRefSetFilterMode)(CUtexref texture, int mode);
typedef CUresult (*PFN_cuTexRefSetFlags)(CUtexref texture, unsigned int flags);

}  // extern "C"
