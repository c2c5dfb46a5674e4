#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/codecs/bitstream/HEVCDecoderConfigurationRecord.h"
#include "engine/codecs/bitstream/HEVCParameterSets.h"
#include "engine/codecs/bitstream/HEVCSliceAndSei.h"

// Text dumps of the HEVC analyser's records, for developers. One line per
// syntax element present, labelled with its record ("vps->", "sps->", ...)
// and its name; nested structures one indent level deeper.

// Where every dump line goes: standard output unless a sink is installed.
using HEVCDumpSink = void (*)(void* context, const char* text, size_t length);
// Installs a sink (null: standard output again); returns the one before, with
// its context.
HEVCDumpSink HEVCSetDumpSink(HEVCDumpSink sink, void* context, void** previousContext = nullptr);

// 4 x level spaces (none for level 0 or below), then the formatted text.
void HEVCDumpPrint(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Record dumps: 0, or -10 for a null record (nothing printed). The slice
// header dump answers -101 when the record's inputs were missing, after its
// first three fields.
int HEVCDumpVPS(const HEVCVideoParameterSet* vps, int level);
int HEVCDumpSPS(const HEVCSequenceParameterSet* sps, int level);
int HEVCDumpPPS(const HEVCPictureParameterSet* pps, int level);
int HEVCDumpSliceSegmentHeader(const HEVCSliceSegmentHeader* header, int level);
int HEVCDumpSEI(const HEVCSeiMessage* sei, int level);
int HEVCDumpAUD(const HEVCAccessUnitDelimiter* aud, int level);
int HEVCDumpHvcCRecord(const HEVCDecoderConfigurationRecord* record, int level);

// The nested structures.
void HEVCDumpProfileTierLevel(const HEVCProfileTierLevel* ptl, int maxNumSubLayersMinus1, int level);
void HEVCDumpScalingListData(const HEVCScalingList* list, int level);
void HEVCDumpHrdParameters(const HEVCHrdParameters* hrd, int commonInfPresentFlag, int maxNumSubLayersMinus1,
                           int level);
void HEVCDumpSubLayerHrdParameters(const HEVCSubLayerHrdParameters* hrd, int sub_pic_hrd_params_present_flag,
                                   int level);

// Lines and texts the dumps share. A value of -1 (-1.0) prints "[UNKNOWN]".
// "<label>: <value><suffix>".
void HEVCDumpValueLine(int level, const char* label, int value, const char* suffix = "");
// "<label>: %f<suffix>", or with a precision (0 and above) "%*.*f".
void HEVCDumpFloatLine(int level, const char* label, float value, int precision = -1, const char* suffix = "");
std::string HEVCFloatText(float value);
std::string HEVCFloatText(float value, int precision);
std::string HEVCIntegerText(int value);
// Empty when the text would not fit 20 characters.
std::string HEVCInteger64Text(int64_t value);
// Digits grouped by three with "'": 1234567 gives 1'234'567.
std::string HEVCGroupedText(int64_t value);

// max - min, field by field with borrows: a second has (int)(rate x 1.002)
// frames. `digits` receives the number of digits of that frame count.
HEVCTimeCode HEVCTimeCodeDifference(const HEVCTimeCode& max, const HEVCTimeCode& min, double frameRate,
                                    int* digits = nullptr);
