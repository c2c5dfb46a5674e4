#pragma once

#include "portable-core/sound/CSampleFunnel.h"

// Float to 16-bit (little-endian, or big-endian with swap), clamped to full
// scale. Runs must be whole frames of blockSize samples. Like every funnel it
// hands each sample to its filter, when it holds one, before quantizing.
class RVMQFloatShortQuantizer : public CSampleFunnel {
 public:
  // Throws kSoundResultBadArgument for a block size of 0 or less.
  RVMQFloatShortQuantizer(int blockSize, bool swap, const CCountedPtr<Filter>& filter);

  // Throws kSoundResultNotWholeFrames, before writing anything, when count is
  // not a multiple of the block size.
  void Convert(void* destination, const void* source, int count) override;

  int GetBlockSize() const { return mBlockSize; }
  bool IsSwapping() const { return mSwap; }

 private:
  int mBlockSize;
  bool mSwap;
};
