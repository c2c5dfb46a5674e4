// The halving kernels (half width, half height, one fourth) of the registry
// and of the fallback sets at odd source extents, behind the converter's own
// search: each writes only the target the search places, half the region
// rounded down, in every SIMD variant the machine runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "portable-core/imageconversion/converter/QVBasicConverterRegistry.h"
#include "portable-core/imageconversion/converter/QVBasicConverterSearch.h"
#include "portable-core/imageconversion/converter/QVConverterFlags.h"
#include "tests/support/imageconversion/CGuardPagedImage.h"
#include "tests/support/imageconversion/CTestMulHighMatrix.h"
#include "tests/support/imageconversion/KernelLevelTable.h"

namespace {

constexpr uint32_t kBT601 = 0x02020205;  // the matrix kernels' colour spec

// The kernel table's traits (room for the last chroma sample of odd sizes),
// a tiled source on whole tiles: 64-byte rows, an even count of tiles
// across, whole bands of rows.
CImageTraits MakeTraits(int32_t format, int32_t width, int32_t height)
{
    CImageTraits traits = KernelLevelTable::MakeTraits(format, width, height, KernelLevelTable::kNoPadding);
    if (format == k420SemiPlanarUVTiled64x32Swizzled) {
        traits.mGeometry.mForcedAllocWidth = (width + 127) / 128 * 128;
        traits.mPlaneAllocHeight[0] = traits.mPlaneAllocHeight[1] = (height + 63) / 64 * 64;
    }
    return traits;
}

struct HalvingKernel {
    std::string name;
    int32_t input, output, mode;
    bool matrix;
    ConverterFunction function;
};

std::vector<HalvingKernel> EveryHalvingKernel()
{
    const struct {
        int slot;
        int32_t mode;
    } slots[] = {{2, kScalingOneFourth}, {3, kScalingHalfHeight}, {4, kScalingHalfWidth}};
    std::vector<HalvingKernel> kernels;
    for (const QVBasicConverterSetEntry& entry : QVBasicConverterRegistry)
        for (const auto& s : slots) {
            const QVBasicConverterSet& set = entry.mSets[s.slot];
            if (!set.IsUsable())
                continue;
            const ConverterFunction function = set.PickBestFunction(CRelayLoggerPtr(), 0, 0);
            if (function)
                kernels.push_back({set.mName, entry.mInputFormat, entry.mOutputFormat, s.mode,
                                   (entry.mCapabilities & kQVFlagMatrix) != 0, function});
        }
    const struct {
        int set;
        int32_t mode;
    } fallbacks[] = {{kQVFallbackIdentityOneFourth, kScalingOneFourth},
                     {kQVFallbackIdentityHalfHeight, kScalingHalfHeight},
                     {kQVFallbackIdentityHalfWidth, kScalingHalfWidth}};
    for (const auto& f : fallbacks) {
        const QVBasicConverterSet& set = QVBasicConverterFallbackSets[f.set];
        for (int32_t format : {k420Planar, k422UYVY, kRGBA, k420SemiPlanarUV})
            kernels.push_back({set.mName, format, format, f.mode, false, set.PickBestFunction(CRelayLoggerPtr(), 0, 0)});
    }
    return kernels;
}

TEST(HalvingKernels, WriteOnlyTheTargetTheSearchPlaces)
{
    // Odd extents across the SIMD block widths, and a lone column and row.
    const struct {
        int32_t width, height;
    } sizes[] = {{37, 21}, {129, 5}, {3, 1}, {1, 3}};
    const std::vector<uint32_t> words = KernelLevelTable::VariantWords();

    const std::vector<HalvingKernel> kernels = EveryHalvingKernel();
    ASSERT_GT(kernels.size(), 20u);
    for (const HalvingKernel& k : kernels)
        for (const auto& size : sizes) {
            SCOPED_TRACE(k.name + " " + std::to_string(size.width) + "x" + std::to_string(size.height));
            CGuardPagedImage source(MakeTraits(k.input, size.width, size.height));
            source.FillRandom(static_cast<uint32_t>(size.width * 7 + size.height));
            // Room around the target, so that a byte past it is seen.
            CGuardPagedImage destination(MakeTraits(k.output, size.width + 4, size.height + 4));
            CImageConversionOptions options;
            options.mScalingMode = k.mode;
            CImageRect target{};
            const QVBasicConverterSearch search(source.GetSpec(), destination.GetSpec(), options, CRelayLoggerPtr(),
                                                true, &target);
            const bool halvesWidth = k.mode != kScalingHalfHeight;
            const bool halvesHeight = k.mode != kScalingHalfWidth;
            ASSERT_EQ(target, (CImageRect{0, 0, static_cast<double>(halvesWidth ? size.width / 2 : size.width),
                                          static_cast<double>(halvesHeight ? size.height / 2 : size.height)}));
            const CTestMulHighMatrix matrix(kBT601, k.input, k.output, kBT601);
            for (uint32_t word : words) {
                SCOPED_TRACE("feature word " + std::to_string(word));
                destination.Poison();
                alignas(32) uint8_t scratch[kQVScratchBytes];
                QVKernelContext context;
                context.mSource = &search.mSource;
                context.mDest = &search.mDest;
                context.mWorkArea = scratch;
                context.mMatrix = k.matrix ? matrix.Get() : nullptr;
                {
                    const CNoxCpuFeatureOverride features(word);
                    k.function(&context);
                }
                if (context.mStatus == kQVStatusUnavailable)
                    break;
                EXPECT_GE(context.mStatus, 0);
                EXPECT_EQ(destination.DescribeLostPoison(target), "");
            }
        }
}

}  // namespace
