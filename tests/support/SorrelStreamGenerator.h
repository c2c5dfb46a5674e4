#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Writes the Sorrel capture stream: 32-bit words, video packets
// FF 00 00 flags + one YUY2 line, audio packets FF 00 FF N + N stereo int16
// frames interleaved between them. Every payload byte lies in 0x01..0xFE, so
// no false header can appear. Pictures and samples are recorded, so a test
// can compare what a parser rebuilds.
class SorrelStreamGenerator {
public:
    struct Format {
        int32_t width = 1920;
        // Lines of the whole frame; an interlaced frame sends two fields of
        // height / 2 lines.
        int32_t height = 1080;
        bool interlaced = false;
        // Blanking lines before each field (1125 - 1080 for 1080p).
        int32_t blankingLines = 45;
        // Frames (or field pairs) per second and audio frames per second:
        // audio is spread over the video packets at that ratio.
        double frameRate = 60.0;
        int32_t audioRate = 48000;
        bool audio = true;
        // Extra payload words in every video packet beyond one line.
        int32_t padWords = 0;
    };

    // How one frame departs from a whole one.
    struct Damage {
        // Active lines sent per field (-1: all).
        int32_t lines = -1;
        // The header word of this active line (counted over the frame's
        // active packets) is replaced by filler: synchronisation is lost.
        int32_t syncLossAtLine = -1;
    };

    explicit SorrelStreamGenerator(const Format& format);

    // Appends one frame: blanking, then the active lines of one field (two
    // for interlaced input). Its picture is recorded.
    void AppendFrame();
    void AppendFrame(const Damage& damage);
    // `count` whole frames.
    void AppendFrames(int32_t count);
    // The blanking header that ends the last frame, so it completes.
    void AppendBlankingHeader();
    // Audio only, for the time of `frames` frames.
    void AppendAudioOnly(int32_t frames);
    // Filler words that are no header.
    void AppendFiller(int32_t words);

    const std::vector<uint8_t>& GetStream() const { return mStream; }
    // The rebuilt frames of AppendFrame (woven for interlaced input).
    const std::vector<std::vector<uint8_t>>& GetPictures() const { return mPictures; }
    // Every stereo frame sent, left then right.
    const std::vector<int16_t>& GetSamples() const { return mSamples; }
    int32_t GetLineBytes() const { return 2 * mFormat.width; }
    int32_t GetFrameBytes() const { return mFormat.height * 2 * mFormat.width; }
    size_t GetPacketBytes() const { return 4 + static_cast<size_t>(GetLineBytes()) + 4 * mFormat.padWords; }

    // A value whose two bytes lie in 0x01..0xFE.
    static int16_t SafeSample(uint32_t seed);

private:
    void AppendVideoPacket(uint8_t flags, const uint8_t* line, bool breakHeader);
    void AppendAudioFor(double frames);
    void AppendAudioPacket(int32_t frames);
    uint8_t PayloadByte(uint32_t frame, uint32_t offset) const;

    Format mFormat;
    std::vector<uint8_t> mStream;
    std::vector<std::vector<uint8_t>> mPictures;
    std::vector<int16_t> mSamples;
    double mAudioOwed = 0.0;
    uint32_t mSampleSeed = 1;
};
