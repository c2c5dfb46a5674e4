/*
 * Drives a render callback from a thread of its own and passes each slice to the null device.
 * Start attaches the unit to the device and launches the thread; the thread waits for a slice,
 * pulls it, records it and repeats until Stop sets a flag and wakes it. Properties and parameters
 * live under mMutex, which the thread takes briefly for each slice, so a new volume or callback
 * applies from the next slice it picks up. Starting and stopping are serialised by mRunMutex, and
 * Start takes mMutex inside it.
 */
#include "platform/audiotoolbox/AudioUnitHALOutput.h"

#include "platform/audiotoolbox/AudioBufferListStorage.h"
#include "platform/audiotoolbox/AudioSampleAccess.h"
#include "platform/audiotoolbox/AudioToolboxNullDevice.h"

#include <cstring>
#include <vector>

namespace {

// Asks the hardware layer for its device list and searches it. A failed query counts as the device
// not being there.
bool HardwareHasDevice(AudioDeviceID device)
{
  const AudioObjectPropertyAddress address{kAudioHardwarePropertyDevices, kAudioObjectPropertyScopeGlobal,
                                           kAudioObjectPropertyElementMain};
  UInt32 size = 0;
  if (AudioObjectGetPropertyDataSize(kAudioObjectSystemObject, &address, 0, nullptr, &size) != 0 || size == 0)
    return false;
  std::vector<AudioDeviceID> devices(size / sizeof(AudioDeviceID));
  if (AudioObjectGetPropertyData(kAudioObjectSystemObject, &address, 0, nullptr, &size, devices.data()) != 0)
    return false;
  // The list can shrink between the two calls, so it is cut to the size the second call reports;
  // otherwise leftover zero entries would be searched too.
  devices.resize(size / sizeof(AudioDeviceID));
  for (AudioDeviceID id : devices)
    if (id == device)
      return true;
  return false;
}

} // namespace

AudioUnitHALOutput::AudioUnitHALOutput() : AudioUnitObject(kAudioUnitSubType_HALOutput)
{
  // Starting from the device's format lets the unit initialise without a format being set first.
  const AudioStreamBasicDescription device = AudioToolboxNullDevice::GetInstance().GetFormat();
  mInputFormat = device;
  mOutputFormat = device;
}

AudioUnitHALOutput::~AudioUnitHALOutput()
{
  // Destroying a std::thread that is still joinable ends the program, so the thread has to be
  // stopped before the members go.
  Stop();
}

OSStatus AudioUnitHALOutput::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                         const void* data, UInt32 size)
{
  if (!data)
    return kAudio_ParamError;
  switch (id) {
  case kAudioOutputUnitProperty_EnableIO: {
    if (size != sizeof(UInt32))
      return kAudio_ParamError;
    UInt32 value;
    std::memcpy(&value, data, sizeof(value));
    std::lock_guard<std::mutex> lock(mMutex);
    // Input and output can be switched before initialising, not after.
    if (mInitialized)
      return kAudioUnitErr_Initialized;
    // Element 1 is the input side and element 0 the output side; any other pairing of scope and
    // element is refused. A nonzero value is stored as 1.
    if (scope == kAudioUnitScope_Input && element == 1)
      mEnableInput = value ? 1 : 0;
    else if (scope == kAudioUnitScope_Output && element == 0)
      mEnableOutput = value ? 1 : 0;
    else
      return kAudioUnitErr_InvalidElement;
    return 0;
  }
  case kAudioOutputUnitProperty_CurrentDevice: {
    if (size != sizeof(AudioDeviceID))
      return kAudio_ParamError;
    if (scope != kAudioUnitScope_Global)
      return kAudioUnitErr_InvalidScope;
    AudioDeviceID device;
    std::memcpy(&device, data, sizeof(device));
    // Looked up before mMutex is taken, so the hardware layer is not called under this unit's
    // lock. Device 0 needs no lookup.
    if (device != 0 && !HardwareHasDevice(device))
      return kAudioHardwareBadDeviceError;
    std::lock_guard<std::mutex> lock(mMutex);
    // Unlike the enable switches, this can change while the unit is initialised or running, as the
    // I/O thread does not use it.
    mCurrentDevice = device;
    return 0;
  }
  case kAudioUnitProperty_StreamFormat:
    // The output side is the device's own format.
    if (scope == kAudioUnitScope_Output)
      return kAudioUnitErr_PropertyNotWritable;
    return AudioUnitObject::SetProperty(id, scope, element, data, size);
  default:
    return AudioUnitObject::SetProperty(id, scope, element, data, size);
  }
}

OSStatus AudioUnitHALOutput::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                         void* data, UInt32* size)
{
  if (!data || !size)
    return kAudio_ParamError;
  switch (id) {
  case kAudioOutputUnitProperty_EnableIO: {
    if (*size < sizeof(UInt32))
      return kAudio_ParamError;
    std::lock_guard<std::mutex> lock(mMutex);
    UInt32 value;
    if (scope == kAudioUnitScope_Input && element == 1)
      value = mEnableInput;
    else if (scope == kAudioUnitScope_Output && element == 0)
      value = mEnableOutput;
    else
      return kAudioUnitErr_InvalidElement;
    std::memcpy(data, &value, sizeof(value));
    *size = sizeof(value);
    return 0;
  }
  case kAudioOutputUnitProperty_CurrentDevice: {
    if (*size < sizeof(AudioDeviceID))
      return kAudio_ParamError;
    std::lock_guard<std::mutex> lock(mMutex);
    std::memcpy(data, &mCurrentDevice, sizeof(mCurrentDevice));
    *size = sizeof(mCurrentDevice);
    return 0;
  }
  default:
    return AudioUnitObject::GetProperty(id, scope, element, data, size);
  }
}

OSStatus AudioUnitHALOutput::SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                          AudioUnitParameterValue value)
{
  if (id != kHALOutputParam_Volume)
    return kAudioUnitErr_InvalidParameter;
  if (scope != kAudioUnitScope_Global)
    return kAudioUnitErr_InvalidScope;
  if (element != 0)
    return kAudioUnitErr_InvalidElement;
  // Written as a negated range test so that NaN, for which both comparisons are false, is refused
  // as well.
  if (!(value >= 0.0f && value <= 1.0f))
    return kAudioUnitErr_InvalidPropertyValue;
  std::lock_guard<std::mutex> lock(mMutex);
  mVolume = value;
  return 0;
}

OSStatus AudioUnitHALOutput::GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                          AudioUnitParameterValue* value)
{
  if (id != kHALOutputParam_Volume)
    return kAudioUnitErr_InvalidParameter;
  if (scope != kAudioUnitScope_Global)
    return kAudioUnitErr_InvalidScope;
  if (element != 0)
    return kAudioUnitErr_InvalidElement;
  if (!value)
    return kAudio_ParamError;
  std::lock_guard<std::mutex> lock(mMutex);
  *value = mVolume;
  return 0;
}

OSStatus AudioUnitHALOutput::Render(AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32,
                                    AudioBufferList*)
{
  // Input is never enabled: there is nothing to pull from this unit.
  return kAudioUnitErr_NoConnection;
}

OSStatus AudioUnitHALOutput::DoInitialize()
{
  // Runs with mMutex held by Initialize. The device's format is fetched again here, so the input
  // is compared with the current one and not with that seen at construction.
  const AudioStreamBasicDescription device = AudioToolboxNullDevice::GetInstance().GetFormat();
  mOutputFormat = device;
  if (!AudioSampleAccessEqualFormats(mInputFormat, device))
    return kAudioUnitErr_FormatNotSupported;
  return 0;
}

OSStatus AudioUnitHALOutput::Start()
{
  std::lock_guard<std::mutex> run(mRunMutex);
  if (!IsInitialized())
    return kAudioUnitErr_Uninitialized;
  // A joinable thread is what counts as running, so a second Start succeeds without launching
  // another.
  if (mThread.joinable())
    return 0;
  // Must be cleared before the thread exists, or a restart would see the request left by the last
  // Stop and end at once.
  mStopRequested.store(false, std::memory_order_release);
  // Attached first, so the device knows the unit before the thread's first wait.
  AudioToolboxNullDevice::GetInstance().Attach(this);
  mThread = std::thread([this] { RunIO(); });
  return 0;
}

OSStatus AudioUnitHALOutput::Stop()
{
  std::lock_guard<std::mutex> run(mRunMutex);
  if (!mThread.joinable())
    return 0;
  // Set before the wake-up, so that the woken thread finds the request instead of waiting again.
  mStopRequested.store(true, std::memory_order_release);
  AudioToolboxNullDevice::GetInstance().WakeAll();
  // A thread cannot join itself. Either branch leaves mThread not joinable, so IsRunning answers
  // false and Start can launch again.
  if (mThread.get_id() == std::this_thread::get_id()) {
    // Stopped from its own render: the thread ends after this slice.
    mThread.detach();
  } else {
    mThread.join();
  }
  // On the joining path the thread has ended by now, so it records nothing after the unit is
  // detached.
  AudioToolboxNullDevice::GetInstance().Detach(this);
  return 0;
}

bool AudioUnitHALOutput::IsRunning() const
{
  std::lock_guard<std::mutex> run(mRunMutex);
  return mThread.joinable();
}

AudioDeviceID AudioUnitHALOutput::GetCurrentDevice() const
{
  std::lock_guard<std::mutex> lock(mMutex);
  return mCurrentDevice;
}

float AudioUnitHALOutput::GetVolume() const
{
  std::lock_guard<std::mutex> lock(mMutex);
  return mVolume;
}

UInt32 AudioUnitHALOutput::GetOutputEnabled() const
{
  std::lock_guard<std::mutex> lock(mMutex);
  return mEnableOutput;
}

UInt32 AudioUnitHALOutput::GetInputEnabled() const
{
  std::lock_guard<std::mutex> lock(mMutex);
  return mEnableInput;
}

namespace {

// Shared by all units in the process and atomic, since I/O threads read them while another thread
// may set them. Null means no probe.
std::atomic<void (*)()> gProbeBegin{nullptr};
std::atomic<void (*)()> gProbeEnd{nullptr};

} // namespace

void AudioUnitHALOutput::SetRenderProbe(void (*begin)(), void (*end)())
{
  gProbeBegin.store(begin);
  gProbeEnd.store(end);
}

// Body of the I/O thread. Format and slice size are read once for the whole run; callback, volume
// and output switch are read anew for each slice. Pending jumps add up and are taken by one
// exchange with zero, so each is applied once: a jump of 512 before a slice at 1024 moves it to
// 1536.
void AudioUnitHALOutput::RunIO()
{
  AudioToolboxNullDevice& device = AudioToolboxNullDevice::GetInstance();
  const AudioStreamBasicDescription format = GetInputFormat();
  const UInt32 sliceFrames = device.GetSliceFrames();
  AudioBufferListStorage storage;
  storage.Allocate(format, sliceFrames);
  AudioTimeStamp timeStamp;
  timeStamp.mFlags = kAudioTimeStampSampleTimeValid;
  while (device.WaitForSlice(this, mStopRequested)) {
    AURenderCallbackStruct callback;
    float volume;
    {
      std::lock_guard<std::mutex> lock(mMutex);
      callback = mRenderCallback;
      // A disabled output is still pulled, at volume 0, so the callback keeps its pace.
      volume = mEnableOutput ? mVolume : 0.0f;
    }
    AudioBufferList* list = storage.Prepare(sliceFrames, true);
    // The callback runs without this unit's lock: it takes its owner's
    // locks, under which the owner also sets this unit's properties.
    timeStamp.mSampleTime += static_cast<double>(mPendingJump.exchange(0));
    AudioUnitRenderActionFlags flags = 0;
    if (void (*begin)() = gProbeBegin.load())
      begin();
    // A missing callback is treated like a failed one, so the slice still reaches the device.
    OSStatus status = callback.inputProc
                          ? callback.inputProc(callback.inputProcRefCon, &flags, &timeStamp, 0, sliceFrames, list)
                          : kAudioUnitErr_NoConnection;
    if (void (*end)() = gProbeEnd.load())
      end();
    // The list is prepared again so that nothing a failing callback wrote into it is played.
    if (status != 0)
      list = storage.Prepare(sliceFrames, true);
    device.Record(this, *list, format, sliceFrames, volume);
    // Moves on after a failed slice too, so sample time keeps step with the slices handed to the
    // device.
    timeStamp.mSampleTime += sliceFrames;
  }
}
