// The codec library units on the stand-in's libavcodec backend, beside the
// same libavcodec, libswscale and ADTS work done directly in this process:
// the 1080p59.94 fixture decoded by the H.264 decoder unit into BGRA
// pictures, and 48 kHz stereo 16-bit PCM encoded by the AAC encoder unit in
// 20 ms blocks. What the ratio shows is the units' own overhead (engine
// buffers, the library calls, the output-stream callbacks).

#include "BenchPeers.h"
#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVCompressedData.h"
#include "engine/codecs/KTAVAudioEncoderAacMainConcept.h"
#include "engine/codecs/KTAVVideoDecoderH264_MainConcept.h"
#include "engine/manager/KTAVManager.h"
#include "engine/queues/KTAVMediaBufferDelegate.h"
#include "platform/mainconcept/testing/MCTesting.h"
#include "tests/support/CTestMediaTools.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kRate = 48000;
constexpr int kBlock = 960; // 20 ms
constexpr int kBlocks = 250; // 5 s

// Counts deliveries and keeps no reference to the buffers, so the sink adds next to nothing to the
// measured time.
class CountingSink : public KTAVMediaBufferDelegate {
public:
    KTAVResult ReceiveMediaBuffer(const KTAVUnitPtr&, const KTAVMediaBufferPtr&) override
    {
        ++mCount;
        return KTAVResult::Ok;
    }
    std::string GetDelegateName() override { return "bench sink"; }
    int64_t mCount = 0;
};

// Both unit rows call this first, before they make a buffer or a unit. The pool is created only if
// it is missing, because the benchmark library calls each row's function more than once.
void Prepare()
{
    if (!KTAVManager::GetInstance()->GetMemoryPoolRAM())
        KTAVManager::GetInstance()->CreateMemoryPoolRAM();
    MCTesting::Reset();
    av_log_set_level(AV_LOG_ERROR);
}

const Bytes& Stream()
{
    static const Bytes stream =
        CTestMediaTools::ReadFile(CTestMediaTools::FixturePath("h264_1080p5994_high.264"));
    return stream;
}

std::vector<int16_t> Tone()
{
    // Interleaved stereo: 960 * 250 * 2 = 480000 samples, with the same value in both channels.
    // The peak of 16000 is about half the 16-bit range, so the cast cannot overflow.
    std::vector<int16_t> samples(static_cast<size_t>(kBlock) * kBlocks * 2);
    for (size_t i = 0; i < samples.size() / 2; ++i) {
        const auto value = static_cast<int16_t>(16000.0 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / kRate));
        samples[2 * i] = value;
        samples[2 * i + 1] = value;
    }
    return samples;
}

// The fixture in 64 KiB runs through one running unit, then a flush that
// delivers the held pictures; items are pictures.
void BM_MainConceptH264DecoderUnit(benchmark::State& state)
{
    Prepare();
    const Bytes& stream = Stream();
    auto decoder = std::make_shared<KTAVVideoDecoderH264_MainConcept>(KTAVFilterCreationDescriptor{13, false});
    auto sink = std::make_shared<CountingSink>();
    // Initialise, connect the sink, then start running; the chain stops at the first step that
    // fails. The sink is in place before any picture can come out.
    if (!decoder->InitFilter(KTAVPinQueueModeThreaded, KTAVPinQueueModePassthrough).Succeeded() ||
        !decoder->ConnectOutputPin(0, sink).Succeeded() || !decoder->SetUnitState(KTAVUnitStateRunning).Succeeded()) {
        state.SkipWithError("the decoder did not start");
        return;
    }
    for (auto _ : state) {
        // The cuts ignore NAL and picture borders, so the unit has to find the pictures itself.
        // The last run is the remainder: 150000 bytes would go in as 65536, 65536 and 18928.
        for (size_t at = 0; at < stream.size(); at += 65536) {
            const size_t length = std::min<size_t>(65536, stream.size() - at);
            auto buffer = KTAVCompressedData::GetDataBuffer("bench", static_cast<uint32_t>(length), stream.data() + at);
            // The byte offset serves as a timestamp that rises within a pass; it is not a
            // presentation time, and it starts again at 0 with each pass.
            buffer->SetTimestamp(KTAVTimestamp(static_cast<int64_t>(at)));
            buffer->SetKeyFrame(at == 0);
            decoder->InputMediaBufferReceived(nullptr, 0, buffer);
        }
        // The drain also leaves the stream ready for the next pass.
        decoder->Flush(true);
    }
    // Read after the last flush, so the held pictures are included. The sink is made anew for each
    // call of this function, so the total covers exactly this run's iterations.
    state.SetItemsProcessed(sink->mCount);
    decoder->Deinit();
}
// Wall time is used because the unit is set up with a threaded queue, and the CPU time of the
// benchmark thread would miss work done on other threads. Both settings become part of the row
// name that the pair at the end refers to.
BENCHMARK(BM_MainConceptH264DecoderUnit)->MinTime(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same: parser, one-thread decoder, bicubic libswscale into a BGRA
// picture allocated per frame.
void BM_LibavcodecH264DecodeToBGRA(benchmark::State& state)
{
    av_log_set_level(AV_LOG_ERROR);
    const Bytes& stream = Stream();
    int64_t pictures = 0;
    // Everything is opened and freed within each pass: once drained, a libavcodec decoder takes no
    // more packets unless it is flushed. The unit row keeps one decoder for all its passes.
    for (auto _ : state) {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        AVCodecParserContext* parser = av_parser_init(AV_CODEC_ID_H264);
        AVCodecContext* context = avcodec_alloc_context3(codec);
        // Must be set before avcodec_open2, which reads it; one thread keeps the decoding on the
        // calling thread.
        context->thread_count = 1;
        avcodec_open2(context, codec, nullptr);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        SwsContext* scaler = nullptr;
        // One packet may yield no picture or several, because pictures are reordered, so this
        // loops until the decoder reports that it needs more input or has ended.
        auto receive = [&] {
            while (avcodec_receive_frame(context, frame) == 0) {
                // Returns the same scaler while size and format stay the same and replaces it when
                // they change, so the setup is normally paid once a pass. The size is kept; only
                // the pixel format is converted.
                scaler = sws_getCachedContext(scaler, frame->width, frame->height,
                                              static_cast<AVPixelFormat>(frame->format), frame->width, frame->height,
                                              AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
                // A fresh picture each time, not cleared, as the unit's.
                std::unique_ptr<uint8_t[]> picture(new uint8_t[static_cast<size_t>(frame->width) * frame->height * 4]);
                uint8_t* planes[4] = {picture.get(), nullptr, nullptr, nullptr};
                // Four bytes a pixel without row padding: a width of 1920 gives a stride of 7680
                // bytes, and 1080 rows take 8294400 bytes.
                int strides[4] = {frame->width * 4, 0, 0, 0};
                sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
                benchmark::DoNotOptimize(picture.get());
                ++pictures;
            }
        };
        for (size_t at = 0; at < stream.size(); at += 65536) {
            const uint8_t* data = stream.data() + at;
            int left = static_cast<int>(std::min<size_t>(65536, stream.size() - at));
            while (left > 0) {
                uint8_t* out = nullptr;
                int outSize = 0;
                // Returns the bytes it consumed, while outSize stays 0 until a whole frame is
                // collected. A 64 KiB run can hold several frames or only part of one.
                const int used = av_parser_parse2(parser, context, &out, &outSize, data, left, AV_NOPTS_VALUE,
                                                  AV_NOPTS_VALUE, 0);
                data += used;
                left -= used;
                if (outSize > 0) {
                    // The packet borrows the parser's memory, which is good only until the next
                    // parser call, so it is sent at once and needs no unref.
                    packet->data = out;
                    packet->size = outSize;
                    avcodec_send_packet(context, packet);
                    receive();
                }
            }
        }
        uint8_t* out = nullptr;
        int outSize = 0;
        // Empty input flushes the parser. It holds the last frame back, since a frame's end is
        // normally known only when the next one begins.
        av_parser_parse2(parser, context, &out, &outSize, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        if (outSize > 0) {
            packet->data = out;
            packet->size = outSize;
            avcodec_send_packet(context, packet);
        }
        // A null packet starts the drain, which releases the pictures still held for reordering;
        // the receive that follows collects them.
        avcodec_send_packet(context, nullptr);
        receive();
        // Accepts null, which is what scaler still is if no picture was decoded.
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&context);
        av_parser_close(parser);
    }
    state.SetItemsProcessed(pictures);
}
BENCHMARK(BM_LibavcodecH264DecodeToBGRA)->MinTime(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// Five seconds of a stereo tone in 20 ms blocks through the encoder unit;
// items are 20 ms blocks.
void BM_MainConceptAacEncoderUnit(benchmark::State& state)
{
    Prepare();
    const std::vector<int16_t> tone = Tone();
    const KTAVAudioFormat format(kRate, 2, KTAVAudioSampleTypeInt16, 0);
    std::vector<std::shared_ptr<KTAVAudioBuffer>> blocks;
    for (int i = 0; i < kBlocks; ++i) {
        // A sample pair takes 4 bytes (two channels of 16 bits), so a block is 3840 bytes. The
        // source offset counts single samples: block 1 starts at sample 1920. All blocks are made
        // before the loop, so building them is not timed.
        auto block = KTAVAudioBuffer::GetAudioBuffer("bench", kBlock * 4, format, tone.data() + i * kBlock * 2,
                                                     kBlock * 4);
        // Times are in microseconds: 20000 for each 20 ms block, so the last of the 250 blocks
        // starts at 4980000.
        block->SetTimestamp(KTAVTimestamp(i * 20000));
        block->SetDuration(KTAVDuration(20000));
        blocks.push_back(block);
    }
    for (auto _ : state) {
        // A new encoder for each pass, so its setup and Deinit are part of the time, as opening
        // and freeing the context are in the libavcodec row.
        auto encoder = std::make_shared<KTAVAudioEncoderAacMainConcept>(KTAVFilterCreationDescriptor{7, false});
        auto sink = std::make_shared<CountingSink>();
        if (!encoder->Init().Succeeded() || !encoder->ConnectOutputPin(0, sink).Succeeded() ||
            !encoder->SetUnitState(KTAVUnitStateRunning).Succeeded()) {
            state.SkipWithError("the encoder did not start");
            return;
        }
        for (const auto& block : blocks)
            encoder->InputMediaBufferReceived(nullptr, 0, block);
        encoder->Deinit();
        benchmark::DoNotOptimize(sink->mCount);
    }
    state.SetItemsProcessed(state.iterations() * kBlocks);
}
BENCHMARK(BM_MainConceptAacEncoderUnit)->MinTime(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same: native aac encoder at the unit's default 320 kbit/s, 16-bit to
// planar float per frame, and a 7-byte ADTS header copied in front of each
// packet.
void BM_LibavcodecAacEncode(benchmark::State& state)
{
    av_log_set_level(AV_LOG_ERROR);
    const std::vector<int16_t> tone = Tone();
    for (auto _ : state) {
        // Chosen by name, so that the native encoder is used even where the library was built with
        // another AAC encoder.
        const AVCodec* codec = avcodec_find_encoder_by_name("aac");
        AVCodecContext* context = avcodec_alloc_context3(codec);
        context->sample_fmt = AV_SAMPLE_FMT_FLTP;
        context->sample_rate = kRate;
        av_channel_layout_default(&context->ch_layout, 2);
        context->bit_rate = 320000;
        context->time_base = AVRational{1, kRate};
        avcodec_open2(context, codec, nullptr);
        AVFrame* frame = av_frame_alloc();
        frame->format = AV_SAMPLE_FMT_FLTP;
        // An AAC frame takes 1024 samples per channel. Format, sample count and channel layout
        // must all be set before av_frame_get_buffer, which sizes the planes from them.
        frame->nb_samples = 1024;
        frame->sample_rate = kRate;
        av_channel_layout_copy(&frame->ch_layout, &context->ch_layout);
        av_frame_get_buffer(frame, 0);
        AVPacket* packet = av_packet_alloc();
        int64_t frames = 0;
        auto receive = [&] {
            while (avcodec_receive_packet(context, packet) == 0) {
                // The first 7 bytes keep the fill value and the packet is copied in behind them;
                // the point is the cost of allocating and copying a framed packet.
                std::vector<uint8_t> adts(static_cast<size_t>(packet->size) + 7, 0xFF);
                std::memcpy(adts.data() + 7, packet->data, static_cast<size_t>(packet->size));
                benchmark::DoNotOptimize(adts.data());
                av_packet_unref(packet);
            }
        };
        const size_t total = tone.size() / 2;
        // Only full frames are sent: 240000 samples per channel make 234 frames, and the last 384
        // samples are left out.
        for (size_t at = 0; at + 1024 <= total; at += 1024) {
            // The encoder may still hold a reference to the samples sent before; this gives the
            // frame its own copy in that case, so that filling it does not change queued audio.
            av_frame_make_writable(frame);
            for (int channel = 0; channel < 2; ++channel) {
                auto* plane = reinterpret_cast<float*>(frame->data[channel]);
                // Splits the interleaved samples into one plane per channel and scales them into
                // the range -1 to 1: a sample of 16000 becomes 0.48828125.
                for (int i = 0; i < 1024; ++i)
                    plane[i] = static_cast<float>(tone[(at + static_cast<size_t>(i)) * 2 + channel]) / 32768.0f;
            }
            // With a time base of 1/48000 the timestamp counts samples, so frames start at 0,
            // 1024, 2048 and so on.
            frame->pts = frames++ * 1024;
            avcodec_send_frame(context, frame);
            receive();
        }
        // A null frame ends the input, so the encoder gives out the packets it has delayed.
        avcodec_send_frame(context, nullptr);
        receive();
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&context);
    }
    // Counted in 20 ms blocks although the encoder is fed 1024-sample frames, so that the rate has
    // the same unit as the encoder unit's row.
    state.SetItemsProcessed(state.iterations() * kBlocks);
}
BENCHMARK(BM_LibavcodecAacEncode)->MinTime(4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// The names carry the suffixes that MinTime(4) and UseRealTime() add to the rows; changing either
// setting above means changing these strings too.
PONTARO_BENCH_PEER("MainConcept H.264 decoder unit, 1080p59.94 to BGRA, vs libavcodec h264 + swscale directly",
                   "BM_MainConceptH264DecoderUnit/min_time:4.000/real_time",
                   "BM_LibavcodecH264DecodeToBGRA/min_time:4.000/real_time");
PONTARO_BENCH_PEER("MainConcept AAC encoder unit, 48 kHz stereo, vs libavcodec aac directly",
                   "BM_MainConceptAacEncoderUnit/min_time:4.000/real_time",
                   "BM_LibavcodecAacEncode/min_time:4.000/real_time");
