#pragma once

#include "platform/videotoolbox/VTEncoderBackend.h"

#include <cstdint>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// An encoder over libavcodec: H.264 through its libx264 wrapper, HEVC
// through its libx265 wrapper, opened at the first frame from the session's
// properties (time base 1/1,000,000; no B frames without frame reordering;
// GOP, bit rate and VBV from the interval and rate properties). Parameter
// sets are taken out of the packets into the description; the key flag of a
// packet makes its sample a key frame. After a flush the next frame opens a
// new encoder.
class VTAVCodecEncoderBackend : public VTEncoderBackend {
public:
    VTAVCodecEncoderBackend() = default;
    ~VTAVCodecEncoderBackend() override;

    std::vector<VTEncodedSample> Encode(CVPixelBufferRef pixels, CMTime presentationTime,
                                        const VTEncoderSettings& settings) override;
    std::vector<VTEncodedSample> Flush() override;

private:
    bool Open(const VTEncoderSettings& settings, uint32_t pixelFormat);
    void Close();
    bool FillFrame(CVPixelBufferRef pixels);
    std::vector<VTEncodedSample> Drain();

    AVCodecContext* mContext = nullptr;
    AVFrame* mFrame = nullptr;
    AVPacket* mPacket = nullptr;
    SwsContext* mScaler = nullptr;
    uint32_t mCodec = 0;
    uint32_t mSourceFormat = 0;
    bool mFailed = false;
    std::vector<std::vector<uint8_t>> mParameterSets;
};
