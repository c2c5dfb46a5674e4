/*
 * Builds the tables that lead a decoder from one macroblock to the next in the same slice group.
 * MapUnits gives every map unit a group from the picture parameter set, Macroblocks spreads that
 * over the macroblocks of a frame or field, and NextAddresses turns the result into a successor
 * table. The three run in that order, each on the output of the one before, and keep no state
 * between calls.
 */
#include "tests/support/decoderkernels/h264host/CH2HostSliceGroupMap.h"

#include <algorithm>

void CH2HostSliceGroupMap::BoxOut(std::vector<int>& map, int width, int height, int unitsInGroup0, bool direction)
{
    // Clause 8.2.2.4: group 0 grows as a box from the centre, clockwise
    // (direction 0) or counter-clockwise.
    const int d = direction ? 1 : 0;
    std::fill(map.begin(), map.end(), 1);
    int x = (width - d) / 2;
    int y = (height - d) / 2;
    int leftBound = x, topBound = y, rightBound = x, bottomBound = y;
    int xDir = d - 1;
    int yDir = d;
    // Needs unitsInGroup0 to be at most width * height, or the walk would never find enough vacant
    // units; MapUnits clamps it.
    for (int k = 0; k < unitsInGroup0;) {
        const bool vacant = map[size_t(y * width + x)] == 1;
        if (vacant)
            map[size_t(y * width + x)] = 0;
        // On reaching the box's edge in the walking direction, that edge moves out by one and the
        // walk turns. From (2, 2) with direction 0 it visits (1, 2), (1, 1), (2, 1), (3, 1), (3,
        // 2).
        if (xDir == -1 && x == leftBound) {
            leftBound = std::max(leftBound - 1, 0);
            x = leftBound;
            xDir = 0;
            yDir = 2 * d - 1;
        } else if (xDir == 1 && x == rightBound) {
            rightBound = std::min(rightBound + 1, width - 1);
            x = rightBound;
            xDir = 0;
            yDir = 1 - 2 * d;
        } else if (yDir == -1 && y == topBound) {
            topBound = std::max(topBound - 1, 0);
            y = topBound;
            xDir = 1 - 2 * d;
            yDir = 0;
        } else if (yDir == 1 && y == bottomBound) {
            bottomBound = std::min(bottomBound + 1, height - 1);
            y = bottomBound;
            xDir = 2 * d - 1;
            yDir = 0;
        } else {
            x += xDir;
            y += yDir;
        }
        // At the picture border the bounds stop growing and the walk crosses units already taken,
        // so only newly taken units count.
        k += vacant ? 1 : 0;
    }
}

std::vector<int> CH2HostSliceGroupMap::MapUnits(const H2HostSps& sps, const H2HostPps& pps,
                                                uint32_t sliceGroupChangeCycle)
{
    const int width = sps.PicWidthInMbs();
    const int height = sps.PicHeightInMapUnits();
    const int size = width * height;
    std::vector<int> map(size_t(size), 0);
    const int groups = int(pps.num_slice_groups_minus1) + 1;
    if (groups == 1)
        return map;
    // The product is formed in 64 bits and clamped before narrowing, so a large change cycle
    // simply gives group 0 the whole picture.
    const int unitsInGroup0 =
        int(std::min<uint64_t>(uint64_t(sliceGroupChangeCycle) * pps.SliceGroupChangeRate(), uint64_t(size)));
    const int dir = pps.slice_group_change_direction_flag ? 1 : 0;
    switch (pps.slice_group_map_type) {
    case 0: {  // interleaved runs
        int i = 0;
        do {
            // The step adds the run of the group just written and then moves on. Run lengths 2 and
            // 3 (coded 1 and 2) give 0 0 1 1 1 0 0 and so on.
            for (int group = 0; group < groups && i < size; i += int(pps.run_length_minus1[size_t(group++)]) + 1)
                for (int j = 0; j <= int(pps.run_length_minus1[size_t(group)]) && i + j < size; ++j)
                    map[size_t(i + j)] = group;
        } while (i < size);
        break;
    }
    case 1:  // dispersed
        // Each row is shifted by half the group count: with width 4 and two groups the rows are 0
        // 1 0 1, then 1 0 1 0.
        for (int i = 0; i < size; ++i)
            map[size_t(i)] = ((i % width) + (((i / width) * groups) / 2)) % groups;
        break;
    case 2:  // foreground rectangles with a leftover group
        std::fill(map.begin(), map.end(), groups - 1);
        // Going down lets the lowest group win where rectangles overlap. Corners are map unit
        // addresses: with width 10, 12 and 34 span columns 2 to 4 of rows 1 to 3.
        for (int group = groups - 2; group >= 0; --group) {
            const int topLeft = int(pps.top_left[size_t(group)]);
            const int bottomRight = int(pps.bottom_right[size_t(group)]);
            for (int y = topLeft / width; y <= bottomRight / width; ++y)
                for (int x = topLeft % width; x <= bottomRight % width; ++x)
                    map[size_t(y * width + x)] = group;
        }
        break;
    case 3:
        BoxOut(map, width, height, unitsInGroup0, dir != 0);
        break;
    case 4: {  // raster scan
        // Group 0 has unitsInGroup0 units either way, but direction 1 puts it at the end: with 100
        // units and 30 in group 0, the first 70 are group 1.
        const int upperLeft = dir ? size - unitsInGroup0 : unitsInGroup0;
        for (int i = 0; i < size; ++i)
            map[size_t(i)] = i < upperLeft ? dir : 1 - dir;
        break;
    }
    case 5: {  // wipe, column by column
        const int upperLeft = dir ? size - unitsInGroup0 : unitsInGroup0;
        int k = 0;
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y)
                map[size_t(y * width + x)] = k++ < upperLeft ? dir : 1 - dir;
        break;
    }
    case 6:  // explicit
        for (int i = 0; i < size; ++i)
            map[size_t(i)] = int(pps.slice_group_id[size_t(i)]);
        break;
    default:
        break;
    }
    return map;
}

std::vector<int> CH2HostSliceGroupMap::Macroblocks(const H2HostSps& sps, const std::vector<int>& mapUnits,
                                                   bool fieldPic, bool mbaff)
{
    const int width = sps.PicWidthInMbs();
    const int picHeightInMbs = sps.FrameHeightInMbs() / (fieldPic ? 2 : 1);
    const int size = width * picHeightInMbs;
    std::vector<int> map(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i) {
        // A map unit is one macroblock in the first case and a vertical pair in the others. MBAFF
        // numbers pairs consecutively, hence i / 2; a plain frame numbers by rows, so with width
        // 10 macroblock 25 (row 2, column 5) uses unit 15.
        if (sps.frame_mbs_only_flag || fieldPic)
            map[size_t(i)] = mapUnits[size_t(i)];
        else if (mbaff)
            map[size_t(i)] = mapUnits[size_t(i / 2)];
        else
            map[size_t(i)] = mapUnits[size_t((i / (2 * width)) * width + (i % width))];
    }
    return map;
}

std::vector<int32_t> CH2HostSliceGroupMap::NextAddresses(const std::vector<int>& mbToSliceGroup)
{
    const int32_t size = int32_t(mbToSliceGroup.size());
    std::vector<int32_t> next(size_t(size), size);
    // Walking down, the next address of each group is the last one seen.
    std::vector<int32_t> following(9, size);
    // For the groups 0 1 0 1 this gives 2 3 4 4, where 4, the macroblock count, marks the end of a
    // group.
    for (int32_t n = size - 1; n >= 0; --n) {
        const int group = mbToSliceGroup[size_t(n)];
        next[size_t(n)] = following[size_t(group)];
        following[size_t(group)] = n;
    }
    return next;
}
