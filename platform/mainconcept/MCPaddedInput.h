#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

// FFmpeg's parsers and decoders may read up to AV_INPUT_BUFFER_PADDING_SIZE
// bytes past the input they are given. Callers' buffers carry no such
// padding, so the decoders parse a zero-padded copy of each input.
class MCPaddedInput {
public:
    const uint8_t* Copy(const uint8_t* bytes, uint32_t count)
    {
        if (bytes == nullptr)
            return nullptr;
        mBytes.assign(static_cast<size_t>(count) + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        if (count > 0)
            std::memcpy(mBytes.data(), bytes, count);
        return mBytes.data();
    }

private:
    std::vector<uint8_t> mBytes;
};
