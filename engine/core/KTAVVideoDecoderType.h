#pragma once

#include <cstdint>

// The decoder choice stored by "Video Decoder (H.264)" and "Video Decoder (HEVC)".
enum KTAVVideoDecoderType : int32_t {
    KTAVVideoDecoderTypeUnknown = 0,
    KTAVVideoDecoderTypeMainConcept = 1,
    KTAVVideoDecoderTypeIntel = 2,
    KTAVVideoDecoderTypeNVIDIA = 3,
    KTAVVideoDecoderTypeAMD = 4,
    KTAVVideoDecoderTypeLAV = 5,
};
