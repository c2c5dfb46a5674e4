// One second of 48 kHz stereo converted between 16-bit and float, the one
// conversion on the road from a capture device to the network output.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "portable-core/sound/CSampleFunnel.h"

namespace {

constexpr int kSamples = 48000 * 2;

void BM_ShortToFloat(benchmark::State& state) {
  std::vector<short> in(kSamples);
  for (int i = 0; i < kSamples; ++i) in[i] = static_cast<short>(20000.0 * std::sin(i * 0.01));
  std::vector<float> out(kSamples);
  std::unique_ptr<CSampleFunnel> funnel = CSampleFunnel::Create(2, 6, 2, nullptr);
  for (auto _ : state) {
    funnel->Convert(out.data(), in.data(), kSamples);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_ShortToFloat);

void BM_FloatToShort(benchmark::State& state) {
  std::vector<float> in(kSamples);
  for (int i = 0; i < kSamples; ++i) in[i] = static_cast<float>(0.7 * std::sin(i * 0.01));
  std::vector<short> out(kSamples);
  std::unique_ptr<CSampleFunnel> funnel = CSampleFunnel::Create(6, 2, 2, nullptr);
  for (auto _ : state) {
    funnel->Convert(out.data(), in.data(), kSamples);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_FloatToShort);

}  // namespace
