#include "portable-core/frames/cuda/CudaResults785.h"

#include <new>

#include "portable-core/frames/cuda/CudaResultName.h"

CudaResults785::CudaResults785() : NOXResultNameProvider(0xBF4, -1) {}

const char* CudaResults785::GetResultName(int32_t code)
{
    const uint32_t value = static_cast<uint32_t>(code);
    if ((value & 0xFFFFu) == 0 || (value >> 16) != 0x8BF4u)
        return nullptr;
    return CudaResultName(value & 0xFFFFu);
}

namespace {

// Never destroyed: destroying a provider empties the whole list, and threads
// may still log driver failures while the process exits.
struct RegisterCudaResultNames {
    RegisterCudaResultNames() { new (mStorage) CudaResults785(); }
    alignas(CudaResults785) unsigned char mStorage[sizeof(CudaResults785)];
};

RegisterCudaResultNames gRegisterCudaResultNames;

}  // namespace

bool AreCudaResultNamesRegistered()
{
    return true;
}
