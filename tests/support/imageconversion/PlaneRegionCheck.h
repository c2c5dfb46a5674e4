#pragma once

// The table check of the plane-by-plane kernels (any-planar, rearrangements,
// identity copies), whose output need not be the source's region in the
// destination format: each kernel says per destination plane how many bytes
// of how many rows it writes. On every case of the kernel table and every
// variant the machine runs, in guard-paged planes, the variant must give the
// reference's bytes there, write every one of them and nothing else.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "tests/support/imageconversion/KernelLevelTable.h"

namespace PlaneRegionCheck {

struct Written {
    int64_t bytes = 0;
    int64_t rows = 0;
};

// Bytes and rows written in destination plane p for a source region of
// width x height.
using WrittenFunction = std::function<Written(int plane, int32_t width, int32_t height)>;

struct Kernel {
    const char* name;
    ConverterFunction function;
    int32_t sourceFormat;
    int32_t destinationFormat;
    // The destination's size for a region of width x height (as the
    // converter sizes it).
    bool halfWidth;
    bool halfHeight;
    int32_t status;
    WrittenFunction written;
};

inline std::vector<uint8_t> WrittenBytes(const CGuardPagedImage& image, const Kernel& kernel, int32_t w, int32_t h)
{
    const CImageBufferSpec& spec = image.GetSpec();
    std::vector<uint8_t> bytes;
    for (int p = 0; p < GetPlaneCount(spec.mFormat.mPixelFormat); ++p) {
        const Written region = kernel.written(p, w, h);
        const int64_t stride = spec.GetPlaneRowBytes(p);
        for (int64_t r = 0; r < region.rows; ++r)
            bytes.insert(bytes.end(), spec.mPlanes[p] + r * stride, spec.mPlanes[p] + r * stride + region.bytes);
    }
    return bytes;
}

// Describes the first byte outside the written region that lost its poison.
inline std::string LostPoison(const CGuardPagedImage& image, const Kernel& kernel, int32_t w, int32_t h)
{
    const CImageBufferSpec& spec = image.GetSpec();
    for (int p = 0; p < GetPlaneCount(spec.mFormat.mPixelFormat); ++p) {
        const Written region = kernel.written(p, w, h);
        const int64_t stride = spec.GetPlaneRowBytes(p);
        const size_t size = image.GetPlaneSize(p) + image.GetSlackSize(p);
        for (size_t i = 0; i < size; ++i) {
            const int64_t row = static_cast<int64_t>(i) / stride;
            const int64_t column = static_cast<int64_t>(i) % stride;
            const bool inside = i < image.GetPlaneSize(p) && row < region.rows && column < region.bytes;
            if (!inside && image.GetPlane(p)[i] != CGuardPagedImage::kPoison)
                return "plane " + std::to_string(p) + " row " + std::to_string(row) + " byte " + std::to_string(column);
        }
    }
    return "";
}

inline void CheckEveryVariant(const Kernel& kernel)
{
    SCOPED_TRACE(kernel.name);
    const std::vector<uint32_t> words = KernelLevelTable::VariantWords();
    for (const KernelLevelTable::Case& c : KernelLevelTable::Cases()) {
        SCOPED_TRACE(c.what);
        CGuardPagedImage source(KernelLevelTable::MakeTraits(kernel.sourceFormat, c.width, c.height, c.sourcePadding),
                                {c.sourceOffset, 0});
        source.FillRandom(static_cast<uint32_t>(c.width * 131 + c.height));
        source.GetSpec().mGeometry.mOverscan = c.overscan;
        const QVKernelFrame frame = QVKernelFrame::ForSource(source.GetSpec());
        const int32_t outWidth = kernel.halfWidth ? (frame.mWidth + 1) / 2 : frame.mWidth;
        const int32_t outHeight = kernel.halfHeight ? (frame.mHeight + 1) / 2 : frame.mHeight;
        const CImageTraits destinationTraits =
            KernelLevelTable::MakeTraits(kernel.destinationFormat, outWidth, outHeight, c.destinationPadding);
        std::vector<uint8_t> reference;
        for (uint32_t word : words) {
            CGuardPagedImage destination(destinationTraits, {c.destinationOffset, 0});
            {
                const CNoxCpuFeatureOverride features(word);
                ASSERT_EQ(KernelLevelTable::RunKernel({kernel.name, kernel.function, 0, 0, false, false, 0},
                                                      source.GetSpec(), destination.GetSpec()),
                          kernel.status)
                    << word;
            }
            ASSERT_EQ(LostPoison(destination, kernel, frame.mWidth, frame.mHeight), "") << "word " << word;
            const std::vector<uint8_t> bytes = WrittenBytes(destination, kernel, frame.mWidth, frame.mHeight);
            if (word == 0) {
                reference = bytes;
                destination.FillRandom(99);
                KernelLevelTable::RunKernel({kernel.name, kernel.function, 0, 0, false, false, 0}, source.GetSpec(),
                                            destination.GetSpec());
                ASSERT_TRUE(WrittenBytes(destination, kernel, frame.mWidth, frame.mHeight) == reference)
                    << "output left unwritten";
            } else {
                ASSERT_TRUE(bytes == reference) << "word " << word << " differs from the reference";
            }
        }
    }
}

}  // namespace PlaneRegionCheck
