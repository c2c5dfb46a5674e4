#include "portable-core/sound/RVMQFloatShortQuantizer.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/sound/SampleKernels.h"
#include "portable-core/sound/SoundResults.h"

namespace {

int CheckedBlockSize(int blockSize) {
  if (blockSize <= 0) NoxThrowResult(kSoundResultBadArgument);
  return blockSize;
}

}  // namespace

RVMQFloatShortQuantizer::RVMQFloatShortQuantizer(int blockSize, bool swap,
                                                 const CCountedPtr<Filter>& filter)
    : CSampleFunnel(6, 2, filter), mBlockSize(CheckedBlockSize(blockSize)), mSwap(swap) {}

void RVMQFloatShortQuantizer::Convert(void* destination, const void* source, int count) {
  if (count % mBlockSize != 0) NoxThrowResult(kSoundResultNotWholeFrames);
  if (count <= 0) return;
  auto* out = static_cast<unsigned char*>(destination);
  auto* in = static_cast<const unsigned char*>(source);
  const SampleKernelTable& kernels = SampleKernels();
  const int form = mSwap ? 1 : 0;
  if (Filter* filter = mFilter.get()) {
    // The filter sees each float as a double; its result is quantized by the
    // same rule.
    FilterBlocks(*filter, kernels.convert[5][6], kernels.quantizeDouble[form], 4, 2, out, in, count);
    return;
  }
  kernels.quantizeFloat[form](out, in, count);
}
