#pragma once

#include "platform/videotoolbox/VTDecoderBackend.h"
#include "platform/videotoolbox/VTPicturePool.h"

#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// A decoder over libavcodec's native h264 and hevc decoders. Each sample's
// length-prefixed units go in as Annex B, the description's parameter sets
// before the first; the pictures come out in presentation order, converted
// by libswscale into pool buffers of the destination format (NV12 for 420v,
// or BGRA) with the stream's colour primaries attached.
class VTAVCodecDecoderBackend : public VTDecoderBackend {
public:
    VTAVCodecDecoderBackend(CMFormatDescriptionRef description, uint32_t pixelFormat);
    ~VTAVCodecDecoderBackend() override;

    std::vector<VTDecodedPicture> Decode(CMSampleBufferRef sample) override;
    std::vector<VTDecodedPicture> Flush() override;

private:
    bool Open();
    std::vector<VTDecodedPicture> Drain();
    CVPixelBufferRef Convert(const AVFrame* frame);

    const uint32_t mCodec;
    std::vector<std::vector<uint8_t>> mParameterSets;
    VTPicturePool mPool;
    AVCodecContext* mContext = nullptr;
    AVFrame* mFrame = nullptr;
    AVPacket* mPacket = nullptr;
    SwsContext* mScaler = nullptr;
    bool mFailed = false;
    bool mSentParameterSets = false;
    std::vector<uint8_t> mAnnexB;
};
