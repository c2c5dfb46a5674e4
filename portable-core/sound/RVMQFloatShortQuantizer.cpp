/*
 * Turns runs of floats into 16-bit samples by handing each run to the kernel table chosen for the
 * processor.
 */
#include "portable-core/sound/RVMQFloatShortQuantizer.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/sound/SampleKernels.h"
#include "portable-core/sound/SoundResults.h"

namespace {

// Runs in the initializer list, so no object exists with a block size that Convert could not
// divide by.
int CheckedBlockSize(int blockSize) {
  if (blockSize <= 0) NoxThrowResult(kSoundResultBadArgument);
  return blockSize;
}

}  // namespace

RVMQFloatShortQuantizer::RVMQFloatShortQuantizer(int blockSize, bool swap,
                                                 const CCountedPtr<Filter>& filter)
    : CSampleFunnel(6, 2, filter), mBlockSize(CheckedBlockSize(blockSize)), mSwap(swap) {}

void RVMQFloatShortQuantizer::Convert(void* destination, const void* source, int count) {
  // Tested before the empty-run return, so a negative count that is not a multiple throws too.
  if (count % mBlockSize != 0) NoxThrowResult(kSoundResultNotWholeFrames);
  if (count <= 0) return;
  auto* out = static_cast<unsigned char*>(destination);
  auto* in = static_cast<const unsigned char*>(source);
  // The filter the funnel holds is not called: the samples are quantized as
  // they are.
  SampleKernels().quantizeFloat[mSwap ? 1 : 0](out, in, count);
}
