#pragma once

// The MPEG video benchmarks' streams and their libavcodec peer: a moving,
// textured 4:2:0 sequence made by libavcodec's encoder, and libavcodec's
// decoder with one thread on the same bytes.

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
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

// libavcodec's decoder with one thread, opened on a stream whose pictures it
// splits into padded packets when made, so that Decode times the decode alone.
class CMpegBenchLibavcodec {
public:
    CMpegBenchLibavcodec(AVCodecID codec, const std::vector<uint8_t>& stream);
    ~CMpegBenchLibavcodec();
    CMpegBenchLibavcodec(const CMpegBenchLibavcodec&) = delete;
    CMpegBenchLibavcodec& operator=(const CMpegBenchLibavcodec&) = delete;

    // Empty when libavcodec has no such decoder or the stream is empty.
    const std::string& Error() const { return mError; }
    // Decodes every packet, drains and flushes the decoder; the pictures put out.
    int64_t Decode();
    int64_t MacroblocksPerPicture() const;

private:
    std::string mError;
    AVCodecContext* mContext = nullptr;
    AVCodecParserContext* mParser = nullptr;
    AVPacket* mPacket = nullptr;
    AVFrame* mFrame = nullptr;
    std::vector<std::vector<uint8_t>> mPackets;
};

// That decoder run as a benchmark. Items: pictures, or macroblocks when perMacroblock.
void DecodeMpegBenchStreamWithLibavcodec(benchmark::State& state, AVCodecID codec, const std::vector<uint8_t>& stream,
                                         bool perMacroblock);
