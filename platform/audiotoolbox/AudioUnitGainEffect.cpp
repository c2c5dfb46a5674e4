/*
 * Copies input to output with a gain, one buffer per channel, pulling the input through the render
 * callback within the same call. Initialising checks that both formats fit this plain float loop
 * and allocates the input buffers for the largest slice. Gain and counters are atomics, so
 * parameter calls and counter reads need no lock, while Render copies the callback and channel
 * counts under the unit's mutex before it pulls.
 */
#include "platform/audiotoolbox/AudioUnitGainEffect.h"

#include "platform/audiotoolbox/AudioSampleAccess.h"

#include <algorithm>
#include <cstring>

namespace {

// Render depends on these tests: it casts the buffers to float, takes one buffer per channel, and
// divides by the input channel count, which therefore must not be zero.
bool IsPlanarFloat(const AudioStreamBasicDescription& format)
{
  return format.mFormatID == kAudioFormatLinearPCM && (format.mFormatFlags & kAudioFormatFlagIsFloat) != 0 &&
         (format.mFormatFlags & kAudioFormatFlagIsNonInterleaved) != 0 && format.mBitsPerChannel == 32 &&
         format.mChannelsPerFrame > 0;
}

} // namespace

AudioUnitGainEffect::AudioUnitGainEffect(OSType subType, const Settings& settings)
    : AudioUnitObject(subType), mChannelPairs(settings.channelPairs), mLatencySeconds(settings.latencySeconds),
      mGain(settings.gain)
{
  // A member of the base class, so it can't be set in the initialiser list.
  mMaximumFramesPerSlice = settings.maximumFramesPerSlice;
}

// Latency and channel pairs are const after construction and are read without the lock; scope and
// element are not looked at for them.
OSStatus AudioUnitGainEffect::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                          void* data, UInt32* size)
{
  if (!data || !size)
    return kAudio_ParamError;
  if (id == kAudioUnitProperty_Latency) {
    if (*size < sizeof(double))
      return kAudio_ParamError;
    std::memcpy(data, &mLatencySeconds, sizeof(double));
    *size = sizeof(double);
    return 0;
  }
  if (id == kAudioUnitProperty_SupportedNumChannels) {
    if (mChannelPairs.empty())
      return kAudioUnitErr_InvalidProperty;
    // Copies as many whole pairs as fit. With three pairs and room for 10 bytes, two 4-byte pairs
    // are copied and the size becomes 8; room for less than one pair gives size 0 and success.
    const UInt32 bytes =
        std::min<UInt32>(*size / sizeof(AUChannelInfo), mChannelPairs.size()) * sizeof(AUChannelInfo);
    std::memcpy(data, mChannelPairs.data(), bytes);
    *size = bytes;
    return 0;
  }
  return AudioUnitObject::GetProperty(id, scope, element, data, size);
}

OSStatus AudioUnitGainEffect::SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                           AudioUnitParameterValue value)
{
  if (id != 0)
    return kAudioUnitErr_InvalidParameter;
  if (scope != kAudioUnitScope_Global)
    return kAudioUnitErr_InvalidScope;
  if (element != 0)
    return kAudioUnitErr_InvalidElement;
  // Can be called while a render runs. Render loads the gain once per slice, so a change is heard
  // from a later slice on and not in the middle of one.
  mGain.store(value);
  return 0;
}

OSStatus AudioUnitGainEffect::GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                           AudioUnitParameterValue* value)
{
  if (!value)
    return kAudio_ParamError;
  if (id != 0)
    return kAudioUnitErr_InvalidParameter;
  if (scope != kAudioUnitScope_Global)
    return kAudioUnitErr_InvalidScope;
  if (element != 0)
    return kAudioUnitErr_InvalidElement;
  *value = mGain.load();
  return 0;
}

OSStatus AudioUnitGainEffect::Reset(AudioUnitScope scope, AudioUnitElement element)
{
  // The base class accepts the global scope alone, so a reset for another scope is refused and not
  // counted.
  const OSStatus status = AudioUnitObject::Reset(scope, element);
  if (status == 0)
    ++mResets;
  return status;
}

OSStatus AudioUnitGainEffect::DoInitialize()
{
  // A new unit starts out interleaved, so both formats must be set before initialising can
  // succeed.
  if (!IsPlanarFloat(mInputFormat) || !IsPlanarFloat(mOutputFormat))
    return kAudioUnitErr_FormatNotSupported;
  // Stays large enough while initialised, because the base class then refuses a new format or
  // slice size.
  mInputStorage.Allocate(mInputFormat, mMaximumFramesPerSlice);
  return 0;
}

OSStatus AudioUnitGainEffect::Render(AudioUnitRenderActionFlags*, const AudioTimeStamp* timeStamp, UInt32 bus,
                                     UInt32 frames, AudioBufferList* data)
{
  AURenderCallbackStruct callback;
  UInt32 inputChannels;
  UInt32 outputChannels;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mInitialized)
      return kAudioUnitErr_Uninitialized;
    if (frames > mMaximumFramesPerSlice)
      return kAudioUnitErr_TooManyFramesToProcess;
    callback = mRenderCallback;
    inputChannels = mInputFormat.mChannelsPerFrame;
    outputChannels = mOutputFormat.mChannelsPerFrame;
  }
  if (bus != 0)
    return kAudioUnitErr_InvalidElement;
  if (!data || data->mNumberBuffers != outputChannels)
    return kAudio_ParamError;
  // Each output buffer is checked for the whole slice before the input is pulled, so a refused
  // call doesn't consume input.
  for (UInt32 c = 0; c < outputChannels; ++c)
    if (!data->mBuffers[c].mData || data->mBuffers[c].mDataByteSize < frames * sizeof(float))
      return kAudio_ParamError;
  if (!callback.inputProc)
    return kAudioUnitErr_NoConnection;
  // Counts renders that reach the callback, including those whose callback then fails.
  ++mRenders;
  AudioBufferList* input = mInputStorage.Prepare(frames, false);
  AudioUnitRenderActionFlags flags = 0;
  const OSStatus status = callback.inputProc(callback.inputProcRefCon, &flags, timeStamp, 0, frames, input);
  // The output buffers are left untouched on failure; the caller has to go by the status.
  if (status != 0)
    return status;
  const float gain = mGain.load();
  for (UInt32 c = 0; c < outputChannels; ++c) {
    // With two input and three output channels the sources are 0, 1, 0; input channels beyond the
    // output count are not used. __restrict requires that input and output buffers do not overlap.
    const float* __restrict from = static_cast<const float*>(input->mBuffers[c % inputChannels].mData);
    float* __restrict to = static_cast<float*>(data->mBuffers[c].mData);
    for (UInt32 i = 0; i < frames; ++i)
      to[i] = from[i] * gain;
  }
  return 0;
}
