// The double-precision planar to 32-bit RGB kernel beside swscale over every
// (Y, U, V), nearest chroma on both sides.
#include <gtest/gtest.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstdlib>

#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "tests/support/imageconversion/KernelLevelTable.h"

namespace {

constexpr int32_t kNoPadding[3] = {};

// Every (Y, U, V) once, in four strips of a 4096 x 4096 picture: 2 x 2 block
// b carries U = (b >> 6) & 255, V = b >> 14 and luma 4 (b & 63) + 0..3.
TEST(ScalarPlanarToRGB32Peers, WithinSwscaleRoundingForEveryInput)
{
    constexpr int kWidth = 4096, kHeight = 1024;
    CGuardPagedImage source(KernelLevelTable::MakeTraits(k420Planar, kWidth, kHeight, kNoPadding));
    CGuardPagedImage ours(KernelLevelTable::MakeTraits(kBGRA, kWidth, kHeight, kNoPadding));
    CGuardPagedImage theirs(KernelLevelTable::MakeTraits(kBGRA, kWidth, kHeight, kNoPadding));
    const CImageBufferSpec& s = source.GetSpec();
    const int strides[3] = {static_cast<int>(s.GetPlaneRowBytes(0)), static_cast<int>(s.GetPlaneRowBytes(1)),
                            static_cast<int>(s.GetPlaneRowBytes(2))};
    const int outStride = static_cast<int>(ours.GetSpec().GetPlaneRowBytes(0));
    SwsContext* context = sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUV420P, kWidth, kHeight, AV_PIX_FMT_BGRA,
                                         SWS_POINT, nullptr, nullptr, nullptr);
    ASSERT_NE(context, nullptr);
    int worst[3] = {};
    for (int strip = 0; strip < 4; ++strip) {
        for (int j = 0; j < kHeight / 2; ++j)
            for (int k = 0; k < kWidth / 2; ++k) {
                const int b = (strip * (kHeight / 2) + j) * (kWidth / 2) + k;
                s.mPlanes[1][j * strides[1] + k] = static_cast<uint8_t>((b >> 6) & 255);
                s.mPlanes[2][j * strides[2] + k] = static_cast<uint8_t>(b >> 14);
                for (int i = 0; i < 4; ++i)
                    s.mPlanes[0][(2 * j + i / 2) * strides[0] + 2 * k + i % 2] = static_cast<uint8_t>(4 * (b & 63) + i);
            }
        QVKernelContext kernel;
        kernel.mSource = &s;
        kernel.mDest = &ours.GetSpec();
        Scalar_420Planar_BGRA(&kernel);
        ASSERT_EQ(kernel.mStatus, kQVStatusDone);
        const uint8_t* planes[3] = {s.mPlanes[0], s.mPlanes[1], s.mPlanes[2]};
        uint8_t* outPlanes[1] = {theirs.GetPlane(0)};
        ASSERT_EQ(sws_scale(context, planes, strides, 0, kHeight, outPlanes, &outStride), kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                for (int c = 0; c < 3; ++c)
                    worst[c] = std::max(worst[c], std::abs(ours.GetPlane(0)[y * outStride + 4 * x + c] -
                                                           theirs.GetPlane(0)[y * outStride + 4 * x + c]));
    }
    sws_freeContext(context);
    // swscale's integer coefficients round away from the exact factors: the
    // fixed-point kernels lie within 2 of it, and the exact arithmetic here
    // within 1 of those (B, G, R in memory order).
    EXPECT_LE(worst[0], 2) << "blue";
    EXPECT_LE(worst[1], 3) << "green";
    EXPECT_LE(worst[2], 1) << "red";
}

}  // namespace
