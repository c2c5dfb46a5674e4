#include "portable-core/frames/metal/shaders/UMVShaderFunctions.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/metal/MTLShaderFunctionRegistry.h"
#include "platform/metal/MTLShaderMath.h"
#include "platform/metal/MTLTexture.h"
#include "portable-core/frames/metal/shaders/CMetalShaderData.h"
#include "portable-core/frames/metal/shaders/UMVFunctionVariant.h"

namespace {

// Source planes sit at texture 1 on (fragment) or 2 on (kernel, the output
// at 1), in the order the configuration lists them.
constexpr int kFragmentSourceSlot = 1;
constexpr int kKernelOutputSlot = 1;
constexpr int kKernelSourceSlot = 2;

// The record as bound: the bytes of a bound buffer are suitably aligned
// for it, as a GPU buffer is.
const CMetalShaderData* BoundData(const MTLBoundBuffer* buffers)
{
    if (!buffers || !buffers[0].data || buffers[0].length < sizeof(CMetalShaderData) ||
        reinterpret_cast<uintptr_t>(buffers[0].data) % alignof(CMetalShaderData) != 0)
        return nullptr;
    return reinterpret_cast<const CMetalShaderData*>(buffers[0].data);
}

// One output pixel, at texel (x, y) of the output rectangle: each listed
// source plane read (or sampled) where its transform maps the pixel, its
// channels one after another in the input vector whose last entry is the
// constant 1, then clamp(input x M, minimum, maximum).
void ConvertPixel(const UMVFunctionVariant& variant, const CMetalShaderData& data,
                  const MTLTexture* const* sources, double x, double y, float out[4])
{
    float input[4] = {0, 0, 0, 1};
    int row = 0;
    for (int k = 0; k < variant.sourcePlaneCount; ++k) {
        float texel[4] = {0, 0, 0, 1};
        const MTLTexture* source = sources[k];
        if (source && source->width() > 0 && source->height() > 0) {
            // Column c of the transform holds T[0][c], T[1][c], T[2][c].
            const float* t = data.sourceTransform[k];
            const double sx = t[0] * x + t[4] * y + t[8];
            const double sy = t[1] * x + t[5] * y + t[9];
            if (variant.sample)
                source->Sample(static_cast<float>((sx + 0.5) / static_cast<double>(source->width())),
                               static_cast<float>((sy + 0.5) / static_cast<double>(source->height())),
                               MTLSamplerMinMagFilterLinear, texel);
            else
                source->ReadTexel(static_cast<int64_t>(std::floor(sx + 0.5)),
                                  static_cast<int64_t>(std::floor(sy + 0.5)), texel);
        }
        // A fourth channel (alpha) shares the constant's row and is not read.
        for (int j = 0; j < variant.sourceChannels[k] && row < 3; ++j)
            input[row++] = texel[j];
    }
    for (int c = 0; c < 4; ++c) {
        const float* column = data.colourMatrix + 4 * c;
        const float value = input[0] * column[0] + input[1] * column[1] + input[2] * column[2] + input[3] * column[3];
        out[c] = std::clamp(value, data.minimum[c], data.maximum[c]);
    }
}

// The variant's source planes from the stage's texture slots, the first at
// firstSlot; the slots past them stay null.
template <class Textures>
void GatherSources(const UMVFunctionVariant& variant, const Textures& textures, int firstSlot,
                   const MTLTexture* (&sources)[4])
{
    for (int k = 0; k < variant.sourcePlaneCount; ++k)
        sources[k] = textures[firstSlot + k];
}

// A packed 4:2:2 texel from two converted pixels (Cb, Y, Cr columns): their
// lumas and their mean chroma, in the layout's memory order.
void PackPixelPair(const UMVFunctionVariant& variant, const float* first, const float* second, float* texel)
{
    const float cb = (first[0] + second[0]) * 0.5f;
    const float cr = (first[2] + second[2]) * 0.5f;
    if (variant.layout == UMVFunctionVariant::kUYVY) {
        texel[0] = cb;
        texel[1] = first[1];
        texel[2] = cr;
        texel[3] = second[1];
    } else {
        texel[0] = first[1];
        texel[1] = cb;
        texel[2] = second[1];
        texel[3] = cr;
    }
}

// The texel written at (x, y) of the output rectangle. A packed 4:2:2 texel
// holds the pixel pair 2x, 2x + 1: their lumas and their mean chroma, in
// the memory order (U, Y0, V, Y1) or (Y0, U, Y1, V); the matrix's output
// columns are (Cb, Y, Cr).
void ShadeTexel(const UMVFunctionVariant& variant, const CMetalShaderData& data, const MTLTexture* const* sources,
                double x, double y, float out[4])
{
    if (variant.layout == UMVFunctionVariant::kBase) {
        ConvertPixel(variant, data, sources, x, y, out);
        return;
    }
    float first[4];
    float second[4];
    ConvertPixel(variant, data, sources, 2 * x, y, first);
    ConvertPixel(variant, data, sources, 2 * x + 1, y, second);
    PackPixelPair(variant, first, second, out);
}

// ---------------------------------------------------------------------------
// The same per run of texels of one row: each source plane is read or
// sampled for the whole run at once, so the texture's format is chosen once
// a run, and the matrix and clamp follow per pixel. Every value is computed
// as ConvertPixel computes it.

// Pixels shaded at once: bounded so that the run's buffers sit on the stack.
constexpr uint32_t kRunPixels = 128;

// Whether the transform only moves by whole texels: a read then lands on
// pixel + offset exactly, (1 x + 0 y) + t being exact for these values.
bool IsWholeTexelShift(const float* t)
{
    auto whole = [](float v) { return MTLShaderMath::Floor(v) == v && std::fabs(v) < 1073741824.0f; };
    return t[0] == 1.0f && t[1] == 0.0f && t[4] == 0.0f && t[5] == 1.0f && whole(t[8]) && whole(t[9]);
}

// Reads (or samples) one listed plane for the pixels (xs[i], y) as
// ConvertPixel does.
void FetchPlane(const UMVFunctionVariant& variant, const float* t, const MTLTexture& source, const double* xs,
                double y, uint32_t count, float* texels)
{
    if (variant.sample) {
        float us[kRunPixels];
        float vs[kRunPixels];
        const double width = static_cast<double>(source.width());
        const double height = static_cast<double>(source.height());
        for (uint32_t i = 0; i < count; ++i) {
            const double sx = t[0] * xs[i] + t[4] * y + t[8];
            const double sy = t[1] * xs[i] + t[5] * y + t[9];
            us[i] = static_cast<float>((sx + 0.5) / width);
            vs[i] = static_cast<float>((sy + 0.5) / height);
        }
        source.SampleTexels(us, vs, count, MTLSamplerMinMagFilterLinear, texels);
        return;
    }
    // Whole pixels one after another, whole-texel shifts: one row run.
    bool run = IsWholeTexelShift(t) && y == MTLShaderMath::Floor(y) && std::fabs(y) < 1073741824.0;
    for (uint32_t i = 0; run && i < count; ++i)
        run = xs[i] == xs[0] + i;
    if (run && xs[0] == MTLShaderMath::Floor(xs[0]) && std::fabs(xs[0]) < 1073741824.0) {
        source.ReadRow(static_cast<int64_t>(xs[0]) + static_cast<int64_t>(t[8]),
                       static_cast<int64_t>(y) + static_cast<int64_t>(t[9]), count, texels);
        return;
    }
    int64_t ix[kRunPixels];
    int64_t iy[kRunPixels];
    for (uint32_t i = 0; i < count; ++i) {
        const double sx = t[0] * xs[i] + t[4] * y + t[8];
        const double sy = t[1] * xs[i] + t[5] * y + t[9];
        ix[i] = static_cast<int64_t>(MTLShaderMath::Floor(sx + 0.5));
        iy[i] = static_cast<int64_t>(MTLShaderMath::Floor(sy + 0.5));
    }
    source.ReadTexels(ix, iy, count, texels);
}

// ConvertPixel for the pixels (xs[i], y), i < count <= kRunPixels, four
// pixels at a time. Only output channels below `channels` are computed; the
// others are left as they are.
void ConvertRun(const UMVFunctionVariant& variant, const CMetalShaderData& data, const MTLTexture* const* sources,
                const double* xs, double y, uint32_t count, int channels, float* out)
{
    // Each listed plane's texels (four floats each, padded to whole groups
    // of four pixels); input row r comes from channel j of one of them
    // (from[r] points at it), or is 0 when no plane reaches it.
    alignas(16) float texels[4][kRunPixels * 4];
    const uint32_t padded = (count + 3) & ~3u;
    const float* from[3] = {};
    int row = 0;
    for (int k = 0; k < variant.sourcePlaneCount; ++k) {
        float* planeTexels = texels[k];
        const MTLTexture* source = sources[k];
        if (source && source->width() > 0 && source->height() > 0) {
            FetchPlane(variant, data.sourceTransform[k], *source, xs, y, count, planeTexels);
        } else {
            for (uint32_t i = 0; i < count; ++i) {
                planeTexels[4 * i] = planeTexels[4 * i + 1] = planeTexels[4 * i + 2] = 0.0f;
                planeTexels[4 * i + 3] = 1.0f;
            }
        }
        for (uint32_t i = 4 * count; i < 4 * padded; ++i)
            planeTexels[i] = 0.0f;
        // A fourth channel (alpha) shares the constant's row and is not read.
        for (int j = 0; j < variant.sourceChannels[k] && row < 3; ++j)
            from[row++] = planeTexels + j;
    }

    // Lane p holds pixel i + p. Channel c is
    // clamp(in0 M[c][0] + in1 M[c][1] + in2 M[c][2] + 1 M[c][3]), summed in
    // ConvertPixel's order.
    const float* m = data.colourMatrix;
    auto gather = [&](int r, uint32_t i) {
        const float* f = from[r];
        return f ? _mm_setr_ps(f[4 * i], f[4 * i + 4], f[4 * i + 8], f[4 * i + 12]) : _mm_setzero_ps();
    };
    const int computed = std::clamp(channels, 0, 4);
    for (uint32_t i = 0; i < count; i += 4) {
        const __m128 in0 = gather(0, i);
        const __m128 in1 = gather(1, i);
        const __m128 in2 = gather(2, i);
        __m128 result[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
        for (int c = 0; c < computed; ++c) {
            const float* column = m + 4 * c;
            const __m128 value = _mm_add_ps(
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(in0, _mm_set1_ps(column[0])), _mm_mul_ps(in1, _mm_set1_ps(column[1]))),
                           _mm_mul_ps(in2, _mm_set1_ps(column[2]))),
                _mm_set1_ps(column[3]));
            // std::clamp: below the minimum gives the minimum, else above
            // the maximum gives the maximum.
            const __m128 lo = _mm_set1_ps(data.minimum[c]);
            const __m128 hi = _mm_set1_ps(data.maximum[c]);
            const __m128 below = _mm_cmplt_ps(value, lo);
            const __m128 above = _mm_cmplt_ps(hi, value);
            const __m128 upper = _mm_or_ps(_mm_and_ps(above, hi), _mm_andnot_ps(above, value));
            result[c] = _mm_or_ps(_mm_and_ps(below, lo), _mm_andnot_ps(below, upper));
        }
        // Back to four floats a pixel, the computed channels of each.
        float* to = out + 4 * i;
        if (count - i < 4) {
            float lanes[4][4];
            for (int c = 0; c < 4; ++c)
                _mm_storeu_ps(lanes[c], result[c]);
            for (uint32_t p = 0; p < count - i; ++p)
                for (int c = 0; c < computed; ++c)
                    to[4 * p + c] = lanes[c][p];
        } else if (computed == 1) {
            _mm_store_ss(to, result[0]);
            _mm_store_ss(to + 4, _mm_shuffle_ps(result[0], result[0], _MM_SHUFFLE(1, 1, 1, 1)));
            _mm_store_ss(to + 8, _mm_shuffle_ps(result[0], result[0], _MM_SHUFFLE(2, 2, 2, 2)));
            _mm_store_ss(to + 12, _mm_shuffle_ps(result[0], result[0], _MM_SHUFFLE(3, 3, 3, 3)));
        } else if (computed == 2) {
            const __m128 low = _mm_unpacklo_ps(result[0], result[1]);
            const __m128 high = _mm_unpackhi_ps(result[0], result[1]);
            _mm_storel_pi(reinterpret_cast<__m64*>(to), low);
            _mm_storeh_pi(reinterpret_cast<__m64*>(to + 4), low);
            _mm_storel_pi(reinterpret_cast<__m64*>(to + 8), high);
            _mm_storeh_pi(reinterpret_cast<__m64*>(to + 12), high);
        } else if (computed > 2) {
            // A fourth channel not computed is written as 0: only the
            // packed layouts ask for three, into their own scratch.
            _MM_TRANSPOSE4_PS(result[0], result[1], result[2], result[3]);
            for (int p = 0; p < 4; ++p)
                _mm_storeu_ps(to + 4 * p, result[p]);
        }
    }
}

// ShadeTexel for the texels (xs[i], y), i < count <= kRunPixels / 2, the
// channels below `channels` (all four of a packed texel).
void ShadeRun(const UMVFunctionVariant& variant, const CMetalShaderData& data, const MTLTexture* const* sources,
              const double* xs, double y, uint32_t count, int channels, float* out)
{
    if (variant.layout == UMVFunctionVariant::kBase) {
        ConvertRun(variant, data, sources, xs, y, count, channels, out);
        return;
    }
    // Each texel's pixel pair, one after the other.
    double pixels[kRunPixels] = {};
    for (uint32_t i = 0; i < count; ++i) {
        pixels[2 * i] = 2 * xs[i];
        pixels[2 * i + 1] = 2 * xs[i] + 1;
    }
    float converted[kRunPixels * 4];
    ConvertRun(variant, data, sources, pixels, y, 2 * count, 3, converted);
    for (uint32_t i = 0; i < count; ++i) {
        const float* first = converted + 8 * i;
        PackPixelPair(variant, first, first + 4, out + 4 * i);
    }
}

// BlitFragment for a span of pixels.
void BlitFragmentSpan(const MTLFragmentSpanIn& in, float* colors)
{
    const auto* variant = static_cast<const UMVFunctionVariant*>(in.context);
    const CMetalShaderData* bound = BoundData(in.buffers);
    if (!variant || !bound)
        return;
    const CMetalShaderData& data = *bound;
    const MTLTexture* sources[4] = {};
    GatherSources(*variant, in.textures, kFragmentSourceSlot, sources);
    const uint32_t step = variant->layout == UMVFunctionVariant::kBase ? kRunPixels : kRunPixels / 2;
    // The pixel centres as the per-pixel path receives them.
    const float py = static_cast<float>(static_cast<double>(in.y) + 0.5);
    const double y = MTLShaderMath::Floor(py) - data.planeRect[1];
    double xs[kRunPixels];
    for (uint32_t done = 0; done < in.count; done += step) {
        const uint32_t count = std::min(step, in.count - done);
        for (uint32_t i = 0; i < count; ++i) {
            const float px = static_cast<float>(static_cast<double>(in.x + done + i) + 0.5);
            xs[i] = MTLShaderMath::Floor(px) - data.planeRect[0];
        }
        ShadeRun(*variant, data, sources, xs, y, count, in.channels, colors + 4 * static_cast<size_t>(done));
    }
}

// ConvertKernel for a run of threads of one row.
void ConvertKernelRow(const MTLKernelStageIn& in, uint32_t count)
{
    const auto* variant = static_cast<const UMVFunctionVariant*>(in.context);
    const CMetalShaderData* bound = BoundData(in.buffers);
    if (!variant || !bound)
        return;
    const CMetalShaderData& data = *bound;
    const uint32_t x0 = in.position[0];
    if (data.planeRect[2] <= 0 || data.planeRect[3] <= 0 || x0 >= static_cast<uint32_t>(data.planeRect[2]) ||
        in.position[1] >= static_cast<uint32_t>(data.planeRect[3]))
        return;
    MTLTexture* output = in.textures[kKernelOutputSlot];
    if (!output)
        return;
    const MTLTexture* sources[4] = {};
    GatherSources(*variant, in.textures, kKernelSourceSlot, sources);
    // Threads beyond the rectangle do nothing; channels the output does not
    // store need no computing.
    const uint32_t end = static_cast<uint32_t>(
        std::min<uint64_t>(uint64_t{x0} + count, static_cast<uint32_t>(data.planeRect[2])));
    const uint32_t step = variant->layout == UMVFunctionVariant::kBase ? kRunPixels : kRunPixels / 2;
    const int channels = MTLPixelFormatStoredChannels(output->pixelFormat());
    const double y = in.position[1];
    double xs[kRunPixels];
    float texels[kRunPixels * 4];
    for (uint32_t x = x0; x < end; x += step) {
        const uint32_t n = std::min(step, end - x);
        for (uint32_t i = 0; i < n; ++i)
            xs[i] = x + i;
        ShadeRun(*variant, data, sources, xs, y, n, channels, texels);
        output->WriteTexels(static_cast<int64_t>(data.planeRect[0]) + x,
                            static_cast<int64_t>(data.planeRect[1]) + in.position[1], n, texels);
    }
}

std::shared_ptr<const void> ResolveVariant(const std::string& name)
{
    const std::optional<UMVFunctionVariant> variant = ParseUMVFunctionName(name);
    if (!variant)
        return nullptr;
    return std::make_shared<const UMVFunctionVariant>(*variant);
}

// The quad of the target renderer (x, y, u, v per vertex, buffer 1) covers
// the viewport: clip position from (u, v), v growing downwards.
void BlitVertex(const MTLVertexStageIn& in, MTLVertexStageOut& out)
{
    const MTLBoundBuffer& quad = in.buffers[1];
    if (!quad.data || quad.length < (in.vertexID + 1) * 4 * sizeof(float))
        return;
    float vertex[4];
    std::memcpy(vertex, quad.data + in.vertexID * 4 * sizeof(float), sizeof(vertex));
    out.position[0] = 2 * vertex[2] - 1;
    out.position[1] = 1 - 2 * vertex[3];
    out.position[2] = 0;
    out.position[3] = 1;
    out.varyings[0] = vertex[2];
    out.varyings[1] = vertex[3];
}

// The fragment works on the texel under the pixel centre, so both paths
// shade the same texels the same way.
void BlitFragment(const MTLFragmentStageIn& in, float color[4])
{
    const auto* variant = static_cast<const UMVFunctionVariant*>(in.context);
    const CMetalShaderData* bound = BoundData(in.buffers);
    if (!variant || !bound)
        return;
    const CMetalShaderData& data = *bound;
    const MTLTexture* sources[4] = {};
    GatherSources(*variant, in.textures, kFragmentSourceSlot, sources);
    const double x = std::floor(in.position[0]) - data.planeRect[0];
    const double y = std::floor(in.position[1]) - data.planeRect[1];
    ShadeTexel(*variant, data, sources, x, y, color);
}

// One thread per texel of the output rectangle; threads beyond it do
// nothing, so bytes outside the rectangle stay as they were.
void ConvertKernel(const MTLKernelStageIn& in)
{
    const auto* variant = static_cast<const UMVFunctionVariant*>(in.context);
    const CMetalShaderData* bound = BoundData(in.buffers);
    if (!variant || !bound)
        return;
    const CMetalShaderData& data = *bound;
    if (data.planeRect[2] <= 0 || data.planeRect[3] <= 0 ||
        in.position[0] >= static_cast<uint32_t>(data.planeRect[2]) ||
        in.position[1] >= static_cast<uint32_t>(data.planeRect[3]))
        return;
    MTLTexture* output = in.textures[kKernelOutputSlot];
    if (!output)
        return;
    const MTLTexture* sources[4] = {};
    GatherSources(*variant, in.textures, kKernelSourceSlot, sources);
    float texel[4];
    ShadeTexel(*variant, data, sources, in.position[0], in.position[1], texel);
    output->WriteTexel(static_cast<int64_t>(data.planeRect[0]) + in.position[0],
                       static_cast<int64_t>(data.planeRect[1]) + in.position[1], texel);
}

const bool sRegistered = [] {
    RegisterUMVShaderFunctions();
    return true;
}();

}  // namespace

void RegisterUMVShaderFunctions()
{
    MTLShaderFunctionRegistry& registry = MTLShaderFunctionRegistry::GetInstance();
    registry.RegisterVertex("UMVBlit_Vertex", BlitVertex);
    registry.RegisterFragment("UMVBlit_*", BlitFragment, ResolveVariant, BlitFragmentSpan);
    registry.RegisterKernel("UMVConvert_*", ConvertKernel, ResolveVariant, ConvertKernelRow);
}

bool AreUMVShaderFunctionsRegistered()
{
    return sRegistered;
}
