#pragma once

#include "engine/buffers/KTAVAudioSampleType.h"
#include "engine/buffers/KTAVMediaFormat.h"

#include <cstdint>
#include <memory>

// The description of PCM audio used throughout the engine, with the
// arithmetic between durations, frames and bytes. A plain value.
class KTAVAudioFormat : public KTAVMediaFormat {
public:
    KTAVAudioFormat(uint32_t sampleRate, uint32_t channelCount, KTAVAudioSampleType sampleType,
                    uint32_t channelMask, bool planar = false)
        : mSampleRate(sampleRate)
        , mChannelCount(channelCount)
        , mChannelMask(channelMask)
        , mSampleType(sampleType)
        , mPlanar(planar)
    {
    }
    KTAVAudioFormat(const KTAVAudioFormat&) = default;
    KTAVAudioFormat& operator=(const KTAVAudioFormat&) = default;
    ~KTAVAudioFormat() override = default;

    // Same rate, channel count and sample type; mask and planar flag do not count.
    bool IsEqual(const std::shared_ptr<KTAVMediaFormat>& other) const override;

    uint32_t GetSampleRate() const { return mSampleRate; }
    uint32_t GetChannelCount() const { return mChannelCount; }
    uint32_t GetChannelMask() const { return mChannelMask; }
    KTAVAudioSampleType GetSampleType() const { return mSampleType; }
    bool IsPlanar() const { return mPlanar; }
    void SetSampleRate(uint32_t sampleRate) { mSampleRate = sampleRate; }
    void SetChannelCount(uint32_t channelCount) { mChannelCount = channelCount; }
    void SetChannelMask(uint32_t channelMask) { mChannelMask = channelMask; }
    void SetSampleType(KTAVAudioSampleType sampleType) { mSampleType = sampleType; }
    void SetPlanar(bool planar) { mPlanar = planar; }

    uint32_t GetBitsPerSample() const { return KTAVGetAudioSampleTypeBits(mSampleType); }
    // (bits per sample x channels) / 8; 0 for an unknown type or no channels.
    uint32_t GetBytesPerFrame() const;

    // Frames for a duration in microseconds, rounded up.
    int64_t GetSampleCountForDuration(int64_t durationUs) const;
    int64_t GetByteCountForDuration(int64_t durationUs) const;
    // Microseconds for a byte count, truncated; 0 for a format without
    // bytes per frame or without a rate.
    int64_t GetDurationForByteCount(int64_t byteCount) const;

protected:
    uint32_t mSampleRate;
    uint32_t mChannelCount;
    uint32_t mChannelMask;
    KTAVAudioSampleType mSampleType;
    bool mPlanar;
};

using KTAVAudioFormatPtr = std::shared_ptr<KTAVAudioFormat>;
