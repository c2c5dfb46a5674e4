// The VideoToolbox encoder and decoder units on the stand-in's libavcodec
// backend at 1080p60, beside the same libavcodec calls made directly in this
// process: libx264 (preset "ultrafast", tune "zerolatency", no B frames)
// fed NV12 testsrc2 pictures, and the native h264 decoder with libswscale
// into NV12 on the 1080p59.94 fixture. What the ratio shows is the units'
// own overhead (pool copies, sample and access-unit assembly, handler
// thread, engine buffers). Reported: frames per second and their ratio.

#include "BenchNV12Encoder.h"
#include "BenchPeers.h"
#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVCompressedData.h"
#include "engine/buffers/KTAVGPUMetal.h"
#include "engine/buffers/KTAVMediaBufferWriteLock.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/codecs/KTAVVideoDecoderVideoToolbox.h"
#include "engine/codecs/KTAVVideoEncoderVideoToolbox.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/manager/KTAVManager.h"
#include "engine/processing/KTAVVideoScaler.h"
#include "engine/processing/KTAVVideoScalerStrategyFactory.h"
#include "engine/queues/KTAVMediaBufferDelegate.h"
#include "engine/units/KTAVUnitTypeRegistry.h"
#include "platform/videotoolbox/testing/VideoToolboxTesting.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/KTAVSoftwareGPUEnvironment.h"
#include "tests/support/KTAVTestPipeline.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Both encoder benchmarks cycle through the same kPictures raw pictures, and both decoder
// benchmarks take the same access units, so each pair differs in the path through the engine and
// not in its input. The picture size is repeated as text in the ffmpeg command of TestPictures and
// has to be changed there too.
constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int kPictures = 16;

std::vector<Bytes> TestPictures()
{
    // NV12 holds a full plane of luma and half as many bytes of interleaved chroma, which makes
    // 3110400 bytes per picture.
    const size_t size = static_cast<size_t>(kWidth) * kHeight * 3 / 2;
    const std::string command = "ffmpeg -v error -f lavfi -i testsrc2=size=1920x1080:rate=60 -frames:v " +
                                std::to_string(kPictures) + " -pix_fmt nv12 -f rawvideo -";
    std::vector<Bytes> pictures;
    FILE* pipe = popen(command.c_str(), "r");
    // A missing ffmpeg does not show up here, because popen starts a shell. It shows as a pipe
    // without data and so as an empty result, which is why callers compare the number of pictures
    // with kPictures.
    if (pipe == nullptr)
        return pictures;
    Bytes bytes(size);
    // A picture cut short ends the loop and is dropped, so the result holds complete pictures.
    while (std::fread(bytes.data(), 1, size, pipe) == size)
        pictures.push_back(bytes);
    pclose(pipe);
    return pictures;
}

// The fixture's access units, each with four-byte start codes.
std::vector<Bytes> FixtureAccessUnits()
{
    // Collects NAL units in current and closes it when a NAL arrives that begins a new picture.
    std::vector<Bytes> units;
    Bytes current;
    bool sliceSeen = false;
    for (const Bytes& nal :
         CTestMediaTools::SplitAnnexB(CTestMediaTools::ReadFile(CTestMediaTools::FixturePath("h264_1080p5994_high.264")))) {
        // In H.264 the low five bits of the first byte are the NAL type: 1 and 5 are slices, 7 is
        // a sequence parameter set and 9 an access unit delimiter.
        const int type = nal[0] & 0x1F;
        const bool slice = type == 1 || type == 5;
        // A slice header begins with the number of its first macroblock, and zero is coded as a
        // single 1 bit, so a set top bit marks the first slice of a picture. sliceSeen keeps
        // headers with the slice they precede: in 9, 7, 8, 5, 9, 1 the cut falls before the second
        // 9, not before the 7 or the 5.
        if (((slice && (nal[1] & 0x80) != 0) || type == 7 || type == 9) && sliceSeen) {
            units.push_back(current);
            current.clear();
            sliceSeen = false;
        }
        // The decoder benchmark relies on this length when it reads the first NAL header at
        // unit[4].
        current.insert(current.end(), {0, 0, 0, 1});
        current.insert(current.end(), nal.begin(), nal.end());
        sliceSeen = sliceSeen || slice;
    }
    // No later NAL closes the last access unit, so it is added here. An empty fixture gives an
    // empty list, which the benchmarks report as an error.
    if (!current.empty())
        units.push_back(current);
    return units;
}

// Counts deliveries; lets a waiter wait for a count.
class CountingSink : public KTAVMediaBufferDelegate {
public:
    KTAVResult ReceiveMediaBuffer(const KTAVUnitPtr&, const KTAVMediaBufferPtr&) override
    {
        // Deliveries can come from another thread than the one that waits, so the count changes
        // under the mutex. The buffer is not kept, which leaves the sink out of its lifetime.
        std::lock_guard<std::mutex> lock(mMutex);
        ++mCount;
        mChanged.notify_all();
        return KTAVResult::Ok;
    }
    std::string GetDelegateName() override { return "bench sink"; }
    void WaitFor(int64_t count)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        // Testing the count inside the wait makes a delivery that came before the call count as
        // well. The wait has no time limit, and the count is a running total that is not reset
        // between iterations.
        mChanged.wait(lock, [&] { return mCount >= count; });
    }
    int64_t Count()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mCount;
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    int64_t mCount = 0;
};

void BM_VideoToolboxEncoderUnit(benchmark::State& state)
{
    VTTestingReset();
    // The memory pool and the scaler have to be in place before the first buffer is requested and
    // the encoder starts.
    KTAVManager::GetInstance()->CreateMemoryPoolRAM();
    KTAVUnitTypeRegistry::GetInstance().RegisterFilter<KTAVVideoScaler>(2);
    KTAVVideoScalerStrategyFactory::Install();
    const auto pictures = TestPictures();
    if (pictures.size() != kPictures) {
        state.SkipWithError("ffmpeg made no pictures");
        return;
    }
    // The pictures are copied into engine buffers before timing starts, so the loop does not pay
    // for filling them.
    std::vector<std::shared_ptr<KTAVVideoBuffer>> frames;
    for (const auto& bytes : pictures) {
        KTAVVideoFormat format(KTAVVideoFormat::MakeSize(kWidth, kHeight), KTAVMakeFourCC("NV12"), 0, 60.0);
        auto frame = KTAVVideoBuffer::GetVideoBuffer_RAM("bench", format, 0, false);
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVResult result = KTAVResult::Ok;
        {
            // The inner block ends the write lock before the frame is stamped and handed on. The
            // copy is one piece, which requires the buffer's rows to be packed as in the raw
            // picture.
            KTAVMediaBufferWriteLock lock(frame, &ram, &result);
            if (result.Succeeded())
                std::memcpy(ram->GetData(), bytes.data(), bytes.size());
        }
        frame->SetDuration(KTAVDuration(16667));
        frames.push_back(frame);
    }
    auto encoder = std::make_shared<KTAVVideoEncoderVideoToolbox>(KTAVFilterCreationDescriptor{5, false});
    KTAVVideoEncoderConfiguration configuration;
    configuration.mWidth = kWidth;
    configuration.mHeight = kHeight;
    encoder->SetJsonProperty(kKTAVPropVideoEncoderConfiguration, configuration.ToJSON());
    auto sink = std::make_shared<CountingSink>();
    // The order matters and || keeps it: initialize, connect the sink, then run. A failed step
    // skips those after it.
    if (!encoder->Init().Succeeded() || !encoder->ConnectOutputPin(0, sink).Succeeded() ||
        !encoder->SetUnitState(KTAVUnitStateRunning).Succeeded()) {
        state.SkipWithError("the encoder did not start");
        return;
    }
    int64_t index = 0;
    for (auto _ : state) {
        const auto& frame = frames[static_cast<size_t>(index % kPictures)];
        // The timestamp grows with index while the 16 buffers repeat, so time keeps rising
        // although the pictures recur. The step of 16667 is a sixtieth of a second in
        // microseconds.
        frame->SetTimestamp(KTAVTimestamp(index * 16667));
        benchmark::DoNotOptimize(encoder->EncodeFrame(frame));
        // Waiting for as many deliveries as frames sent keeps one frame in flight. A buffer is
        // therefore stamped again only after its earlier output has arrived, and each iteration is
        // a full round trip like the direct version's send and receive. It requires an encoder
        // that returns a picture for each input without waiting for later ones.
        sink->WaitFor(++index);
    }
    state.SetItemsProcessed(state.iterations());
    encoder->Deinit();
}
// Real time is used because work done on other threads would be missing from the benchmark
// thread's CPU time.
BENCHMARK(BM_VideoToolboxEncoderUnit)->MinWarmUpTime(2)->MinTime(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The backend's own calls: libx264 with the session's options, the frame
// copied row by row, send, receive.
void BM_LibavcodecX264Direct(benchmark::State& state)
{
    const auto pictures = TestPictures();
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (codec == nullptr || pictures.size() != kPictures) {
        state.SkipWithError("no libx264 in libavcodec, or no pictures");
        return;
    }
    av_log_set_level(AV_LOG_ERROR);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->width = kWidth;
    context->height = kHeight;
    context->pix_fmt = AV_PIX_FMT_NV12;
    // Microseconds, so index * 16667 means the same here as in the encoder unit's benchmark.
    context->time_base = AVRational{1, 1000000};
    context->framerate = AVRational{60, 1};
    context->gop_size = 15;
    context->max_b_frames = 0;
    // A rate buffer as large as the maximum rate per second holds one second of the stream.
    context->bit_rate = 20000000;
    context->rc_max_rate = 20000000;
    context->rc_buffer_size = 20000000;
    // These options belong to libx264 itself and are read when the codec opens, so they have to be
    // set before avcodec_open2.
    av_opt_set(context->priv_data, "preset", "ultrafast", 0);
    av_opt_set(context->priv_data, "tune", "zerolatency", 0);
    av_opt_set(context->priv_data, "profile", "high", 0);
    if (avcodec_open2(context, codec, nullptr) < 0) {
        state.SkipWithError("libx264 did not open");
        avcodec_free_context(&context);
        return;
    }
    BenchNV12Encoder encoder(context, kWidth, kHeight);
    int64_t index = 0;
    for (auto _ : state) {
        const auto& bytes = pictures[static_cast<size_t>(index % kPictures)];
        encoder.Encode(bytes.data(), index * 16667);
        ++index;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LibavcodecX264Direct)->MinWarmUpTime(2)->MinTime(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The decoder unit on the software GPU: every access unit of the fixture,
// then a flush that delivers the held pictures; items are pictures.
void BM_VideoToolboxDecoderUnit(benchmark::State& state)
{
    VTTestingReset();
    // Declared before the pipeline and the decoder so that it is destroyed after them, since both
    // work with its GPU.
    KTAVSoftwareGPUEnvironment environment;
    auto pipeline = std::make_shared<KTAVTestPipeline>();
    pipeline->SetGPU(environment.GetGPU(0));
    auto decoder = std::make_shared<KTAVVideoDecoderVideoToolbox>(KTAVFilterCreationDescriptor{20, false});
    decoder->SetOwner(pipeline->GetSelfUnit());
    auto sink = std::make_shared<CountingSink>();
    const auto units = FixtureAccessUnits();
    if (units.empty() || !decoder->Init().Succeeded() || !decoder->ConnectOutputPin(0, sink).Succeeded() ||
        !decoder->SetUnitState(KTAVUnitStateRunning).Succeeded()) {
        state.SkipWithError("the decoder did not start");
        return;
    }
    // The time runs on across iterations, so a repeated pass over the fixture does not send
    // timestamps backwards. The step of 16683 microseconds is one picture at 59.94 per second.
    int64_t time = 0;
    int64_t pictures = 0;
    for (auto _ : state) {
        for (const Bytes& unit : units) {
            auto buffer = KTAVCompressedData::GetDataBuffer("bench", static_cast<uint32_t>(unit.size()), unit.data());
            buffer->SetMediaFormat(std::make_shared<KTAVVideoFormat>(KTAVVideoFormat::MakeSize(kWidth, kHeight),
                                                                     KTAVMakeFourCC("H264"), 0, 59.94));
            buffer->SetTimestamp(KTAVTimestamp(time));
            buffer->SetDuration(KTAVDuration(16683));
            // A unit counts as a key frame when its first NAL, right after the four-byte start
            // code, is a sequence parameter set. A unit that begins with another type is not
            // marked.
            buffer->SetKeyFrame((unit[4] & 0x1F) == 7);
            buffer->SetCodecConfig(0, nullptr, 0);
            time += 16683;
            decoder->InputMediaBufferReceived(nullptr, 0, buffer);
        }
        // Pictures held back for reordering come out with the flush, so the count is taken after
        // it. Count is already the total over all passes, hence the assignment instead of an
        // addition.
        decoder->Flush(true);
        pictures = sink->Count();
    }
    state.SetItemsProcessed(pictures);
    decoder->Deinit();
}
BENCHMARK(BM_VideoToolboxDecoderUnit)->MinWarmUpTime(2)->MinTime(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The backend's own calls: the native h264 decoder, each access unit sent,
// every ready frame converted into an NV12 picture by libswscale, then a
// drain and a flush.
void BM_LibavcodecH264DecodeDirect(benchmark::State& state)
{
    const auto units = FixtureAccessUnits();
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (codec == nullptr || units.empty()) {
        state.SkipWithError("no h264 decoder, or no fixture");
        return;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    // Slice threads work within one picture. Frame threads would hold back additional pictures and
    // change what is being compared.
    context->thread_type = FF_THREAD_SLICE;
    context->pkt_timebase = AVRational{1, 1000000};
    avcodec_open2(context, codec, nullptr);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    SwsContext* scaler = nullptr;
    // Rounds the row length up to a multiple of 64; 1920 is one already, so it stays 1920.
    const int stride = (kWidth + 63) / 64 * 64;
    Bytes picture(static_cast<size_t>(stride) * kHeight * 3 / 2);
    int64_t pictures = 0;
    const auto drain = [&] {
        // Ends on any nonzero result, which covers both "needs more input" and "end of stream", so
        // the same lambda serves after each packet and at the end of a pass.
        while (avcodec_receive_frame(context, frame) == 0) {
            // The first call creates the context and later ones reuse it while size and format
            // stay the same. Input and output sizes are equal, so the work is a change of pixel
            // layout.
            scaler = sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                          frame->width, frame->height, AV_PIX_FMT_NV12, SWS_BICUBIC, nullptr, nullptr,
                                          nullptr);
            // Chroma starts right after the luma rows, at byte 2073600. The buffer is sized by
            // kWidth and kHeight, so decoded pictures must not be larger than that.
            uint8_t* planes[4] = {picture.data(), picture.data() + static_cast<size_t>(stride) * kHeight};
            int strides[4] = {stride, stride};
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
            ++pictures;
            av_frame_unref(frame);
        }
    };
    int64_t time = 0;
    for (auto _ : state) {
        for (const Bytes& unit : units) {
            // The packet borrows the unit's bytes without a reference-counted buffer, so
            // libavcodec makes its own copy when it is sent. Draining after each send leaves the
            // decoder ready to accept the next packet.
            packet->data = const_cast<uint8_t*>(unit.data());
            packet->size = static_cast<int>(unit.size());
            packet->pts = packet->dts = time;
            time += 16683;
            avcodec_send_packet(context, packet);
            drain();
        }
        packet->data = nullptr;
        packet->size = 0;
        // A null packet tells the decoder that the stream has ended, which releases the pictures
        // it still holds. After that it refuses input until avcodec_flush_buffers resets it, so
        // the next pass depends on that call.
        avcodec_send_packet(context, nullptr);
        drain();
        avcodec_flush_buffers(context);
    }
    state.SetItemsProcessed(pictures);
    sws_freeContext(scaler);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
}
BENCHMARK(BM_LibavcodecH264DecodeDirect)->MinWarmUpTime(2)->MinTime(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// Google Benchmark appends the time settings to a benchmark's name, and the pairs below look
// results up by full name. A change to MinTime, MinWarmUpTime or UseRealTime above has to be
// repeated in this suffix.
#define VT_BENCH_RUN_SUFFIX "/min_time:4.000/min_warmup_time:2.000/real_time"
PONTARO_BENCH_PEER("VideoToolbox encoder unit, 1080p60 NV12, vs libavcodec libx264 directly",
                   "BM_VideoToolboxEncoderUnit" VT_BENCH_RUN_SUFFIX, "BM_LibavcodecX264Direct" VT_BENCH_RUN_SUFFIX);
PONTARO_BENCH_PEER("VideoToolbox decoder unit, 1080p59.94 H.264, vs libavcodec h264 + swscale directly",
                   "BM_VideoToolboxDecoderUnit" VT_BENCH_RUN_SUFFIX,
                   "BM_LibavcodecH264DecodeDirect" VT_BENCH_RUN_SUFFIX);

} // namespace
