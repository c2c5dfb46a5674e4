// The rotate unit: every code and variant against the reference, both mirror
// paths, and libyuv's rotations, mirrors and transposes bit for bit.
#include <gtest/gtest.h>
#include <libyuv.h>

#include <cstring>
#include <string>
#include <vector>

#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "portable-core/imageconversion/kernels/QVRotateUnitKernels.h"
#include "portable-core/imageconversion/kernels/RotateRows.h"
#include "tests/support/imageconversion/CGuardPagedImage.h"
#include "tests/support/imageconversion/RunnableKernelWords.h"

namespace {

CImageTraits MakeTraits(int32_t format, int32_t width, int32_t height)
{
    CImageTraits traits;
    traits.mFormat = {format, kComponentOrderNormal};
    traits.mWidth = width;
    traits.mHeight = height;
    traits.mPixelAspectRatio = 1;
    traits.mAlignmentBits = 1;  // room for the last chroma sample of odd sizes
    return traits;
}

// Wraps one call of the unit: both specs are lent to the context for the call, and the result is
// the status the unit leaves there. The shuffles argument is separate from the CPU feature word,
// so a test can combine either setting with any word.
int32_t Rotate(const CImageBufferSpec& source, const CImageBufferSpec& dest, uint32_t code, bool shuffles)
{
    QVKernelContext context;
    context.mSource = &source;
    context.mDest = &dest;
    // The code sits in a bit field of the flags, next to the single SSSE3 bit.
    context.mFlags = (code << kQVContextRotationShift) | (shuffles ? kQVContextFlagSSSE3 : 0u);
    VU_Identity8_Rotate(&context);
    return context.mStatus;
}

// Codes 4 to 7 exchange rows and columns, so their destination must be made with width and height
// swapped.
bool Transposes(uint32_t code) { return code >= 4; }

// The bytes of each plane's picture rows.
std::vector<std::vector<uint8_t>> Planes(const CGuardPagedImage& image, int32_t width, int32_t height)
{
    // Row padding is dropped, so images with different strides or plane offsets compare equal when
    // their pictures do. Rows are read from the start of each plane, which suits images without a
    // left margin.
    const CImageBufferSpec& spec = image.GetSpec();
    const int32_t format = spec.mFormat.mPixelFormat;
    std::vector<std::vector<uint8_t>> planes;
    for (int p = 0; p < GetPlaneCount(format); ++p) {
        // Subsampled sizes round up: a width of 13 with a shift of 1 gives (13 + 1) >> 1 = 7
        // samples, while a shift of 0 adds nothing. The sample count is then scaled to bytes.
        const int32_t bytes = ((width + (1 << GetHorizontalShift(format, p)) - 1) >> GetHorizontalShift(format, p)) *
                              GetBytesPerElement(format, p);
        const int32_t rows = (height + (1 << GetVerticalShift(format, p)) - 1) >> GetVerticalShift(format, p);
        std::vector<uint8_t> plane;
        for (int32_t y = 0; y < rows; ++y) {
            const uint8_t* row = image.GetPlane(p) + y * spec.GetPlaneRowBytes(p);
            plane.insert(plane.end(), row, row + bytes);
        }
        planes.push_back(plane);
    }
    return planes;
}

// The size is that of the source; the offset and padding apply to the destination alone.
struct Shape {
    int32_t width, height;
    int destinationOffset;  // plane starts modulo 16
    int rowPadding;
};

TEST(RotateUnit, EveryCodeAndVariantEqualsTheReference)
{
    // Besides one even, aligned case, the sizes leave remainders in both directions, down to a
    // single pixel whose chroma planes are one sample each.
    const Shape shapes[] = {{64, 32, 0, 0}, {333, 37, 3, 5}, {13, 5, 1, 0}, {97, 66, 8, 12}, {1, 1, 0, 0}};
    // Word 0 comes first on purpose: with no CPU features and no shuffles, the first run supplies
    // the result that later runs are compared with.
    std::vector<uint32_t> words{0};
    for (uint32_t word : GetRunnableKernelWords())
        words.push_back(word);
    // 4:2:2 stops at code 3 because the unit refuses to turn it by a quarter, as
    // RefusalsLeaveWhatTheyRefuse checks.
    for (int32_t format : {k420Planar, k420SemiPlanarUV, kBGRA, kLuma8, k422Planar, kRGB565})
        for (const Shape& shape : shapes)
            for (uint32_t code = 0; code < (format == k422Planar ? 4u : 8u); ++code) {
                // One source serves all words and both shuffle settings of a code, so differing
                // outputs can only come from the path taken.
                CGuardPagedImage source(MakeTraits(format, shape.width, shape.height), {-1, 0});
                source.FillRandom(code * 7 + format);
                const int32_t w = Transposes(code) ? shape.height : shape.width;
                const int32_t h = Transposes(code) ? shape.width : shape.height;
                std::vector<std::vector<uint8_t>> reference;
                for (uint32_t word : words)
                    for (bool shuffles : {false, true}) {
                        // The override has to outlive the Rotate call below; it ends with the loop
                        // body, before the next word is set.
                        const CNoxCpuFeatureOverride features(word);
                        // A new destination for each run, since the poison check needs bytes that
                        // no earlier run has written.
                        CGuardPagedImage dest(MakeTraits(format, w, h), {shape.destinationOffset, shape.rowPadding});
                        ASSERT_EQ(Rotate(source.GetSpec(), dest.GetSpec(), code, shuffles), kQVStatusDone);
                        // An empty description means that nothing outside the w by h picture was
                        // written.
                        EXPECT_EQ(dest.DescribeLostPoison({0, 0, double(w), double(h)}), "")
                            << "format " << format << " " << w << "x" << h << " code " << code;
                        const auto planes = Planes(dest, w, h);
                        // Filled by the first run only. Planes returns at least one plane for
                        // these formats, so the vector is not empty afterwards.
                        if (reference.empty())
                            reference = planes;
                        else
                            ASSERT_EQ(planes, reference) << "format " << format << " " << shape.width << "x"
                                                         << shape.height << " code " << code << " word " << word
                                                         << (shuffles ? " shuffles" : "");
                    }
            }
}

// Pins down the direction of code 6 by coordinates, without the reference or libyuv.
TEST(RotateUnit, QuarterTurnOfA420Image)
{
    CGuardPagedImage source(MakeTraits(k420Planar, 64, 32));
    source.FillRandom(1);
    CGuardPagedImage dest(MakeTraits(k420Planar, 32, 64));
    ASSERT_EQ(Rotate(source.GetSpec(), dest.GetSpec(), 6, true), kQVStatusDone);
    const CImageBufferSpec& in = source.GetSpec();
    const CImageBufferSpec& out = dest.GetSpec();
    // Source plane sizes; in the destination each plane has them swapped.
    const int sizes[3][2] = {{64, 32}, {32, 16}, {32, 16}};
    for (int p = 0; p < 3; ++p) {
        const int W = sizes[p][0], H = sizes[p][1];
        // Source column x becomes destination row x, and source row y becomes column H - 1 - y.
        // The top left luma pixel thus lands at the right end of row 0, in column 31: a clockwise
        // turn.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                ASSERT_EQ(dest.GetPlane(p)[x * out.GetPlaneRowBytes(p) + (H - 1 - y)],
                          source.GetPlane(p)[y * in.GetPlaneRowBytes(p) + x]);
    }
    EXPECT_EQ(dest.DescribeLostPoison({0, 0, 32, 64}), "");
}

TEST(RotateUnit, AnOddLeftMarginStartsAtThePicturesFirstColumn)
{
    // 4:2:0 with one margin column on each side: the luma picture is columns
    // 1 to 16, its chroma the eight elements from element 0.
    CImageTraits traits = MakeTraits(k420Planar, 18, 8);
    // One column off the left and one off the right leave 18 - 2 = 16 luma columns, an exact match
    // for the destination below.
    traits.mGeometry.mOverscan = {1, 0, 1, 0};
    CGuardPagedImage source(traits);
    source.FillRandom(4);
    const CImageBufferSpec& in = source.GetSpec();
    // A plain copy and an upside-down copy: both keep the columns in order, so a whole row can be
    // compared at once.
    for (uint32_t code : {0u, 2u}) {
        CGuardPagedImage dest(MakeTraits(k420Planar, 16, 8));
        ASSERT_EQ(Rotate(in, dest.GetSpec(), code, true), kQVStatusDone);
        const CImageBufferSpec& out = dest.GetSpec();
        for (int p = 0; p < 3; ++p) {
            // The margin of one luma column halves to 0 in chroma, so only luma rows start one
            // byte in.
            const int rows = p ? 4 : 8, bytes = p ? 8 : 16, first = p ? 0 : 1;
            for (int y = 0; y < rows; ++y) {
                // Code 2 reads the rows from the bottom: destination row 0 comes from row 7 in
                // luma and row 3 in chroma.
                const int from = code == 2 ? rows - 1 - y : y;
                ASSERT_EQ(std::memcmp(dest.GetPlane(p) + y * out.GetPlaneRowBytes(p),
                                      source.GetPlane(p) + from * in.GetPlaneRowBytes(p) + first, bytes),
                          0)
                    << "code " << code << " plane " << p << " row " << y;
            }
        }
    }
}

// Covers two kinds of refusal: formats and turns rejected before anything is written, and a plane
// found missing when part of the work is already done.
TEST(RotateUnit, RefusalsLeaveWhatTheyRefuse)
{
    // 3-byte elements: -1 and an unchanged destination for every code.
    for (uint32_t code = 0; code < 8; ++code) {
        CGuardPagedImage source(MakeTraits(kRGB24, 20, 10));
        CGuardPagedImage dest(MakeTraits(kRGB24, Transposes(code) ? 10 : 20, Transposes(code) ? 20 : 10));
        EXPECT_EQ(Rotate(source.GetSpec(), dest.GetSpec(), code, true), kQVStatusFailed);
        // Called without a rectangle, the check covers the picture as well, so a single written
        // pixel would be reported.
        EXPECT_EQ(dest.DescribeLostPoison(), "") << code;
    }
    // A quarter turn of 4:2:2 would not fit 4:2:2: refused, nothing written.
    for (uint32_t code = 4; code < 8; ++code) {
        // The chroma planes of a 20x10 image are 10x10 and stay so when turned, but a 10x20 image
        // in 4:2:2 has room for 5x20.
        CGuardPagedImage source(MakeTraits(k422Planar, 20, 10));
        CGuardPagedImage dest(MakeTraits(k422Planar, 10, 20));
        EXPECT_EQ(Rotate(source.GetSpec(), dest.GetSpec(), code, true), kQVStatusFailed);
        EXPECT_EQ(dest.DescribeLostPoison(), "") << code;
    }
    // A missing destination chroma plane: luma done, then -1.
    CGuardPagedImage source(MakeTraits(k420Planar, 32, 16));
    source.FillRandom(2);
    CGuardPagedImage dest(MakeTraits(k420Planar, 32, 16));
    // The plane is removed from a copy of the spec, so dest keeps its own pointers and can still
    // be inspected after the call.
    CImageBufferSpec spec = dest.GetSpec();
    spec.mPlanes[1] = nullptr;
    EXPECT_EQ(Rotate(source.GetSpec(), spec, 0, true), kQVStatusFailed);
    // Planes are handled in order: luma was complete before the missing plane was reached, so a
    // failed status does not mean an untouched destination.
    for (int y = 0; y < 16; ++y)
        ASSERT_EQ(std::memcmp(dest.GetPlane(0) + y * spec.GetPlaneRowBytes(0),
                              source.GetPlane(0) + y * source.GetSpec().GetPlaneRowBytes(0), 32),
                  0);
    // The second chroma plane does exist, but comes after the missing one and must still be all
    // poison.
    for (size_t i = 0; i < dest.GetPlaneSize(2); ++i)
        ASSERT_EQ(dest.GetPlane(2)[i], CGuardPagedImage::kPoison);
}

TEST(RotateUnit, AlignmentLevelsOfSegments)
{
    // The block is aligned to 64 so that its address does not lower the level in the cases that
    // start at its first byte.
    alignas(64) uint8_t block[64] = {};
    // The expected levels follow the low zero bits shared by the address and both numbers. 64 has
    // six, but the level is 5; for 32 and 12 it is 2, because 12 is divisible by 4 and not by 8.
    EXPECT_EQ(GetRotateLevel(block, 64, 64), 5);
    EXPECT_EQ(GetRotateLevel(block, 13, 1), 0);
    EXPECT_EQ(GetRotateLevel(block + 8, 16, 8), 3);
    EXPECT_EQ(GetRotateLevel(block, 32, 12), 2);
}

// libyuv's plane functions on the picture bytes of each plane.
struct Packed {
    // Rows lie back to back, so the stride handed to libyuv is simply the row's length in bytes.
    std::vector<std::vector<uint8_t>> planes;
    int32_t width, height;
};

Packed Pack(const CGuardPagedImage& image, int32_t width, int32_t height)
{
    return {Planes(image, width, height), width, height};
}

// Codes 6, 7, 3 and 1 as libyuv's 90, 270, 180 and mirror, code 4 as its
// transpose, code 2 as a copy read with a negative height and code 5 as the
// transpose turned by 180.
std::vector<std::vector<uint8_t>> LibyuvI420(const Packed& in, uint32_t code)
{
    // Chroma rounds up as in Planes. For 333x37 it is 167x19, and a transposing code gives 37x333
    // with chroma 19x167; the destination strides follow from that swap.
    const int32_t W = in.width, H = in.height;
    const int32_t cw = (W + 1) / 2, ch = (H + 1) / 2;
    const bool t = Transposes(code);
    const int32_t ow = t ? H : W, oh = t ? W : H, ocw = t ? ch : cw;
    std::vector<std::vector<uint8_t>> out = {std::vector<uint8_t>(size_t(ow) * oh),
                                             std::vector<uint8_t>(size_t(ocw) * (t ? cw : ch)),
                                             std::vector<uint8_t>(size_t(ocw) * (t ? cw : ch))};
    // These pointers lead into the vectors of in and out, which must not be resized from here on.
    const uint8_t* s[3] = {in.planes[0].data(), in.planes[1].data(), in.planes[2].data()};
    uint8_t* d[3] = {out[0].data(), out[1].data(), out[2].data()};
    switch (code) {
    case 0:
        libyuv::I420Copy(s[0], W, s[1], cw, s[2], cw, d[0], ow, d[1], ocw, d[2], ocw, W, H);
        break;
    case 1:
        libyuv::I420Mirror(s[0], W, s[1], cw, s[2], cw, d[0], ow, d[1], ocw, d[2], ocw, W, H);
        break;
    case 2:
        libyuv::I420Copy(s[0], W, s[1], cw, s[2], cw, d[0], ow, d[1], ocw, d[2], ocw, W, -H);
        break;
    case 3:
        libyuv::I420Rotate(s[0], W, s[1], cw, s[2], cw, d[0], ow, d[1], ocw, d[2], ocw, W, H, libyuv::kRotate180);
        break;
    // Done plane by plane, with the source width and height of each plane; the output stride is
    // the source height.
    case 4:
        for (int p = 0; p < 3; ++p)
            libyuv::TransposePlane(s[p], p ? cw : W, d[p], p ? ocw : ow, p ? cw : W, p ? ch : H);
        break;
    case 5: {
        for (int p = 0; p < 3; ++p) {
            // The intermediate plane is ph wide and pw high, and a half turn keeps that shape, so
            // the second call uses ph for both strides.
            std::vector<uint8_t> transposed(out[p].size());
            const int32_t pw = p ? cw : W, ph = p ? ch : H;
            libyuv::TransposePlane(s[p], pw, transposed.data(), ph, pw, ph);
            libyuv::RotatePlane(transposed.data(), ph, d[p], ph, ph, pw, libyuv::kRotate180);
        }
        break;
    }
    case 6:
        libyuv::I420Rotate(s[0], W, s[1], cw, s[2], cw, d[0], ow, d[1], ocw, d[2], ocw, W, H, libyuv::kRotate90);
        break;
    default:
        libyuv::I420Rotate(s[0], W, s[1], cw, s[2], cw, d[0], ow, d[1], ocw, d[2], ocw, W, H, libyuv::kRotate270);
        break;
    }
    return out;
}

std::vector<uint8_t> LibyuvARGB(const Packed& in, uint32_t code)
{
    const int32_t W = in.width, H = in.height;
    const bool t = Transposes(code);
    const int32_t ow = t ? H : W;
    // Four bytes for each pixel; the total is the same whether or not the picture is turned, and
    // only the output stride changes.
    std::vector<uint8_t> out(size_t(W) * H * 4);
    const uint8_t* s = in.planes[0].data();
    switch (code) {
    case 0:
        libyuv::ARGBCopy(s, W * 4, out.data(), ow * 4, W, H);
        break;
    case 1:
        libyuv::ARGBMirror(s, W * 4, out.data(), ow * 4, W, H);
        break;
    case 2:
        libyuv::ARGBCopy(s, W * 4, out.data(), ow * 4, W, -H);
        break;
    case 3:
        libyuv::ARGBRotate(s, W * 4, out.data(), ow * 4, W, H, libyuv::kRotate180);
        break;
    case 4: {
        // The transpose as a quarter turn read bottom-up.
        std::vector<uint8_t> flipped(out.size());
        // Flipping moves pixel (x, y) to row H - 1 - y. The clockwise turn then sends it to row x
        // and column H - 1 - (H - 1 - y) = y, which is the transpose.
        libyuv::ARGBCopy(s, W * 4, flipped.data(), W * 4, W, -H);
        libyuv::ARGBRotate(flipped.data(), W * 4, out.data(), ow * 4, W, H, libyuv::kRotate90);
        break;
    }
    case 5: {
        std::vector<uint8_t> turned(out.size());
        // The same flip and quarter turn as in code 4 give the transpose, now H pixels wide and W
        // high. The half turn after it sends pixel (x, y) to row W - 1 - x and column H - 1 - y.
        libyuv::ARGBCopy(s, W * 4, turned.data(), W * 4, W, -H);
        std::vector<uint8_t> transposed(out.size());
        libyuv::ARGBRotate(turned.data(), W * 4, transposed.data(), H * 4, W, H, libyuv::kRotate90);
        libyuv::ARGBRotate(transposed.data(), H * 4, out.data(), ow * 4, H, W, libyuv::kRotate180);
        break;
    }
    case 6:
        libyuv::ARGBRotate(s, W * 4, out.data(), ow * 4, W, H, libyuv::kRotate90);
        break;
    default:
        libyuv::ARGBRotate(s, W * 4, out.data(), ow * 4, W, H, libyuv::kRotate270);
        break;
    }
    return out;
}

// Agreement among the unit's own variants would not reveal a mistake they share, so here the
// expected pictures come from another implementation.
TEST(RotateUnitPeers, BitExactAgainstLibyuvOnOddSizes)
{
    // Odd sizes in both directions, a tall narrow one and a single column, next to one even size.
    const int32_t sizes[][2] = {{333, 37}, {64, 32}, {17, 95}, {1, 9}};
    for (const auto& size : sizes)
        for (uint32_t code = 0; code < 8; ++code) {
            const bool t = Transposes(code);
            const int32_t w = t ? size[1] : size[0], h = t ? size[0] : size[1];
            CGuardPagedImage i420(MakeTraits(k420Planar, size[0], size[1]));
            i420.FillRandom(code + 11);
            CGuardPagedImage i420Out(MakeTraits(k420Planar, w, h));
            ASSERT_EQ(Rotate(i420.GetSpec(), i420Out.GetSpec(), code, true), kQVStatusDone);
            EXPECT_EQ(Planes(i420Out, w, h), LibyuvI420(Pack(i420, size[0], size[1]), code))
                << size[0] << "x" << size[1] << " code " << code;

            // The pixels are moved as whole groups of 4 bytes, so libyuv's ARGB functions serve
            // here without regard to the order of the components.
            CGuardPagedImage bgra(MakeTraits(kBGRA, size[0], size[1]));
            bgra.FillRandom(code + 21);
            CGuardPagedImage bgraOut(MakeTraits(kBGRA, w, h));
            ASSERT_EQ(Rotate(bgra.GetSpec(), bgraOut.GetSpec(), code, true), kQVStatusDone);
            // This format has a single plane, so the first entry is the entire picture.
            EXPECT_EQ(Planes(bgraOut, w, h)[0], LibyuvARGB(Pack(bgra, size[0], size[1]), code))
                << size[0] << "x" << size[1] << " code " << code;
        }
}

}  // namespace
