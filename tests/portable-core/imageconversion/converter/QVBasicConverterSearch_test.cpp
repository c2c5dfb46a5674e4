/*
 * Checks how a conversion request is turned into a kernel. The constructor of the search does all
 * the work: it takes two image descriptions and the options, and leaves the outcome in its
 * members, which the tests read. No kernel is run, so most descriptions carry no pixel memory. The
 * fifth argument decides whether plane pointers are checked and failures logged; tests that pass
 * true must fill in the planes first. The last argument, if not null, receives the target
 * rectangle.
 */
#include "portable-core/imageconversion/converter/QVBasicConverterSearch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "portable-core/imageconversion/converter/QVConverterFlags.h"
#include "portable-core/imageconversion/converter/testing/QVConverterTesting.h"
#include "portable-core/imageconversion/kernels/QVUnitTag.h"
#include "tests/support/imageconversion/CCapturingRelayLogger.h"

namespace {

// Leaves the plane pointers and flags at their defaults, so an RGB image made here counts as
// transparent until it goes through Opaque. In the cases below, matrix 1 stands for BT.709, and
// differing from the default 6 is what makes a YUV side ask for a matrix.
CImageBufferSpec MakeSpec(int32_t format, int32_t width, int32_t height, uint8_t matrix = 6)
{
    CImageBufferSpec spec;
    spec.mFormat = {format, kComponentOrderNormal};
    spec.mWidth = width;
    spec.mHeight = height;
    spec.mPixelAspectRatio = 1;
    spec.mGeometry.mColorSpec.mMatrix = matrix;
    spec.mGeometry.mColorSpec.mFullRange = 0;
    return spec;
}

// The default approximation lets the search relax both colours and scaling. Cases that pass
// kApproxColorsOK or kApproxScalingOK alone show what happens when the other one is withheld.
CImageConversionOptions Options(int32_t scaling = kScalingAuto, uint32_t approximation = 6, int32_t rotation = 0)
{
    CImageConversionOptions options;
    options.mScalingMode = scaling;
    options.mApproximation = approximation;
    options.mRotation = rotation;
    return options;
}

struct SearchCase {
    const char* what;
    CImageBufferSpec source;
    CImageBufferSpec destination;
    CImageConversionOptions options;
    // Expected: null name for nothing found.
    const char* name;
    // What the kernel found can do, which may exceed the request: the plain 4:4:4 to ARGB case
    // asks for 0 and gets a kernel with 3. It is compared only when a kernel is expected.
    int32_t functionFlags;
    // What the request came to: in these cases 1 goes with a matrix, 2 with a slow source that has
    // a staging area, and 8 with a rotation. Matrix and rotation together give 9.
    int32_t requestedFlags;
};

// Only the address matters, as a fourth plane that is not null. These tests pick kernels without
// running them, so nothing is staged in these 64 bytes.
uint8_t sPlaneBytes[64];

// A slow-memory source whose fourth plane carries a staging area.
CImageBufferSpec SlowWithStaging(CImageBufferSpec spec)
{
    // Both steps are needed for a staged read: with the flag alone, the search treats the source
    // as directly readable.
    spec.mFlags |= kImageFlagSlowMemory;
    spec.mPlanes[3] = sPlaneBytes;
    return spec;
}

CImageBufferSpec Opaque(CImageBufferSpec spec)
{
    // Sets the whole alpha field and keeps the other flags. With it an RGB image keeps its matrix
    // request, where a transparent one has it dropped or refused.
    spec.mFlags |= 0xFFFFu << kImageFlagAlphaShift;
    return spec;
}

TEST(QVBasicConverterSearch, KernelForFormatsFlagsAndScalingMode)
{
    // Several cases come in pairs that differ in one property, such as the opacity, the staging
    // area or the allowed approximation. When the rules of the search change, look at both halves
    // of a pair.
    const SearchCase cases[] = {
        {"the Arm entry is passed over", MakeSpec(1, 64, 32), MakeSpec(8, 64, 32), Options(), "VU_420Planar_RGBA", 0,
         0},
        {"a BT.709 source needs a matrix", MakeSpec(1, 64, 32, 1), Opaque(MakeSpec(7, 64, 32)), Options(),
         "VU_Matrix_420Planar_Interleaved32", 1, 1},
        {"colour adjustment needs a matrix", MakeSpec(1, 64, 32), Opaque(MakeSpec(6, 64, 32)),
         [] {
             CImageConversionOptions o;
             o.mSaturation = 0.5;
             return o;
         }(),
         "VU_Matrix_420Planar_Interleaved32", 1, 1},
        {"a plain request can land on a matrix kernel", MakeSpec(3, 64, 32), MakeSpec(6, 64, 32), Options(),
         "VU_Matrix_444Planar_Interleaved32", 3, 0},
        {"slow source with a staging area", SlowWithStaging(MakeSpec(12, 64, 32)), MakeSpec(7, 64, 32), Options(),
         "VU_420SemiPlanarUV_BGRA", 2, 2},
        {"slow source relaxed for deinterlacing", SlowWithStaging(MakeSpec(12, 64, 32)), MakeSpec(7, 64, 32),
         Options(kScalingDeinterlace), "VU_420SemiPlanarUV_BGRA_Deint", 0, 2},
        {"a slow source without staging area is read directly",
         [] {
             // No fourth plane is set, so the requested flags stay 0, although the kernel found is
             // the same one as in the staged case and still reports 2.
             CImageBufferSpec s = MakeSpec(12, 64, 32);
             s.mFlags |= kImageFlagSlowMemory;
             return s;
         }(),
         MakeSpec(7, 64, 32), Options(), "VU_420SemiPlanarUV_BGRA", 2, 0},
        {"half width of 4:2:2 to ARGB has no kernel", MakeSpec(2, 64, 32), MakeSpec(6, 32, 32),
         Options(kScalingHalfWidth), nullptr, 0, 0},
        {"half height of 4:2:0 to RGBA falls back on one fourth", MakeSpec(1, 64, 32), MakeSpec(8, 64, 16),
         Options(kScalingHalfHeight), "VU_420Planar_RGBA_OneFourth", 0, 0},
        {"... but only with approximate scaling", MakeSpec(1, 64, 32), MakeSpec(8, 64, 16),
         Options(kScalingHalfHeight, kApproxColorsOK), nullptr, 0, 0},
        {"matrix request relaxed for half width", MakeSpec(1, 64, 32, 1), Opaque(MakeSpec(6, 32, 32)),
         Options(kScalingHalfWidth), "VU_420Planar_ARGB_HalfWidth", 0, 1},
        {"without approximate colours the one-fourth matrix kernel", MakeSpec(1, 64, 32, 1),
         Opaque(MakeSpec(6, 32, 32)),
         Options(kScalingHalfWidth, kApproxScalingOK), "VU_Matrix_420Planar_Interleaved32_OneFourth", 1, 1},
        {"equal formats copy", MakeSpec(1, 64, 32), MakeSpec(1, 64, 32), Options(), "Scalar_Identity", 2, 0},
        {"equal formats deinterlace", MakeSpec(1, 64, 32), MakeSpec(1, 64, 32), Options(kScalingDeinterlace),
         "VU_Identity8_Deint", 0, 0},
        {"equal formats at half width", MakeSpec(7, 64, 32), MakeSpec(7, 32, 32), Options(kScalingHalfWidth),
         "Scalar_Identity8_HalfWidth", 0, 0},
        {"equal formats at half height", MakeSpec(7, 64, 32), MakeSpec(7, 64, 16), Options(kScalingHalfHeight),
         "Scalar_Identity8_HalfHeight", 0, 0},
        {"equal formats at one fourth", MakeSpec(1, 64, 32), MakeSpec(1, 32, 16), Options(kScalingOneFourth),
         "Scalar_Identity8_OneFourth", 0, 0},
        {"equal 4:2:0 formats resample", MakeSpec(1, 64, 32), MakeSpec(1, 48, 20), Options(kResampleHigh),
         "VU_Identity8_Resample", 0, 0},
        {"equal UYVY formats do not resample", MakeSpec(4, 64, 32), MakeSpec(4, 48, 20), Options(kResampleHigh),
         nullptr, 0, 0},
        {"rotation between different formats", MakeSpec(1, 64, 32), MakeSpec(7, 32, 64),
         Options(kScalingNone, 6, kRotation90CW), nullptr, 0, 8},
        {"rotation between equal formats", MakeSpec(1, 64, 32), MakeSpec(1, 32, 64),
         Options(kScalingNone, 6, kRotation90CW), "VU_Identity8_Rotate", 8, 8},
        {"rotation of UYVY", MakeSpec(4, 64, 32), MakeSpec(4, 64, 32), Options(kScalingNone, 6, kRotation180),
         nullptr, 0, 8},
        {"matrix and rotation between equal YUV formats", MakeSpec(1, 64, 32, 6), MakeSpec(1, 64, 32, 1),
         Options(kScalingNone, 6, kRotation180), "VU_Identity8_Rotate", 8, 9},
        {"impossible geometry", MakeSpec(1, 1920, 1080), MakeSpec(7, 1280, 720), Options(kScalingNone), nullptr, 0,
         0},
        {"matrix from a transparent RGB source is dropped", MakeSpec(7, 64, 32), MakeSpec(1, 64, 32, 1), Options(),
         "VU_BGRA_420Planar", 0, 0},
        {"... or refused without approximate colours", MakeSpec(7, 64, 32), MakeSpec(1, 64, 32, 1),
         Options(kScalingAuto, kApproxScalingOK), nullptr, 0, 0},
        {"a transparent RGB destination drops the matrix too", MakeSpec(1, 64, 32, 1), MakeSpec(7, 64, 32), Options(),
         "VU_420Planar_BGRA", 0, 0},
        {"an opaque RGB source keeps its matrix", Opaque(MakeSpec(7, 64, 32)), MakeSpec(1, 64, 32, 1), Options(),
         "VU_Matrix_Interleaved32_420Planar", 1, 1},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Passing false makes this a query on traits alone; with true, the missing planes of these
        // descriptions would make the search fail.
        const QVBasicConverterSearch search(c.source, c.destination, c.options, CRelayLoggerPtr(), false, nullptr);
        EXPECT_EQ(search.mFound, c.name != nullptr);
        if (c.name) {
            EXPECT_STREQ(search.mSet.mName, c.name);
            EXPECT_EQ(search.mFunctionFlags, c.functionFlags);
        }
        // Compared for failed searches too: a rotation between different formats finds nothing but
        // must still report 8.
        EXPECT_EQ(search.mRequestedFlags, c.requestedFlags);
    }
}

TEST(QVBasicConverterSearch, WithoutTheUnitTagTheScalarEntriesServe)
{
    // The tag stays disabled as long as this object lives, which covers every search in the test.
    const CQVUnitTagDisabler disabler(QVCONVERTER_BASE);
    const QVBasicConverterSearch search(MakeSpec(1, 64, 32), MakeSpec(7, 64, 32), Options(), CRelayLoggerPtr(), false,
                                        nullptr);
    ASSERT_TRUE(search.mFound);
    // The same request with the tag enabled would have the VU entries to choose from; here the
    // search has to go on to the scalar entry further down the table.
    EXPECT_STREQ(search.mSet.mName, "Scalar_420Planar_BGRA");
    // The identity copy needs no tag; its deinterlacing form does.
    EXPECT_TRUE(QVBasicConverterSearch(MakeSpec(1, 64, 32), MakeSpec(1, 64, 32), Options(), CRelayLoggerPtr(), false,
                                       nullptr)
                    .mFound);
    EXPECT_FALSE(QVBasicConverterSearch(MakeSpec(1, 64, 32), MakeSpec(1, 64, 32), Options(kScalingDeinterlace, 2),
                                        CRelayLoggerPtr(), false, nullptr)
                     .mFound);
}

TEST(QVBasicConverterSearch, DestinationCropAlignment)
{
    CImageConversionOptions options = Options(kScalingNone);
    // The rectangle is 64 x 32, the size of the source, placed at (21, 3) inside a 100 x 40
    // destination.
    options.mDestRect = {21, 3, 21 + 64, 3 + 32};
    struct Case {
        int32_t destinationFormat;
        int32_t rotation;
        double left;
    };
    // Different formats and rotations write from 16-pixel columns; copies at
    // the exact origin.
    for (const Case& c : {Case{7, 0, 16}, Case{1, 0, 21}, Case{1, kRotation180, 16}}) {
        options.mRotation = c.rotation;
        // Filled in by the search through the pointer passed as its last argument.
        CImageRect target{};
        const QVBasicConverterSearch search(MakeSpec(1, 64, 32), MakeSpec(c.destinationFormat, 100, 40), options,
                                            CRelayLoggerPtr(), false, &target);
        ASSERT_TRUE(search.mFound) << c.destinationFormat;
        // Rounding 21 down to a multiple of 16 gives 16. The rectangle is moved, not widened: it
        // then spans columns 16 to 80, and its top stays at 3.
        EXPECT_EQ(target.mLeft, c.left);
        EXPECT_EQ(target.mTop, 3);
        EXPECT_EQ(target.mRight - target.mLeft, 64);
        // After the search, mDest describes the target region and no longer the whole 100 x 40
        // buffer.
        EXPECT_EQ(search.mDest.mWidth, 64);
        EXPECT_EQ(search.mDest.mHeight, 32);
    }
}

TEST(QVBasicConverterSearch, FieldDroppingAndOverscanReachTheSource)
{
    CImageConversionOptions options = Options(kScalingNone);
    options.mDropField = kDropFieldEven;
    options.mOverscanMode = kOverscanOverride;
    options.mOverscanRect = {0, 2, 0, 2};
    // Only addresses are taken from these arrays; their contents are not set because no pixel is
    // converted.
    uint8_t planes[3][64 * 32];
    CImageBufferSpec source = MakeSpec(1, 64, 32);
    for (int p = 0; p < 3; ++p)
        source.mPlanes[p] = planes[p];
    // 16 rows of the field, less one row of margin at each end (margins count in
    // rows of the whole picture).
    CImageBufferSpec destination = MakeSpec(7, 64, 14);
    destination.mPlanes[0] = planes[0];
    // Plane checking is on here, which is why both images were given pointers above.
    const QVBasicConverterSearch search(source, destination, options, CRelayLoggerPtr(), true, nullptr);
    ASSERT_TRUE(search.mFound);
    EXPECT_TRUE(search.mTopFieldDropped);
    // Dropping the even field starts the source one row later, and a row of this 64-pixel-wide
    // plane is 64 bytes.
    EXPECT_EQ(search.mSource.mPlanes[0], planes[0] + 64);
    // Each remaining row stands for two rows of the picture, so the aspect ratio goes from 1 to 2.
    EXPECT_EQ(search.mSource.mPixelAspectRatio, 2);
    // The margin stays in rows of the whole picture. Halving it to 1 as well would crop too little
    // once the field is taken into account.
    EXPECT_EQ(search.mSource.mGeometry.mOverscan.mTop, 2);
    EXPECT_EQ(search.mScalingMode, kScalingNone);
}

// The origin is compared character for character with the logged one, so the spelling and spacing
// of this signature matter.
constexpr const char* kSearchOrigin =
    "QVBasicConverterSearch::QVBasicConverterSearch(const CImageBufferSpec &, const CImageBufferSpec &, const "
    "CImageConversionOptions &, const CRelayLoggerPtr &, bool, CImageRect *)";

// Points all planes of the format at the same few bytes. That satisfies a null check, but such an
// image must not be converted.
CImageBufferSpec WithPlanes(CImageBufferSpec spec, uint8_t* bytes)
{
    for (int plane = 0; plane < GetPlaneCount(spec.mFormat.mPixelFormat); ++plane)
        spec.mPlanes[plane] = bytes;
    return spec;
}

TEST(QVBasicConverterSearch, FailuresItLogs)
{
    uint8_t bytes[16];
    CImageBufferSpec noCb = WithPlanes(MakeSpec(1, 64, 32), bytes);
    noCb.mPlanes[1] = nullptr;
    CImageConversionOptions allCropped = Options(kScalingNone);
    allCropped.mOverscanMode = kOverscanOverride;
    // Margins of 32 + 32 columns and 16 + 16 rows use up the whole 64 x 32 source, so nothing is
    // left on either axis.
    allCropped.mOverscanRect = {32, 16, 32, 16};
    CImageConversionOptions noColumns = allCropped;
    // Here just the columns vanish while all 32 rows remain, and the search reports this with a
    // different message than the fully empty case.
    noColumns.mOverscanRect = {32, 0, 32, 0};
    struct Case {
        CImageBufferSpec source;
        CImageBufferSpec destination;
        CImageConversionOptions options;
        const char* line;
    };
    // Each case has a single defect, so exactly one line is expected from it.
    const Case cases[] = {
        {noCb, WithPlanes(MakeSpec(7, 64, 32), bytes), Options(), "Source has a null buffer pointer for plane 1!"},
        {WithPlanes(MakeSpec(1, 64, 32), bytes), MakeSpec(7, 64, 32), Options(),
         "Destination has a null buffer pointer for plane 0!"},
        {WithPlanes(MakeSpec(1, 1920, 1080), bytes), WithPlanes(MakeSpec(7, 1280, 720), bytes), Options(kScalingNone),
         "Converter can't fit 1920x1080 into a 1280x720 buffer as per the given scaling options."},
        {WithPlanes(MakeSpec(1, 64, 32), bytes), WithPlanes(MakeSpec(7, 64, 32), bytes), allCropped,
         "Target dest rect is empty."},
        {WithPlanes(MakeSpec(1, 64, 32), bytes), WithPlanes(MakeSpec(7, 64, 32), bytes), noColumns,
         "Unknown scaling adjustment error."},
    };
    for (const Case& c : cases) {
        // The test holds its own counted reference, so the captured lines stay readable whatever
        // the search does with its logger pointer.
        const CCountedPtr<CCapturingRelayLogger> capture(new CCapturingRelayLogger);
        const CRelayLoggerPtr logger(capture.get());
        const QVBasicConverterSearch search(c.source, c.destination, c.options, logger, true, nullptr);
        EXPECT_FALSE(search.mFound) << c.line;
        const std::vector<CCapturingRelayLogger::Line> lines = capture->GetLines();
        // Has to stop the test on a mismatch, because the next checks index the first line.
        ASSERT_EQ(lines.size(), 1u) << c.line;
        EXPECT_EQ(lines[0].text, c.line);
        EXPECT_EQ(lines[0].level, 5);
        EXPECT_EQ(lines[0].origin, kSearchOrigin);

        // A traits-only query checks no planes and logs nothing.
        capture->Clear();
        // The clearing above is needed, or the line from the first search would be counted again.
        // Only the silence is checked here, not whether the query found a kernel.
        const QVBasicConverterSearch query(c.source, c.destination, c.options, logger, false, nullptr);
        EXPECT_TRUE(capture->GetLines().empty()) << c.line;
    }
}

}  // namespace
