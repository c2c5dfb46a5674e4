#pragma once

// The HEVC analyser's names of values. Each returns a constant text:
// "[UNKNOWN]" for -1 where a value may be unknown, "[INVALID]" for a value
// outside its table.

const char* HEVCGetResultName(int result);
const char* HEVCGetNalUnitTypeName(int type);
// The name, " - " and what the type carries.
const char* HEVCGetNalUnitTypeDescription(int type);
// By the category of HEVCGetNalUnitCategory.
const char* HEVCGetNalUnitCategoryName(int category);
const char* HEVCGetNalUnitCategoryDescription(int category);
// "SEI_RESERVED_MESSAGE" for payload types without a name.
const char* HEVCGetSeiPayloadTypeName(int payloadType);
// Whether the payload type has a name.
bool HEVCIsKnownSeiPayloadType(int payloadType);
const char* HEVCGetAspectRatioIdcName(int idc);
const char* HEVCGetColourPrimariesName(int value);
const char* HEVCGetTransferCharacteristicsName(int value);
const char* HEVCGetMatrixCoefficientsName(int value);
const char* HEVCGetChromaFormatName(int chromaFormatIdc);
const char* HEVCGetTierName(int tier);
const char* HEVCGetProfileName(int profileIdc);
const char* HEVCGetPicStructName(int picStruct);
const char* HEVCGetSourceScanTypeName(int sourceScanType);
const char* HEVCGetVideoFormatName(int videoFormat);
const char* HEVCGetSliceTypeName(int sliceType);
// 'B', 'P', 'I'; '?' for -1 and '!' for anything else.
char HEVCGetSliceTypeChar(int sliceType);
const char* HEVCGetAudPicTypeName(int picType);
const char* HEVCGetColourComponentName(int component);
