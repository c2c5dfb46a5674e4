/*
 * Forwards calls to libavcodec through a table of function pointers that is filled on first use.
 * Whichever wrapper runs first triggers Available, which has Loaded open the library and look up
 * the functions; later calls reuse the same table. The table is either complete or entirely null,
 * so testing one pointer answers for them all. A failed load is remembered for the rest of the
 * process and not tried again.
 */
#include "platform/lazylibs/LazyAVCodec.h"

#include "platform/lazylibs/LazyLibrary.h"

extern "C" {
#include <libavutil/error.h>
}

namespace {

// The types come from the library's own header through decltype, which does not evaluate its
// operand, so naming a function here creates no link-time dependency on it. The leading :: picks
// the library's declaration, not the wrapper of the same name below.
struct Functions {
    decltype(&::avcodec_find_decoder) findDecoder = nullptr;
    decltype(&::avcodec_find_encoder_by_name) findEncoderByName = nullptr;
    decltype(&::avcodec_alloc_context3) allocContext = nullptr;
    decltype(&::avcodec_free_context) freeContext = nullptr;
    decltype(&::avcodec_open2) open = nullptr;
    decltype(&::avcodec_send_packet) sendPacket = nullptr;
    decltype(&::avcodec_receive_frame) receiveFrame = nullptr;
    decltype(&::avcodec_send_frame) sendFrame = nullptr;
    decltype(&::avcodec_receive_packet) receivePacket = nullptr;
    decltype(&::avcodec_flush_buffers) flushBuffers = nullptr;
    decltype(&::av_packet_alloc) packetAlloc = nullptr;
    decltype(&::av_packet_free) packetFree = nullptr;
    decltype(&::av_packet_unref) packetUnref = nullptr;
    decltype(&::av_parser_init) parserInit = nullptr;
    decltype(&::av_parser_parse2) parserParse = nullptr;
    decltype(&::av_parser_close) parserClose = nullptr;
};

LazyLibrary& Library()
{
    // A function-local static is built on first use and only once, even when several threads
    // arrive together. Loaded and Error must share this one object, since it holds the reason for
    // a failure.
    static LazyLibrary library(PONTARO_LIBAVCODEC_FILE);
    return library;
}

// All of them or none: a library that lacks one is not used at all.
const Functions& Loaded()
{
    // The lambda runs once, under the same guarantee for local statics; other threads wait until
    // the table is ready.
    static const Functions functions = [] {
        LazyLibrary& library = Library();
        Functions all;
        // The chain stops at the first name that is not found, so Library().Error() names that
        // one. If av_parser_init were missing, the two names after it would not be looked up.
        const bool complete = library.Resolve(all.findDecoder, "avcodec_find_decoder") &&
                              library.Resolve(all.findEncoderByName, "avcodec_find_encoder_by_name") &&
                              library.Resolve(all.allocContext, "avcodec_alloc_context3") &&
                              library.Resolve(all.freeContext, "avcodec_free_context") &&
                              library.Resolve(all.open, "avcodec_open2") &&
                              library.Resolve(all.sendPacket, "avcodec_send_packet") &&
                              library.Resolve(all.receiveFrame, "avcodec_receive_frame") &&
                              library.Resolve(all.sendFrame, "avcodec_send_frame") &&
                              library.Resolve(all.receivePacket, "avcodec_receive_packet") &&
                              library.Resolve(all.flushBuffers, "avcodec_flush_buffers") &&
                              library.Resolve(all.packetAlloc, "av_packet_alloc") &&
                              library.Resolve(all.packetFree, "av_packet_free") &&
                              library.Resolve(all.packetUnref, "av_packet_unref") &&
                              library.Resolve(all.parserInit, "av_parser_init") &&
                              library.Resolve(all.parserParse, "av_parser_parse2") &&
                              library.Resolve(all.parserClose, "av_parser_close");
        // Pointers already found are dropped when a later one is missing. Returning them would
        // make Available answer true for a table with holes in it.
        return complete ? all : Functions{};
    }();
    return functions;
}

// AVERROR makes the code negative, so callers that test for a result below 0 see a failure. It
// also differs from AVERROR(EAGAIN), so it cannot be taken for a request for more input.
constexpr int kNotOpen = AVERROR(ENOSYS);

} // namespace

namespace LazyAVCodec {

bool Available()
{
    // Any member would serve for the test, as the table is all or nothing.
    return Loaded().findDecoder != nullptr;
}

std::string Error()
{
    // Available has to run first: before the load has been tried, the library has no error to
    // report and the answer would be empty.
    return Available() ? std::string() : Library().Error();
}

const AVCodec* avcodec_find_decoder(AVCodecID id)
{
    // Null here also means that the library is open but has no such decoder; Error() tells the two
    // apart.
    return Available() ? Loaded().findDecoder(id) : nullptr;
}

const AVCodec* avcodec_find_encoder_by_name(const char* name)
{
    return Available() ? Loaded().findEncoderByName(name) : nullptr;
}

AVCodecContext* avcodec_alloc_context3(const AVCodec* codec)
{
    return Available() ? Loaded().allocContext(codec) : nullptr;
}

void avcodec_free_context(AVCodecContext** context)
{
    // Nothing can need freeing while the library is closed, since avcodec_alloc_context3 then
    // answered null. The caller's pointer is left untouched in that case.
    if (Available())
        Loaded().freeContext(context);
}

int avcodec_open2(AVCodecContext* context, const AVCodec* codec, AVDictionary** options)
{
    return Available() ? Loaded().open(context, codec, options) : kNotOpen;
}

int avcodec_send_packet(AVCodecContext* context, const AVPacket* packet)
{
    return Available() ? Loaded().sendPacket(context, packet) : kNotOpen;
}

int avcodec_receive_frame(AVCodecContext* context, AVFrame* frame)
{
    // A loop that receives until the result is nonzero also ends when the library is not open.
    return Available() ? Loaded().receiveFrame(context, frame) : kNotOpen;
}

int avcodec_send_frame(AVCodecContext* context, const AVFrame* frame)
{
    return Available() ? Loaded().sendFrame(context, frame) : kNotOpen;
}

int avcodec_receive_packet(AVCodecContext* context, AVPacket* packet)
{
    return Available() ? Loaded().receivePacket(context, packet) : kNotOpen;
}

void avcodec_flush_buffers(AVCodecContext* context)
{
    if (Available())
        Loaded().flushBuffers(context);
}

AVPacket* av_packet_alloc()
{
    return Available() ? Loaded().packetAlloc() : nullptr;
}

void av_packet_free(AVPacket** packet)
{
    // As with contexts, a closed library has made no packet to free.
    if (Available())
        Loaded().packetFree(packet);
}

void av_packet_unref(AVPacket* packet)
{
    if (Available())
        Loaded().packetUnref(packet);
}

AVCodecParserContext* av_parser_init(int codecId)
{
    return Available() ? Loaded().parserInit(codecId) : nullptr;
}

int av_parser_parse2(AVCodecParserContext* parser, AVCodecContext* context, uint8_t** out, int* outSize,
                     const uint8_t* in, int inSize, int64_t pts, int64_t dts, int64_t pos)
{
    // When the library is not open, out and outSize are not written, so a caller must set them
    // beforehand if it reads them afterwards.
    return Available() ? Loaded().parserParse(parser, context, out, outSize, in, inSize, pts, dts, pos) : kNotOpen;
}

void av_parser_close(AVCodecParserContext* parser)
{
    if (Available())
        Loaded().parserClose(parser);
}

} // namespace LazyAVCodec
