#include "platform/mainconcept/MCSwscalePicture.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr uint32_t FourCC(const char (&code)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(code[0]))
        | static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 8
        | static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 16
        | static_cast<uint32_t>(static_cast<uint8_t>(code[3])) << 24;
}

struct FormatMapping {
    uint32_t fourCC;
    AVPixelFormat format;
    bool swapChroma; // planes 1 and 2 hold V then U
};

// The FourCCs of the layout table that libswscale knows.
constexpr FormatMapping kMappings[] = {
    {FourCC("YUY2"), AV_PIX_FMT_YUYV422, false}, {FourCC("YUYV"), AV_PIX_FMT_YUYV422, false},
    {FourCC("YuYv"), AV_PIX_FMT_YUYV422, false}, {FourCC("UYVY"), AV_PIX_FMT_UYVY422, false},
    {FourCC("UyVy"), AV_PIX_FMT_UYVY422, false}, {FourCC("YVYU"), AV_PIX_FMT_YVYU422, false},
    {FourCC("R565"), AV_PIX_FMT_RGB565LE, false}, {FourCC("R555"), AV_PIX_FMT_RGB555LE, false},
    {FourCC("BGRA"), AV_PIX_FMT_BGRA, false},      {FourCC("RGBA"), AV_PIX_FMT_RGBA, false},
    {FourCC("ARGB"), AV_PIX_FMT_ARGB, false},      {FourCC("BGR4"), AV_PIX_FMT_BGR0, false},
    {FourCC("RGB3"), AV_PIX_FMT_RGB24, false},     {FourCC("BGR3"), AV_PIX_FMT_BGR24, false},
    {FourCC("GRAY"), AV_PIX_FMT_GRAY8, false},     {FourCC("b64a"), AV_PIX_FMT_RGBA64BE, false},
    {FourCC("NV12"), AV_PIX_FMT_NV12, false},      {FourCC("NV21"), AV_PIX_FMT_NV21, false},
    {FourCC("P010"), AV_PIX_FMT_P010LE, false},    {FourCC("P016"), AV_PIX_FMT_P016LE, false},
    {FourCC("NV24"), AV_PIX_FMT_NV24, false},      {FourCC("I420"), AV_PIX_FMT_YUV420P, false},
    {FourCC("IYUV"), AV_PIX_FMT_YUV420P, false},   {FourCC("YV12"), AV_PIX_FMT_YUV420P, true},
    {FourCC("I422"), AV_PIX_FMT_YUV422P, false},   {FourCC("YV16"), AV_PIX_FMT_YUV422P, true},
    {FourCC("I444"), AV_PIX_FMT_YUV444P, false},   {FourCC("YV24"), AV_PIX_FMT_YUV444P, true},
    {FourCC("YUV9"), AV_PIX_FMT_YUV410P, false},   {FourCC("YVU9"), AV_PIX_FMT_YUV410P, true},
    {FourCC("411P"), AV_PIX_FMT_YUV411P, false},
};

const FormatMapping* FindMapping(uint32_t fourCC)
{
    for (const FormatMapping& mapping : kMappings)
        if (mapping.fourCC == fourCC)
            return &mapping;
    return nullptr;
}

// Checks the planes against the format at the picture's width and puts
// them in libswscale's order.
bool PreparePlanes(const MCSwscalePicture& picture, const FormatMapping& mapping, uint8_t* planes[4],
                   int strides[4])
{
    const int needed = av_pix_fmt_count_planes(mapping.format);
    if (needed <= 0 || picture.planeCount < needed || picture.width <= 0 || picture.height <= 0)
        return false;
    int rowBytes[4] = {};
    if (av_image_fill_linesizes(rowBytes, mapping.format, picture.width) < 0)
        return false;
    for (int p = 0; p < 4; ++p) {
        planes[p] = nullptr;
        strides[p] = 0;
    }
    for (int p = 0; p < needed; ++p) {
        const int from = mapping.swapChroma && (p == 1 || p == 2) ? 3 - p : p;
        if (!picture.plane[from] || picture.stride[from] < rowBytes[p])
            return false;
        planes[p] = picture.plane[from];
        strides[p] = picture.stride[from];
    }
    return true;
}

} // namespace

int32_t MCSwscalePlaneCount(uint32_t fourCC)
{
    const FormatMapping* mapping = FindMapping(fourCC);
    return mapping ? av_pix_fmt_count_planes(mapping->format) : 0;
}

bool MCSwscaleFillPlanes(MCSwscalePicture* picture, uint32_t fourCC, uint8_t* data, int32_t stride,
                         int32_t width, int32_t height)
{
    const FormatMapping* mapping = FindMapping(fourCC);
    const AVPixFmtDescriptor* descriptor = mapping ? av_pix_fmt_desc_get(mapping->format) : nullptr;
    if (!descriptor || !picture || stride < 0 || height < 0)
        return false;
    *picture = MCSwscalePicture();
    picture->fourCC = fourCC;
    picture->width = width;
    picture->height = height;
    picture->planeCount = av_pix_fmt_count_planes(mapping->format);
    const int chromaHeight = -((-height) >> descriptor->log2_chroma_h);
    uint8_t* at = data;
    for (int p = 0; p < picture->planeCount; ++p) {
        // Semi-planar chroma keeps the luma stride; planar chroma is subsampled.
        const int32_t planeStride = p == 0 || picture->planeCount == 2 ? stride : stride >> descriptor->log2_chroma_w;
        picture->plane[p] = at;
        picture->stride[p] = planeStride;
        at += static_cast<ptrdiff_t>(planeStride) * (p == 0 ? height : chromaHeight);
    }
    return true;
}

MCSwscaleResult MCSwscaleScale(const MCSwscalePicture& source, const MCSwscalePicture& destination,
                               MCSwscaleQuality quality, bool interlaced)
{
    const FormatMapping* from = FindMapping(source.fourCC);
    const FormatMapping* to = FindMapping(destination.fourCC);
    if (!from || !to || !sws_isSupportedInput(from->format) || !sws_isSupportedOutput(to->format))
        return MCSwscaleResult::Unsupported;
    uint8_t* sourcePlanes[4];
    int sourceStrides[4];
    uint8_t* destinationPlanes[4];
    int destinationStrides[4];
    if (!PreparePlanes(source, *from, sourcePlanes, sourceStrides)
        || !PreparePlanes(destination, *to, destinationPlanes, destinationStrides))
        return MCSwscaleResult::Unsupported;

    const int flags = quality == MCSwscaleQuality::Best ? SWS_BICUBIC
        : quality == MCSwscaleQuality::Good            ? SWS_BILINEAR
                                                       : SWS_FAST_BILINEAR;
    // Fields are scaled apart so that neither bleeds into the other; that
    // needs whole chroma lines in each field, so heights a multiple of 4.
    const bool byField = interlaced && source.height % 4 == 0 && destination.height % 4 == 0;
    const int fields = byField ? 2 : 1;
    const int sourceHeight = source.height / fields;
    const int destinationHeight = destination.height / fields;
    SwsContext* context = sws_getContext(source.width, sourceHeight, from->format, destination.width,
                                         destinationHeight, to->format, flags, nullptr, nullptr, nullptr);
    if (!context)
        return MCSwscaleResult::OutOfMemory;
    for (int field = 0; field < fields; ++field) {
        const uint8_t* in[4];
        int inStrides[4];
        uint8_t* out[4];
        int outStrides[4];
        for (int p = 0; p < 4; ++p) {
            in[p] = sourcePlanes[p] ? sourcePlanes[p] + static_cast<ptrdiff_t>(field) * sourceStrides[p] : nullptr;
            inStrides[p] = sourceStrides[p] * fields;
            out[p] = destinationPlanes[p]
                ? destinationPlanes[p] + static_cast<ptrdiff_t>(field) * destinationStrides[p]
                : nullptr;
            outStrides[p] = destinationStrides[p] * fields;
        }
        sws_scale(context, in, inStrides, 0, sourceHeight, out, outStrides);
    }
    sws_freeContext(context);
    return MCSwscaleResult::Ok;
}
