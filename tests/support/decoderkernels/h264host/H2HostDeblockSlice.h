#pragma once

#include <cstdint>
#include <vector>

// What the deblocking side of a driver keeps of one decoded slice of a
// picture structure: its header's filter fields and its picture parameter
// set's, the macroblocks it decoded and the identities behind its reference
// lists.
struct H2HostDeblockSlice {
    uint32_t sliceType = 2;  // slice_type % 5
    int32_t chromaQpIndexOffset = 0;
    int32_t secondChromaQpIndexOffset = 0;
    uint32_t filterIdc = 0;  // disable_deblocking_filter_idc
    int32_t alphaOffsetDiv2 = 0;
    int32_t betaOffsetDiv2 = 0;
    bool transform8x8Mode = false;  // of the slice's picture parameter set
    std::vector<int32_t> addresses;  // macroblock addresses in the structure, in decoding order
    // Per list, the identity of the picture behind each reference index
    // (30 bits, equal exactly for the same frame or field).
    std::vector<uint32_t> refIds[2];
};
