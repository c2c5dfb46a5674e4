// Smart-folder filtering of a 10,000-recording library: a three-condition
// folder and a two-level "RECORDING" chain, evaluated without and with result
// caching, beside a plain loop computing the same predicate over the same
// records and a std::map lookup loop over the same cache keys.
// Targets: an uncached pass under 10 ms; the cached pass within 2x of the map loop.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BenchPeers.h"

#include "engine/recording/KTAVSmartFolderManager.h"

namespace {

using KTAV_Recording::KTAVRecordingMetaData;

// Measures how fast a smart-folder manager decides which of 10,000 in-memory records match a
// folder. Library() generates the records once from their index, so every benchmark sees identical
// data. MakeManager() states the conditions as query text, and PlainThree() and PlainChain() state
// them again in C++, so a change to one side must be made to the other. Pass() runs a whole
// library through the manager. The benchmark argument picks the folder, 0 or 1, and becomes part
// of the benchmark's name.
const std::vector<KTAVRecordingMetaData>& Library()
{
    static const std::vector<KTAVRecordingMetaData> library = [] {
        const char* games[] = {"race", "shooter", "puzzle", "sports"};
        std::vector<KTAVRecordingMetaData> recordings(10000);
        // Fields cycle with different periods, so the conditions overlap only in part. Record 28
        // is a "race" with rating 28 % 6 - 1 = 3, size 221,732 % 4096 = 548 MiB and width 1920, so
        // it meets both the three conditions and the chain.
        for (size_t i = 0; i < recordings.size(); ++i) {
            KTAVRecordingMetaData& r = recordings[i];
            r.mContent.mTitle = "Recording " + std::to_string(i);
            r.mContent.mGame = games[i % 4];
            // Ratings run from -1 to 4, so "at least 3" keeps two values out of six.
            r.mContent.mRating = static_cast<int32_t>(i % 6) - 1;
            // The shift turns a whole number of MiB, 0 to 4095, into bytes. The cast to 64 bits
            // comes first because the larger values exceed 32 bits.
            r.mFile.mFileSizeBytes = static_cast<int64_t>((i * 7919) % 4096) << 20;
            r.mFile.mCreationDate = 1500000000 + static_cast<int64_t>(i) * 600;
            r.mFile.mOriginalLocation = "/Recordings/" + r.mContent.mGame + "/" + r.mContent.mTitle + ".mp4";
            r.mFormat.mVideoSize = {i % 3 ? 1920 : 1280, i % 3 ? 1080 : 720};
            r.mFormat.mVideoFrameRate = i % 2 ? 59.94 : 30;
        }
        return recordings;
    }();
    return library;
}

// Case 0: the three-condition folder; case 1: the chain Level2 -> Level1 -> Three.
const char* FolderOf(int64_t which)
{
    return which == 0 ? "Three" : "Level2";
}

bool PlainThree(const KTAVRecordingMetaData& r)
{
    // 1024 << 20 is 1,073,741,824, the same limit that the query text spells out in bytes.
    return r.mContent.mGame == "race" && r.mContent.mRating >= 3 && r.mFile.mFileSizeBytes < (1024LL << 20);
}

bool PlainChain(const KTAVRecordingMetaData& r)
{
    // Record 1 fails the three conditions but gets in here through its 59.94 frame rate, then
    // passes the width test. Record 3 gets in the same way and is dropped for its width of 1280.
    const bool level1 = PlainThree(r) || r.mFormat.mVideoFrameRate > 59;
    return level1 && r.mFormat.mVideoSize.width == 1920;
}

std::shared_ptr<KTAVSmartFolderManager> MakeManager()
{
    const auto manager = KTAVSmartFolderManager::Create();
    // The names tie the queries together: Level1 refers to "Three" and Level2 to "Level1", and
    // FolderOf() hands out two of them. Renaming a folder means changing all of these places.
    manager->SetSmartFolderQuery("Three", "(((ContentGame Equals \"race\") AND (ContentRating GreaterOrEqualThan "
                                          "\"3\")) AND (FileSize LessThan \"1073741824\"))");
    manager->SetSmartFolderQuery("Level1", "((RECORDING MATCHES \"Three\") OR (FormatFrameRate GreaterThan \"59\"))");
    manager->SetSmartFolderQuery("Level2", "((RECORDING MATCHES \"Level1\") AND (FormatVideoWidth Equals \"1920\"))");
    return manager;
}

int Pass(KTAVSmartFolderManager& manager, const char* folder)
{
    int matched = 0;
    for (const auto& r : Library()) {
        // Reset for each record, so a match cannot carry over to the next one.
        bool match = false;
        manager.MatchesSmartFolder(folder, r, match);
        matched += match;
    }
    return matched;
}

void BM_SmartFolderUncached(benchmark::State& state)
{
    const auto manager = MakeManager();
    const char* folder = FolderOf(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(Pass(*manager, folder));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Library().size()));
}

void BM_SmartFolderCached(benchmark::State& state)
{
    // The manager is local to this run, so cached results are not shared with the uncached
    // benchmark.
    const auto manager = MakeManager();
    const char* folder = FolderOf(state.range(0));
    manager->SetResultCaching(true);
    Pass(*manager, folder);  // the filtering pass that fills the cache
    for (auto _ : state)
        benchmark::DoNotOptimize(Pass(*manager, folder));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Library().size()));
}

void BM_PlainLoop(benchmark::State& state)
{
    const bool chain = state.range(0) == 1;
    for (auto _ : state) {
        int matched = 0;
        for (const auto& r : Library())
            matched += chain ? PlainChain(r) : PlainThree(r);
        benchmark::DoNotOptimize(matched);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Library().size()));
}

void BM_MapLookup(benchmark::State& state)
{
    // Kept as a string because each map key holds a copy of it.
    const std::string folder = FolderOf(state.range(0));
    std::map<std::pair<std::string, uint64_t>, bool> results;
    // Every key looked up below is inserted here from the same records, which is why the result of
    // find() can be dereferenced without a check.
    for (const auto& r : Library())
        results[{folder, KTAV_Recording::RecordingFileHash(r.mFile)}] = PlainThree(r);
    for (auto _ : state) {
        // Each lookup builds its key anew, so the time covers the file hash and a string copy as
        // well as the tree search.
        int matched = 0;
        for (const auto& r : Library())
            matched += results.find({folder, KTAV_Recording::RecordingFileHash(r.mFile)})->second;
        benchmark::DoNotOptimize(matched);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Library().size()));
}

// Each Arg registers a separate run with a name suffix, such as "/0", which the peer entries below
// have to repeat.
BENCHMARK(BM_SmartFolderUncached)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmartFolderCached)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapLookup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

PONTARO_BENCH_PEER("Smart folder, three conditions, 10,000 recordings uncached vs a plain loop",
                   "BM_SmartFolderUncached/0", "BM_PlainLoop/0");
PONTARO_BENCH_PEER("Smart folder, two-level RECORDING chain, 10,000 recordings uncached vs a plain loop",
                   "BM_SmartFolderUncached/1", "BM_PlainLoop/1");
PONTARO_BENCH_PEER("Smart folder, three conditions, cached pass vs std::map lookups of the same keys",
                   "BM_SmartFolderCached/0", "BM_MapLookup/0");
PONTARO_BENCH_PEER("Smart folder, two-level RECORDING chain, cached pass vs std::map lookups of the same keys",
                   "BM_SmartFolderCached/1", "BM_MapLookup/1");

}  // namespace
