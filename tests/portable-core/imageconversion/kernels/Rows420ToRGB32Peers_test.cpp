// The 4:2:0 planar to 32-bit RGB reference beside the libraries a user would
// otherwise pick, over every (Y, U, V): libyuv and swscale must agree within
// their known differences of rounding and coefficients.
#include <gtest/gtest.h>

#include <libyuv.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <vector>

#include "portable-core/imageconversion/kernels/Rows420ToRGB32.h"

namespace {

constexpr int kWidth = 4096;
constexpr int kStripHeight = 1024;  // four strips hold all 2^24 inputs

// A strip of a 4096 x 4096 picture in which each 2 x 2 block has its own
// chroma pair and four luma values, so that every (Y, U, V) occurs once:
// block b carries U = (b >> 6) & 255, V = b >> 14 and luma 4 (b & 63) + 0..3.
struct Strip {
    std::vector<uint8_t> luma = std::vector<uint8_t>(kWidth * kStripHeight);
    std::vector<uint8_t> cb = std::vector<uint8_t>(kWidth / 2 * kStripHeight / 2);
    std::vector<uint8_t> cr = std::vector<uint8_t>(kWidth / 2 * kStripHeight / 2);

    explicit Strip(int index)
    {
        for (int by = 0; by < kStripHeight / 2; ++by)
            for (int bx = 0; bx < kWidth / 2; ++bx) {
                const int block = (index * kStripHeight / 2 + by) * (kWidth / 2) + bx;
                cb[by * kWidth / 2 + bx] = static_cast<uint8_t>(block >> 6);
                cr[by * kWidth / 2 + bx] = static_cast<uint8_t>(block >> 14);
                for (int i = 0; i < 4; ++i)
                    luma[(2 * by + i / 2) * kWidth + 2 * bx + i % 2] = static_cast<uint8_t>(4 * (block & 63) + i);
            }
    }

    std::vector<uint8_t> ConvertWithReference() const
    {
        std::vector<uint8_t> out(4 * kWidth * kStripHeight);
        for (int k = 0; k < kStripHeight / 2; ++k) {
            Rows420ToRGB32Args args;
            args.y0 = &luma[2 * k * kWidth];
            args.y1 = &luma[(2 * k + 1) * kWidth];
            args.u = &cb[k * kWidth / 2];
            args.v = &cr[k * kWidth / 2];
            args.d0 = &out[2 * k * 4 * kWidth];
            args.d1 = &out[(2 * k + 1) * 4 * kWidth];
            args.width = kWidth;
            kRows420ToRGB32Reference.rows[kQV420Full][kQVOrderBGRA](args);
        }
        return out;
    }
};

// The largest difference per channel (B, G, R in memory order), with alpha
// left out: the peers write 255 where the reference writes the alpha level.
void AccumulateDifferences(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& theirs, int worst[3])
{
    for (size_t i = 0; i < ours.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            worst[c] = std::max(worst[c], std::abs(ours[i + c] - theirs[i + c]));
}

TEST(Rows420ToRGB32Peers, ReferenceBesideLibyuv)
{
    int worst[3] = {};
    for (int index = 0; index < 4; ++index) {
        const Strip strip(index);
        const std::vector<uint8_t> ours = strip.ConvertWithReference();
        std::vector<uint8_t> theirs(ours.size());
        // libyuv's "ARGB" is B, G, R, A in memory: our BGRA.
        ASSERT_EQ(libyuv::I420ToARGB(strip.luma.data(), kWidth, strip.cb.data(), kWidth / 2, strip.cr.data(),
                                     kWidth / 2, theirs.data(), 4 * kWidth, kWidth, kStripHeight),
                  0);
        AccumulateDifferences(ours, theirs, worst);
    }
    EXPECT_LE(worst[2], 1) << "red";
    EXPECT_LE(worst[1], 1) << "green";
    EXPECT_LE(worst[0], 3) << "blue";
}

TEST(Rows420ToRGB32Peers, ReferenceBesideSwscaleNearestChroma)
{
    SwsContext* context = sws_getContext(kWidth, kStripHeight, AV_PIX_FMT_YUV420P, kWidth, kStripHeight,
                                         AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    ASSERT_NE(context, nullptr);
    int worst[3] = {};
    for (int index = 0; index < 4; ++index) {
        const Strip strip(index);
        const std::vector<uint8_t> ours = strip.ConvertWithReference();
        std::vector<uint8_t> theirs(ours.size());
        const uint8_t* planes[3] = {strip.luma.data(), strip.cb.data(), strip.cr.data()};
        const int strides[3] = {kWidth, kWidth / 2, kWidth / 2};
        uint8_t* outPlanes[1] = {theirs.data()};
        const int outStrides[1] = {4 * kWidth};
        ASSERT_EQ(sws_scale(context, planes, strides, 0, kStripHeight, outPlanes, outStrides), kStripHeight);
        AccumulateDifferences(ours, theirs, worst);
    }
    sws_freeContext(context);
    for (int c = 0; c < 3; ++c)
        EXPECT_LE(worst[c], 2) << "channel " << c;
}

}  // namespace
