#include "portable-core/sockets/decorators/CAutomaticGainControlSocket.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sound/CFrameOps.h"

namespace {

// Mono float frames whose value is a function of the frame.
class CLevelSource : public CSoundPullSocket {
public:
    explicit CLevelSource(std::function<float(Int64)> level)
        : CSoundPullSocket(CSoundTraits(6, 1, 48000)), mLevel(std::move(level))
    {
    }

protected:
    Int64 DoRead(const CSocketReadRequest& request) override
    {
        const Int64 p = request.mPosition == kSequential ? mCursor : request.mPosition;
        for (Int64 i = 0; i < request.mRequested; ++i)
            static_cast<float*>(request.mBuffer.mData)[i] = mLevel(p + i);
        mCursor = p + request.mRequested;
        request.SetResult(0, request.mRequested, false);
        return request.Finish();
    }

private:
    std::function<float(Int64)> mLevel;
    Int64 mCursor = 0;
};

CCountedPtr<CSoundPullSocket> Level(std::function<float(Int64)> level)
{
    return CCountedPtr<CSoundPullSocket>(new CLevelSource(std::move(level)));
}

std::vector<float> Read(CSoundPullSocket& socket, Int64 position, Int64 frames)
{
    std::vector<float> samples(static_cast<size_t>(frames));
    CFramePointer buffer;
    static_cast<CDataTraits&>(buffer) = socket;
    buffer.mData = samples.data();
    CSocketReadRequest request(position, frames, buffer);
    EXPECT_EQ(socket.Read(request), frames);
    return samples;
}

CCountedPtr<CAutomaticGainControlSocket> Control(CCountedPtr<CSoundPullSocket> upstream,
                                                 const CGainControllerParams& params, int period = 480)
{
    return CCountedPtr<CAutomaticGainControlSocket>(
        new CAutomaticGainControlSocket(upstream, 1, &params, period, 8, -0.01));
}

// A controller that steers towards activeGain above high and back to 1.0
// below low, at a factor of 1000 per second both ways.
CGainControllerParams Steering(double activeGain, double high, double low)
{
    CGainControllerParams params;
    params.mActiveGain = activeGain;
    params.mHighThreshold = high;
    params.mLowThreshold = low;
    params.mActiveRate = 1000.0;
    params.mInactiveRate = 1000.0;
    return params;
}

TEST(CAutomaticGainControlSocket, ClearsTheMeterAtEveryMultipleOfThePeriod)
{
    CGainControllerParams params;
    CCountedPtr<CAutomaticGainControlSocket> agc(
        new CAutomaticGainControlSocket(Level([](Int64) { return 0.25f; }), 1, &params, 1024, 8, -1.0));
    Read(*agc, 0, 3000);
    // Pieces of 1024, 1024 and 952: only the last is in the records now.
    EXPECT_EQ(agc->GetRecord(0).mSamples, 952);
    // 100 more (measured as a block and again as pieces 72 and 28): the
    // boundary at 3072 cleared all but the last 28.
    Read(*agc, 3000, 100);
    EXPECT_EQ(agc->GetRecord(0).mSamples, 28);
}

TEST(CAutomaticGainControlSocket, HysteresisOfALimitingController)
{
    const CGainControllerParams params = Steering(0.5, 0.8, 0.6);
    double level = 0.9;
    CCountedPtr<CAutomaticGainControlSocket> agc = Control(Level([&](Int64) { return static_cast<float>(level); }), params);
    const CGainController& controller = agc->GetController(0);

    // Halving at a factor of 1000 per second takes 0.1 s (4800 frames).
    std::vector<float> out = Read(*agc, 0, 9600);
    EXPECT_EQ(controller.mActive, 1);
    EXPECT_EQ(controller.mState.mTargetGain[0], 0.5);
    EXPECT_NEAR(out.back(), 0.45, 1e-6);

    level = 0.7;  // between the thresholds: stays active
    Read(*agc, 9600, 4800);
    EXPECT_EQ(controller.mActive, 1);

    level = 0.5;  // below the low threshold: inactive, back towards 1.0
    out = Read(*agc, 14400, 9600);
    EXPECT_EQ(controller.mActive, 0);
    EXPECT_EQ(controller.mState.mTargetGain[0], 1.0);
    EXPECT_NEAR(out.back(), 0.5, 1e-6);
}

TEST(CAutomaticGainControlSocket, LimitsWhatItsGainDrivesPastTheThreshold)
{
    // A boost of 2 on a level of 0.9: without the limiter the samples would
    // reach 1.8. With the threshold T at -3 dB (a power ratio) they bend
    // towards 1 and stay above T; a quiet stretch passes unchanged.
    const CGainControllerParams params = Steering(2.0, 0.1, 0.05);
    double level = 0.9;
    CCountedPtr<CAutomaticGainControlSocket> agc(new CAutomaticGainControlSocket(
        Level([&](Int64) { return static_cast<float>(level); }), 1, &params, 480, 8, -3.0));
    const double t = CAutomaticGainControlSocket::DecibelsToPowerRatio(-3.0);
    const std::vector<float> out = Read(*agc, 0, 9600);
    ASSERT_EQ(agc->GetController(0).mState.mTargetGain[0], 2.0);
    const double e = 1.8 - t;
    EXPECT_NEAR(out.back(), e / (e / (1.0 - t) + 1.0) + t, 1e-6);
    for (float v : out) {
        ASSERT_GT(v, t);
        ASSERT_LT(v, 1.0f);
    }

    level = 0.1;  // 0.2 after the gain, below T
    EXPECT_NEAR(Read(*agc, 9600, 480).back(), 0.2, 1e-6);
}

TEST(CAutomaticGainControlSocket, AGateBelowItsLowThresholdFadesOut)
{
    CGainControllerParams params;
    params.mControlFlags = CGainControllerParams::kActiveBelow;
    params.mHighThreshold = 0.02;
    params.mLowThreshold = 0.01;
    params.mActiveGain = 0.0;
    params.mActiveRate = 1e12;  // down to the 1e-6 floor in half a second
    params.mInactiveRate = 1000.0;
    double level = 0.005;
    CCountedPtr<CAutomaticGainControlSocket> agc = Control(Level([&](Int64) { return static_cast<float>(level); }), params);
    std::vector<float> out = Read(*agc, 0, 48000);
    EXPECT_EQ(agc->GetController(0).mActive, 1);
    EXPECT_EQ(out.back(), 0.0f);

    level = 0.015;  // above the low threshold but below the high: still closed
    Read(*agc, 48000, 960);
    EXPECT_EQ(agc->GetController(0).mActive, 1);
    level = 0.03;   // above the high threshold: open again
    Read(*agc, 48960, 960);
    EXPECT_EQ(agc->GetController(0).mActive, 0);
}

TEST(CAutomaticGainControlSocket, AutomaticGainAimsAtTheTargetLevel)
{
    CGainControllerParams params;
    params.mActiveGain = 1.0;  // automatic
    params.mTargetLevel = 0.25;
    params.mHighThreshold = 0.1;
    params.mLowThreshold = 0.05;
    params.mControlFlags = CGainControllerParams::kUseRms;
    params.mActiveRate = 1000.0;
    bool silent = false;
    CCountedPtr<CAutomaticGainControlSocket> agc =
        Control(Level([&](Int64 f) { return silent ? 0.0f : (f % 2 ? 0.5f : -0.5f); }), params);
    std::vector<float> out = Read(*agc, 0, 9600);
    EXPECT_EQ(agc->GetController(0).mState.mTargetGain[0], 0.5);
    EXPECT_NEAR(std::fabs(out.back()), 0.25, 1e-6);

    // Kept active below any level, the controller keeps its last target when
    // the level falls to 0 (target level / 0 has no meaning).
    params.mLowThreshold = -1.0;
    CCountedPtr<CAutomaticGainControlSocket> held =
        Control(Level([&](Int64 f) { return silent ? 0.0f : (f % 2 ? 0.5f : -0.5f); }), params);
    Read(*held, 0, 960);
    silent = true;
    Read(*held, 960, 960);
    EXPECT_EQ(held->GetController(0).mActive, 1);
    EXPECT_EQ(held->GetController(0).mState.mTargetGain[0], 0.5);
}

TEST(CAutomaticGainControlSocket, HoldsDecisionsUntilTheAverageIsFull)
{
    CGainControllerParams params;
    params.mActiveGain = 0.5;
    params.mHighThreshold = 0.8;
    params.mLowThreshold = 0.6;
    params.mAverageSeconds = 2.0;
    params.mControlFlags = CGainControllerParams::kHoldWhileFilling;
    CCountedPtr<CAutomaticGainControlSocket> agc = Control(Level([](Int64) { return 0.9f; }), params, 4800);
    // Every update pushes the frames measured since the last boundary (each
    // frame is measured twice), so 2 s of weight are in after 0.5 s of frames.
    int reads = 0;
    while (agc->GetController(0).mAverage.GetCoveredSlots() < 64.0 - 1e-9) {
        EXPECT_EQ(agc->GetController(0).mActive, 0) << reads;
        Read(*agc, reads * 4800, 4800);
        ASSERT_LT(++reads, 100);
    }
    EXPECT_EQ(agc->GetController(0).mActive, 1);
    EXPECT_NEAR(agc->GetController(0).mSmoothedLevel, 0.9, 1e-6);
}

TEST(CAutomaticGainControlSocket, RefusesPeriodsAveragesAndThresholdsWithoutMeaning)
{
    struct Case {
        int period;
        double averageSeconds;
        double thresholdDb;
        bool accepted;
    };
    const Case cases[] = {
        {1024, -1.0, -1.0, true}, {0, -1.0, -1.0, false},   {-5, -1.0, -1.0, false}, {1024, 0.01, -1.0, false},
        {1024, 0.0, -1.0, true},  {1024, 1.0 / 32, -1.0, true}, {1024, -1.0, 0.0, false}, {1024, -1.0, 2.0, false},
    };
    for (const Case& c : cases) {
        CGainControllerParams params;
        params.mAverageSeconds = c.averageSeconds;
        bool accepted = true;
        try {
            CAutomaticGainControlSocket agc(Level([](Int64) { return 0.0f; }), 1, &params, c.period, 8,
                                            c.thresholdDb);
        } catch (int code) {
            accepted = false;
            EXPECT_EQ(code, kSocketParameterError);
        }
        EXPECT_EQ(accepted, c.accepted) << c.period << " " << c.averageSeconds << " " << c.thresholdDb;
    }
}

TEST(CLevelAverage, ConstantLevelsAverageToThemselvesInBlocksOfAnySize)
{
    for (double weight : {0.01, 0.3, 1.0, 2.5, 100.0}) {
        CLevelAverage average(8);
        for (int i = 0; i < 50; ++i)
            average.Push(weight, 0.7);
        EXPECT_NEAR(average.GetValue(), 0.7, 1e-12) << weight;
    }
    CLevelAverage mixed(4);
    EXPECT_EQ(mixed.GetValue(), 0.0);
    mixed.Push(1.0, 1.0);
    mixed.Push(0.5, 0.0);
    EXPECT_NEAR(mixed.GetValue(), 1.0 / 1.5, 1e-12);
    mixed.Push(10.0, 0.25);  // more than the ring holds: the old levels are gone
    EXPECT_NEAR(mixed.GetValue(), 0.25, 1e-12);

    CLevelAverage latest(0);
    latest.Push(3.0, 0.5);
    latest.Push(0.2, 0.125);
    EXPECT_EQ(latest.GetValue(), 0.125);
}

TEST(CAutomaticGainControlSocket, DecibelConversions)
{
    EXPECT_NEAR(CAutomaticGainControlSocket::DecibelsToPowerRatio(10.0), 10.0, 1e-12);
    EXPECT_NEAR(CAutomaticGainControlSocket::PowerRatioToDecibels(100.0, -120.0), 20.0, 1e-12);
    EXPECT_EQ(CAutomaticGainControlSocket::PowerRatioToDecibels(0.0, -120.0), -120.0);
    EXPECT_EQ(CAutomaticGainControlSocket::PowerRatioToDecibels(1e-20, -120.0), -120.0);
}

}  // namespace
