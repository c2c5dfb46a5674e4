// Setting an integer property by name, with 0, 1 and 10 observers on it;
// peers: the same set with no observer, alone and followed by ten plain
// virtual calls (what ten observers cost at the least), each timed in turns
// with ours.

#include "engine/core/KTAVObject.h"
#include "engine/core/KVCMapBuilder.h"

#include <benchmark/benchmark.h>

#include "BenchPeers.h"

#include <memory>
#include <vector>

namespace {

const std::string kLevel = "Bench Level";

// Observers are kept by the class's property map, which every object of the
// class shares: ours and the peer, timed in turns side by side, are objects
// of two classes (two maps), so that the peer's set calls none of ours'
// observers.
template <int Kind>
class BenchObjectOf : public KTAVObject {
public:
    BenchObjectOf()
        : KTAVObject("Bench", GetPropertyList())
    {
    }
    static const KVCMap* GetPropertyList()
    {
        static const KVCMap* map =
            KVCMapBuilder<BenchObjectOf>(KTAVObject::GetPropertyList())
                .Int(kLevel, KVCPropertyAccessReadWrite, &BenchObjectOf::SetLevel, &BenchObjectOf::GetLevel)
                .Build();
        return map;
    }
    void SetLevel(int64_t v) { mLevel = v; }
    int64_t GetLevel() const { return mLevel; }

private:
    int64_t mLevel = 0;
};
using BenchObject = BenchObjectOf<0>;
using PeerObject = BenchObjectOf<1>;

class NullObserver : public KVObserver {
public:
    using KVObserver::UpdateObserver;
    void UpdateObserver(const std::string&, KTAVPropertyKVPair pair, KVCProperty*) override
    {
        benchmark::DoNotOptimize(pair.value.intValue);
    }
};

// The observed object: an Object with `count` observers on its level.
template <class Object>
class Observed {
public:
    explicit Observed(int64_t count) : mObject(std::make_shared<Object>())
    {
        for (int64_t i = 0; i < count; ++i) {
            mObservers.push_back(std::make_shared<NullObserver>());
            mObject->AddPropertyObserver(KVOItem::FromWeak(mObservers.back()), kLevel);
        }
    }
    ~Observed()
    {
        for (const auto& observer : mObservers)
            mObject->RemovePropertyObserver(KVOItem::FromWeak(observer), kLevel);
    }
    void Set() { mObject->SetIntProperty(kLevel, ++mValue); }

private:
    std::shared_ptr<Object> mObject;
    std::vector<std::shared_ptr<NullObserver>> mObservers;
    int64_t mValue = 0;
};

// The set with no observer, then the observers' method called directly, as a
// plain loop of virtual calls would call it.
class PlainCalls {
public:
    explicit PlainCalls(int64_t count)
        : mObject(std::make_shared<PeerObject>()), mPair(KVCPropertyTypeInteger, kLevel), mId(mObject->GetObjectID())
    {
        for (int64_t i = 0; i < count; ++i) {
            mObservers.push_back(std::make_shared<NullObserver>());
            mPlain.push_back(mObservers.back().get());
        }
    }
    void Set()
    {
        mObject->SetIntProperty(kLevel, ++mValue);
        mPair.value.intValue = mValue;
        for (KVObserver* observer : mPlain) {
            benchmark::DoNotOptimize(observer);
            observer->UpdateObserver(mId, mPair, nullptr);
        }
    }

private:
    std::shared_ptr<PeerObject> mObject;
    std::vector<std::shared_ptr<NullObserver>> mObservers;
    std::vector<KVObserver*> mPlain;
    KTAVPropertyKVPair mPair;
    const std::string mId;
    int64_t mValue = 0;
};

constexpr int kCalls = 10000;

// Argument: observers on the set; the peer, in turns, the set with none.
void BM_SetIntProperty(benchmark::State& state)
{
    Observed<BenchObject> ours(state.range(0));
    Observed<PeerObject> none(0);
    PontaroBenchCallsInTurns(state, kCalls, [&] { ours.Set(); }, [&] { none.Set(); });
}
BENCHMARK(BM_SetIntProperty)->Arg(1)->Arg(10)->UseManualTime();

// Argument: observers on the set; the peer, in turns, the set with none
// followed by as many plain virtual calls.
void BM_SetIntPropertyVsPlainCalls(benchmark::State& state)
{
    Observed<BenchObject> ours(state.range(0));
    PlainCalls plain(state.range(0));
    PontaroBenchCallsInTurns(state, kCalls, [&] { ours.Set(); }, [&] { plain.Set(); });
}
BENCHMARK(BM_SetIntPropertyVsPlainCalls)->Arg(10)->UseManualTime();

PONTARO_BENCH_PEER("property set with 10 observers vs with none", "BM_SetIntProperty/10/manual_time",
                   "BM_SetIntProperty/10/manual_time:peer");
PONTARO_BENCH_PEER("property set with 10 observers vs none plus ten plain virtual calls",
                   "BM_SetIntPropertyVsPlainCalls/10/manual_time", "BM_SetIntPropertyVsPlainCalls/10/manual_time:peer");
PONTARO_BENCH_PEER("property set with 1 observer vs with none", "BM_SetIntProperty/1/manual_time",
                   "BM_SetIntProperty/1/manual_time:peer");

} // namespace
