// The host build of the conversion kernels: the baseline table, and the
// table built for CPUs with fused multiply-add when this one has it (the
// results are the same; std::fmaf is a call without it).

#define CUDASIM_TABLE CudaSimKernelsBaseline
#include "platform/cuda/standin/CudaSimKernelsBody.inc"

#ifdef CUDASIM_FMA_TABLE
const std::vector<CudaSimKernel>& CudaSimKernelsFma();
#endif

bool CudaSimLaunchEnv::Allowed(const unsigned char* p) const
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    auto next = std::upper_bound(ranges.begin(), ranges.end(), std::make_pair(address, UINTPTR_MAX));
    if (next == ranges.begin())
        return false;
    --next;
    return address >= next->first && address < next->second;
}

void CudaSimLaunchEnv::FetchUnbound(unsigned out[4]) const
{
    out[0] = out[1] = out[2] = out[3] = 0;
    int none = 0;
    fault.compare_exchange_strong(none, 719);
}

const std::vector<CudaSimKernel>& CudaSimKernels()
{
#ifdef CUDASIM_FMA_TABLE
    static const bool fma = __builtin_cpu_supports("fma");
    if (fma)
        return CudaSimKernelsFma();
#endif
    return CudaSimKernelsBaseline();
}

const CudaSimKernel* FindCudaSimKernel(const std::string& name)
{
    for (const CudaSimKernel& kernel : CudaSimKernels())
        if (name == kernel.name)
            return &kernel;
    return nullptr;
}
