#include "platform/audiotoolbox/AudioComponent.h"

#include "platform/audiotoolbox/AudioToolboxFailureTable.h"
#include "platform/audiotoolbox/AudioUnitFormatConverter.h"
#include "platform/audiotoolbox/AudioUnitHALOutput.h"

#include <iterator>
#include <memory>

// A kind of unit the stand-in can make.
class AudioComponentObject {
public:
  AudioComponentDescription description;
  AudioUnitObject* (*make)();
};

namespace {

const AudioComponentObject kComponents[] = {
    {{kAudioUnitType_Output, kAudioUnitSubType_HALOutput, kAudioUnitManufacturer_Apple, 2, 0},
     [] { return static_cast<AudioUnitObject*>(new AudioUnitHALOutput()); }},
    {{kAudioUnitType_FormatConverter, kAudioUnitSubType_AUConverter, kAudioUnitManufacturer_Apple, 0, 0},
     [] { return static_cast<AudioUnitObject*>(new AudioUnitFormatConverter()); }},
};

bool Matches(OSType wanted, OSType actual)
{
  return wanted == 0 || wanted == actual;
}

} // namespace

AudioComponent AudioComponentFindNext(AudioComponent inComponent, const AudioComponentDescription* inDesc)
{
  if (!inDesc || AudioToolboxFailureTable::GetInstance().Take(AudioToolboxCall::ComponentFindNext) != 0)
    return nullptr;
  const AudioComponentObject* it = std::begin(kComponents);
  if (inComponent) {
    if (inComponent < std::begin(kComponents) || inComponent >= std::end(kComponents))
      return nullptr;
    it = inComponent + 1;
  }
  for (; it != std::end(kComponents); ++it) {
    const AudioComponentDescription& d = it->description;
    if (Matches(inDesc->componentType, d.componentType) && Matches(inDesc->componentSubType, d.componentSubType) &&
        Matches(inDesc->componentManufacturer, d.componentManufacturer))
      return it;
  }
  return nullptr;
}

OSStatus AudioComponentInstanceNew(AudioComponent inComponent, AudioComponentInstance* outInstance)
{
  if (!inComponent || !outInstance || inComponent < std::begin(kComponents) || inComponent >= std::end(kComponents))
    return kAudio_ParamError;
  if (const OSStatus failure = AudioToolboxFailureTable::GetInstance().Take(AudioToolboxCall::ComponentInstanceNew)) {
    *outInstance = nullptr;
    return failure;
  }
  *outInstance = inComponent->make();
  return 0;
}

OSStatus AudioComponentInstanceDispose(AudioComponentInstance inInstance)
{
  if (!AudioUnitObject::IsLive(inInstance))
    return kAudio_ParamError;
  inInstance->Unlist();
  inInstance->Stop();
  inInstance->Uninitialize();
  delete inInstance;
  return 0;
}
