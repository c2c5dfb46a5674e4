#pragma once

#include <cstdint>

// Names of the codes of image values, as descriptions print them. Every
// function answers a static string; a code outside its table gets the
// table's "unknown" text. Range tests are unsigned: negative codes are out
// of range.
const char* GetPixelFormatName(int32_t pixelFormat);
const char* GetComponentOrderName(uint32_t componentOrder);
const char* GetGeometryModeName(uint32_t geometryMode);
const char* GetVideoStandardName(uint32_t videoStandard);
const char* GetColorPrimariesName(uint32_t primaries);
const char* GetTransferName(uint32_t transfer);
const char* GetMatrixName(uint32_t matrix);
const char* GetImageScalingModeName(int32_t scalingMode);
const char* GetDropFieldName(int32_t dropField);
const char* GetOverscanModeName(int32_t overscanMode);
const char* GetImageRotationName(int32_t rotation);
const char* GetDeinterlaceModeName(int32_t mode);
