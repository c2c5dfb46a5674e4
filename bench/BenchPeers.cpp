// The main of every benchmark program: runs the benchmarks with the console
// reporter, then prints the ratio of each declared pair.

#include "BenchPeers.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct Pair {
    std::string caseText;
    std::string ours;
    std::string peer;
};

std::vector<Pair>& Pairs()
{
    static std::vector<Pair> pairs;
    return pairs;
}

double NanosecondsPer(benchmark::TimeUnit unit)
{
    switch (unit) {
    case benchmark::kSecond:
        return 1e9;
    case benchmark::kMillisecond:
        return 1e6;
    case benchmark::kMicrosecond:
        return 1e3;
    default:
        return 1.0;
    }
}

// Nanoseconds per item of one run, or per iteration when it counts no items.
struct Figure {
    double nsPerItem = 0.0;
    bool fromItems = false;
};

Figure FigureOf(const benchmark::BenchmarkReporter::Run& run)
{
    Figure figure;
    const auto turns = run.counters.find("ours_ns");
    if (turns != run.counters.end() && turns->second.value > 0.0) {
        figure.nsPerItem = turns->second.value;
        figure.fromItems = true;
        return figure;
    }
    const auto items = run.counters.find("items_per_second");
    if (items != run.counters.end() && items->second.value > 0.0) {
        figure.nsPerItem = 1e9 / items->second.value;
        figure.fromItems = true;
    } else {
        figure.nsPerItem = run.GetAdjustedRealTime() * NanosecondsPer(run.time_unit);
    }
    return figure;
}

// The console output, plus every iteration run's figure by run name (several
// repetitions: all of them, the median is used).
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                mFigures[run.benchmark_name()].push_back(FigureOf(run));
                // A run timed in turns carries its peer's figure too: ours
                // over the median of the turn-by-turn ratios when it has
                // them, else the peer's own median.
                const auto ours = run.counters.find("ours_ns");
                const auto ratio = run.counters.find("turn_ratio");
                const auto peer = run.counters.find("peer_ns");
                if (ours != run.counters.end() && ratio != run.counters.end() && ratio->second.value > 0.0)
                    mFigures[run.benchmark_name() + ":peer"].push_back(
                        Figure{ours->second.value / ratio->second.value, true});
                else if (peer != run.counters.end() && peer->second.value > 0.0)
                    mFigures[run.benchmark_name() + ":peer"].push_back(Figure{peer->second.value, true});
            }
        }
    }

    bool Find(const std::string& name, Figure* figure) const
    {
        const auto it = mFigures.find(name);
        if (it == mFigures.end() || it->second.empty())
            return false;
        std::vector<Figure> sorted = it->second;
        std::sort(sorted.begin(), sorted.end(),
                  [](const Figure& a, const Figure& b) { return a.nsPerItem < b.nsPerItem; });
        *figure = sorted[sorted.size() / 2];
        return true;
    }

private:
    std::map<std::string, std::vector<Figure>> mFigures;
};

void PrintRatios(const RecordingReporter& reporter)
{
    std::vector<std::string> lines;
    std::printf("\n%-60s %14s %14s %10s\n", "ours / peer (time per item)", "ours ns", "peer ns", "ratio");
    for (const Pair& pair : Pairs()) {
        Figure ours;
        Figure peer;
        if (!reporter.Find(pair.ours, &ours) || !reporter.Find(pair.peer, &peer) || peer.nsPerItem <= 0.0)
            continue;
        const double ratio = ours.nsPerItem / peer.nsPerItem;
        std::printf("%-60s %14.3f %14.3f %10.3f\n", pair.caseText.c_str(), ours.nsPerItem, peer.nsPerItem, ratio);
        std::printf("    %s vs %s\n", pair.ours.c_str(), pair.peer.c_str());
        char line[512];
        std::snprintf(line, sizeof line, "ratio\t%s\t%.3f", pair.caseText.c_str(), ratio);
        lines.push_back(line);
    }
    std::printf("\n");
    for (const std::string& line : lines)
        std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

double MedianOf(std::vector<double>& values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

} // namespace

PontaroBenchTurns::~PontaroBenchTurns()
{
    if (!mOurs.empty() && mItems > 0.0) {
        std::vector<double> ratios;
        for (size_t i = 0; i < mOurs.size(); ++i)
            if (mPeer[i] > 0.0)
                ratios.push_back(mOurs[i] / mPeer[i]);
        mState.counters["ours_ns"] = MedianOf(mOurs) * 1e9 / mItems;
        mState.counters["peer_ns"] = MedianOf(mPeer) * 1e9 / mItems;
        mState.counters["turn_ratio"] = MedianOf(ratios);
    }
}

int PontaroBenchPeer(const char* caseText, const char* ours, const char* peer)
{
    Pairs().push_back(Pair{caseText, ours, peer});
    return static_cast<int>(Pairs().size());
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
