/*
 * Answers property reads from device profiles held in memory. A request is first split by object:
 * the system object yields the device IDs, and another ID is looked up among the profiles before
 * the selector picks the value. The size call and the data call make the same checks in the same
 * order, so a size from the first fits the second as long as the devices stay unchanged. One mutex
 * guards the profiles and the scripted list failure; the public methods that use them take it, and
 * the private helpers count on it being held.
 */
#include "platform/coreaudio/CoreAudioSimulatedHAL.h"

#include <cstring>

namespace {

// Copies a value whole or not at all. With room for 8 bytes and a 4-byte value, 4 bytes are copied
// and *size drops to 4; with room for 2, nothing is written and *size stays 2.
OSStatus CopyOut(const void* source, UInt32 bytes, UInt32* size, void* data)
{
  // A null data pointer is refused even when there is nothing to copy, so reading an empty device
  // list still needs a real buffer.
  if (size == nullptr || data == nullptr)
    return kAudioHardwareBadPropertySizeError;
  if (*size < bytes)
    return kAudioHardwareBadPropertySizeError;
  // The data pointer of an empty vector may be null, and memcpy must not be given null even for
  // zero bytes.
  if (bytes > 0)
    std::memcpy(data, source, bytes);
  *size = bytes;
  return kAudioHardwareNoError;
}

} // namespace

CoreAudioSimulatedHAL& CoreAudioSimulatedHAL::GetInstance()
{
  // Created on the first call and never deleted, so it can still be used while other static
  // objects are destroyed at exit.
  static CoreAudioSimulatedHAL* const sHAL = new CoreAudioSimulatedHAL();
  return *sHAL;
}

void CoreAudioSimulatedHAL::AddDevice(const CoreAudioSimulatedDeviceProfile& profile)
{
  std::lock_guard<std::mutex> lock(mMutex);
  // IDs are not compared with those already present: two profiles with ID 42 both appear in the
  // device list, but Find reaches only the first.
  mDevices.push_back(profile);
}

void CoreAudioSimulatedHAL::SetDeviceListFailure(OSStatus failure)
{
  std::lock_guard<std::mutex> lock(mMutex);
  // Stays in force until it is set back to kAudioHardwareNoError or Reset runs. Reads on a
  // device's own ID are not affected.
  mDeviceListFailure = failure;
}

void CoreAudioSimulatedHAL::Reset()
{
  std::lock_guard<std::mutex> lock(mMutex);
  mDevices.clear();
  mDeviceListFailure = kAudioHardwareNoError;
}

// The caller must hold mMutex for as long as it uses the result, which points into mDevices: a
// push_back or clear would leave it dangling.
const CoreAudioSimulatedDeviceProfile* CoreAudioSimulatedHAL::Find(AudioObjectID object) const
{
  for (const auto& device : mDevices)
    if (device.id == object)
      return &device;
  return nullptr;
}

OSStatus CoreAudioSimulatedHAL::GetPropertyDataSize(AudioObjectID object, const AudioObjectPropertyAddress& address,
                                                    UInt32* size)
{
  if (size == nullptr)
    return kAudioHardwareBadPropertySizeError;
  std::lock_guard<std::mutex> lock(mMutex);
  if (object == kAudioObjectSystemObject) {
    if (address.mSelector != kAudioHardwarePropertyDevices)
      return kAudioHardwareUnknownPropertyError;
    if (mDeviceListFailure != kAudioHardwareNoError)
      return mDeviceListFailure;
    *size = static_cast<UInt32>(mDevices.size() * sizeof(AudioObjectID));
    return kAudioHardwareNoError;
  }
  const CoreAudioSimulatedDeviceProfile* device = Find(object);
  if (device == nullptr)
    return kAudioHardwareBadObjectError;
  // Tested before the switch, so a listed selector reports the unspecified error even if the
  // switch would not know it.
  if (device->failingSelectors.count(address.mSelector) != 0)
    return kAudioHardwareUnspecifiedError;
  switch (address.mSelector) {
  case kAudioDevicePropertyStreams: {
    // A scope other than input or output, the global one included, counts 0 streams and still
    // succeeds.
    const UInt32 count = address.mScope == kAudioDevicePropertyScopeInput    ? device->inputStreams
                         : address.mScope == kAudioDevicePropertyScopeOutput ? device->outputStreams
                                                                              : 0;
    *size = count * static_cast<UInt32>(sizeof(AudioStreamID));
    return kAudioHardwareNoError;
  }
  // Texts are handed out by reference, so the size is that of one pointer however long the text
  // is.
  case kAudioDevicePropertyDeviceUID:
  case kAudioObjectPropertyName:
    *size = sizeof(CFStringRef);
    return kAudioHardwareNoError;
  case kAudioDevicePropertyTransportType:
  case kAudioStreamPropertyTerminalType:
    *size = sizeof(UInt32);
    return kAudioHardwareNoError;
  default:
    return kAudioHardwareUnknownPropertyError;
  }
}

OSStatus CoreAudioSimulatedHAL::GetPropertyData(AudioObjectID object, const AudioObjectPropertyAddress& address,
                                                UInt32* size, void* data)
{
  std::lock_guard<std::mutex> lock(mMutex);
  if (object == kAudioObjectSystemObject) {
    if (address.mSelector != kAudioHardwarePropertyDevices)
      return kAudioHardwareUnknownPropertyError;
    if (mDeviceListFailure != kAudioHardwareNoError)
      return mDeviceListFailure;
    // The IDs sit inside larger profiles, so they are gathered into one contiguous block that can
    // be copied in a single step.
    std::vector<AudioObjectID> ids;
    for (const auto& device : mDevices)
      ids.push_back(device.id);
    return CopyOut(ids.data(), static_cast<UInt32>(ids.size() * sizeof(AudioObjectID)), size, data);
  }
  const CoreAudioSimulatedDeviceProfile* device = Find(object);
  if (device == nullptr)
    return kAudioHardwareBadObjectError;
  if (device->failingSelectors.count(address.mSelector) != 0)
    return kAudioHardwareUnspecifiedError;
  return ReadDevice(*device, address, size, data);
}

// Runs under the lock taken by GetPropertyData, which has already dealt with the failing
// selectors; it must not lock mMutex again.
OSStatus CoreAudioSimulatedHAL::ReadDevice(const CoreAudioSimulatedDeviceProfile& device,
                                           const AudioObjectPropertyAddress& address, UInt32* size, void* data)
{
  switch (address.mSelector) {
  case kAudioDevicePropertyStreams: {
    const UInt32 count = address.mScope == kAudioDevicePropertyScopeInput    ? device.inputStreams
                         : address.mScope == kAudioDevicePropertyScopeOutput ? device.outputStreams
                                                                              : 0;
    std::vector<AudioStreamID> ids(count);
    // Stream IDs are derived from the device ID and start at 1: device 42 with two streams in the
    // scope gives 42001 and 42002.
    for (UInt32 i = 0; i < count; ++i)
      ids[i] = device.id * 1000 + i + 1;
    return CopyOut(ids.data(), count * static_cast<UInt32>(sizeof(AudioStreamID)), size, data);
  }
  case kAudioDevicePropertyDeviceUID:
  case kAudioObjectPropertyName: {
    const std::string& text = address.mSelector == kAudioObjectPropertyName ? device.name : device.uid;
    // Checked before the string is created, so that a read refused for lack of room leaves no
    // string behind that nobody would release.
    if (size == nullptr || data == nullptr || *size < sizeof(CFStringRef))
      return kAudioHardwareBadPropertySizeError;
    CFStringRef string = CFStringCreateWithCString(kCFAllocatorDefault, text.c_str(), kCFStringEncodingUTF8);
    if (string == nullptr)
      return kAudioHardwareUnspecifiedError;
    // Copies the pointer itself, not the text, and with it the reference that the caller now owns.
    std::memcpy(data, &string, sizeof(string));
    *size = sizeof(CFStringRef);
    return kAudioHardwareNoError;
  }
  case kAudioDevicePropertyTransportType:
    return CopyOut(&device.transportType, sizeof(UInt32), size, data);
  case kAudioStreamPropertyTerminalType:
    return CopyOut(&device.terminalType, sizeof(UInt32), size, data);
  default:
    return kAudioHardwareUnknownPropertyError;
  }
}
