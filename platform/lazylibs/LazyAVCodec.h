#pragma once

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
}

// libavcodec's functions the codec stand-ins call, opened the first time a
// session asks for one: the program's main job encodes and decodes nothing,
// and the library with the codec libraries it brings costs 8 MB resident
// once mapped. Named as the library names them. Until the library is open
// the functions that make an object answer null, those that free one do
// nothing and the others answer AVERROR(ENOSYS).
namespace LazyAVCodec {

// Whether libavcodec is open with all of these functions (opening it).
bool Available();
// Why it is not, naming the library; empty while it is.
std::string Error();

const AVCodec* avcodec_find_decoder(AVCodecID id);
const AVCodec* avcodec_find_encoder_by_name(const char* name);
AVCodecContext* avcodec_alloc_context3(const AVCodec* codec);
void avcodec_free_context(AVCodecContext** context);
int avcodec_open2(AVCodecContext* context, const AVCodec* codec, AVDictionary** options);
int avcodec_send_packet(AVCodecContext* context, const AVPacket* packet);
int avcodec_receive_frame(AVCodecContext* context, AVFrame* frame);
int avcodec_send_frame(AVCodecContext* context, const AVFrame* frame);
int avcodec_receive_packet(AVCodecContext* context, AVPacket* packet);
void avcodec_flush_buffers(AVCodecContext* context);
AVPacket* av_packet_alloc();
void av_packet_free(AVPacket** packet);
void av_packet_unref(AVPacket* packet);
AVCodecParserContext* av_parser_init(int codecId);
int av_parser_parse2(AVCodecParserContext* parser, AVCodecContext* context, uint8_t** out, int* outSize,
                     const uint8_t* in, int inSize, int64_t pts, int64_t dts, int64_t pos);
void av_parser_close(AVCodecParserContext* parser);

} // namespace LazyAVCodec
