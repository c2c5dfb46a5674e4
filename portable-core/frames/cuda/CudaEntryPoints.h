#pragma once

// The driver entry points the CUDA library looks up, in table order:
// X(name, has "_v2" form, minimum driver version). The minimum client
// version is 0 for all but cuCtxGetApiVersion (2000), the one optional entry.
#define PONTARO_CUDA_ENTRY_POINTS(X)                                                                             \
    X(cuDeviceGet, 0, 0) X(cuDeviceGetCount, 0, 0) X(cuDeviceGetName, 0, 0) X(cuDeviceComputeCapability, 0, 0)   \
    X(cuDeviceTotalMem, 1, 0) X(cuDeviceGetProperties, 0, 0) X(cuDeviceGetAttribute, 0, 0) X(cuCtxCreate, 1, 0)  \
    X(cuCtxDestroy, 0, 0) X(cuCtxAttach, 0, 0) X(cuCtxDetach, 0, 0) X(cuCtxPushCurrent, 0, 0)                    \
    X(cuCtxPopCurrent, 0, 0) X(cuCtxGetCurrent, 0, 4000) X(cuCtxSetCurrent, 0, 4000) X(cuCtxGetDevice, 0, 0)     \
    X(cuCtxSynchronize, 0, 0) X(cuModuleLoad, 0, 0) X(cuModuleLoadData, 0, 0) X(cuModuleLoadDataEx, 0, 2010)     \
    X(cuModuleLoadFatBinary, 0, 2010) X(cuModuleUnload, 0, 0) X(cuModuleGetFunction, 0, 0)                       \
    X(cuModuleGetGlobal, 1, 0) X(cuModuleGetTexRef, 0, 0) X(cuModuleGetSurfRef, 0, 3010) X(cuMemGetInfo, 1, 0)   \
    X(cuMemAlloc, 1, 0) X(cuMemAllocPitch, 1, 0) X(cuMemFree, 1, 0) X(cuMemGetAddressRange, 1, 0)                \
    X(cuMemAllocHost, 1, 0) X(cuMemFreeHost, 0, 0) X(cuMemHostAlloc, 0, 0) X(cuMemHostGetDevicePointer, 1, 0)    \
    X(cuMemHostRegister, 0, 4000) X(cuMemHostUnregister, 0, 4000) X(cuMemcpyHtoD, 1, 0) X(cuMemcpyDtoH, 1, 0)    \
    X(cuMemcpyDtoD, 1, 0) X(cuMemcpyDtoA, 1, 0) X(cuMemcpyAtoD, 1, 0) X(cuMemcpyHtoA, 1, 0)                      \
    X(cuMemcpyAtoH, 1, 0) X(cuMemcpyAtoA, 1, 0) X(cuMemcpy2D, 1, 0) X(cuMemcpy2DUnaligned, 1, 0)                 \
    X(cuMemcpy3D, 1, 0) X(cuMemcpyHtoDAsync, 1, 0) X(cuMemcpyDtoHAsync, 1, 0) X(cuMemcpyDtoDAsync, 0, 3000)      \
    X(cuMemcpyHtoAAsync, 1, 0) X(cuMemcpyAtoHAsync, 1, 0) X(cuMemcpy2DAsync, 1, 0) X(cuMemcpy3DAsync, 1, 0)      \
    X(cuMemcpy, 0, 4000) X(cuMemcpyPeer, 0, 4000) X(cuMemsetD8, 1, 0) X(cuMemsetD16, 1, 0) X(cuMemsetD32, 1, 0)  \
    X(cuMemsetD2D8, 1, 0) X(cuMemsetD2D16, 1, 0) X(cuMemsetD2D32, 1, 0) X(cuFuncSetBlockShape, 0, 0)             \
    X(cuFuncSetSharedSize, 0, 0) X(cuFuncGetAttribute, 0, 0) X(cuFuncSetCacheConfig, 0, 3000)                    \
    X(cuLaunchKernel, 0, 4000) X(cuArrayCreate, 1, 0) X(cuArrayGetDescriptor, 1, 0) X(cuArrayDestroy, 0, 0)      \
    X(cuArray3DCreate, 1, 0) X(cuArray3DGetDescriptor, 1, 0) X(cuTexRefCreate, 0, 0) X(cuTexRefDestroy, 0, 0)    \
    X(cuTexRefSetArray, 0, 0) X(cuTexRefSetAddress, 1, 0) X(cuTexRefSetAddress2D, 1, 0)                          \
    X(cuTexRefSetFormat, 0, 0) X(cuTexRefSetAddressMode, 0, 0) X(cuTexRefSetFilterMode, 0, 0)                    \
    X(cuTexRefSetFlags, 0, 0) X(cuTexRefGetAddress, 1, 0) X(cuTexRefGetArray, 0, 0)                              \
    X(cuTexRefGetAddressMode, 0, 0) X(cuTexRefGetFilterMode, 0, 0) X(cuTexRefGetFormat, 0, 0)                    \
    X(cuTexRefGetFlags, 0, 0) X(cuSurfRefSetArray, 0, 3010) X(cuSurfRefGetArray, 0, 3010) X(cuParamSetSize, 0, 0) \
    X(cuParamSeti, 0, 0) X(cuParamSetf, 0, 0) X(cuParamSetv, 0, 0) X(cuParamSetTexRef, 0, 0) X(cuLaunch, 0, 0)   \
    X(cuLaunchGrid, 0, 0) X(cuLaunchGridAsync, 0, 0) X(cuEventCreate, 0, 0) X(cuEventRecord, 0, 0)               \
    X(cuEventQuery, 0, 0) X(cuEventSynchronize, 0, 0) X(cuEventDestroy, 0, 0) X(cuEventElapsedTime, 0, 0)        \
    X(cuStreamCreate, 0, 0) X(cuStreamQuery, 0, 0) X(cuStreamSynchronize, 0, 0) X(cuStreamDestroy, 0, 0)         \
    X(cuGraphicsUnregisterResource, 0, 3000) X(cuGraphicsSubResourceGetMappedArray, 0, 3000)                     \
    X(cuGraphicsResourceGetMappedPointer, 1, 3000) X(cuGraphicsResourceSetMapFlags, 0, 3000)                     \
    X(cuGraphicsMapResources, 0, 3000) X(cuGraphicsUnmapResources, 0, 3000) X(cuGetExportTable, 0, 3000)         \
    X(cuCtxSetLimit, 0, 3010) X(cuCtxGetLimit, 0, 3010) X(cuMemHostGetFlags, 0, 2030) X(cuGLCtxCreate, 0, 2010)  \
    X(cuGraphicsGLRegisterBuffer, 0, 2010) X(cuGraphicsGLRegisterImage, 0, 2010) X(cuCtxGetApiVersion, 0, 2000)

// Indices into the table, e.g. kCuda_cuMemAllocPitch.
enum ECudaEntryPoint : int {
#define PONTARO_CUDA_ENTRY_INDEX(name, v2, driver) kCuda_##name,
    PONTARO_CUDA_ENTRY_POINTS(PONTARO_CUDA_ENTRY_INDEX)
#undef PONTARO_CUDA_ENTRY_INDEX
        kCudaEntryPointCount
};

static_assert(kCudaEntryPointCount == 122, "the driver table has 122 entries");
