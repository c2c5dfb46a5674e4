#pragma once

#include <cstdint>

// The sample type of PCM audio.
enum KTAVAudioSampleType : int32_t {
    KTAVAudioSampleTypeNone = 0,
    KTAVAudioSampleTypeInt16 = 1,  // 16-bit signed integer samples
    KTAVAudioSampleTypeFloat = 2,  // 32-bit float samples, full scale +-1.0
};

// The description of PCM audio used throughout the engine: a plain value.
class KTAVAudioFormat {
public:
    KTAVAudioFormat(uint32_t sampleRate, uint32_t channelCount, KTAVAudioSampleType sampleType,
                    uint32_t channelMask, bool planar = false)
        : mSampleRate(sampleRate),
          mChannelCount(channelCount),
          mChannelMask(channelMask),
          mSampleType(sampleType),
          mPlanar(planar) {}
    virtual ~KTAVAudioFormat() = default;

    uint32_t GetSampleRate() const { return mSampleRate; }
    uint32_t GetChannelCount() const { return mChannelCount; }
    uint32_t GetChannelMask() const { return mChannelMask; }
    KTAVAudioSampleType GetSampleType() const { return mSampleType; }
    bool IsPlanar() const { return mPlanar; }

private:
    uint32_t mSampleRate;
    uint32_t mChannelCount;
    uint32_t mChannelMask;
    KTAVAudioSampleType mSampleType;
    bool mPlanar;
};
