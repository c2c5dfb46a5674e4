#pragma once

// Video format descriptions of the CoreMedia stand-in: the codec, the
// picture size and the parameter sets a stream of 4-byte length-prefixed
// NAL units needs.

#include "platform/corefoundation/CFBase.h"
#include "platform/corefoundation/CFDictionary.h"

#include <cstddef>
#include <cstdint>

using OSStatus = int32_t;
using FourCharCode = uint32_t;
using CMVideoCodecType = uint32_t;

class CMFormatDescriptionObject;
using CMFormatDescriptionRef = const CMFormatDescriptionObject*;
using CMVideoFormatDescriptionRef = CMFormatDescriptionRef;

struct CMVideoDimensions {
    int32_t width = 0;
    int32_t height = 0;
};

inline constexpr OSStatus kCMFormatDescriptionError_InvalidParameter = -12710;
inline constexpr OSStatus kCMFormatDescriptionError_AllocationFailed = -12711;

CFTypeID CMFormatDescriptionGetTypeID();
// 'avc1' or 'hvc1' ('lpcm' for audio); 0 for null.
FourCharCode CMFormatDescriptionGetMediaSubType(CMFormatDescriptionRef description);
// The picture size; 0 x 0 for null or a description made from parameter
// sets alone (this stand-in does not read sizes out of them).
CMVideoDimensions CMVideoFormatDescriptionGetDimensions(CMVideoFormatDescriptionRef description);

// A description of pictures of the codec (or pixel format) and size, without
// parameter sets; the extensions are accepted and not used.
// kCMFormatDescriptionError_InvalidParameter without output or for a
// negative size.
OSStatus CMVideoFormatDescriptionCreate(CFAllocatorRef allocator, CMVideoCodecType codecType, int32_t width,
                                        int32_t height, CFDictionaryRef extensions,
                                        CMVideoFormatDescriptionRef* formatDescriptionOut);
// From parameterSetCount sets (SPS then PPS; at least two, none empty), NAL
// unit header length 1, 2 or 4.
OSStatus CMVideoFormatDescriptionCreateFromH264ParameterSets(CFAllocatorRef allocator, size_t parameterSetCount,
                                                             const uint8_t* const* parameterSetPointers,
                                                             const size_t* parameterSetSizes,
                                                             int nalUnitHeaderLength,
                                                             CMFormatDescriptionRef* formatDescriptionOut);
// From parameterSetCount sets (VPS, SPS, PPS and SEI units; at least three).
OSStatus CMVideoFormatDescriptionCreateFromHEVCParameterSets(CFAllocatorRef allocator, size_t parameterSetCount,
                                                             const uint8_t* const* parameterSetPointers,
                                                             const size_t* parameterSetSizes,
                                                             int nalUnitHeaderLength, CFDictionaryRef extensions,
                                                             CMFormatDescriptionRef* formatDescriptionOut);
// Parameter set parameterSetIndex of an 'avc1' description: its bytes and
// size, the count and the NAL unit header length (each out may be null; with
// only the count and length asked for, any index works).
// kCMFormatDescriptionError_InvalidParameter for another codec or an index
// past the sets.
OSStatus CMVideoFormatDescriptionGetH264ParameterSetAtIndex(CMFormatDescriptionRef description,
                                                            size_t parameterSetIndex,
                                                            const uint8_t** parameterSetPointerOut,
                                                            size_t* parameterSetSizeOut,
                                                            size_t* parameterSetCountOut,
                                                            int* nalUnitHeaderLengthOut);
// The same for an 'hvc1' description.
OSStatus CMVideoFormatDescriptionGetHEVCParameterSetAtIndex(CMFormatDescriptionRef description,
                                                            size_t parameterSetIndex,
                                                            const uint8_t** parameterSetPointerOut,
                                                            size_t* parameterSetSizeOut,
                                                            size_t* parameterSetCountOut,
                                                            int* nalUnitHeaderLengthOut);
// Same codec, size and parameter sets.
bool CMFormatDescriptionEqual(CMFormatDescriptionRef a, CMFormatDescriptionRef b);
