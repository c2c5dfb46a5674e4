/*
 * Picks the converter object for a pair of sample formats and supplies the block loop that runs
 * samples through a filter. Create turns the run-time source id into a template argument through a
 * table of functions, and the chosen function receives the destination id. CreateSampleFilter does
 * the same with a switch for the few formats it supports.
 */
#include "portable-core/sound/CSampleFunnel.h"

#include <algorithm>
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
  // Slot k holds the function for source id k + 1, since ids start at 1.
  return std::array<FromSource, 26>{&MakeFrom<Offsets + 1>...};
}

}  // namespace

void CSampleFunnel::Filter::ProcessBlock(double* samples, int count) {
  for (int i = 0; i < count; ++i) samples[i] = Process(samples[i]);
}

// Each block is read in full before it is written, so out may equal in when both sample sizes are
// the same. The filter sees the blocks in order, which a filter with state depends on.
void CSampleFunnel::FilterBlocks(Filter& filter, SampleKernel read, SampleKernel write,
                                 int sourceBytes, int destinationBytes, unsigned char* out,
                                 const unsigned char* in, int count) {
  alignas(32) double block[kSampleFilterBlock];
  auto* blockBytes = reinterpret_cast<unsigned char*>(block);
  for (int done = 0; done < count;) {
    const int n = std::min(kSampleFilterBlock, count - done);
    // The cast comes before the multiplication because the byte offset can pass the int range:
    // 300,000,000 samples of 8 bytes are 2,400,000,000 bytes.
    read(blockBytes, in + static_cast<ptrdiff_t>(done) * sourceBytes, n);
    filter.ProcessBlock(block, n);
    write(out + static_cast<ptrdiff_t>(done) * destinationBytes, blockBytes, n);
    done += n;
  }
}

FunnelPtr CSampleFunnel::Create(const CSampleType& source, const CSampleType& destination,
                                int blockSize, const CCountedPtr<Filter>& filter) {
  const int from = source.GetID();
  const int to = destination.GetID();
  if (from < 1 || from > 26) return nullptr;
  // This pair must be caught before the table lookup, which would otherwise choose the general
  // converter and ignore blockSize.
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
