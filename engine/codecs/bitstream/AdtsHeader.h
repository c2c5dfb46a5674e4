#pragma once

#include <cstdint>

#include "engine/core/KTAVResult.h"

// One ADTS header, or the AudioSpecificConfig fields of an 'esds' atom. A
// plain record, all fields zero unless set.
struct AdtsHeader {
    uint8_t fValid = 0;
    uint8_t fMpegVersion = 0;  // the ADTS ID bit: 0 MPEG-4, 1 MPEG-2
    uint8_t fLayer = 0;
    uint8_t fCrcPresent = 0;
    uint8_t fAudioObjectType = 0;  // 2 is AAC LC; in ADTS the profile plus 1
    uint8_t fSamplingFrequencyIndex = 0;
    uint8_t fPrivateBit = 0;
    uint8_t fChannelConfiguration = 0;
    uint8_t fOriginalCopy = 0;
    uint8_t fHome = 0;
    uint8_t fCopyrightIdBit = 0;
    uint8_t fCopyrightIdStart = 0;
    uint16_t fBufferFullness = 0;
    uint8_t fRawDataBlocks = 0;  // the ADTS field plus 1
    uint32_t fHeaderLength = 0;  // 7, or 9 with CRC
    uint32_t fFrameLength = 0;   // header included
    uint8_t fHasRawHeader = 0;
    uint8_t fRawHeader[9] = {};

    AdtsHeader() = default;
    // An AAC LC header for the rate and channel count; unknown values give
    // index 0 and configuration 0.
    AdtsHeader(int32_t sampleRate, int32_t channelCount, bool mpeg4);
};

// The largest payload a 13-bit ADTS frame length can carry behind a 7-byte header.
constexpr int32_t kAdtsMaxPayload = 8191 - 7;

// Fills the header from the start of the data. ErrInvalidFormat (and fValid
// 0) when the data holds no ADTS header, or a CRC header in fewer than 9
// bytes; ErrNullPointer for null data.
KTAVResult ParseAdtsHeader(AdtsHeader& header, const uint8_t* data, uint32_t length);

// At least 7 bytes beginning with the syncword 0xFFF.
bool IsAdtsFrame(const uint8_t* data, uint32_t length);

// Writes one header; `size` holds the room on entry and the bytes written (7
// or 9) on return. A parsed header is written back as it was read. ErrUnknown
// for a room under 7 bytes, or a stored CRC header in less than 9;
// ErrInvalidParameter for a payload above 8184 bytes; ErrNullPointer for a
// null output. A built header keeps the low bits of each field's value.
KTAVResult WriteAdtsHeader(const AdtsHeader& header, uint8_t* output, uint32_t& size, int32_t payloadLength,
                           int32_t rawDataBlocks);

uint8_t AacIndexFromSampleRate(int32_t sampleRate);
uint8_t AacConfigFromChannelCount(int8_t channelCount);
int32_t AacSampleRateFromIndex(uint8_t index);
uint8_t AacChannelCountFromConfig(uint8_t configuration);

// Average bit rate in bit/s of `frames` AAC frames of 1024 samples holding
// `totalBytes`, rounded to whole kbit/s and then up to a multiple of 8 kbit/s.
uint32_t EstimateAacBitrate(int32_t sampleRate, uint32_t frames, uint64_t totalBytes);
