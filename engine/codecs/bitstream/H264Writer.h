#pragma once

#include <cstdint>

#include "engine/codecs/bitstream/CBitBuffer.h"
#include "engine/codecs/bitstream/H264StreamInfo.h"

// Re-encodes the parameter sets and three SEI payloads of a record in the
// syntax order the parser reads them, ending with rbsp_trailing_bits. No NAL
// header and no emulation prevention. Each returns the bytes written from the
// bit buffer's position; what does not fit the bit buffer is dropped (see
// CBitBuffer::HasOverrun).

int32_t H264WriteSPS(CBitBuffer& bits, const H264StreamInfo& info);
int32_t H264WriteSPSExtension(CBitBuffer& bits, const H264StreamInfo& info);
// Entry `index` (0 to 7); an index above 7 or an empty entry means entry 0.
int32_t H264WritePPS(CBitBuffer& bits, const H264StreamInfo& info, int32_t index);
// 0 when the record has no SPS.
int32_t H264WriteBufferingPeriodSEI(CBitBuffer& bits, const H264StreamInfo& info);
int32_t H264WritePicTimingSEI(CBitBuffer& bits, const H264StreamInfo& info);
int32_t H264WriteRecoveryPointSEI(CBitBuffer& bits, const H264StreamInfo& info);
