// The AVC decoder stream: a scripted backend for unit tests and one over
// libavcodec's h264 parser and decoder, rendered through libswscale.

#include "platform/lazylibs/LazyAVCodec.h"
#include "platform/mainconcept/MCAVCodecLog.h"
#include "platform/mainconcept/MCPaddedInput.h"
#include "platform/mainconcept/MCRecordBytes.h"
#include "platform/mainconcept/MCStreamObject.h"
#include "platform/mainconcept/MCTestingState.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <deque>

using namespace MCRecordBytes;

namespace {

// Ids that only configure the stream. Both backends use this in their default case to accept a
// known setting and answer 1 for an unknown id. In AVCodecH264 the CPU count has its own case, so
// the others listed here are accepted without changing anything.
bool IsSettingId(uint32_t id)
{
    return id == kMCH264Open || id == kMCH264Options || id == kMCH264CPUCount || id == kMCH264SMPMode ||
           id == kMCH264LoopFilter || id == kMCH264SkipMode;
}

// Packs four characters with the first in the lowest byte: "BGRA" becomes 0x41524742. The casts
// through uint8_t keep a negative char from spreading its sign into the higher bytes. The array
// type admits only literals of exactly four characters.
constexpr uint32_t FourCC(const char (&code)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(code[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(code[3])) << 24;
}

// The pixel layout a render request's FourCC names.
AVPixelFormat PixelFormatOf(uint32_t fourCC)
{
    if (fourCC == FourCC("BGRA"))
        return AV_PIX_FMT_BGRA;
    if (fourCC == FourCC("RGBA"))
        return AV_PIX_FMT_RGBA;
    if (fourCC == FourCC("I420") || fourCC == FourCC("IYUV") || fourCC == FourCC("YV12"))
        return AV_PIX_FMT_YUV420P;
    if (fourCC == FourCC("NV12"))
        return AV_PIX_FMT_NV12;
    if (fourCC == FourCC("UYVY"))
        return AV_PIX_FMT_UYVY422;
    if (fourCC == FourCC("YUY2"))
        return AV_PIX_FMT_YUYV422;
    if (fourCC == FourCC("RGB3"))
        return AV_PIX_FMT_RGB24;
    if (fourCC == FourCC("BGR3"))
        return AV_PIX_FMT_BGR24;
    // Render turns this into status 2 before it touches any plane.
    return AV_PIX_FMT_NONE;
}

// Plays back the script copied when the stream is opened and logs each call for the test to
// examine. Feed decides when a picture becomes ready, MakeReady fills the records for it, and Info
// hands out pointers to those records. A picture stays ready only until the next Feed.
class ScriptedH264 : public MCStreamBackend {
public:
    ScriptedH264() : mScript(MCTestingState::H264Script())
    {
        MCTestingState::LogH264([](MCTesting::H264Log& log) { ++log.opens; });
    }
    ~ScriptedH264() override
    {
        MCTestingState::LogH264([](MCTesting::H264Log& log) { ++log.releases; });
    }
    bool Opened() const { return true; }

    uint32_t Feed(const uint8_t* bytes, uint32_t count) override
    {
        // A picture that was ready but never rendered counts as abandoned; this has to be checked
        // before the flag is cleared. Drain calls count here too.
        if (mReady && !mRendered)
            MCTestingState::LogH264([](MCTesting::H264Log& log) { ++log.abandoned; });
        mReady = false;
        // Null bytes drain: each call gives out one held picture and returns 1, until none is left
        // and it returns 0.
        if (bytes == nullptr) {
            MCTestingState::LogH264([](MCTesting::H264Log& log) { ++log.drains; });
            if (mHeld <= 0)
                return 0;
            --mHeld;
            MakeReady();
            return 1;
        }
        // A negative maxConsume takes all the input. Otherwise the count is capped: with
        // maxConsume 100, a feed of 250 bytes reports 100 consumed, and the caller has to offer
        // the rest again.
        const uint32_t consumed =
            mScript.maxConsume < 0 ? count : static_cast<uint32_t>(std::min<int64_t>(count, mScript.maxConsume));
        MCTestingState::LogH264([consumed](MCTesting::H264Log& log) { log.fedBytes += consumed; });
        ++mFeeds;
        // With feedsPerPicture 3, feeds 3, 6, 9 and so on make a picture ready. Zero or less
        // yields no pictures outside a drain, and the first test also prevents a division by zero.
        if (mScript.feedsPerPicture > 0 && mFeeds % mScript.feedsPerPicture == 0)
            MakeReady();
        return consumed;
    }

    uint32_t Info(uint32_t value, uint32_t id, void* pointer, uint32_t size) override
    {
        MCTestingState::LogH264([&](MCTesting::H264Log& log) { log.calls.push_back({id, value, size}); });
        // A scripted status replaces the default 0, but not for every id: the state word,
        // rendering and unknown ids have answers of their own.
        const auto scripted = mScript.status.find(id);
        const uint32_t status = scripted != mScript.status.end() ? scripted->second : 0;
        switch (id) {
        case kMCH264TimestampIn:
            if (pointer != nullptr && size >= 8) {
                mTimestampIn = Get<int64_t>(pointer, 0);
                MCTestingState::LogH264([this](MCTesting::H264Log& log) { log.timestampsIn.push_back(mTimestampIn); });
            }
            return status;
        case kMCH264State:
            // This id answers with a state word, not a status, so scripted bits such as the
            // failure bit are merged in here.
            return (mReady ? uint32_t{kMCH264StatePictureReady} : 0u) | mScript.stateBits;
        case kMCH264FrameDescription:
            // The pointer leads into this object and its contents change with the next picture.
            // Null tells the caller that there is no description, either because no picture is
            // ready or because the script withholds it.
            if (pointer != nullptr)
                *static_cast<void**>(pointer) = mReady && mPicture.frameDescription ? mFrame : nullptr;
            return status;
        case kMCH264PictureDescription:
            if (pointer != nullptr)
                *static_cast<void**>(pointer) = mReady && mPicture.pictureDescription ? mPictureRecord : nullptr;
            return status;
        case kMCH264Render:
            if (pointer != nullptr && size >= MCRecord::kRenderSize) {
                const auto* request = static_cast<const uint8_t*>(pointer);
                std::vector<uint8_t> copy(request, request + MCRecord::kRenderSize);
                MCTestingState::LogH264([&](MCTesting::H264Log& log) {
                    log.renders.push_back(copy);
                    log.renderValues.push_back(value);
                });
                auto* plane = Get<uint8_t*>(pointer, MCRecord::kRenderPlane0);
                const uint32_t stride = Get<uint32_t>(pointer, MCRecord::kRenderStride0);
                const int32_t height = Get<int32_t>(pointer, MCRecord::kRenderHeight);
                // Set even if the scripted render status is a failure, so an attempted render does
                // not count as abandoned.
                mRendered = true;
                // Fills only the first plane, with the picture's serial number modulo 256.
                // MakeReady has already raised the serial, so the first picture is filled with 1.
                if (plane != nullptr && mPicture.renderStatus == 0 && height > 0)
                    std::memset(plane, static_cast<int>(mSerial & 0xFF), static_cast<size_t>(stride) * height);
            }
            return mPicture.renderStatus;
        case kMCH264TimestampOut:
            if (pointer != nullptr)
                *static_cast<void**>(pointer) = mPicture.timestamp ? &mPictureTime : nullptr;
            return status;
        default:
            return IsSettingId(id) || id == kMCH264Reset ? status : 1;
        }
    }

    void Finish(int32_t) override
    {
        MCTestingState::LogH264([](MCTesting::H264Log& log) { ++log.finishes; });
    }

private:
    // Prepares the next scripted picture, both records and its time. It is called from Feed for
    // normal input and for a drain alike.
    void MakeReady()
    {
        const auto& pictures = mScript.pictures;
        // The last scripted picture repeats once the list runs out: with two entries, serial 5
        // uses index 1. An empty list gives default pictures, and testing for it first keeps
        // size() - 1 from wrapping around.
        mPicture = pictures.empty() ? MCTesting::H264Picture{}
                                    : pictures[std::min(mSerial, pictures.size() - 1)];
        ++mSerial;
        std::memset(mFrame, 0, sizeof mFrame);
        Put<int32_t>(mFrame, MCRecord::kFrameWidth, mPicture.width);
        Put<int32_t>(mFrame, MCRecord::kFrameHeight, mPicture.height);
        Put<int32_t>(mFrame, MCRecord::kFrameAspectCode, mPicture.aspectCode);
        Put<int32_t>(mFrame, MCRecord::kFrameRateCode, mPicture.rateCode);
        Put<int32_t>(mFrame, MCRecord::kFrameAspectH, mPicture.aspectH);
        Put<int32_t>(mFrame, MCRecord::kFrameAspectV, mPicture.aspectV);
        Put<int32_t>(mFrame, MCRecord::kFrameRateNum, mPicture.rateNum);
        Put<int32_t>(mFrame, MCRecord::kFrameRateDen, mPicture.rateDen);
        std::memset(mPictureRecord, 0, sizeof mPictureRecord);
        Put<int32_t>(mPictureRecord, MCRecord::kPictureType, mPicture.pictureType);
        Put<int32_t>(mPictureRecord, MCRecord::kPictureFieldOrder, mPicture.fieldOrder);
        Put<int32_t>(mPictureRecord, MCRecord::kPictureProgressive, mPicture.progressive);
        // A copy, so a timestamp set for later input does not alter the time of the ready picture.
        mPictureTime = mTimestampIn;
        mReady = true;
        mRendered = false;
    }

    MCTesting::H264Script mScript;
    MCTesting::H264Picture mPicture;
    size_t mSerial = 0;
    int mFeeds = 0;
    // Initialised from mScript, which therefore has to stay declared above it.
    int mHeld = mScript.heldPictures;
    bool mReady = false;
    bool mRendered = false;
    int64_t mTimestampIn = 0;
    int64_t mPictureTime = 0;
    alignas(8) uint8_t mFrame[MCRecord::kFrameSize] = {};
    alignas(8) uint8_t mPictureRecord[MCRecord::kPictureSize] = {};
};

// H.264's sample aspect ratios by aspect_ratio_idc 1 to 16.
const int kSampleAspects[17][2] = {{0, 1},   {1, 1},   {12, 11}, {10, 11}, {16, 11}, {40, 33},
                                   {24, 11}, {20, 11}, {32, 11}, {80, 33}, {18, 11}, {15, 11},
                                   {64, 33}, {160, 99}, {4, 3},  {3, 2},   {2, 1}};
// The index is the rate code reported in the frame description; code 4, for example, is
// 30000/1001. Entry 0 is a placeholder for an unknown rate.
const AVRational kFrameRates[9] = {{0, 1},  {24000, 1001}, {24, 1}, {25, 1},      {30000, 1001},
                                   {30, 1}, {50, 1},       {60000, 1001}, {60, 1}};

// Decodes through libavcodec. The parser cuts the byte stream into packets, Decode sends them, and
// Receive collects all finished frames in mQueue. Each Feed then moves at most one into mCurrent,
// the picture that the Info requests describe and render. This object owns the queued frames and
// the current one, and a frame is in only one of the two places.
class AVCodecH264 : public MCStreamBackend {
public:
    // Only allocates; the codec itself is opened by the first Feed, so settings sent before that
    // can still take effect. Failures leave null members, which Opened reports.
    AVCodecH264()
    {
        MCQuietAVCodecLog();
        const AVCodec* codec = LazyAVCodec::avcodec_find_decoder(AV_CODEC_ID_H264);
        mParser = LazyAVCodec::av_parser_init(AV_CODEC_ID_H264);
        mContext = codec != nullptr ? LazyAVCodec::avcodec_alloc_context3(codec) : nullptr;
        mPacket = LazyAVCodec::av_packet_alloc();
        mCodec = codec;
    }
    ~AVCodecH264() override
    {
        ClearQueue();
        av_frame_free(&mCurrent);
        LazyAVCodec::av_packet_free(&mPacket);
        LazyAVCodec::avcodec_free_context(&mContext);
        if (mParser != nullptr)
            LazyAVCodec::av_parser_close(mParser);
        sws_freeContext(mScaler);
    }
    bool Opened() const { return mParser != nullptr && mContext != nullptr && mPacket != nullptr; }

    uint32_t Feed(const uint8_t* bytes, uint32_t count) override
    {
        // Ends the life of the previous picture. TakeNext overwrites mCurrent without freeing it,
        // so this has to come first.
        av_frame_free(&mCurrent);
        // The failure bit describes the latest Feed only; it has to be read before the next one.
        mFailed = false;
        if (!OpenCodec())
            return 0;
        if (bytes == nullptr)
            return Drain();
        uint8_t* packet = nullptr;
        int packetSize = 0;
        // The parser may use only part of the input, and may return a packet that began in earlier
        // calls. Its pts belongs to that packet, so the parser's value is passed on instead of
        // mTimestampIn.
        const int used = LazyAVCodec::av_parser_parse2(mParser, mContext, &packet, &packetSize, mInput.Copy(bytes, count),
                                          static_cast<int>(count), mTimestampIn, mTimestampIn, 0);
        if (packetSize > 0)
            Decode(packet, packetSize, mParser->pts);
        // Takes one picture even if this call decoded none, since earlier calls may have queued
        // several.
        TakeNext();
        return used > 0 ? static_cast<uint32_t>(used) : 0;
    }

    uint32_t Info(uint32_t value, uint32_t id, void* pointer, uint32_t size) override
    {
        switch (id) {
        case kMCH264CPUCount:
            // Only stored. OpenCodec reads it once, so a value that arrives after the first Feed
            // has no effect.
            mThreads = static_cast<int>(value);
            return 0;
        case kMCH264TimestampIn:
            if (pointer != nullptr && size >= 8)
                mTimestampIn = Get<int64_t>(pointer, 0);
            return 0;
        case kMCH264Reset:
            Reset();
            return 0;
        case kMCH264State:
            // Ready and failed are independent: a bad packet can coincide with a picture from
            // earlier data.
            return (mCurrent != nullptr ? uint32_t{kMCH264StatePictureReady} : 0u) | (mFailed ? uint32_t{kMCH264StateFailed} : 0u);
        case kMCH264FrameDescription:
            if (pointer == nullptr)
                return 1;
            *static_cast<void**>(pointer) = mCurrent != nullptr ? FillFrame() : nullptr;
            return 0;
        case kMCH264PictureDescription:
            if (pointer == nullptr)
                return 1;
            *static_cast<void**>(pointer) = mCurrent != nullptr ? FillPicture() : nullptr;
            return 0;
        case kMCH264Render:
            return pointer != nullptr && size >= MCRecord::kRenderSize ? Render(value, pointer) : 1;
        case kMCH264TimestampOut:
            if (pointer == nullptr)
                return 1;
            // Copied into a member because the caller gets a pointer to it. Without a picture or a
            // known time the caller gets null.
            mPictureTime = mCurrent != nullptr ? mCurrent->pts : AV_NOPTS_VALUE;
            *static_cast<void**>(pointer) = mPictureTime != AV_NOPTS_VALUE ? &mPictureTime : nullptr;
            return 0;
        default:
            return IsSettingId(id) ? 0 : 1;
        }
    }

private:
    bool OpenCodec()
    {
        if (mCodecOpen)
            return true;
        // A request for 0 threads becomes 1 and one for 64 becomes 16. It has to be set before
        // avcodec_open2, which creates the threads.
        mContext->thread_count = std::clamp(mThreads, 1, 16);
        mCodecOpen = LazyAVCodec::avcodec_open2(mContext, mCodec, nullptr) == 0;
        return mCodecOpen;
    }

    // Sends one packet and at once collects what came out, so that the decoder has room for the
    // next packet.
    void Decode(const uint8_t* data, int size, int64_t pts)
    {
        // The packet only borrows the parser's bytes. As it has no buffer reference, the unref
        // below resets its fields and frees no data.
        mPacket->data = const_cast<uint8_t*>(data);
        mPacket->size = size;
        mPacket->pts = pts;
        mPacket->dts = AV_NOPTS_VALUE;
        if (LazyAVCodec::avcodec_send_packet(mContext, mPacket) < 0)
            mFailed = true;
        LazyAVCodec::av_packet_unref(mPacket);
        Receive();
    }

    // Uses a new frame for each attempt and passes it to the queue on success. The attempt that
    // ends the loop, for want of input or at the end of the stream, frees its unused frame.
    void Receive()
    {
        for (;;) {
            AVFrame* frame = av_frame_alloc();
            if (frame == nullptr || LazyAVCodec::avcodec_receive_frame(mContext, frame) < 0) {
                av_frame_free(&frame);
                return;
            }
            mQueue.push_back(frame);
        }
    }

    // Needs mCurrent to be null on entry, which Feed ensures. An empty queue leaves it null,
    // meaning that no picture is ready.
    void TakeNext()
    {
        if (!mQueue.empty()) {
            mCurrent = mQueue.front();
            mQueue.pop_front();
        }
    }

    // One drained picture per call; the stream is ready for new input once
    // the drain gave out its last picture.
    uint32_t Drain()
    {
        // Runs once per drain. Parsing with no input pushes out the last packet, which the parser
        // kept because it had not seen the start of the next. Only then is the null packet sent,
        // because the decoder takes no more data after it.
        if (!mDraining) {
            uint8_t* packet = nullptr;
            int packetSize = 0;
            LazyAVCodec::av_parser_parse2(mParser, mContext, &packet, &packetSize, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            if (packetSize > 0)
                Decode(packet, packetSize, mParser->pts);
            LazyAVCodec::avcodec_send_packet(mContext, nullptr);
            Receive();
            mDraining = true;
        }
        // Pictures queued before the drain began come out first, so the order is kept over several
        // calls.
        TakeNext();
        if (mCurrent != nullptr)
            return 1;
        Reset();
        return 0;
    }

    void ClearQueue()
    {
        for (AVFrame* frame : mQueue)
            av_frame_free(&frame);
        mQueue.clear();
    }

    // Discards all decoded pictures and any partly parsed data, but keeps the codec open with its
    // thread count. The flush also lets a drained decoder accept packets again.
    void Reset()
    {
        ClearQueue();
        av_frame_free(&mCurrent);
        if (mCodecOpen)
            LazyAVCodec::avcodec_flush_buffers(mContext);
        LazyAVCodec::av_parser_close(mParser);
        // A new parser is made because the old one may hold the start of an unfinished packet,
        // which would be joined to unrelated input.
        mParser = LazyAVCodec::av_parser_init(AV_CODEC_ID_H264);
        mDraining = false;
    }

    void* FillFrame()
    {
        std::memset(mFrame, 0, sizeof mFrame);
        Put<int32_t>(mFrame, MCRecord::kFrameWidth, mCurrent->width);
        Put<int32_t>(mFrame, MCRecord::kFrameHeight, mCurrent->height);
        const AVRational sar = mCurrent->sample_aspect_ratio;
        int32_t aspectCode = 0;
        if (sar.num > 0 && sar.den > 0) {
            // 255 is H.264's code for a ratio written out in full; it stays if none of the 16
            // table entries matches. av_cmp_q compares values, so 24/22 still finds code 2, which
            // is 12/11. An unknown ratio leaves the code at 0.
            aspectCode = 255;
            for (int code = 1; code <= 16; ++code)
                if (av_cmp_q(sar, AVRational{kSampleAspects[code][0], kSampleAspects[code][1]}) == 0)
                    aspectCode = code;
        }
        Put<int32_t>(mFrame, MCRecord::kFrameAspectCode, aspectCode);
        Put<int32_t>(mFrame, MCRecord::kFrameAspectH, sar.num);
        Put<int32_t>(mFrame, MCRecord::kFrameAspectV, sar.den);
        // The rate comes from the codec context, not from the frame. If it is unknown or not in
        // kFrameRates the code stays 0, while the numerator and denominator are still passed on as
        // they are.
        const AVRational rate = mContext->framerate;
        int32_t rateCode = 0;
        for (int code = 1; code <= 8; ++code)
            if (rate.num > 0 && rate.den > 0 && av_cmp_q(rate, kFrameRates[code]) == 0)
                rateCode = code;
        Put<int32_t>(mFrame, MCRecord::kFrameRateCode, rateCode);
        Put<int32_t>(mFrame, MCRecord::kFrameRateNum, rate.num);
        Put<int32_t>(mFrame, MCRecord::kFrameRateDen, rate.den);
        return mFrame;
    }

    void* FillPicture()
    {
        std::memset(mPictureRecord, 0, sizeof mPictureRecord);
        Put<int32_t>(mPictureRecord, MCRecord::kPictureType, mCurrent->pict_type == AV_PICTURE_TYPE_I ? 1 : 2);
        Put<int32_t>(mPictureRecord, MCRecord::kPictureFieldOrder, mCurrent->top_field_first ? 1 : 0);
        Put<int32_t>(mPictureRecord, MCRecord::kPictureProgressive, mCurrent->interlaced_frame ? 0 : 1);
        return mPictureRecord;
    }

    // Converts the current picture into the caller's planes. Status 1 means no picture, 2 a
    // request that does not fit, and 3 a failed conversion. The picture stays current, so it can
    // be rendered again.
    uint32_t Render(uint32_t deinterlace, void* request)
    {
        if (mCurrent == nullptr)
            return 1;
        const int32_t width = Get<int32_t>(request, MCRecord::kRenderWidth);
        const int32_t height = Get<int32_t>(request, MCRecord::kRenderHeight);
        const uint32_t fourCC = Get<uint32_t>(request, MCRecord::kRenderFourCC);
        const AVPixelFormat target = PixelFormatOf(fourCC);
        // The size must equal the picture's: the scaler is used here to change the pixel format,
        // not the dimensions.
        if (target == AV_PIX_FMT_NONE || width != mCurrent->width || height != mCurrent->height || width <= 0 ||
            height <= 0)
            return 2;
        uint8_t* planes[4] = {Get<uint8_t*>(request, MCRecord::kRenderPlane0),
                              Get<uint8_t*>(request, MCRecord::kRenderPlane1),
                              Get<uint8_t*>(request, MCRecord::kRenderPlane2), nullptr};
        int strides[4] = {static_cast<int>(Get<uint32_t>(request, MCRecord::kRenderStride0)),
                          static_cast<int>(Get<uint32_t>(request, MCRecord::kRenderStride1)),
                          static_cast<int>(Get<uint32_t>(request, MCRecord::kRenderStride2)), 0};
        if (fourCC == FourCC("YV12"))
            std::swap(planes[1], planes[2]);
        // The chroma plane interleaves two half-width components, so its rows are as long in bytes
        // as the luma rows; the request's second stride is not used for this format.
        if (target == AV_PIX_FMT_NV12)
            strides[1] = strides[0];
        // Only the planes the format uses are checked, so a packed format such as BGRA may leave
        // the other two null.
        const int planeCount = av_pix_fmt_count_planes(target);
        for (int plane = 0; plane < planeCount; ++plane)
            if (planes[plane] == nullptr || strides[plane] <= 0)
                return 2;
        // Reuses the scaler while size and formats stay the same and replaces it when they change,
        // so the result must be stored back in mScaler.
        mScaler = sws_getCachedContext(mScaler, width, height, static_cast<AVPixelFormat>(mCurrent->format), width,
                                       height, target, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (mScaler == nullptr)
            return 3;
        if (sws_scale(mScaler, mCurrent->data, mCurrent->linesize, 0, height, planes, strides) != height)
            return 3;
        // Blending is done only if it was asked for and the picture is interlaced. It works on the
        // converted output, so the decoded frame is untouched; in planar formats only the luma
        // changes.
        if (deinterlace != 0 && mCurrent->interlaced_frame)
            BlendFields(planes[0], strides[0], height);
        return 0;
    }

    // Averages each pair of lines of the first plane: a simple field blend.
    static void BlendFields(uint8_t* plane, int stride, int height)
    {
        for (int line = 0; line + 1 < height; line += 2) {
            uint8_t* top = plane + static_cast<size_t>(line) * stride;
            uint8_t* bottom = top + stride;
            for (int i = 0; i < stride; ++i) {
                // The sum is computed as int, so it cannot overflow a byte, and the added 1 rounds
                // halves up: 10 and 13 give 12.
                const auto mean = static_cast<uint8_t>((top[i] + bottom[i] + 1) / 2);
                top[i] = mean;
                bottom[i] = mean;
            }
        }
    }

    const AVCodec* mCodec = nullptr;
    MCPaddedInput mInput;
    AVCodecParserContext* mParser = nullptr;
    AVCodecContext* mContext = nullptr;
    AVPacket* mPacket = nullptr;
    SwsContext* mScaler = nullptr;
    std::deque<AVFrame*> mQueue;
    AVFrame* mCurrent = nullptr;
    bool mCodecOpen = false;
    bool mDraining = false;
    bool mFailed = false;
    int mThreads = 1;
    int64_t mTimestampIn = AV_NOPTS_VALUE;
    int64_t mPictureTime = AV_NOPTS_VALUE;
    alignas(8) uint8_t mFrame[MCRecord::kFrameSize] = {};
    alignas(8) uint8_t mPictureRecord[MCRecord::kPictureSize] = {};
};

} // namespace

// The backend is chosen once, when the stream is opened; a later change of the testing backend
// does not affect streams that already exist.
extern "C" MCStream* open_h264in_Video_stream_ex(MCResourceCallback callback, long, long)
{
    if (MCTesting::GetBackend() == MCTesting::Backend::Scripted)
        return MCOpenStream<ScriptedH264>(callback);
    return MCOpenStream<AVCodecH264>(callback);
}
