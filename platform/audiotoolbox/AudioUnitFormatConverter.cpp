/*
 * Pulls input through a render callback, turns it into floats in the output channel count and
 * interpolates those to the output rate. Initialising sizes the working buffers; a render then
 * works out how many input frames it lacks, appends them behind those left over, writes its output
 * and drops the frames it has passed. The held frames and the position carry over between renders,
 * so consecutive slices join up. Formats, slice size and callback are guarded by mMutex, the
 * rendering state by mRenderMutex; where both are held, mMutex is taken first.
 */
#include "platform/audiotoolbox/AudioUnitFormatConverter.h"

#include "platform/audiotoolbox/AudioSampleAccess.h"

#include <algorithm>
#include <cmath>
#include <cstring>

AudioUnitFormatConverter::AudioUnitFormatConverter() : AudioUnitObject(kAudioUnitSubType_AUConverter) {}

// Runs inside AudioUnitObject::Initialize, which already holds mMutex, so the formats are read
// directly here; the locking getters would block on it.
OSStatus AudioUnitFormatConverter::DoInitialize()
{
  if (!AudioSampleAccessIsSupported(mInputFormat) || !AudioSampleAccessIsSupported(mOutputFormat))
    return kAudioUnitErr_FormatNotSupported;
  std::lock_guard<std::mutex> render(mRenderMutex);
  return PrepareRenderingLocked();
}

OSStatus AudioUnitFormatConverter::PrepareRenderingLocked()
{
  // Whole-number rates let the position be kept as an exact integer, so no rounding error builds
  // up from render to render.
  mInputRate = static_cast<std::uint64_t>(std::llround(mInputFormat.mSampleRate));
  mOutputRate = static_cast<std::uint64_t>(std::llround(mOutputFormat.mSampleRate));
  if (mInputRate == 0 || mOutputRate == 0)
    return kAudioUnitErr_FormatNotSupported;
  // The most input one render can need: the span of its output frames plus
  // the two neighbours of the last one.
  const std::uint64_t capacity = (static_cast<std::uint64_t>(mMaximumFramesPerSlice) * mInputRate) / mOutputRate + 3;
  // Checked before the cast to 32 bits and before anything is allocated. For 512 frames from 44100
  // to 48000 the capacity is 470 + 3 = 473.
  if (capacity > (1u << 24))
    return kAudioUnitErr_FailedInitialization;
  mInputCapacity = static_cast<std::uint32_t>(capacity);
  mInputStorage.Allocate(mInputFormat, mInputCapacity);
  // Twice the capacity, because Append writes new input behind the frames left over from the
  // render before.
  mHeld.assign(static_cast<std::size_t>(mInputCapacity) * mOutputFormat.mChannelsPerFrame * 2, 0.0f);
  mHeldFrames = 0;
  mPosition = 0;
  return 0;
}

OSStatus AudioUnitFormatConverter::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                               const void* data, UInt32 size)
{
  // IsInitialized takes and releases mMutex itself, so this test has to come before the locks
  // below. Before initialising, the base class just stores the value.
  if (id != kAudioUnitProperty_MaximumFramesPerSlice || !IsInitialized())
    return AudioUnitObject::SetProperty(id, scope, element, data, size);
  if (!data || size != sizeof(UInt32))
    return kAudio_ParamError;
  UInt32 frames;
  std::memcpy(&frames, data, sizeof(frames));
  if (frames == 0)
    return kAudioUnitErr_InvalidPropertyValue;
  std::lock_guard<std::mutex> lock(mMutex);
  std::lock_guard<std::mutex> render(mRenderMutex);
  const UInt32 previous = mMaximumFramesPerSlice;
  mMaximumFramesPerSlice = frames;
  const OSStatus status = PrepareRenderingLocked();
  if (status != 0) {
    mMaximumFramesPerSlice = previous;
    // The failed attempt has changed no buffer, but preparing again for the previous size clears
    // the held frames and position, so a refused size also restarts the conversion.
    PrepareRenderingLocked();
  }
  return status;
}

void AudioUnitFormatConverter::DoUninitialize()
{
  std::lock_guard<std::mutex> render(mRenderMutex);
  mInputStorage = AudioBufferListStorage();
  mHeld.clear();
  mHeldFrames = 0;
  mPosition = 0;
}

// Needs mRenderMutex held and room in mHeld for got more frames; it checks neither.
void AudioUnitFormatConverter::Append(const AudioBufferList& list, const AudioStreamBasicDescription& input,
                                      std::uint32_t got, std::uint32_t outputChannels)
{
  const std::uint32_t inputChannels = input.mChannelsPerFrame;
  float* out = mHeld.data() + static_cast<std::size_t>(mHeldFrames) * outputChannels;
  for (std::uint32_t frame = 0; frame < got; ++frame, out += outputChannels) {
    if (inputChannels == outputChannels) {
      for (std::uint32_t c = 0; c < outputChannels; ++c)
        out[c] = AudioSampleAccessRead(list, input, frame, c);
    } else if (inputChannels == 1) {
      const float value = AudioSampleAccessRead(list, input, frame, 0);
      std::fill(out, out + outputChannels, value);
    } else if (outputChannels == 1) {
      // Averaging keeps the mix within the range of its inputs: 0.5 and 0.1 give 0.3.
      float sum = 0.0f;
      for (std::uint32_t c = 0; c < inputChannels; ++c)
        sum += AudioSampleAccessRead(list, input, frame, c);
      out[0] = sum / static_cast<float>(inputChannels);
    } else {
      // Two channels into six fill the first two and leave four silent; six into two drop the last
      // four.
      for (std::uint32_t c = 0; c < outputChannels; ++c)
        out[c] = c < inputChannels ? AudioSampleAccessRead(list, input, frame, c) : 0.0f;
    }
  }
  mHeldFrames += got;
}

OSStatus AudioUnitFormatConverter::Render(AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp,
                                          UInt32 bus, UInt32 frames, AudioBufferList* data)
{
  // Settings are copied under mMutex, which is released before the callback runs. mRenderMutex
  // stays held during the callback, so the callback must not render or uninitialise this unit, or
  // change its slice size.
  AudioStreamBasicDescription input;
  AudioStreamBasicDescription output;
  AURenderCallbackStruct callback;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mInitialized)
      return kAudioUnitErr_Uninitialized;
    if (frames > mMaximumFramesPerSlice)
      return kAudioUnitErr_TooManyFramesToProcess;
    input = mInputFormat;
    output = mOutputFormat;
    callback = mRenderCallback;
  }
  if (!data || AudioSampleAccessFrameCount(*data, output) < frames)
    return kAudio_ParamError;
  if (!callback.inputProc)
    return kAudioUnitErr_NoConnection;
  // Must come before the position arithmetic, where frames - 1 would wrap around for zero.
  if (frames == 0)
    return 0;

  std::lock_guard<std::mutex> render(mRenderMutex);
  const std::uint32_t channels = output.mChannelsPerFrame;
  // Input frames this render reads: the neighbours of its last frame, and
  // everything its position moves past.
  const std::uint64_t last = mPosition + static_cast<std::uint64_t>(frames - 1) * mInputRate;
  const std::uint64_t end = mPosition + static_cast<std::uint64_t>(frames) * mInputRate;
  // From 44100 to 48000, four frames from position 0 give last = 132300, so 2 + 1 + 1 = 4 frames
  // are needed, while end / 48000 is 3. When halving 48000 to 24000 the second term decides: the
  // last frame needs 7, but the position moves past 8.
  const std::uint64_t needed =
      std::max<std::uint64_t>(last / mOutputRate + 1 + (last % mOutputRate ? 1 : 0), end / mOutputRate);
  if (needed > mHeldFrames) {
    const auto request = static_cast<std::uint32_t>(std::min<std::uint64_t>(needed - mHeldFrames, mInputCapacity));
    AudioBufferList* list = mInputStorage.Prepare(request, true);
    AudioUnitRenderActionFlags inputFlags = 0;
    const OSStatus status =
        callback.inputProc(callback.inputProcRefCon, flags ? flags : &inputFlags, timeStamp, bus, request, list);
    // On failure the output is silenced, and the held frames and position stay as they were, so
    // the next render continues from the same place.
    if (status != 0) {
      for (std::uint32_t i = 0; i < data->mNumberBuffers; ++i)
        std::memset(data->mBuffers[i].mData, 0, data->mBuffers[i].mDataByteSize);
      return status;
    }
    const std::uint32_t got = std::min(request, AudioSampleAccessFrameCount(*list, input));
    Append(*list, input, got, channels);
    // A short delivery is made up with silence.
    if (got < request) {
      // Append has already counted the got frames, so the silence starts right behind them and the
      // position can advance as if all had arrived.
      std::fill_n(mHeld.data() + static_cast<std::size_t>(mHeldFrames) * channels,
                  static_cast<std::size_t>(request - got) * channels, 0.0f);
      mHeldFrames += request - got;
    }
  }

  for (std::uint32_t frame = 0; frame < frames; ++frame) {
    const std::uint64_t position = mPosition + static_cast<std::uint64_t>(frame) * mInputRate;
    // From 44100 to 48000, output frame 2 at position 88200 lies between input frames 1 and 2,
    // with fraction 40200 / 48000 = 0.8375.
    const std::uint64_t index = position / mOutputRate;
    const float fraction = static_cast<float>(position % mOutputRate) / static_cast<float>(mOutputRate);
    const float* a = mHeld.data() + index * channels;
    // The last held frame has no right neighbour and stands in for it, which keeps the read inside
    // the held data.
    const float* b = index + 1 < mHeldFrames ? a + channels : a;
    for (std::uint32_t c = 0; c < channels; ++c)
      AudioSampleAccessWrite(*data, output, frame, c, a[c] + (b[c] - a[c]) * fraction);
  }

  // In the 44100 to 48000 example end is 176400: three frames are used up, one stays held, and the
  // position becomes 176400 - 144000 = 32400, still counted from the first held frame.
  const std::uint64_t used = std::min<std::uint64_t>(end / mOutputRate, mHeldFrames);
  mPosition = end - used * mOutputRate;
  // The kept frames can overlap their new place at the front, hence memmove.
  std::memmove(mHeld.data(), mHeld.data() + used * channels,
               static_cast<std::size_t>(mHeldFrames - used) * channels * sizeof(float));
  mHeldFrames -= static_cast<std::uint32_t>(used);
  return 0;
}
