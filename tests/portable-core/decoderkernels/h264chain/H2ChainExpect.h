#pragma once

// The chain tests' fixture checks: a decode's frames against an ffmpeg
// framemd5 listing, frame by frame.
#include "tests/support/decoderkernels/CFrameMd5File.h"
#include "tests/support/decoderkernels/h264host/CH2HostStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

inline std::string ChainFixture(const std::string& name) { return std::string(PONTARO_H264CHAIN_FIXTURES) + "/" + name; }

inline CH2HostStream LoadChainStream(const std::string& name) { return CH2HostStream::Load(ChainFixture(name) + ".264"); }

// listing: "" for ffmpeg's plain decode, ".nodeblock" for its decode without
// the loop filter.
inline void ExpectFrameMd5s(const std::vector<std::vector<uint8_t>>& frames, const std::string& name,
                            const std::string& listing)
{
    const auto md5 = CFrameMd5File::Load(ChainFixture(name) + listing + ".framemd5");
    ASSERT_TRUE(md5.has_value());
    ASSERT_EQ(frames.size(), md5->Frames().size());
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(CFrameMd5File::Md5Hex(frames[i]), md5->Frames()[i].md5) << "frame " << i;
}
