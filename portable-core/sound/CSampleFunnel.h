#pragma once

#include <memory>

#include "portable-core/objects/CCountedObject.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sound/CSampleType.h"

#include "portable-core/sound/SampleKernels.h"

// Converts a run of samples from one format to another, or filters a run in
// place, passing every sample through an optional per-sample filter. A funnel
// has one owner; its filter is a counted object it holds a reference to.
class CSampleFunnel {
 public:
  // A per-sample filter on normalized values (full scale -1.0 to +1.0). It may
  // keep state; every sample passes through it once, in sample order.
  class Filter : public virtual CCountedObject {
   public:
    ~Filter() override = default;
    virtual double Process(double sample) = 0;
    // Filters count samples in place, in order; funnels hand samples over a
    // block at a time. The default calls Process on each.
    virtual void ProcessBlock(double* samples, int count);
  };

  virtual ~CSampleFunnel() = default;

  // count is a number of samples (frames times channels); zero or less does
  // nothing. Source and destination must not overlap.
  virtual void Convert(void* destination, const void* source, int count) = 0;

  // The funnel for a pair of formats, or null for ids outside 1 to 26.
  // blockSize (samples per frame) matters only to the float-to-16-bit
  // quantizer, which refuses one below 1 by throwing kSoundResultBadArgument.
  static std::unique_ptr<CSampleFunnel> Create(const CSampleType& source,
                                               const CSampleType& destination, int blockSize,
                                               const CCountedPtr<Filter>& filter);
  // An in-place filter funnel for types 1, 2, 5, 6 and 7, or null.
  static std::unique_ptr<CSampleFunnel> CreateSampleFilter(const CSampleType& type,
                                                           const CCountedPtr<Filter>& filter);

  const CSampleType& GetSourceType() const { return mSourceType; }
  const CSampleType& GetDestinationType() const { return mDestinationType; }
  const CCountedPtr<Filter>& GetFilter() const { return mFilter; }

 protected:
  CSampleFunnel(const CSampleType& source, const CSampleType& destination,
                const CCountedPtr<Filter>& filter)
      : mSourceType(source), mDestinationType(destination), mFilter(filter) {}
  CSampleFunnel(const CSampleFunnel&) = delete;
  CSampleFunnel& operator=(const CSampleFunnel&) = delete;

  // The filtered path of every funnel: blocks of up to kSampleFilterBlock
  // samples read into doubles, handed to the filter, written out.
  static void FilterBlocks(Filter& filter, SampleKernel read, SampleKernel write, int sourceBytes,
                           int destinationBytes, unsigned char* out, const unsigned char* in,
                           int count);

  CSampleType mSourceType;
  CSampleType mDestinationType;
  CCountedPtr<Filter> mFilter;
};
