#pragma once

#include <cstdint>

#include "engine/codecs/bitstream/H264StreamInfo.h"

// The NAL-unit parsers behind H264ParseAnnexB, shared inside the bitstream
// library (the avcC reader and the writers' tests use them too). Each takes
// an RBSP without emulation-prevention bytes and commits to the record only
// when the whole structure was read within its bytes and within H.264's
// ranges.

// Copies a NAL payload without its emulation-prevention bytes: at most
// `maximum` input bytes, ending before the next 00 00 00, 00 00 01 or
// 00 00 02 (the end of the NAL unit), so that a unit cut short is not
// completed from the next unit's bytes. Returns the bytes written.
int32_t H264CopyNalPayload(const uint8_t* payload, int32_t available, uint8_t* rbsp, int32_t maximum);

// `consumed`, when given, receives the SPS length in bytes (trailing bits
// included).
bool H264ParseSPSRbsp(const uint8_t* rbsp, int32_t size, H264StreamInfo& info, int32_t* consumed = nullptr);
bool H264ParseSPSExtensionRbsp(const uint8_t* rbsp, int32_t size, H264StreamInfo& info);
bool H264ParsePPSRbsp(const uint8_t* rbsp, int32_t size, H264StreamInfo& info);
// Slice headers of NAL types 1, 2 and 5 (primary) and 19 (auxiliary).
bool H264ParseSliceHeaderRbsp(const uint8_t* rbsp, int32_t size, int nalType, H264StreamInfo& info);
// The picture-order step after a primary slice header.
void H264CountPicture(H264StreamInfo& info, int nalType, int nalRefIdc);
// The SEI messages of one SEI NAL unit; `available` runs to the end of the
// buffer, as the messages are walked until one does not fit.
void H264ParseSEI(const uint8_t* payload, int32_t available, H264StreamInfo& info);

// The sample aspect values (height over width) of aspect_ratio_idc 1 to 16.
double H264SampleAspectForIdc(int idc);
// The profiles with chroma format, bit depths and scaling matrices.
bool H264IsHighProfile(int profileIdc);

// Zig-zag scans: the raster position of each coded scaling-list entry.
extern const uint8_t kH264ZigZag4x4[16];
extern const uint8_t kH264ZigZag8x8[64];
