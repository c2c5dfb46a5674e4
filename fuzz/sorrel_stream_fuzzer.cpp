// Feeds arbitrary device bytes to the Sorrel stream parser in pieces whose
// sizes the input chooses, over exact-size destination buffers, so any
// access outside a frame or an audio block is caught. Every call must
// return; a completed frame is never larger than the frame buffer.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/usb/KX200_Parser.h"
#include "engine/usb/SorrelRTDataParser.h"
#include "engine/usb/chip/KX200_ChipContext.h"
#include "tests/support/SorrelNullTransport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6)
        return 0;
    // Header: width, height, audio rate choice, discard flag, two piece-size bytes.
    const int32_t width = 1 + data[0] % 64;
    const int32_t height = 1 + data[1] % 32;
    const bool otherRate = (data[2] & 1) != 0;
    const bool discard = (data[3] & 1) != 0;
    const size_t pieceA = 1 + data[4] * 4u;
    const size_t pieceB = 1 + data[5];
    data += 6;
    size -= 6;

    KX200_ChipContext context(std::make_shared<SorrelNullTransport>());
    KX200_ResetParseState(context);
    if (otherRate)
        context.audioSampleRate = 44100;
    if (discard)
        KX200_PrepareAudioCapture(context);

    const int64_t frameBytes = static_cast<int64_t>(width) * height * 2;
    auto frame = std::make_unique<uint8_t[]>(static_cast<size_t>(frameBytes));
    auto block = std::make_unique<int16_t[]>(2048);
    SorrelRTDataParser parser(width, height, width);
    SorrelRTParseResult result;
    uint64_t good = 0;
    uint64_t damaged = 0;

    size_t at = 0;
    bool useA = true;
    while (at < size) {
        const size_t piece = std::min(useA ? pieceA : pieceB, size - at);
        useA = !useA;
        parser.SetVideoBuffer(frame.get(), static_cast<int32_t>(frameBytes));
        parser.SetAudioBuffer(block.get(), 4096);
        parser.Parse(&context, data + at, piece, result);
        at += piece;
        if (result.video.completed) {
            if (result.video.size != kKX200SubstituteFrameSize && result.video.size > static_cast<uint64_t>(frameBytes))
                abort();
            if (result.video.damaged)
                ++damaged;
            else
                ++good;
        }
        if (result.audio.completed && result.audio.size != 4096)
            abort();
        result.ClearVideo();
        result.ClearAudio();
        const KX200_VideoParseState& v = context.videoParse;
        if (v.videoBytesToCome < 0 || v.audioBytesToCome < 0 || v.lineRemainder < 0 ||
            context.audioParse.stagedBytes < 0 || context.audioParse.stagedBytes > KX200_AudioParseState::kAreaBytes ||
            context.audioParse.blockFill < 0 || context.audioParse.blockFill > KX200_AudioParseState::kAreaBytes)
            abort();
    }
    // Damaged frames are reported, never counted as good.
    if (good > static_cast<uint64_t>(context.videoParse.frameCounter))
        abort();
    (void)damaged;
    return 0;
}
