/*
 * Copies each raw picture into one reused frame, sends it to the encoder and drains the packets
 * that are ready before returning.
 */
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <cstdint>
#include <cstring>

// Feeds NV12 pictures (width-byte rows, then the interleaved chroma rows) to
// an opened libavcodec encoder and drops what it puts out. Owns the context.
class BenchNV12Encoder {
public:
    BenchNV12Encoder(AVCodecContext* context, int width, int height)
        : mContext(context), mFrame(av_frame_alloc()), mPacket(av_packet_alloc()), mWidth(width), mHeight(height)
    {
        // Format and size must be set before av_frame_get_buffer, which works out the planes from
        // them.
        mFrame->format = AV_PIX_FMT_NV12;
        mFrame->width = width;
        mFrame->height = height;
        av_frame_get_buffer(mFrame, 0);
    }
    ~BenchNV12Encoder()
    {
        av_packet_free(&mPacket);
        av_frame_free(&mFrame);
        avcodec_free_context(&mContext);
    }
    // A copy would free the same context, frame and packet twice.
    BenchNV12Encoder(const BenchNV12Encoder&) = delete;
    BenchNV12Encoder& operator=(const BenchNV12Encoder&) = delete;

    void Encode(const uint8_t* picture, int64_t pts)
    {
        // The encoder may still hold a reference to the last picture's buffer; this call then
        // gives the frame a new one.
        av_frame_make_writable(mFrame);
        const auto width = static_cast<size_t>(mWidth);
        // Rows are copied singly because linesize may exceed the width through padding.
        for (int row = 0; row < mHeight; ++row)
            std::memcpy(mFrame->data[0] + row * mFrame->linesize[0], picture + row * width, width);
        // For 1920x1080 the chroma starts at byte 2073600 and has 540 rows.
        const uint8_t* chroma = picture + width * static_cast<size_t>(mHeight);
        for (int row = 0; row < mHeight / 2; ++row)
            std::memcpy(mFrame->data[1] + row * mFrame->linesize[1], chroma + row * width, width);
        mFrame->pts = pts;
        avcodec_send_frame(mContext, mFrame);
        // A picture may yield no packet yet, which simply ends the loop.
        while (avcodec_receive_packet(mContext, mPacket) == 0)
            av_packet_unref(mPacket);
    }

private:
    AVCodecContext* mContext;
    AVFrame* mFrame;
    AVPacket* mPacket;
    const int mWidth;
    const int mHeight;
};
