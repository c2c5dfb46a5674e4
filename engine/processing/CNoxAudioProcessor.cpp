/*
 * Runs interleaved samples through one chain that deals them out to per-channel level filters, and
 * reads levels and gains back from those same filters. The chain and mLevelFilters share the
 * filter objects by reference count, so SetGain and Process work on the same state. A refused
 * channel count builds neither, which is why the calls that index the filters test mValid first.
 */
#include "engine/processing/CNoxAudioProcessor.h"

#include "portable-core/sound/CInterleavedFilter.h"
#include "portable-core/sound/CSampleType.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <cmath>

namespace {

constexpr int kMaxChannels = 8;

} // namespace

// The count is checked before it is narrowed to int8_t, so 257 cannot wrap to 1. A refused count
// is stored as 0, which makes IsChannel false for every index.
CNoxAudioProcessor::CNoxAudioProcessor(int sampleFormatID, int channelCount, int sampleRate)
    : mSampleFormat(sampleFormatID),
      mSampleRate(sampleRate),
      mChannelCount(static_cast<int8_t>(channelCount >= 1 && channelCount <= kMaxChannels ? channelCount : 0)),
      mValid(channelCount >= 1 && channelCount <= kMaxChannels)
{
    if (!mValid)
        return;
    std::vector<CCountedPtr<CSampleFunnel::Filter>> channels;
    for (int c = 0; c < mChannelCount; ++c) {
        mLevelFilters.emplace_back(new CNoxAudioFilter_Level(mSampleRate));
        channels.emplace_back(mLevelFilters.back());
    }
    CCountedPtr<CSampleFunnel::Filter> interleaved(new CInterleavedFilter(mChannelCount, channels.data()));
    mSampleFilter = CSampleFunnel::CreateSampleFilter(CSampleType(mSampleFormat), interleaved);
}

CNoxAudioProcessor::~CNoxAudioProcessor()
{
    // The chain holds references to the level filters, so it goes first; the loop then drops the
    // processor's own references in a fixed order.
    mSampleFilter.reset();
    // Released from the last channel to the first.
    while (!mLevelFilters.empty())
        mLevelFilters.pop_back();
}

bool CNoxAudioProcessor::GetVUDecreaseValue(double& out)
{
    out = mFallRate;
    return true;
}

bool CNoxAudioProcessor::SetVUDecreaseValue(double decibelsPerSecond)
{
    // Written as a negated comparison so that NaN is refused too.
    if (!(decibelsPerSecond > 0.0) || !mValid || mLevelFilters.empty())
        return false;
    mFallRate = decibelsPerSecond;
    // The filters take the rate per millisecond: 48 dB per second becomes 0.048.
    for (auto& filter : mLevelFilters)
        filter->SetDecreaseValue(decibelsPerSecond / 1000.0);
    return true;
}

double CNoxAudioProcessor::GetLevel(int channel)
{
    if (!mValid || (channel != -1 && !IsChannel(channel)))
        return 0.0;
    CNoxThreadMutexLocker lock(mMutex);
    if (channel != -1)
        return mLevelFilters[channel]->GetLevel();
    // The mean is taken over linear levels, not decibels: 1.0 and 0.0 give 0.5, which
    // GetLevelDB(-1) then converts.
    double sum = 0.0;
    for (auto& filter : mLevelFilters)
        sum += filter->GetLevel();
    return sum / static_cast<double>(mChannelCount);
}

double CNoxAudioProcessor::GetLevelDB(int channel)
{
    return CNoxAudioFilter_Level::ToDecibels(GetLevel(channel));
}

void CNoxAudioProcessor::Process(void* samples, int byteCount)
{
    if (samples == nullptr || !mValid || byteCount <= 0)
        return;
    CNoxThreadMutexLocker lock(mMutex);
    if (!mSampleFilter)
        return;
    const int bytesPerSample = CSampleType(mSampleFormat).GetBytesPerSample();
    if (bytesPerSample <= 0)
        return;
    // The count is in samples over all channels, not frames, and a trailing partial sample is left
    // alone: 7 bytes of a 2-byte format give 3 samples.
    mSampleFilter->Convert(samples, samples, byteCount / bytesPerSample);
}

double CNoxAudioProcessor::GetGain(int channel)
{
    if (!mValid || !IsChannel(channel))
        return 0.0;
    return mLevelFilters[channel]->GetGain();
}

double CNoxAudioProcessor::GetGainDB(int channel)
{
    const double gain = GetGain(channel);
    // The logarithm of 0 would be minus infinity, so a muted channel, an unknown channel and an
    // invalid processor all answer this floor. A gain of 0.5 gives about -6.02.
    if (gain == 0.0)
        return -144.0;
    return 20.0f * std::log10(static_cast<float>(gain));
}

bool CNoxAudioProcessor::SetGain(double gain, int channel)
{
    if (!mValid || (channel != -1 && !IsChannel(channel)))
        return false;
    CNoxThreadMutexLocker lock(mMutex);
    if (channel != -1) {
        mLevelFilters[channel]->SetGain(gain);
        return true;
    }
    for (auto& filter : mLevelFilters)
        filter->SetGain(gain);
    return true;
}

bool CNoxAudioProcessor::SetGainDB(double decibels, int channel)
{
    // Gain is an amplitude, hence the 20: 0 dB gives 1 and -6 dB about 0.501.
    return SetGain(std::pow(10.0f, static_cast<float>(decibels) / 20.0f), channel);
}

void CNoxAudioProcessor::ResetLevels()
{
    if (!mValid)
        return;
    for (auto& filter : mLevelFilters)
        filter->Reset();
}
