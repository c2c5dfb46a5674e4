#pragma once

#include <cstdint>

// The format values of an HEVC stream that its parameter sets give: the last
// parameter set parsed wins. -1 reads as unknown. HEVCStreamInfo carries them;
// the parameter-set parsers fill a copy and hand it back only when the whole
// set was read.
struct HEVCStreamFormat {
    // num_units_in_tick and time_scale of the VPS or VUI timing information.
    int64_t FrameDurationUnits = -1;
    int64_t FrameDurationTimeScale = -1;

    int ChromaFormat = -1;
    int SeparateColorPlaneFlag = -1;
    int SubWidthC = -1;
    int SubHeightC = -1;
    // The size inside the conformance window.
    int PictureWidth = -1;
    int PictureHeight = -1;
    int BitDepthY = -1;
    int QpBdOffsetY = -1;
    int BitDepthC = -1;
    int QpBdOffsetC = -1;
    int Log2MaxPicOrderCntLsbMinus4 = -1;
    int MaxPicOrderCntLsb = -1;

    // SPS derived variables (ITU-T H.265 7.4.3.2.1).
    int MinCbLog2SizeY = -1;
    int CtbLog2SizeY = -1;
    int MinCbSizeY = -1;
    int CtbSizeY = -1;
    int PicWidthInMinCbsY = -1;
    int PicWidthInCtbsY = -1;
    int PicHeightInMinCbsY = -1;
    int PicHeightInCtbsY = -1;
    int PicSizeInMinCbsY = -1;
    int PicSizeInCtbsY = -1;
    int PicSizeInSamplesY = -1;
    int PicWidthInSamplesC = -1;
    int PicHeightInSamplesC = -1;
    int CtbWidthC = -1;
    int CtbHeightC = -1;
    int MinTbLog2SizeY = -1;
    int MaxTbLog2SizeY = -1;

    // PPS values the slice-header parser needs.
    int DependentSliceSegmentsEnabledFlag = -1;
    int OutputFlagPresentFlag = -1;
    int NumExtraSliceHeaderBits = -1;

    // profile_tier_level of the last VPS or SPS.
    int ProfileSpace = -1;
    int Tier = -1;
    int Profile = -1;
    // The 32 general_profile_compatibility_flag bits and the 48 bits from
    // general_progressive_source_flag on, as they stand in the bitstream.
    uint8_t ProfileCompatibilityFlags[4] = {};
    uint8_t ConstraintIndicatorFlags[6] = {};
    int Level = -1;
    int ProgressiveFlag = -1;
    int InterlacedFlag = -1;

    // VUI.
    int SampleAspectRatioX = -1;
    int SampleAspectRatioY = -1;
    int VideoFormat = -1;
    int VideoFullRange = -1;
    int ColorPrimaries = -1;
    int TransferCharacteristics = -1;
    int RGBMatrixCoefficients = -1;
    int FrameFieldInfoPresentFlag = -1;
    int MinSpatialSegmentation = -1;
};
