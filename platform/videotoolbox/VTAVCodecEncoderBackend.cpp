/*
 * Encodes pixel buffers to H.264 or HEVC through libx264 or libx265. The first Encode opens the
 * codec from its settings and pixel format; while it stays open, later settings are not read, and
 * a picture of another size or format gives a failure sample. Each picture is copied or converted
 * into one reused frame and sent, and Drain splits the finished packets into units, setting
 * parameter sets apart and dropping delimiters. Flush empties and closes the encoder, so a later
 * Encode opens a new one.
 */
#include "platform/videotoolbox/VTAVCodecEncoderBackend.h"

#include "platform/lazylibs/LazyAVCodec.h"
#include "platform/videotoolbox/VTAVCodecLog.h"
#include "platform/videotoolbox/VTAnnexB.h"
#include "platform/videotoolbox/VTCompressionProperties.h"
#include "platform/videotoolbox/VTSession.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

// Only the memory layout is told apart here, so video range and full range both map to NV12. An
// unlisted format gives AV_PIX_FMT_NONE, which makes Open fail.
AVPixelFormat SourcePixelFormat(uint32_t format)
{
    switch (format) {
    case kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange:
    case kCVPixelFormatType_420YpCbCr8BiPlanarFullRange:
        return AV_PIX_FMT_NV12;
    case kCVPixelFormatType_422YpCbCr8_yuvs:
        return AV_PIX_FMT_YUYV422;
    case kCVPixelFormatType_32BGRA:
        return AV_PIX_FMT_BGRA;
    default:
        return AV_PIX_FMT_NONE;
    }
}

// The unit type sits in the first byte: bits 1 to 6 for HEVC, where 32 to 34 are VPS, SPS and PPS,
// and the low five bits for H.264, where 7 and 8 are SPS and PPS. For example, 0x40 >> 1 is 32,
// and 0x67 & 0x1F is 7.
bool IsParameterSet(uint32_t codec, const std::vector<uint8_t>& unit)
{
    if (unit.empty())
        return false;
    if (codec == kCMVideoCodecType_HEVC) {
        const int type = (unit[0] >> 1) & 0x3F;
        return type >= 32 && type <= 34;
    }
    const int type = unit[0] & 0x1F;
    return type == 7 || type == 8;
}

// Access unit delimiters have type 35 in HEVC (0x46 >> 1) and type 9 in H.264 (0x09 & 0x1F). They
// carry no picture data, so Drain leaves them out.
bool IsDelimiter(uint32_t codec, const std::vector<uint8_t>& unit)
{
    if (unit.empty())
        return false;
    return codec == kCMVideoCodecType_HEVC ? ((unit[0] >> 1) & 0x3F) == 35 : (unit[0] & 0x1F) == 9;
}

// Matches these exact texts only. For anything else it returns null, and Open leaves the profile
// option unset.
const char* ProfileName(const std::string& profileLevel)
{
    if (profileLevel == "H264_Baseline_AutoLevel")
        return "baseline";
    if (profileLevel == "H264_Main_AutoLevel")
        return "main";
    if (profileLevel == "H264_High_AutoLevel")
        return "high";
    return nullptr;
}

} // namespace

VTAVCodecEncoderBackend::~VTAVCodecEncoderBackend()
{
    Close();
}

// Works on a partly opened encoder too, since these frees accept null. The libavcodec and
// libavutil calls null the pointers they are given, but sws_freeContext takes its pointer by
// value, so mScaler is cleared by hand. A null mContext is also what lets Encode open again after
// a Flush.
void VTAVCodecEncoderBackend::Close()
{
    LazyAVCodec::avcodec_free_context(&mContext);
    av_frame_free(&mFrame);
    LazyAVCodec::av_packet_free(&mPacket);
    sws_freeContext(mScaler);
    mScaler = nullptr;
}

// A false return may leave some objects allocated; Encode calls Close to release them.
bool VTAVCodecEncoderBackend::Open(const VTEncoderSettings& settings, uint32_t pixelFormat)
{
    VTQuietAVCodecLog();
    mCodec = settings.codecType;
    mSourceFormat = pixelFormat;
    const bool hevc = mCodec == kCMVideoCodecType_HEVC;
    // The lookup is by library name, so it gives null when libavcodec was built without that
    // encoder.
    const AVCodec* codec = LazyAVCodec::avcodec_find_encoder_by_name(hevc ? "libx265" : "libx264");
    const AVPixelFormat source = SourcePixelFormat(pixelFormat);
    if (codec == nullptr || source == AV_PIX_FMT_NONE)
        return false;
    mContext = LazyAVCodec::avcodec_alloc_context3(codec);
    mFrame = av_frame_alloc();
    mPacket = LazyAVCodec::av_packet_alloc();
    if (mContext == nullptr || mFrame == nullptr || mPacket == nullptr)
        return false;
    mContext->width = settings.width;
    mContext->height = settings.height;
    mContext->time_base = AVRational{1, 1000000};
    // This rate feeds the encoder's framerate and the key frame distance below. Picture times do
    // not depend on it, as they come from the caller.
    const double fps = settings.expectedFrameRate > 0.0 ? settings.expectedFrameRate : 60.0;
    mContext->framerate = av_d2q(fps, 1000000);
    // x264 takes NV12 as it is; everything else goes through planar 4:2:0,
    // of 10 bits for the HEVC Main10 profile.
    const bool main10 = hevc && settings.profileLevel == "HEVC_Main10_AutoLevel";
    if (main10)
        mContext->pix_fmt = AV_PIX_FMT_YUV420P10LE;
    else
        mContext->pix_fmt = (!hevc && source == AV_PIX_FMT_NV12) ? AV_PIX_FMT_NV12 : AV_PIX_FMT_YUV420P;
    // The smaller of the two limits wins. With no interval set and a duration of 2 seconds at 30
    // fps, gop starts at 250, the duration gives 60, and 60 is used. A very short duration is
    // raised to 1 picture, so gop cannot become 0.
    int64_t gop = settings.maxKeyFrameInterval > 0 ? settings.maxKeyFrameInterval : 250;
    if (settings.maxKeyFrameIntervalDuration > 0.0)
        gop = std::min<int64_t>(gop, std::max<int64_t>(1, std::llround(settings.maxKeyFrameIntervalDuration * fps)));
    mContext->gop_size = static_cast<int>(gop);
    // Without B-frames, packets leave in presentation order. Otherwise the field keeps
    // libavcodec's default and the encoder decides.
    if (!settings.allowFrameReordering)
        mContext->max_b_frames = 0;
    if (settings.averageBitRate > 0)
        mContext->bit_rate = settings.averageBitRate;
    if (settings.dataRateLimitBytes > 0 && settings.dataRateLimitSeconds > 0.0) {
        // A limit of 250000 bytes in 2 seconds gives 250000 * 8 / 2 = 1000000 bits per second. The
        // buffer size is the same number, one second at that rate, capped because the field is an
        // int.
        const auto bitsPerSecond = static_cast<int64_t>(settings.dataRateLimitBytes * 8 / settings.dataRateLimitSeconds);
        mContext->rc_max_rate = bitsPerSecond;
        mContext->rc_buffer_size = static_cast<int>(std::min<int64_t>(bitsPerSecond, INT32_MAX));
    }
    // The private options must be set before avcodec_open2, which reads them. Their results are
    // not checked, so a rejected option does not stop the opening.
    av_opt_set(mContext->priv_data, "preset", "ultrafast", 0);
    // This tuning turns off lookahead and frame delay, so a picture's packet can come out in the
    // same Encode call.
    if (settings.realTime)
        av_opt_set(mContext->priv_data, "tune", "zerolatency", 0);
    if (hevc) {
        // Repeated headers put the parameter sets into the stream with the key frames, which is
        // where Drain collects them.
        av_opt_set(mContext->priv_data, "x265-params", "log-level=error:repeat-headers=1", 0);
        if (main10)
            av_opt_set(mContext->priv_data, "profile", "main10", 0);
    } else if (const char* profile = ProfileName(settings.profileLevel)) {
        av_opt_set(mContext->priv_data, "profile", profile, 0);
    }
    if (LazyAVCodec::avcodec_open2(mContext, codec, nullptr) < 0)
        return false;
    // av_frame_get_buffer sizes its allocation from these three fields, so they must be set first.
    mFrame->format = mContext->pix_fmt;
    mFrame->width = mContext->width;
    mFrame->height = mContext->height;
    if (av_frame_get_buffer(mFrame, 0) < 0)
        return false;
    // mScaler stays null when both formats agree, and FillFrame then copies the rows itself. Among
    // the accepted formats that is the case only for NV12 into H.264.
    if (source != mContext->pix_fmt) {
        mScaler = sws_getContext(settings.width, settings.height, source, settings.width, settings.height,
                                 mContext->pix_fmt, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (mScaler == nullptr)
            return false;
    }
    return true;
}

bool VTAVCodecEncoderBackend::FillFrame(CVPixelBufferRef pixels)
{
    // The codec, frame and scaler were sized at opening, and both ways of filling use that height,
    // so a smaller picture would be read past its end.
    if (static_cast<int>(CVPixelBufferGetWidth(pixels)) != mContext->width ||
        static_cast<int>(CVPixelBufferGetHeight(pixels)) != mContext->height)
        return false;
    // The encoder may still hold a reference to the previous picture's data. In that case this
    // call gives the frame a buffer of its own, so the earlier picture is not overwritten.
    if (av_frame_make_writable(mFrame) < 0)
        return false;
    if (CVPixelBufferLockBaseAddress(pixels, kCVPixelBufferLock_ReadOnly) != kCVReturnSuccess)
        return false;
    const uint8_t* planes[2] = {};
    int strides[2] = {};
    // A packed buffer reports 0 planes and is handled as a single one.
    const size_t count = std::max<size_t>(1, CVPixelBufferGetPlaneCount(pixels));
    for (size_t plane = 0; plane < count && plane < 2; ++plane) {
        const bool planar = CVPixelBufferGetPlaneCount(pixels) > 0;
        planes[plane] = static_cast<const uint8_t*>(planar ? CVPixelBufferGetBaseAddressOfPlane(pixels, plane)
                                                           : CVPixelBufferGetBaseAddress(pixels));
        strides[plane] = static_cast<int>(planar ? CVPixelBufferGetBytesPerRowOfPlane(pixels, plane)
                                                 : CVPixelBufferGetBytesPerRow(pixels));
    }
    bool filled = planes[0] != nullptr;
    if (filled && mScaler != nullptr) {
        filled = sws_scale(mScaler, planes, strides, 0, mContext->height, mFrame->data, mFrame->linesize) > 0;
    } else if (filled) {
        // NV12 into NV12: both planes row by row.
        for (int plane = 0; plane < 2 && planes[plane] != nullptr; ++plane) {
            // Odd sizes round up for chroma: 1919 x 1079 has 1079 luma rows of 1919 bytes and 540
            // chroma rows of 1920 bytes, which is 960 pairs of CbCr. The copy goes by rows because
            // the two strides can differ.
            const int rows = plane == 0 ? mContext->height : (mContext->height + 1) / 2;
            const int bytes = plane == 0 ? mContext->width : (mContext->width + 1) / 2 * 2;
            for (int row = 0; row < rows; ++row)
                std::memcpy(mFrame->data[plane] + row * mFrame->linesize[plane], planes[plane] + row * strides[plane],
                            static_cast<size_t>(bytes));
        }
    }
    CVPixelBufferUnlockBaseAddress(pixels, kCVPixelBufferLock_ReadOnly);
    return filled;
}

std::vector<VTEncodedSample> VTAVCodecEncoderBackend::Drain()
{
    std::vector<VTEncodedSample> samples;
    while (LazyAVCodec::avcodec_receive_packet(mContext, mPacket) == 0) {
        VTEncodedSample sample;
        sample.keyFrame = (mPacket->flags & AV_PKT_FLAG_KEY) != 0;
        sample.presentationTime = CMTimeMake(mPacket->pts, 1000000);
        // The first parameter set of a packet replaces the stored list and the following ones
        // extend it, so an SPS and a PPS leave two entries and none of the old ones. A packet
        // without sets keeps the list, so its sample carries the sets last seen.
        bool newSets = false;
        for (auto& unit : VTSplitAnnexB(mPacket->data, static_cast<size_t>(mPacket->size))) {
            if (IsParameterSet(mCodec, unit)) {
                if (!newSets)
                    mParameterSets.clear();
                newSets = true;
                mParameterSets.push_back(std::move(unit));
            } else if (!IsDelimiter(mCodec, unit)) {
                sample.nalUnits.push_back(std::move(unit));
            }
        }
        sample.parameterSets = mParameterSets;
        samples.push_back(std::move(sample));
        LazyAVCodec::av_packet_unref(mPacket);
    }
    return samples;
}

// One picture in, any number of samples out. An empty list means the encoder still holds the
// picture, while a failure sample carries the picture's own time.
std::vector<VTEncodedSample> VTAVCodecEncoderBackend::Encode(CVPixelBufferRef pixels, CMTime presentationTime,
                                                             const VTEncoderSettings& settings)
{
    VTEncodedSample failure;
    failure.status = kVTVideoEncoderMalfunctionErr;
    failure.presentationTime = presentationTime;
    const uint32_t pixelFormat = CVPixelBufferGetPixelFormatType(pixels);
    // A failed opening is final: Close clears the pointers, but mFailed stays set and no later
    // call tries again.
    if (mContext == nullptr && !mFailed) {
        mFailed = !Open(settings, pixelFormat);
        if (mFailed)
            Close();
    }
    // mFailed has to be tested first, because FillFrame reads mContext, which is null after a
    // failed opening.
    if (mFailed || pixelFormat != mSourceFormat || !FillFrame(pixels))
        return {failure};
    // Microseconds, to match the time_base set in Open: 1/25 of a second becomes 40000.
    mFrame->pts = CMTimeConvertScale(presentationTime, 1000000).value;
    // Each earlier Encode drained the encoder until it had nothing more to give, so there is room
    // for this frame and an error here is a real failure.
    if (LazyAVCodec::avcodec_send_frame(mContext, mFrame) < 0)
        return {failure};
    return Drain();
}

std::vector<VTEncodedSample> VTAVCodecEncoderBackend::Flush()
{
    if (mContext == nullptr)
        return {};
    // The null frame starts draining, after which the encoder takes no more frames. It is
    // therefore closed once its last packets are out, and the next Encode opens one with the
    // settings given then.
    LazyAVCodec::avcodec_send_frame(mContext, nullptr);
    std::vector<VTEncodedSample> samples = Drain();
    Close();
    return samples;
}
