/*
 * Supplies damaged input for the kernels: Samples loads a stream and keeps slices that prepare
 * successfully, and the other two methods damage a prepared slice in place.
 */
#include "tests/support/decoderkernels/h264host/CH2HostSliceMutation.h"

#include "tests/support/decoderkernels/h264host/CH2HostStream.h"

#include <algorithm>

std::vector<CH2HostSliceMutation::Sample> CH2HostSliceMutation::Samples(const std::string& path,
                                                                        std::initializer_list<H2KernelKind> kinds,
                                                                        size_t limit)
{
    std::vector<Sample> out;
    const CH2HostStream stream = CH2HostStream::Load(path);
    for (const CH2HostStream::Slice& s : stream.Slices()) {
        Sample sample;
        if (CH2HostSliceSetup::Prepare(s, {}, sample.slice).IsOk() &&
            std::find(kinds.begin(), kinds.end(), sample.slice.kind) != kinds.end()) {
            sample.frameHeightInMbs = int(s.sps.FrameHeightInMbs());
            out.push_back(std::move(sample));
        }
        if (out.size() >= limit)
            break;
    }
    return out;
}

void CH2HostSliceMutation::CutShort(H2HostPreparedSlice& slice, size_t cut)
{
    // Shrinking first drops the old bytes, so the eight after the cut are zeros and not former
    // data.
    slice.data.resize(cut);
    slice.data.resize(cut + 8, 0);
    slice.bitLimit = int32_t(cut * 8);
}

void CH2HostSliceMutation::FlipBits(H2HostPreparedSlice& slice, std::mt19937& random, int round)
{
    // Has to be above 0 for the modulo below, which holds for a slice as Prepare leaves it.
    const uint32_t bits = uint32_t(slice.bitLimit - slice.bitPos);
    const int flips = 1 + int(random() % 8);
    for (int i = 0; i < flips; ++i) {
        // Stays between bitPos and bitLimit, so the zero padding is not touched; a bit drawn twice
        // flips back.
        const uint32_t bit = uint32_t(slice.bitPos) + random() % bits;
        slice.data[bit / 8] ^= uint8_t(0x80 >> (bit % 8));
    }
    // Round 0 cuts as well, and the largest cut keeps the full length.
    if (round % 3 == 0)
        CutShort(slice, 1 + random() % size_t(slice.bitLimit / 8));
}
