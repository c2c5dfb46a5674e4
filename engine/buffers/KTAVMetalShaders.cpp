/*
 * Runs the quad's vertex stage and the fragment stages as plain functions and registers them by
 * name with the shader function registry. The vertex stage passes u and v on in varyings 0 and 1,
 * which the fragment bodies read back as their position in the picture. The YUV bodies only fetch
 * samples; YCbCrToRGB turns these into colour. A body that lacks a texture it needs answers opaque
 * black.
 */
#include "engine/buffers/KTAVMetalShaders.h"

#include "platform/metal/MTLShaderFunctionRegistry.h"
#include "platform/metal/MTLTexture.h"

#include <cmath>
#include <cstring>
#include <mutex>

namespace {

constexpr MTLSamplerMinMagFilter kFilter = MTLSamplerMinMagFilterLinear;

// Reads count floats of a bound buffer; false when it is too short.
bool ReadFloats(const MTLBoundBuffer& buffer, float* out, size_t count)
{
    // The count is in floats and the length in bytes, so 16 floats need 64 bytes. On failure out
    // stays untouched, which lets a caller preset defaults.
    if (!buffer.data || buffer.length < count * sizeof(float))
        return false;
    std::memcpy(out, buffer.data, count * sizeof(float));
    return true;
}

void QuadVertex(const MTLVertexStageIn& in, MTLVertexStageOut& out)
{
    float quad[16];
    float m[16];
    // Without four whole vertices, or for a vertex past the fourth, the output stays as the caller
    // passed it.
    if (!ReadFloats(in.buffers[0], quad, 16) || in.vertexID > 3)
        return;
    if (!ReadFloats(in.buffers[1], m, 16)) {
        // With no matrix bound the quad is placed by the identity: i % 5 == 0 picks elements 0, 5,
        // 10 and 15, the diagonal.
        for (int i = 0; i < 16; ++i)
            m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    }
    const float* v = quad + in.vertexID * 4;
    const float p[4] = {v[0], v[1], 0.0f, 1.0f};
    // Column-major: m[12] to m[14] hold the translation, which takes effect because p[3] is 1.
    for (int row = 0; row < 4; ++row)
        out.position[row] = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row] * p[3];
    out.varyings[0] = v[2];
    out.varyings[1] = v[3];
}

// Y, Cb and Cr to RGB through the colour matrix of fragment buffer 1.
void YCbCrToRGB(const MTLFragmentStageIn& in, float y, float cb, float cr, float color[4])
{
    float m[16];
    // Without a matrix the picture comes out grey, from luma alone.
    if (!ReadFloats(in.buffers[1], m, 16)) {
        color[0] = color[1] = color[2] = y;
        color[3] = 1.0f;
        return;
    }
    // The offsets are added before the matrix is applied: with m[13] = -0.5, a Cb sample of 0.5
    // becomes 0 and adds no colour.
    const float ty = y + m[12];
    const float tcb = cb + m[13];
    const float tcr = cr + m[14];
    for (int c = 0; c < 3; ++c)
        color[c] = m[c] * ty + m[4 + c] * tcb + m[8 + c] * tcr;
    color[3] = 1.0f;
}

void Black(float color[4])
{
    color[0] = color[1] = color[2] = 0.0f;
    color[3] = 1.0f;
}

void CopyFragment(const MTLFragmentStageIn& in, float color[4])
{
    if (!in.textures[0])
        return Black(color);
    in.textures[0]->Sample(in.varyings[0], in.varyings[1], kFilter, color);
}

void NV12Fragment(const MTLFragmentStageIn& in, float color[4])
{
    if (!in.textures[0] || !in.textures[1])
        return Black(color);
    float luma[4];
    float chroma[4];
    in.textures[0]->Sample(in.varyings[0], in.varyings[1], kFilter, luma);
    in.textures[1]->Sample(in.varyings[0], in.varyings[1], kFilter, chroma);
    YCbCrToRGB(in, luma[0], chroma[0], chroma[1], color);
}

void YUY2Fragment(const MTLFragmentStageIn& in, float color[4])
{
    if (!in.textures[0])
        return Black(color);
    // Buffer 0: {1.0, width, height}; the packed texture is read per pixel
    // of the picture, so Y follows each pixel and Cb, Cr its pair.
    float size[3] = {1.0f, static_cast<float>(in.textures[0]->width()), static_cast<float>(in.textures[0]->height())};
    // The result may be ignored: a failed read leaves size as it was, so the texture's own
    // dimensions serve.
    ReadFloats(in.buffers[0], size, 3);
    // With a width of 1920, u = 0.25 gives pixel 480. The texel is read unfiltered, since blending
    // neighbours would mix separate pixels' samples.
    const int64_t x = static_cast<int64_t>(std::floor(in.varyings[0] * size[1]));
    const int64_t y = static_cast<int64_t>(std::floor(in.varyings[1] * size[2]));
    float texel[4];
    in.textures[0]->ReadTexel(x, y, texel);
    // The packed texel carries Cr in its first channel, Y in its second and Cb in its third.
    YCbCrToRGB(in, texel[1], texel[2], texel[0], color);
}

void Y420Fragment(const MTLFragmentStageIn& in, float color[4])
{
    if (!in.textures[0] || !in.textures[1] || !in.textures[2])
        return Black(color);
    float y[4];
    float cb[4];
    float cr[4];
    in.textures[0]->Sample(in.varyings[0], in.varyings[1], kFilter, y);
    in.textures[1]->Sample(in.varyings[0], in.varyings[1], kFilter, cb);
    in.textures[2]->Sample(in.varyings[0], in.varyings[1], kFilter, cr);
    YCbCrToRGB(in, y[0], cb[0], cr[0], color);
}

// A magenta and green checkerboard: the picture's format has no shader.
void DebugFragment(const MTLFragmentStageIn& in, float color[4])
{
    // Eight cells each way, coloured by the parity of column plus row: u = 0.3 and v = 0.2 give 2
    // + 1 = 3, which is odd and so green.
    const int cell = static_cast<int>(std::floor(in.varyings[0] * 8.0f)) + static_cast<int>(std::floor(in.varyings[1] * 8.0f));
    const bool magenta = (cell & 1) == 0;
    color[0] = magenta ? 1.0f : 0.0f;
    color[1] = magenta ? 0.0f : 1.0f;
    color[2] = magenta ? 1.0f : 0.0f;
    color[3] = 1.0f;
}

} // namespace

void KTAVMetalShaders::Register()
{
    static std::once_flag sOnce;
    // Threads that arrive during the first call wait for it to finish, so every caller returns
    // with the functions registered.
    std::call_once(sOnce, [] {
        auto& registry = MTLShaderFunctionRegistry::GetInstance();
        registry.RegisterVertex(kVertex, QuadVertex);
        registry.RegisterFragment(kCopy, CopyFragment);
        // Textures read in r, g, b, a order whatever their byte order.
        registry.RegisterFragment(kBGRA, CopyFragment);
        registry.RegisterFragment(kRGBA, CopyFragment);
        registry.RegisterFragment(kNV12, NV12Fragment);
        registry.RegisterFragment(kYUY2, YUY2Fragment);
        registry.RegisterFragment(kY420, Y420Fragment);
        registry.RegisterFragment(kDebug, DebugFragment);
    });
}
