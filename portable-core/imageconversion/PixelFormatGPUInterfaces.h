#pragma once

#include <cstdint>

#include "portable-core/imageconversion/CImageFormat.h"

// Format codes of the Direct3D 9 and DXGI texture interfaces, of a GPU
// video-encoder interface's input buffers (bit flags) and of a GPU surface
// interface. Where a code is a four-character one it is memory-order; those
// marked as optional are answered only when allowFourCC is set. Nothing in
// the system calls these yet.
uint32_t GetD3DFormatForPixelFormat(const CImageFormat& format, bool allowFourCC);
CImageFormat GetPixelFormatForD3DFormat(uint32_t code);

uint32_t GetDXGIFormatForPixelFormat(const CImageFormat& format, bool allowFourCC);
CImageFormat GetPixelFormatForDXGIFormat(uint32_t code);
// The view format of one plane (0 to 2) of a format id, 0 for none; exists,
// when asked, tells whether there is one.
uint32_t GetDXGIPlaneViewFormat(int32_t pixelFormat, int plane, bool* exists);

uint32_t GetEncoderBufferFormatForPixelFormat(const CImageFormat& format, bool allowFourCC);
CImageFormat GetPixelFormatForEncoderBufferFormat(uint32_t code);

uint32_t GetSurfaceFormatForPixelFormat(const CImageFormat& format, bool allowFourCC);
CImageFormat GetPixelFormatForSurfaceFormat(uint32_t code);
