/*
 * Sets out the vocabulary of a property read: an object ID, an address that says which value is
 * wanted, and a status that says how the read went. A value of unknown length takes two calls, the
 * first for its size and the second to fill a buffer of that size. Selectors, scopes, failure
 * codes and type values are four-character codes computed at compile time, so they can serve as
 * switch labels.
 */
#pragma once

// The hardware layer of the CoreAudio stand-in: the system object's device
// list and each device's properties, read by selector, scope and element.
// It is simulated: no device exists unless a test defines one
// (testing/CoreAudioHALTesting.h). Texts are handed out as CFStrings the
// caller releases.

#include "platform/corefoundation/CFString.h"

#include <cstdint>

using OSStatus = std::int32_t;
using UInt32 = std::uint32_t;
using AudioObjectID = UInt32;
using AudioDeviceID = AudioObjectID;
using AudioStreamID = AudioObjectID;
using AudioObjectPropertySelector = UInt32;
using AudioObjectPropertyScope = UInt32;
using AudioObjectPropertyElement = UInt32;

struct AudioObjectPropertyAddress {
  AudioObjectPropertySelector mSelector;
  // The simulated layer looks at this for kAudioDevicePropertyStreams alone; its other properties
  // read the same in any scope.
  AudioObjectPropertyScope mScope;
  // The simulated layer does not look at the element, so every value gets the same answer.
  AudioObjectPropertyElement mElement;
};

// Packs the first character into the highest byte: "usb " becomes 0x75736220. The array length of
// 5 counts the closing zero, so a literal that is not exactly four characters does not compile,
// and short codes are filled up with a blank. Going through unsigned char keeps a character above
// 0x7F from spreading its sign over the higher bytes.
constexpr UInt32 CoreAudioFourCC(const char (&code)[5])
{
  return (static_cast<UInt32>(static_cast<unsigned char>(code[0])) << 24) |
         (static_cast<UInt32>(static_cast<unsigned char>(code[1])) << 16) |
         (static_cast<UInt32>(static_cast<unsigned char>(code[2])) << 8) |
         static_cast<UInt32>(static_cast<unsigned char>(code[3]));
}

constexpr OSStatus kAudioHardwareNoError = 0;
// The failure codes start with an ASCII character, which leaves the top bit clear: "what" is
// 0x77686174, a positive number. Test for failure by comparing with kAudioHardwareNoError, not by
// looking for a negative status.
constexpr OSStatus kAudioHardwareUnspecifiedError = static_cast<OSStatus>(CoreAudioFourCC("what"));
constexpr OSStatus kAudioHardwareUnknownPropertyError = static_cast<OSStatus>(CoreAudioFourCC("who?"));
constexpr OSStatus kAudioHardwareBadObjectError = static_cast<OSStatus>(CoreAudioFourCC("!obj"));
constexpr OSStatus kAudioHardwareBadPropertySizeError = static_cast<OSStatus>(CoreAudioFourCC("!siz"));

// Shares its number space with the devices, and the simulated layer tests for it first, so a
// device defined with ID 1 could not be read.
constexpr AudioObjectID kAudioObjectSystemObject = 1;
constexpr AudioObjectPropertyElement kAudioObjectPropertyElementMain = 0;
constexpr AudioObjectPropertyElement kAudioObjectPropertyElementMaster = 0;

constexpr AudioObjectPropertyScope kAudioObjectPropertyScopeGlobal = CoreAudioFourCC("glob");
constexpr AudioObjectPropertyScope kAudioDevicePropertyScopeInput = CoreAudioFourCC("inpt");
constexpr AudioObjectPropertyScope kAudioDevicePropertyScopeOutput = CoreAudioFourCC("outp");

constexpr AudioObjectPropertySelector kAudioHardwarePropertyDevices = CoreAudioFourCC("dev#");
constexpr AudioObjectPropertySelector kAudioDevicePropertyStreams = CoreAudioFourCC("stm#");
constexpr AudioObjectPropertySelector kAudioDevicePropertyDeviceUID = CoreAudioFourCC("uid ");
constexpr AudioObjectPropertySelector kAudioObjectPropertyName = CoreAudioFourCC("lnam");
constexpr AudioObjectPropertySelector kAudioDevicePropertyTransportType = CoreAudioFourCC("tran");
constexpr AudioObjectPropertySelector kAudioStreamPropertyTerminalType = CoreAudioFourCC("term");

constexpr UInt32 kAudioDeviceTransportTypeUSB = CoreAudioFourCC("usb ");
constexpr UInt32 kAudioDeviceTransportTypeVirtual = CoreAudioFourCC("virt");
constexpr UInt32 kAudioDeviceTransportTypeBuiltIn = CoreAudioFourCC("bltn");

constexpr UInt32 kAudioStreamTerminalTypeMicrophone = CoreAudioFourCC("micr");
constexpr UInt32 kAudioStreamTerminalTypeHeadphones = CoreAudioFourCC("hdph");
constexpr UInt32 kAudioStreamTerminalTypeSpeaker = CoreAudioFourCC("spkr");
constexpr UInt32 kAudioStreamTerminalTypeReceiverSpeaker = CoreAudioFourCC("rspk");
constexpr UInt32 kAudioStreamTerminalTypeLFESpeaker = CoreAudioFourCC("lfes");
constexpr UInt32 kAudioStreamTerminalTypeLine = CoreAudioFourCC("line");

// On failure *dataSize keeps its old value. The answer can be outdated by the time of the read: if
// a device is added in between, the read fails for lack of room and does not cut the list short.
OSStatus AudioObjectGetPropertyDataSize(AudioObjectID object, const AudioObjectPropertyAddress* address,
                                        UInt32 qualifierSize, const void* qualifier, UInt32* dataSize);
// *dataSize is the room at data on the way in and the bytes written on the
// way out; a text property needs room for one CFStringRef.
OSStatus AudioObjectGetPropertyData(AudioObjectID object, const AudioObjectPropertyAddress* address,
                                    UInt32 qualifierSize, const void* qualifier, UInt32* dataSize, void* data);
