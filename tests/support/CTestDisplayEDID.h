#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// EDIDs of displays on the pass-through output: a base block (1080p60 as
// the preferred timing, sRGB, range limits, name) and, for the HDMI
// displays, a CTA extension with video, audio, speaker, HDMI vendor and
// video capability blocks. Checksums are filled in.
class CTestDisplayEDID {
public:
    enum class Kind {
        HdmiWithAudio,   // basic audio, two-channel LPCM at 32/44.1/48 kHz
        HdmiYCbCr444,    // YCbCr 4:4:4 and 4:2:2, no audio
        Dvi,             // base block only, RGB
    };

    static std::vector<uint8_t> Make(Kind kind);
    // Sets byte 127 of the 128-byte block at offset so that it sums to 0.
    static void FixChecksum(std::vector<uint8_t>& edid, size_t offset);
};
