#include "platform/avfoundation/AVCaptureSettings.h"

const std::string AVFormatIDKey = "AVFormatIDKey";
const std::string AVLinearPCMIsFloatKey = "AVLinearPCMIsFloatKey";
const std::string AVLinearPCMIsBigEndianKey = "AVLinearPCMIsBigEndianKey";
const std::string AVLinearPCMBitDepthKey = "AVLinearPCMBitDepthKey";
const std::string AVLinearPCMIsNonInterleaved = "AVLinearPCMIsNonInterleaved";
const std::string AVNumberOfChannelsKey = "AVNumberOfChannelsKey";
const std::string AVSampleRateKey = "AVSampleRateKey";
