// The host build of the conversion kernels. Built with -ffp-contract=off and
// without fast-math, so every multiply-add rounds as the device code does.

#include "platform/cuda/standin/CudaSimKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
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

// Byte access and texel fetches sit on every kernel thread's path: inline,
// with the range checks only in strict mode.
inline unsigned CudaSimLaunchEnv::Load(const unsigned char* p) const
{
    if (strict && !Allowed(p)) {
        int none = 0;
        fault.compare_exchange_strong(none, 700);
        return 0;
    }
    return *p;
}

inline void CudaSimLaunchEnv::Store(unsigned char* p, unsigned char value) const
{
    if (strict && !Allowed(p)) {
        int none = 0;
        fault.compare_exchange_strong(none, 700);
        return;
    }
    *p = value;
}

// Nearest texel at (floor u, floor v), clamped to the texture; NaN reads 0.
inline void CudaSimLaunchEnv::Fetch(int slot, float u, float v, unsigned out[4]) const
{
    const CudaSimTexture& texture = textures[slot];
    if (!texture.bound || texture.width == 0 || texture.height == 0) {
        FetchUnbound(out);
        return;
    }
    const auto index = [](float coordinate, size_t extent) -> size_t {
        const float whole = std::floor(coordinate);
        if (!(whole > 0.0f))
            return 0;
        const double last = static_cast<double>(extent - 1);
        return static_cast<double>(whole) >= last ? extent - 1 : static_cast<size_t>(whole);
    };
    const unsigned char* texel = texture.base + index(v, texture.height) * texture.pitch +
                                 index(u, texture.width) * static_cast<size_t>(texture.channels);
    const int channels = texture.channels < 4 ? texture.channels : 4;
    if (!strict && channels == 4) {
        out[0] = texel[0];
        out[1] = texel[1];
        out[2] = texel[2];
        out[3] = texel[3];
        return;
    }
    out[0] = out[1] = out[2] = out[3] = 0;
    for (int k = 0; k < channels; ++k)
        out[k] = Load(texel + k);
}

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

// The launch's parameter values are read once a row; each thread gets copies
// as its by-value parameters, as on the device.
template <auto Kernel, class... A, size_t... I>
void RunRow(int y, int columns, const CudaSimLaunchEnv& env, void** params, std::index_sequence<I...>)
{
    const std::tuple<A...> values{*static_cast<A*>(params[I])...};
    for (int x = 0; x < columns; ++x) {
        const CudaSimThread thread{x, y, &env};
        Kernel(thread, std::get<I>(values)...);
    }
}

template <auto Kernel, class... A>
CudaSimKernel Make(const char* name, void (*)(const CudaSimThread&, A...))
{
    std::string signature;
    ((signature += std::string(Token<A>()) + " "), ...);
    return {name, signature, [](int y, int columns, const CudaSimLaunchEnv& env, void** params) {
                RunRow<Kernel, A...>(y, columns, env, params, std::index_sequence_for<A...>{});
            }};
}

#define MAKE(kernel) Make<&kernel>(#kernel, &kernel)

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

void CudaSimLaunchEnv::FetchUnbound(unsigned out[4]) const
{
    out[0] = out[1] = out[2] = out[3] = 0;
    int none = 0;
    fault.compare_exchange_strong(none, 719);
}

const std::vector<CudaSimKernel>& CudaSimKernels()
{
    static const std::vector<CudaSimKernel> kernels = {
        MAKE(Interleaved32To8),
        MAKE(Interleaved32ToInterleaved16SubsampleXY),
        MAKE(Interleaved32Texture_0),
        MAKE(Interleaved32TextureTo32_0),
        MAKE(Interleaved32TextureTo8_0),
        MAKE(Interleaved32TextureToInterleaved16SubsampleXY_0),
        MAKE(Interleaved32Texture_1),
        MAKE(Interleaved32TextureTo32_1),
        MAKE(Interleaved32TextureTo8_1),
        MAKE(Interleaved32TextureToInterleaved16SubsampleXY_1),
        MAKE(Interleaved32Texture_2),
        MAKE(Interleaved32TextureTo32_2),
        MAKE(Interleaved32TextureTo8_2),
        MAKE(Interleaved32TextureToInterleaved16SubsampleXY_2),
        MAKE(SemiPlanar420ToInterleaved32),
        MAKE(BGRAToNV12Luma),
        MAKE(BGRAToNV12Chroma),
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
