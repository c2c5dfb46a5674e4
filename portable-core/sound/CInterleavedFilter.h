#pragma once

#include <memory>

#include "portable-core/sound/CSampleFunnel.h"

// One filter per channel of interleaved samples, taken in turn; the channel
// position carries over from one run to the next.
class CInterleavedFilter : public CSampleFunnel::Filter {
 public:
  // Takes a reference to each of the first count filters.
  CInterleavedFilter(int count, const CCountedPtr<CSampleFunnel::Filter>* filters);
  ~CInterleavedFilter() override;

  double Process(double sample) override;
  void ProcessBlock(double* samples, int count) override;

 private:
  int mNextIndex = 0;
  int mCount;
  std::unique_ptr<CCountedPtr<CSampleFunnel::Filter>[]> mEntries;
};
