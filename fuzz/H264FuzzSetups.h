#pragma once

// What the H.264 kernel fuzz targets share: the slice setups made from the
// fixtures' parameter sets, the stop of a run whose check failed, and the
// run of a stream input's first slices.
#include "tests/support/decoderkernels/h264host/CH2HostSliceSetup.h"
#include "tests/support/decoderkernels/h264host/CH2HostStream.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace H264Fuzz {

struct Setup {
    H2HostPreparedSlice slice;
    int frameHeightInMbs = 0;
};

// The first slice that the host can set up of each fixture (folder/name.264).
inline std::vector<Setup> LoadSetups(const std::string& folder, std::initializer_list<const char*> names)
{
    std::vector<Setup> out;
    for (const char* name : names) {
        const CH2HostStream stream = CH2HostStream::Load(folder + "/" + name + ".264");
        for (const CH2HostStream::Slice& s : stream.Slices()) {
            Setup setup;
            if (CH2HostSliceSetup::Prepare(s, {}, setup.slice).IsOk()) {
                setup.frameHeightInMbs = int(s.sps.FrameHeightInMbs());
                out.push_back(std::move(setup));
                break;
            }
        }
    }
    if (out.empty())
        std::abort();
    return out;
}

inline void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Whether the input starts with a start code, so is a stream.
inline bool IsStream(const uint8_t* data, size_t size)
{
    return size >= 4 && data[0] == 0 && data[1] == 0 && (data[2] == 1 || (data[2] == 0 && data[3] == 1));
}

// Parses a stream and runs (slice, frameHeightInMbs) over its first two
// slices that the host sets up and that have at most 2048 macroblocks.
template <typename RunSlice>
void RunStreamSlices(std::span<const uint8_t> input, RunSlice run)
{
    const CH2HostStream stream = CH2HostStream::Parse(input);
    int slices = 0;
    for (const CH2HostStream::Slice& s : stream.Slices()) {
        H2HostPreparedSlice slice;
        if (!CH2HostSliceSetup::Prepare(s, {}, slice).IsOk() || slice.picSizeInMbs > 2048)
            continue;
        run(slice, int(s.sps.FrameHeightInMbs()));
        if (++slices == 2)
            break;
    }
}

}  // namespace H264Fuzz
