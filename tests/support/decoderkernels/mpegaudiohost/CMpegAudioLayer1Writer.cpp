#include "tests/support/decoderkernels/mpegaudiohost/CMpegAudioLayer1Writer.h"

#include "tests/support/decoderkernels/CKernelBitWriter.h"
#include "tests/support/decoderkernels/mpegaudiohost/CMpegAudioStandardTables.h"

#include <algorithm>
#include <cassert>

int CMpegAudioLayer1Writer::Bound(const Settings& settings)
{
    // Mode 1 is joint stereo, where extensions 0 to 3 give bounds of 4, 8, 12 and 16. Other modes
    // share no subbands.
    return settings.mode == 1 ? 4 * settings.modeExtension + 4 : 32;
}

size_t CMpegAudioLayer1Writer::FrameBytes(const Settings& settings)
{
    const size_t bitRate =
        size_t(CMpegAudioStandardTables::BitRateKbps(settings.versionCode, 1, settings.bitRateIndex)) * 1000;
    // Whole slots are counted before the factor 4. The default settings give 12 * 448000 / 48000 =
    // 112 slots, 448 bytes.
    return 12 * bitRate / size_t(CMpegAudioStandardTables::SampleRate(settings.versionCode,
                                                                      settings.samplingFrequencyIndex)) * 4;
}

size_t CMpegAudioLayer1Writer::AudioBits(const Settings& settings, const Content& content)
{
    const int channels = Channels(settings);
    const int bound = channels == 2 ? Bound(settings) : 32;
    size_t bits = 0;
    for (int sb = 0; sb < 32; ++sb) {
        // From the bound on, allocation and sample codes are sent once for both channels, but each
        // channel still has its own scale factor. In two-channel frames, allocation 3 in a shared
        // subband costs 4 + 2 * 6 + 12 * 4 = 64 bits.
        const int coded = sb < bound ? channels : 1;
        bits += 4 * size_t(coded);
        for (int ch = 0; ch < channels; ++ch) {
            const int a = content.allocation[sb < bound ? ch : 0][sb];
            if (a != 0)
                bits += 6;
        }
        for (int ch = 0; ch < coded; ++ch) {
            const int a = content.allocation[ch][sb];
            if (a != 0)
                bits += 12 * size_t(a + 1);
        }
    }
    return bits;
}

std::vector<uint8_t> CMpegAudioLayer1Writer::Write(const Settings& settings, const Content& content)
{
    const int channels = Channels(settings);
    const int bound = channels == 2 ? Bound(settings) : 32;
    CKernelBitWriter writer;
    writer.PutBits(0x7FF, 11);  // sync
    writer.PutBits(uint32_t(settings.versionCode), 2);
    writer.PutBits(3, 2);  // Layer I
    writer.PutBits(1, 1);  // no CRC
    writer.PutBits(uint32_t(settings.bitRateIndex), 4);
    writer.PutBits(uint32_t(settings.samplingFrequencyIndex), 2);
    writer.PutBits(0, 2);  // no padding, private bit
    writer.PutBits(uint32_t(settings.mode), 2);
    writer.PutBits(uint32_t(settings.modeExtension), 2);
    writer.PutBits(0, 4);  // copyright, original, emphasis

    // Maps both channels of a shared subband to channel 0's allocation, so that channel 1's scale
    // factor is written too.
    auto allocationOf = [&](int ch, int sb) { return int(content.allocation[sb < bound ? ch : 0][sb]); };
    for (int sb = 0; sb < 32; ++sb)
        for (int ch = 0; ch < (sb < bound ? channels : 1); ++ch)
            writer.PutBits(content.allocation[ch][sb], 4);
    for (int sb = 0; sb < 32; ++sb)
        for (int ch = 0; ch < channels; ++ch)
            if (allocationOf(ch, sb) != 0)
                writer.PutBits(content.scaleFactor[ch][sb], 6);
    // Codes go out by slot, subband, then channel, though the array is indexed by slot, channel,
    // then subband. Allocation a means codes of a + 1 bits.
    for (int slot = 0; slot < 12; ++slot)
        for (int sb = 0; sb < 32; ++sb)
            for (int ch = 0; ch < (sb < bound ? channels : 1); ++ch)
                if (const int a = content.allocation[ch][sb]; a != 0)
                    writer.PutBits(content.codes[slot][ch][sb], a + 1);

    const size_t frameBytes = FrameBytes(settings);
    assert(writer.BitCount() <= frameBytes * 8);
    std::vector<uint8_t> bytes = writer.Bytes();
    // The fill only works upwards: content longer than the frame would be cut here, which is why
    // it must fit.
    bytes.resize(frameBytes, 0);
    return bytes;
}

CMpegAudioLayer1Writer::Content CMpegAudioLayer1Writer::RandomContent(const Settings& settings)
{
    const int channels = Channels(settings);
    Content content;
    std::uniform_int_distribution<int> allocation(0, 14), scaleFactor(12, 62), chance(0, 3);
    for (int ch = 0; ch < channels; ++ch)
        for (int sb = 0; sb < 32; ++sb) {
            // Zero comes up in about 30% of subbands, a quarter from chance and the rest from the
            // allocation draw, so skipped subbands are well covered.
            content.allocation[ch][sb] = uint8_t(chance(mRandom) == 0 ? 0 : allocation(mRandom));
            content.scaleFactor[ch][sb] = uint8_t(scaleFactor(mRandom));
        }
    // Thin out until the audio data fits after the 32 header bits.
    const size_t capacity = FrameBytes(settings) * 8 - 32;
    std::uniform_int_distribution<int> pick(0, 32 * channels - 1);
    // Each pick lowers one allocation by 4, such as 14, 10, 6, 2, 0. Allocation fields remain even
    // when all are 0, so the frame must have room for at least those, 256 bits for plain stereo,
    // or the loop can't end.
    while (AudioBits(settings, content) > capacity) {
        const int i = pick(mRandom);
        uint8_t& a = content.allocation[i / 32][i % 32];
        a = a > 4 ? uint8_t(a - 4) : 0;
    }
    // Codes wait until now because their width depends on the thinned allocation. Allocation 1 has
    // 2-bit codes 0 to 2, leaving out the all-ones 3.
    for (int slot = 0; slot < 12; ++slot)
        for (int ch = 0; ch < channels; ++ch)
            for (int sb = 0; sb < 32; ++sb)
                if (const int a = content.allocation[ch][sb]; a != 0)
                    content.codes[slot][ch][sb] =
                        uint16_t(std::uniform_int_distribution<int>(0, (1 << (a + 1)) - 2)(mRandom));
    return content;
}
