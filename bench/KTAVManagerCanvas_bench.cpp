// One canvas-rate query as the processor's video thread makes it on every
// tick: the manager's GetCanvasFramerate for a unit of the preview pipeline
// (owner walk, recording test, the settings values under their mutex, the
// stored canvas under its own), beside a plain loop that takes one
// uncontended mutex and picks the smaller of two rates.

#include "BenchPeers.h"

#include "engine/manager/KTAVManager.h"
#include "tests/support/KTAVTestPipeline.h"
#include "tests/support/KTAVTestUnits.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace {

class CanvasPipeline final : public KTAVTestPipeline {
public:
    CanvasPipeline() : KTAVTestPipeline(1) {}
    KTCSizeInteger GetMaxSourceResolution() const override { return {1920, 1080}; }
    double GetMaxSourceFramerate() const override { return 59.94; }
};

void BM_GetCanvasFramerate(benchmark::State& state)
{
    KTAVManager* manager = KTAVManager::GetInstance();
    auto pipeline = std::make_shared<CanvasPipeline>();
    manager->AddPipeline(pipeline);
    // The processor asks for itself, one owner below the pipeline.
    auto unit = std::make_shared<KTAVTestFilter>("processor", 1);
    unit->SetOwner(pipeline);
    for (auto _ : state)
        benchmark::DoNotOptimize(manager->GetCanvasFramerate(unit, false));
    state.SetItemsProcessed(state.iterations());
    manager->RemovePipeline(pipeline);
}

void BM_PlainCanvasRate(benchmark::State& state)
{
    std::mutex mutex;
    double limit = 60.0;
    double source = 59.94;
    for (auto _ : state) {
        std::lock_guard<std::mutex> lock(mutex);
        benchmark::DoNotOptimize(limit);
        benchmark::DoNotOptimize(source);
        benchmark::DoNotOptimize(std::min(source, limit));
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_GetCanvasFramerate);
BENCHMARK(BM_PlainCanvasRate);
PONTARO_BENCH_PEER("GetCanvasFramerate of a preview unit vs a plain locked min", "BM_GetCanvasFramerate",
                   "BM_PlainCanvasRate");
