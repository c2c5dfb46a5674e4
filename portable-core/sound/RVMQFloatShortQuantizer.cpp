#include "portable-core/sound/RVMQFloatShortQuantizer.h"

#include <cstring>

#include "portable-core/base/NoxResult.h"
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
  auto* out = static_cast<unsigned char*>(destination);
  auto* in = static_cast<const unsigned char*>(source);
  for (int i = 0; i < count; ++i) {
    float x;
    std::memcpy(&x, in + 4 * i, sizeof x);
    short q;
    if (x <= -1.0f) {
      q = -32768;
    } else if (x > 1.0f) {
      q = 32767;
    } else if (x != x) {
      q = 0;
    } else {
      q = static_cast<short>(static_cast<double>(x) * 32767.0);
    }
    auto u = static_cast<unsigned short>(q);
    unsigned char low = static_cast<unsigned char>(u), high = static_cast<unsigned char>(u >> 8);
    out[2 * i] = mSwap ? high : low;
    out[2 * i + 1] = mSwap ? low : high;
  }
}
