/*
 * Turns the C-style session calls into work on a VTCompressionSessionObject. Creation checks the
 * request, reads the source attributes, makes a matching pixel buffer pool, picks the scripted or
 * the libavcodec backend from the testing state and registers a record of the request there. The
 * session object receives the pool, the backend and the record's id; the remaining functions check
 * for a null session and forward to it. The output callback given at creation is not read, so
 * results arrive only through the handler passed with each frame.
 */
#include "platform/videotoolbox/VTCompressionSession.h"

#include "platform/corefoundation/CFNumber.h"
#include "platform/corevideo/CVBuffer.h"
#include "platform/corevideo/CVImageBuffer.h"
#include "platform/videotoolbox/VTAVCodecEncoderBackend.h"
#include "platform/videotoolbox/VTCompressionSessionObject.h"
#include "platform/videotoolbox/VTScriptedEncoderBackend.h"
#include "platform/videotoolbox/VTTestingState.h"

namespace {

// Returns a new reference that the caller has to release.
CFNumberRef MakeNumber(int64_t value)
{
    return CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &value);
}

// Gives an empty string when the attachments are null or no dictionary, or when the entry is
// missing or no string, so the caller can pass on whatever the source attributes held.
std::string AttachmentText(CFTypeRef attachments, CFStringRef key)
{
    if (attachments == nullptr || CFGetTypeID(attachments) != CFDictionaryGetTypeID())
        return std::string();
    CFTypeRef value = CFDictionaryGetValue(static_cast<CFDictionaryRef>(attachments), key);
    if (value == nullptr || CFGetTypeID(value) != CFStringGetTypeID())
        return std::string();
    return VTTestingState::Text(static_cast<CFStringRef>(value));
}

} // namespace

CFTypeID VTCompressionSessionGetTypeID()
{
    // Has to differ from the ids of other types, such as 401 for decompression sessions, because
    // casts are decided by comparing type ids.
    return 400;
}

OSStatus VTCompressionSessionCreate(CFAllocatorRef, int32_t width, int32_t height, CMVideoCodecType codecType,
                                    CFDictionaryRef encoderSpecification, CFDictionaryRef sourceImageBufferAttributes,
                                    CFAllocatorRef, VTCompressionOutputCallback, void*,
                                    VTCompressionSessionRef* compressionSessionOut)
{
    if (compressionSessionOut == nullptr)
        return kVTParameterErr;
    *compressionSessionOut = nullptr;
    // Tested before anything is allocated, so this return has nothing to release.
    if ((codecType != kCMVideoCodecType_H264 && codecType != kCMVideoCodecType_HEVC) || width <= 0 || height <= 0)
        return kVTCouldNotFindVideoEncoderErr;
    VTTestingState& testing = VTTestingState::Get();
    const VTTestingBackend backendKind = testing.GetBackend();
    // Backend kind and script are read once into locals, so the checks and the construction below
    // work from the same values even if a test changes the state meanwhile.
    const VTTestingEncoderScript script = testing.GetEncoderScript();
    if (backendKind == VTTestingBackend::Scripted && script.failCreate)
        return kVTCouldNotFindVideoEncoderErr;

    // Stays in force when the attributes are null or their format entry is missing or not a
    // number.
    int64_t pixelFormat = kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange;
    CFTypeRef propagated = nullptr;
    bool surface = false;
    if (sourceImageBufferAttributes != nullptr) {
        CFTypeRef format = CFDictionaryGetValue(sourceImageBufferAttributes, kCVPixelBufferPixelFormatTypeKey);
        if (format != nullptr && CFGetTypeID(format) == CFNumberGetTypeID())
            CFNumberGetValue(static_cast<CFNumberRef>(format), kCFNumberSInt64Type, &pixelFormat);
        // A borrowed reference owned by the source attributes: it is not released here and is used
        // only while this call runs.
        propagated = CFDictionaryGetValue(sourceImageBufferAttributes, kCVBufferPropagatedAttachmentsKey);
        surface = CFDictionaryContainsKey(sourceImageBufferAttributes, kCVPixelBufferIOSurfacePropertiesKey) != 0;
    }
    CFMutableDictionaryRef poolAttributes = CFDictionaryCreateMutable(
        kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    // For a 1280x720 session the three entries are 1280, 720 and the pixel format. The
    // dictionary's callbacks retain each number, so the local reference is released right after it
    // is stored.
    for (auto [key, value] : {std::pair<CFStringRef, int64_t>{kCVPixelBufferWidthKey, width},
                              {kCVPixelBufferHeightKey, height},
                              {kCVPixelBufferPixelFormatTypeKey, pixelFormat}}) {
        CFNumberRef number = MakeNumber(value);
        CFDictionarySetValue(poolAttributes, key, number);
        CFRelease(number);
    }
    if (propagated != nullptr)
        CFDictionarySetValue(poolAttributes, kCVBufferPropagatedAttachmentsKey, propagated);
    // Only the presence of the caller's IOSurface entry counts. The pool gets an empty dictionary
    // in its place, so options inside the caller's entry are not carried over.
    if (surface) {
        CFMutableDictionaryRef empty = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                 &kCFTypeDictionaryValueCallBacks);
        CFDictionarySetValue(poolAttributes, kCVPixelBufferIOSurfacePropertiesKey, empty);
        CFRelease(empty);
    }
    CVPixelBufferPoolRef pool = nullptr;
    const CVReturn poolStatus = CVPixelBufferPoolCreate(kCFAllocatorDefault, nullptr, poolAttributes, &pool);
    CFRelease(poolAttributes);
    // The pool is made before the backend and the testing record, so a failure here leaves no
    // record of a session that never existed.
    if (poolStatus != kCVReturnSuccess)
        return kVTParameterErr;

    std::unique_ptr<VTEncoderBackend> backend;
    if (backendKind == VTTestingBackend::Scripted)
        backend = std::make_unique<VTScriptedEncoderBackend>(script);
    else
        backend = std::make_unique<VTAVCodecEncoderBackend>();

    VTTestingCompressionRecord record;
    record.made = true;
    record.width = width;
    record.height = height;
    record.codecType = codecType;
    if (encoderSpecification != nullptr) {
        CFTypeRef hardware = CFDictionaryGetValue(encoderSpecification,
                                                  kVTVideoEncoderSpecification_EnableHardwareAcceleratedVideoEncoder);
        // The type is tested before the cast, so an entry that is not a boolean counts as false.
        record.hardwareAccelerationEnabled = hardware != nullptr && CFGetTypeID(hardware) == CFBooleanGetTypeID() &&
                                             CFBooleanGetValue(static_cast<CFBooleanRef>(hardware));
    }
    record.sourcePixelFormat = static_cast<uint32_t>(pixelFormat);
    record.sourceIOSurface = surface;
    record.colorPrimaries = AttachmentText(propagated, kCVImageBufferColorPrimariesKey);
    record.transferFunction = AttachmentText(propagated, kCVImageBufferTransferFunctionKey);
    record.yCbCrMatrix = AttachmentText(propagated, kCVImageBufferYCbCrMatrixKey);
    // The id ties the properties and frames the session records later to this record.
    const uint64_t id = testing.BeginCompression(record);

    // Both sets stay empty for the libavcodec backend, so scripted refusals cannot affect it.
    std::set<std::string> refused;
    std::set<int> refusedFrames;
    if (backendKind == VTTestingBackend::Scripted) {
        refused = script.refusedProperties;
        refusedFrames = script.refusedFrames;
    }
    *compressionSessionOut = new VTCompressionSessionObject(width, height, codecType, pool, std::move(backend),
                                                            std::move(refused), std::move(refusedFrames), id);
    return 0;
}

CVPixelBufferPoolRef VTCompressionSessionGetPixelBufferPool(VTCompressionSessionRef session)
{
    return session != nullptr ? session->GetPool() : nullptr;
}

OSStatus VTCompressionSessionEncodeFrameWithOutputHandler(VTCompressionSessionRef session, CVImageBufferRef imageBuffer,
                                                          CMTime presentationTimeStamp, CMTime duration,
                                                          CFDictionaryRef, VTEncodeInfoFlags* infoFlagsOut,
                                                          VTCompressionOutputHandler outputHandler)
{
    // Cleared before any check, so a refused frame reports no flags.
    if (infoFlagsOut != nullptr)
        *infoFlagsOut = 0;
    if (session == nullptr)
        return kVTParameterErr;
    // On success the handler may already have run on the session's thread by the time this
    // returns.
    const OSStatus status = session->Encode(imageBuffer, presentationTimeStamp, duration, std::move(outputHandler));
    if (status == 0 && infoFlagsOut != nullptr)
        *infoFlagsOut = kVTEncodeInfo_Asynchronous;
    return status;
}

OSStatus VTCompressionSessionCompleteFrames(VTCompressionSessionRef session, CMTime)
{
    if (session == nullptr)
        return kVTParameterErr;
    return session->CompleteFrames();
}

void VTCompressionSessionInvalidate(VTCompressionSessionRef session)
{
    if (session != nullptr)
        session->Invalidate();
}
