#pragma once

#include <cstdint>

#include "engine/codecs/bitstream/CBitBuffer.h"
#include "engine/codecs/bitstream/HEVCParameterSets.h"
#include "engine/codecs/bitstream/HEVCStreamFormat.h"

// The HEVC parameter-set parsers (ITU-T H.265 7.3.2, 7.3.3, 7.3.4, E.2). Each
// takes a NAL unit without its emulation-prevention bytes (the two-byte
// header, then the RBSP), zero-fills its record and reads it in syntax order.
// With a stream description (the format values of an HEVCStreamInfo, or
// null) they copy the values the rest of the analyser needs into it; the
// copy happens only when the whole set was read.
//
// Results: 0; -10 for a null record or data or fewer than 3 bytes; -13 when a
// read runs past the NAL unit, or a count or size leaves H.265's limits or the
// record's (more than 6 sub-layers, 1023 layer sets, 62 layer ids, 1024 HRD
// sets, 32 CPB specifications, 64 short-term sets, 16 pictures in a set, 32
// long-term pictures, 265 tile columns or 144 tile rows; an SPS id above 15 or
// a PPS id above 63; chroma_format_idc above 3; bit depths above 16;
// log2_max_pic_order_cnt_lsb_minus4 above 12; coding blocks beyond 64 or
// transform blocks beyond 32 samples; min_spatial_segmentation_idc above
// 4095; a picture of 0 or more than 16888 samples a side, or cropped to
// nothing). Such a set is refused rather than stored: its ids would index
// past the stores, its sizes and lengths overflow the derived shifts and
// products, and a set cut short would describe the stream with zeros.
int HEVCParseVPS(HEVCVideoParameterSet* record, const uint8_t* nal, int32_t length, HEVCStreamFormat* stream);
int HEVCParseSPS(HEVCSequenceParameterSet* record, const uint8_t* nal, int32_t length, HEVCStreamFormat* stream);
int HEVCParsePPS(HEVCPictureParameterSet* record, const uint8_t* nal, int32_t length, HEVCStreamFormat* stream);

// The syntax structures inside the sets, read from the caller's bit buffer
// at its position; 0, -10 for null arguments or -13 as above. The profile
// parser copies its general values into the stream description when one is
// given.
int HEVCParseProfileTierLevel(HEVCProfileTierLevel* record, int maxNumSubLayersMinus1, CBitBuffer* bits,
                              HEVCStreamFormat* stream);
int HEVCParseScalingListData(HEVCScalingList* list, CBitBuffer* bits);
int HEVCParseHrdParameters(HEVCHrdParameters* record, int commonInfPresentFlag, int maxNumSubLayersMinus1,
                           CBitBuffer* bits);
int HEVCParseSubLayerHrdParameters(HEVCSubLayerHrdParameters* record, uint32_t cpb_cnt_minus1,
                                   int sub_pic_hrd_params_present_flag, CBitBuffer* bits);
