#pragma once

#include <cstdint>

// The inputs of the motion rule of the boundary strength for the four
// segments of one edge: per list, the picture identities of blocks p and q
// (-1 for none; read only at edges 0 and 2), whether q uses the list (-1 or
// 0) and the motion vectors (vertical component in the low 16 bits).
struct H2DeblockEdgeMotion {
    int32_t pId[2][4];
    int32_t qId[2][4];
    int32_t qUses[2][4];
    uint32_t pMv[2][4];
    uint32_t qMv[2][4];
};
