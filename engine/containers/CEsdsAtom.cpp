/*
 * Writes the AAC decoder description as nested descriptors and reads the configuration back. The
 * writer has a fixed layout, so its descriptor lengths are constants that must change with the
 * fields they cover. The reader walks the same nesting, steps over the optional fields and sets
 * fValid only after the last read has stayed inside the atom.
 */
#include "engine/containers/CEsdsAtom.h"

#include "engine/codecs/bitstream/CBitBuffer.h"
#include "portable-core/base/KTAVAssertionFailed.h"

namespace {

// 4 bytes of version and flags, four descriptor headers of 5 bytes, and 3, 13, 2 and 1 bytes of
// fields.
constexpr uint32_t kPayloadSize = 43;
constexpr uint8_t kESDescriptorTag = 0x03;
constexpr uint8_t kDecoderConfigTag = 0x04;
constexpr uint8_t kDecoderSpecificInfoTag = 0x05;
constexpr uint8_t kSLConfigTag = 0x06;
constexpr uint8_t kAudioObjectTypeIndication = 0x40;

// A tag and its length in the four-byte form 80 80 80 n.
uint8_t* WriteDescriptorHeader(uint8_t* out, uint8_t tag, uint8_t length) {
    CQtAtom::WriteUInt8(out, tag);
    // Each 0x80 byte says that another length byte follows and adds no value, so the length has to
    // stay below 128.
    CQtAtom::WriteUInt32(out + 1, 0x80808000u | length);
    return out + 5;
}

}  // namespace

// Object type 2, frequency index 4 and 2 channels pack to 4096 + 512 + 16, which is 0x1210.
CEsdsAtom::CEsdsAtom(uint32_t audioObjectType, uint32_t bitRate, uint32_t samplingFrequencyIndex,
                     uint32_t channelConfiguration)
    : CQtAtom("esds"),
      mBitRate(bitRate),
      // Packed as one sum kept to 16 bits: an object type past 31 keeps its
      // low 5 bits.
      mAudioSpecificConfig(static_cast<uint16_t>(audioObjectType * 2048 + samplingFrequencyIndex * 128 +
                                                 channelConfiguration * 8)) {
    AddToOwnSize(kPayloadSize);
}

KTAVResult CEsdsAtom::WritePayload(uint8_t* destination, uint32_t* length) {
    if (destination == nullptr || length == nullptr)
        return KTAVResult::ErrInvalidParameter;
    WriteUInt32(destination, 0);  // version and flags
    // 0x22 is 34: 3 bytes of its own fields, 25 for the decoder configuration with its header and
    // 6 for the SL configuration.
    uint8_t* out = WriteDescriptorHeader(destination + 4, kESDescriptorTag, 0x22);
    WriteUInt16(out, 0);  // ES_ID
    WriteUInt8(out + 2, 0);
    // 0x14 is 20: 13 bytes of fields and the 7 bytes of the nested AudioSpecificConfig descriptor.
    out = WriteDescriptorHeader(out + 3, kDecoderConfigTag, 0x14);
    WriteUInt8(out, kAudioObjectTypeIndication);
    // Stream type 5 (audio), not upstream, reserved 1; buffer size 6144.
    WriteUInt32(out + 1, 0x15001800);
    WriteUInt32(out + 5, mBitRate);
    WriteUInt32(out + 9, mBitRate);
    out = WriteDescriptorHeader(out + 13, kDecoderSpecificInfoTag, 0x02);
    WriteUInt16(out, mAudioSpecificConfig);
    out = WriteDescriptorHeader(out + 2, kSLConfigTag, 0x01);
    WriteUInt8(out, 0x02);
    *length = static_cast<uint32_t>(out + 1 - destination);
    return KTAVResult::Ok;
}

AdtsHeader CEsdsAtom::ReadAACInfo(const uint8_t* atom) {
    AdtsHeader info;
    const uint32_t size = SizeField(atom);
    if (size <= 12)
        return info;
    // Past the atom's size every read gives 0 without advancing, so a cut
    // atom ends on tag 0 or leaves the configuration unread: invalid.
    CBitBuffer bits(atom + 12, static_cast<int32_t>(size - 12));
    if (bits.ReadByte() != kESDescriptorTag)
        return info;
    // Descriptor lengths are read as four bytes, the form the writer uses, and their values are
    // not used.
    bits.ReadBE32();
    bits.ReadBE16();  // ES_ID
    // The flags announce optional fields that follow in this same order; each must be skipped to
    // land on the next tag.
    const bool dependsOnStream = bits.ReadFlag();
    const bool hasUrl = bits.ReadFlag();
    const bool hasOcrStream = bits.ReadFlag();
    bits.ReadBits(5);
    if (dependsOnStream)
        bits.SkipBytes(2);
    if (hasUrl)
        bits.SkipBytes(static_cast<int32_t>(bits.ReadByte()));
    if (hasOcrStream)
        bits.SkipBytes(2);

    const uint32_t configTag = bits.ReadByte();
    bits.ReadBE32();
    if (configTag == kSLConfigTag)
        return info;
    if (configTag != kDecoderConfigTag) {
        KTAVAssertionFailed();
        return info;
    }
    if (bits.ReadByte() != kAudioObjectTypeIndication)
        KTAVAssertionFailed();
    bits.ReadBits(6);  // stream type
    bits.ReadBits(2);
    bits.SkipBytes(3);
    bits.ReadBE32();
    bits.ReadBE32();

    if (bits.ReadByte() != kDecoderSpecificInfoTag)
        return info;
    bits.ReadBE32();
    const uint32_t config = bits.ReadBE16();
    // Checked before any field is filled, so a cut atom returns the record still invalid.
    if (bits.HasOverrun())
        return info;
    // 0x1210 splits back into object type 2, frequency index 4 and channel configuration 2.
    info.fAudioObjectType = static_cast<uint8_t>(config >> 11);
    info.fSamplingFrequencyIndex = static_cast<uint8_t>((config >> 7) & 0x0F);
    info.fChannelConfiguration = static_cast<uint8_t>((config >> 3) & 0x0F);
    info.fValid = 1;
    return info;
}
