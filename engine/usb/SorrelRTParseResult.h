#pragma once

#include <cstdint>

// What the stream parser completed in one call: a frame and an audio block.
struct SorrelRTParseResult {
    struct Part {
        // Video: the frame counter after this frame; audio: 0.
        uint64_t counter = 0;
        // Video: bytes written, or 0xFFFFFFFC for a substitute; audio: the
        // block size.
        uint64_t size = 0;
        int32_t completed = 0;
        bool damaged = false;
    };

    Part video;
    Part audio;

    void ClearVideo()
    {
        video.completed = 0;
        video.damaged = false;
    }
    void ClearAudio()
    {
        audio.completed = 0;
        audio.damaged = false;
    }
    void Clear() { *this = SorrelRTParseResult{}; }
};
