// The host build of the conversion kernels. Built with -ffp-contract=off and
// without fast-math, so every multiply-add rounds as the device code does.

#include "platform/cuda/standin/CudaSimKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#define KERNEL(name) static void name
#define KPARAMS const CudaSimThread &kt,
#define KARGS kt,
#define DEVFN static inline
#define THREAD_X (kt.x)
#define THREAD_Y (kt.y)
#define LOAD8(p) (kt.env->Load(p))
#define STORE8(p, v) (kt.env->Store((p), (v)))
#define TEX2D(n, u, v, a) (kt.env->Fetch((n), (u), (v), (a)))
#define FMAF(a, b, c) std::fmaf((a), (b), (c))
#define FMA(a, b, c) std::fma((a), (b), (c))
#define F2U(f) SaturateToU32(f)

namespace {

// The device's float-to-u32 conversion: truncating, saturating, NaN to 0.
inline unsigned SaturateToU32(float f)
{
    if (!(f > 0.0f))
        return 0;
    if (f >= 4294967296.0f)
        return 0xFFFFFFFFu;
    return static_cast<unsigned>(f);
}

#include "platform/cuda/kernels/CudaKernels.inc"

template <class T>
const char* Token();
template <>
const char* Token<f32x4>() { return "v16"; }
template <>
const char* Token<devptr>() { return "p"; }
template <>
const char* Token<int>() { return "u"; }
template <>
const char* Token<float>() { return "f"; }

template <class... A, size_t... I>
void Invoke(void (*f)(const CudaSimThread&, A...), const CudaSimThread& thread, void** params,
            std::index_sequence<I...>)
{
    f(thread, *static_cast<A*>(params[I])...);
}

template <class... A>
void Run(void (*raw)(), const CudaSimThread& thread, void** params)
{
    auto f = reinterpret_cast<void (*)(const CudaSimThread&, A...)>(raw);
    Invoke(f, thread, params, std::index_sequence_for<A...>{});
}

template <class... A>
CudaSimKernel Make(const char* name, void (*f)(const CudaSimThread&, A...))
{
    std::string signature;
    ((signature += std::string(Token<A>()) + " "), ...);
    return {name, signature, &Run<A...>, reinterpret_cast<void (*)()>(f)};
}

}  // namespace

bool CudaSimLaunchEnv::Allowed(const unsigned char* p) const
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    auto next = std::upper_bound(ranges.begin(), ranges.end(), std::make_pair(address, UINTPTR_MAX));
    if (next == ranges.begin())
        return false;
    --next;
    return address >= next->first && address < next->second;
}

unsigned CudaSimLaunchEnv::Load(const unsigned char* p) const
{
    if (strict && !Allowed(p)) {
        int none = 0;
        fault.compare_exchange_strong(none, 700);
        return 0;
    }
    return *p;
}

void CudaSimLaunchEnv::Store(unsigned char* p, unsigned char value) const
{
    if (strict && !Allowed(p)) {
        int none = 0;
        fault.compare_exchange_strong(none, 700);
        return;
    }
    *p = value;
}

void CudaSimLaunchEnv::Fetch(int slot, float u, float v, unsigned out[4]) const
{
    out[0] = out[1] = out[2] = out[3] = 0;
    const CudaSimTexture& texture = textures[slot];
    if (!texture.bound || texture.width == 0 || texture.height == 0) {
        int none = 0;
        fault.compare_exchange_strong(none, 719);
        return;
    }
    // Nearest texel at (floor u, floor v), clamped to the texture.
    const double fu = std::floor(static_cast<double>(u));
    const double fv = std::floor(static_cast<double>(v));
    const double maxX = static_cast<double>(texture.width - 1);
    const double maxY = static_cast<double>(texture.height - 1);
    const size_t x = static_cast<size_t>(std::isnan(fu) ? 0.0 : std::clamp(fu, 0.0, maxX));
    const size_t y = static_cast<size_t>(std::isnan(fv) ? 0.0 : std::clamp(fv, 0.0, maxY));
    const unsigned char* texel = texture.base + y * texture.pitch + x * static_cast<size_t>(texture.channels);
    for (int k = 0; k < texture.channels && k < 4; ++k)
        out[k] = Load(texel + k);
}

const std::vector<CudaSimKernel>& CudaSimKernels()
{
    static const std::vector<CudaSimKernel> kernels = {
        Make("Interleaved32To8", &Interleaved32To8),
        Make("Interleaved32ToInterleaved16SubsampleXY", &Interleaved32ToInterleaved16SubsampleXY),
        Make("Interleaved32Texture_0", &Interleaved32Texture_0),
        Make("Interleaved32TextureTo32_0", &Interleaved32TextureTo32_0),
        Make("Interleaved32TextureTo8_0", &Interleaved32TextureTo8_0),
        Make("Interleaved32TextureToInterleaved16SubsampleXY_0", &Interleaved32TextureToInterleaved16SubsampleXY_0),
        Make("Interleaved32Texture_1", &Interleaved32Texture_1),
        Make("Interleaved32TextureTo32_1", &Interleaved32TextureTo32_1),
        Make("Interleaved32TextureTo8_1", &Interleaved32TextureTo8_1),
        Make("Interleaved32TextureToInterleaved16SubsampleXY_1", &Interleaved32TextureToInterleaved16SubsampleXY_1),
        Make("Interleaved32Texture_2", &Interleaved32Texture_2),
        Make("Interleaved32TextureTo32_2", &Interleaved32TextureTo32_2),
        Make("Interleaved32TextureTo8_2", &Interleaved32TextureTo8_2),
        Make("Interleaved32TextureToInterleaved16SubsampleXY_2", &Interleaved32TextureToInterleaved16SubsampleXY_2),
        Make("SemiPlanar420ToInterleaved32", &SemiPlanar420ToInterleaved32),
        Make("BGRAToNV12Luma", &BGRAToNV12Luma),
        Make("BGRAToNV12Chroma", &BGRAToNV12Chroma),
    };
    return kernels;
}

const CudaSimKernel* FindCudaSimKernel(const std::string& name)
{
    for (const CudaSimKernel& kernel : CudaSimKernels())
        if (name == kernel.name)
            return &kernel;
    return nullptr;
}
