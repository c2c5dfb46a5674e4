/*
 * Writes the fixed part of an AAC sample entry in one of two versions, chosen by the constructor
 * used. That choice sets both the size reserved and the payload length, so the two constants must
 * agree with the layout in WritePayload.
 */
#include "engine/containers/CMp4aAtom.h"

#include <cstring>

namespace {

constexpr uint32_t kVersion0Payload = 28;
// Version 0's 28 bytes plus four 32-bit words.
constexpr uint32_t kVersion1Payload = 44;

}  // namespace

CMp4aAtom::CMp4aAtom(uint16_t channelCount, uint16_t sampleSize, uint32_t sampleRate)
    : CQtAtom("mp4a"),
      mVersion(0),
      mChannelCount(channelCount),
      mSampleSize(sampleSize),
      mSampleRate(sampleRate),
      mSamplesPerPacket(0) {
    AddToOwnSize(kVersion0Payload);
}

CMp4aAtom::CMp4aAtom(uint16_t channelCount, uint16_t sampleSize, uint32_t sampleRate, uint32_t samplesPerPacket)
    : CQtAtom("mp4a"),
      mVersion(1),
      mChannelCount(channelCount),
      mSampleSize(sampleSize),
      mSampleRate(sampleRate),
      mSamplesPerPacket(samplesPerPacket) {
    AddToOwnSize(kVersion1Payload);
}

KTAVResult CMp4aAtom::WritePayload(uint8_t* destination, uint32_t* length) {
    if (destination == nullptr || length == nullptr)
        return KTAVResult::ErrInvalidParameter;
    const uint32_t payload = mVersion == 1 ? kVersion1Payload : kVersion0Payload;
    // Clears the reserved fields, the packet size at 22 and, in version 1, the three words behind
    // the samples per packet.
    std::memset(destination, 0, payload);
    // Data reference index, counted from 1, behind six reserved bytes.
    WriteUInt16(destination + 6, 1);
    WriteUInt16(destination + 8, mVersion);
    WriteUInt16(destination + 16, mChannelCount);
    WriteUInt16(destination + 18, mSampleSize);
    WriteUInt16(destination + 20, 0xFFFE);
    // 48,000 Hz becomes BB 80 00 00: the whole hertz in the upper 16 bits, the fraction in the
    // lower.
    WriteFixed16_16(destination + 24, mSampleRate);
    if (mVersion == 1)
        WriteUInt32(destination + 28, mSamplesPerPacket);
    *length = payload;
    return KTAVResult::Ok;
}
