#include "portable-core/sound/CSampleFunnel.h"

#include <array>
#include <utility>

#include "portable-core/sound/RVMQFloatShortQuantizer.h"
#include "portable-core/sound/SampleConverterFactory.h"
#include "portable-core/sound/TSampleFilter.h"

namespace {

using FunnelPtr = std::unique_ptr<CSampleFunnel>;
using SampleConverterFactory::MakeFrom;

template <int... Offsets>
constexpr auto SourceTable(std::integer_sequence<int, Offsets...>) {
  using FromSource = FunnelPtr (*)(int, const CCountedPtr<CSampleFunnel::Filter>&);
  return std::array<FromSource, 26>{&MakeFrom<Offsets + 1>...};
}

}  // namespace

FunnelPtr CSampleFunnel::Create(const CSampleType& source, const CSampleType& destination,
                                int blockSize, const CCountedPtr<Filter>& filter) {
  const int from = source.GetID();
  const int to = destination.GetID();
  if (from < 1 || from > 26) return nullptr;
  if (from == kSampleTypeFloat && (to == kSampleType16 || to == kSampleType16Swapped)) {
    return std::make_unique<RVMQFloatShortQuantizer>(blockSize, to == kSampleType16Swapped, filter);
  }
  static constexpr auto kSources = SourceTable(std::make_integer_sequence<int, 26>{});
  return kSources[from - 1](to, filter);
}

FunnelPtr CSampleFunnel::CreateSampleFilter(const CSampleType& type,
                                            const CCountedPtr<Filter>& filter) {
  switch (type.GetID()) {
    case 1:
      return std::make_unique<TSampleFilter<SampleTraitsForId<1>::Type>>(filter);
    case 2:
      return std::make_unique<TSampleFilter<SampleTraitsForId<2>::Type>>(filter);
    case 5:
      return std::make_unique<TSampleFilter<SampleTraitsForId<5>::Type>>(filter);
    case 6:
      return std::make_unique<TSampleFilter<SampleTraitsForId<6>::Type>>(filter);
    case 7:
      return std::make_unique<TSampleFilter<SampleTraitsForId<7>::Type>>(filter);
    default:
      return nullptr;
  }
}
