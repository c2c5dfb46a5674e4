// Reference counting and pooled objects on the paths that frames take.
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

// Every thread copies and drops the same object, so the count's cache line
// moves between cores as frames' counts do.
void BM_CountedPtrCopyReset(benchmark::State& state)
{
    CCountedPtr<CCountedObject>& shared = SharedObject();
    for (auto _ : state) {
        CCountedPtr<CCountedObject> copy = shared;
        benchmark::DoNotOptimize(copy.get());
        copy.reset();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CountedPtrCopyReset)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

// The peer: std::shared_ptr copied and dropped the same way.
void BM_SharedPtrCopyReset(benchmark::State& state)
{
    static const std::shared_ptr<int> shared = std::make_shared<int>(1);
    for (auto _ : state) {
        std::shared_ptr<int> copy = shared;
        benchmark::DoNotOptimize(copy.get());
        copy.reset();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SharedPtrCopyReset)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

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
// allocation happens. With several threads the pool is contended.
void BM_RecycledAcquireRelease(benchmark::State& state)
{
    CCountedPtr<PooledStore>& store = SharedStore();
    for (auto _ : state) {
        CRecycledCountedObjectPtr object = store->Acquire(true);
        benchmark::DoNotOptimize(object.get());
        object.reset();
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0)
        state.counters["live"] = store->GetLiveCount();
}
BENCHMARK(BM_RecycledAcquireRelease)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

// The peer: a new object from the heap each time, released by its last reference.
void BM_NewCountedObject(benchmark::State& state)
{
    for (auto _ : state) {
        CCountedPtr<CCountedObject> object(new CCountedObject());
        benchmark::DoNotOptimize(object.get());
        object.reset();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NewCountedObject)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

PONTARO_BENCH_PEER("CCountedPtr copy+reset vs std::shared_ptr, 1 thread", "BM_CountedPtrCopyReset/real_time/threads:1",
                   "BM_SharedPtrCopyReset/real_time/threads:1");
PONTARO_BENCH_PEER("CCountedPtr copy+reset vs std::shared_ptr, 4 threads", "BM_CountedPtrCopyReset/real_time/threads:4",
                   "BM_SharedPtrCopyReset/real_time/threads:4");
PONTARO_BENCH_PEER("recycled store acquire+release vs new+delete, 1 thread",
                   "BM_RecycledAcquireRelease/real_time/threads:1", "BM_NewCountedObject/real_time/threads:1");
PONTARO_BENCH_PEER("recycled store acquire+release vs new+delete, 4 threads",
                   "BM_RecycledAcquireRelease/real_time/threads:4", "BM_NewCountedObject/real_time/threads:4");

} // namespace
