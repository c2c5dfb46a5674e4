#pragma once

#include "portable-core/decoderkernels/mpegaudio/MpegAudioRecords.h"

#include <cstddef>
#include <cstdint>

// The host's view of one MPEG audio frame header: parsing the 32 header bits
// into the kernels' record and what follows from them. Only headers the
// kernels can decode count as valid: MPEG-1 or the low sampling frequencies,
// Layer I or II, a bit-rate index of 1 to 14 (no free format) and a sampling
// frequency index of 0 to 2.
class CMpegAudioFrameHeader {
public:
    // Largest audio data a kernel can read after the header and CRC: every
    // field of two channels at its widest.
    static constexpr size_t kLayer1MaxPayloadBytes = 1520;
    static constexpr size_t kLayer2MaxPayloadBytes = 4800;

    // Reads the header at bytes (4 bytes); false when there is no sync word or
    // the header is not valid. header is filled in both cases.
    static bool Parse(const uint8_t* bytes, MpegAudioHeader& header);
    static bool IsValid(const MpegAudioHeader& header);

    static int Layer(const MpegAudioHeader& header) { return 4 - header.layerCode; }
    static int Channels(const MpegAudioHeader& header) { return header.mode == 3 ? 1 : 2; }
    static int SampleRate(const MpegAudioHeader& header);
    static int SampleFrames(const MpegAudioHeader& header);
    // Bytes from the header to the next frame, padding included.
    static size_t FrameBytes(const MpegAudioHeader& header);
    // 4, or 6 when a CRC follows the header.
    static size_t HeaderBytes(const MpegAudioHeader& header) { return header.protectionBit == 0 ? 6 : 4; }
    // Bytes of a frame copy that no kernel reads past: header, CRC, the
    // largest payload and the four bytes of the last window.
    static size_t CopyBytes(const MpegAudioHeader& header);
};
