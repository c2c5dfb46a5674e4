#include "engine/codecs/bitstream/HEVCNalUnit.h"

#include <cstring>

#include "engine/codecs/bitstream/HEVCResult.h"

int HEVCParseNalUnitHeader(HEVCNalUnitHeader* header, const uint8_t* bytes, int32_t length) {
    if (!header || !bytes || length < 2)
        return kHEVCErrInvalidParameter;
    header->forbidden_zero_bit = bytes[0] >> 7;
    header->nal_unit_type = (bytes[0] >> 1) & 0x3F;
    header->nuh_layer_id = static_cast<uint8_t>(((bytes[0] & 1) << 5) | (bytes[1] >> 3));
    header->nuh_temporal_id_plus1 = static_cast<uint8_t>(bytes[1] & 7);
    return kHEVCSuccess;
}

int HEVCReadNalUnitHeader(HEVCNalUnitHeader* header, CBitBuffer* bits) {
    if (!header || !bits)
        return kHEVCErrInvalidParameter;
    header->forbidden_zero_bit = static_cast<int>(bits->ReadBits(1));
    header->nal_unit_type = static_cast<int>(bits->ReadBits(6));
    header->nuh_layer_id = static_cast<uint8_t>(bits->ReadBits(6));
    header->nuh_temporal_id_plus1 = static_cast<uint8_t>(bits->ReadBits(3));
    return kHEVCSuccess;
}

int HEVCGetNalUnitType(const uint8_t* bytes, int32_t length) {
    if (!bytes || length <= 0)
        return -1;
    return (bytes[0] >> 1) & 0x3F;
}

bool HEVCIsVclNalType(int type) { return type >= 0 && type < 32; }
bool HEVCIsIrapNalType(int type) { return type >= 16 && type <= 23; }
bool HEVCIsBlaNalType(int type) { return type >= 16 && type <= 18; }
bool HEVCIsIdrNalType(int type) { return type == kHEVCNalIdrWRadl || type == kHEVCNalIdrNLp; }
bool HEVCIsCraNalType(int type) { return type == kHEVCNalCra; }
bool HEVCIsSubLayerNonReferenceNalType(int type) { return type >= 0 && type <= 14 && type % 2 == 0; }
bool HEVCIsSubLayerReferenceNalType(int type) {
    return (type >= 0 && type <= 14 && type % 2 == 1) || (type >= 15 && type <= 31);
}
bool HEVCIsSeiNalType(int type) { return type == kHEVCNalPrefixSei || type == kHEVCNalSuffixSei; }
bool HEVCIsMetadataNalType(int type) {
    return (type >= kHEVCNalVps && type <= kHEVCNalAud) || HEVCIsSeiNalType(type);
}

int HEVCGetNalUnitCategory(int type) {
    if (type == -1)
        return -1;
    if (HEVCIsVclNalType(type))
        return 0;
    if (type >= kHEVCNalVps && type <= kHEVCNalFd)
        return type - kHEVCNalVps + 1;
    if (HEVCIsSeiNalType(type))
        return 8;
    if (type >= 41 && type <= 47)
        return 9;
    if (type >= 48 && type <= 63)
        return 10;
    return 11;
}

int HEVCIsFirstSliceSegment(const uint8_t* bytes, int32_t length) {
    int flag = 0;
    if (HEVCGetFirstSliceSegmentFlag(bytes, length, &flag) != kHEVCSuccess)
        return 2;
    return flag ? 0 : 1;
}

int HEVCGetFirstSliceSegmentFlag(const uint8_t* bytes, int32_t length, int* flag) {
    if (!bytes || length < 3)
        return kHEVCErrInvalidParameter;
    if (!HEVCIsVclNalType(HEVCGetNalUnitType(bytes, length)))
        return kHEVCErrNotVcl;
    if (flag)
        *flag = bytes[2] >> 7;
    return kHEVCSuccess;
}

int HEVCGetSeiPayloadType(const uint8_t* bytes, int32_t length) {
    if (!bytes || length < 3)
        return -1;
    int type = 0;
    for (int32_t i = 2; i < length; ++i) {
        type += bytes[i];
        if (bytes[i] != 0xFF)
            return type;
    }
    return -1;
}

int HEVCFindNextStartCode(const uint8_t* data, int32_t length, int32_t* offset) {
    // The first 0x01 behind two zero bytes; a third zero in front makes it a
    // four-byte start code. memchr finds the candidates.
    int32_t found = 0;
    int32_t start = length < 0 ? 0 : length;
    if (data && length >= 3) {
        const uint8_t* p = data + 2;
        const uint8_t* end = data + length;
        while (p < end) {
            const auto* one = static_cast<const uint8_t*>(std::memchr(p, 0x01, static_cast<size_t>(end - p)));
            if (!one)
                break;
            if (one[-1] == 0 && one[-2] == 0) {
                const int32_t i = static_cast<int32_t>(one - data);
                found = (i >= 3 && data[i - 3] == 0) ? 4 : 3;
                start = i + 1 - found;
                break;
            }
            p = one + 1;
        }
    }
    if (offset)
        *offset = start;
    return found;
}

int HEVCFindNextStartCodeChecked(const uint8_t* data, int32_t length, int32_t* offset, int32_t* startCodeLength) {
    if (!data)
        return kHEVCErrInvalidParameter;
    const int found = HEVCFindNextStartCode(data, length, offset);
    if (startCodeLength)
        *startCodeLength = found;
    return kHEVCSuccess;
}

namespace {

// Calls visit(unit, size) for each NAL unit between start codes (or up to the
// end) that is at least two bytes long; stops when visit answers true.
template <class Visit>
void ForEachNalUnit(const uint8_t* data, int32_t length, Visit visit) {
    if (!data || length <= 0)
        return;
    int32_t pos = 0;
    int32_t offset = 0;
    int found = HEVCFindNextStartCode(data, length, &offset);
    if (!found)
        return;
    pos = offset + found;
    while (pos < length) {
        found = HEVCFindNextStartCode(data + pos, length - pos, &offset);
        const int32_t size = found ? offset : length - pos;
        if (size >= 2 && visit(data + pos, size))
            return;
        if (!found)
            return;
        pos += offset + found;
    }
}

bool IsLayerZero(const uint8_t* unit) { return (unit[0] & 1) == 0 && unit[1] < 8; }

}  // namespace

bool HEVCContainsIrap(const uint8_t* data, int32_t length) {
    bool irap = false;
    ForEachNalUnit(data, length, [&](const uint8_t* unit, int32_t) {
        irap = IsLayerZero(unit) && HEVCIsIrapNalType((unit[0] >> 1) & 0x3F);
        return irap;
    });
    return irap;
}

bool HEVCContainsParameterSetsAndIrap(const uint8_t* data, int32_t length) {
    bool vps = false, sps = false, pps = false, irap = false;
    ForEachNalUnit(data, length, [&](const uint8_t* unit, int32_t) {
        if (!IsLayerZero(unit))
            return false;
        const int type = (unit[0] >> 1) & 0x3F;
        vps = vps || type == kHEVCNalVps;
        sps = sps || type == kHEVCNalSps;
        pps = pps || type == kHEVCNalPps;
        irap = irap || HEVCIsIrapNalType(type);
        return vps && sps && pps && irap;
    });
    return vps && sps && pps && irap;
}
