// The x264 encoder unit's EncodeFrame (copy into the x264 picture, encode,
// delivery of each access unit as a compressed buffer) at 1080p60 and
// 2160p30 NV12, beside libavcodec's libx264 encoder in this process with the
// same preset ("ultrafast") and options, fed the same testsrc2 pictures.
// Both warm up first: the opening frames of an encoder are the slow ones.
// Reported: frames per second of each, and their ratio.

#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMediaBufferWriteLock.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/codecs/KTAVVideoEncoderX264.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/manager/KTAVManager.h"
#include "engine/processing/KTAVVideoScaler.h"
#include "engine/processing/KTAVVideoScalerStrategyFactory.h"
#include "engine/units/KTAVUnitTypeRegistry.h"
#include "engine/queues/KTAVMediaBufferDelegate.h"
#include "BenchNV12Encoder.h"
#include "BenchPeers.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A picture size and rate; each benchmark below picks one by its argument.
struct Road {
    int32_t width, height, rate;
};

// The order matters: the /0 and /1 in the peer names and the arguments of DenseRange(0, 1) are
// indexes into this array.
constexpr Road kRoads[] = {{1920, 1080, 60}, {3840, 2160, 30}};
// A small set that the timed loops cycle through, so memory stays bounded however many iterations
// run: 16 pictures of 3840x2160 NV12 are about 199 MB. The last argument of both modulo operations
// must equal the number of pictures loaded.
constexpr int kPictures = 16;

// kPictures NV12 pictures of testsrc2, packed.
std::vector<std::vector<uint8_t>> TestPictures(const Road& road)
{
    // NV12 has one luma byte per pixel and half as many chroma bytes, so 1920x1080 gives
    // 3,110,400. The cast comes first to make the whole product size_t.
    const size_t size = static_cast<size_t>(road.width) * road.height * 3 / 2;
    const std::string command = "ffmpeg -v error -f lavfi -i testsrc2=size=" + std::to_string(road.width) + "x" +
                                std::to_string(road.height) + ":rate=" + std::to_string(road.rate) +
                                " -frames:v " + std::to_string(kPictures) + " -pix_fmt nv12 -f rawvideo -";
    std::vector<std::vector<uint8_t>> pictures;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return pictures;
    std::vector<uint8_t> bytes(size);
    // Only whole pictures are kept: a short read, at the end of the stream or within a picture,
    // ends the loop. A shell that finds no ffmpeg still gives a pipe, so that failure shows up as
    // an empty result, and callers must compare the count with kPictures.
    while (std::fread(bytes.data(), 1, size, pipe) == size)
        pictures.push_back(bytes);
    pclose(pipe);
    return pictures;
}

// Takes each access unit and lets it go, as a multiplexer would after writing it.
class CountingSink : public KTAVMediaBufferDelegate {
public:
    // A null buffer adds nothing and is still answered with Ok.
    KTAVResult ReceiveMediaBuffer(const KTAVUnitPtr&, const KTAVMediaBufferPtr& buffer) override
    {
        mBytes += buffer ? buffer->GetDataSize() : 0;
        return KTAVResult::Ok;
    }
    std::string GetDelegateName() override { return "bench sink"; }
    int64_t mBytes = 0;
};

// Copies one packed picture into a RAM video frame. The single memcpy relies on the frame's planes
// lying packed in the same way, luma rows followed by chroma rows without padding.
std::shared_ptr<KTAVVideoBuffer> MakeFrame(const Road& road, const std::vector<uint8_t>& bytes)
{
    KTAVVideoFormat format(KTAVVideoFormat::MakeSize(road.width, road.height), KTAVMakeFourCC("NV12"), 0, road.rate);
    auto frame = KTAVVideoBuffer::GetVideoBuffer_RAM("bench", format, 0, false);
    std::shared_ptr<KTAVBufferRAM> ram;
    KTAVResult result = KTAVResult::Ok;
    // Declared after ram and result because it is given their addresses; destruction runs in
    // reverse order, so it goes while both still exist.
    KTAVMediaBufferWriteLock lock(frame, &ram, &result);
    if (result.Succeeded())
        std::memcpy(ram->GetData(), bytes.data(), bytes.size());
    return frame;
}

// Times EncodeFrame alone: loading the pictures, filling the frames and starting the encoder all
// happen before the loop, so neither ffmpeg nor the first copy into a frame counts.
void BM_X264Unit(benchmark::State& state)
{
    const Road& road = kRoads[state.range(0)];
    KTAVManager::GetInstance()->CreateMemoryPoolRAM();
    // The encoder makes its scaler at Init (unused here: the pictures have its size).
    KTAVUnitTypeRegistry::GetInstance().RegisterFilter<KTAVVideoScaler>(2);
    KTAVVideoScalerStrategyFactory::Install();
    const auto pictures = TestPictures(road);
    // The loop indexes frames modulo kPictures, so a shorter set would be read past its end.
    if (pictures.size() != kPictures) {
        state.SkipWithError("ffmpeg made no pictures");
        return;
    }
    std::vector<std::shared_ptr<KTAVVideoBuffer>> frames;
    for (const auto& bytes : pictures)
        frames.push_back(MakeFrame(road, bytes));

    auto encoder = std::make_shared<KTAVVideoEncoderX264>(KTAVFilterCreationDescriptor{5, false});
    // Size and rate are the only fields set here; the others keep the configuration's defaults.
    // The peer's option string below has to be kept in step with what the unit uses, or the ratio
    // compares different work.
    KTAVVideoEncoderConfiguration configuration;
    configuration.mWidth = road.width;
    configuration.mHeight = road.height;
    configuration.mFramerateFps = road.rate;
    encoder->SetJsonProperty(kKTAVPropVideoEncoderConfiguration, configuration.ToJSON());
    auto sink = std::make_shared<CountingSink>();
    // The order is kept by short-circuiting: Init, then the sink on output pin 0, then the running
    // state. The first failure skips the remaining steps.
    if (!encoder->Init().Succeeded() || !encoder->ConnectOutputPin(0, sink).Succeeded()
        || !encoder->SetUnitState(KTAVUnitStateRunning).Succeeded()) {
        state.SkipWithError("the encoder did not start");
        return;
    }
    int64_t index = 0;
    for (auto _ : state) {
        const auto& frame = frames[static_cast<size_t>(index % kPictures)];
        // Frames are reused, so each needs a new time stamp to keep time rising when picture 0
        // returns as index 16. Multiplying before dividing avoids drift: at 60 fps index 3 gives
        // 50000, while three steps of a truncated 16666 would give 49998.
        frame->SetTimestamp(KTAVTimestamp(index * 1000000 / road.rate));
        benchmark::DoNotOptimize(encoder->EncodeFrame(frame));
        ++index;
    }
    // One iteration is one picture, so the reported items per second are frames per second.
    state.SetItemsProcessed(state.iterations());
    encoder->Deinit();
}
// Wall time is measured because x264 can encode on threads of its own, whose work the calling
// thread's CPU time would miss. The times set here become part of the run name, so a change needs
// the same change in X264_BENCH_RUN_SUFFIX.
BENCHMARK(BM_X264Unit)->DenseRange(0, 1)->MinWarmUpTime(2)->MinTime(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// libavcodec's libx264 wrapper with the unit's options: copy into its frame,
// send, receive every packet that is ready.
void BM_LibavcodecX264(benchmark::State& state)
{
    const Road& road = kRoads[state.range(0)];
    const auto pictures = TestPictures(road);
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    // The lookup gives null when libavcodec was built without libx264; that case is reported as a
    // skipped run.
    if (codec == nullptr || pictures.size() != kPictures) {
        state.SkipWithError("no libx264 in libavcodec, or no pictures");
        return;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->width = road.width;
    context->height = road.height;
    context->pix_fmt = AV_PIX_FMT_NV12;
    // One tick lasts one picture, so the plain picture index given to Encode can serve as a time
    // stamp without scaling.
    context->time_base = AVRational{1, road.rate};
    context->framerate = AVRational{road.rate, 1};
    context->profile = FF_PROFILE_H264_HIGH;
    context->level = 42;
    // Rates are in kbit/s, so the VBV buffer holds one second at the full rate. A keyframe comes
    // at least every 15 pictures; as 15 differs from the cycle of 16, keyframes at 0, 15 and 30
    // fall on pictures 0, 15 and 14 rather than on the same one. Without B-frames no picture waits
    // for a later one to be coded.
    const std::string params = "cabac=1:8x8dct=1:repeat-headers=1:annexb=1:keyint=15:min-keyint=15:bframes=0:"
                               "bitrate=20000:vbv-maxrate=20000:vbv-bufsize=20000:videoformat=undef:"
                               "colorprim=bt709:transfer=bt709:colormatrix=bt709";
    // Private options have to be set before avcodec_open2, which is where the wrapper reads them.
    av_opt_set(context->priv_data, "preset", "ultrafast", 0);
    av_opt_set(context->priv_data, "x264-params", params.c_str(), 0);
    // No encoder object has been given the context yet on this path, so it is freed here.
    if (avcodec_open2(context, codec, nullptr) < 0) {
        state.SkipWithError("libx264 did not open");
        avcodec_free_context(&context);
        return;
    }
    BenchNV12Encoder encoder(context, road.width, road.height);
    int64_t index = 0;
    for (auto _ : state) {
        const auto& bytes = pictures[static_cast<size_t>(index % kPictures)];
        encoder.Encode(bytes.data(), index);
        ++index;
    }
    state.SetItemsProcessed(state.iterations());
}
// Same arguments, warm-up and minimum time as the unit's benchmark, so that the two runs can be
// compared.
BENCHMARK(BM_LibavcodecX264)->DenseRange(0, 1)->MinWarmUpTime(2)->MinTime(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The run names google-benchmark gives the cases above.
#define X264_BENCH_RUN_SUFFIX "/min_time:4.000/min_warmup_time:2.000/real_time"
// The names are plain strings that the compiler cannot check against the registrations. The first
// one expands to BM_X264Unit/0/min_time:4.000/min_warmup_time:2.000/real_time.
PONTARO_BENCH_PEER("x264 unit EncodeFrame, 1080p60 NV12, vs libavcodec libx264", "BM_X264Unit/0" X264_BENCH_RUN_SUFFIX,
                   "BM_LibavcodecX264/0" X264_BENCH_RUN_SUFFIX);
PONTARO_BENCH_PEER("x264 unit EncodeFrame, 2160p30 NV12, vs libavcodec libx264", "BM_X264Unit/1" X264_BENCH_RUN_SUFFIX,
                   "BM_LibavcodecX264/1" X264_BENCH_RUN_SUFFIX);

} // namespace
