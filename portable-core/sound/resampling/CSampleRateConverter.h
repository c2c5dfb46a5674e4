#pragma once

#include "portable-core/sound/CResamplingQuality.h"
#include "portable-core/sound/resampling/CSampleRateConverterBase.h"

// The pull converter the socket layer makes for another rate: float frames at
// the output rate from an exact or chunky resampler chosen by the quality
// record. Reads without a position continue where the last read ended.
class CSampleRateConverter : public CSampleRateConverterBase {
public:
    // Rates of 0 or less, and a null source, throw kSocketParameterError.
    CSampleRateConverter(const CCountedPtr<CSoundPullSocket>& source, int outputRate,
                         const CResamplingQuality& quality, WindowFunction window, const Int64& sourceOffset);
    CSampleRateConverter(const CCountedPtr<CSoundPullSocket>& source, const CResamplingFilterSpec& spec,
                         const CResamplingQuality& quality, const Int64& sourceOffset);
    CSampleRateConverter(const CCountedPtr<CSoundPullSocket>& source, int outputRate, bool includeTail,
                         WindowFunction window, int bufferBytes, double quality, bool prefillChunky);
    ~CSampleRateConverter() override;

    bool SetUpstream(const CCountedPtr<CSoundPullSocket>& source) override;
    bool SetFilterSpec(const CResamplingFilterSpec& spec, bool useDouble, const Int64& sourceOffset) override;
    bool SetOutputRate(int rate, const Int64& sourceOffset) override;
    Int64 GetSourceOffset() const override;

    const CCountedPtr<CSampleRateConverterBase>& GetResampler() const { return mResampler; }
    Int64 GetReadPosition() const { return mReadPosition; }
    Int64 GetTailFrames() const { return mTailFrames; }

protected:
    Int64 DoRead(const CSocketReadRequest& request) override;
    Int64 DoGetFrameCount() const override;

private:
    CCountedPtr<CSampleRateConverterBase> mResampler;
    Int64 mReadPosition = 0;
    Int64 mTailFrames = 0;
};
