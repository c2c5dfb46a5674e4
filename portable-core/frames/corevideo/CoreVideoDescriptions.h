#pragma once

#include <cstdint>

#include "platform/corevideo/CVPixelBuffer.h"
#include "portable-core/frames/core/CAbstractFrame.h"
#include "portable-core/frames/core/CAbstractFrameSpec.h"
#include "portable-core/frames/corevideo/CCoreVideoAdapterID.h"
#include "portable-core/imageconversion/CColorSpec.h"
#include "portable-core/imageconversion/CDeinterlaceMode.h"
#include "portable-core/imageconversion/CImageTraits.h"

// Describing existing CoreVideo buffers as image traits and frame descriptions.

// The traits of a pixel buffer: format, size, clean aperture, flip, aspect
// and colour from the buffer, the allocation from its extended pixels and
// the row lengths from its planes. Default traits for no buffer or format 0.
CImageTraits UCVGetTraitsForPixelBuffer(CVPixelBufferRef buffer, const CDeinterlaceMode& deinterlace,
                                        const CColorSpec& defaultColorSpec);
// The traits of an image buffer of the CoreVideo format with the allocation
// size given. A clean rectangle is clipped to the encoded size (no inset is
// negative); a zero display or clean size gives a pixel aspect ratio of 1.
CImageTraits UCVGetTraitsForImageBuffer(CVImageBufferRef buffer, OSType pixelFormat, int32_t allocWidth,
                                        int32_t allocHeight, const CDeinterlaceMode& deinterlace,
                                        const CColorSpec& defaultColorSpec);
// The colour specification of the matrix, primaries and transfer
// attachments (null when missing); unknown parts come from the default when
// its range agrees with fullRange.
CColorSpec UCVGetColorSpecForAttachments(CFStringRef matrix, CFStringRef primaries, CFStringRef transfer,
                                         bool fullRange, const CColorSpec& defaultColorSpec);
// The CoreVideo frame description of a buffer on the adapter; subtype 0 becomes
// CVIOSurface for a surface-backed buffer, else Default.
void UCVGetSpecForPixelBuffer(CAbstractFrameSpec& out, CVPixelBufferRef buffer, const CAbstractFrameSubtype& subtype,
                              const CCountedPtr<CCoreVideoAdapterID>& adapter, const CAbstractFrameMapMode& mapMode,
                              const CDeinterlaceMode& deinterlace, const CColorSpec& defaultColorSpec);
// The frame description of a buffer standing in for the frame: its adapter, map mode,
// deinterlacing and (for the default colour) colour, the open fields then
// filled from the frame's frame description.
void UCVGetSpecForFrameBuffer(CAbstractFrameSpec& out, CVPixelBufferRef buffer, const CAbstractFrameSubtype& subtype,
                              const CAbstractFramePtr& frame, const CAbstractFrameMapMode& mapMode,
                              const CColorSpec& colorSpec);
