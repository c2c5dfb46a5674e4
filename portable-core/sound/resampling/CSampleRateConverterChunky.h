#pragma once

#include "portable-core/sockets/buffers/CSoundChunkyInputBuffer.h"
#include "portable-core/sound/resampling/CSampleRateConverterBase.h"
#include "portable-core/sound/resampling/CSampleRateConverterExactBase.h"

// A pull resampler that filters fixed chunks of C source frames (a multiple of
// L × M above N + 1, so each maps to a whole number of output frames) from the
// chunk and the N frames before it: no look-ahead, double precision, output
// clamped to [−1, 1], and a delay of N / 2 + 1 source frames against the
// exact resampler. Its filter and source cannot be replaced.
class CSampleRateConverterChunky : public CSampleRateConverterBase, public CResamplingFilterSpec {
public:
    // Throws kSocketParameterError for a null source, a source rate or channel
    // count below 1, a filter description with L or M below 1, or chunk sizes below 1 or
    // that do not fit 32 bits.
    CSampleRateConverterChunky(const CCountedPtr<CSoundPullSocket>& source, const CResamplingFilterSpec& spec,
                               int bufferBytes, bool prefill);
    ~CSampleRateConverterChunky() override;

    int32_t GetChunkFrames() const { return mChunkFrames; }
    int32_t GetChunkOutputFrames() const { return mChunkOutputFrames; }
    int GetChunkCount() const { return mChunkCount; }

protected:
    Int64 DoRead(const CSocketReadRequest& request) override;
    Int64 DoGetFrameCount() const override;

private:
    // One channel of one chunk into the interleaved output frames; the chunk
    // filter runs once per channel.
    void FilterChunkChannel(float* destination, const float* chunk, int channel) const;
    void FilterChunk(float* destination, const float* chunk) const;

    int32_t mTapSpan = 0;
    int32_t mRatioProduct = 0;
    int32_t mChunkFrames = 0;
    int32_t mChunkOutputFrames = 0;
    int mChunkCount = 0;
    CCountedPtr<CSoundChunkyInputBuffer> mChunkBuffer;
    CCountedPtr<CDoubleFilterCoefficients> mDoubleCoefficients;
};
