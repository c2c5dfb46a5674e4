// Every combination of entropy coder, slice kind, direct mode and MBAFF goes
// through the host's kind map and the rig's entry table to its entry point;
// the direct mode counts in B slices only, and SP and SI slices get none.
#include "portable-core/decoderkernels/h264common/H2KernelKind.h"
#include "portable-core/decoderkernels/h264front/H2_FRONT.h"
#include "tests/support/decoderkernels/h264front/CH2FrontSliceRig.h"

#include <gtest/gtest.h>

namespace {

TEST(H2FrontKernelChoice, EachCombinationReachesItsEntryPoint)
{
    using Entry = int32_t (*)(H2KernelContext*);
    struct Row {
        bool cabac;
        uint32_t sliceType;  // 0 P, 1 B, 2 I
        bool spatial;
        bool mbaff;
        Entry entry;
    } rows[] = {
        {false, 2, false, false, H2FrontRunCavlcI},
        {false, 0, false, false, H2FrontRunCavlcP},
        {false, 1, true, false, H2FrontRunCavlcBSpatial},
        {false, 1, false, false, H2FrontRunCavlcBTemporal},
        {true, 2, false, false, H2FrontRunCabacI},
        {true, 0, false, false, H2FrontRunCabacP},
        {true, 1, true, false, H2FrontRunCabacBSpatial},
        {true, 1, false, false, H2FrontRunCabacBTemporal},
        {false, 2, false, true, H2FrontRunCavlcIMbaff},
        {false, 0, false, true, H2FrontRunCavlcPMbaff},
        {false, 1, true, true, H2FrontRunCavlcBSpatialMbaff},
        {false, 1, false, true, H2FrontRunCavlcBTemporalMbaff},
        {true, 2, false, true, H2FrontRunCabacIMbaff},
        {true, 0, false, true, H2FrontRunCabacPMbaff},
        {true, 1, true, true, H2FrontRunCabacBSpatialMbaff},
        {true, 1, false, true, H2FrontRunCabacBTemporalMbaff},
    };
    for (const Row& row : rows) {
        for (uint32_t type : {row.sliceType, row.sliceType + 5}) {
            // The direct flag of a P or I slice header changes nothing.
            for (bool spatial : {row.spatial, row.sliceType == 1 ? row.spatial : !row.spatial}) {
                const auto kind = H2SelectKernelKind(row.cabac, type, spatial, row.mbaff);
                ASSERT_TRUE(kind.has_value());
                EXPECT_EQ(CH2FrontSliceRig::Entry(*kind), row.entry) << H2KernelKindName(*kind);
            }
        }
    }
    for (uint32_t type : {3u, 4u, 8u, 9u, 10u})
        EXPECT_FALSE(H2SelectKernelKind(false, type, false, false).has_value()) << type;
}

}  // namespace
