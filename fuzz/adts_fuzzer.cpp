// Feeds arbitrary bytes to the ADTS reader and writes back every header it
// accepts: a parsed header must come out as the bytes it was read from.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/codecs/bitstream/AdtsHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t pos = 0;
    while (pos < size) {
        const auto left = static_cast<uint32_t>(size - pos);
        AdtsHeader header;
        const bool accepted = ParseAdtsHeader(header, data + pos, left).Succeeded();
        if (accepted != (header.fValid == 1) || (accepted && !IsAdtsFrame(data + pos, left)))
            abort();
        if (!accepted)
            break;
        uint8_t out[9];
        uint32_t room = sizeof out;
        if (!WriteAdtsHeader(header, out, room, 0, 1).Succeeded() || room != header.fHeaderLength ||
            std::memcmp(out, data + pos, room) != 0)
            abort();
        AdtsHeader built(AacSampleRateFromIndex(header.fSamplingFrequencyIndex),
                         AacChannelCountFromConfig(header.fChannelConfiguration), header.fMpegVersion == 0);
        room = 7;
        if (WriteAdtsHeader(built, out, room, static_cast<int32_t>(header.fFrameLength), 1).Succeeded() &&
            !IsAdtsFrame(out, room))
            abort();
        // Walk on by the stored frame length, as a reader of a stream would.
        pos += header.fFrameLength > header.fHeaderLength ? header.fFrameLength : header.fHeaderLength;
    }
    return 0;
}
