// The adaptive packed 4:2:2 kernels' choice between copy and blend, on
// writer-made 64x48 pictures: the coefficient activity against the
// threshold (exactly a quarter copies, one more blends; a negative threshold
// blends all), the list word's force bit, the comb test of predicted blocks
// (a vertical ramp blends, a picture without vertical change copies), and a
// field picture, never blended. Checked on the luma of macroblock 5's
// output lines 1 to 13, where copy gives y[r] and blend
// avg(y[r], avg(y[r - 1], y[r + 1])). And the filtered 4:2:2 edges: line 15
// blends with line 14 on both sides, line 0 with line -1 of the plane, or
// with line 1 in the picture's first macroblock row.
#include "portable-core/decoderkernels/mpeg1video/QV_MPEG1.h"
#include "tests/support/decoderkernels/mpeg1video/CQVMpeg1SliceKernelAdapter.h"
#include "tests/support/decoderkernels/mpeg2video/CMpeg2TestStream.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

constexpr int kWidth = 64, kHeight = 48, kMbWidth = 4;

MpegSyntheticSequence Sequence()
{
    MpegSyntheticSequence s;
    s.mpeg1 = true;
    s.width = kWidth;
    s.height = kHeight;
    return s;
}

MpegSyntheticPicture Picture(MpegPictureCodingType type, int temporalReference)
{
    MpegSyntheticPicture p;
    p.type = type;
    p.temporalReference = temporalReference;
    return p;
}

enum class Kind { Intra, Predicted };

struct Case {
    const char* name;
    Kind kind;
    int32_t threshold;
    bool force;       // the list word's force bit on list 0
    bool ramp;        // intra: the DC rises row by row; predicted: the reference is a vertical ramp
    bool activity7;   // intra: one coefficient of dequantised value 7 (level 1, quantiser 4, weight 16) at raster position 8 in block 0
    bool field;
    bool blend;
};

// Intra macroblocks whose DC grows by 8 a macroblock row (flat inside each macroblock) or, with
// the ramp, whose blocks differ between the upper and lower halves.
std::vector<uint8_t> Stream(const Case& c)
{
    CMpeg2TestStream s(Sequence(), Picture(MpegPictureCodingType::I, 0));
    for (int row = 1; row <= kHeight / 16; ++row) {
        s.Slice(row, 4);
        for (int m = 0; m < kMbWidth; ++m) {
            MpegSyntheticMacroblock mb = s.Intra(1, m == 0 ? 1 : 0);
            if (c.activity7 && row == 2 && m == 1)
                mb.blocks[0].coefficients = {{1, 1}};  // scan position 2: raster 8
            s.Macroblock(mb);
        }
    }
    if (c.kind == Kind::Predicted) {
        s.Picture(Picture(MpegPictureCodingType::P, 1));
        for (int row = 1; row <= kHeight / 16; ++row) {
            s.Slice(row, 4);
            for (int m = 0; m < kMbWidth; ++m) {
                MpegSyntheticMacroblock mb;
                mb.type = kMpegMbForward;
                s.Macroblock(mb);
            }
        }
    }
    return s.Bytes();
}

TEST(QVMpeg1AdaptiveChoice, CopyOrBlendPerMacroblock)
{
    const Case cases[] = {
        {"flat, threshold 1000", Kind::Intra, 1000, false, false, false, false, false},
        {"negative threshold", Kind::Intra, -1, false, false, false, false, true},
        {"force bit", Kind::Intra, 1000, true, false, false, false, true},
        {"activity 7, threshold 28", Kind::Intra, 28, false, false, true, false, false},
        {"activity 7, threshold 27", Kind::Intra, 27, false, false, true, false, true},
        {"intra, no comb test", Kind::Intra, 1000, false, false, true, false, false},
        {"predicted flat", Kind::Predicted, 1000, false, false, false, false, false},
        {"predicted ramp", Kind::Predicted, 1000, false, true, false, false, true},
        {"field, negative threshold", Kind::Intra, -1, false, false, false, true, false},
        {"field, force bit", Kind::Intra, 1000, true, false, false, true, false},
    };
    std::vector<uint8_t> ramp(size_t(1) << 20);
    for (const Case& c : cases) {
        CQVMpeg1SliceKernelAdapter kernel(VU_QVMpeg1_DecodeISlice_Packed422AdaptiveEntry,
                                          VU_QVMpeg1_DecodePSlice_Packed422AdaptiveEntry,
                                          VU_QVMpeg1_DecodeBSlice_Packed422AdaptiveEntry);
        kernel.SetOutput(true, false, 0, 0);
        std::array<uint16_t, 16> lists[2];
        std::vector<uint8_t> reference;
        int picture = -1;
        const uint8_t* lastPlane = nullptr;
        kernel.SetAdjust([&](QVMpeg1SliceJob&, QVMpeg1PictureParams& p) {
            if (p.planes[0] != lastPlane) {
                lastPlane = p.planes[0];
                ++picture;
            }
            p.filterThreshold = c.threshold;
            p.blockScale = 1.0f;
            for (int l = 0; l < 2; ++l) {
                std::copy(p.blockLists[l], p.blockLists[l] + 13, lists[l].begin());
                p.blockLists[l] = lists[l].data();
            }
            if (c.force)
                lists[0][6] = uint16_t(lists[0][6] | QVMPEG1_LIST_FORCE_FILTER);
            if (c.field)
                p.flags &= ~QVMPEG1_FRAME_PICTURE;
            if (c.kind == Kind::Predicted && picture == 1) {
                // A reference of the test's own: a vertical ramp, or flat.
                const size_t lumaSize = size_t(p.lumaStride) * (kHeight + 2);
                const size_t chromaSize = size_t(p.chromaStride) * (kHeight / 2 + 2);
                reference.assign(lumaSize + 2 * chromaSize, 100);
                if (c.ramp)
                    for (size_t y = 0; y < kHeight + 2; ++y)
                        std::fill_n(reference.begin() + ptrdiff_t(y * size_t(p.lumaStride)), p.lumaStride,
                                    uint8_t(20 + 3 * y));
                const uint8_t* planes[3] = {reference.data(), reference.data() + lumaSize,
                                            reference.data() + lumaSize + chromaSize};
                for (int k = 0; k < 3; ++k) {
                    p.forwardRef[k] = planes[k];
                    p.forwardRef[3 + k] = planes[k] + (k == 0 ? p.lumaStride : p.chromaStride);
                }
            }
        });
        CMpegVideoHost host(kernel);
        host.Decode(Stream(c));
        kernel.FinishPicture();
        ASSERT_EQ(kernel.MalformedResults(), 0) << c.name;
        const size_t last = kernel.OutputsByPicture(0).size() - 1;
        const std::vector<uint8_t>& out = kernel.OutputsByPicture(0)[last];
        const MpegDecodedFrame& frame = host.Frames()[last];
        const int32_t stride = kernel.OutputStride(0);
        // Macroblock 5: column 1, row 1 (of the frame; of the field, its lines every second frame line).
        const int32_t S = c.field ? 2 * stride : stride;
        const size_t base = size_t(c.field ? 0 : 16) * size_t(S) + 32;
        for (int r = 1; r <= 13; ++r) {
            const int field0 = c.field ? 2 * r : 16 + r;
            auto y = [&](int line, int x) { return int(frame.planes[0][size_t(line) * size_t(frame.width) + size_t(x)]); };
            for (int x = 0; x < 16; ++x) {
                const int step = c.field ? 2 : 1;
                const int a = y(field0 - step, 16 + x), b = y(field0, 16 + x), d = y(field0 + step, 16 + x);
                const int expected = c.blend ? (b + ((a + d + 1) >> 1) + 1) >> 1 : b;
                ASSERT_EQ(out[base + size_t(r) * size_t(S) + size_t(2 * x + 1)], expected)
                    << c.name << " line " << r << " x " << x;
            }
        }
    }
}

TEST(QVMpeg1AdaptiveChoice, Filtered422EdgeLines)
{
    // A 4:2:2 intra picture of textured blocks (the stream syntax of ISO/IEC 13818-2; the
    // kernel reads its slices as it reads an MPEG-1 picture's).
    MpegSyntheticSequence sequence;
    sequence.chromaFormat = 2;
    CMpeg2TestStream stream(sequence, MpegSyntheticPicture{});
    for (int row = 1; row <= 3; ++row) {
        stream.Slice(row, 4);
        for (int column = 0; column < 4; ++column) {
            MpegSyntheticMacroblock mb = stream.Intra(1);
            for (size_t b = 0; b < mb.blocks.size(); ++b) {
                const int sign = (b + size_t(column) + size_t(row)) % 2 ? 1 : -1;
                mb.blocks[b].dcDifferential = sign * int(3 + b % 5);
                mb.blocks[b].coefficients = {{0, sign * 4}, {1, -3}, {int(b % 4), 2}};
            }
            stream.Macroblock(mb);
        }
    }
    CQVMpeg1SliceKernelAdapter kernel(VU_QVMpeg1_DecodeISlice_Packed422AdaptiveEntry);
    kernel.SetOutput(true, false, 0, 0);
    kernel.SetAdjust([](QVMpeg1SliceJob&, QVMpeg1PictureParams& p) { p.filterThreshold = -1; });
    CMpegVideoHost host(kernel);
    host.Decode(stream.Bytes());
    kernel.FinishPicture();
    ASSERT_EQ(kernel.MalformedResults(), 0);
    ASSERT_EQ(host.Frames().size(), 1u);
    const MpegDecodedFrame& f = host.Frames()[0];
    const std::vector<uint8_t>& out = kernel.OutputsByPicture(0)[0];
    const int32_t stride = kernel.OutputStride(0);
    auto avg = [](int a, int b) { return (a + b + 1) >> 1; };
    for (const int row : {0, 1}) {
        auto sample = [&](int c, int line, int x) {
            const int width = c == 0 ? f.width : f.chromaWidth;
            return int(f.planes[c][size_t(16 * row + line) * size_t(width) + size_t(x)]);
        };
        for (const int r : {0, 15}) {
            const int above = r == 0 ? (row == 0 ? 1 : -1) : 14;
            const int below = r == 0 ? 1 : 14;
            for (int x = 0; x < 16; ++x) {
                const size_t at = size_t(16 * row + r) * size_t(stride) + 32 + size_t(2 * x);
                const int y = avg(sample(0, r, 16 + x), avg(sample(0, above, 16 + x), sample(0, below, 16 + x)));
                ASSERT_EQ(out[at + 1], y) << "row " << row << " line " << r << " x " << x;
                const int c = 1 + (x & 1), cx = 8 + x / 2;
                const int chroma = avg(sample(c, r, cx), avg(sample(c, above, cx), sample(c, below, cx)));
                ASSERT_EQ(out[at], chroma) << "row " << row << " line " << r << " chroma x " << x;
            }
        }
    }
}

}  // namespace
