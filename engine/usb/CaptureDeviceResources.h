#pragma once

#include "engine/usb/DeviceEncoderSettings.h"

#include <cstdint>
#include <string>

// The resource files of the capture-device family: the bundle's resources
// folder (the board's LED animations live there), and readers for the older
// resources: whole files, firmware image names, the capture-device list with
// its latency figures, the bit-rate list with its height limits, encoder
// settings as JSON text and one user default. The two XML lists are read from
// the user's copy in "<Application Support>/Lumicap HD" when there is one,
// else from the bundle.

// The main bundle's resources folder; empty when there is none.
std::string GetResourcesFolderPath();

// The whole file: name is appended to the resources folder (names begin with
// "/") unless absolute is set. A new array the caller frees with delete[];
// null with size 0 when the file does not open or read.
uint8_t* ReadResourceFile(const char* name, int32_t* size, bool absolute);

// The controller image of the device kind, relative to the resources folder,
// and its version as a number.
std::string GetFirmwareImageName(bool kind, int32_t* version);
const char* GetFirmwareImageVersionText(bool kind);
// A device reporting version 302 never needs the image.
bool FirmwareVersionDiffers(int32_t current, int32_t image);

// The smaller of height and the bit-rate list's limit for bitRate (1080
// without a list or a matching entry).
int32_t GetMaxHeightForBitrate(int32_t bitRate, int32_t height);

// The latency in milliseconds of the device that deviceText describes (its
// "usbVID" and "usbPID" members) for that signal: the base latency plus the
// first matching extra one; 1200 when the list, the device or the signal is
// missing.
int32_t GetDeviceDelayMs(const std::string& deviceText, int32_t width, int32_t height, int32_t interlaced,
                         int32_t frameRateX100, int32_t compressed);

// text null stands for no text object (false). Otherwise true, parsed or not.
bool ReadEncoderSettings(DeviceEncoderSettings& settings, const std::string* text);
std::string WriteEncoderSettings(const DeviceEncoderSettings& settings);

// The user default "VLRDisableBFramesForStreaming".
bool IsBFrameStreamingDisabled();

bool MatchesFirstDevicePair(uint16_t vendorID, uint16_t productID);
bool MatchesSecondDevicePair(uint16_t vendorID, uint16_t productID);

// A process-wide flag, false at start, that SetProcessFlag raises.
void SetProcessFlag();
bool GetProcessFlag();
