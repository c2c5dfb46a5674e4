/*
 * Forms the C-style entry points and passes each call to the matching method of the unit object.
 * Most calls take the same path: check that the unit is live, ask the failure table whether the
 * call is to fail, then forward it. An injected failure returns before the unit is reached, so the
 * unit's state stays as it was. AudioUnitUninitialize, AudioUnitGetParameter and AudioUnitRender
 * do not ask the table.
 */
#include "platform/audiotoolbox/AudioUnit.h"

#include "platform/audiotoolbox/AudioToolboxFailureTable.h"
#include "platform/audiotoolbox/AudioUnitObject.h"

// Calls on a unit that is not live are refused before they reach it.

OSStatus AudioUnitInitialize(AudioUnit inUnit)
{
  if (!AudioUnitObject::IsLive(inUnit))
    return kAudio_ParamError;
  // Asked only after the live check, so a call on a dead unit does not use up a count meant for a
  // real one. An entry with status 0 uses up its count, yet the call goes ahead.
  if (const OSStatus failure = AudioToolboxFailureTable::GetInstance().Take(AudioToolboxCall::UnitInitialize))
    return failure;
  return inUnit->Initialize();
}

OSStatus AudioUnitReset(AudioUnit inUnit, AudioUnitScope inScope, AudioUnitElement inElement)
{
  if (!AudioUnitObject::IsLive(inUnit))
    return kAudio_ParamError;
  if (const OSStatus failure = AudioToolboxFailureTable::GetInstance().Take(AudioToolboxCall::UnitReset))
    return failure;
  return inUnit->Reset(inScope, inElement);
}

OSStatus AudioUnitUninitialize(AudioUnit inUnit)
{
  if (!AudioUnitObject::IsLive(inUnit))
    return kAudio_ParamError;
  // Forwarded without asking the failure table, so a test can fail AudioUnitInitialize but not its
  // counterpart.
  return inUnit->Uninitialize();
}

OSStatus AudioUnitSetProperty(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                              AudioUnitElement inElement, const void* inData, UInt32 inDataSize)
{
  if (!AudioUnitObject::IsLive(inUnit))
    return kAudio_ParamError;
  // The property ID goes along, so a failure can hit one property: an entry for ID 8 fails setting
  // the stream format, while setting ID 14 goes through.
  if (const OSStatus failure = AudioToolboxFailureTable::GetInstance().Take(AudioToolboxCall::UnitSetProperty, inID))
    return failure;
  return inUnit->SetProperty(inID, inScope, inElement, inData, inDataSize);
}

OSStatus AudioUnitGetProperty(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                              AudioUnitElement inElement, void* outData, UInt32* ioDataSize)
{
  if (!AudioUnitObject::IsLive(inUnit))
    return kAudio_ParamError;
  // Reading has its own call kind, so a property can fail to be read and still be set, or the
  // other way round.
  if (const OSStatus failure = AudioToolboxFailureTable::GetInstance().Take(AudioToolboxCall::UnitGetProperty, inID))
    return failure;
  return inUnit->GetProperty(inID, inScope, inElement, outData, ioDataSize);
}

OSStatus AudioUnitSetParameter(AudioUnit inUnit, AudioUnitParameterID inID, AudioUnitScope inScope,
                               AudioUnitElement inElement, AudioUnitParameterValue inValue, UInt32)
{
  if (!AudioUnitObject::IsLive(inUnit))
    return kAudio_ParamError;
  // Here the table's property field is matched against the parameter ID, so an entry for 14 fails
  // the volume.
  if (const OSStatus failure = AudioToolboxFailureTable::GetInstance().Take(AudioToolboxCall::UnitSetParameter, inID))
    return failure;
  // The last argument, an offset in frames, is not passed on, so a change cannot be placed at a
  // frame within a slice.
  return inUnit->SetParameter(inID, inScope, inElement, inValue);
}

OSStatus AudioUnitGetParameter(AudioUnit inUnit, AudioUnitParameterID inID, AudioUnitScope inScope,
                               AudioUnitElement inElement, AudioUnitParameterValue* outValue)
{
  if (!AudioUnitObject::IsLive(inUnit))
    return kAudio_ParamError;
  return inUnit->GetParameter(inID, inScope, inElement, outValue);
}

OSStatus AudioUnitRender(AudioUnit inUnit, AudioUnitRenderActionFlags* ioActionFlags,
                         const AudioTimeStamp* inTimeStamp, UInt32 inOutputBusNumber, UInt32 inNumberFrames,
                         AudioBufferList* ioData)
{
  // Runs on the I/O thread: the unit is kept alive by its owner, who stops
  // the output unit before disposing of anything.
  if (!inUnit)
    return kAudio_ParamError;
  // Only null is refused above. There is no live check or table lookup here, so the failure
  // table's mutex is not taken on each render, and a disposed unit is not caught.
  return inUnit->Render(ioActionFlags, inTimeStamp, inOutputBusNumber, inNumberFrames, ioData);
}

OSStatus AudioOutputUnitStart(AudioUnit inUnit)
{
  if (!AudioUnitObject::IsLive(inUnit))
    return kAudio_ParamError;
  if (const OSStatus failure = AudioToolboxFailureTable::GetInstance().Take(AudioToolboxCall::OutputUnitStart))
    return failure;
  return inUnit->Start();
}

OSStatus AudioOutputUnitStop(AudioUnit inUnit)
{
  if (!AudioUnitObject::IsLive(inUnit))
    return kAudio_ParamError;
  // When a failure is injected, Stop is not called, so a running unit goes on rendering. The
  // caller must stop it again before disposing of what its callback uses.
  if (const OSStatus failure = AudioToolboxFailureTable::GetInstance().Take(AudioToolboxCall::OutputUnitStop))
    return failure;
  return inUnit->Stop();
}
