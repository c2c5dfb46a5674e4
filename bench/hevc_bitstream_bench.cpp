// HEVC stream analysis beside libavcodec on the same bytes: one
// HEVCStreamInfo takes the 10-bit fixture access unit by access unit, as the
// MP4 writer parses each unit it writes, against the hevc parser
// (av_parser_parse2) fed the same units; and the copy of a filled
// HEVCStreamInfo (one per MP4 track) against a memcpy of the H.264 record, a
// plain 22 KB value. Prints each pair's ratio; the "_Turns" rows run each
// pair in turns within every iteration and print the median of the turn
// ratios.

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

#include "BenchTurns.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include "engine/codecs/bitstream/H264StreamInfo.h"
#include "engine/codecs/bitstream/HEVCNalUnit.h"
#include "engine/codecs/bitstream/HEVCStreamInfo.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened gives an empty vector and no error; Stream() is then empty, and
// AccessUnits() has no units.
Bytes ReadFixture(const char* name) {
    std::ifstream in(std::string(PONTARO_SOURCE_DIR) + "/tests/fixtures/media/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Read once, on the first call, and kept until exit, so callers may hold the reference across
// iterations.
const Bytes& Stream() {
    static const Bytes stream = ReadFixture("hevc_1080p5994_main10_pq.265");
    return stream;
}

// The access units: a new one starts at the first non-VCL unit after a
// picture's slices or at the first slice of the next picture.
const std::vector<Bytes>& AccessUnits() {
    // Start positions are relative to the last scan point. With a 4-byte start code at 0, payload
    // is 4; if the next code is found 20 bytes further, end is 24, and the next round has pos 4
    // and offset 20, so start is 24 again.
    static const std::vector<Bytes> units = [] {
        const Bytes& s = Stream();
        std::vector<Bytes> out;
        const auto n = static_cast<int32_t>(s.size());
        int32_t pos = 0, offset = 0;
        int code = HEVCFindNextStartCode(s.data(), n, &offset);
        // True before anything is read, so the first NAL unit opens an access unit just as one
        // after a picture's slices would.
        bool afterSlice = true;
        while (code) {
            const int32_t start = pos + offset;
            const int32_t payload = start + code;
            int32_t next = 0;
            const int nextCode = HEVCFindNextStartCode(s.data() + payload, n - payload, &next);
            const int32_t end = nextCode ? payload + next : n;
            const bool vcl = HEVCIsVclNalType(HEVCGetNalUnitType(s.data() + payload, end - payload));
            // A return of 0, not of nonzero, counts as the first slice; the helper is asked about
            // VCL units only.
            const bool firstSlice = vcl && HEVCIsFirstSliceSegment(s.data() + payload, end - payload) == 0;
            // Take parameter sets, a first slice, a second slice, then a non-VCL unit. The first
            // parameter set opens a unit, the others and the first slice join it because
            // afterSlice is false, the second slice stays because it is not a first one, and the
            // last opens the next unit.
            if (afterSlice && (!vcl || firstSlice))
                out.emplace_back();
            // Covers a stream that begins with a later slice of a picture: the test above opens
            // nothing, and back() needs an element.
            if (out.empty())
                out.emplace_back();
            // The start code is copied along with the payload, so each access unit is a complete
            // Annex B piece that can be parsed by itself.
            out.back().insert(out.back().end(), s.begin() + start, s.begin() + end);
            afterSlice = vcl;
            // Carries the search result over, so no stretch of the stream is scanned twice.
            pos = payload;
            offset = next;
            code = nextCode;
        }
        return out;
    }();
    return units;
}

// The caller's info is not reset here, so from the second pass on the units go into a record that
// earlier passes have filled.
void ParseUnits(HEVCStreamInfo& info) {
    for (const Bytes& unit : AccessUnits())
        benchmark::DoNotOptimize(info.ParseAnnexB(unit.data(), static_cast<int32_t>(unit.size())));
}

void BM_ParseAnnexB_PerAccessUnit(benchmark::State& state) {
    HEVCStreamInfo info;
    for (auto _ : state)
        ParseUnits(info);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Stream().size()));
    state.counters["units"] = static_cast<double>(AccessUnits().size());
}

// The hevc parser, opened once, fed every access unit in turn.
class PeerParser {
public:
    // The context is allocated but not opened with avcodec_open2: just the parser runs, and no
    // picture is decoded.
    PeerParser()
        : mContext(avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_HEVC))),
          mParser(av_parser_init(AV_CODEC_ID_HEVC)) {}
    ~PeerParser() {
        av_parser_close(mParser);
        avcodec_free_context(&mContext);
    }
    // The destructor frees both raw pointers, so a copy would free them twice.
    PeerParser(const PeerParser&) = delete;
    PeerParser& operator=(const PeerParser&) = delete;

    void ParseUnits() {
        for (const Bytes& unit : AccessUnits()) {
            const uint8_t* in = unit.data();
            int left = static_cast<int>(unit.size());
            uint8_t* out = nullptr;
            int outSize = 0;
            // The parser may take fewer bytes than offered, so the rest is offered again until the
            // unit is used up. Its state carries over between units and passes.
            while (left > 0) {
                const int used =
                    av_parser_parse2(mParser, mContext, &out, &outSize, in, left, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
                in += used;
                left -= used;
                benchmark::DoNotOptimize(out);
            }
        }
    }

private:
    AVCodecContext* mContext;
    AVCodecParserContext* mParser;
};

void BM_LibavcodecParser_PerAccessUnit(benchmark::State& state) {
    PeerParser peer;
    for (auto _ : state)
        peer.ParseUnits();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Stream().size()));
}

const HEVCStreamInfo& Filled() {
    static const HEVCStreamInfo info = [] {
        HEVCStreamInfo s;
        s.ParseAnnexB(Stream().data(), static_cast<int32_t>(Stream().size()));
        return s;
    }();
    return info;
}

// The copy is destroyed on return, so a pass times construction and destruction together.
void CopyOnce(const HEVCStreamInfo& source) {
    HEVCStreamInfo copy(source);
    benchmark::DoNotOptimize(copy);
}

void BM_CopyHEVCStreamInfo(benchmark::State& state) {
    const HEVCStreamInfo& source = Filled();
    for (auto _ : state)
        CopyOnce(source);
    state.SetItemsProcessed(state.iterations());
}

// The destination must be at least as long as the source. The clobber makes the written bytes
// count as used, which keeps the memcpy from being optimised away.
void MemcpyOnce(const std::vector<uint8_t>& from, std::vector<uint8_t>& to) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
}

void BM_MemcpyH264Record(benchmark::State& state) {
    // Just the size of H264StreamInfo matters here; no such object is built. Both buffers are
    // allocated before the loop, so allocation is not timed.
    std::vector<uint8_t> from(sizeof(H264StreamInfo), 0x5A);
    std::vector<uint8_t> to(sizeof(H264StreamInfo));
    for (auto _ : state)
        MemcpyOnce(from, to);
    state.SetItemsProcessed(state.iterations());
}


void BM_ParseAnnexB_PerAccessUnit_Turns(benchmark::State& state) {
    HEVCStreamInfo info;
    PeerParser peer;
    // The second argument is the amount of work in one pass: the stream's bytes here, a single
    // copy in the row below.
    CBenchRepeatsInTurns(state, double(Stream().size()), [&] { ParseUnits(info); }, [&] { peer.ParseUnits(); });
}

void BM_CopyHEVCStreamInfo_Turns(benchmark::State& state) {
    const HEVCStreamInfo& source = Filled();
    std::vector<uint8_t> from(sizeof(H264StreamInfo), 0x5A);
    std::vector<uint8_t> to(sizeof(H264StreamInfo));
    CBenchRepeatsInTurns(state, 1, [&] { CopyOnce(source); }, [&] { MemcpyOnce(from, to); });
}

BENCHMARK(BM_ParseAnnexB_PerAccessUnit);
BENCHMARK(BM_LibavcodecParser_PerAccessUnit);
BENCHMARK(BM_CopyHEVCStreamInfo);
BENCHMARK(BM_MemcpyH264Record);
BENCHMARK(BM_ParseAnnexB_PerAccessUnit_Turns)->UseManualTime();
BENCHMARK(BM_CopyHEVCStreamInfo_Turns)->UseManualTime();

// Keeps each run's throughput so that the pairs can be compared at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // The order of the tests decides the map: a run that reports bytes or items per second
            // goes to mRates even if it also has a rate_ratio.
            if (run.counters.count("bytes_per_second"))
                mRates[run.benchmark_name()] = run.counters.at("bytes_per_second");
            else if (run.counters.count("items_per_second"))
                mRates[run.benchmark_name()] = run.counters.at("items_per_second");
            else if (run.counters.count("rate_ratio") &&
                     (run.run_type == Run::RT_Iteration || run.aggregate_name == "median"))
                mTurns[run.run_name.function_name] = run.counters.at("rate_ratio");
        }
        // Without this call the usual console table would not be printed.
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const {
        const char* pairs[][3] = {{"BM_ParseAnnexB_PerAccessUnit", "BM_LibavcodecParser_PerAccessUnit", "MB/s"},
                                  {"BM_CopyHEVCStreamInfo", "BM_MemcpyH264Record", "k copies/s"}};
        for (const auto& pair : pairs) {
            const auto a = mRates.find(pair[0]);
            const auto b = mRates.find(pair[1]);
            // A pair is left out when a filter kept one of its rows from running, or when the
            // divisor is not positive.
            if (a == mRates.end() || b == mRates.end() || b->second <= 0)
                continue;
            // Scales the printed rates only: 250e6 bytes per second prints as 250.0 MB/s, 5000
            // copies as 5.0 k copies/s. The ratio uses the raw rates, and above 1 means the
            // HEVCStreamInfo side is faster.
            const double scale = std::string(pair[2]) == "MB/s" ? 1e6 : 1e3;
            std::printf("%-34s %9.1f %s   %-34s %9.1f %s   ratio %.2f\n", pair[0], a->second / scale, pair[2], pair[1],
                        b->second / scale, pair[2], a->second / b->second);
        }
        std::printf("HEVCStreamInfo copied: %zu bytes of record, %zu access units in the stream\n",
                    sizeof(HEVCStreamInfo), AccessUnits().size());
        for (const auto& [name, ratio] : mTurns)
            std::printf("%-36s ratio %.2f (in turns with its peer, median of the turn ratios)\n", name.c_str(), ratio);
    }

private:
    std::map<std::string, double> mRates;
    std::map<std::string, double> mTurns;
};

}  // namespace

int main(int argc, char** argv) {
    av_log_set_level(AV_LOG_QUIET);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Must follow the run, since ReportRuns fills the maps that are printed here.
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
