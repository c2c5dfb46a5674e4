#pragma once

#include "engine/codecs/KTAVVideoEncoder.h"
#include "platform/coremedia/CMSampleBuffer.h"

#include <cstdint>
#include <memory>
#include <vector>

class KTAVVideoFormat;

// The platform video encoder (encoder type 6) over a VideoToolbox
// compression session. It takes frames in "NV12", "YUY2" or "BGRA", in RAM
// or on the GPU, at the configured size, and delivers each compressed
// picture as Annex B bytes in a KTAVCompressedData on output pin 0 ("H264"
// or "H265"): on key frames the parameter sets (the H.264 SPS with its
// timing rewritten to the input's frame rate) and an access unit delimiter,
// then the picture's NAL units. The session's handlers deliver from the
// session's own thread.
class KTAVVideoEncoderVideoToolbox : public KTAVVideoEncoder {
public:
    explicit KTAVVideoEncoderVideoToolbox(const KTAVFilterCreationDescriptor& descriptor, uint8_t encoderFlag = 0);
    ~KTAVVideoEncoderVideoToolbox() override;

    // The base's Init, then a new session from the configuration and the
    // pipeline's GPU; Paused on success, deinitialised on failure.
    KTAVResult Init() override;
    // Completes and ends the session while the output still delivers, then
    // stores Uninitialized and runs the base's.
    void Deinit() override;

    // The base's check with every field granted (the mask starts at 0x7FF)
    // alone: no session is opened.
    KTAVResult TestConfiguration(const KTAVVideoEncoderConfiguration& requested, KTAVVideoEncoderConfiguration& out,
                                 int64_t& grantedFields) override;
    bool SupportsHEVC() override { return true; }
    // "NV12", "YUY2" and "BGRA", whatever the compression.
    bool IsInputFourCCSupported(int32_t compression, KTAVFourCC fourCC) override;
    // Makes and configures the compression session; ErrInvalidFormat when it
    // cannot be made, OkButIncomplete when a property was refused.
    KTAVResult OpenEncoder(const KTAVVideoEncoderConfiguration& configuration,
                           KTAVVideoEncoderConfiguration& actual) override;
    // Takes the session out; completes its frames (their handlers deliver),
    // invalidates and releases it.
    void CloseEncoder(bool flush) override;
    // Submits one frame; OkButIncomplete when it gets no pixel buffer or the
    // expected frame rate is refused, ErrConversionFailed when the session
    // refuses it.
    KTAVResult EncodeFrame(const std::shared_ptr<KTAVVideoBuffer>& frame) override;

    // The session's source pixel format for the engine's canvas: 420v for
    // "NV12", yuvs for "YUY2", BGRA for any other.
    static uint32_t SourcePixelFormatForCanvas(KTAVFourCC canvas);

    // The Annex B access unit of one length-prefixed sample: on key frames
    // the parameter sets and the delimiter first. frameRate is the
    // submitted frame's, for the SPS timing. For tests and benchmarks too.
    bool AssembleAccessUnit(CMSampleBufferRef sample, bool keyFrame, double frameRate, std::vector<uint8_t>& out);

    // The SPS (header byte included) with its timing set to frameRate:
    // num_units_in_tick round(60000 / rate), time_scale 120000, fixed rate.
    // The SPS as it came when it does not parse or the rate is not positive.
    std::vector<uint8_t> RewriteSPSTiming(const uint8_t* sps, size_t size, double frameRate);

private:
    class Impl;

    void HandleOutput(OSStatus status, CMSampleBufferRef sample, const std::shared_ptr<KTAVVideoFormat>& format);

    std::unique_ptr<Impl> mImpl;
};
