/*
 * Deals interleaved samples out to a ring of filters, one sample to each in turn. Process and
 * ProcessBlock share mNextIndex, so calls to either can be mixed without losing the channel.
 */
#include "portable-core/sound/CInterleavedFilter.h"

CInterleavedFilter::CInterleavedFilter(int count, const CCountedPtr<CSampleFunnel::Filter>* filters)
    : mCount(count > 0 ? count : 0),
      mEntries(std::make_unique<CCountedPtr<CSampleFunnel::Filter>[]>(mCount)) {
  for (int i = 0; i < mCount; ++i) mEntries[i] = filters[i];
}

CInterleavedFilter::~CInterleavedFilter() {
  for (int i = mCount - 1; i >= 0; --i) mEntries[i].reset();
}

double CInterleavedFilter::Process(double sample) {
  if (mCount == 0) return sample;
  int i = mNextIndex;
  mNextIndex = i + 1 < mCount ? i + 1 : 0;
  CSampleFunnel::Filter* entry = mEntries[i].get();
  return entry ? entry->Process(sample) : sample;
}

void CInterleavedFilter::ProcessBlock(double* samples, int count) {
  if (mCount == 0 || count <= 0) return;
  int i = mNextIndex;
  for (int k = 0; k < count; ++k) {
    CSampleFunnel::Filter* entry = mEntries[i].get();
    // A null entry passes its sample through but still uses up its turn.
    if (entry) samples[k] = entry->Process(samples[k]);
    i = i + 1 < mCount ? i + 1 : 0;
  }
  // With 2 filters, a block of 3 samples uses entries 0, 1, 0 and leaves 1 for the next call.
  mNextIndex = i;
}
