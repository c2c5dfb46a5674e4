#pragma once

// The per-source factories of the converter family: MakeSampleConverterFrom<S>
// makes the converter from format S to a destination id 1 to 26, or null. The
// instances are spread over several sources so that they compile in parallel.

#include <memory>
#include <utility>

#include "portable-core/sound/CSampleFunnel.h"
#include "portable-core/sound/SampleTraitsForId.h"
#include "portable-core/sound/TSampleConverter.h"

namespace SampleConverterFactory {

using FunnelPtr = std::unique_ptr<CSampleFunnel>;
using FilterRef = CCountedPtr<CSampleFunnel::Filter>;

template <int Source, int Destination>
FunnelPtr MakeConverter(const FilterRef& filter) {
  using Converter = TSampleConverter<typename SampleTraitsForId<Source>::Type,
                                     typename SampleTraitsForId<Destination>::Type>;
  return std::make_unique<Converter>(filter);
}

template <int Source, int... Offsets>
FunnelPtr MakeFromSource(int destination, const FilterRef& filter,
                         std::integer_sequence<int, Offsets...>) {
  using Maker = FunnelPtr (*)(const FilterRef&);
  static constexpr Maker kMakers[] = {&MakeConverter<Source, Offsets + 1>...};
  if (destination < 1 || destination > 26) return nullptr;
  return kMakers[destination - 1](filter);
}

template <int Source>
FunnelPtr MakeFrom(int destination, const FilterRef& filter) {
  return MakeFromSource<Source>(destination, filter, std::make_integer_sequence<int, 26>{});
}

// Each source's factory is instantiated in one of the SampleConverters*.cpp files.
#define PONTARO_SAMPLE_CONVERTERS_FROM(source) \
  template FunnelPtr MakeFrom<source>(int destination, const FilterRef& filter);
#define PONTARO_EXTERN_SAMPLE_CONVERTERS_FROM(source) \
  extern template FunnelPtr MakeFrom<source>(int destination, const FilterRef& filter);

#define PONTARO_FOR_EACH_SAMPLE_TYPE(X)                                                   \
  X(1) X(2) X(3) X(4) X(5) X(6) X(7) X(8) X(9) X(10) X(11) X(12) X(13) X(14) X(15) X(16) \
  X(17) X(18) X(19) X(20) X(21) X(22) X(23) X(24) X(25) X(26)

#ifndef PONTARO_SAMPLE_CONVERTERS_INSTANTIATING
PONTARO_FOR_EACH_SAMPLE_TYPE(PONTARO_EXTERN_SAMPLE_CONVERTERS_FROM)
#endif

}  // namespace SampleConverterFactory
