// Setting an integer property by name, with 0, 1 and 10 observers on it;
// peers: the same set with no observer, alone and followed by ten plain
// virtual calls (what ten observers cost at the least).

#include "engine/core/KTAVObject.h"
#include "engine/core/KVCMapBuilder.h"

#include <benchmark/benchmark.h>

#include "BenchPeers.h"

#include <memory>
#include <vector>

namespace {

const std::string kLevel = "Bench Level";

class BenchObject : public KTAVObject {
public:
    BenchObject()
        : KTAVObject("Bench", GetPropertyList())
    {
    }
    static const KVCMap* GetPropertyList()
    {
        static const KVCMap* map =
            KVCMapBuilder<BenchObject>(KTAVObject::GetPropertyList())
                .Int(kLevel, KVCPropertyAccessReadWrite, &BenchObject::SetLevel, &BenchObject::GetLevel)
                .Build();
        return map;
    }
    void SetLevel(int64_t v) { mLevel = v; }
    int64_t GetLevel() const { return mLevel; }

private:
    int64_t mLevel = 0;
};

class NullObserver : public KVObserver {
public:
    using KVObserver::UpdateObserver;
    void UpdateObserver(const std::string&, KTAVPropertyKVPair pair, KVCProperty*) override
    {
        benchmark::DoNotOptimize(pair.value.intValue);
    }
};

void BM_SetIntProperty(benchmark::State& state)
{
    auto object = std::make_shared<BenchObject>();
    std::vector<std::shared_ptr<NullObserver>> observers;
    for (int64_t i = 0; i < state.range(0); ++i) {
        observers.push_back(std::make_shared<NullObserver>());
        object->AddPropertyObserver(KVOItem::FromWeak(observers.back()), kLevel);
    }
    int64_t value = 0;
    for (auto _ : state)
        object->SetIntProperty(kLevel, ++value);
    for (const auto& observer : observers)
        object->RemovePropertyObserver(KVOItem::FromWeak(observer), kLevel);
}
BENCHMARK(BM_SetIntProperty)->Arg(0)->Arg(1)->Arg(10);

// The set with no observer, then the observers' method called directly, as a
// plain loop of virtual calls would call it.
void BM_SetIntPropertyThenPlainCalls(benchmark::State& state)
{
    auto object = std::make_shared<BenchObject>();
    std::vector<std::shared_ptr<NullObserver>> observers;
    std::vector<KVObserver*> plain;
    for (int64_t i = 0; i < state.range(0); ++i) {
        observers.push_back(std::make_shared<NullObserver>());
        plain.push_back(observers.back().get());
    }
    KTAVPropertyKVPair pair(KVCPropertyTypeInteger, kLevel);
    const std::string id = object->GetObjectID();
    int64_t value = 0;
    for (auto _ : state) {
        object->SetIntProperty(kLevel, ++value);
        pair.value.intValue = value;
        for (KVObserver* observer : plain) {
            benchmark::DoNotOptimize(observer);
            observer->UpdateObserver(id, pair, nullptr);
        }
    }
}
BENCHMARK(BM_SetIntPropertyThenPlainCalls)->Arg(10);

PONTARO_BENCH_PEER("property set with 10 observers vs with none", "BM_SetIntProperty/10", "BM_SetIntProperty/0");
PONTARO_BENCH_PEER("property set with 10 observers vs none plus ten plain virtual calls", "BM_SetIntProperty/10",
                   "BM_SetIntPropertyThenPlainCalls/10");
PONTARO_BENCH_PEER("property set with 1 observer vs with none", "BM_SetIntProperty/1", "BM_SetIntProperty/0");

} // namespace
