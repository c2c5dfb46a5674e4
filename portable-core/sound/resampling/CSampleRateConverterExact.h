#pragma once

#include <memory>

#include "portable-core/sockets/buffers/CDataCachingBuffer.h"
#include "portable-core/sound/CFrameBlock.h"
#include "portable-core/sound/resampling/CSampleRateConverterBase.h"
#include "portable-core/sound/resampling/CSampleRateConverterExactBase.h"

// Delivers float frames at source rate × L / M: output frame p is interpolated
// at source position p·M/L + source offset with one phase of the shared
// table, h = (N − 1) / 2 frames of history and N − h − 1 of look-ahead, so the
// converter adds no delay. The source is read through an input cache; a
// source that is neither 16-bit nor float is read through a float converter.
// Serves positioned reads only.
class CSampleRateConverterExact : public CSampleRateConverterBase, public CSampleRateConverterExactBase {
public:
    // Throws kSocketParameterError for a null source, a filter description with L or M below
    // 1 or a negative length, or a source of no positive rate.
    CSampleRateConverterExact(const CCountedPtr<CSoundPullSocket>& source, const CResamplingFilterSpec& spec,
                              bool useDouble, const Int64& cacheFrames, int cacheFlag, const Int64& sourceOffset);
    ~CSampleRateConverterExact() override;

    bool SetUpstream(const CCountedPtr<CSoundPullSocket>& source) override;
    bool SetFilterSpec(const CResamplingFilterSpec& spec, bool useDouble, const Int64& sourceOffset) override;
    bool SetOutputRate(int rate, const Int64& sourceOffset) override;
    Int64 GetSourceOffset() const override { return mSourceOffset; }

    const CDataCachingBuffer& GetCache() const { return *mCache; }
    bool UsesDouble() const { return mDoubleCoefficients != nullptr; }

protected:
    Int64 DoRead(const CSocketReadRequest& request) override;
    Int64 DoGetFrameCount() const override;

private:
    void MakeCache(const Int64& frames, int flag);

    std::unique_ptr<CDataCachingBuffer> mCache;
    // The socket the cache reads: the source or its float converter.
    CCountedPtr<CSoundPullSocket> mCacheSource;
    // Zero-padded input for the windows that reach past the source's end.
    CFrameBlock mPadBlock;
    Int64 mSourceOffset = kSequential;
    int mCacheFlag = 0;
};
