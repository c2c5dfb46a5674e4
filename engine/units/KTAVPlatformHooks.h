#pragma once

// What the unit factories and the sources ask of the platform. The
// platform's own unit classes (the USB capture source, type 11; the camera
// source, type 10; the NDI sink, type 8; the renderers, types 3 and 5; the
// hardware decoder, filter type 20; the encoders, types 1 and 6) register in
// the Platform tier of KTAVUnitTypeRegistry, and these hooks make them. The
// GPU hooks list the Metal GPUs and make their GPU objects. Every
// unit comes back not yet initialised and entered nowhere; the caller owns it.

#include "engine/units/KTAVFilterCreationDescriptor.h"
#include "engine/units/KTAVSinkCreationDescriptor.h"
#include "engine/units/KTAVSourceCreationDescriptor.h"

#include "engine/buffers/KTAVGPUInfo.h"

#include <cstdint>
#include <memory>
#include <vector>

class KTAVFilter;
class KTAVGPUInterface;
class KTAVSink;
class KTAVSource;
class KTAVVideoEncoderSelector;
class KTAVVideoFrameGeneratorInterface;

// Empty when the type is not a platform source.
std::shared_ptr<KTAVSource> CreateSourcePlatformSpecific(const KTAVSourceCreationDescriptor& descriptor);
// Empty when the type is not a platform sink.
std::shared_ptr<KTAVSink> CreateSinkPlatformSpecific(const KTAVSinkCreationDescriptor& descriptor);
// Empty when the type is not a platform decoder; filter type 5 (an encoder)
// is reported and gives none.
std::shared_ptr<KTAVFilter> CreateVideoDecoderPlatformSpecific(const KTAVFilterCreationDescriptor& descriptor);
// An encoder of the selector's encoder type, made from a filter descriptor
// of type 5 without blocking input and the flag; empty (and reported) when
// the platform has none of that type.
std::shared_ptr<KTAVFilter> CreateVideoEncoderPlatformSpecific(const KTAVVideoEncoderSelector& selector,
                                                               uint8_t encoderFlag);
// The filter type of the decoder for a codec: 20 (the platform's hardware
// decoder) for 'H264', 'H265' and 'HEVC' when VideoToolbox has an encoder of
// the codec for a 3840 x 2160 picture, else 13 (the portable H.264
// decoder), also for every other FourCC. Only the FourCC is used.
int32_t GetVideoDecoderTypeForCodec(uint32_t fourCC, const int32_t& requestedDecoderType,
                                    const std::shared_ptr<KTAVGPUInterface>& gpu, int32_t sourceType);

// A platform's own generator of video test pictures for the video type;
// empty when the platform has none (this one has none), and the portable
// generator of the type draws.
std::shared_ptr<KTAVVideoFrameGeneratorInterface> CreateVideoFrameGeneratorPlatformSpecific(int32_t videoType);

// The machine's GPUs, in the platform's order (the GPU manager's list).
std::vector<KTAVGPUInfo> GetGPUListPlatformSpecific();
// A new GPU object for the description (may be null), not initialised: the
// GPU manager initialises it.
std::shared_ptr<KTAVGPUInterface> CreateGPUPlatformSpecific(const KTAVGPUInfo* info);
