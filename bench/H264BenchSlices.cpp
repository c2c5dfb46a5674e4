/*
 * Parses the H.264 bytes and prepares every slice up front, keeping sliceTables[i] matched to
 * slices[i]; the picture and the neighbour arrays take their size from the first slice alone.
 */
#include "H264BenchSlices.h"

#include "tests/support/decoderkernels/h264host/CH2HostStream.h"

#include <cstdlib>

H264BenchSlices::H264BenchSlices(const std::vector<uint8_t>& bytes, H2KernelKind kind, int frames)
{
    CH2HostIntraShuffleTable::Fill(*shuffles);
    const CH2HostStream stream = CH2HostStream::Parse(bytes);
    for (const CH2HostStream::Slice& s : stream.Slices()) {
        H2HostPreparedSlice slice;
        if (!CH2HostSliceSetup::Prepare(s, {}, slice).IsOk() || slice.kind != kind)
            std::abort();
        if (picture == nullptr) {
            frameHeightInMbs = int(s.sps.FrameHeightInMbs());
            picture = std::make_unique<CH2HostPicture>(slice.picWidthInMbs, frameHeightInMbs);
            arrays = std::make_unique<CH2HostNeighbourArrays>(slice.picWidthInMbs, picture->MbStride());
        }
        sliceTables.push_back(std::make_unique<H2SliceTables>());
        // The tables have to be filled before the move below empties slice.
        CH2HostSliceSetup::FillSliceTables(slice, *sliceTables.back());
        slices.push_back(std::move(slice));
    }
    // Widened to 64 bits before the multiplication: 8160 macroblocks over 10 frames give 81600.
    macroblocks = int64_t(slices.size() == 0 ? 0 : slices[0].picSizeInMbs) * frames;
}
