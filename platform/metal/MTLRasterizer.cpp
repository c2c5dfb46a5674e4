/*
 * Draws a call's triangles into a texture on the CPU. Draw runs the vertex body once per vertex,
 * maps the results to window pixels and passes the triangles to DrawTriangle one after another.
 * DrawTriangle brings each to one winding, limits it to the target and splits its rows into bands
 * for the worker pool. A band is shaded pixel by pixel or, when the function has a span body, in
 * runs of covered pixels; both ways use the same edge test. Since blending reads the target back,
 * one triangle has to be finished before the next begins.
 */
#include "platform/metal/MTLRasterizer.h"

#include "platform/metal/MTLBuffer.h"
#include "platform/metal/MTLFunction.h"
#include "platform/metal/MTLRenderPipelineState.h"
#include "platform/metal/MTLTexture.h"
#include "platform/metal/MTLWorkerPool.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The rows one worker takes at a time, and the longest span handed to a
// span body at once.
constexpr int64_t kRowsPerBand = 8;
// Keeps a band's colour buffer to at most 1024 * 4 floats, however wide the target is.
constexpr int64_t kMaxSpan = 1024;

// A vertex in target pixels, with y growing downwards. Its w is not kept, as the varyings are
// interpolated linearly across the window.
struct WindowVertex {
    float x, y;
    float varyings[4];
};

// Resolves each slot to a pointer and the byte count from there on. A buffer wins over inline
// bytes, and a slot with neither gets an empty binding. The pointers are borrowed, so the bindings
// must stay unchanged until the draw is done.
void Bind(const MTLStageBindings& bindings, MTLBoundBuffer (&out)[kMTLMaxBufferBindings])
{
    for (int i = 0; i < kMTLMaxBufferBindings; ++i) {
        if (bindings.buffers[i]) {
            const auto* base = static_cast<const uint8_t*>(bindings.buffers[i]->contents());
            const size_t length = bindings.buffers[i]->length();
            // An offset beyond the end is pulled back to it, so the length cannot wrap below zero:
            // offset 300 in a 256-byte buffer leaves 0 bytes.
            const size_t offset = std::min(bindings.offsets[i], length);
            out[i] = MTLBoundBuffer{base + offset, length - offset};
        } else if (!bindings.bytes[i].empty()) {
            out[i] = MTLBoundBuffer{bindings.bytes[i].data(), bindings.bytes[i].size()};
        } else {
            out[i] = MTLBoundBuffer{};
        }
    }
}

// src and dst are the channel being blended. For the alpha channel Blend passes alpha in both
// places, so the colour factors then act like the alpha ones.
float Factor(MTLBlendFactor factor, float src, float dst, float srcAlpha, float dstAlpha)
{
    switch (factor) {
    case MTLBlendFactorZero:
        return 0.0f;
    case MTLBlendFactorOne:
        return 1.0f;
    case MTLBlendFactorSourceColor:
        return src;
    case MTLBlendFactorOneMinusSourceColor:
        return 1.0f - src;
    case MTLBlendFactorSourceAlpha:
        return srcAlpha;
    case MTLBlendFactorOneMinusSourceAlpha:
        return 1.0f - srcAlpha;
    case MTLBlendFactorDestinationColor:
        return dst;
    case MTLBlendFactorOneMinusDestinationColor:
        return 1.0f - dst;
    case MTLBlendFactorDestinationAlpha:
        return dstAlpha;
    case MTLBlendFactorOneMinusDestinationAlpha:
        return 1.0f - dstAlpha;
    }
    return 1.0f;
}

float Combine(MTLBlendOperation operation, float s, float d)
{
    switch (operation) {
    case MTLBlendOperationAdd:
        return s + d;
    case MTLBlendOperationSubtract:
        return s - d;
    case MTLBlendOperationReverseSubtract:
        return d - s;
    case MTLBlendOperationMin:
        return std::min(s, d);
    case MTLBlendOperationMax:
        return std::max(s, d);
    }
    return s + d;
}

// With source alpha and one-minus-source-alpha as factors and the add operation, a source channel
// of 1.0 at alpha 0.25 over 0.5 gives 1.0 * 0.25 + 0.5 * 0.75 = 0.625.
void Blend(const MTLRenderPipelineColorAttachmentDescriptor& a, const float src[4], const float dst[4], float out[4])
{
    if (!a.blendingEnabled) {
        std::copy(src, src + 4, out);
        return;
    }
    for (int c = 0; c < 3; ++c) {
        const float s = src[c] * Factor(a.sourceRGBBlendFactor, src[c], dst[c], src[3], dst[3]);
        const float d = dst[c] * Factor(a.destinationRGBBlendFactor, src[c], dst[c], src[3], dst[3]);
        // Min and max compare the plain colours; the factors play no part in them.
        if (a.rgbBlendOperation == MTLBlendOperationMin || a.rgbBlendOperation == MTLBlendOperationMax)
            out[c] = Combine(a.rgbBlendOperation, src[c], dst[c]);
        else
            out[c] = Combine(a.rgbBlendOperation, s, d);
    }
    const float s = src[3] * Factor(a.sourceAlphaBlendFactor, src[3], dst[3], src[3], dst[3]);
    const float d = dst[3] * Factor(a.destinationAlphaBlendFactor, src[3], dst[3], src[3], dst[3]);
    if (a.alphaBlendOperation == MTLBlendOperationMin || a.alphaBlendOperation == MTLBlendOperationMax)
        out[3] = Combine(a.alphaBlendOperation, src[3], dst[3]);
    else
        out[3] = Combine(a.alphaBlendOperation, s, d);
}

// Twice the signed area of the triangle a, b, (px, py): zero on the line through a and b, with
// opposite signs on its two sides. For a = (0, 0), b = (4, 0) and the point (1, 2) it is 4 * 2 - 0
// * 1 = 8. The differences are taken in double, although the vertices are floats.
double Edge(const WindowVertex& a, const WindowVertex& b, double px, double py)
{
    return (static_cast<double>(b.x) - a.x) * (py - a.y) - (static_cast<double>(b.y) - a.y) * (px - a.x);
}

// An edge owns the pixel centres lying exactly on it when it runs down, or
// runs left along a horizontal line; its reverse then does not, so a shared
// edge is drawn by one of its two triangles only.
bool OwnsEdge(const WindowVertex& a, const WindowVertex& b)
{
    const float dy = b.y - a.y;
    const float dx = b.x - a.x;
    return dy > 0.0f || (dy == 0.0f && dx < 0.0f);
}

bool Inside(double w, bool owned)
{
    return w > 0.0 || (w == 0.0 && owned);
}

// Narrows [start, end) of a row to the pixels whose centres the edge a -> b
// holds, by the very test the per-pixel path makes. Along a row the edge
// function only moves one way (each rounding step in it is monotonic), so
// what the edge holds is a run from one end, found by bisection.
void CoveredSpan(const WindowVertex& a, const WindowVertex& b, bool owned, double py, int64_t& start, int64_t& end)
{
    if (start >= end)
        return;
    auto holds = [&](int64_t x) { return Inside(Edge(a, b, static_cast<double>(x) + 0.5, py), owned); };
    const double dy = static_cast<double>(b.y) - a.y;
    // Along a horizontal edge the value is the same at every pixel of the row, so one test keeps
    // or empties the whole run.
    if (dy == 0.0) {
        if (!holds(start))
            end = start;
        return;
    }
    // dy > 0: the edge function falls along the row, held pixels come
    // first; dy < 0: they come last. Find the first pixel where that changes.
    const bool heldFirst = dy > 0.0;
    // Pixels before lo are known to be of the first kind and those from hi on of the second. With
    // start 10, end 18 and pixels 10 to 12 held first, mid 14 fails, mid 12 holds and mid 13
    // fails, so end becomes 13. If no pixel changes kind, the run stays whole or becomes empty.
    int64_t lo = start;
    int64_t hi = end;
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (holds(mid) == heldFirst)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (heldFirst)
        end = lo;
    else
        start = lo;
}

// A triangle as the rasteriser orders it (counter-clockwise), with its
// doubled area.
struct Triangle {
    WindowVertex v0, v1, v2;
    double area;
};

// The varyings at a pixel centre, interpolated as the per-pixel path does.
void TriangleVaryingsAt(const MTLFragmentSpanIn& in, uint32_t i, float varyings[4])
{
    // The pointer leads to a local of DrawTriangle, so a span body may use varyingsAt only while
    // it runs. The index i counts from the start of the span, not from the left of the target.
    const Triangle& t = *static_cast<const Triangle*>(in.triangle);
    const double px = static_cast<double>(in.x + i) + 0.5;
    const double py = static_cast<double>(in.y) + 0.5;
    // An edge's value divided by the doubled area is the weight of the vertex opposite that edge.
    // The three weights add up to 1, apart from rounding.
    const double b0 = Edge(t.v1, t.v2, px, py) / t.area;
    const double b1 = Edge(t.v2, t.v0, px, py) / t.area;
    const double b2 = Edge(t.v0, t.v1, px, py) / t.area;
    for (int k = 0; k < 4; ++k)
        varyings[k] = static_cast<float>(b0 * t.v0.varyings[k] + b1 * t.v1.varyings[k] + b2 * t.v2.varyings[k]);
}

void DrawTriangle(const MTLDrawCall& call, const MTLBoundBuffer (&fragmentBuffers)[kMTLMaxBufferBindings],
                  const MTLTexture* const (&textures)[kMTLMaxTextureBindings], WindowVertex v0, WindowVertex v1,
                  WindowVertex v2, MTLTexture& target)
{
    double area = Edge(v0, v1, v2.x, v2.y);
    // A flat triangle covers nothing, and a non-finite area comes from an infinite or NaN
    // coordinate. Both must go before the area is used as a divisor.
    if (area == 0.0 || !std::isfinite(area))
        return;
    // Swapping two vertices reverses the winding and flips the sign of the area. Triangles of
    // either winding are therefore drawn, and inside means that the three edge values are
    // positive.
    if (area < 0.0) {
        std::swap(v1, v2);
        area = -area;
    }
    const int64_t width = static_cast<int64_t>(target.width());
    const int64_t height = static_cast<int64_t>(target.height());
    const float minX = std::min({v0.x, v1.x, v2.x});
    const float maxX = std::max({v0.x, v1.x, v2.x});
    const float minY = std::min({v0.y, v1.y, v2.y});
    const float maxY = std::max({v0.y, v1.y, v2.y});
    // The box may be slightly too large, since the edge tests decide what is covered: x from 2.25
    // to 5.5 gives columns 1 to 6, while only centres 2.5 to 5.5 can be inside. Clamping to the
    // target keeps texel access within it, and a triangle wholly outside ends up with an empty
    // range.
    const int64_t x0 = std::max<int64_t>(0, static_cast<int64_t>(std::floor(minX - 0.5f)));
    const int64_t x1 = std::min<int64_t>(width - 1, static_cast<int64_t>(std::ceil(maxX)));
    const int64_t y0 = std::max<int64_t>(0, static_cast<int64_t>(std::floor(minY - 0.5f)));
    const int64_t y1 = std::min<int64_t>(height - 1, static_cast<int64_t>(std::ceil(maxY)));
    // Edge ownership depends on direction, so it has to be worked out after the swap above. The
    // edge numbered k lies opposite vertex k.
    const bool own0 = OwnsEdge(v1, v2);
    const bool own1 = OwnsEdge(v2, v0);
    const bool own2 = OwnsEdge(v0, v1);
    const auto& attachment = call.pipeline->GetDescriptor().colorAttachments[0];
    const MTLFragmentFunctionBody body = call.pipeline->GetDescriptor().fragmentFunction->GetFragmentBody();

    const MTLFunction& fragment = *call.pipeline->GetDescriptor().fragmentFunction;
    const MTLFragmentSpanBody spanBody = fragment.GetFragmentSpanBody();
    const Triangle triangle{v0, v1, v2, area};

    // Writes a shaded pixel, blended with what is there when the pipeline
    // blends.
    auto store = [&](int64_t x, int64_t y, const float color[4]) {
        if (!attachment.blendingEnabled) {
            target.WriteTexel(x, y, color);
            return;
        }
        float destination[4];
        target.ReadTexel(x, y, destination);
        float blended[4];
        Blend(attachment, color, destination, blended);
        target.WriteTexel(x, y, blended);
    };

    // Each pixel is shaded and written by one thread only.
    auto shadeRows = [&](int64_t first, int64_t last) {
        MTLFragmentStageIn in;
        in.context = fragment.GetContext();
        in.textures = textures;
        in.buffers = fragmentBuffers;
        for (int64_t y = first; y <= last; ++y) {
            const double py = static_cast<double>(y) + 0.5;
            for (int64_t x = x0; x <= x1; ++x) {
                const double px = static_cast<double>(x) + 0.5;
                const double w0 = Edge(v1, v2, px, py);
                const double w1 = Edge(v2, v0, px, py);
                const double w2 = Edge(v0, v1, px, py);
                if (!Inside(w0, own0) || !Inside(w1, own1) || !Inside(w2, own2))
                    continue;
                const double b0 = w0 / area;
                const double b1 = w1 / area;
                const double b2 = w2 / area;
                for (int i = 0; i < 4; ++i)
                    in.varyings[i] = static_cast<float>(b0 * v0.varyings[i] + b1 * v1.varyings[i] + b2 * v2.varyings[i]);
                in.position[0] = static_cast<float>(px);
                in.position[1] = static_cast<float>(py);
                // Without a fragment body the pixel comes out opaque black. The span path starts
                // from the same colour.
                float color[4] = {0, 0, 0, 1};
                if (body)
                    body(in, color);
                store(x, y, color);
            }
        }
    };

    // The same with the span body: each row's runs of covered pixels are
    // shaded at once.
    auto shadeSpans = [&](int64_t first, int64_t last) {
        std::vector<float> colors;
        MTLFragmentSpanIn in;
        in.context = fragment.GetContext();
        in.textures = textures;
        in.buffers = fragmentBuffers;
        in.varyingsAt = TriangleVaryingsAt;
        // Blending reads every channel; a plain write stores the format's.
        in.channels = attachment.blendingEnabled ? 4 : MTLPixelFormatStoredChannels(target.pixelFormat());
        in.triangle = &triangle;
        auto shadeSpan = [&](int64_t start, int64_t end, int64_t y) {
            const int64_t count = end - start;
            // The buffer is reused from span to span and may still hold earlier colours, so each
            // pixel is reset before the span body runs.
            colors.resize(static_cast<size_t>(count) * 4);
            for (int64_t i = 0; i < count; ++i) {
                float* color = colors.data() + 4 * i;
                color[0] = color[1] = color[2] = 0.0f;
                color[3] = 1.0f;
            }
            in.x = start;
            in.y = y;
            in.count = static_cast<uint32_t>(count);
            spanBody(in, colors.data());
            if (!attachment.blendingEnabled) {
                target.WriteTexels(start, y, static_cast<size_t>(count), colors.data());
                return;
            }
            for (int64_t i = 0; i < count; ++i)
                store(start + i, y, colors.data() + 4 * i);
        };
        for (int64_t y = first; y <= last; ++y) {
            const double py = static_cast<double>(y) + 0.5;
            int64_t start = x0;
            // The end is exclusive, hence x1 + 1. Each edge then narrows the run the previous one
            // left; a triangle is convex, so what remains in a row is a single run.
            int64_t end = x1 + 1;
            CoveredSpan(v1, v2, own0, py, start, end);
            CoveredSpan(v2, v0, own1, py, start, end);
            CoveredSpan(v0, v1, own2, py, start, end);
            // A run of 2500 pixels is shaded as spans of 1024, 1024 and 452.
            for (int64_t x = start; x < end; x += kMaxSpan)
                shadeSpan(x, std::min(end, x + kMaxSpan), y);
        }
    };
    // Bands of rows are shaded side by side on the software GPU's workers.
    const int64_t rows = y1 >= y0 ? y1 - y0 + 1 : 0;
    // Rounds up so that a last, shorter band is counted. Rows 3 to 21 are 19 rows and make (19 +
    // 7) / 8 = 3 bands: 3 to 10, 11 to 18 and 19 to 21.
    const int64_t bands = (rows + kRowsPerBand - 1) / kRowsPerBand;
    // The work refers to locals of this function, so Run must not return before its bands are
    // done. Bands share no rows, which is why the writes to the target need no lock here.
    MTLWorkerPool::GetInstance().Run(static_cast<size_t>(bands), [&](size_t band) {
        const int64_t first = y0 + static_cast<int64_t>(band) * kRowsPerBand;
        const int64_t last = std::min(y1, first + kRowsPerBand - 1);
        if (spanBody)
            shadeSpans(first, last);
        else
            shadeRows(first, last);
    });
}

} // namespace

void MTLRasterizer::Draw(const MTLDrawCall& call, MTLTexture& target)
{
    if (!call.pipeline || call.vertexCount < 3)
        return;
    const auto& descriptor = call.pipeline->GetDescriptor();
    const MTLVertexFunctionBody vertexBody = descriptor.vertexFunction->GetVertexBody();
    // Without a vertex body there are no positions to draw. A missing fragment body, by contrast,
    // is allowed for in DrawTriangle.
    if (!vertexBody)
        return;

    MTLBoundBuffer vertexBuffers[kMTLMaxBufferBindings];
    MTLBoundBuffer fragmentBuffers[kMTLMaxBufferBindings];
    Bind(call.vertex, vertexBuffers);
    Bind(call.fragment, fragmentBuffers);
    const MTLTexture* textures[kMTLMaxTextureBindings];
    for (int i = 0; i < kMTLMaxTextureBindings; ++i)
        textures[i] = call.fragment.textures[i].get();

    const float width = static_cast<float>(target.width());
    const float height = static_cast<float>(target.height());
    std::vector<WindowVertex> vertices;
    vertices.reserve(call.vertexCount);
    // Vertex IDs count from vertexStart while the results are stored from index 0: with
    // vertexStart 4, vertices[0] holds ID 4. Each result is computed once and shared by the
    // triangles that use it.
    for (NSUInteger i = 0; i < call.vertexCount; ++i) {
        MTLVertexStageIn in;
        in.vertexID = static_cast<uint32_t>(call.vertexStart + i);
        in.context = descriptor.vertexFunction->GetContext();
        in.buffers = vertexBuffers;
        MTLVertexStageOut out;
        vertexBody(in, out);
        // A w of zero is replaced by 1, so the divisions below stay defined.
        const float w = out.position[3] != 0.0f ? out.position[3] : 1.0f;
        WindowVertex v;
        if (call.hasViewport) {
            v.x = static_cast<float>(call.viewport.originX + (out.position[0] / w + 1.0f) * 0.5 * call.viewport.width);
            v.y = static_cast<float>(call.viewport.originY + (1.0f - out.position[1] / w) * 0.5 * call.viewport.height);
        } else {
            // Maps -1..1 to the target's size and turns y over, because clip space has y pointing
            // up and row 0 is at the top. On a 200 by 100 target the point (0.5, 0.5) with w = 1
            // lands at (150, 25). The viewport branch does the same with its own origin and size.
            v.x = (out.position[0] / w + 1.0f) * 0.5f * width;
            v.y = (1.0f - out.position[1] / w) * 0.5f * height;
        }
        std::copy(out.varyings, out.varyings + 4, v.varyings);
        vertices.push_back(v);
    }

    // An instance count of 0 is drawn as one instance.
    for (NSUInteger instance = 0; instance < std::max<NSUInteger>(call.instanceCount, 1); ++instance) {
        if (call.primitive == MTLPrimitiveTypeTriangleStrip) {
            // Five vertices give three triangles. Neighbouring triangles of a strip alternate in
            // winding, which DrawTriangle evens out, so the vertices can be passed in plain order.
            for (size_t i = 0; i + 2 < vertices.size(); ++i)
                DrawTriangle(call, fragmentBuffers, textures, vertices[i], vertices[i + 1], vertices[i + 2], target);
        } else if (call.primitive == MTLPrimitiveTypeTriangle) {
            // Vertices that do not fill a triangle are left out: 7 vertices give two triangles.
            // Primitive types other than these two draw nothing.
            for (size_t i = 0; i + 2 < vertices.size(); i += 3)
                DrawTriangle(call, fragmentBuffers, textures, vertices[i], vertices[i + 1], vertices[i + 2], target);
        }
    }
}
