#include "portable-core/sockets/decorators/TAmplitudeMeasuringSocket.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"
#include "portable-core/sound/CFrameOps.h"

namespace {

using CMeasuringPull = TAmplitudeMeasuringSocket<CSoundForwardPullSocket>;
using CMeasuringPush = TAmplitudeMeasuringSocket<CSoundForwardPushSocket>;

// Frames of a constant sample value, in float or 32-bit integer.
class CSteadySource : public CSoundPullSocket {
public:
    CSteadySource(int format, int channels, double value) : CSoundPullSocket(CSoundTraits(format, channels, 48000)),
                                                             mValue(value)
    {
    }

protected:
    Int64 DoRead(const CSocketReadRequest& request) override
    {
        const Int64 samples = request.mRequested * GetChannelCount();
        for (Int64 i = 0; i < samples; ++i) {
            if (GetSampleType() == 5)
                static_cast<int32_t*>(request.mBuffer.mData)[i] = static_cast<int32_t>(mValue * 2147483648.0);
            else
                static_cast<float*>(request.mBuffer.mData)[i] = static_cast<float>(mValue);
        }
        request.SetResult(0, request.mRequested, false);
        return request.Finish();
    }

private:
    double mValue;
};

class CKeepingSink : public CSoundPushSocket {
public:
    explicit CKeepingSink(int format) : CSoundPushSocket(CSoundTraits(format, 1, 48000)) {}
    std::vector<int32_t> mIntegers;

protected:
    Int64 DoWrite(const CSocketWriteRequest& request) override
    {
        for (Int64 i = 0; i < request.mRequested; ++i)
            mIntegers.push_back(static_cast<const int32_t*>(request.mBuffer.mData)[i]);
        request.SetResult(0, request.mRequested, false);
        return request.Finish();
    }
};

CFramePointer Frames(void* data, const CDataTraits& traits)
{
    CFramePointer frames;
    static_cast<CDataTraits&>(frames) = traits;
    frames.mData = data;
    return frames;
}

TEST(TAmplitudeMeasuringSocket, PullMeasuresWhatWasReadAndConvertsOtherFormatsToFloat)
{
    CCountedPtr<CMeasuringPull> meter(new CMeasuringPull(CCountedPtr<CSoundPullSocket>(new CSteadySource(5, 2, 0.5)), 4));
    EXPECT_EQ(meter->CSoundPullSocket::GetSampleType(), 6);
    EXPECT_EQ(meter->GetMeterTraits().GetSampleType(), 6);
    std::vector<float> samples(2 * 100);
    CSocketReadRequest request(0, 100, Frames(samples.data(), *meter));
    EXPECT_EQ(meter->Read(request), 100);
    EXPECT_EQ(samples[7], 0.5f);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(meter->GetRecord(c).mSamples, 100);
        EXPECT_EQ(meter->GetRecord(c).mPeak, 0.5f);
        EXPECT_NEAR(meter->GetRecord(c).mSumOfSquares, 25.0, 1e-4);
    }
}

TEST(TAmplitudeMeasuringSocket, PushMeasuresBeforeWritingThroughTheConverter)
{
    CCountedPtr<CKeepingSink> sink(new CKeepingSink(5));
    CCountedPtr<CMeasuringPush> meter(new CMeasuringPush(sink, 8));
    EXPECT_EQ(meter->CSoundPushSocket::GetSampleType(), 6);
    std::vector<float> samples = {0.25f, -0.5f, 0.0f, 0.125f};
    CSocketWriteRequest request(0, 4, Frames(samples.data(), *meter));
    EXPECT_EQ(meter->Write(request), 4);
    EXPECT_EQ(meter->GetRecord(0).mSamples, 4);
    EXPECT_EQ(meter->GetRecord(0).mPeak, 0.5f);
    ASSERT_EQ(sink->mIntegers.size(), 4u);
    EXPECT_EQ(sink->mIntegers[1], -1073741824);
}

TEST(TAmplitudeMeasuringSocket, ReplacementsMustKeepTheMeteredTraits)
{
    CCountedPtr<CMeasuringPull> meter(new CMeasuringPull(CCountedPtr<CSoundPullSocket>(new CSteadySource(6, 2, 0.5)), 4));
    EXPECT_FALSE(meter->SetUpstream(CCountedPtr<CSoundPullSocket>(new CSteadySource(6, 1, 0.5))));
    EXPECT_FALSE(meter->SetUpstream(nullptr));
    EXPECT_EQ(meter->CSoundPullSocket::GetChannelCount(), 2);
    // The same traits, also behind a float converter.
    EXPECT_TRUE(meter->SetUpstream(CCountedPtr<CSoundPullSocket>(new CSteadySource(6, 2, 0.25))));
    EXPECT_TRUE(meter->SetUpstream(CCountedPtr<CSoundPullSocket>(new CSteadySource(5, 2, 0.25))));
    std::vector<float> samples(2 * 8);
    CSocketReadRequest request(0, 8, Frames(samples.data(), *meter));
    EXPECT_EQ(meter->Read(request), 8);
    EXPECT_EQ(samples[3], 0.25f);

    CCountedPtr<CMeasuringPush> push(new CMeasuringPush(CCountedPtr<CSoundPushSocket>(new CKeepingSink(6)), 8));
    EXPECT_FALSE(push->SetDownstream(CCountedPtr<CSoundPushSocket>(new CKeepingSink(2))));
    EXPECT_TRUE(push->SetDownstream(CCountedPtr<CSoundPushSocket>(new CKeepingSink(5))));
}

TEST(TAmplitudeMeasuringSocket, RefusesMissingInnerAndBadGroups)
{
    try {
        CMeasuringPull meter(nullptr, 8);
        ADD_FAILURE();
    } catch (int code) {
        EXPECT_EQ(code, kNoxResultInvalidPointer);
    }
    try {
        CMeasuringPull meter(CCountedPtr<CSoundPullSocket>(new CSteadySource(6, 2, 0.5)), 6);
        ADD_FAILURE();
    } catch (int code) {
        EXPECT_EQ(code, kSocketParameterError);
    }
}

}  // namespace
