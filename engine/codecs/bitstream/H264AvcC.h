#pragma once

#include <cstdint>

#include "engine/codecs/bitstream/H264StreamInfo.h"

// AVC decoder configuration records (avcC, ISO/IEC 14496-15) and Annex B
// parameter sets. Every builder answers the bytes written, or 0 when it fails
// or its output would not fit the capacity; it never writes past it.

// 0 when the capacity is below 512 or the record lacks SPS or PPS.
int32_t H264WriteAvcC(const H264StreamInfo& info, uint8_t* output, int32_t capacity);
// Zeroes the record and parses the record's parameter sets into it; 0 or -208.
int H264ParseAvcC(const uint8_t* data, int32_t length, H264StreamInfo& info);
// The parameter sets of an avcC record as Annex B units; the rest of the
// output is filled with 0xFF. 0 on error.
int32_t AvcCToAnnexB(const uint8_t* avcC, int32_t length, uint8_t* output, int32_t capacity);
// SPS, SPS extension and PPS NAL units with 4-byte start codes; 0 when the
// capacity is below 512 or SPS or PPS is missing.
int32_t H264WriteParameterSetsAnnexB(const H264StreamInfo& info, uint8_t* output, int32_t capacity);
// An avcC record from the raw parameter-set units at the start of an Annex B
// buffer (up to its first slice).
int32_t H264BuildAvcCFromAnnexB(const uint8_t* data, int32_t length, uint8_t* output, int32_t capacity);
