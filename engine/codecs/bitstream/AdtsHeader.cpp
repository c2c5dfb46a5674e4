/*
 * Converts between ADTS header bytes and the AdtsHeader record, and maps sample rates and channel
 * counts to their codes through two tables. Parsing unpacks the fields by shift and mask and also
 * keeps the raw bytes. Writing copies those raw bytes back when the record has them, and otherwise
 * packs the fields through a CBitBuffer. After a parse, therefore, changes to fields such as the
 * channel configuration do not reach the written header.
 */
#include "engine/codecs/bitstream/AdtsHeader.h"

#include <cmath>
#include <cstring>

#include "engine/codecs/bitstream/CBitBuffer.h"
#include "portable-core/base/KTAVAssertionFailed.h"

namespace {

constexpr int32_t kSampleRates[16] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050,
                                      16000, 12000, 11025, 8000,  7350,  0,     0,     0};
// Indexed by channel configuration: 1 to 6 stand for that many channels and 7 for eight. Entry 0
// reads as stereo.
constexpr uint8_t kChannelCounts[16] = {2, 1, 2, 3, 4, 5, 6, 8, 0, 0, 0, 0, 0, 0, 0, 0};

}  // namespace

AdtsHeader::AdtsHeader(int32_t sampleRate, int32_t channelCount, bool mpeg4) {
    fValid = 1;
    fAudioObjectType = 2;
    fSamplingFrequencyIndex = AacIndexFromSampleRate(sampleRate);
    fChannelConfiguration = AacConfigFromChannelCount(static_cast<int8_t>(channelCount & 0xFF));
    fMpegVersion = mpeg4 ? 0 : 1;
}

uint8_t AacIndexFromSampleRate(int32_t sampleRate) {
    for (uint8_t i = 0; i < 16; ++i)
        if (kSampleRates[i] == sampleRate)
            return i;
    return 0;
}

uint8_t AacConfigFromChannelCount(int8_t channelCount) {
    // Starts at 1 because entry 0 also holds 2; stereo must give configuration 2, not 0. Eight
    // channels give 7, while seven match nothing and give 0.
    for (uint8_t i = 1; i <= 7; ++i)
        if (kChannelCounts[i] == channelCount)
            return i;
    return 0;
}

int32_t AacSampleRateFromIndex(uint8_t index) { return index > 15 ? 0 : kSampleRates[index]; }

uint8_t AacChannelCountFromConfig(uint8_t configuration) {
    return configuration > 7 ? 0 : kChannelCounts[configuration];
}

bool IsAdtsFrame(const uint8_t* data, uint32_t length) {
    if (!data || length < 7)
        return false;
    // The syncword is 12 bits, so only the high nibble of the second byte counts: FF F1 and FF F9
    // both pass.
    return data[0] == 0xFF && (data[1] & 0xF0) == 0xF0;
}

KTAVResult ParseAdtsHeader(AdtsHeader& header, const uint8_t* data, uint32_t length) {
    if (!data) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    // A clear low bit in data[1] announces two CRC bytes, and the copy into fRawHeader below then
    // takes 9 bytes. On failure only fValid changes; the other fields keep their earlier values.
    if (!IsAdtsFrame(data, length) || (!(data[1] & 1) && length < 9)) {
        header.fValid = 0;
        return KTAVResult::ErrInvalidFormat;
    }
    header.fValid = 1;
    header.fMpegVersion = (data[1] >> 3) & 1;
    header.fLayer = (data[1] >> 1) & 3;
    header.fCrcPresent = (data[1] & 1) ? 0 : 1;
    header.fAudioObjectType = static_cast<uint8_t>((data[2] >> 6) + 1);
    header.fSamplingFrequencyIndex = (data[2] >> 2) & 0xF;
    header.fPrivateBit = (data[2] >> 1) & 1;
    // The three bits straddle two bytes: with data[2] = 0x50 and data[3] = 0x80 the result is (0
    // << 2) | 2, stereo.
    header.fChannelConfiguration = static_cast<uint8_t>(((data[2] & 1) << 2) | (data[3] >> 6));
    header.fOriginalCopy = (data[3] >> 5) & 1;
    header.fHome = (data[3] >> 4) & 1;
    header.fCopyrightIdBit = (data[3] >> 3) & 1;
    header.fCopyrightIdStart = (data[3] >> 2) & 1;
    // Thirteen bits from three bytes, 2 + 8 + 3: low bits 0 in data[3], then 0x2E and 0x7F, give
    // 46 * 8 + 3 = 371.
    header.fFrameLength = static_cast<uint32_t>((data[3] & 3) << 11 | data[4] << 3 | data[5] >> 5);
    header.fBufferFullness = static_cast<uint16_t>((data[5] & 0x1F) << 6 | data[6] >> 2);
    header.fRawDataBlocks = static_cast<uint8_t>((data[6] & 3) + 1);
    header.fHeaderLength = 7 + 2u * header.fCrcPresent;
    std::memcpy(header.fRawHeader, data, header.fHeaderLength);
    header.fHasRawHeader = 1;
    return KTAVResult::Ok;
}

KTAVResult WriteAdtsHeader(const AdtsHeader& header, uint8_t* output, uint32_t& size, int32_t payloadLength,
                           int32_t rawDataBlocks) {
    if (size < 7) {
        KTAVAssertionFailed();
        return KTAVResult::ErrUnknown;
    }
    if (!output) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    // With raw bytes present, payloadLength and rawDataBlocks are ignored.
    if (header.fHasRawHeader) {
        if (header.fCrcPresent) {
            // A stored CRC header is written whole or not at all.
            if (size < 9)
                return KTAVResult::ErrUnknown;
            std::memcpy(output, header.fRawHeader, 9);
            size = 9;
        } else {
            std::memcpy(output, header.fRawHeader, 7);
            size = 7;
        }
        return KTAVResult::Ok;
    }
    // A payload beyond the 13-bit frame length is refused; every other field
    // keeps the low bits of its value.
    if (payloadLength > kAdtsMaxPayload)
        return KTAVResult::ErrInvalidParameter;
    uint8_t scratch[7] = {};
    // The widths written below must add up to 56 bits, exactly the 7 bytes of scratch.
    CBitBuffer bits(scratch, 0, 7);
    bits.WriteBits(12, 0xFFF);
    bits.WriteBits(1, header.fMpegVersion == 1 ? 1 : 0);
    bits.WriteBits(2, 0);
    bits.WriteBits(1, 1);  // protection_absent: a built header carries no CRC
    bits.WriteBits(2, header.fAudioObjectType - 1u);
    bits.WriteBits(4, header.fSamplingFrequencyIndex);
    bits.WriteBits(1, header.fPrivateBit);
    bits.WriteBits(3, header.fChannelConfiguration);
    bits.WriteBits(1, header.fOriginalCopy);
    bits.WriteBits(1, header.fHome);
    bits.WriteBits(1, header.fCopyrightIdBit);
    bits.WriteBits(1, header.fCopyrightIdStart);
    bits.WriteBits(13, static_cast<uint32_t>(7 + payloadLength));
    bits.WriteBits(11, header.fBufferFullness);
    bits.WriteBits(2, static_cast<uint32_t>(rawDataBlocks - 1));
    std::memcpy(output, scratch, 7);
    size = 7;
    return KTAVResult::Ok;
}

uint32_t EstimateAacBitrate(int32_t sampleRate, uint32_t frames, uint64_t totalBytes) {
    if (sampleRate <= 0 || frames == 0)
        return 0;
    const double seconds = (1024.0 / sampleRate) * frames;
    const double kbps = static_cast<double>(totalBytes) * 8.0 / seconds / 1000.0 + 0.5;
    // The result is taken modulo 2^32; folding the whole kbit/s first (exact,
    // and 2^32 is a multiple of 8) keeps the conversion defined for any size.
    const uint64_t whole = static_cast<uint64_t>(std::fmod(std::floor(kbps), 4294967296.0));
    // Rounds up to a multiple of 8: 375 frames at 48000 Hz last 8 s, so 130000 bytes are 130
    // kbit/s, and (130 + 7) & ~7 gives 136, returned as 136000.
    const uint64_t rounded = (whole + 7) & ~uint64_t{7};
    return static_cast<uint32_t>(rounded * 1000);
}
