#pragma once

// Output settings: a dictionary of values under text keys, as the data
// outputs take them. The CoreVideo keys are used by their text.

#include "platform/corefoundation/CFBase.h"

#include <nlohmann/json.hpp>

#include <string>

using AVCaptureSettings = nlohmann::json;

// Audio settings keys.
extern const std::string AVFormatIDKey;
extern const std::string AVLinearPCMIsFloatKey;
extern const std::string AVLinearPCMIsBigEndianKey;
extern const std::string AVLinearPCMBitDepthKey;
extern const std::string AVLinearPCMIsNonInterleaved;
extern const std::string AVNumberOfChannelsKey;
extern const std::string AVSampleRateKey;

// The text of a CoreFoundation key, as settings dictionaries use it.
std::string AVCaptureSettingsKey(CFStringRef key);
