#pragma once

#include <cstdint>

#include "portable-core/imageconversion/CColorSpec.h"
#include "portable-core/imageconversion/CDeinterlaceMode.h"
#include "portable-core/imageconversion/CImageBufferSpec.h"
#include "portable-core/imageconversion/CImageConversionOptions.h"
#include "portable-core/imageconversion/CImageGeometry.h"
#include "portable-core/imageconversion/CImageRect.h"
#include "portable-core/imageconversion/CImageTraits.h"
#include "portable-core/sound/CSoundTraits.h"
#include "portable-core/text/CLogText.h"

// The descriptions of image, sound and compressed-format values that log
// lines print, appended to a text. A standalone value gets its own brackets;
// a nested one is part of an enclosing description. The "Changes" forms
// print only what differs between an old and a new value.
void PrintImageRect(CLogText& text, const CImageRect& rect);
void PrintColorSpec(CLogText& text, const CColorSpec& spec, bool standalone);
void PrintColorSpecChange(CLogText& text, const CColorSpec& oldSpec, const CColorSpec& newSpec);
void PrintImageGeometry(CLogText& text, const CImageGeometry& geometry, bool standalone);
void PrintImageGeometryChanges(CLogText& text, const CImageGeometry& oldGeometry, const CImageGeometry& newGeometry);
void PrintDeinterlaceMode(CLogText& text, const CDeinterlaceMode& modes, bool standalone);
void PrintImageTraits(CLogText& text, const CImageTraits& traits);
void PrintImageTraitsChanges(CLogText& text, const CImageTraits& oldTraits, const CImageTraits& newTraits);
void PrintImageBufferSpec(CLogText& text, const CImageBufferSpec& spec);

void PrintScalingOptions(CLogText& text, const CImageConversionOptions& options);
void PrintColorAdjustment(CLogText& text, const CImageConversionOptions& options);
void PrintImageConversionOptions(CLogText& text, const CImageConversionOptions& options);

void PrintSoundTraits(CLogText& text, const CSoundTraits& traits);
// A negative bit rate (or maximum) is left out.
void PrintCompressedFormat(CLogText& text, int32_t format, int32_t bitRate, int32_t maxBitRate);
// Whole rates as "25fps", rates exact to 1/100 as "29.97fps", others with
// their fraction: "29.97(30000/1001)fps".
void PrintFrameRate(CLogText& text, int32_t numerator, int32_t denominator, double framesPerSecond);
