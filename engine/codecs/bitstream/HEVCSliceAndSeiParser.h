#pragma once

#include <cstdint>

#include "engine/codecs/bitstream/HEVCParameterSets.h"
#include "engine/codecs/bitstream/HEVCSliceAndSei.h"

class HEVCStreamInfo;

// The parsers of HEVC slice segment headers, access unit delimiters and SEI
// messages. Each takes a NAL unit without its emulation-prevention bytes and
// zero-fills its record first. With a stream description they also update
// it, once the whole structure was read.

// The slice segment header up to slice_pic_order_cnt_lsb, with its inputs
// from the SPS and PPS when given, else from the stream description (where
// -1 means absent). 0; -10 for a null record or data or fewer than 3 bytes;
// -101 when an input is absent (InputsMissing is then 1); -13 when the header
// runs past the data. The stream gets SliceType, PicOrderCntLsb and its
// highest LSB.
int HEVCParseSliceSegmentHeader(HEVCSliceSegmentHeader* record, const uint8_t* nal, int32_t length,
                                const HEVCSequenceParameterSet* sps, const HEVCPictureParameterSet* pps,
                                HEVCStreamInfo* stream);

// pic_type (the first three bits of the payload): 0, or -10 for a null
// record or data or fewer than 3 bytes.
int HEVCParseAUD(HEVCAccessUnitDelimiter* record, const uint8_t* nal, int32_t length, HEVCStreamInfo* stream);

// The first SEI message of the NAL unit. 0; -10; -12 when the NAL unit ends
// inside payloadType or payloadSize; -13 when the payload runs past the NAL
// unit, or a message that is read runs past its payload. Of prefix SEI, the
// picture timing (with a known FrameFieldInfoPresentFlag), recovery point,
// time code, mastering display and content light level messages are read;
// the stream takes what the first, third, fourth and fifth carry.
int HEVCParseSEI(HEVCSeiMessage* record, const uint8_t* nal, int32_t length, HEVCStreamInfo* stream);
