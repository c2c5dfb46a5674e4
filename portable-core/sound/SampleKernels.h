#pragma once

// The sample-conversion kernels: one straight loop per format pair, built once
// for the SSE2 baseline (SampleKernelsSSE2.cpp) and once for AVX2
// (SampleKernelsAVX2.cpp) from the same bodies (SampleKernelBodies.inc). Each
// gives the same bytes as the reference loops of SampleConversionReference.h.
// SampleKernels() is the one place that reads the processor feature word.

// count samples from in to out; count >= 1; the runs do not overlap and need
// no alignment.
using SampleKernel = void (*)(unsigned char* out, const unsigned char* in, int count);

struct SampleKernelTable {
  // [source id - 1][destination id - 1]: the converter without a filter. Read
  // into a double block ([id - 1][6]) and written from one ([6][id - 1]) they
  // also serve the filtered conversions of every pair but the four below.
  SampleKernel convert[26][26];
  // [0] 16-bit, [1] byte-swapped 16-bit: read as x / 32768 into doubles, the
  // reading of 16-bit to float and, with a filter, of 16-bit to its swapped form.
  SampleKernel readShortPowerOfTwo[2];
  // [0] 16-bit, [1] byte-swapped 16-bit: doubles written as trunc(v * 32767),
  // the filtered writing of 16-bit to its swapped form.
  SampleKernel writeShortTimes32767[2];
  // [0] plain, [1] byte-swapped destination: the quantizer's rule from floats.
  SampleKernel quantizeFloat[2];
};

const SampleKernelTable& SampleKernelsSSE2();
const SampleKernelTable& SampleKernelsAVX2();

// The table for this processor: AVX2 when the feature word has it.
const SampleKernelTable& SampleKernels();

// Samples per block of the filtered conversions: the block is read into
// doubles, handed to the filter in one call, and written out.
constexpr int kSampleFilterBlock = 256;
