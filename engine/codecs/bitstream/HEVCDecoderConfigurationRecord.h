#pragma once

#include <cstdint>

class HEVCStreamInfo;

// One NAL unit array of an hvcC record.
struct HEVCHvcCArray {
    int array_completeness = 0;
    // -1 marks an empty slot.
    int NAL_unit_type = -1;
    uint16_t numNalus = 0;
    // The lengths of its NAL units added up.
    int64_t sizeNalus = 0;
};

// An HEVCDecoderConfigurationRecord ('hvcC', ISO/IEC 14496-15 8.3.3) as read,
// without its NAL units.
struct HEVCDecoderConfigurationRecord {
    int configurationVersion = 0;
    int general_profile_space = 0;
    int general_tier_flag = 0;
    int general_profile_idc = 0;
    uint8_t general_profile_compatibility_flags[4] = {};
    uint8_t general_constraint_indicator_flags[6] = {};
    int general_level_idc = 0;
    uint16_t min_spatial_segmentation_idc = 0;
    int parallelismType = 0;
    int chroma_format_idc = 0;
    int bit_depth_luma_minus8 = 0;
    int bit_depth_chroma_minus8 = 0;
    uint16_t avgFrameRate = 0;
    int constantFrameRate = 0;
    int numTemporalLayers = 0;
    int temporalIdNested = 0;
    int lengthSizeMinusOne = 0;
    int numOfArrays = 0;
    // The first 64 arrays; any further ones are read and not kept.
    HEVCHvcCArray arrays[64];
};

// The fixed part of an hvcC record, before its arrays.
constexpr int32_t kHEVCHvcCHeaderSize = 23;

// Decodes an hvcC record without parsing its NAL units. 0; -10 for null data
// or fewer than 3 bytes; -13 when the record ends before its header or its
// arrays do (nothing past the end is read); -11. With a stream description,
// it also takes a copy of the record with the count and bytes of its NAL
// units.
int HEVCParseHvcCRecord(HEVCDecoderConfigurationRecord* record, const uint8_t* bytes, int32_t length,
                        HEVCStreamInfo* stream);

// Walks the arrays of an hvcC record: onArray(index, completeness, type,
// count) for each array, onNalUnit(bytes, size) for each of its NAL units.
// False when the record ends before its header or an array does; the
// callbacks then have seen only what lies inside it.
template <class OnArray, class OnNalUnit>
bool HEVCWalkHvcCArrays(const uint8_t* bytes, int32_t length, OnArray onArray, OnNalUnit onNalUnit) {
    if (!bytes || length < kHEVCHvcCHeaderSize)
        return false;
    const int arrays = bytes[22];
    int32_t pos = kHEVCHvcCHeaderSize;
    for (int i = 0; i < arrays; ++i) {
        if (length - pos < 3)
            return false;
        const int completeness = bytes[pos] >> 7;
        const int type = bytes[pos] & 0x3F;
        const int count = bytes[pos + 1] << 8 | bytes[pos + 2];
        pos += 3;
        onArray(i, completeness, type, count);
        for (int n = 0; n < count; ++n) {
            if (length - pos < 2)
                return false;
            const int32_t size = bytes[pos] << 8 | bytes[pos + 1];
            pos += 2;
            if (length - pos < size)
                return false;
            onNalUnit(bytes + pos, size);
            pos += size;
        }
    }
    return true;
}
