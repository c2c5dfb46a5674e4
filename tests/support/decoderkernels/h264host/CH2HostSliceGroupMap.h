#pragma once

#include "tests/support/decoderkernels/h264host/H2HostPps.h"
#include "tests/support/decoderkernels/h264host/H2HostSps.h"

#include <cstdint>
#include <vector>

// The slice group maps of clause 8.2.2: map units to slice groups (the seven
// map types), macroblocks to slice groups for a picture structure, and the
// next macroblock address of each address in its slice group.
class CH2HostSliceGroupMap {
public:
    // mapUnitToSliceGroupMap; types 3 to 5 depend on the slice header's
    // slice_group_change_cycle.
    static std::vector<int> MapUnits(const H2HostSps& sps, const H2HostPps& pps, uint32_t sliceGroupChangeCycle);
    // MbToSliceGroupMap of a frame (MBAFF or not) or of one field.
    static std::vector<int> Macroblocks(const H2HostSps& sps, const std::vector<int>& mapUnits, bool fieldPic,
                                        bool mbaff);
    // NextMbAddress(n) for every n: the next address of n's group, or the
    // number of macroblocks; strictly increasing within each group.
    static std::vector<int32_t> NextAddresses(const std::vector<int>& mbToSliceGroup);

private:
    static void BoxOut(std::vector<int>& map, int width, int height, int unitsInGroup0, bool direction);
};
