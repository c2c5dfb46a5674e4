// The kernel table built for CPUs with fused multiply-add (see
// CudaSimKernels.cpp, which picks it).

#define CUDASIM_TABLE CudaSimKernelsFma
#include "platform/cuda/standin/CudaSimKernelsBody.inc"
