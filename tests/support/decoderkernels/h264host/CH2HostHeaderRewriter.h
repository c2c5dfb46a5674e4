#pragma once

#include "tests/support/decoderkernels/h264host/H2HostPps.h"
#include "tests/support/decoderkernels/h264host/H2HostSliceHeader.h"
#include "tests/support/decoderkernels/h264host/H2HostSps.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// Re-emits an Annex B stream with edited parameter sets and slice headers:
// each header is written anew and its slice data follows bit for bit (CAVLC:
// the macroblock layer right after the header; CABAC: after the alignment
// ones, byte for byte), with emulation prevention applied afresh. The edits
// must leave the slice data's syntax as it was. Other units are copied as
// they are.
class CH2HostHeaderRewriter {
public:
    // Each may be empty.
    struct Edits {
        std::function<void(H2HostSps&)> sps;
        std::function<void(H2HostPps&)> pps;
        std::function<void(H2HostSliceHeader&)> header;
    };

    // Throws std::invalid_argument for a stream the host cannot parse.
    static std::vector<uint8_t> Rewrite(std::span<const uint8_t> annexB, const Edits& edits);

    // Explicit weighted prediction in every P and B slice (weighted_pred_flag
    // 1, weighted_bipred_idc 1): luma at denominator 5 and chroma at 4, with
    // weights and offsets different per list and reference (reference 1 of
    // list 0 keeps the inferred luma weight); plus the edits of Unfiltered.
    static std::vector<uint8_t> ExplicitWeights(std::span<const uint8_t> annexB);
    // The loop filter off (through the header's control, which the picture
    // parameter sets then carry) and no cropping: decoded, whole coded
    // frames without the filter, as the kernels' decoders give them.
    static std::vector<uint8_t> Unfiltered(std::span<const uint8_t> annexB);
};
