/*
 * Makes a synthetic video stream with libavcodec's encoder and measures libavcodec's decoder on
 * such streams. The decoder class splits the stream into packets in its constructor, so the timed
 * Decode calls only send packets and count pictures. Each Decode ends with a drain and a flush,
 * which lets the same object decode the stream again in the next iteration.
 */
#include "MpegVideoBenchStreams.h"

#include <random>
#include <string>

std::vector<uint8_t> EncodeMpegBenchStream(const MpegBenchEncoding& e)
{
    std::vector<uint8_t> out;
    const AVCodec* codec = avcodec_find_encoder(e.codec);
    if (!codec)
        return out;
    const int width = e.width, height = e.height;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = width;
    c->height = height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = {1, 25};
    c->framerate = {25, 1};
    c->gop_size = e.gopSize;
    c->max_b_frames = e.bFrames;
    // Widened before multiplying; the defaults give 720 x 576 x 12 = 4976640 bits per second.
    c->bit_rate = int64_t(width) * height * e.bitsPerPixel;
    c->thread_count = 1;
    if (avcodec_open2(c, codec, nullptr) < 0) {
        avcodec_free_context(&c);
        return out;
    }
    AVFrame* frame = av_frame_alloc();
    frame->format = c->pix_fmt;
    frame->width = width;
    frame->height = height;
    av_frame_get_buffer(frame, 0);
    AVPacket* packet = av_packet_alloc();
    // The fixed seed gives the same noise, and so the same input pictures, on every run.
    std::mt19937 random(2);
    std::vector<uint8_t> noise(size_t(width) * size_t(height));
    for (uint8_t& n : noise)
        n = uint8_t(random() % 48);
    auto drain = [&] {
        // One frame sent may yield no packet or several, because B frames are held back for
        // reordering; the loop stops when the encoder has none ready.
        while (avcodec_receive_packet(c, packet) == 0) {
            out.insert(out.end(), packet->data, packet->data + packet->size);
            av_packet_unref(packet);
        }
    };
    // One pass more than there are frames: the last sends a null frame, which makes the encoder
    // release the packets it still holds.
    for (int i = 0; i <= e.frames; ++i) {
        if (i < e.frames) {
            // The encoder may still refer to the previous picture's buffer, so it must be made
            // writable before the pixels change.
            av_frame_make_writable(frame);
            for (int plane = 0; plane < 3; ++plane) {
                const int w = plane ? width / 2 : width, h = plane ? height / 2 : height;
                const int divisor = plane ? e.chromaMotionDivisor : 1;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        // Luma moves 3 pixels across and 1 down per frame. With a divisor of 2,
                        // chroma at frame 4 has moved 6 and 2.
                        const int sx = x + i * 3 / divisor, sy = y + i / divisor;
                        // Chroma is a checkerboard of 8 x 8 squares at 108 and 148. Luma is a ramp
                        // up to 127 plus noise up to 47, so at most 174, and nothing wraps in the
                        // byte.
                        const int v = plane ? 128 + ((sx / 8 + sy / 8) % 2 ? 20 : -20)
                                            : ((sx * 2 + sy) & 255) / 2 +
                                                  noise[size_t(sy % height) * size_t(width) + size_t(sx % width)];
                        frame->data[plane][y * frame->linesize[plane] + x] = uint8_t(v);
                    }
            }
            frame->pts = i;
            avcodec_send_frame(c, frame);
        } else {
            avcodec_send_frame(c, nullptr);
        }
        drain();
    }
    if (e.sequenceEndCode) {
        const uint8_t end[4] = {0, 0, 1, 0xB7};
        out.insert(out.end(), end, end + 4);
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&c);
    return out;
}

CMpegBenchLibavcodec::CMpegBenchLibavcodec(AVCodecID id, const std::vector<uint8_t>& stream)
{
    const AVCodec* codec = avcodec_find_decoder(id);
    mContext = codec ? avcodec_alloc_context3(codec) : nullptr;
    mParser = av_parser_init(id);
    if (mContext)
        mContext->thread_count = 1;
    // An empty stream is reported with the same text as a missing decoder. The destructor still
    // runs after this early return and frees what was allocated.
    if (!codec || !mContext || !mParser || avcodec_open2(mContext, codec, nullptr) < 0 || stream.empty()) {
        mError = std::string("libavcodec has no ") + avcodec_get_name(id) + " decoder";
        return;
    }
    std::vector<uint8_t> padded(stream);
    // The parser may read past the end of its input, so zero padding follows the stream; it is not
    // counted in the sizes passed.
    padded.resize(stream.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    // The loop makes one last call with no bytes left, since the parser only gives out the final
    // picture once it is told that the input has ended.
    for (size_t at = 0; at <= stream.size();) {
        uint8_t* out = nullptr;
        int outSize = 0;
        const int used = av_parser_parse2(mParser, mContext, &out, &outSize, padded.data() + at,
                                          int(stream.size() - at), AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        if (outSize > 0) {
            // Copied because the parser's output pointer is not valid for long; each copy gets its
            // own padding.
            mPackets.emplace_back(out, out + outSize);
            mPackets.back().resize(size_t(outSize) + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        }
        if (at == stream.size())
            break;
        at += size_t(used);
    }
    mPacket = av_packet_alloc();
    mFrame = av_frame_alloc();
}

CMpegBenchLibavcodec::~CMpegBenchLibavcodec()
{
    av_frame_free(&mFrame);
    av_packet_free(&mPacket);
    if (mParser)
        av_parser_close(mParser);
    avcodec_free_context(&mContext);
}

int64_t CMpegBenchLibavcodec::Decode()
{
    int64_t pictures = 0;
    for (const auto& p : mPackets) {
        mPacket->data = const_cast<uint8_t*>(p.data());
        // The stored padding must be left out of the packet size, or it would be decoded as data.
        mPacket->size = int(p.size() - AV_INPUT_BUFFER_PADDING_SIZE);
        avcodec_send_packet(mContext, mPacket);
        while (avcodec_receive_frame(mContext, mFrame) == 0)
            ++pictures;
    }
    // The null packet starts draining, which brings out pictures held back for reordering.
    avcodec_send_packet(mContext, nullptr);
    while (avcodec_receive_frame(mContext, mFrame) == 0)
        ++pictures;
    // A drained decoder accepts no more packets until it is flushed; without this the next call
    // would count nothing.
    avcodec_flush_buffers(mContext);
    return pictures;
}

int64_t CMpegBenchLibavcodec::MacroblocksPerPicture() const
{
    // Rounds partial macroblocks up: 720 x 576 gives 45 x 36 = 1620, and a height of 1080 gives 68
    // rows.
    return int64_t((mContext->width + 15) / 16) * ((mContext->height + 15) / 16);
}

void DecodeMpegBenchStreamWithLibavcodec(benchmark::State& state, AVCodecID codec, const std::vector<uint8_t>& stream,
                                         bool perMacroblock)
{
    // Opening the decoder and splitting the stream happen here, before the timed loop.
    CMpegBenchLibavcodec decoder(codec, stream);
    if (!decoder.Error().empty()) {
        state.SkipWithError(decoder.Error().c_str());
        return;
    }
    int64_t pictures = 0;
    for (auto _ : state)
        pictures += decoder.Decode();
    state.SetItemsProcessed(perMacroblock ? pictures * decoder.MacroblocksPerPicture() : pictures);
}
