/*
 * Decodes length-prefixed H.264 or HEVC samples into pixel buffers through libavcodec. The first
 * Decode opens the codec, and a failed opening is remembered and answered with a bad-data picture
 * from then on. Each sample is rewritten as Annex B and sent as one packet; Drain then collects
 * whatever pictures are ready, which may be none or belong to earlier samples, and Convert moves
 * each into a pool buffer. Frame, packet, scaler and byte buffer are reused between calls, so
 * calls must not overlap.
 */
#include "platform/videotoolbox/VTAVCodecDecoderBackend.h"

#include "platform/lazylibs/LazyAVCodec.h"
#include "platform/coremedia/CMFormatDescriptionObject.h"
#include "platform/videotoolbox/VTAVCodecLog.h"
#include "platform/videotoolbox/VTCompressionProperties.h"
#include "platform/videotoolbox/VTSession.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

namespace {

// SMPTE 170M and 240M define the same chromaticities, hence the shared name. Primaries outside the
// list, unspecified ones included, give an empty text.
const char* PrimariesText(AVColorPrimaries primaries)
{
    switch (primaries) {
    case AVCOL_PRI_BT709:
        return "ITU_R_709_2";
    case AVCOL_PRI_SMPTE170M:
    case AVCOL_PRI_SMPTE240M:
        return "SMPTE_C";
    case AVCOL_PRI_BT470BG:
        return "EBU_3213";
    case AVCOL_PRI_BT2020:
        return "ITU_R_2020";
    default:
        return "";
    }
}

// The unit is copied unchanged: its emulation prevention bytes are the same in length-prefixed and
// Annex B framing, so only the prefix differs.
void AppendUnit(std::vector<uint8_t>& out, const uint8_t* unit, size_t size)
{
    static const uint8_t kStartCode[4] = {0, 0, 0, 1};
    out.insert(out.end(), kStartCode, kStartCode + 4);
    out.insert(out.end(), unit, unit + size);
}

} // namespace

// Takes what it needs from the description; no libavcodec object exists until the first Decode.
VTAVCodecDecoderBackend::VTAVCodecDecoderBackend(CMFormatDescriptionRef description, uint32_t pixelFormat)
    : mCodec(CMFormatDescriptionGetMediaSubType(description)), mParameterSets(description->GetParameterSets()),
      mPool(pixelFormat)
{
}

// These frees accept null, so a decoder that was never opened, or whose Open stopped halfway, is
// released the same way.
VTAVCodecDecoderBackend::~VTAVCodecDecoderBackend()
{
    LazyAVCodec::avcodec_free_context(&mContext);
    av_frame_free(&mFrame);
    LazyAVCodec::av_packet_free(&mPacket);
    sws_freeContext(mScaler);
}

// A false return may leave some of the pointers set. Decode then sets mFailed, and the destructor
// frees them.
bool VTAVCodecDecoderBackend::Open()
{
    VTQuietAVCodecLog();
    // Any type other than HEVC is opened as H.264.
    const AVCodec* codec =
        LazyAVCodec::avcodec_find_decoder(mCodec == kCMVideoCodecType_HEVC ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
    if (codec == nullptr)
        return false;
    mContext = LazyAVCodec::avcodec_alloc_context3(codec);
    mFrame = av_frame_alloc();
    mPacket = LazyAVCodec::av_packet_alloc();
    if (mContext == nullptr || mFrame == nullptr || mPacket == nullptr)
        return false;
    // Packet times are in microseconds, the scale that Decode converts to and Drain reads back.
    mContext->pkt_timebase = AVRational{1, 1000000};
    // Slice threads only: frame threads would hold pictures back.
    mContext->thread_type = FF_THREAD_SLICE;
    return LazyAVCodec::avcodec_open2(mContext, codec, nullptr) == 0;
}

// The caller owns the returned buffer. Null means that the scaler, the buffer or the conversion
// failed, and a buffer already made is released first.
CVPixelBufferRef VTAVCodecDecoderBackend::Convert(const AVFrame* frame)
{
    const AVPixelFormat target =
        mPool.GetPixelFormat() == kCVPixelFormatType_32BGRA ? AV_PIX_FMT_BGRA : AV_PIX_FMT_NV12;
    // The context is reused while size and formats stay the same and replaced when they change, so
    // a stream may switch resolution between pictures.
    mScaler = sws_getCachedContext(mScaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                   frame->width, frame->height, target, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (mScaler == nullptr)
        return nullptr;
    CVPixelBufferRef image = mPool.Make(frame->width, frame->height, PrimariesText(frame->color_primaries));
    if (image == nullptr)
        return nullptr;
    CVPixelBufferLockBaseAddress(image, 0);
    uint8_t* planes[4] = {};
    int strides[4] = {};
    // A plane count of 0 marks a packed buffer, such as BGRA, which is addressed as a whole; NV12
    // gives one address and stride for luma and one for chroma.
    if (CVPixelBufferGetPlaneCount(image) > 0) {
        for (size_t plane = 0; plane < CVPixelBufferGetPlaneCount(image) && plane < 4; ++plane) {
            planes[plane] = static_cast<uint8_t*>(CVPixelBufferGetBaseAddressOfPlane(image, plane));
            strides[plane] = static_cast<int>(CVPixelBufferGetBytesPerRowOfPlane(image, plane));
        }
    } else {
        planes[0] = static_cast<uint8_t*>(CVPixelBufferGetBaseAddress(image));
        strides[0] = static_cast<int>(CVPixelBufferGetBytesPerRow(image));
    }
    // sws_scale returns the number of rows written, so 0 or a negative value is a failure.
    const bool converted = sws_scale(mScaler, frame->data, frame->linesize, 0, frame->height, planes, strides) > 0;
    CVPixelBufferUnlockBaseAddress(image, 0);
    if (!converted) {
        CVPixelBufferRelease(image);
        return nullptr;
    }
    return image;
}

// The loop ends on any nonzero answer, whether the decoder wants more input, is fully drained or
// failed. A picture that cannot be converted still goes out, with its time and an error status, so
// those after it are not lost.
std::vector<VTDecodedPicture> VTAVCodecDecoderBackend::Drain()
{
    std::vector<VTDecodedPicture> pictures;
    while (LazyAVCodec::avcodec_receive_frame(mContext, mFrame) == 0) {
        VTDecodedPicture picture;
        picture.presentationTime = CMTimeMake(mFrame->best_effort_timestamp, 1000000);
        picture.image = Convert(mFrame);
        if (picture.image == nullptr)
            picture.status = kVTAllocationFailedErr;
        pictures.push_back(picture);
        av_frame_unref(mFrame);
    }
    return pictures;
}

std::vector<VTDecodedPicture> VTAVCodecDecoderBackend::Decode(CMSampleBufferRef sample)
{
    VTDecodedPicture failure;
    failure.status = kVTVideoDecoderBadDataErr;
    // Opening is tried once; after a failure mFailed stays set and later samples return at once.
    if (mContext == nullptr && !mFailed)
        mFailed = !Open();
    if (mFailed)
        return {failure};

    // Length-prefixed units to Annex B; a length past the end ends the walk.
    CMBlockBufferRef data = CMSampleBufferGetDataBuffer(sample);
    const size_t size = CMBlockBufferGetDataLength(data);
    std::vector<uint8_t> bytes(size);
    if (size > 0)
        CMBlockBufferCopyDataBytes(data, 0, size, bytes.data());
    mAnnexB.clear();
    // The decoder keeps parameter sets once it has read them, so they go in front of the first
    // sample and are not repeated.
    if (!mSentParameterSets) {
        for (const auto& set : mParameterSets)
            AppendUnit(mAnnexB, set.data(), set.size());
        mSentParameterSets = true;
    }
    size_t at = 0;
    // Lengths are four bytes, big-endian. With size 9 and a prefix of 00 00 00 05, length is 5,
    // which just fits 9 - 0 - 4, and at moves to 9 and ends the loop. One to three leftover bytes
    // are ignored.
    while (at + 4 <= size) {
        const size_t length = static_cast<size_t>(bytes[at]) << 24 | static_cast<size_t>(bytes[at + 1]) << 16 |
                              static_cast<size_t>(bytes[at + 2]) << 8 | bytes[at + 3];
        // Written as a subtraction because the loop condition ensures that size - at is at least
        // 4, while at + 4 + length could wrap where size_t has 32 bits. Units before a bad length
        // are still decoded.
        if (length > size - at - 4)
            break;
        AppendUnit(mAnnexB, bytes.data() + at + 4, length);
        at += 4 + length;
    }
    // An empty packet must not be sent: libavcodec would take it as the end of the stream or
    // reject it.
    if (mAnnexB.empty())
        return {failure};
    mPacket->data = mAnnexB.data();
    mPacket->size = static_cast<int>(mAnnexB.size());
    const CMTime time = CMSampleBufferGetDecodeTimeStamp(sample);
    mPacket->pts = CMTimeIsValid(time) ? CMTimeConvertScale(time, 1000000).value : AV_NOPTS_VALUE;
    mPacket->dts = mPacket->pts;
    const int sent = LazyAVCodec::avcodec_send_packet(mContext, mPacket);
    // The packet only borrowed mAnnexB's memory, which the next call may reallocate, so the
    // pointer is not left behind.
    mPacket->data = nullptr;
    mPacket->size = 0;
    std::vector<VTDecodedPicture> pictures = Drain();
    // Pictures that did come out take precedence over a send error. An empty list is a normal
    // answer while the decoder holds pictures back.
    if (sent < 0 && sent != AVERROR(EAGAIN) && pictures.empty())
        return {failure};
    return pictures;
}

std::vector<VTDecodedPicture> VTAVCodecDecoderBackend::Flush()
{
    if (mContext == nullptr)
        return {};
    // The null packet starts draining, which brings out the held-back pictures.
    // avcodec_flush_buffers then ends that state; without it the decoder would refuse later
    // packets as past the end of the stream.
    LazyAVCodec::avcodec_send_packet(mContext, nullptr);
    std::vector<VTDecodedPicture> pictures = Drain();
    LazyAVCodec::avcodec_flush_buffers(mContext);
    return pictures;
}
