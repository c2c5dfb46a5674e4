#include "platform/avfoundation/AVCaptureSettings.h"

#include "platform/corefoundation/CFString.h"

#include <vector>

const std::string AVFormatIDKey = "AVFormatIDKey";
const std::string AVLinearPCMIsFloatKey = "AVLinearPCMIsFloatKey";
const std::string AVLinearPCMIsBigEndianKey = "AVLinearPCMIsBigEndianKey";
const std::string AVLinearPCMBitDepthKey = "AVLinearPCMBitDepthKey";
const std::string AVLinearPCMIsNonInterleaved = "AVLinearPCMIsNonInterleaved";
const std::string AVNumberOfChannelsKey = "AVNumberOfChannelsKey";
const std::string AVSampleRateKey = "AVSampleRateKey";

std::string AVCaptureSettingsKey(CFStringRef key)
{
    const CFIndex length = CFStringGetLength(key);
    std::vector<char> text(static_cast<size_t>(length) * 4 + 1, '\0');
    if (key == nullptr || !CFStringGetCString(key, text.data(), static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8))
        return "";
    return text.data();
}
