/*
 * Checks a request for a decoder, picks the scripted or the libavcodec backend from the testing
 * state and wraps it in a VTDecompressionSessionObject. The codec comes from the format
 * description, the output pixel format from the destination attributes. The remaining functions
 * turn away a null session and forward to the object. The callback record given at creation is not
 * read, so pictures arrive through the handler passed with each frame.
 */
#include "platform/videotoolbox/VTDecompressionSession.h"

#include "platform/corefoundation/CFNumber.h"
#include "platform/coremedia/CMFormatDescriptionObject.h"
#include "platform/videotoolbox/VTAVCodecDecoderBackend.h"
#include "platform/videotoolbox/VTCompressionProperties.h"
#include "platform/videotoolbox/VTDecompressionSessionObject.h"
#include "platform/videotoolbox/VTScriptedDecoderBackend.h"
#include "platform/videotoolbox/VTTestingState.h"

namespace {

// False for a null dictionary, a missing entry or a value that is not a boolean, so optional
// dictionaries can be passed in unchecked.
bool BooleanEntry(CFDictionaryRef dictionary, CFStringRef key)
{
    CFTypeRef value = dictionary != nullptr ? CFDictionaryGetValue(dictionary, key) : nullptr;
    return value != nullptr && CFGetTypeID(value) == CFBooleanGetTypeID() &&
           CFBooleanGetValue(static_cast<CFBooleanRef>(value));
}

} // namespace

CFTypeID VTDecompressionSessionGetTypeID()
{
    // Has to differ from the compression session's 400 so that the two kinds can be told apart by
    // type id.
    return 401;
}

OSStatus VTDecompressionSessionCreate(CFAllocatorRef, CMVideoFormatDescriptionRef videoFormatDescription,
                                      CFDictionaryRef videoDecoderSpecification,
                                      CFDictionaryRef destinationImageBufferAttributes,
                                      const VTDecompressionOutputCallbackRecord*,
                                      VTDecompressionSessionRef* decompressionSessionOut)
{
    if (decompressionSessionOut == nullptr || videoFormatDescription == nullptr)
        return kVTParameterErr;
    *decompressionSessionOut = nullptr;
    const CMVideoCodecType codec = CMFormatDescriptionGetMediaSubType(videoFormatDescription);
    if (codec != kCMVideoCodecType_H264 && codec != kCMVideoCodecType_HEVC)
        return kVTCouldNotFindVideoDecoderErr;
    // Remains the output format when the attributes are null or their format entry is missing or
    // not a number.
    int64_t pixelFormat = kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange;
    if (destinationImageBufferAttributes != nullptr) {
        CFTypeRef format = CFDictionaryGetValue(destinationImageBufferAttributes, kCVPixelBufferPixelFormatTypeKey);
        if (format != nullptr && CFGetTypeID(format) == CFNumberGetTypeID())
            CFNumberGetValue(static_cast<CFNumberRef>(format), kCFNumberSInt64Type, &pixelFormat);
    }
    // Decoded pictures come in video-range 4:2:0 or 32BGRA only. Any other requested format fails
    // here, before a record or a backend is made, instead of being replaced by the default.
    if (pixelFormat != kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange && pixelFormat != kCVPixelFormatType_32BGRA)
        return kVTCouldNotFindVideoDecoderErr;

    VTTestingState& testing = VTTestingState::Get();
    const VTTestingBackend backendKind = testing.GetBackend();
    // A local copy, so the failure check and the backend below see the same script even if a test
    // sets another one meanwhile.
    const VTTestingDecoderScript script = testing.GetDecoderScript();
    // A scripted failure gives the same status as an unsupported codec and leaves no record
    // behind.
    if (backendKind == VTTestingBackend::Scripted && script.failCreate)
        return kVTCouldNotFindVideoDecoderErr;

    VTTestingDecompressionRecord record;
    record.made = true;
    record.codecType = codec;
    // The record keeps the parameter sets the session was created with, so a test can compare them
    // with those of the stream.
    record.parameterSets = videoFormatDescription->GetParameterSets();
    record.hardwareAccelerationEnabled =
        BooleanEntry(videoDecoderSpecification, kVTVideoDecoderSpecification_EnableHardwareAcceleratedVideoDecoder);
    record.destinationPixelFormat = static_cast<uint32_t>(pixelFormat);
    record.metalCompatible = BooleanEntry(destinationImageBufferAttributes, kCVPixelBufferMetalCompatibilityKey);
    // The id goes to the session object and links it to this record.
    const uint64_t id = testing.BeginDecompression(record);

    // Both backends are told the output format. Only the libavcodec one gets the format
    // description, while the scripted one works from its script.
    std::unique_ptr<VTDecoderBackend> backend;
    if (backendKind == VTTestingBackend::Scripted)
        backend = std::make_unique<VTScriptedDecoderBackend>(script, static_cast<uint32_t>(pixelFormat));
    else
        backend = std::make_unique<VTAVCodecDecoderBackend>(videoFormatDescription, static_cast<uint32_t>(pixelFormat));
    *decompressionSessionOut = new VTDecompressionSessionObject(std::move(backend), id);
    return 0;
}

OSStatus VTDecompressionSessionDecodeFrameWithOutputHandler(VTDecompressionSessionRef session,
                                                            CMSampleBufferRef sampleBuffer,
                                                            VTDecodeFrameFlags decodeFlags,
                                                            VTDecodeInfoFlags* infoFlagsOut,
                                                            VTDecompressionOutputHandler outputHandler)
{
    // Cleared first, so the caller reads 0 when the session is null or the frame is refused.
    if (infoFlagsOut != nullptr)
        *infoFlagsOut = 0;
    if (session == nullptr)
        return kVTParameterErr;
    // The handler is moved into the session and is no longer usable here. The asynchronous flag is
    // set only once the session has accepted the frame.
    const OSStatus status = session->Decode(sampleBuffer, decodeFlags, std::move(outputHandler));
    if (status == 0 && infoFlagsOut != nullptr)
        *infoFlagsOut = kVTDecodeInfo_Asynchronous;
    return status;
}

OSStatus VTDecompressionSessionFinishDelayedFrames(VTDecompressionSessionRef session)
{
    return session != nullptr ? session->FinishDelayedFrames() : kVTParameterErr;
}

OSStatus VTDecompressionSessionWaitForAsynchronousFrames(VTDecompressionSessionRef session)
{
    return session != nullptr ? session->WaitForAsynchronousFrames() : kVTParameterErr;
}

// A null session is ignored, as there is no status to return. Invalidating does not release the
// caller's reference to the session.
void VTDecompressionSessionInvalidate(VTDecompressionSessionRef session)
{
    if (session != nullptr)
        session->Invalidate();
}
