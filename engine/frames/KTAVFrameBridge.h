#pragma once

#include <cstdint>
#include <memory>

#include "engine/buffers/KTAVFourCC.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/buffers/KTAVVideoFormat.h"
#include "portable-core/frames/core/CAbstractAdapterID.h"
#include "portable-core/frames/core/CAbstractFrameSpec.h"
#include "portable-core/imageconversion/CImageTraits.h"

class CKTAVFrameLibrary;
class CKTAVFrameDevice;

// How engine video buffers and frame descriptions translate into each other.
// A RAM buffer is a frame of type KTAV, subtype Default, on the CPU adapter,
// mappable for reading and writing; a GPU buffer is of subtype KTAVCV on its
// GPU's adapter and is not mappable.

// The GPU id of the buffer's storage; -1 for a null buffer or RAM storage.
int64_t GetBufferGPUID(const KTAVVideoBufferPtr& buffer);
// The adapter of an engine GPU: the CPU adapter for -1, the adapter named
// as the GPU, else the statics' first adapter (null when they have none).
CCountedPtr<CAbstractAdapterID> GetAdapterIDForGPU(const CKTAVFrameLibrary& library, int64_t gpuID);
// The engine GPU id of an adapter: -1 for a CPU adapter, 0 when unknown.
int64_t GetGPUIDForAdapter(const CKTAVFrameLibrary& library, const CCountedPtr<CAbstractAdapterID>& adapter);
CAbstractFrameSpec MakeFrameSpecForBuffer(const CKTAVFrameLibrary& library, int64_t gpuID,
                                          const KTAVVideoFormatPtr& format);
// Tightly packed planes one after another, as the engine stores them; the
// default traits for no format or an unknown FourCC.
CImageTraits MakeImageTraitsForVideoFormat(const KTAVVideoFormatPtr& format);
// Null when the traits' pixel format has no engine FourCC.
KTAVVideoFormatPtr MakeVideoFormatForSpec(const CAbstractFrameSpec& spec, const CImageTraits* formatTraits,
                                          double frameRate);
// A new RAM (subtype Default) or GPU (subtypes 15 to 17) buffer for the
// spec; null for any other spec or when the engine gives no buffer.
KTAVVideoBufferPtr MakeVideoBufferForSpec(const CKTAVFrameDevice& device, const CAbstractFrameSpec& spec,
                                          const CImageTraits* formatTraits, double frameRate);

// The engine FourCC (first character in the lowest byte) of a pixel format
// and component order; 0 for a format the engine has no code for.
KTAVFourCC GetEngineFourCCForPixelFormat(const CImageFormat& format);
// (width x aspect height) / (height x aspect width); 1.0 when a factor is 0.
double PixelAspectForSizeAndAspect(int32_t width, int32_t height, int32_t aspectWidth, int32_t aspectHeight);
// The reduced pair w : h*p, so that wrapping gives p back; 16:9 when the
// pair would hold a zero.
void AspectForSizeAndPixelAspect(int32_t width, int32_t height, double pixelAspect, int32_t* aspectWidth,
                                 int32_t* aspectHeight);
// The frame description of a GPU buffer configuration: traits from the format, else NV12
// of the configuration's size. Throws 0x80070057 for a configuration that
// carries source bytes or a size.
CAbstractFrameSpec MakeFrameSpecForGPUConfig(const CKTAVFrameLibrary& library, const KTAVBufferGPUConfig& config,
                                             const KTAVVideoFormatPtr& format);
// The configuration of a KTAV spec (buffer type 0, plane 0's allocation
// size); all zero for any other spec.
KTAVBufferGPUConfig MakeGPUConfigForSpec(const CKTAVFrameLibrary& library, const CAbstractFrameSpec& spec);
// 1 (Default) for -1, 17 (KTAVCV) for any GPU id.
CAbstractFrameSubtype SubtypeForGPUID(int64_t gpuID);
