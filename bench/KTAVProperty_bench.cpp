// Setting an integer property by name, with 0, 1 and 10 observers on it.

#include "engine/core/KTAVObject.h"
#include "engine/core/KVCMapBuilder.h"

#include <benchmark/benchmark.h>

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

} // namespace
