#pragma once

#include <cstdint>
#include <random>
#include <vector>

// Writes Layer I frames, which no encoder at hand makes: a header, then
// allocations, scale factors and 12 time slots of sample codes in the order
// of ISO/IEC 11172-3, zero bits up to the frame length. Random frames have
// allocations 0 to 14, scale-factor indices 0 to 62 and sample codes other
// than all ones, thinned out until they fit the frame.
class CMpegAudioLayer1Writer {
public:
    struct Settings {
        int versionCode = 3;
        int samplingFrequencyIndex = 1;  // 48 kHz: every bit rate gives whole slots
        int bitRateIndex = 14;
        int mode = 0;
        int modeExtension = 0;
    };
    // What a frame carries, by channel and subband; shared subbands above
    // the joint-stereo bound use channel 0's allocation and codes.
    struct Content {
        uint8_t allocation[2][32] = {};
        uint8_t scaleFactor[2][32] = {};
        uint16_t codes[12][2][32] = {};
    };

    static int Channels(const Settings& settings) { return settings.mode == 3 ? 1 : 2; }
    static int Bound(const Settings& settings);
    static size_t FrameBytes(const Settings& settings);
    // Bits of the audio data (allocations, scale factors, sample codes).
    static size_t AudioBits(const Settings& settings, const Content& content);
    // The frame's bytes; the audio data must fit the frame.
    static std::vector<uint8_t> Write(const Settings& settings, const Content& content);

    explicit CMpegAudioLayer1Writer(uint32_t seed) : mRandom(seed) {}
    Content RandomContent(const Settings& settings);

private:
    std::mt19937 mRandom;
};
