// H.264 stream parsing and length-prefix conversion beside libavcodec on the
// same bytes: H264ParseAnnexB against the h264 parser (av_parser_parse2) on
// the 1080p fixture and on its SPS and PPS alone, and LengthPrefixedToAnnexB
// against the h264_mp4toannexb bitstream filter. Prints each pair's ratio;
// the "_Turns" rows run each pair in turns within every iteration and print
// the median of the turn ratios.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

#include "BenchTurns.h"
#include "engine/codecs/bitstream/H264AvcC.h"
#include "engine/codecs/bitstream/H264NalConversion.h"
#include "engine/codecs/bitstream/H264Parser.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Reads the whole file as raw bytes. A file that can't be opened gives an empty vector rather than
// an error.
Bytes ReadFixture(const char* name) {
    std::ifstream in(std::string(PONTARO_SOURCE_DIR) + "/tests/fixtures/media/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The static is filled on the first call and shared from then on. Callers take the reference
// before their timing loop, so the file read is not measured.
const Bytes& Stream() {
    static const Bytes stream = ReadFixture("h264_1080p5994_high.264");
    return stream;
}

// The stream's first SPS and PPS with a delimiter behind them.
const Bytes& ParameterSets() {
    static const Bytes sets = [] {
        const Bytes& s = Stream();
        // Starting at 4 skips the start code that opens the stream, so the two matches are the
        // ones after the first and second NAL units; this relies on those units being the SPS and
        // PPS. With 4-byte start codes at 0, 24 and 32, the matches fall at 25 and 33, and bytes 0
        // to 32 are kept.
        size_t end = 4;
        for (int found = 0; end + 3 < s.size(); ++end)
            if (s[end] == 0 && s[end + 1] == 0 && s[end + 2] == 1 && ++found == 2)
                break;
        Bytes out(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(end));
        // Appends two identical 5-byte delimiter units. The first one's start code ends the PPS,
        // and the second one's ends the first delimiter.
        out.insert(out.end(), {0, 0, 1, 0x09, 0x10, 0, 0, 1, 0x09, 0x10});
        return out;
    }();
    return sets;
}

// The whole stream behind 4-byte length prefixes, as one sample.
const Bytes& LengthPrefixed() {
    static const Bytes prefixed = [] {
        const Bytes& s = Stream();
        // A 3-byte start code grows by one byte when it becomes a 4-byte length, so the output can
        // be longer than the input. The worst case, a 1-byte unit, goes from 4 bytes to 5, well
        // inside the doubled size. The returned byte count then trims the buffer.
        Bytes out(s.size() * 2);
        out.resize(static_cast<size_t>(AnnexBToLengthPrefixed(s.data(), out.data(), static_cast<int32_t>(s.size()))));
        return out;
    }();
    return prefixed;
}

void ParseOnce(const Bytes& data) {
    // A new info for each call keeps one parse's results out of the next. Both the return value
    // and info are marked as used so that the compiler can't drop the work.
    H264StreamInfo info;
    benchmark::DoNotOptimize(H264ParseAnnexB(data.data(), static_cast<int32_t>(data.size()), info));
    benchmark::DoNotOptimize(info);
}

void Ours(benchmark::State& state, const Bytes& data) {
    for (auto _ : state)
        ParseOnce(data);
    // This produces the bytes_per_second counter from which RatioReporter takes its rates.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

// The h264 parser over the bytes, a fresh parser each time.
class PeerParser {
public:
    // The codec context is allocated once and never opened; it only accompanies the parser calls.
    // Parser creation and closing happen in Parse, so they are part of the measured time.
    PeerParser() : mContext(avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_H264))) {}
    ~PeerParser() { avcodec_free_context(&mContext); }
    PeerParser(const PeerParser&) = delete;
    PeerParser& operator=(const PeerParser&) = delete;

    void Parse(const Bytes& data) {
        AVCodecParserContext* parser = av_parser_init(AV_CODEC_ID_H264);
        const uint8_t* in = data.data();
        int left = static_cast<int>(data.size());
        uint8_t* out = nullptr;
        int outSize = 0;
        while (left > 0) {
            // One call may consume only part of the input, stopping at the end of a frame, so the
            // loop advances by the count returned.
            const int used = av_parser_parse2(parser, mContext, &out, &outSize, in, left, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            in += used;
            left -= used;
            benchmark::DoNotOptimize(out);
        }
        // An empty input signals the end of the stream. The parser knows a frame is complete only
        // when the next one begins, so this call releases the last one.
        av_parser_parse2(parser, mContext, &out, &outSize, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        av_parser_close(parser);
    }

private:
    AVCodecContext* mContext;
};

void Libavcodec(benchmark::State& state, const Bytes& data) {
    PeerParser peer;
    for (auto _ : state)
        peer.Parse(data);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_ParseAnnexB_Stream(benchmark::State& state) { Ours(state, Stream()); }
void BM_Libavcodec_Stream(benchmark::State& state) { Libavcodec(state, Stream()); }
void BM_ParseAnnexB_ParameterSets(benchmark::State& state) { Ours(state, ParameterSets()); }
void BM_Libavcodec_ParameterSets(benchmark::State& state) { Libavcodec(state, ParameterSets()); }

// The output is not resized here, so the caller must supply the room; both callers allocate
// in.size() bytes once, outside the timing.
void ConvertOnce(const Bytes& in, Bytes& out) {
    benchmark::DoNotOptimize(LengthPrefixedToAnnexB(in.data(), out.data(), static_cast<int32_t>(in.size())));
    benchmark::ClobberMemory();
}

void BM_LengthPrefixedToAnnexB(benchmark::State& state) {
    const Bytes& in = LengthPrefixed();
    Bytes out(in.size());
    for (auto _ : state)
        ConvertOnce(in, out);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

// The h264_mp4toannexb filter over the length-prefixed stream as one packet.
class PeerFilter {
public:
    PeerFilter() {
        uint8_t avcC[1024];
        const int32_t avcCSize =
            H264BuildAvcCFromAnnexB(Stream().data(), static_cast<int32_t>(Stream().size()), avcC, sizeof avcC);
        // The order matters: allocation creates par_in, the codec id and extradata go into it, and
        // av_bsf_init then reads them.
        av_bsf_alloc(av_bsf_get_by_name("h264_mp4toannexb"), &mBsf);
        mBsf->par_in->codec_id = AV_CODEC_ID_H264;
        // The extradata must come from libav's allocator because av_bsf_free releases it along
        // with the parameters. The zeroed padding lets bit readers run past the end.
        mBsf->par_in->extradata =
            static_cast<uint8_t*>(av_mallocz(static_cast<size_t>(avcCSize) + AV_INPUT_BUFFER_PADDING_SIZE));
        std::memcpy(mBsf->par_in->extradata, avcC, static_cast<size_t>(avcCSize));
        mBsf->par_in->extradata_size = avcCSize;
        mStarted = av_bsf_init(mBsf) >= 0;
        mPacket = av_packet_alloc();
    }
    ~PeerFilter() {
        av_packet_free(&mPacket);
        av_bsf_free(&mBsf);
    }
    PeerFilter(const PeerFilter&) = delete;
    PeerFilter& operator=(const PeerFilter&) = delete;

    bool Started() const { return mStarted; }
    void Filter(const Bytes& in) {
        // Sending hands the packet's buffer to the filter and leaves mPacket blank, so each call
        // needs a new buffer. The peer's time therefore includes an allocation and a copy of the
        // whole input.
        av_new_packet(mPacket, static_cast<int>(in.size()));
        std::memcpy(mPacket->data, in.data(), in.size());
        av_bsf_send_packet(mBsf, mPacket);
        // The same packet now receives the output. Draining until the filter asks for more input
        // leaves it ready for the next call; no end of stream is sent, so one filter serves all
        // iterations.
        while (av_bsf_receive_packet(mBsf, mPacket) == 0) {
            benchmark::DoNotOptimize(mPacket->data);
            av_packet_unref(mPacket);
        }
    }

private:
    AVBSFContext* mBsf = nullptr;
    AVPacket* mPacket = nullptr;
    bool mStarted = false;
};

void BM_Mp4ToAnnexBFilter(benchmark::State& state) {
    const Bytes& in = LengthPrefixed();
    PeerFilter peer;
    if (!peer.Started()) {
        // Returning before the loop leaves this row without a rate, and PrintRatios then omits the
        // pair.
        state.SkipWithError("h264_mp4toannexb did not start");
        return;
    }
    for (auto _ : state)
        peer.Filter(in);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}


void ParseInTurns(benchmark::State& state, const Bytes& data) {
    PeerParser peer;
    // Both lambdas borrow by reference, so peer and data must outlive the call.
    CBenchRepeatsInTurns(state, data.size(), [&] { ParseOnce(data); }, [&] { peer.Parse(data); });
}

void BM_ParseAnnexB_Stream_Turns(benchmark::State& state) { ParseInTurns(state, Stream()); }
void BM_ParseAnnexB_ParameterSets_Turns(benchmark::State& state) { ParseInTurns(state, ParameterSets()); }
void BM_LengthPrefixedToAnnexB_Turns(benchmark::State& state) {
    const Bytes& in = LengthPrefixed();
    Bytes out(in.size());
    PeerFilter peer;
    if (!peer.Started()) {
        state.SkipWithError("h264_mp4toannexb did not start");
        return;
    }
    CBenchRepeatsInTurns(state, in.size(), [&] { ConvertOnce(in, out); }, [&] { peer.Filter(in); });
}

BENCHMARK(BM_ParseAnnexB_Stream);
BENCHMARK(BM_Libavcodec_Stream);
BENCHMARK(BM_ParseAnnexB_ParameterSets);
BENCHMARK(BM_Libavcodec_ParameterSets);
BENCHMARK(BM_LengthPrefixedToAnnexB);
BENCHMARK(BM_Mp4ToAnnexBFilter);
// With manual time, the library uses the seconds reported by the benchmark body instead of its own
// clock.
BENCHMARK(BM_ParseAnnexB_Stream_Turns)->UseManualTime();
BENCHMARK(BM_ParseAnnexB_ParameterSets_Turns)->UseManualTime();
BENCHMARK(BM_LengthPrefixedToAnnexB_Turns)->UseManualTime();

// Keeps each run's throughput so that the pairs can be compared at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.counters.count("bytes_per_second"))
                mRates[run.benchmark_name()] = run.counters.at("bytes_per_second");
            else if (run.counters.count("rate_ratio") &&
                     (run.run_type == Run::RT_Iteration || run.aggregate_name == "median"))
                mTurns[run.run_name.function_name] = run.counters.at("rate_ratio");
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const {
        // These strings must match the registered function names; a mismatch makes the pair vanish
        // without a message.
        const std::pair<const char*, const char*> pairs[] = {
            {"BM_ParseAnnexB_Stream", "BM_Libavcodec_Stream"},
            {"BM_ParseAnnexB_ParameterSets", "BM_Libavcodec_ParameterSets"},
            {"BM_LengthPrefixedToAnnexB", "BM_Mp4ToAnnexBFilter"}};
        for (const auto& [ours, peer] : pairs) {
            const auto a = mRates.find(ours);
            const auto b = mRates.find(peer);
            // A benchmark filter on the command line can leave out either half of a pair. The last
            // test prevents division by zero.
            if (a == mRates.end() || b == mRates.end() || b->second <= 0)
                continue;
            // Above 1 means our side is faster: 900 MB/s against 300 MB/s prints 3.00.
            std::printf("%-30s %9.1f MB/s   %-28s %9.1f MB/s   ratio %.2f\n", ours, a->second / 1e6, peer,
                        b->second / 1e6, a->second / b->second);
        }
        for (const auto& [name, ratio] : mTurns)
            std::printf("%-36s ratio %.2f (in turns with its peer, median of the turn ratios)\n", name.c_str(), ratio);
    }

private:
    std::map<std::string, double> mRates;
    std::map<std::string, double> mTurns;
};

}  // namespace

int main(int argc, char** argv) {
    // The parser reports parameter-set buffers without a picture; not of interest here.
    av_log_set_level(AV_LOG_QUIET);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The maps fill while the benchmarks run, so the ratios can only be printed afterwards.
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
