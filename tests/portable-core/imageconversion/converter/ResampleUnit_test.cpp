// The resample unit, through the converter and called directly.
#include <gtest/gtest.h>

extern "C" {
#include <libswscale/swscale.h>
}
#include <libyuv.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "portable-core/imageconversion/ResamplingWindows.h"
#include "portable-core/imageconversion/TResamplingFilterCoefficients.h"
#include "portable-core/imageconversion/converter/QVBasicConverter.h"
#include "portable-core/imageconversion/kernels/QVResampleUnitKernels.h"
#include "portable-core/imageconversion/kernels/ResampleRows.h"
#include "tests/support/imageconversion/CCapturingRelayLogger.h"
#include "tests/support/imageconversion/CGuardPagedImage.h"

namespace {

// Leaves alignment, flags, insets and plane allocations at their defaults; the tests that depend
// on those set them on the result before they build an image.
CImageTraits MakeTraits(int32_t format, int32_t width, int32_t height)
{
    CImageTraits traits;
    traits.mFormat = {format, kComponentOrderNormal};
    traits.mWidth = width;
    traits.mHeight = height;
    traits.mPixelAspectRatio = 1;
    return traits;
}

CImageConversionOptions Scaling(int32_t mode)
{
    CImageConversionOptions options;
    options.mScalingMode = mode;
    return options;
}

// Fills whole planes, padding included, so a read beyond the picture but still inside the plane
// finds the same value as the picture itself.
void FillPlanes(CGuardPagedImage& image, uint8_t value)
{
    for (int p = 0; p < GetPlaneCount(image.GetSpec().mFormat.mPixelFormat); ++p)
        std::memset(image.GetPlane(p), value, image.GetPlaneSize(p));
}

// Every mode on every kind of plane keeps a constant picture constant, at
// the edges too; the horizontal-only modes floor and may lose one level.
TEST(ResampleUnit, ConstantPicturesStayConstantUnderEveryMode)
{
    QVBasicConverter converter{CRelayLoggerPtr()};
    struct Sizes {
        int32_t from[2], to[2];
    };
    // One reduction, one enlargement and one tiny picture. At 6x6 to 4x4 the 4:2:0 chroma planes
    // are only 3x3 and 2x2, so a filter can reach past opposite edges at once. All sizes are even,
    // so the chroma sizes halve without a remainder.
    const Sizes sizes[] = {{{334, 38}, {200, 26}}, {{62, 24}, {150, 50}}, {{6, 6}, {4, 4}}};
    for (int32_t format : {k420Planar, k420SemiPlanarUV, kBGRA, k444Planar}) {
        for (const Sizes& s : sizes) {
            for (int mode = kResampleHorizLow; mode <= kResampleHigh; ++mode) {
                // The two low bits of a mode choose the horizontal quality and the next two the
                // vertical one; zero means no pass in that direction. The destination must then
                // keep the source size there: a horizontal-only mode takes 334x38 to 200x38, not
                // to 200x26.
                const bool horizontal = (mode & 3) != 0, vertical = (mode & 12) != 0;
                const int32_t toWidth = horizontal ? s.to[0] : s.from[0];
                const int32_t toHeight = vertical ? s.to[1] : s.from[1];
                CGuardPagedImage source(MakeTraits(format, s.from[0], s.from[1]));
                // 201 lies well away from 0 and 255, so filter weights that add up to too much or
                // too little show as a changed value and are not hidden by clamping.
                FillPlanes(source, 201);
                CGuardPagedImage destination(MakeTraits(format, toWidth, toHeight));
                // The answer is 1.0 even when just one direction is scaled, so a resample does not
                // fold the change of size into the pixel aspect ratio.
                ASSERT_EQ(converter.Convert(source.GetSpec(), destination.GetSpec(), Scaling(mode)), 1.0)
                    << format << " mode " << mode;
                for (int p = 0; p < GetPlaneCount(format); ++p) {
                    const int64_t stride = destination.GetSpec().GetPlaneRowBytes(p);
                    // Counts the bytes of picture in a row, which the stride may exceed: 200
                    // columns of BGRA are 800 bytes. Padding is left out of this loop.
                    const int32_t bytes = (toWidth >> GetHorizontalShift(format, p)) * GetBytesPerElement(format, p);
                    for (int32_t y = 0; y < toHeight >> GetVerticalShift(format, p); ++y)
                        for (int32_t x = 0; x < bytes; ++x) {
                            const int value = destination.GetPlane(p)[y * stride + x];
                            ASSERT_TRUE(value == 201 || (!vertical && value == 200))
                                << format << " mode " << mode << " plane " << p << " at " << x << "," << y << " = "
                                << value;
                        }
                }
                // The rectangle is the area the conversion may write. An empty description means
                // that the poison outside it is intact, so this catches writes past the picture
                // that the value loop above cannot see.
                EXPECT_EQ(destination.DescribeLostPoison({0, 0, double(toWidth), double(toHeight)}), "");
            }
        }
    }
}

// A 4:2:0 image runs three planes: the chroma planes at half the sizes and
// origin, with the full-resolution filters, as lone 8-bit planes would.
TEST(ResampleUnit, SubsampledPlanesAreHalvedAndShareTheFilters)
{
    QVBasicConverter converter{CRelayLoggerPtr()};
    CGuardPagedImage source(MakeTraits(k420Planar, 192, 108));
    source.FillRandom(3);
    CGuardPagedImage destination(MakeTraits(k420Planar, 128, 72));
    // The picture goes from 192x108 to 128x72, a step of 3:2 in both directions. The chroma planes
    // go from 96x54 to 64x36, which is again 3:2, and this is why one pair of filters can serve
    // all three planes.
    ASSERT_EQ(converter.Convert(source.GetSpec(), destination.GetSpec(), Scaling(kResampleHigh)), 1.0);
    for (int p = 0; p < 3; ++p) {
        const int shift = p == 0 ? 0 : 1;
        // Each plane is copied into an 8-bit image of its own and scaled alone, which gives the
        // expected bytes without any subsampling being involved.
        CGuardPagedImage plane(MakeTraits(kLuma8, 192 >> shift, 108 >> shift));
        const int64_t inStride = source.GetSpec().GetPlaneRowBytes(p);
        for (int y = 0; y < 108 >> shift; ++y)
            std::memcpy(plane.GetPlane(0) + y * plane.GetSpec().GetPlaneRowBytes(0), source.GetPlane(p) + y * inStride,
                        size_t(192 >> shift));
        CGuardPagedImage out(MakeTraits(kLuma8, 128 >> shift, 72 >> shift));
        ASSERT_EQ(converter.Convert(plane.GetSpec(), out.GetSpec(), Scaling(kResampleHigh)), 1.0);
        for (int y = 0; y < 72 >> shift; ++y)
            ASSERT_EQ(std::memcmp(out.GetPlane(0) + y * out.GetSpec().GetPlaneRowBytes(0),
                                  destination.GetPlane(p) + y * destination.GetSpec().GetPlaneRowBytes(p),
                                  size_t(128 >> shift)),
                      0)
                << "plane " << p << " row " << y;
    }
}

TEST(ResampleUnit, EqualPackedFormatsDoNotResample)
{
    QVBasicConverter converter{CRelayLoggerPtr()};
    CGuardPagedImage source(MakeTraits(k422UYVY, 64, 32));
    CGuardPagedImage destination(MakeTraits(k422UYVY, 48, 20));
    // Having the same format on both sides is not enough for a packed 4:2:2 image: the converter
    // answers 0, its sign of failure, and must leave the destination untouched.
    EXPECT_EQ(converter.Convert(source.GetSpec(), destination.GetSpec(), Scaling(kResampleHigh)), 0.0);
    EXPECT_EQ(destination.DescribeLostPoison(), "");
}

using Filter = TResamplingFilterCoefficients<short>;

// Calls the unit directly with the given filters.
struct DirectCall {
    // Read by the tests after construction: the unit leaves its answer in mStatus.
    QVKernelContext context;
    alignas(16) uint8_t scratch[160] = {};
    QVResampleFilters filters;

    // Runs the unit inside the constructor, so the images and filters have to live only until it
    // returns. The context points at the filters member and that points at scratch, all within
    // this object, so a copy would still refer to the original. A null filter means no pass in
    // that direction.
    DirectCall(const CImageBufferSpec& source, const CImageBufferSpec& destination, const Filter* horizontal,
               const Filter* vertical, uint32_t flags = 0)
    {
        filters.mHorizontal = horizontal;
        filters.mVertical = vertical;
        filters.mScratch = scratch;
        context.mSource = &source;
        context.mDest = &destination;
        context.mWorkArea = &filters;
        context.mFlags = flags;
        VU_Identity8_Resample(&context);
    }
};

TEST(ResampleUnit, RefusalsAndEmptyFormats)
{
    // The first two numbers are the phase count and the source step, so two destination pixels
    // cover three source pixels. That fits 48 to 32 columns and 30 to 20 rows. The third filter
    // has a step of 1:1, which scales nothing.
    const Filter horizontal({&HannWindow, 2, 3, 8});
    const Filter vertical({&HannWindow, 2, 3, 8});
    const Filter unit({&HannWindow, 1, 1, 2});
    CGuardPagedImage source(MakeTraits(kLuma8, 48, 30));
    source.FillRandom(1);
    CGuardPagedImage destination(MakeTraits(kLuma8, 32, 20));

    // The work area carries the filters, so a context without one has to be refused before
    // anything is written.
    QVKernelContext noWorkArea;
    noWorkArea.mSource = &source.GetSpec();
    noWorkArea.mDest = &destination.GetSpec();
    VU_Identity8_Resample(&noWorkArea);
    EXPECT_EQ(noWorkArea.mStatus, kQVStatusUnavailable);

    // "ResampleVertLow" at equal heights: both directions count as absent.
    EXPECT_EQ(DirectCall(source.GetSpec(), destination.GetSpec(), nullptr, &unit).context.mStatus,
              kQVStatusUnavailable);
    // 16-byte strips exist only without a horizontal pass.
    EXPECT_EQ(DirectCall(source.GetSpec(), destination.GetSpec(), &horizontal, &vertical, kQVContextFlagStrips)
                  .context.mStatus,
              kQVStatusUnavailable);
    // One check covers the three refusals above, since they all share this destination.
    EXPECT_EQ(destination.DescribeLostPoison(), "");

    // 3-byte elements find no row kernel; nothing is written.
    CGuardPagedImage rgb(MakeTraits(kRGB24, 48, 30));
    CGuardPagedImage rgbOut(MakeTraits(kRGB24, 32, 20));
    EXPECT_EQ(DirectCall(rgb.GetSpec(), rgbOut.GetSpec(), &horizontal, &vertical).context.mStatus,
              kQVStatusUnavailable);
    EXPECT_EQ(rgbOut.DescribeLostPoison(), "");

    // A source of format 0 answers 0 and writes nothing.
    CImageBufferSpec any = source.GetSpec();
    // Only the format changes; sizes and planes still describe the real source. The status is
    // kQVStatusDone and not a refusal, so a caller cannot tell from it that no pixels were
    // produced.
    any.mFormat.mPixelFormat = kAnyFormat;
    EXPECT_EQ(DirectCall(any, destination.GetSpec(), &horizontal, &vertical).context.mStatus, kQVStatusDone);
    EXPECT_EQ(destination.DescribeLostPoison(), "");
}

TEST(ResampleUnit, WideStripsGiveTheSameBytes)
{
    // Two rows for every three: 30 luma rows become 20, and 15 chroma rows become 10. The width
    // stays at 62 because there is no horizontal filter.
    const Filter vertical({&HannWindow, 2, 3, 4});
    // A row of 62 bytes is three 16-byte strips and 14 bytes over, so the strip variant must also
    // get the unfinished end of each row right.
    CGuardPagedImage source(MakeTraits(k420SemiPlanarUV, 62, 30));
    source.FillRandom(9);
    CGuardPagedImage narrow(MakeTraits(k420SemiPlanarUV, 62, 20));
    CGuardPagedImage wide(MakeTraits(k420SemiPlanarUV, 62, 20));
    EXPECT_EQ(DirectCall(source.GetSpec(), narrow.GetSpec(), nullptr, &vertical).context.mStatus, kQVStatusDone);
    EXPECT_EQ(DirectCall(source.GetSpec(), wide.GetSpec(), nullptr, &vertical, kQVContextFlagStrips).context.mStatus,
              kQVStatusDone);
    // Compares the planes at full size, so the two variants must also agree on any bytes beyond
    // the picture.
    for (int p = 0; p < 2; ++p)
        EXPECT_EQ(std::memcmp(narrow.GetPlane(p), wide.GetPlane(p), narrow.GetPlaneSize(p)), 0);
}

// The overscan's left and top enter the origin even without the decoder
// flag, truncated: a left inset of 3.7 puts destination column 0 on column 3.
TEST(ResampleUnit, OverscanOriginIsTruncated)
{
    // One phase with a step of 2 takes every second source column. With the origin at 3,
    // destination column 15 sits on source column 3 + 2 * 15 = 33, still inside the 40 columns.
    const Filter horizontal({&HannWindow, 1, 2, 4});
    CGuardPagedImage source(MakeTraits(kLuma8, 40, 4));
    source.FillRandom(5);
    CImageBufferSpec inset = source.GetSpec();
    // Only the left inset is set, and mFlags stays at its default. The spec is a copy, so the
    // source image itself keeps its geometry.
    inset.mGeometry.mOverscan = {3.7, 0, 0, 0};
    CGuardPagedImage destination(MakeTraits(kLuma8, 16, 4));
    ASSERT_EQ(DirectCall(inset, destination.GetSpec(), &horizontal, nullptr).context.mStatus, kQVStatusDone);

    // The expected rows are packed at 16 bytes each, which is why mDstRowBytes below is 16 and not
    // the stride of the destination image.
    std::vector<uint8_t> expected(16 * 4);
    const uint8_t* slots[8];
    alignas(16) uint8_t scratch[160];
    // Describes the same pass by hand. The origin is written down as a plain number, so the
    // expected bytes do not depend on how the unit works it out from the overscan.
    QVResamplePlaneJob job;
    job.mSrcPlane = source.GetPlane(0);
    job.mDstPlane = expected.data();
    job.mHorzTable = horizontal.mTable;
    job.mScratch = scratch;
    job.mColumnSources = slots;
    // Phases and step repeat the numbers given to the filter. They must match it, since mHorzTable
    // points at coefficients built for exactly that pair.
    job.mHorzPhases = 1;
    job.mHorzStep = 2;
    job.mSrcWidth = 40;
    job.mSrcHeight = 4;
    job.mDstWidth = 16;
    job.mDstHeight = 4;
    // 3.7 truncated; rounding would give 4 and shift every column by one.
    job.mSrcX = 3;
    job.mSrcRowBytes = static_cast<int32_t>(source.GetSpec().GetPlaneRowBytes(0));
    job.mDstRowBytes = 16;
    // The first argument repeats the last number of the filter, 4, and the second is the one byte
    // per element of kLuma8, so the lookup finds the reference row function that fits this table.
    kResampleRowsReference.rows[FindResampleMember(4, 1, 8, false)](&job);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(std::memcmp(destination.GetPlane(0) + r * destination.GetSpec().GetPlaneRowBytes(0),
                              expected.data() + r * 16, 16),
                  0)
            << "row " << r;
}

// An overscan inset wider than the source leaves it no columns: the front
// end refuses to build a filter for that (it would have a negative phase
// count), logs one line and writes nothing.
TEST(ResampleUnit, NoFilterForASourceTheInsetsEatUp)
{
    CGuardPagedImage source(MakeTraits(kLuma8, 48, 30));
    source.FillRandom(3);
    // 48 columns minus an inset of 100 leaves -52. The heights are equal at 30, so a
    // horizontal-only mode is otherwise valid here and the inset is the only reason to refuse.
    source.GetSpec().mGeometry.mOverscan = {100, 0, 0, 0};
    CGuardPagedImage destination(MakeTraits(kLuma8, 32, 30));
    destination.Poison();
    // Held by a counted pointer in the test as well, so the captured lines can still be read after
    // the conversion.
    CCountedPtr<CCapturingRelayLogger> capture{new CCapturingRelayLogger};
    QVBasicConverter converter{CRelayLoggerPtr(capture.get())};
    EXPECT_EQ(converter.Convert(source.GetSpec(), destination.GetSpec(), Scaling(kResampleHorizLow)), 0);
    EXPECT_EQ(destination.DescribeLostPoison(), "");
    std::vector<std::string> errors;
    // Only lines of level 5 are counted; messages at other levels may come and go without breaking
    // the test.
    for (const CCapturingRelayLogger::Line& line : capture->GetLines())
        if (line.level == 5)
            errors.push_back(line.text);
    ASSERT_EQ(errors.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The rest of the message is left open.
    EXPECT_EQ(errors[0].rfind("Cannot resample ", 0), 0u) << errors[0];
}

// Peak signal-to-noise ratio in decibels for 8-bit samples, from the mean squared difference. If
// every byte is off by one, the mean is 1 and the result about 48.1. Equal buffers would divide by
// zero, so they answer a fixed 99.
double PSNR(const uint8_t* a, const uint8_t* b, size_t n)
{
    double sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (sum / double(n)));
}

// 1080p to 720p with "ResampleHigh" on smooth gradients, against swscale's
// Lanczos and libyuv's box filter. The unit puts destination 0 on source 0
// without a half-sample offset, so only the PSNR means something.
// A picture that already is one field has no field left to drop: asked to
// drop one anyway, the unit reads its rows at their own length and stays
// inside the planes (the guard pages fault on any read past them).
TEST(ResampleUnit, DroppingAFieldOfAFieldStaysInsideThePlanes)
{
    CImageTraits from = MakeTraits(k420Planar, 320, 2);
    from.mAlignmentBits = 0x00030004;
    // Marks the two-row source as a single field already, before the options below ask for another
    // field to be dropped.
    from.mGeometry.mGeometryMode = kDropTopField;
    CImageTraits to = MakeTraits(k420Planar, 276, 260);
    to.mAlignmentBits = 0x00030004;
    CGuardPagedImage source(from);
    CGuardPagedImage destination(to);
    FillPlanes(source, 90);
    for (int32_t field : {kDropFieldEven, kDropFieldOdd}) {
        SCOPED_TRACE(field);
        // The horizontal and vertical qualities occupy separate bits, so they can be combined
        // freely with a bitwise or.
        CImageConversionOptions options = Scaling(kResampleHorizMedium | kResampleVertLow);
        options.mDropField = field;
        QVBasicConverter converter{CRelayLoggerPtr()};
        EXPECT_GT(converter.Convert(source.GetSpec(), destination.GetSpec(), options), 0);
        // A constant picture stays exactly constant when there is a vertical pass, so the first
        // byte must be 90; this shows that the picture was really written.
        EXPECT_EQ(destination.GetPlane(0)[0], 90);
    }
}

// A destination with damaged decoder margins: the unit measures it as the
// traits do (the doubled trim in 64 bits, no overflow), so it writes only
// inside the destination's planes.
TEST(ResampleUnit, DamagedDecoderMarginsOfTheDestinationAreMeasuredAsTheTraitsDo)
{
    CImageTraits from = MakeTraits(k420Planar, 11, 6);
    from.mAlignmentBits = 1;
    CImageTraits to = MakeTraits(k420Planar, 11, 131);
    to.mAlignmentBits = 0x00010001;
    to.mFlags = kImageFlagDecoderOverscan;
    // Twice 1e12 is 2e12, far above the 2147483647 that a 32-bit integer holds, so a narrower trim
    // would give a wrong size and let the unit write in the wrong place.
    to.mGeometry.mOverscan = {-1e12, -64, -1e12, -1e12};
    CGuardPagedImage source(from);
    CGuardPagedImage destination(to);
    FillPlanes(source, 90);
    destination.Poison();
    QVBasicConverter converter{CRelayLoggerPtr()};
    EXPECT_GT(converter.Convert(source.GetSpec(), destination.GetSpec(), Scaling(kResampleHorizLow | kResampleVertLow)),
              0);
    // The permitted area comes from the effective size that the traits compute, so the test fails
    // if the unit measures the destination as larger than they do.
    EXPECT_EQ(destination.DescribeLostPoison(
                  {0, 0, double(to.GetEffectiveWidth()), double(to.GetEffectiveHeight())}),
              "");
}

// Planes that hold fewer rows than the aligned picture the unit resamples
// over: the rows past a plane's end are not read (the guard pages fault on
// any read past them); they repeat its last row.
TEST(ResampleUnit, ShortPlanesAreReadToTheirLastRowOnly)
{
    CImageTraits from = MakeTraits(k420Planar, 3, 63);
    // The low half is the power of two for columns, the high half that for rows: 3 columns round
    // up to 2^3 = 8 and 63 rows to 2^7 = 128.
    from.mAlignmentBits = 0x00070003;  // 8 columns, 128 rows
    from.mPlaneAllocWidth[0] = from.mPlaneAllocWidth[1] = 135;
    from.mPlaneAllocHeight[0] = 255;
    from.mPlaneAllocHeight[1] = from.mPlaneAllocHeight[2] = 64;
    CGuardPagedImage source(from);
    CGuardPagedImage destination(MakeTraits(k420Planar, 484, 240));
    FillPlanes(source, 90);
    QVBasicConverter converter{CRelayLoggerPtr()};
    EXPECT_GT(converter.Convert(source.GetSpec(), destination.GetSpec(), Scaling(kResampleHorizHigh | kResampleVertMedium)),
              0);
    const CImageBufferSpec& out = destination.GetSpec();
    // Row 119 is the last of the 240 / 2 = 120 chroma rows, so this byte comes from the bottom of
    // the source, where rows past the plane's end would be needed.
    EXPECT_EQ(destination.GetPlane(1)[119 * out.GetPlaneRowBytes(1)], 90);
}

TEST(ResampleUnit, HighQualityDownscaleAgainstPeers)
{
    QVBasicConverter converter{CRelayLoggerPtr()};
    CGuardPagedImage source(MakeTraits(k420Planar, 1920, 1080));
    const int widths[3] = {1920, 960, 960}, heights[3] = {1080, 540, 540};
    // The code below uses the widths as strides, both when filling the planes and when handing
    // them to the two libraries, so the rows must have no padding.
    for (int p = 0; p < 3; ++p)
        ASSERT_EQ(source.GetSpec().GetPlaneRowBytes(p), widths[p]);
    // The values stay within 128 +/- 100, that is 28 to 228, so they fit a byte without clipping.
    // The waves are hundreds of pixels long and differ from plane to plane, so mixed-up planes
    // would show.
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < heights[p]; ++y)
            for (int x = 0; x < widths[p]; ++x)
                source.GetPlane(p)[y * widths[p] + x] = static_cast<uint8_t>(
                    128 + 100 * std::sin((x * (p + 1)) / 300.0 + y / 200.0) * std::cos(y / (250.0 + 50 * p)));
    CGuardPagedImage ours(MakeTraits(k420Planar, 1280, 720));
    ASSERT_EQ(converter.Convert(source.GetSpec(), ours.GetSpec(), Scaling(kResampleHigh)), 1.0);

    const int outWidths[3] = {1280, 640, 640}, outHeights[3] = {720, 360, 360};
    std::vector<uint8_t> lanczos[3], box[3];
    for (int p = 0; p < 3; ++p) {
        lanczos[p].resize(size_t(outWidths[p]) * outHeights[p]);
        box[p].resize(lanczos[p].size());
    }
    SwsContext* sws = sws_getContext(1920, 1080, AV_PIX_FMT_YUV420P, 1280, 720, AV_PIX_FMT_YUV420P, SWS_LANCZOS,
                                     nullptr, nullptr, nullptr);
    ASSERT_NE(sws, nullptr);
    const uint8_t* in[3] = {source.GetPlane(0), source.GetPlane(1), source.GetPlane(2)};
    uint8_t* out[3] = {lanczos[0].data(), lanczos[1].data(), lanczos[2].data()};
    // sws_scale returns the number of rows it wrote, so 720 means a complete picture. The width
    // arrays serve as strides, as all these buffers are packed.
    ASSERT_EQ(sws_scale(sws, in, widths, 0, 1080, out, outWidths), 720);
    sws_freeContext(sws);
    ASSERT_EQ(libyuv::I420Scale(in[0], 1920, in[1], 960, in[2], 960, 1920, 1080, box[0].data(), 1280, box[1].data(),
                                640, box[2].data(), 640, 1280, 720, libyuv::kFilterBox),
              0);
    // PSNR walks each plane as one flat run of bytes, so our result must be packed like the two
    // peers or the rows would drift apart.
    for (int p = 0; p < 3; ++p)
        ASSERT_EQ(ours.GetSpec().GetPlaneRowBytes(p), outWidths[p]);
    for (int p = 0; p < 3; ++p) {
        const double againstLanczos = PSNR(ours.GetPlane(p), lanczos[p].data(), lanczos[p].size());
        const double againstBox = PSNR(ours.GetPlane(p), box[p].data(), box[p].size());
        // 40 dB allows a mean squared difference of about 6.5, or roughly 2.5 levels. The box
        // limit is looser: 35 dB allows about 20.6, or 4.5 levels.
        EXPECT_GE(againstLanczos, 40.0) << "plane " << p;
        EXPECT_GE(againstBox, 35.0) << "plane " << p;
        // Recorded in the test report as well, so a slow loss of quality can be followed while the
        // limits still hold.
        RecordProperty("psnr_lanczos_plane" + std::to_string(p), std::to_string(againstLanczos));
        RecordProperty("psnr_box_plane" + std::to_string(p), std::to_string(againstBox));
        std::printf("plane %d: PSNR %.2f dB against swscale Lanczos, %.2f dB against libyuv box\n", p,
                    againstLanczos, againstBox);
    }
}

}  // namespace
