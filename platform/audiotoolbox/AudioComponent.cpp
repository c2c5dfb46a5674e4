/*
 * Checks arguments and handles, then passes the work to the component registry and the instance
 * objects. A component is looked up in the registry before it is dereferenced, and an instance
 * must be live before it is disposed of. Finding and creating also consult a failure table, which
 * can make a call fail in place of its normal work.
 */
#include "platform/audiotoolbox/AudioComponent.h"

#include "platform/audiotoolbox/AudioComponentRegistry.h"
#include "platform/audiotoolbox/AudioToolboxFailureTable.h"
#include "platform/audiotoolbox/AudioUnitObject.h"

AudioComponent AudioComponentFindNext(AudioComponent inComponent, const AudioComponentDescription* inDesc)
{
  if (!inDesc || AudioToolboxFailureTable::GetInstance().Take(AudioToolboxCall::ComponentFindNext) != 0)
    return nullptr;
  return AudioComponentRegistry::GetInstance().FindNext(inComponent, *inDesc);
}

OSStatus AudioComponentGetDescription(AudioComponent inComponent, AudioComponentDescription* outDesc)
{
  if (!outDesc || !AudioComponentRegistry::GetInstance().Contains(inComponent))
    return kAudio_ParamError;
  *outDesc = inComponent->description;
  return 0;
}

OSStatus AudioComponentCopyName(AudioComponent inComponent, CFStringRef* outName)
{
  if (!outName || !AudioComponentRegistry::GetInstance().Contains(inComponent))
    return kAudio_ParamError;
  *outName = CFStringCreateWithCString(nullptr, inComponent->name.c_str(), kCFStringEncodingUTF8);
  // A failed string creation is reported as a parameter error, with null already stored in
  // outName.
  return *outName ? 0 : kAudio_ParamError;
}

OSStatus AudioComponentInstanceNew(AudioComponent inComponent, AudioComponentInstance* outInstance)
{
  if (!outInstance || !AudioComponentRegistry::GetInstance().Contains(inComponent))
    return kAudio_ParamError;
  // Asked only once the arguments have passed. A failure from the table clears outInstance,
  // whereas a parameter error above leaves it untouched.
  if (const OSStatus failure = AudioToolboxFailureTable::GetInstance().Take(AudioToolboxCall::ComponentInstanceNew)) {
    *outInstance = nullptr;
    return failure;
  }
  *outInstance = inComponent->make();
  return *outInstance ? 0 : kAudio_ParamError;
}

OSStatus AudioComponentInstanceDispose(AudioComponentInstance inInstance)
{
  if (!AudioUnitObject::IsLive(inInstance))
    return kAudio_ParamError;
  // The instance leaves the list before teardown begins; it is then stopped before it is
  // uninitialised, and freed last.
  inInstance->Unlist();
  inInstance->Stop();
  inInstance->Uninitialize();
  delete inInstance;
  return 0;
}
