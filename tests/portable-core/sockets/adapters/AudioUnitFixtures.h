#pragma once

// Test units and helpers for the AudioUnit sockets: gain effects registered
// once per process with the channel pairs, latency and slice a test needs, a
// logger that keeps lines from any thread, and a tone source that allocates
// nothing while it is read.

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audiotoolbox/testing/AudioToolboxTesting.h"
#include "portable-core/logging/RelayLogging.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sockets/core/CSoundPullSocket.h"

namespace audio_unit_fixtures {

inline AudioComponent GainUnit(OSType subType, std::vector<AUChannelInfo> pairs, double latency = 0.0,
                               UInt32 maximumSlice = 4096)
{
    AudioToolboxTesting::GainEffectSettings settings;
    settings.channelPairs = std::move(pairs);
    settings.latencySeconds = latency;
    settings.maximumFramesPerSlice = maximumSlice;
    return AudioToolboxTesting::RegisterGainEffect({kAudioUnitType_Effect, subType, CoreAudioFourCC("test"), 0, 0},
                                                   "Test: Gain", settings);
}

// Any channels, 10 ms latency, 1024-frame slices.
inline AudioComponent AnyGain()
{
    static const AudioComponent unit = GainUnit(CoreAudioFourCC("gan1"), {{-1, -2}}, 0.01, 1024);
    return unit;
}
inline AudioComponent MatchedGain()
{
    static const AudioComponent unit = GainUnit(CoreAudioFourCC("gan2"), {{-1, -1}});
    return unit;
}
inline AudioComponent PairsGain()
{
    static const AudioComponent unit = GainUnit(CoreAudioFourCC("gan3"), {{1, 1}, {2, 2}});
    return unit;
}
inline AudioComponent NoLatencyGain()
{
    static const AudioComponent unit = GainUnit(CoreAudioFourCC("gan4"), {}, 0.0, 4096);
    return unit;
}

inline AudioComponent HALOutput()
{
    const AudioComponentDescription d{kAudioUnitType_Output, kAudioUnitSubType_HALOutput,
                                      kAudioUnitManufacturer_Apple, 0, 0};
    return AudioComponentFindNext(nullptr, &d);
}

// Keeps every line, from any thread; installed as the process-wide logger
// for its lifetime.
class CCapturedLog : public CRelayLogger {
public:
    struct Line {
        int level;
        std::string origin;
        std::string text;
    };
    int Relay(const char* origin, int level, const char* text, int length) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back({level, origin ? origin : "", std::string(text, static_cast<size_t>(length))});
        return length;
    }
    std::vector<Line> Lines()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLines;
    }
    int Count(const std::string& text)
    {
        int n = 0;
        for (const Line& line : Lines())
            n += line.text == text;
        return n;
    }

private:
    std::mutex mMutex;
    std::vector<Line> mLines;
};

class CGlobalLogCapture {
public:
    CGlobalLogCapture() : mLog(new CCapturedLog())
    {
        SetGlobalRelayLogger(mPrevious, CCountedPtr<CRelayLogger>(mLog.get()));
    }
    ~CGlobalLogCapture()
    {
        CCountedPtr<CRelayLogger> ours;
        SetGlobalRelayLogger(ours, mPrevious);
    }
    CCapturedLog& Log() { return *mLog; }

private:
    CCountedPtr<CCapturedLog> mLog;
    CCountedPtr<CRelayLogger> mPrevious;
};

// Float frames of amplitude × sin(2π f n / rate) in every channel, endless;
// remembers the positions asked for in a fixed array.
class CToneSource : public CSoundPullSocket {
public:
    CToneSource(int channels, int rate, double frequency, double amplitude, Int64 length = kSequential)
        : CSoundPullSocket(CSoundTraits(6, channels, rate)), mFrequency(frequency), mAmplitude(amplitude),
          mLength(length)
    {
    }
    float SampleAt(Int64 frame) const
    {
        return static_cast<float>(mAmplitude * std::sin(2.0 * M_PI * mFrequency * static_cast<double>(frame) /
                                                        GetSampleRate()));
    }
    static constexpr int kKept = 256;
    Int64 mPositions[kKept] = {};
    int mReads = 0;

protected:
    Int64 DoGetFrameCount() const override { return mLength; }
    Int64 DoRead(const CSocketReadRequest& request) override
    {
        const Int64 p = request.mPosition == kSequential ? mCursor : request.mPosition;
        if (mReads < kKept)
            mPositions[mReads] = p;
        ++mReads;
        Int64 n = request.mRequested;
        if (mLength != kSequential)
            n = std::max<Int64>(0, std::min(n, mLength - p));
        auto* out = static_cast<float*>(request.mBuffer.mData);
        const int channels = GetChannelCount();
        for (Int64 i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                out[i * channels + c] = SampleAt(p + i);
        mCursor = p + n;
        request.SetResult(0, n, false);
        return request.Finish();
    }

private:
    double mFrequency;
    double mAmplitude;
    Int64 mLength;
    Int64 mCursor = 0;
};

// Non-interleaved float stereo at 48 kHz, the format the output socket
// hands the device.
inline AudioStreamBasicDescription PlanarStereo()
{
    return CSoundTraits(6, 2, 48000).ToAudioStreamBasicDescription(false);
}

}  // namespace audio_unit_fixtures
