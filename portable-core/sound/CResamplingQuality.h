#pragma once

#include <cstdint>

// How a sample-rate converter resamples. The socket layer asks for the
// default wherever it makes an adapter.
struct CResamplingQuality {
  // Filter quality: the taps per phase grow with it (0.5 gives 120).
  double quality = 0.5;
  // Bytes of the converter's input cache, chunk buffer or input block.
  int32_t bufferBytes = 0x400000;
  // Which resampler and precision.
  int32_t mode = 1;
  // Pull: the frame count includes the filter tail; push: a flush writes it.
  bool includeTail = false;
};
