#pragma once

#include <cstdint>

// The deblocking filter's tables, built by the caller: QPC by qPI + 12, alpha'
// and beta' by indexA and indexB, and t'C0 by bS - 1 and indexA. The head
// belongs to other units of the decoder.
struct H2DeblockTables {
    uint8_t decoderHead[48];
    uint8_t chromaQpTable[76];
    uint8_t alphaTable[52];
    uint8_t betaTable[52];
    uint8_t tc0Table[3][52];
};
static_assert(sizeof(H2DeblockTables) == 384);
