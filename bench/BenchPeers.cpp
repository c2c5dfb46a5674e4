// The main of every benchmark program: runs the benchmarks with the console
// reporter, then prints the ratio of each declared pair.

#include "BenchPeers.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    double runSeconds = 0.0; // the run's timed seconds, all iterations
};

Figure FigureOf(const benchmark::BenchmarkReporter::Run& run)
{
    Figure figure;
    figure.runSeconds = run.real_accumulated_time;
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

// Collects each run's figure without printing (the turns below).
class SilentReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                mFigure = FigureOf(run);
    }
    Figure mFigure;
};

std::string ExactFilter(const std::string& name)
{
    std::string filter = "^";
    for (char c : name) {
        if (std::strchr("\\^$.|?*+()[]{}", c))
            filter += '\\';
        filter += c;
    }
    return filter + "$";
}

bool RunOnce(const std::string& name, double* nsPerItem)
{
    SilentReporter silent;
    if (benchmark::RunSpecifiedBenchmarks(&silent, ExactFilter(name)) != 1 || silent.mFigure.nsPerItem <= 0.0)
        return false;
    *nsPerItem = silent.mFigure.nsPerItem;
    return true;
}

double MedianOf(std::vector<double>& values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// A pair whose two sides ran as separate benchmarks, minutes apart, saw two
// moments of a shared machine; its ratio is taken again from short runs of
// the two in turns (which goes first alternates), the median of the
// turn-by-turn ratios. Pairs timed in turns within their iterations (a
// "<run>:peer" side) keep theirs; so does a pair whose first run of a side
// took longer than kLongestTurnSeconds (a whole-program run), whose ratio
// stays that of the medians ("apart").
constexpr double kLongestTurnSeconds = 3.0;

struct TurnRatio {
    double ours = 0.0;
    double peer = 0.0;
    double ratio = 0.0;
};

bool TimeInTurns(const Pair& pair, int turns, TurnRatio* result)
{
    std::vector<double> ours, peer, ratios;
    for (int turn = 0; turn < turns; ++turn) {
        double o = 0.0;
        double p = 0.0;
        const bool peerFirst = (turn & 1) != 0;
        if (peerFirst && !RunOnce(pair.peer, &p))
            return false;
        if (!RunOnce(pair.ours, &o))
            return false;
        if (!peerFirst && !RunOnce(pair.peer, &p))
            return false;
        ours.push_back(o);
        peer.push_back(p);
        ratios.push_back(o / p);
    }
    result->ours = MedianOf(ours);
    result->peer = MedianOf(peer);
    result->ratio = MedianOf(ratios);
    return true;
}

void PrintRatios(const RecordingReporter& reporter, int turns)
{
    struct Row {
        const Pair* pair;
        double ours;
        double peer;
        double ratio;
        const char* how;
    };
    std::vector<Row> rows;
    for (const Pair& pair : Pairs()) {
        Figure ours;
        Figure peer;
        if (!reporter.Find(pair.ours, &ours) || !reporter.Find(pair.peer, &peer) || peer.nsPerItem <= 0.0)
            continue;
        Row row{&pair, ours.nsPerItem, peer.nsPerItem, ours.nsPerItem / peer.nsPerItem, "apart"};
        const bool withinIterations = pair.peer.size() > 5 && pair.peer.compare(pair.peer.size() - 5, 5, ":peer") == 0;
        TurnRatio turned;
        if (withinIterations)
            row.how = "turns";
        else if (turns > 0 && ours.runSeconds <= kLongestTurnSeconds && peer.runSeconds <= kLongestTurnSeconds &&
                 TimeInTurns(pair, turns, &turned))
            row = Row{&pair, turned.ours, turned.peer, turned.ratio, "turns"};
        rows.push_back(row);
    }
    std::printf("\n%-60s %14s %14s %10s\n", "ours / peer (time per item)", "ours ns", "peer ns", "ratio");
    for (const Row& row : rows) {
        std::printf("%-60s %14.3f %14.3f %10.3f\n", row.pair->caseText.c_str(), row.ours, row.peer, row.ratio);
        std::printf("    %s vs %s (%s)\n", row.pair->ours.c_str(), row.pair->peer.c_str(), row.how);
    }
    std::printf("\n");
    for (const Row& row : rows)
        std::printf("ratio\t%s\t%.3f\n", row.pair->caseText.c_str(), row.ratio);
    std::fflush(stdout);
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

// "--turns=N" (ours, taken out before Google Benchmark reads the rest): the
// turns each pair timed apart is run again in (default 5; 0: none).
int TakeTurnsArgument(int* argc, char** argv)
{
    int turns = 5;
    int kept = 0;
    for (int i = 0; i < *argc; ++i) {
        if (i > 0 && std::strncmp(argv[i], "--turns=", 8) == 0)
            turns = std::max(0, std::atoi(argv[i] + 8));
        else
            argv[kept++] = argv[i];
    }
    *argc = kept;
    return turns;
}

int main(int argc, char** argv)
{
    const int turns = TakeTurnsArgument(&argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The turns are short single runs: the flags are read again without
    // repetitions, output file or filter.
    char name[] = "turns";
    char minTime[] = "--benchmark_min_time=0.1";
    char once[] = "--benchmark_repetitions=1";
    char noFile[] = "--benchmark_out=";
    char inOrder[] = "--benchmark_enable_random_interleaving=false";
    char* turnArgs[] = {name, minTime, once, noFile, inOrder, nullptr};
    int turnCount = 5;
    benchmark::Initialize(&turnCount, turnArgs);
    PrintRatios(reporter, turns);
    benchmark::Shutdown();
    return 0;
}
