// The entries of the conversion search cache, made as the search makes them.

#include <gtest/gtest.h>

#include "portable-core/frames/conversion/CAbstractFrameConversionSearchCache.h"
#include "portable-core/frames/memory/CMemoryBufferAdapterID.h"
#include "portable-core/objects/SafeNew.h"
#include "tests/support/frames/FrameTestSpecs.h"

namespace {

// Fixes everything but the pixel format, so specs made here with different formats differ in
// nothing else.
CAbstractFrameSpec CPUSpec(int32_t format)
{
    return CAbstractFrameSpec(kFrameTypeMemoryBuffer, GetCPUAdapterID(), MakeTestTraits(format, 64, 32),
                              kFrameMapModeReadWrite, kFrameSubtypeDefault);
}

TEST(CAbstractFrameConversionSearchCache, EntriesWithAndWithoutATree)
{
    const CAbstractFrameConversion conversion(
        CAbstractFrameConversionSource(kFrameAliasModeAliasOrBlit, CPUSpec(12), nullptr),
        CAbstractFrameConversionDest(kFrameOpModeConstruct, CPUSpec(4), nullptr), CImageConversionOptions());
    const int32_t depth = 3;

    // No tree: the marker scheme over an <AnyType>, Default, adapter-less spec.
    CAbstractFrameConversionSearchCachePtr none;
    // A result of 0 means success. With no branch point among the arguments, the entry records
    // that the search to this depth found no tree.
    ASSERT_EQ(SafeNewLocal(none, conversion, depth), 0);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->HasTree());
    EXPECT_EQ(none->mBranchPoint.mScheme, 0x70000000u);
    EXPECT_EQ(none->mBranchPoint.mSpec.GetType(), 0);
    EXPECT_EQ(none->mBranchPoint.mSpec.GetSubtype(), 1);
    EXPECT_FALSE(none->mBranchPoint.mSpec.GetAdapterID());
    EXPECT_EQ(none->mBranchPoint.mSpec.GetMapMode(), 0);
    EXPECT_EQ(none->mMaxDepth, 3);
    // The entry must keep the conversion that was searched for, as that is what a later search can
    // be compared with.
    EXPECT_TRUE(none->mConversion.IsEqual(conversion));

    // A tree: copies of the branch point (with its own adapter reference).
    const CAbstractFrameConversionBranchPoint point{CPUSpec(7), 0x105};
    CAbstractFrameConversionSearchCachePtr found;
    // The extra branch point argument alone turns this into an entry with a tree; conversion and
    // depth are as before.
    ASSERT_EQ(SafeNewLocal(found, conversion, depth, point), 0);
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->HasTree());
    EXPECT_EQ(found->mBranchPoint.mScheme, 0x105u);
    EXPECT_TRUE(found->mBranchPoint.mSpec.IsEqual(point.mSpec));
    // Compares the pointers: copying the spec shares the adapter object and does not clone it,
    // which IsEqual on the spec alone would not show.
    EXPECT_EQ(found->mBranchPoint.mSpec.GetAdapterID().get(), point.mSpec.GetAdapterID().get());
}

} // namespace
