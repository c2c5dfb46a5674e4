// Feeds arbitrary bytes, cut into runs of fuzzed lengths, into the H.264
// decoder unit over the libavcodec-backed codec library, then flushes it.
// Only this decoder is opened for an input: its opening, not the decoding
// of a run, is most of an input's time.

#include "engine/codecs/KTAVVideoDecoderH264_MainConcept.h"
#include "MCDecoderFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto& video = MCDecoderFuzz::Persistent<KTAVVideoDecoderH264_MainConcept>(13);
    MCDecoderFuzz::Start(video, std::make_shared<MCDecoderFuzz::Sink>());
    MCDecoderFuzz::FeedRuns(video, data, size, &MCDecoderFuzz::FuzzedLength<4096>);
    video.Flush(true);
    video.Deinit();
    return 0;
}
