// Reference counting and pooled objects on the paths that frames take, each
// timed in turns with its peer.
#include <benchmark/benchmark.h>

#include <memory>

#include "BenchPeers.h"

#include "portable-core/objects/CCountedObject.h"
#include "portable-core/objects/CRecycledCountedObject.h"
#include "portable-core/objects/CRecycledCountedObjectStore.h"

namespace {

CCountedPtr<CCountedObject>& SharedObject()
{
    static CCountedPtr<CCountedObject> shared(new CCountedObject());
    return shared;
}

// The calls of a turn on every thread.
constexpr int kCalls = 20000;

// Every thread copies and drops the same object, so the count's cache line
// moves between cores as frames' counts do; the peer, in turns,
// std::shared_ptr copied and dropped the same way. Argument: threads.
void BM_CountedPtrCopyReset(benchmark::State& state)
{
    CCountedPtr<CCountedObject>& shared = SharedObject();
    static const std::shared_ptr<int> peer = std::make_shared<int>(1);
    PontaroBenchThreadsInTurns(
        state, static_cast<int>(state.range(0)), kCalls,
        [&] {
            CCountedPtr<CCountedObject> copy = shared;
            benchmark::DoNotOptimize(copy.get());
            copy.reset();
        },
        [] {
            std::shared_ptr<int> copy = peer;
            benchmark::DoNotOptimize(copy.get());
            copy.reset();
        });
}
BENCHMARK(BM_CountedPtrCopyReset)->Arg(1)->Arg(4)->UseManualTime();

class PooledObject : public CRecycledCountedObject {
public:
    explicit PooledObject(const CRecycledCountedObjectStorePtr& store) : CRecycledCountedObject(store) {}
};

class PooledStore : public CRecycledCountedObjectStore {
public:
    CRecycledCountedObjectPtr AttemptToMakeNewObject() override
    {
        return CRecycledCountedObjectPtr(new PooledObject(this));
    }
};

CCountedPtr<PooledStore>& SharedStore()
{
    static CCountedPtr<PooledStore> store(new PooledStore());
    return store;
}

// Acquire from the pool and release back into it; after the first rounds no
// allocation happens. With several threads the pool is contended. The peer,
// in turns: a new object from the heap each time, released by its last
// reference. Argument: threads.
void BM_RecycledAcquireRelease(benchmark::State& state)
{
    CCountedPtr<PooledStore>& store = SharedStore();
    PontaroBenchThreadsInTurns(
        state, static_cast<int>(state.range(0)), kCalls,
        [&] {
            CRecycledCountedObjectPtr object = store->Acquire(true);
            benchmark::DoNotOptimize(object.get());
            object.reset();
        },
        [] {
            CCountedPtr<CCountedObject> object(new CCountedObject());
            benchmark::DoNotOptimize(object.get());
            object.reset();
        });
    state.counters["live"] = store->GetLiveCount();
}
BENCHMARK(BM_RecycledAcquireRelease)->Arg(1)->Arg(4)->UseManualTime();

PONTARO_BENCH_PEER("CCountedPtr copy+reset vs std::shared_ptr, 1 thread", "BM_CountedPtrCopyReset/1/manual_time",
                   "BM_CountedPtrCopyReset/1/manual_time:peer");
PONTARO_BENCH_PEER("CCountedPtr copy+reset vs std::shared_ptr, 4 threads", "BM_CountedPtrCopyReset/4/manual_time",
                   "BM_CountedPtrCopyReset/4/manual_time:peer");
PONTARO_BENCH_PEER("recycled store acquire+release vs new+delete, 1 thread", "BM_RecycledAcquireRelease/1/manual_time",
                   "BM_RecycledAcquireRelease/1/manual_time:peer");
PONTARO_BENCH_PEER("recycled store acquire+release vs new+delete, 4 threads", "BM_RecycledAcquireRelease/4/manual_time",
                   "BM_RecycledAcquireRelease/4/manual_time:peer");

} // namespace
