#pragma once

// The table of buffer shapes every conversion kernel is run on, once per
// variant the machine runs, in guard-paged planes: each variant must give
// the reference's bytes, write every byte of the output region and nothing
// outside it, and report the status it should.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "portable-core/imageconversion/kernels/QVKernelContext.h"
#include "portable-core/imageconversion/kernels/QVKernelFrame.h"
#include "tests/support/imageconversion/CGuardPagedImage.h"
#include "tests/support/imageconversion/RunnableKernelWords.h"

namespace KernelLevelTable {

// Row padding of none in every plane.
inline constexpr int32_t kNoPadding[3] = {};

struct Kernel {
    const char* name;
    ConverterFunction function;
    int32_t sourceFormat;
    int32_t destinationFormat;
    bool halfWidth;
    bool halfHeight;
    int32_t status;
};

struct Case {
    const char* what;
    int32_t width, height;
    int sourceOffset, destinationOffset;  // plane start modulo 16, -1: plane ends at its guard
    int32_t sourcePadding[3];             // extra row pixels per plane, each plane its own
    int32_t destinationPadding[3];
    CImageRect overscan;  // source insets
};

inline const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        {"aligned", 640, 96, 0, 0, {}, {}, {}},
        {"odd size, planes ending at their guard", 333, 37, -1, -1, {}, {}, {}},
        {"starts 1 byte off", 97, 20, 1, 1, {}, {}, {}},
        {"starts 7 and 15 bytes off", 130, 9, 7, 15, {}, {}, {}},
        {"padded strides, each plane its own", 100, 30, 3, 9, {14, 40, 22}, {6, 34, 18}, {}},
        {"chroma planes padded apart", 64, 12, 0, 0, {0, 64, 0}, {0, 0, 96}, {}},
        {"narrower than a block", 13, 5, 5, 2, {}, {}, {}},
        {"one column, one row", 1, 1, -1, -1, {}, {}, {}},
        {"one row", 77, 1, 0, 3, {}, {}, {}},
        {"two rows", 50, 2, 4, 0, {}, {}, {}},
        {"crop off the block grid", 120, 40, 0, 4, {}, {}, {9, 3, 6, 4}},
    };
    return cases;
}

// The reference (word 0), then each SIMD level the machine runs.
inline std::vector<uint32_t> VariantWords()
{
    std::vector<uint32_t> words{0};
    for (uint32_t word : GetRunnableKernelWords())
        words.push_back(word);
    return words;
}

inline CImageTraits MakeTraits(int32_t format, int32_t width, int32_t height, const int32_t padding[3])
{
    CImageTraits traits;
    traits.mFormat = {format, kComponentOrderNormal};
    traits.mWidth = width;
    traits.mHeight = height;
    traits.mPixelAspectRatio = 1;
    traits.mFlags = 0xAB12u << kImageFlagAlphaShift;
    traits.mAlignmentBits = 1;  // room for the last element of odd widths
    const int32_t even = (width + 1) & ~1;
    for (int p = 0; p < GetPlaneCount(format) && p < 3; ++p)
        traits.mPlaneAllocWidth[p] = padding[p] ? even + 2 * padding[p] : 0;
    return traits;
}

// The bytes a plane holds for an output of width x height from its origin.
inline std::vector<uint8_t> RegionBytes(const CGuardPagedImage& image, int32_t width, int32_t height)
{
    const CImageBufferSpec& spec = image.GetSpec();
    const int32_t format = spec.mFormat.mPixelFormat;
    std::vector<uint8_t> bytes;
    for (int p = 0; p < GetPlaneCount(format); ++p) {
        const int64_t stride = spec.GetPlaneRowBytes(p);
        const int64_t rowBytes =
            int64_t{QVKernelFrame::GetPlaneElements(format, p, width)} * GetBytesPerElement(format, p);
        for (int32_t r = 0; r < QVKernelFrame::GetPlaneRows(format, p, height); ++r)
            bytes.insert(bytes.end(), spec.mPlanes[p] + r * stride, spec.mPlanes[p] + r * stride + rowBytes);
    }
    return bytes;
}

inline int32_t RunKernel(const Kernel& kernel, const CImageBufferSpec& source, const CImageBufferSpec& destination)
{
    QVKernelContext context;
    context.mSource = &source;
    context.mDest = &destination;
    kernel.function(&context);
    return context.mStatus;
}

inline void CheckEveryVariant(const Kernel& kernel)
{
    SCOPED_TRACE(kernel.name);
    const std::vector<uint32_t> words = VariantWords();
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        CGuardPagedImage source(MakeTraits(kernel.sourceFormat, c.width, c.height, c.sourcePadding),
                                {c.sourceOffset, 0});
        source.FillRandom(static_cast<uint32_t>(c.width * 131 + c.height));
        source.GetSpec().mGeometry.mOverscan = c.overscan;
        const QVKernelFrame frame = QVKernelFrame::ForSource(source.GetSpec());
        // A halving kernel leaves out an odd last column or row.
        const int32_t outWidth = kernel.halfWidth ? frame.mWidth / 2 : frame.mWidth;
        const int32_t outHeight = kernel.halfHeight ? frame.mHeight / 2 : frame.mHeight;
        const CImageTraits destinationTraits =
            MakeTraits(kernel.destinationFormat, outWidth, outHeight, c.destinationPadding);
        const CImageRect target{0, 0, static_cast<double>(outWidth), static_cast<double>(outHeight)};
        std::vector<uint8_t> reference;
        for (uint32_t word : words) {
            CGuardPagedImage destination(destinationTraits, {c.destinationOffset, 0});
            {
                const CNoxCpuFeatureOverride features(word);
                ASSERT_EQ(RunKernel(kernel, source.GetSpec(), destination.GetSpec()), kernel.status) << word;
            }
            ASSERT_EQ(destination.DescribeLostPoison(target), "") << "word " << word;
            const std::vector<uint8_t> bytes = RegionBytes(destination, outWidth, outHeight);
            if (word == 0) {
                reference = bytes;
                // Every output byte is written: other starting contents give
                // the same result.
                destination.FillRandom(99);
                RunKernel(kernel, source.GetSpec(), destination.GetSpec());
                ASSERT_TRUE(RegionBytes(destination, outWidth, outHeight) == reference) << "output left unwritten";
            } else {
                ASSERT_TRUE(bytes == reference) << "word " << word << " differs from the reference";
            }
        }
    }
}

// Every kernel of a table, each as above.
template <size_t N>
void CheckEveryVariant(const Kernel (&kernels)[N])
{
    for (const Kernel& kernel : kernels)
        CheckEveryVariant(kernel);
}

}  // namespace KernelLevelTable
