// H.264 stream parsing and length-prefix conversion beside libavcodec on the
// same bytes: H264ParseAnnexB against the h264 parser (av_parser_parse2) on
// the 1080p fixture and on its SPS and PPS alone, and LengthPrefixedToAnnexB
// against the h264_mp4toannexb bitstream filter. Prints each pair's ratio.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavutil/log.h>
}

#include "engine/codecs/bitstream/H264AvcC.h"
#include "engine/codecs/bitstream/H264NalConversion.h"
#include "engine/codecs/bitstream/H264Parser.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadFixture(const char* name) {
    std::ifstream in(std::string(PONTARO_SOURCE_DIR) + "/tests/fixtures/media/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const Bytes& Stream() {
    static const Bytes stream = ReadFixture("h264_1080p5994_high.264");
    return stream;
}

// The stream's first SPS and PPS with a delimiter behind them.
const Bytes& ParameterSets() {
    static const Bytes sets = [] {
        const Bytes& s = Stream();
        size_t end = 4;
        for (int found = 0; end + 3 < s.size(); ++end)
            if (s[end] == 0 && s[end + 1] == 0 && s[end + 2] == 1 && ++found == 2)
                break;
        Bytes out(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(end));
        out.insert(out.end(), {0, 0, 1, 0x09, 0x10, 0, 0, 1, 0x09, 0x10});
        return out;
    }();
    return sets;
}

// The whole stream behind 4-byte length prefixes, as one sample.
const Bytes& LengthPrefixed() {
    static const Bytes prefixed = [] {
        const Bytes& s = Stream();
        Bytes out(s.size() * 2);
        out.resize(static_cast<size_t>(AnnexBToLengthPrefixed(s.data(), out.data(), static_cast<int32_t>(s.size()))));
        return out;
    }();
    return prefixed;
}

void Ours(benchmark::State& state, const Bytes& data) {
    for (auto _ : state) {
        H264StreamInfo info;
        benchmark::DoNotOptimize(H264ParseAnnexB(data.data(), static_cast<int32_t>(data.size()), info));
        benchmark::DoNotOptimize(info);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void Libavcodec(benchmark::State& state, const Bytes& data) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    for (auto _ : state) {
        AVCodecParserContext* parser = av_parser_init(AV_CODEC_ID_H264);
        const uint8_t* in = data.data();
        int left = static_cast<int>(data.size());
        uint8_t* out = nullptr;
        int outSize = 0;
        while (left > 0) {
            const int used = av_parser_parse2(parser, context, &out, &outSize, in, left, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            in += used;
            left -= used;
            benchmark::DoNotOptimize(out);
        }
        av_parser_parse2(parser, context, &out, &outSize, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        av_parser_close(parser);
    }
    avcodec_free_context(&context);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_ParseAnnexB_Stream(benchmark::State& state) { Ours(state, Stream()); }
void BM_Libavcodec_Stream(benchmark::State& state) { Libavcodec(state, Stream()); }
void BM_ParseAnnexB_ParameterSets(benchmark::State& state) { Ours(state, ParameterSets()); }
void BM_Libavcodec_ParameterSets(benchmark::State& state) { Libavcodec(state, ParameterSets()); }

void BM_LengthPrefixedToAnnexB(benchmark::State& state) {
    const Bytes& in = LengthPrefixed();
    Bytes out(in.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(LengthPrefixedToAnnexB(in.data(), out.data(), static_cast<int32_t>(in.size())));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void BM_Mp4ToAnnexBFilter(benchmark::State& state) {
    const Bytes& in = LengthPrefixed();
    uint8_t avcC[1024];
    const int32_t avcCSize =
        H264BuildAvcCFromAnnexB(Stream().data(), static_cast<int32_t>(Stream().size()), avcC, sizeof avcC);
    AVBSFContext* bsf = nullptr;
    av_bsf_alloc(av_bsf_get_by_name("h264_mp4toannexb"), &bsf);
    bsf->par_in->codec_id = AV_CODEC_ID_H264;
    bsf->par_in->extradata = static_cast<uint8_t*>(av_mallocz(static_cast<size_t>(avcCSize) + AV_INPUT_BUFFER_PADDING_SIZE));
    std::memcpy(bsf->par_in->extradata, avcC, static_cast<size_t>(avcCSize));
    bsf->par_in->extradata_size = avcCSize;
    if (av_bsf_init(bsf) < 0) {
        state.SkipWithError("h264_mp4toannexb did not start");
        return;
    }
    AVPacket* packet = av_packet_alloc();
    for (auto _ : state) {
        av_new_packet(packet, static_cast<int>(in.size()));
        std::memcpy(packet->data, in.data(), in.size());
        av_bsf_send_packet(bsf, packet);
        while (av_bsf_receive_packet(bsf, packet) == 0) {
            benchmark::DoNotOptimize(packet->data);
            av_packet_unref(packet);
        }
    }
    av_packet_free(&packet);
    av_bsf_free(&bsf);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

BENCHMARK(BM_ParseAnnexB_Stream);
BENCHMARK(BM_Libavcodec_Stream);
BENCHMARK(BM_ParseAnnexB_ParameterSets);
BENCHMARK(BM_Libavcodec_ParameterSets);
BENCHMARK(BM_LengthPrefixedToAnnexB);
BENCHMARK(BM_Mp4ToAnnexBFilter);

// Keeps each run's throughput so that the pairs can be compared at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.counters.count("bytes_per_second"))
                mRates[run.benchmark_name()] = run.counters.at("bytes_per_second");
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const {
        const std::pair<const char*, const char*> pairs[] = {
            {"BM_ParseAnnexB_Stream", "BM_Libavcodec_Stream"},
            {"BM_ParseAnnexB_ParameterSets", "BM_Libavcodec_ParameterSets"},
            {"BM_LengthPrefixedToAnnexB", "BM_Mp4ToAnnexBFilter"}};
        for (const auto& [ours, peer] : pairs) {
            const auto a = mRates.find(ours);
            const auto b = mRates.find(peer);
            if (a == mRates.end() || b == mRates.end() || b->second <= 0)
                continue;
            std::printf("%-30s %9.1f MB/s   %-28s %9.1f MB/s   ratio %.2f\n", ours, a->second / 1e6, peer,
                        b->second / 1e6, a->second / b->second);
        }
    }

private:
    std::map<std::string, double> mRates;
};

}  // namespace

int main(int argc, char** argv) {
    // The parser reports parameter-set buffers without a picture; not of interest here.
    av_log_set_level(AV_LOG_QUIET);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
