/*
 * Gives scaler tests a reference picture and a way to measure against it. KTAVScalerReference maps
 * both pixel formats to libswscale's, scales the source's RAM data in one call and returns the
 * bytes, which KTAVCompareSamples then compares with the picture under test. Both sides have to
 * share format, size and unpadded layout, since the comparison goes by byte position alone.
 */
#pragma once

#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/KTAVVideoBuffer.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <cstdlib>
#include <vector>

// libswscale's own scale of a RAM picture, the oracle of the scaler tests:
// planes packed one after another without padding, as the engine lays them.
inline AVPixelFormat KTAVScalerReferenceFormat(KTAVFourCC fourCC)
{
    switch (fourCC) {
    case KTAVMakeFourCC("NV12"): return AV_PIX_FMT_NV12;
    case KTAVMakeFourCC("YUY2"): return AV_PIX_FMT_YUYV422;
    case KTAVMakeFourCC("UYVY"): return AV_PIX_FMT_UYVY422;
    case KTAVMakeFourCC("BGRA"): return AV_PIX_FMT_BGRA;
    case KTAVMakeFourCC("RGB3"): return AV_PIX_FMT_RGB24;
    case KTAVMakeFourCC("P010"): return AV_PIX_FMT_P010LE;
    case KTAVMakeFourCC("I420"): return AV_PIX_FMT_YUV420P;
    default: return AV_PIX_FMT_NONE;
    }
}

inline std::vector<uint8_t> KTAVScalerReference(const std::shared_ptr<KTAVVideoBuffer>& source, KTAVFourCC fourCC,
                                                int32_t width, int32_t height, int swsFlags)
{
    const KTAVVideoFormatPtr format = source->GetVideoFormat();
    const AVPixelFormat from = KTAVScalerReferenceFormat(format->mFourCC);
    const AVPixelFormat to = KTAVScalerReferenceFormat(fourCC);
    std::shared_ptr<KTAVBufferRAM> ram;
    // The lock fills ram and lives until the function returns, so it covers the read in sws_scale.
    KTAVMediaBufferReadLock lock(source, &ram);
    uint8_t* in[4];
    int inStrides[4];
    // The final 1 is the line alignment, meaning no padding: a 4x2 NV12 picture gets strides of 4
    // and its chroma plane at byte 8, 12 bytes in all.
    av_image_fill_arrays(in, inStrides, ram->GetData(), from, format->mWidth, format->mHeight, 1);
    std::vector<uint8_t> out(static_cast<size_t>(av_image_get_buffer_size(to, width, height, 1)));
    uint8_t* outPlanes[4];
    int outStrides[4];
    av_image_fill_arrays(outPlanes, outStrides, out.data(), to, width, height, 1);
    SwsContext* context =
        sws_getContext(format->mWidth, format->mHeight, from, width, height, to, swsFlags, nullptr, nullptr, nullptr);
    sws_scale(context, in, inStrides, 0, format->mHeight, outPlanes, outStrides);
    sws_freeContext(context);
    return out;
}

// The largest difference of two pictures' samples, and how many samples
// lie beyond tolerance.
struct KTAVSampleDifference {
    int largest = 0;
    int64_t beyond = 0;
};

// Reads b.size() bytes from a, so a must hold at least that many. With tolerance 2, bytes 10 and
// 13 differ by 3 and count as beyond; a difference of exactly 2 does not.
inline KTAVSampleDifference KTAVCompareSamples(const uint8_t* a, const std::vector<uint8_t>& b, int tolerance)
{
    KTAVSampleDifference difference;
    for (size_t i = 0; i < b.size(); ++i) {
        const int d = std::abs(int(a[i]) - int(b[i]));
        if (d > difference.largest)
            difference.largest = d;
        if (d > tolerance)
            ++difference.beyond;
    }
    return difference;
}
