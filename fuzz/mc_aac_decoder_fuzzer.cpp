// Feeds arbitrary bytes, cut into runs, into the AAC decoder unit over the
// libavcodec-backed codec library, then drains it. An input that starts
// with an ADTS header is an ADTS stream; any other is raw AAC. The input's
// size picks the output sample type.

#include "engine/codecs/KTAVAudioDecoderAAC_MainConcept.h"
#include "MCDecoderFuzzing.h"

namespace {

bool StartsAdtsFrame(const uint8_t* run, size_t available)
{
    return available >= 7 && run[0] == 0xFF && (run[1] & 0xF0) == 0xF0;
}

// An AAC sample is one ADTS frame, as an ADTS reader hands them out: a run
// starts at a header, is at least as long as the header says, and takes the
// bytes up to the next header with it. Each stream keeps one format from
// start to end: the unit reopens its decoder whenever a run's format differs
// from the one before, and a reopening costs far more than a run.
size_t AdtsFrameLength(const uint8_t* run, size_t available)
{
    const size_t claimed =
        (static_cast<size_t>(run[3] & 3) << 11) | (static_cast<size_t>(run[4]) << 3) | (run[5] >> 5);
    size_t length = claimed > 7 ? claimed : 7;
    if (length >= available)
        return available;
    while (length < available && !StartsAdtsFrame(run + length, available - length))
        ++length;
    // A tail too short for a header would reach the unit as raw AAC.
    return available - length < 7 ? available : length;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto& audio = MCDecoderFuzz::Persistent<KTAVAudioDecoderAAC_MainConcept>(21);
    MCDecoderFuzz::Start(audio, std::make_shared<MCDecoderFuzz::Sink>());
    audio.SetBoolProperty("Output Float", (size & 2) != 0);
    // Raw AAC comes in short runs: the first is the stream's configuration,
    // each later one an access unit.
    const auto runLength = StartsAdtsFrame(data, size) ? &AdtsFrameLength : &MCDecoderFuzz::FuzzedLength<128>;
    MCDecoderFuzz::FeedRuns(audio, data, size, runLength);
    audio.DoFlush(true);
    audio.Deinit();
    return 0;
}
