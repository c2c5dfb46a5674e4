#pragma once

#include <cstdint>

#include "engine/codecs/bitstream/H264StreamInfo.h"

// A QuickTime image description (host byte order) with its big-endian
// extension atoms: 'avcC' (or 'nalu', 'spsn', 'ppsn' for 'Jvt2'), an
// optional 'uuid', 'pasp', 'colr', 'gama' and, for interlaced streams,
// 'fiel'. Returns its size, or 0 when the record lacks SPS or PPS or the
// description would not fit the capacity.
int32_t H264BuildImageDescription(uint8_t* output, int32_t capacity, const H264StreamInfo& info, uint32_t codecFourCC,
                                  uint32_t vendor, const char* compressorName, bool addUuidAtom);

// aspect_ratio_idc (1 to 13, else 255) for a sample aspect value (height over
// width) and its fraction; true when the fraction is exact.
bool H264AspectToIdc(int32_t& idc, int32_t& numerator, int32_t& denominator, double value);
