/*
 * Encodes raw frames to H.264 or HEVC through a VideoToolbox compression session. Init opens the
 * session from the stored configuration; EncodeFrame then hands it each frame as a pixel buffer,
 * either the frame's own GPU buffer or a copy in the session's pool. The session answers on a
 * thread of its own through HandleOutput, which has the sample rebuilt as a start-code stream and
 * writes it to output pin 0. The encoder mutex guards the session pointer shared by these threads.
 * Deinit must complete the session before the base class takes the pins down.
 */
#include "engine/codecs/KTAVVideoEncoderVideoToolbox.h"

#include "engine/buffers/KTAVBufferGPU.h"
#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVCompressedData.h"
#include "engine/buffers/KTAVGPUInterface.h"
#include "engine/buffers/KTAVGPUManager.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/KTAVMediaBufferWriteLock.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/buffers/Metal_GPUBuffer.h"
#include "engine/codecs/bitstream/CBitBuffer.h"
#include "engine/codecs/bitstream/H264EmulationPrevention.h"
#include "engine/codecs/bitstream/H264Parser.h"
#include "engine/codecs/bitstream/H264Writer.h"
#include "engine/manager/KTAVManager.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corevideo/CVBuffer.h"
#include "platform/corevideo/CVImageBuffer.h"
#include "platform/corevideo/CVPixelBufferPool.h"
#include "platform/videotoolbox/VTCompressionSession.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

const char* const kFriendlyName = "KTAVVideoEncoderVideoToolbox";
constexpr int32_t kVideoEncoderFilterType = 5;
constexpr int32_t kEncoderTypeVideoToolbox = 6;
constexpr uint8_t kStartCode[4] = {0, 0, 0, 1};

using Bytes = std::vector<uint8_t>;

// The number copies the value, and the caller owns the returned reference; the same holds for
// MakeDouble.
CFNumberRef MakeInt64(int64_t value)
{
    return CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &value);
}

CFNumberRef MakeDouble(double value)
{
    return CFNumberCreate(kCFAllocatorDefault, kCFNumberDoubleType, &value);
}

CFMutableDictionaryRef MakeDictionary()
{
    // Capacity 0 sets no limit. The type callbacks make the dictionary retain its keys and values,
    // so callers may release theirs once the dictionary holds them.
    return CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                     &kCFTypeDictionaryValueCallBacks);
}

// Sets a property, releasing the value; a refusal makes the result
// OkButIncomplete (which still counts as success).
void SetSessionProperty(VTCompressionSessionRef session, CFStringRef key, CFTypeRef value, KTAVResult& result)
{
    if (result.Succeeded() && VTSessionSetProperty(session, key, value) != 0)
        result = KTAVResult::OkButIncomplete;
    // Released even when an earlier failure skipped the call, so a caller gives its reference away
    // in every case.
    CFRelease(value);
}

int64_t Microseconds(CMTime time)
{
    return CMTimeIsValid(time) ? CMTimeConvertScale(time, 1000000).value : 0;
}

// An integer attribute, or the first number of an array attribute.
int64_t PoolAttribute(CFDictionaryRef attributes, CFStringRef key)
{
    CFTypeRef value = attributes != nullptr ? CFDictionaryGetValue(attributes, key) : nullptr;
    if (value != nullptr && CFGetTypeID(value) == CFArrayGetTypeID())
        value = CFArrayGetValueAtIndex(static_cast<CFArrayRef>(value), 0);
    // -1 stands for a missing or non-numeric attribute. It equals no real width, height or pixel
    // format, so the comparison in EncodeFrame then fails.
    int64_t number = -1;
    if (value != nullptr && CFGetTypeID(value) == CFNumberGetTypeID())
        CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &number);
    return number;
}

void AppendPiece(CMBlockBufferRef target, const uint8_t* bytes, size_t size)
{
    // Wrapped without copying: the bytes stay the caller's until the
    // pieced buffer is made contiguous.
    CMBlockBufferRef piece = nullptr;
    // kCFAllocatorNull keeps the block buffer from freeing memory it does not own.
    if (CMBlockBufferCreateWithMemoryBlock(kCFAllocatorDefault, const_cast<uint8_t*>(bytes), size, kCFAllocatorNull,
                                           nullptr, 0, size, 0, &piece) != kCMBlockBufferNoErr)
        return;
    // The target takes its own reference to the piece, so the local one can go.
    CMBlockBufferAppendBufferReference(target, piece, 0, size, 0);
    CFRelease(piece);
}

} // namespace

// Holds the platform state out of the header. The owner's destructor closes the session first, so
// the release here is a last resort that neither completes nor invalidates anything.
class KTAVVideoEncoderVideoToolbox::Impl {
public:
    virtual ~Impl()
    {
        if (session != nullptr)
            CFRelease(session);
    }

    // Null while the encoder is closed. It is set, taken and cleared under the encoder mutex, and
    // holds the one reference that CloseEncoder gives up.
    VTCompressionSessionRef session = nullptr;
    // Used by the output handlers only (one session thread at a time).
    Bytes spsWork;
    // Only grows and is reused, so its size says nothing about the SPS in it; the length returned
    // by the escaping step does.
    Bytes escapedSps;
    std::unique_ptr<H264StreamInfo> spsInfo = std::make_unique<H264StreamInfo>();
};

KTAVVideoEncoderVideoToolbox::KTAVVideoEncoderVideoToolbox(const KTAVFilterCreationDescriptor& descriptor,
                                                           uint8_t encoderFlag)
    : KTAVVideoEncoder(kFriendlyName, nullptr, descriptor, kEncoderTypeVideoToolbox, encoderFlag),
      mImpl(std::make_unique<Impl>())
{
    if (descriptor.filterType != kVideoEncoderFilterType)
        KTAVAssertionFailed();
    SetGPUID(-1);
}

KTAVVideoEncoderVideoToolbox::~KTAVVideoEncoderVideoToolbox()
{
    if (GetUnitState() != KTAVUnitStateUninitialized)
        KTAVAssertionFailed();
    // Has to happen here, because once the base destructor runs this class's overrides can no
    // longer be reached. The qualified name says that no further override is meant.
    if (IsInitialized())
        KTAVVideoEncoderVideoToolbox::Deinit();
    // A session opened on a unit that was never initialised ends here too.
    CloseEncoder(false);
}

KTAVResult KTAVVideoEncoderVideoToolbox::Init()
{
    // The base sets up the pins and the scaler first, so that a session never exists without an
    // output pin to deliver to.
    KTAVResult result = KTAVVideoEncoder::Init();
    if (!result.Succeeded())
        return result;
    {
        // OpenEncoder locks this mutex again on the same thread, so it has to be one that allows
        // re-entry.
        CNoxThreadMutexLocker locker(GetEncoderMutex());
        const KTAVVideoEncoderConfiguration configuration = GetConfiguration();
        KTAVVideoEncoderConfiguration actual = configuration;
        result = OpenEncoder(configuration, actual);
    }
    // OkButIncomplete counts as success too: a session that refused some property is still used.
    if (result.Succeeded()) {
        std::shared_ptr<KTAVGPUInterface> gpu;
        // The GPU is optional here; without one the unit still becomes Paused and keeps the GPU ID
        // it had.
        if (KTAVManager::GetInstance()->GetGPUForUnit(GetSelf(), &gpu).Succeeded() && gpu) {
            SetGPU(gpu);
            SetGPUID(gpu->GetID());
        }
        StoreUnitState(KTAVUnitStatePaused);
    } else {
        // Undoes the base class's Init; CloseEncoder inside it returns at once when no session was
        // made.
        Deinit();
    }
    return result;
}

void KTAVVideoEncoderVideoToolbox::Deinit()
{
    // The frames still in the session go out while the unit counts as
    // initialised; the encoder mutex is not held while the session's thread
    // finishes them.
    CloseEncoder(true);
    // Comes after the session has completed, and before the base Deinit, which drops what the
    // output handlers may still need.
    StoreUnitState(KTAVUnitStateUninitialized);
    KTAVVideoEncoder::Deinit();
}

bool KTAVVideoEncoderVideoToolbox::IsInputFourCCSupported(int32_t, KTAVFourCC fourCC)
{
    // The answer is the same for both codecs. These are the three formats that
    // SourcePixelFormatForCanvas can name.
    return fourCC == KTAVMakeFourCC("NV12") || fourCC == KTAVMakeFourCC("YUY2") || fourCC == KTAVMakeFourCC("BGRA");
}

KTAVResult KTAVVideoEncoderVideoToolbox::TestConfiguration(const KTAVVideoEncoderConfiguration& requested,
                                                           KTAVVideoEncoderConfiguration& out, int64_t& grantedFields)
{
    // The check only clears bits, so the mask has to start full.
    grantedFields = kGrantedAll;
    KTAVVideoEncoderConfiguration checked;
    const KTAVResult result = CheckConfiguration(requested, checked, grantedFields);
    // On failure out keeps what the caller had in it.
    if (result.Succeeded())
        out = checked;
    return result;
}

uint32_t KTAVVideoEncoderVideoToolbox::SourcePixelFormatForCanvas(KTAVFourCC canvas)
{
    if (canvas == KTAVMakeFourCC("NV12"))
        return kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange;
    if (canvas == KTAVMakeFourCC("YUY2"))
        return kCVPixelFormatType_422YpCbCr8_yuvs;
    // Any canvas other than NV12 and YUY2 ends up here, not just BGRA.
    return kCVPixelFormatType_32BGRA;
}

// Builds the session in three steps: describe the source buffers, end the old session and create
// the new one, then set the properties. The second parameter is not written, so the caller has to
// fill it beforehand, as Init does.
KTAVResult KTAVVideoEncoderVideoToolbox::OpenEncoder(const KTAVVideoEncoderConfiguration& configuration,
                                                     KTAVVideoEncoderConfiguration&)
{
    CNoxThreadMutexLocker locker(GetEncoderMutex());
    KTAVResult result = KTAVResult::Ok;
    const bool hevc = configuration.mCompression == 2;
    const CMVideoCodecType codec = hevc ? kCMVideoCodecType_HEVC : kCMVideoCodecType_H264;

    // The pool's format follows the manager's canvas and not the configuration. EncodeFrame later
    // accepts a GPU buffer only if it has this same format.
    const int64_t pixelFormat = SourcePixelFormatForCanvas(KTAVManager::GetInstance()->GetCanvasFourCC());

    // BT.709 serves for every value except 601 and 2020. The 601 case keeps the 709 transfer
    // function, since both standards use the same curve.
    CFStringRef primaries = kCVImageBufferColorPrimaries_ITU_R_709_2;
    CFStringRef transfer = kCVImageBufferTransferFunction_ITU_R_709_2;
    CFStringRef matrix = kCVImageBufferYCbCrMatrix_ITU_R_709_2;
    if (configuration.mColorPrimaries == 601) {
        primaries = kCVImageBufferColorPrimaries_SMPTE_C;
        matrix = kCVImageBufferYCbCrMatrix_ITU_R_601_4;
    } else if (configuration.mColorPrimaries == 2020) {
        primaries = kCVImageBufferColorPrimaries_ITU_R_2020;
        transfer = kCVImageBufferTransferFunction_ITU_R_2020;
        matrix = kCVImageBufferYCbCrMatrix_ITU_R_2020;
    }
    CFMutableDictionaryRef colour = MakeDictionary();
    CFDictionarySetValue(colour, kCVImageBufferColorPrimariesKey, primaries);
    CFDictionarySetValue(colour, kCVImageBufferTransferFunctionKey, transfer);
    CFDictionarySetValue(colour, kCVImageBufferYCbCrMatrixKey, matrix);
    CFMutableDictionaryRef source = MakeDictionary();
    // Propagated attachments pass on to each buffer made from the pool, so copied frames carry the
    // colour description without being tagged one by one.
    CFDictionarySetValue(source, kCVBufferPropagatedAttachmentsKey, colour);
    // An empty dictionary is enough to ask for IOSurface backing with default properties.
    CFMutableDictionaryRef surface = MakeDictionary();
    CFDictionarySetValue(source, kCVPixelBufferIOSurfacePropertiesKey, surface);
    CFNumberRef format = MakeInt64(pixelFormat);
    CFDictionarySetValue(source, kCVPixelBufferPixelFormatTypeKey, format);
    CFMutableDictionaryRef specification = MakeDictionary();
    // This enables hardware encoding without requiring it, so the session can still be created
    // where only a software encoder is available.
    CFDictionarySetValue(specification, kVTVideoEncoderSpecification_EnableHardwareAcceleratedVideoEncoder,
                         kCFBooleanTrue);

    // A session left from before (a configuration change) is ended first.
    CloseEncoder(true);
    VTCompressionSessionRef session = nullptr;
    // No output callback is given, because each frame brings its own output handler; the handler
    // variant of the encode call needs it to be null.
    const OSStatus status =
        VTCompressionSessionCreate(kCFAllocatorDefault, configuration.mWidth, configuration.mHeight, codec,
                                   specification, source, kCFAllocatorDefault, nullptr, nullptr, &session);
    // Released before the status is looked at, so that the failure path below leaks nothing.
    for (CFTypeRef object : {static_cast<CFTypeRef>(colour), static_cast<CFTypeRef>(source),
                             static_cast<CFTypeRef>(surface), static_cast<CFTypeRef>(format),
                             static_cast<CFTypeRef>(specification)})
        CFRelease(object);
    if (status != 0 || session == nullptr)
        return KTAVResult::ErrInvalidFormat;
    // Stored before the properties are set, so from here on CloseEncoder is responsible for the
    // session whatever the properties return.
    mImpl->session = session;

    // HEVC uses Main10 whatever mProfile says. For H.264, 0 is Baseline, 1 is Main and every other
    // value is High, with the level left to the encoder.
    CFStringRef profile = kVTProfileLevel_H264_High_AutoLevel;
    if (hevc)
        profile = kVTProfileLevel_HEVC_Main10_AutoLevel;
    else if (configuration.mProfile == 0)
        profile = kVTProfileLevel_H264_Baseline_AutoLevel;
    else if (configuration.mProfile == 1)
        profile = kVTProfileLevel_H264_Main_AutoLevel;
    // SetSessionProperty releases what it is given, so constants are retained first to keep the
    // count balanced.
    SetSessionProperty(session, kVTCompressionPropertyKey_ProfileLevel, CFRetain(profile), result);
    SetSessionProperty(session, kVTCompressionPropertyKey_MaxKeyFrameInterval, MakeInt64(configuration.mGOPLength),
                       result);
    // The guard avoids a division by zero. A GOP of 60 frames at 30 fps gives 2.0 seconds, and a
    // key frame comes at whichever of the two limits is reached first, which matters when frames
    // arrive more slowly than configured.
    if (configuration.mFramerateFps > 0.0)
        SetSessionProperty(session, kVTCompressionPropertyKey_MaxKeyFrameIntervalDuration,
                           MakeDouble(static_cast<double>(configuration.mGOPLength) / configuration.mFramerateFps),
                           result);
    // Without reordering, frames come out in presentation order. HandleOutput relies on this, as
    // it passes on a presentation time and no decode time.
    SetSessionProperty(session, kVTCompressionPropertyKey_AllowFrameReordering, CFRetain(kCFBooleanFalse), result);
    SetSessionProperty(session, kVTCompressionPropertyKey_AllowTemporalCompression, CFRetain(kCFBooleanTrue), result);
    SetSessionProperty(session, kVTCompressionPropertyKey_AverageBitRate, MakeInt64(configuration.mBitrateBps),
                       result);
    // The limit is a pair of bytes and seconds: 6000000 bit/s becomes 750000 bytes in any 1
    // second. It caps bursts that the average rate alone would let through.
    CFNumberRef bytes = MakeInt64(configuration.mBitrateBps / 8);
    const int32_t one = 1;
    CFNumberRef seconds = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &one);
    const void* limits[] = {bytes, seconds};
    SetSessionProperty(session, kVTCompressionPropertyKey_DataRateLimits,
                       CFArrayCreate(kCFAllocatorDefault, limits, 2, &kCFTypeArrayCallBacks), result);
    // The array retains both numbers, so these references can go once it has been created.
    CFRelease(bytes);
    CFRelease(seconds);
    SetSessionProperty(session, kVTCompressionPropertyKey_RealTime, CFRetain(kCFBooleanTrue), result);
    return result;
}

// The flag is ignored: pending frames are completed on every close.
void KTAVVideoEncoderVideoToolbox::CloseEncoder(bool)
{
    // The pointer is taken out under the mutex, so of two threads closing at once only one gets
    // the session and the other returns below.
    VTCompressionSessionRef session = nullptr;
    {
        CNoxThreadMutexLocker locker(GetEncoderMutex());
        session = mImpl->session;
        mImpl->session = nullptr;
    }
    if (session == nullptr)
        return;
    // An invalid time means all pending frames. The call returns after their handlers have run, so
    // it must come before the invalidation, which would end the session with frames still in it.
    VTCompressionSessionCompleteFrames(session, kCMTimeInvalid);
    VTCompressionSessionInvalidate(session);
    CFRelease(session);
}

namespace {

// Copies a RAM frame into a new buffer of the session's pool: each plane
// row by row with the frame's stride and the pool's bytes per row, the
// planes read one after another with the pool's row counts. Null when no
// buffer can be had.
CVPixelBufferRef CopyToPoolBuffer(CVPixelBufferPoolRef pool, const KTAVBufferRAM& ram, const KTAVVideoFormat& format)
{
    // The caller owns the returned buffer and has to release it.
    CVPixelBufferRef pixels = nullptr;
    if (pool == nullptr || CVPixelBufferPoolCreatePixelBuffer(kCFAllocatorDefault, pool, &pixels) != kCVReturnSuccess)
        return nullptr;
    // The base addresses may be used by the CPU only between this lock and the unlock at the end.
    if (CVPixelBufferLockBaseAddress(pixels, 0) != kCVReturnSuccess) {
        CVPixelBufferRelease(pixels);
        return nullptr;
    }
    const size_t planeCount = CVPixelBufferGetPlaneCount(pixels);
    // Packed formats such as BGRA and YUY2 report 0 planes; the loop then runs once over the whole
    // buffer.
    const bool planar = planeCount > 0;
    const uint8_t* source = ram.GetData();
    // A negative size or stride becomes 0 before the cast, which would otherwise turn it into a
    // huge unsigned number.
    const size_t sourceSize = static_cast<size_t>(std::max<int64_t>(0, ram.GetSize()));
    const size_t stride = static_cast<size_t>(std::max(0, format.mStride));
    size_t position = 0;
    for (size_t plane = 0; plane < std::max<size_t>(1, planeCount); ++plane) {
        const size_t rows = planar ? CVPixelBufferGetHeightOfPlane(pixels, plane) : CVPixelBufferGetHeight(pixels);
        const size_t bytesPerRow =
            planar ? CVPixelBufferGetBytesPerRowOfPlane(pixels, plane) : CVPixelBufferGetBytesPerRow(pixels);
        auto* destination = static_cast<uint8_t*>(planar ? CVPixelBufferGetBaseAddressOfPlane(pixels, plane)
                                                         : CVPixelBufferGetBaseAddress(pixels));
        // Mismatches are reported but do not stop the copy, which is bounded row by row below.
        if (plane == 0 && rows != static_cast<size_t>(std::max(0, format.mHeight)))
            KTAVAssertionFailed();
        if (bytesPerRow != stride)
            KTAVAssertionFailed();
        // Row by row, never past either buffer: a plane skipped for a stride
        // unlike the pool's bytes per row would encode whatever the pool
        // buffer held, and a whole-plane copy would read past a short
        // frame's end. A frame shorter than the planes leaves the rest as
        // the pool gave it.
        const size_t rowBytes = std::min(bytesPerRow, stride);
        for (size_t row = 0; row < rows && destination != nullptr && source != nullptr; ++row) {
            const size_t from = position + row * stride;
            if (from + rowBytes > sourceSize)
                break;
            std::memcpy(destination + row * bytesPerRow, source + from, rowBytes);
        }
        // Moves to the next plane even if the row loop ended early. For NV12 at 1920x1080 with a
        // stride of 1920, the second plane starts at 1080 * 1920 = 2073600 and has 540 rows.
        position += rows * stride;
    }
    CVPixelBufferUnlockBaseAddress(pixels, 0);
    return pixels;
}

// Waits, boundedly, for the GPU work that fills the buffer.
void WaitForGPUCompletion(const Metal_GPUBuffer* buffer)
{
    // At most 20 sleeps of 100 microseconds or a little more, roughly 2 ms in all; a null buffer
    // does not wait.
    for (int sleeps = 0; sleeps < 20 && buffer != nullptr && !buffer->ready.load(); ++sleeps)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}

} // namespace

// Gets a pixel buffer for the frame by one of three ways: the GPU buffer itself when it matches
// the pool, a RAM copy of a GPU frame, or the RAM frame. The last two go through the session's
// pool. The result tells only whether the frame was submitted; the output comes later in
// HandleOutput.
KTAVResult KTAVVideoEncoderVideoToolbox::EncodeFrame(const std::shared_ptr<KTAVVideoBuffer>& frame)
{
    // Neither a missing frame nor a missing session can be handed to the platform.
    if (!frame) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    // The session and its pool are both held for the frame: closing the
    // encoder on another thread invalidates the session, and that releases
    // the pool the frame is still copied into.
    VTCompressionSessionRef session = nullptr;
    CVPixelBufferPoolRef pool = nullptr;
    {
        // Held just long enough to take the two references, so that the waits and copies below do
        // not block the other users of the mutex.
        CNoxThreadMutexLocker locker(GetEncoderMutex());
        session = mImpl->session;
        if (session != nullptr) {
            CFRetain(session);
            pool = CVPixelBufferPoolRetain(VTCompressionSessionGetPixelBufferPool(session));
        }
    }
    // The pool is retained only together with the session, so there is nothing to release here.
    if (session == nullptr)
        return KTAVResult::ErrNotInitialized;

    KTAVResult result = KTAVResult::Ok;
    const KTAVVideoFormatPtr format = frame->GetVideoFormat();
    const double frameRate = format ? format->mFrameRate.GetRate() : 0.0;
    CFNumberRef rate = MakeDouble(frameRate);
    // The rate can change with each frame's format. It is only a hint to the encoder, so a refusal
    // marks the result and the frame still goes on.
    if (VTSessionSetProperty(session, kVTCompressionPropertyKey_ExpectedFrameRate, rate) != 0)
        result = KTAVResult::OkButIncomplete;
    CFRelease(rate);
    // A timescale of 1000000 carries the microseconds exactly, and HandleOutput reads them back in
    // the same unit.
    const CMTime presentationTime = CMTimeMake(frame->GetTimestamp().GetMicroseconds(), 1000000);
    const CMTime duration = CMTimeMake(frame->GetDuration().GetMicroseconds(), 1000000);

    CVPixelBufferRef pixels = nullptr;
    bool ownsPixels = false;
    std::shared_ptr<KTAVBufferGPU> gpuStorage;
    // Names what the RAM path below may read: the frame itself, a copy made from the GPU, or null
    // when there is nothing to read.
    KTAVMediaBufferPtr ramFrame = frame;
    if (format && frame->IsGPUBuffer()) {
        KTAVResult lockResult = KTAVResult::Ok;
        // The lock lasts to the end of this block, so whatever is used after it needs a reference
        // or a copy of its own.
        KTAVMediaBufferReadLock gpuLock(frame, &gpuStorage, &lockResult);
        if (lockResult.Succeeded() && gpuStorage) {
            WaitForGPUCompletion(gpuStorage->mGPUBuffer);
            std::shared_ptr<KTAVGPUInterface> gpu;
            KTAVGPUManager::GetInstance()->GetGPU(static_cast<int64_t>(gpuStorage->mConfig.mGPUID), &gpu);
            CVPixelBufferRef held = gpuStorage->mGPUBuffer != nullptr ? gpuStorage->mGPUBuffer->GetPixelBuffer()
                                                                      : nullptr;
            // From here the frame is known to live on the GPU, so the RAM path may use only a
            // copy.
            ramFrame = nullptr;
            if (held != nullptr) {
                CFDictionaryRef attributes = CVPixelBufferPoolGetPixelBufferAttributes(pool);
                // Used without a copy only if width, height and pixel format all equal the pool's.
                // A 1280x720 buffer in a 1920x1080 session is reported and, with ramFrame already
                // null, the frame is left out.
                if (static_cast<int64_t>(CVPixelBufferGetWidth(held)) ==
                        PoolAttribute(attributes, kCVPixelBufferWidthKey) &&
                    static_cast<int64_t>(CVPixelBufferGetHeight(held)) ==
                        PoolAttribute(attributes, kCVPixelBufferHeightKey) &&
                    static_cast<int64_t>(CVPixelBufferGetPixelFormatType(held)) ==
                        PoolAttribute(attributes, kCVPixelBufferPixelFormatTypeKey)) {
                    // Retained so that the buffer outlives the read lock.
                    pixels = CVPixelBufferRetain(held);
                    ownsPixels = true;
                } else {
                    KTAVAssertionFailed();
                }
            } else if (gpu) {
                int64_t handle = -1;
                KTAVMediaBufferPtr copy;
                if (gpu->AllocateCopyResources(&handle).Succeeded()) {
                    if (!frame->CopyToRAM(handle, &copy).Succeeded())
                        copy = nullptr;
                    // The handle goes back whether or not the copy succeeded.
                    gpu->ReleaseCopyResources(handle);
                }
                ramFrame = copy;
            }
        }
        // A frame that refused the read lock is not tried again as RAM.
        if (!lockResult.Succeeded())
            ramFrame = nullptr;
    }
    // The format is needed as well, since its stride and height steer the copy.
    if (pixels == nullptr && format && ramFrame) {
        KTAVResult lockResult = KTAVResult::Ok;
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVMediaBufferWriteLock lock(ramFrame, &ram, &lockResult);
        if (lockResult.Succeeded() && ram) {
            pixels = CopyToPoolBuffer(pool, *ram, *format);
            ownsPixels = pixels != nullptr;
        }
    }
    // Nothing could be had to encode: the frame is left out and the result still counts as
    // success, so the stream goes on.
    if (pixels == nullptr) {
        CVPixelBufferPoolRelease(pool);
        CFRelease(session);
        return KTAVResult::OkButIncomplete;
    }

    {
        // The encoder may have been closed since the references were taken. The retained session
        // is then invalid but still a live object, and it answers the call with an error status.
        CNoxThreadMutexLocker locker(GetEncoderMutex());
        // The handler keeps the frame's format until it has run; the unit
        // outlives its session (Deinit completes the frames).
        std::shared_ptr<KTAVVideoFormat> captured = format;
        VTEncodeInfoFlags flags = 0;
        const OSStatus status = VTCompressionSessionEncodeFrameWithOutputHandler(
            session, pixels, presentationTime, duration, nullptr, &flags,
            [this, captured](OSStatus handlerStatus, VTEncodeInfoFlags, CMSampleBufferRef sample) {
                HandleOutput(handlerStatus, sample, captured);
            });
        if (status != 0)
            result = KTAVResult::ErrConversionFailed;
    }
    // The session holds its own reference to the buffer while encoding, so this one is no longer
    // needed.
    if (ownsPixels)
        CVPixelBufferRelease(pixels);
    CVPixelBufferPoolRelease(pool);
    CFRelease(session);
    return result;
}

// Parses the SPS, puts the frame rate into its VUI timing fields and writes it anew with emulation
// prevention. Every step that fails returns the bytes as they came, so the stream always has a
// usable parameter set.
std::vector<uint8_t> KTAVVideoEncoderVideoToolbox::RewriteSPSTiming(const uint8_t* sps, size_t size, double frameRate)
{
    Bytes original(sps, sps + size);
    // No rate to express: the SPS is left as it came.
    if (size < 2 || !(frameRate > 0.0))
        return original;
    H264StreamInfo& info = *mImpl->spsInfo;
    // The structure is reused, so fields of the previous SPS are cleared before parsing.
    info = H264StreamInfo();
    CBitBuffer reader(sps, static_cast<int32_t>(size));
    // The NAL header byte is no part of the SPS syntax; it is written back unchanged before the
    // new payload.
    reader.SkipByte();
    if (!H264ReadSPS(reader, info))
        return original;
    // H.264 counts two ticks per frame: 30 fps gives 2000 ticks, and 120000 / (2 * 2000) is 30
    // again; 29.97 gives 2002. Only rates above 120000 round to 0 ticks and are refused.
    const auto ticks = static_cast<int32_t>(std::lround(60000.0 / frameRate));
    if (ticks <= 0)
        return original;
    info.sps.vui.timing_info_present_flag = 1;
    info.sps.vui.num_units_in_tick = ticks;
    info.sps.vui.time_scale = 120000;
    info.sps.vui.fixed_frame_rate_flag = 1;
    // The same duration in units of 1/90000 second: 2000 ticks become 3000.
    info.frameDuration = ticks * 90000.0 / 60000.0;

    Bytes& work = mImpl->spsWork;
    // The timing fields can make the SPS longer than it was, hence the 20 spare bytes; the overrun
    // test below catches anything beyond them.
    if (work.size() < size + 20)
        work.resize(size + 20, 0);
    CBitBuffer writer(work.data(), 0, static_cast<int32_t>(work.size()));
    writer.WriteByte(sps[0]);
    H264WriteSPS(writer, info);
    if (writer.HasOverrun())
        return original;
    const int32_t written = writer.GetBytePos();
    // Room for the worst case of emulation prevention, not only the usual.
    Bytes& escaped = mImpl->escapedSps;
    // At worst one byte is inserted for every two: 100 written bytes need 100 + 50 + 1 = 151. For
    // short ones the 20 spare bytes are more, as with 10, where 30 beats 16.
    const size_t room = std::max<size_t>(static_cast<size_t>(written) + 20,
                                         static_cast<size_t>(written) + static_cast<size_t>(written) / 2 + 1);
    if (escaped.size() < room)
        escaped.resize(room, 0);
    const int32_t length = InsertEmulationPreventionBytes(work.data(), escaped.data(), written);
    // Returned as a copy, because the next SPS overwrites the work buffer.
    return Bytes(escaped.begin(), escaped.begin() + length);
}

// Turns the sample's length-prefixed units into a byte stream with start codes, adding a delimiter
// and, on key frames, the parameter sets. Pieces are gathered by reference and joined at the end;
// out is written only on success.
bool KTAVVideoEncoderVideoToolbox::AssembleAccessUnit(CMSampleBufferRef sample, bool keyFrame, double frameRate,
                                                      std::vector<uint8_t>& out)
{
    CMFormatDescriptionRef description = CMSampleBufferGetFormatDescription(sample);
    const bool hevc = CMFormatDescriptionGetMediaSubType(description) == kCMVideoCodecType_HEVC;
    const auto parameterSetAt = hevc ? CMVideoFormatDescriptionGetHEVCParameterSetAtIndex
                                     : CMVideoFormatDescriptionGetH264ParameterSetAtIndex;
    size_t count = 0;
    int headerLength = 0;
    // Index 0 is asked only for the number of sets. If that fails, the unit is built without any.
    if (parameterSetAt(description, 0, nullptr, nullptr, &count, &headerLength) != 0)
        count = 0;

    CMBlockBufferRef pieced = nullptr;
    if (CMBlockBufferCreateEmpty(kCFAllocatorDefault, 0, 0, &pieced) != kCMBlockBufferNoErr)
        return false;
    // H.264: parameter sets, then the delimiter (primary_pic_type 0 on key
    // frames, 1 otherwise). HEVC: the delimiter first (pic_type 0 or 1),
    // then VPS, SPS and PPS.
    static const uint8_t kH264Key[6] = {0, 0, 0, 1, 0x09, 0x10};
    static const uint8_t kH264Other[6] = {0, 0, 0, 1, 0x09, 0x30};
    static const uint8_t kHEVCKey[7] = {0, 0, 0, 1, 0x46, 0x01, 0x10};
    static const uint8_t kHEVCOther[7] = {0, 0, 0, 1, 0x46, 0x01, 0x30};
    if (hevc)
        AppendPiece(pieced, keyFrame ? kHEVCKey : kHEVCOther, sizeof kHEVCKey);
    // The pieces point into these vectors, so they have to live until the joined data has been
    // copied out.
    std::vector<Bytes> rewritten;
    rewritten.reserve(count);
    // Repeating the sets at each key frame lets a decoder start at any of them.
    if (keyFrame) {
        for (size_t index = 0; index < count; ++index) {
            const uint8_t* set = nullptr;
            size_t size = 0;
            if (parameterSetAt(description, index, &set, &size, nullptr, nullptr) != 0 || set == nullptr || size == 0)
                continue;
            AppendPiece(pieced, kStartCode, sizeof kStartCode);
            // The mask drops the two nal_ref_idc bits and keeps the type: 0x67 & 0x9F is 7, an
            // SPS. HEVC headers are laid out differently, so its sets go in unchanged.
            if (!hevc && (set[0] & 0x9F) == 7) {
                rewritten.push_back(RewriteSPSTiming(set, size, frameRate));
                AppendPiece(pieced, rewritten.back().data(), rewritten.back().size());
            } else {
                AppendPiece(pieced, set, size);
            }
        }
    }
    if (!hevc)
        AppendPiece(pieced, keyFrame ? kH264Key : kH264Other, sizeof kH264Key);

    // The sample's units: 4-byte big-endian lengths; a length past the end
    // ends the walk and keeps what came before.
    char* data = nullptr;
    size_t total = 0;
    CMBlockBufferRef sampleData = CMSampleBufferGetDataBuffer(sample);
    if (sampleData == nullptr ||
        CMBlockBufferGetDataPointer(sampleData, 0, nullptr, &total, &data) != kCMBlockBufferNoErr) {
        CFRelease(pieced);
        return false;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    CBitBuffer walk(bytes, static_cast<int32_t>(total));
    size_t consumed = 0;
    // The condition also keeps the subtraction below from going under zero. Units of 10 and 20
    // bytes make a total of 38: consumed goes from 0 to 14 to 38 and the loop ends.
    while (consumed + 4 <= total) {
        const size_t length = walk.ReadBits(32);
        if (length > total - consumed - 4)
            break;
        AppendPiece(pieced, kStartCode, sizeof kStartCode);
        AppendPiece(pieced, bytes + consumed + 4, length);
        // The read above moved the reader past the 4 length bytes; this skips the payload, so
        // reader and consumed stay in step.
        walk.SkipBytes(static_cast<int32_t>(length));
        consumed += length + 4;
    }

    CMBlockBufferRef contiguous = nullptr;
    // Joins the pieces into one block, from which out gets its own copy below.
    const OSStatus made = CMBlockBufferCreateContiguous(kCFAllocatorDefault, pieced, kCFAllocatorDefault, nullptr, 0,
                                                        CMBlockBufferGetDataLength(pieced), 0, &contiguous);
    CFRelease(pieced);
    if (made != kCMBlockBufferNoErr)
        return false;
    char* joined = nullptr;
    size_t joinedLength = 0;
    const bool ok = CMBlockBufferGetDataPointer(contiguous, 0, nullptr, &joinedLength, &joined) == kCMBlockBufferNoErr;
    if (ok)
        out.assign(reinterpret_cast<uint8_t*>(joined), reinterpret_cast<uint8_t*>(joined) + joinedLength);
    CFRelease(contiguous);
    return ok;
}

// Runs on the session's thread with nobody to return an error to, so a failure of any step means
// that this frame is not delivered.
void KTAVVideoEncoderVideoToolbox::HandleOutput(OSStatus status, CMSampleBufferRef sample,
                                                const std::shared_ptr<KTAVVideoFormat>& format)
{
    // The sample can be null with a status of 0 when the encoder itself dropped the frame.
    if (status != 0 || sample == nullptr)
        return;
    CFArrayRef attachments = CMSampleBufferGetSampleAttachmentsArray(sample, false);
    const auto* first = attachments != nullptr && CFArrayGetCount(attachments) > 0
                            ? static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(attachments, 0))
                            : nullptr;
    // Only the presence of the key counts, not its value; a sample without attachments is a key
    // frame.
    const bool keyFrame = first == nullptr || !CFDictionaryContainsKey(first, kCMSampleAttachmentKey_NotSync);
    // Asked before the access unit is put together, so a discarded frame costs no copying.
    if (ShouldDropFrame(keyFrame))
        return;

    CMFormatDescriptionRef description = CMSampleBufferGetFormatDescription(sample);
    // Size and codec are read from the sample, so they describe what was really encoded even if
    // the configuration has changed since.
    const CMVideoDimensions dimensions = CMVideoFormatDescriptionGetDimensions(description);
    const bool hevc = CMFormatDescriptionGetMediaSubType(description) == kCMVideoCodecType_HEVC;
    Bytes accessUnit;
    // The rate comes from the format captured at submission; 0.0 makes RewriteSPSTiming leave the
    // SPS alone.
    const double frameRate = format ? format->mFrameRate.GetRate() : 0.0;
    if (!AssembleAccessUnit(sample, keyFrame, frameRate, accessUnit))
        return;

    std::shared_ptr<KTAVCompressedData> buffer = KTAVCompressedData::GetDataBuffer(
        kFriendlyName, static_cast<uint32_t>(accessUnit.size()), accessUnit.data());
    if (!buffer) {
        KTAVAssertionFailed();
        return;
    }
    buffer->SetMediaFormat(std::make_shared<KTAVVideoFormat>(
        KTAVVideoFormat::MakeSize(dimensions.width, dimensions.height), KTAVMakeFourCC(hevc ? "H265" : "H264"), 0,
        0.0));
    buffer->SetTimestamp(KTAVTimestamp(Microseconds(CMSampleBufferGetPresentationTimeStamp(sample))));
    buffer->SetDuration(KTAVDuration(Microseconds(CMSampleBufferGetDuration(sample))));
    buffer->SetKeyFrame(keyFrame);
    // No configuration bytes are attached, since the parameter sets travel inside the key frames'
    // access units.
    buffer->SetCodecConfig(hevc ? 1 : 0, nullptr, 0);
    // Needs the output pin to be there still, which is why Deinit completes the session first.
    WriteBufferToOutputPin(0, buffer);
}
