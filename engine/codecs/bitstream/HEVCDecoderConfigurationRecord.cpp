/*
 * Turns the bytes of an hvcC record into the plain struct in two passes: a bit reader takes the
 * fixed 23-byte header field by field, then HEVCWalkHvcCArrays steps through the NAL unit arrays
 * from the raw bytes. Two lambdas share a slot index, so each NAL unit size lands in the array
 * announced just before it. The optional stream description is touched only once the whole record
 * has been walked.
 */
#include "engine/codecs/bitstream/HEVCDecoderConfigurationRecord.h"

#include <new>

#include "engine/codecs/bitstream/CBitBuffer.h"
#include "engine/codecs/bitstream/HEVCResult.h"
#include "engine/codecs/bitstream/HEVCStreamInfo.h"

int HEVCParseHvcCRecord(HEVCDecoderConfigurationRecord* record, const uint8_t* bytes, int32_t length,
                        HEVCStreamInfo* stream) {
    if (!record || !bytes || length < 3)
        return kHEVCErrInvalidParameter;
    // The 23-byte header would be read past the bytes given.
    if (length < kHEVCHvcCHeaderSize)
        return kHEVCErrInvalidData;
    *record = HEVCDecoderConfigurationRecord{};
    // The reset comes after the length checks, so a call refused there leaves the caller's record
    // as it was. One that fails in the arrays leaves the header and the arrays met so far.
    HEVCDecoderConfigurationRecord& r = *record;
    CBitBuffer b(bytes, kHEVCHvcCHeaderSize);
    r.configurationVersion = static_cast<int>(b.ReadBits(8));
    r.general_profile_space = static_cast<int>(b.ReadBits(2));
    r.general_tier_flag = static_cast<int>(b.ReadBits(1));
    r.general_profile_idc = static_cast<int>(b.ReadBits(5));
    b.ReadBytes(r.general_profile_compatibility_flags, 4);
    b.ReadBytes(r.general_constraint_indicator_flags, 6);
    r.general_level_idc = static_cast<int>(b.ReadBits(8));
    b.SkipBits(4);
    r.min_spatial_segmentation_idc = static_cast<uint16_t>(b.ReadBits(12));
    b.SkipBits(6);
    r.parallelismType = static_cast<int>(b.ReadBits(2));
    b.SkipBits(6);
    r.chroma_format_idc = static_cast<int>(b.ReadBits(2));
    b.SkipBits(5);
    r.bit_depth_luma_minus8 = static_cast<int>(b.ReadBits(3));
    b.SkipBits(5);
    r.bit_depth_chroma_minus8 = static_cast<int>(b.ReadBits(3));
    r.avgFrameRate = static_cast<uint16_t>(b.ReadBits(16));
    r.constantFrameRate = static_cast<int>(b.ReadBits(2));
    r.numTemporalLayers = static_cast<int>(b.ReadBits(3));
    r.temporalIdNested = static_cast<int>(b.ReadBits(1));
    r.lengthSizeMinusOne = static_cast<int>(b.ReadBits(2));
    r.numOfArrays = static_cast<int>(b.ReadBits(8));

    int64_t units = 0;
    int64_t unitBytes = 0;
    int current = -1;
    const bool whole = HEVCWalkHvcCArrays(
        bytes, length,
        [&](int index, int completeness, int type, int count) {
            // The count byte allows 255 arrays but there are 64 slots. Array 64 sets -1, so its
            // NAL units still count in the totals without being added to slot 63.
            current = index < 64 ? index : -1;
            if (current < 0)
                return;
            r.arrays[current].array_completeness = completeness;
            r.arrays[current].NAL_unit_type = type;
            r.arrays[current].numNalus = static_cast<uint16_t>(count);
        },
        [&](const uint8_t*, int32_t size) {
            ++units;
            unitBytes += size;
            if (current >= 0)
                r.arrays[current].sizeNalus += size;
        });
    if (!whole)
        return kHEVCErrInvalidData;
    if (stream) {
        // The copy comes before the counts, so when memory runs out the description keeps its old
        // counts.
        try {
            stream->HvcCData.assign(bytes, bytes + length);
        } catch (const std::bad_alloc&) {
            return kHEVCErrOutOfMemory;
        }
        stream->HvcCSize = length;
        stream->HvcCNalUnitCount = units;
        stream->HvcCNalUnitBytes = unitBytes;
    }
    return kHEVCSuccess;
}
