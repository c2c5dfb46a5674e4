// Lookups in the frame library's hash table while one thread keeps inserting,
// beside a std::unordered_map under a std::shared_mutex doing the same work
// (a shared lock and a new reference per lookup, an exclusive lock per
// insert), in the same run.
#include <benchmark/benchmark.h>

#include "BenchPeers.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "portable-core/base/NoxHash.h"
#include "portable-core/objects/CCountedObject.h"
#include "portable-core/objects/CHashRecordKeyTraits.h"
#include "portable-core/objects/TBarebonesHashTable.h"

namespace {

using Clock = std::chrono::steady_clock;

class CValue : public virtual CCountedObject {
public:
    explicit CValue(uint32_t key) : mKey(key) {}
    const uint32_t mKey;
};

using Table = TBarebonesHashTable<NoxHash128State, CValue, CHashRecordKeyTraits>;

constexpr uint32_t kKeys = 20000;
constexpr int kFindsPerThread = 400000;

NoxHash128State MakeKey(uint32_t n)
{
    NoxHash128State key{{0, 0, 0, 0}, 0, 1};
    HashMixWord(key, n, 33);
    return key;
}

struct Key128Hash {
    size_t operator()(const std::array<uint32_t, 4>& k) const { return k[0] ^ k[1] ^ k[2] ^ k[3]; }
};

// The peer: the map a user would otherwise pick, with a reader-writer lock.
class CLockedMap {
public:
    CCountedPtr<CValue> Find(const std::array<uint32_t, 4>& key) const
    {
        std::shared_lock lock(mMutex);
        const auto it = mMap.find(key);
        return it == mMap.end() ? nullptr : it->second;
    }
    void Insert(const std::array<uint32_t, 4>& key, CValue* value)
    {
        std::unique_lock lock(mMutex);
        mMap[key] = value;
    }

private:
    mutable std::shared_mutex mMutex;
    std::unordered_map<std::array<uint32_t, 4>, CCountedPtr<CValue>, Key128Hash> mMap;
};

struct Fixture {
    std::vector<NoxHash128State> keys;
    std::vector<std::array<uint32_t, 4>> peerKeys;
    // Two values per key, which the inserter swaps in turn: lookups touch
    // the counts of many values, as a cache of many entries does.
    std::vector<CCountedPtr<CValue>> values[2];
    Table table{static_cast<int>(kKeys) * 12};  // never grows while measured
    CLockedMap peer;

    Fixture()
    {
        for (uint32_t n = 0; n < kKeys; ++n) {
            keys.push_back(MakeKey(n + 1));
            const NoxHash128State& k = keys.back();
            peerKeys.push_back({k.accumulator[0], k.accumulator[1], k.accumulator[2], k.accumulator[3]});
        }
        for (uint32_t n = 0; n < kKeys; ++n) {
            values[0].emplace_back(new CValue(n));
            values[1].emplace_back(new CValue(n));
            table.Insert(keys[n], values[0][n].get());
            peer.Insert(peerKeys[n], values[0][n].get());
        }
    }
};

Fixture& SharedFixture()
{
    static Fixture fixture;
    return fixture;
}

// Runs finders threads of kFindsPerThread lookups each while one thread
// inserts; answers the seconds the finders took and counts the inserts.
template <class FindFn, class InsertFn>
double RunRound(int finders, FindFn find, InsertFn insert, int64_t& inserts)
{
    std::atomic<bool> stop{false};
    std::atomic<int> ready{0};
    std::thread inserter([&] {
        int64_t n = 0;
        ready.fetch_add(1);
        while (!stop.load(std::memory_order_relaxed)) {
            insert(static_cast<uint32_t>(n % kKeys), static_cast<int>(n / kKeys % 2));
            ++n;
        }
        inserts += n;
    });
    std::vector<std::thread> threads;
    std::atomic<bool> go{false};
    for (int t = 0; t < finders; ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (!go.load(std::memory_order_acquire)) {
            }
            uint32_t index = static_cast<uint32_t>(t) * 7919u % kKeys;
            for (int i = 0; i < kFindsPerThread; ++i) {
                benchmark::DoNotOptimize(find(index));
                index += 9973u;
                if (index >= kKeys)
                    index -= kKeys;
            }
        });
    }
    while (ready.load() < finders + 1) {
    }
    const Clock::time_point start = Clock::now();
    go.store(true, std::memory_order_release);
    for (std::thread& thread : threads)
        thread.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    stop.store(true);
    inserter.join();
    return seconds;
}

// Each iteration is one round of lookups; the time is the finders' time, and
// the inserter's figure is a counter.
template <class FindFn, class InsertFn>
void RunFindBenchmark(benchmark::State& state, FindFn find, InsertFn insert)
{
    const int finders = static_cast<int>(state.range(0));
    double seconds = 0;
    int64_t inserts = 0;
    for (auto _ : state) {
        const double round = RunRound(finders, find, insert, inserts);
        seconds += round;
        state.SetIterationTime(round);
    }
    state.SetItemsProcessed(state.iterations() * finders * kFindsPerThread);
    state.counters["inserts_per_s"] = static_cast<double>(inserts) / seconds;
}

void BM_TableFindWhileInserting(benchmark::State& state)
{
    Fixture& f = SharedFixture();
    RunFindBenchmark(
        state, [&](uint32_t i) { return f.table.Find(f.keys[i]).get() != nullptr; },
        [&](uint32_t i, int v) { f.table.Insert(f.keys[i], f.values[v][i].get()); });
}
BENCHMARK(BM_TableFindWhileInserting)->Arg(1)->Arg(8)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LockedMapFindWhileInserting(benchmark::State& state)
{
    Fixture& f = SharedFixture();
    RunFindBenchmark(
        state, [&](uint32_t i) { return f.peer.Find(f.peerKeys[i]).get() != nullptr; },
        [&](uint32_t i, int v) { f.peer.Insert(f.peerKeys[i], f.values[v][i].get()); });
}
BENCHMARK(BM_LockedMapFindWhileInserting)->Arg(1)->Arg(8)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

PONTARO_BENCH_PEER("TBarebonesHashTable Find under one inserter vs std::unordered_map + std::shared_mutex, 1 thread",
                   "BM_TableFindWhileInserting/1/iterations:5/manual_time",
                   "BM_LockedMapFindWhileInserting/1/iterations:5/manual_time");
PONTARO_BENCH_PEER("TBarebonesHashTable Find under one inserter vs std::unordered_map + std::shared_mutex, 8 threads",
                   "BM_TableFindWhileInserting/8/iterations:5/manual_time",
                   "BM_LockedMapFindWhileInserting/8/iterations:5/manual_time");

} // namespace
