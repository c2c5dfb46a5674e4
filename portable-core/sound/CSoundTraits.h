#pragma once

#include "platform/coreaudio/CoreAudioTypes.h"
#include "portable-core/sound/CSampleType.h"

// Sample format, channel count and rate of a sound stream. Sound sockets
// derive from it and override the setters to keep their frame size current.
class CSoundTraits {
 public:
  CSoundTraits() = default;
  CSoundTraits(const CSampleType& sampleType, int channelCount, int sampleRate)
      : mSampleType(sampleType), mChannelCount(channelCount), mSampleRate(sampleRate) {}
  explicit CSoundTraits(const AudioStreamBasicDescription& description);
  CSoundTraits(const CSoundTraits&) = default;
  CSoundTraits& operator=(const CSoundTraits&) = default;
  virtual ~CSoundTraits() = default;

  virtual void SetSampleType(const CSampleType& sampleType) { mSampleType = sampleType; }
  virtual void SetChannelCount(int channelCount) { mChannelCount = channelCount; }
  virtual void SetSampleRate(int sampleRate) { mSampleRate = sampleRate; }

  const CSampleType& GetSampleType() const { return mSampleType; }
  int GetChannelCount() const { return mChannelCount; }
  int GetSampleRate() const { return mSampleRate; }

  AudioStreamBasicDescription ToAudioStreamBasicDescription(bool interleaved) const;

 protected:
  CSampleType mSampleType;
  int mChannelCount = 0;
  int mSampleRate = 0;
};
