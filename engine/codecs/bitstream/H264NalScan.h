#pragma once

#include <cstdint>

#include "engine/codecs/bitstream/H264StreamInfo.h"

// Looks at H.264 NAL units without building a whole stream record: slice
// kinds, a light slice-header peek, the x264 banner, names and classifiers,
// record accessors, and a pair of routines that obscure and restore a buffer.

// Whether the Annex B data holds a slice (types 1, 2, 5) of I or SI type.
bool H264ContainsISlice(const uint8_t* data, int32_t length);
// Kind 0 matches P or SP slices, kind 2 I or SI slices, any other kind that
// slice_type.
bool H264ContainsSliceOfKind(const uint8_t* data, int32_t length, int kind);

// What H264PeekSliceHeader needs of the SPS.
struct H264SliceContext {
    int32_t frameNumBits = 0;  // log2_max_frame_num_minus4 + 4; 0 when unknown
    int32_t frameMbsOnly = 0;
    int32_t separateColourPlane = 0;
};

// Fills the context from an SPS RBSP (after the NAL header) of at least 17
// bytes; leaves it untouched when the parse runs past the data.
void H264ReadSliceContext(const uint8_t* sps, int32_t length, H264SliceContext& context);
// slice_type (0 to 4) and first_mb_in_slice of a slice RBSP of `length`
// bytes; the structure is 1 top field, 2 bottom field, 3 frame, 0 unknown.
// Returns -1 when the header does not fit the length.
int32_t H264PeekSliceHeader(const uint8_t* slice, int32_t length, const H264SliceContext& context,
                            int32_t& firstMb, int32_t& structure);

// The text of the first SEI user_data_unregistered message whose text after
// its UUID begins with "x264"; the units are walked by prefixes of
// `prefixSize` bytes (1 to 4) or by start codes. Null when there is none.
const char* H264FindX264Banner(const uint8_t* data, int32_t length, bool lengthPrefixed, int32_t prefixSize,
                               int32_t& textLength);

const char* H264NalTypeName(int nalType);
bool H264IsSliceNal(uint8_t header);
bool IsH264FourCC(uint32_t fourCC);
bool H264IsValidLevel(int levelIdc);
// The one of value, value + period and value - period nearest zero.
int64_t UnwrapNearest(int64_t& value, int64_t period);

double H264GetSampleAspect(const H264StreamInfo& info);
int32_t H264GetLastPictureOrderCount(const H264StreamInfo& info);
bool H264IsPalRate(const H264StreamInfo& info);

// Obscures a buffer that begins with 00 00 00 01 (the header then carries the
// length); restoring undoes it. Both fail on null or fewer than 4 bytes.
bool H264ObscureBuffer(uint8_t* buffer, int32_t length);
bool H264RestoreBuffer(uint8_t* buffer, int32_t length);
