/*
 * Converts and scales pictures between FourCC layouts through libswscale. A lookup in kMappings
 * comes first in each public function and gives the pixel format and whether the chroma planes are
 * swapped. MCSwscaleFillPlanes derives consecutive planes from one pointer and keeps the FourCC's
 * own order; MCSwscaleScale checks planes and reorders them before use. Each scale makes its own
 * context and buffers and releases them before it returns, so calls share no changing state.
 */
#include "platform/mainconcept/MCSwscalePicture.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <new>
#include <vector>

namespace {

// The first character lands in the lowest byte: "YUY2" gives 0x32595559. Going through uint8_t
// keeps a negative char from spreading its sign over the higher bytes.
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

// Compares all four bytes exactly, so spellings that differ in case, such as "YUYV" and "YuYv",
// need entries of their own. The result points into the constant table and stays valid.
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
    // The fewest bytes a line of each plane can take at this width. Strides are compared with
    // these below, which also turns away negative strides.
    int rowBytes[4] = {};
    if (av_image_fill_linesizes(rowBytes, mapping.format, picture.width) < 0)
        return false;
    // Entries past the format's planes stay null and 0, so the caller can hand over all four
    // without knowing the count.
    for (int p = 0; p < 4; ++p) {
        planes[p] = nullptr;
        strides[p] = 0;
    }
    for (int p = 0; p < needed; ++p) {
        // 3 - p exchanges 1 and 2 and is used for those two only. For YV12, libswscale's plane 1
        // (U) is taken from picture plane 2, and its plane 2 (V) from picture plane 1.
        const int from = mapping.swapChroma && (p == 1 || p == 2) ? 3 - p : p;
        if (!picture.plane[from] || picture.stride[from] < rowBytes[p])
            return false;
        planes[p] = picture.plane[from];
        strides[p] = picture.stride[from];
    }
    return true;
}

// The packed planes of one field: row bytes, rows and offset per plane.
struct FieldPlanes {
    // An early return leaves valid false, which the caller must check before it uses the sizes.
    FieldPlanes(const FormatMapping& mapping, int width, int height)
    {
        const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(mapping.format);
        if (!descriptor || av_image_fill_linesizes(rowBytes, mapping.format, width) < 0)
            return;
        const int planes = av_pix_fmt_count_planes(mapping.format);
        for (int p = 0; p < planes; ++p) {
            // Planes 1 and 2 of a planar format, and plane 1 of a semi-planar one, hold chroma.
            const bool chroma = (descriptor->flags & AV_PIX_FMT_FLAG_PLANAR) && p > 0 && p < 3;
            rows[p] = chroma ? -((-height) >> descriptor->log2_chroma_h) : height;
            // Planes follow one another without gaps. An NV12 field of 8 by 4 has 32 luma bytes at
            // offset 0 and 2 chroma rows of 8 bytes at offset 32, so size ends at 48.
            offset[p] = size;
            size += static_cast<size_t>(rowBytes[p]) * static_cast<size_t>(rows[p]);
        }
        valid = true;
    }

    int rowBytes[4] = {};
    int rows[4] = {};
    size_t offset[4] = {};
    size_t size = 0;
    bool valid = false;
};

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
    // Fails before the picture is touched, so the caller's old contents survive. Width is not
    // checked here; PreparePlanes refuses a width of 0 or less when the picture is scaled.
    if (!descriptor || !picture || stride < 0 || height < 0)
        return false;
    *picture = MCSwscalePicture();
    picture->fourCC = fourCC;
    picture->width = width;
    picture->height = height;
    picture->planeCount = av_pix_fmt_count_planes(mapping->format);
    // Negating before and after the shift rounds up instead of down: 5 lines with a shift of 1
    // give 3 chroma lines, where a plain shift would give 2 and lose the last one.
    const int chromaHeight = -((-height) >> descriptor->log2_chroma_h);
    uint8_t* at = data;
    // For I420 at 1920 by 1080 with stride 1920, plane 1 starts at 2073600 and plane 2, after 540
    // lines of 960 bytes, at 2592000. For YV12 the same places hold V and then U; the swap is left
    // to PreparePlanes.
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
    // Reading and writing are asked about separately, as libswscale may support a format in one
    // direction only.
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
    // Built for the height of one pass: 1080 interlaced lines make it 540. Both fields have the
    // same size, so one context serves them both.
    SwsContext* context = sws_getContext(source.width, sourceHeight, from->format, destination.width,
                                         destinationHeight, to->format, flags, nullptr, nullptr, nullptr);
    // Any failure to create the context is reported this way, whatever its cause.
    if (!context)
        return MCSwscaleResult::OutOfMemory;
    if (!byField) {
        sws_scale(context, sourcePlanes, sourceStrides, 0, source.height, destinationPlanes, destinationStrides);
        sws_freeContext(context);
        return MCSwscaleResult::Ok;
    }
    // Each field is gathered into a packed picture of its own, scaled, and
    // spread back over every other line. libswscale may copy whole strides,
    // so a field is never handed over as a view with doubled strides: its
    // last line's stride would reach past the picture.
    const FieldPlanes sourceField(*from, source.width, sourceHeight);
    const FieldPlanes destinationField(*to, destination.width, destinationHeight);
    // The context is a plain C object, so each return from here on has to free it first.
    if (!sourceField.valid || !destinationField.valid) {
        sws_freeContext(context);
        return MCSwscaleResult::Unsupported;
    }
    std::vector<uint8_t> sourceBytes;
    std::vector<uint8_t> destinationBytes;
    try {
        sourceBytes.resize(sourceField.size);
        destinationBytes.resize(destinationField.size);
    } catch (const std::bad_alloc&) {
        sws_freeContext(context);
        return MCSwscaleResult::OutOfMemory;
    }
    uint8_t* in[4] = {};
    uint8_t* out[4] = {};
    // Row bytes of 0 mark a plane the format does not have; its pointer stays null, and its row
    // count of 0 keeps the copy loops below from using it.
    for (int p = 0; p < 4; ++p) {
        if (sourceField.rowBytes[p] > 0)
            in[p] = sourceBytes.data() + sourceField.offset[p];
        if (destinationField.rowBytes[p] > 0)
            out[p] = destinationBytes.data() + destinationField.offset[p];
    }
    for (int field = 0; field < 2; ++field) {
        for (int p = 0; p < 4; ++p)
            for (int row = 0; row < sourceField.rows[p]; ++row)
                std::memcpy(in[p] + static_cast<ptrdiff_t>(row) * sourceField.rowBytes[p],
                            sourcePlanes[p] + static_cast<ptrdiff_t>(2 * row + field) * sourceStrides[p],
                            static_cast<size_t>(sourceField.rowBytes[p]));
        sws_scale(context, in, sourceField.rowBytes, 0, sourceHeight, out, destinationField.rowBytes);
        // Only the row bytes of each line are written, so bytes between the row's end and the
        // stride keep their values.
        for (int p = 0; p < 4; ++p)
            for (int row = 0; row < destinationField.rows[p]; ++row)
                std::memcpy(destinationPlanes[p] + static_cast<ptrdiff_t>(2 * row + field) * destinationStrides[p],
                            out[p] + static_cast<ptrdiff_t>(row) * destinationField.rowBytes[p],
                            static_cast<size_t>(destinationField.rowBytes[p]));
    }
    sws_freeContext(context);
    return MCSwscaleResult::Ok;
}
