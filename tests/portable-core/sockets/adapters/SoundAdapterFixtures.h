#pragma once

// Shared pieces of the adapter tests: the factory installed for the whole
// program, a ramp source whose sample value tells frame and channel, and a
// reader of any format into doubles.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "portable-core/sockets/adapters/CSoundAdapterFactory.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "tests/portable-core/sockets/SocketFixtures.h"
#include "tests/portable-core/sockets/SoundFixtures.h"

namespace adapter_fixtures {

class CInstallAdapters : public ::testing::Environment {
public:
    void SetUp() override { CSoundAdapterFactory::Install(); }
};

// Every program that includes this header has the factory installed.
inline testing::Environment* const kInstalledAdapters = testing::AddGlobalTestEnvironment(new CInstallAdapters);

// Value of sample (frame, channel): frame + channel / 10, scaled for 16-bit.
inline double Ramp(Int64 frame, int channel)
{
    return static_cast<double>(frame) + channel / 10.0;
}

// A sample of the format as a double (16-bit as its integer value).
inline double SampleValue(const void* data, int format, Int64 index)
{
    switch (format) {
    case 2: {
        int16_t v;
        std::memcpy(&v, static_cast<const char*>(data) + index * 2, 2);
        return v;
    }
    case 14: {
        uint16_t v;
        std::memcpy(&v, static_cast<const char*>(data) + index * 2, 2);
        return static_cast<int16_t>(__builtin_bswap16(v));
    }
    case 5: {
        int32_t v;
        std::memcpy(&v, static_cast<const char*>(data) + index * 4, 4);
        return v;
    }
    case 6: {
        float v;
        std::memcpy(&v, static_cast<const char*>(data) + index * 4, 4);
        return v;
    }
    case 7: {
        double v;
        std::memcpy(&v, static_cast<const char*>(data) + index * 8, 8);
        return v;
    }
    default:
        return 0.0;
    }
}

struct Samples {
    std::vector<double> values;
    Int64 frames = 0;
    int32_t result = 0;
    CSidebandList entries;
};

// Reads frames at position from a socket of any of the formats above.
inline Samples ReadSamples(CSoundPullSocket& socket, Int64 position, Int64 frames)
{
    Samples out;
    const int channels = socket.GetChannelCount();
    const int format = socket.GetSampleType();
    std::vector<char> bytes(static_cast<size_t>(frames * socket.mFrameSize + 64), 0);
    CSocketReadRequest request(position, frames, socket_fixtures::FramesAt(bytes.data(), socket), 0,
                               kLXTimeStampUnlimited, &out.entries);
    out.frames = socket.Read(request);
    out.result = request.mResult;
    for (Int64 i = 0; i < std::max<Int64>(out.frames, 0) * channels; ++i)
        out.values.push_back(SampleValue(bytes.data(), format, i));
    return out;
}

} // namespace adapter_fixtures
