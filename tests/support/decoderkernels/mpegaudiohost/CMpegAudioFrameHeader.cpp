/*
 * Splits four header bytes into fields and derives a frame's sampling rate, length and copy size
 * from them. Parse fills the record first and then applies IsValid, the check FrameBytes repeats
 * before it divides. Rates come from CMpegAudioStandardTables by version code and index.
 */
#include "tests/support/decoderkernels/mpegaudiohost/CMpegAudioFrameHeader.h"

#include "tests/support/decoderkernels/mpegaudiohost/CMpegAudioStandardTables.h"

bool CMpegAudioFrameHeader::Parse(const uint8_t* bytes, MpegAudioHeader& header)
{
    header = {};
    header.versionCode = (bytes[1] >> 3) & 3;
    header.layerCode = (bytes[1] >> 1) & 3;
    header.protectionBit = bytes[1] & 1;
    header.bitRateIndex = bytes[2] >> 4;
    header.samplingFrequencyIndex = (bytes[2] >> 2) & 3;
    header.paddingBit = (bytes[2] >> 1) & 1;
    header.privateBit = bytes[2] & 1;
    header.mode = bytes[3] >> 6;
    header.modeExtension = (bytes[3] >> 4) & 3;
    header.copyright = (bytes[3] >> 3) & 1;
    header.original = (bytes[3] >> 2) & 1;
    header.emphasis = bytes[3] & 3;
    return bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0 && IsValid(header);
}

bool CMpegAudioFrameHeader::IsValid(const MpegAudioHeader& header)
{
    return (header.versionCode == 3 || header.versionCode == 2) && (header.layerCode == 3 || header.layerCode == 2) &&
           header.bitRateIndex >= 1 && header.bitRateIndex <= 14 && header.samplingFrequencyIndex >= 0 &&
           header.samplingFrequencyIndex <= 2;
}

int CMpegAudioFrameHeader::SampleRate(const MpegAudioHeader& header)
{
    return CMpegAudioStandardTables::SampleRate(header.versionCode, header.samplingFrequencyIndex);
}

int CMpegAudioFrameHeader::SampleFrames(const MpegAudioHeader& header)
{
    return Layer(header) == 1 ? kMpegAudioLayer1SampleFrames : kMpegAudioLayer2SampleFrames;
}

size_t CMpegAudioFrameHeader::FrameBytes(const MpegAudioHeader& header)
{
    // The tables return a sampling rate of 0 for codes they don't know, so this check also keeps
    // the divisions below from dividing by 0.
    if (!IsValid(header))
        return 0;
    const int layer = Layer(header);
    const size_t bitRate = size_t(CMpegAudioStandardTables::BitRateKbps(header.versionCode, layer,
                                                                       header.bitRateIndex)) * 1000;
    const size_t rate = size_t(SampleRate(header));
    if (layer == 1)
        return (12 * bitRate / rate + size_t(header.paddingBit)) * 4;
    // 128 kbps at 44.1 kHz gives 417 bytes, or 418 with padding.
    return 144 * bitRate / rate + size_t(header.paddingBit);
}

size_t CMpegAudioFrameHeader::CopyBytes(const MpegAudioHeader& header)
{
    // The CRC's 2 bytes are counted even when the header has none: 1530 bytes for Layer I, 4810
    // for Layer II.
    return 6 + (Layer(header) == 1 ? kLayer1MaxPayloadBytes : kLayer2MaxPayloadBytes) + 4;
}
