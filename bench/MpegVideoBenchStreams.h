#pragma once

// The MPEG video benchmarks' streams and their libavcodec peer: a moving,
// textured 4:2:0 sequence made by libavcodec's encoder, and libavcodec's
// decoder with one thread on the same bytes.

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

struct MpegBenchEncoding {
    AVCodecID codec = AV_CODEC_ID_MPEG2VIDEO;
    int width = 720;
    int height = 576;
    int frames = 25;
    int gopSize = 12;
    int bFrames = 2;
    int bitsPerPixel = 12;          // bit rate: width x height x this per second
    int chromaMotionDivisor = 2;    // chroma moves by the luma motion over this
    bool sequenceEndCode = false;   // so that the last slice ends at a start code
};

// The encoded stream; empty when libavcodec has no such encoder.
std::vector<uint8_t> EncodeMpegBenchStream(const MpegBenchEncoding& encoding);

// libavcodec's decoder with one thread on a stream, its pictures split into
// padded packets once, before timing. Items: pictures, or macroblocks when
// perMacroblock.
void DecodeMpegBenchStreamWithLibavcodec(benchmark::State& state, AVCodecID codec, const std::vector<uint8_t>& stream,
                                         bool perMacroblock);
