#include "platform/videotoolbox/VTSession.h"

#include "platform/videotoolbox/VTSessionObject.h"

const CFStringRef kVTVideoEncoderSpecification_EnableHardwareAcceleratedVideoEncoder =
    CFSTR("EnableHardwareAcceleratedVideoEncoder");
const CFStringRef kVTCompressionPropertyKey_ProfileLevel = CFSTR("ProfileLevel");
const CFStringRef kVTCompressionPropertyKey_MaxKeyFrameInterval = CFSTR("MaxKeyFrameInterval");
const CFStringRef kVTCompressionPropertyKey_MaxKeyFrameIntervalDuration = CFSTR("MaxKeyFrameIntervalDuration");
const CFStringRef kVTCompressionPropertyKey_AllowFrameReordering = CFSTR("AllowFrameReordering");
const CFStringRef kVTCompressionPropertyKey_AllowTemporalCompression = CFSTR("AllowTemporalCompression");
const CFStringRef kVTCompressionPropertyKey_AverageBitRate = CFSTR("AverageBitRate");
const CFStringRef kVTCompressionPropertyKey_DataRateLimits = CFSTR("DataRateLimits");
const CFStringRef kVTCompressionPropertyKey_RealTime = CFSTR("RealTime");
const CFStringRef kVTCompressionPropertyKey_ExpectedFrameRate = CFSTR("ExpectedFrameRate");
const CFStringRef kVTProfileLevel_H264_Baseline_AutoLevel = CFSTR("H264_Baseline_AutoLevel");
const CFStringRef kVTProfileLevel_H264_Main_AutoLevel = CFSTR("H264_Main_AutoLevel");
const CFStringRef kVTProfileLevel_H264_High_AutoLevel = CFSTR("H264_High_AutoLevel");
const CFStringRef kVTProfileLevel_HEVC_Main_AutoLevel = CFSTR("HEVC_Main_AutoLevel");
const CFStringRef kVTProfileLevel_HEVC_Main10_AutoLevel = CFSTR("HEVC_Main10_AutoLevel");
const CFStringRef kVTVideoDecoderSpecification_EnableHardwareAcceleratedVideoDecoder =
    CFSTR("EnableHardwareAcceleratedVideoDecoder");

OSStatus VTSessionSetProperty(VTSessionRef session, CFStringRef propertyKey, CFTypeRef propertyValue)
{
    auto* object = VTSessionObject::FromRef(session);
    if (object == nullptr || propertyKey == nullptr)
        return kVTParameterErr;
    return object->SetProperty(propertyKey, propertyValue);
}

OSStatus VTSessionCopyProperty(VTSessionRef session, CFStringRef propertyKey, CFAllocatorRef, void* valueOut)
{
    auto* object = VTSessionObject::FromRef(session);
    if (object == nullptr || propertyKey == nullptr || valueOut == nullptr)
        return kVTParameterErr;
    CFTypeRef value = object->CopyProperty(propertyKey);
    *static_cast<CFTypeRef*>(valueOut) = value;
    return 0;
}
