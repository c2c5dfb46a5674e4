#pragma once

#include "engine/processing/CNoxAudioFilter_Level.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sound/CSampleFunnel.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <cstdint>
#include <memory>
#include <vector>

// A per-stream VU meter and gain stage over interleaved PCM: one level
// filter per channel, taken in turn, scales and measures the samples in
// place. Made for 1 to 8 channels; any other count gives an invalid
// processor that does nothing and answers 0.0 (-144 dB) and false.
// GetLevel, Process and SetGain take the processor's own recursive mutex;
// the other operations rely on their caller's lock (the level meter's, the
// audio mixer's).
class CNoxAudioProcessor {
public:
    CNoxAudioProcessor(int sampleFormatID, int channelCount, int sampleRate);
    virtual ~CNoxAudioProcessor();

    CNoxAudioProcessor(const CNoxAudioProcessor&) = delete;
    CNoxAudioProcessor& operator=(const CNoxAudioProcessor&) = delete;

    // The fall rate in dB per second (48 before the first set); always true.
    virtual bool GetVUDecreaseValue(double& out);
    // False for a rate of 0 or below or an invalid processor.
    virtual bool SetVUDecreaseValue(double decibelsPerSecond);
    // Held peak of a channel; -1 is the mean over all channels.
    virtual double GetLevel(int channel);
    virtual double GetLevelDB(int channel);
    // Filters byteCount bytes of samples in place.
    virtual void Process(void* samples, int byteCount);
    virtual double GetGain(int channel);
    virtual double GetGainDB(int channel);
    // -1 sets every channel; gains outside [0, 1] are ignored by the filters.
    virtual bool SetGain(double gain, int channel);
    virtual bool SetGainDB(double decibels, int channel);
    virtual void ResetLevels();

    bool IsValid() const { return mValid; }
    int GetChannelCount() const { return mChannelCount; }

private:
    bool IsChannel(int channel) const { return channel >= 0 && channel < mChannelCount; }

    const int32_t mSampleFormat;
    const int32_t mSampleRate;
    const int8_t mChannelCount;
    double mFallRate = 48.0;
    const bool mValid;
    std::unique_ptr<CSampleFunnel> mSampleFilter;
    std::vector<CCountedPtr<CNoxAudioFilter_Level>> mLevelFilters;
    CNoxThreadMutex mMutex{true};
};
