#pragma once

// The check both front/back test programs make of a fixture: decoded through
// the front end, the rings and the back end with the given options, its
// pictures equal ffmpeg's frame by frame.
#include "tests/support/decoderkernels/CFrameMd5File.h"
#include "tests/support/decoderkernels/h264host/CH2HostStream.h"
#include "tests/support/decoderkernels/h264front/CH2FrontBackDecoder.h"

#include <gtest/gtest.h>

#include <string>

inline void ExpectFfmpegsPictures(const std::string& name, const CH2FrontBackDecoder::Options& options)
{
    const std::string path = std::string(PONTARO_H264_FIXTURES) + "/" + name;
    const auto md5 = CFrameMd5File::Load(path + ".framemd5");
    ASSERT_TRUE(md5.has_value());
    const CH2HostStream stream = CH2HostStream::Load(path + ".264");
    CH2FrontBackDecoder decoder(options);
    std::string error;
    ASSERT_TRUE(decoder.Decode(stream, error)) << error;
    EXPECT_GT(decoder.TwoStageSlices(), 0);
    ASSERT_EQ(decoder.Frames().size(), md5->Frames().size());
    for (size_t i = 0; i < decoder.Frames().size(); ++i)
        EXPECT_EQ(CFrameMd5File::Md5Hex(decoder.Frames()[i]), md5->Frames()[i].md5) << "frame " << i;
}
