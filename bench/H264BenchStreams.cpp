/*
 * Makes H.264 test streams with the ffmpeg and x264 programs and decodes them with libavcodec as
 * the peer of the kernel benchmarks. CH264BenchLibavcodec splits its stream into access units in
 * the constructor and keeps copies, so that Decode only replays them. It holds one decoder for
 * each loop filter setting, opened on first use, which is why an untimed Decode comes before the
 * timed ones.
 */
#include "H264BenchStreams.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include "portable-core/base/NoxCpuFeatures.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

std::vector<uint8_t> MakeX264IntraStream(const char* prefix, int frames, bool cabac)
{
    // A keyframe interval of 1 leaves no room for P or B pictures; the bitrate is the default
    // argument of MakeX264Stream.
    return MakeX264Stream(prefix, frames, cabac, "--keyint 1");
}

std::vector<uint8_t> MakeX264Stream(const char* prefix, int frames, bool cabac, const std::string& options, int kbps)
{
    std::string folderName = std::string("/tmp/") + prefix + "-XXXXXX";
    std::vector<char> folder(folderName.begin(), folderName.end());
    // mkdtemp writes the real name over the XXXXXX, so it needs a writable, terminated copy.
    folder.push_back('\0');
    if (mkdtemp(folder.data()) == nullptr)
        std::abort();
    const std::string path = std::string(folder.data()) + "/stream.264";
    const std::string command = "ffmpeg -v error -nostdin -f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v " +
                                std::to_string(frames) + " -pix_fmt yuv420p -f rawvideo - | x264 --quiet " +
                                (cabac ? "" : "--no-cabac ") +
                                options + " --bitrate " + std::to_string(kbps) + " --input-res 1920x1080 --fps 25 --threads 1 -o " + path +
                                " - 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        std::abort();
    FILE* file = std::fopen(path.c_str(), "rb");
    std::vector<uint8_t> bytes;
    for (int c; file != nullptr && (c = std::fgetc(file)) != EOF;)
        bytes.push_back(uint8_t(c));
    if (file != nullptr)
        std::fclose(file);
    // The file goes first, since a folder can only be removed once it is empty.
    std::remove(path.c_str());
    std::remove(folder.data());
    if (bytes.empty())
        std::abort();
    return bytes;
}

CH264BenchLibavcodec::CH264BenchLibavcodec(const std::vector<uint8_t>& stream, bool skipLoopFilter)
    : mCodec(avcodec_find_decoder(AV_CODEC_ID_H264)), mSkipLoopFilter(skipLoopFilter)
{
    // The access units, split once by the parser.
    AVCodecParserContext* parser = av_parser_init(AV_CODEC_ID_H264);
    AVCodecContext* split = avcodec_alloc_context3(mCodec);
    const uint8_t* in = stream.data();
    int left = int(stream.size());
    // After the last byte the loop makes one more call with a null buffer, which makes the parser
    // hand out the unit it still holds, and then leaves at left == 0.
    while (left > 0 || in != nullptr) {
        uint8_t* out = nullptr;
        int outSize = 0;
        const int used = av_parser_parse2(parser, split, &out, &outSize, left > 0 ? in : nullptr, left, AV_NOPTS_VALUE,
                                          AV_NOPTS_VALUE, 0);
        // Copied, because out is only good until the next parser call.
        if (outSize > 0)
            mUnits.emplace_back(out, out + outSize);
        if (left == 0)
            break;
        in += used;
        left -= used;
    }
    av_parser_close(parser);
    avcodec_free_context(&split);
    mPacket = av_packet_alloc();
    mFrame = av_frame_alloc();
}

CH264BenchLibavcodec::~CH264BenchLibavcodec()
{
    for (AVCodecContext*& context : mContexts)
        avcodec_free_context(&context);
    av_frame_free(&mFrame);
    av_packet_free(&mPacket);
}

bool CH264BenchLibavcodec::Decode(bool skipLoopFilter)
{
    const int which = skipLoopFilter ? 1 : 0;
    // A failed open is remembered, so later calls return false without trying again.
    if (mContexts[which] == nullptr && !mOpenFailed[which]) {
        AVCodecContext* context = avcodec_alloc_context3(mCodec);
        context->thread_count = 1;
        context->skip_loop_filter = skipLoopFilter ? AVDISCARD_ALL : AVDISCARD_DEFAULT;
        if (avcodec_open2(context, mCodec, nullptr) >= 0)
            mContexts[which] = context;
        else {
            avcodec_free_context(&context);
            mOpenFailed[which] = true;
        }
    }
    AVCodecContext* context = mContexts[which];
    if (context == nullptr)
        return false;
    for (auto& unit : mUnits) {
        mPacket->data = unit.data();
        mPacket->size = int(unit.size());
        avcodec_send_packet(context, mPacket);
        // Finished frames are taken out after each packet, since a decoder with full output
        // refuses further input.
        while (avcodec_receive_frame(context, mFrame) == 0)
            av_frame_unref(mFrame);
    }
    // The null packet starts draining, which brings out the frames held back for reordering. After
    // that the decoder accepts no input until the flush below, so the next Decode depends on it.
    avcodec_send_packet(context, nullptr);
    while (avcodec_receive_frame(context, mFrame) == 0)
        av_frame_unref(mFrame);
    avcodec_flush_buffers(context);
    return true;
}

double CH264BenchLibavcodec::TimedDecode(bool& ok)
{
    // The span covers the draining and the flush as well as the decoding.
    const auto start = std::chrono::steady_clock::now();
    ok = Decode();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void DecodeH264BenchStreamWithLibavcodec(benchmark::State& state, const std::vector<uint8_t>& stream,
                                         bool skipLoopFilter)
{
    CH264BenchLibavcodec peer(stream, skipLoopFilter);
    if (!peer.Decode())
        state.SkipWithError("avcodec_open2");
    for (auto _ : state)
        if (!peer.Decode())
            state.SkipWithError("avcodec_open2");
}

int RunH264KernelBenchmarks(int argc, char** argv, std::initializer_list<const char*> counters,
                            const std::function<void(const CBenchRateReporter&)>& printRatios)
{
    av_log_set_level(AV_LOG_QUIET);
    NoxDetectCpuFeatures();
    benchmark::Initialize(&argc, argv);
    CBenchRateReporter reporter(counters);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter);
    benchmark::Shutdown();
    return 0;
}

bool IsH264BenchTurnsRow(const std::string& name)
{
    static const std::string suffix = "_Turns";
    // The length test comes first because the subtraction would wrap for a name shorter than the
    // suffix's 6 characters.
    return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void PrintH264BenchTurns(const CBenchRateReporter& reporter, const char* peerLabel)
{
    for (const auto& [name, ratio] : reporter.Rates())
        if (IsH264BenchTurnsRow(name))
            std::printf("%-36s ratio %.2f (in turns with %s, median of the turn ratios)\n", name.c_str(), ratio,
                        peerLabel);
}
