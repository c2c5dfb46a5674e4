// The MPEG-TS multiplexer over 60 s of 1080p60 H.264 access units with 48 kHz
// AAC, in bytes of elementary stream per second, beside libavformat's mpegts
// muxer given the same packets and writing into a null AVIOContext; the
// ratio is taken from the two timed in turns.

#include <benchmark/benchmark.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <memory>
#include <string>
#include <vector>

#include "BenchPeers.h"
#include "engine/containers/KTAVMultiplexerMpegTs.h"
#include "engine/manager/KTAVManager.h"
#include "engine/queues/KTAVMediaBufferDelegate.h"
#include "tests/support/containers/CTestMP4Writer.h"

namespace {

constexpr int kPictures = 3600;  // 60 s at 60 fps
constexpr int64_t kVideoStep = 16683;
constexpr int64_t kAudioStep = 21333;

struct Input {
    std::vector<KTAVCompressedDataPtr> video;
    std::vector<KTAVCompressedDataPtr> audio;
    std::vector<std::vector<uint8_t>> videoBytes;
    std::vector<std::vector<uint8_t>> audioBytes;
    int64_t bytes = 0;
};

// The input is held in a RAM pool of its own, and the multiplexer's packets
// come from a fresh one, as in the program, where the pool holds the few
// buffers in flight: the 6,400 input buffers would fill the shared pool's
// 240 entries for the whole run, and each packet buffer would then walk the
// full list twice under its mutex before a plain allocation.
const Input& GetInput() {
    static const Input input = [] {
        Input in;
        auto video =
            CTestMP4Writer::VideoUnits(PONTARO_SOURCE_DIR "/tests/fixtures/media/h264_1080p5994_high.264", false);
        const auto audio = CTestMP4Writer::AudioFrames(PONTARO_SOURCE_DIR "/tests/fixtures/media/aac_48k_stereo.aac");
        // Each access unit opens with an access unit delimiter, as an
        // encoder's do: without it the peer adds one, by a copy of the unit.
        for (auto& unit : video.units) {
            static const uint8_t kDelimiter[] = {0, 0, 0, 1, 9, 0xF0};
            unit.insert(unit.begin(), std::begin(kDelimiter), std::end(kDelimiter));
        }
        KTAVManager* manager = KTAVManager::GetInstance();
        manager->CreateMemoryPoolRAM();
        for (int i = 0; i < kPictures; ++i) {
            const auto& unit = video.units[static_cast<size_t>(i) % video.units.size()];
            in.video.push_back(CTestMP4Writer::MakeBuffer(unit, 1000000 + i * kVideoStep, 0));
            in.videoBytes.push_back(unit);
            in.bytes += static_cast<int64_t>(unit.size());
        }
        for (int i = 0; i * kAudioStep < kPictures * kVideoStep; ++i) {
            const auto& frame = audio.units[static_cast<size_t>(i) % audio.units.size()];
            in.audio.push_back(CTestMP4Writer::MakeBuffer(frame, 1000000 + i * kAudioStep, -1));
            in.audioBytes.push_back(frame);
            in.bytes += static_cast<int64_t>(frame.size());
        }
        manager->CreateMemoryPoolRAM();
        return in;
    }();
    return input;
}

// Takes the transport packets and forgets them.
class NullReceiver : public KTAVMediaBufferDelegate {
public:
    KTAVResult ReceiveMediaBuffer(const KTAVUnitPtr&, const KTAVMediaBufferPtr& buffer) override {
        bytes += buffer->GetDataSize();
        return KTAVResult(KTAVResult::Ok);
    }
    std::string GetDelegateName() override { return "null"; }
    int64_t bytes = 0;
};

// One pass of ours over the input; false when it could not run.
bool RunOurs(const Input& in) {
    auto mux = std::make_shared<KTAVMultiplexerMpegTs>(KTAVFilterCreationDescriptor());
    auto receiver = std::make_shared<NullReceiver>();
    mux->Init();
    mux->ConnectOutputPin(0, receiver);
    mux->SetUnitState(KTAVUnitStateRunning);
    size_t a = 0;
    for (size_t v = 0; v < in.video.size(); ++v) {
        mux->InputMediaBufferReceived(nullptr, 0, in.video[v]);
        for (; a < in.audio.size() && in.audio[a]->GetTimestamp() <= in.video[v]->GetTimestamp(); ++a)
            mux->InputMediaBufferReceived(nullptr, 1, in.audio[a]);
    }
    mux->Deinit();
    benchmark::DoNotOptimize(receiver->bytes);
    return receiver->bytes > in.bytes;
}

void BM_KTAVMultiplexerMpegTs(benchmark::State& state) {
    const Input& in = GetInput();
    for (auto _ : state) RunOurs(in);
    state.SetBytesProcessed(state.iterations() * in.bytes);
    state.SetItemsProcessed(state.iterations() * in.bytes);
}

int NullWrite(void*, uint8_t*, int size) { return size; }

// One pass of the peer over the same packets; false when it could not run.
bool RunPeer(const Input& in) {
    AVFormatContext* context = nullptr;
    avformat_alloc_output_context2(&context, nullptr, "mpegts", nullptr);
    constexpr int kIoSize = 65536;
    auto* ioBuffer = static_cast<uint8_t*>(av_malloc(kIoSize));
    context->pb = avio_alloc_context(ioBuffer, kIoSize, 1, nullptr, nullptr, &NullWrite, nullptr);
    AVStream* video = avformat_new_stream(context, nullptr);
    video->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    video->codecpar->codec_id = AV_CODEC_ID_H264;
    video->codecpar->width = 1920;
    video->codecpar->height = 1080;
    video->time_base = AVRational{1, 1000000};
    AVStream* audio = avformat_new_stream(context, nullptr);
    audio->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    audio->codecpar->codec_id = AV_CODEC_ID_AAC;
    audio->codecpar->sample_rate = 48000;
    av_channel_layout_default(&audio->codecpar->ch_layout, 2);
    audio->time_base = AVRational{1, 1000000};
    // The same job as ours: one PES per audio frame (any payload size above
    // the floor of 170 bytes sends a frame alone), the PAT and PMT every
    // 500 ms. Its PCR goes, as ours, in every video PES (no frame rate given).
    AVDictionary* options = nullptr;
    av_dict_set(&options, "pes_payload_size", "0", 0);
    av_dict_set(&options, "pat_period", "0.5", 0);
    const bool ok = avformat_write_header(context, &options) >= 0;
    av_dict_free(&options);
    if (ok) {
        AVPacket* packet = av_packet_alloc();
        auto write = [&](const std::vector<uint8_t>& bytes, int64_t time, AVStream* stream) {
            packet->data = const_cast<uint8_t*>(bytes.data());
            packet->size = static_cast<int>(bytes.size());
            packet->pts = av_rescale_q(time, AVRational{1, 1000000}, stream->time_base);
            packet->dts = packet->pts;
            packet->stream_index = stream->index;
            av_write_frame(context, packet);
        };
        size_t a = 0;
        for (size_t v = 0; v < in.videoBytes.size(); ++v) {
            const int64_t tv = 1000000 + static_cast<int64_t>(v) * kVideoStep;
            write(in.videoBytes[v], tv, video);
            for (; a < in.audioBytes.size() && 1000000 + static_cast<int64_t>(a) * kAudioStep <= tv; ++a)
                write(in.audioBytes[a], 1000000 + static_cast<int64_t>(a) * kAudioStep, audio);
        }
        av_write_trailer(context);
        av_packet_free(&packet);
    }
    av_freep(&context->pb->buffer);
    avio_context_free(&context->pb);
    avformat_free_context(context);
    return ok;
}

void BM_LibavformatMpegTs(benchmark::State& state) {
    const Input& in = GetInput();
    for (auto _ : state) {
        if (!RunPeer(in)) {
            state.SkipWithError("mpegts header");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * in.bytes);
    state.SetItemsProcessed(state.iterations() * in.bytes);
}

// The two in turns, so that each pair of passes sees the same moment of the
// shared machine.
void BM_MpegTsTurns(benchmark::State& state) {
    const Input& in = GetInput();
    PontaroBenchTurns turns(state, static_cast<double>(in.bytes));
    for (auto _ : state) turns.Turn([&] { RunOurs(in); }, [&] { RunPeer(in); });
}

}  // namespace

BENCHMARK(BM_KTAVMultiplexerMpegTs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibavformatMpegTs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MpegTsTurns)->Unit(benchmark::kMillisecond)->UseManualTime();

PONTARO_BENCH_PEER("MPEG-TS multiplexer, 60 s 1080p60 H.264 + AAC, vs libavformat mpegts",
                   "BM_MpegTsTurns/manual_time", "BM_MpegTsTurns/manual_time:peer");
