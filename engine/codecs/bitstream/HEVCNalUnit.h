#pragma once

#include <cstdint>

#include "engine/codecs/bitstream/CBitBuffer.h"

// HEVC NAL units (ITU-T H.265 7.3.1): the two-byte header, the type groups,
// start codes and the containment tests over Annex B buffers.

// NAL unit types as the analyser names and groups them.
enum HEVCNalUnitType : int {
    kHEVCNalBlaWLp = 16,
    kHEVCNalBlaNLp = 18,
    kHEVCNalIdrWRadl = 19,
    kHEVCNalIdrNLp = 20,
    kHEVCNalCra = 21,
    kHEVCNalIrapLast = 23,
    kHEVCNalVps = 32,
    kHEVCNalSps = 33,
    kHEVCNalPps = 34,
    kHEVCNalAud = 35,
    kHEVCNalEos = 36,
    kHEVCNalEob = 37,
    kHEVCNalFd = 38,
    kHEVCNalPrefixSei = 39,
    kHEVCNalSuffixSei = 40,
};

struct HEVCNalUnitHeader {
    int forbidden_zero_bit = 0;
    int nal_unit_type = 0;
    uint8_t nuh_layer_id = 0;
    uint8_t nuh_temporal_id_plus1 = 0;
};

// Fills the header from the first two bytes; -10 for a null pointer or fewer
// than two bytes.
int HEVCParseNalUnitHeader(HEVCNalUnitHeader* header, const uint8_t* bytes, int32_t length);
// Reads the same four fields (1, 6, 6 and 3 bits) from the bit buffer; -10 for
// null arguments.
int HEVCReadNalUnitHeader(HEVCNalUnitHeader* header, CBitBuffer* bits);

// Bits 6-1 of the first byte; -1 for a null pointer or no bytes.
int HEVCGetNalUnitType(const uint8_t* bytes, int32_t length);

bool HEVCIsVclNalType(int type);
bool HEVCIsIrapNalType(int type);
bool HEVCIsBlaNalType(int type);
bool HEVCIsIdrNalType(int type);
bool HEVCIsCraNalType(int type);
bool HEVCIsSubLayerNonReferenceNalType(int type);
bool HEVCIsSubLayerReferenceNalType(int type);
bool HEVCIsSeiNalType(int type);
bool HEVCIsMetadataNalType(int type);

// 0 VCL, 1 VPS, 2 SPS, 3 PPS, 4 AUD, 5 EOS, 6 EOB, 7 FD, 8 SEI, 9 reserved,
// 10 unspecified, 11 anything else; -1 stays -1.
int HEVCGetNalUnitCategory(int type);

// For a VCL NAL unit: 0 when it starts a picture (first_slice_segment_in_pic_flag
// set), 1 when it does not, 2 for null data, fewer than 3 bytes or a non-VCL
// unit.
int HEVCIsFirstSliceSegment(const uint8_t* bytes, int32_t length);
// The same flag with result codes: -10 for null data or fewer than 3 bytes,
// -100 for a non-VCL unit.
int HEVCGetFirstSliceSegmentFlag(const uint8_t* bytes, int32_t length, int* flag);

// The payloadType of the first SEI message of an SEI NAL unit: the bytes from
// offset 2 up to and including the first that is not 255, added up; -1 for
// null data, fewer than 3 bytes, or data that ends first.
int HEVCGetSeiPayloadType(const uint8_t* bytes, int32_t length);

// The next start code at or after the start of the data: 0 when there is none
// (the offset is then the length), else its length, 3 or 4, with the offset of
// its first byte.
int HEVCFindNextStartCode(const uint8_t* data, int32_t length, int32_t* offset);
// The same with a result code: -10 for null data, else 0 with the start
// code's length (0 when none) in `startCodeLength`.
int HEVCFindNextStartCodeChecked(const uint8_t* data, int32_t length, int32_t* offset, int32_t* startCodeLength);

// Whether an Annex B buffer holds an IRAP NAL unit (types 16-23) of layer 0.
bool HEVCContainsIrap(const uint8_t* data, int32_t length);
// Whether it holds, all of layer 0, a VPS, an SPS, a PPS and an IRAP NAL unit.
bool HEVCContainsParameterSetsAndIrap(const uint8_t* data, int32_t length);
