/*
 * Decodes H.264 and H.265 start-code streams with VideoToolbox and writes the pictures to output
 * pin 0 as GPU buffers. An input buffer is checked and its output format noted, then the codec's
 * own method makes a session when none is open or the parameter sets changed, and decodeBuffer
 * submits the units with length prefixes. Pictures come back asynchronously in HandleOutput, which
 * stamps and sends them. privateLock guards the session and the submission; outputMutex guards the
 * little state that the output handler shares with the input side.
 */
#include "engine/codecs/KTAVVideoDecoderVideoToolbox.h"

#include "engine/buffers/KTAVBufferGPU.h"
#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVCompressedData.h"
#include "engine/buffers/KTAVGPUMetal.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/KTAVMediaBufferWriteLock.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/buffers/KTAVVideoFormat.h"
#include "engine/buffers/Metal_GPUBuffer.h"
#include "engine/codecs/bitstream/CBitBuffer.h"
#include "engine/codecs/bitstream/H264EmulationPrevention.h"
#include "engine/codecs/bitstream/H264Parser.h"
#include "engine/codecs/bitstream/H264Writer.h"
#include "engine/manager/KTAVManager.h"
#include "engine/manager/KTAVManagerPlatformHooks.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corevideo/CVBuffer.h"
#include "platform/corevideo/CVImageBuffer.h"
#include "platform/videotoolbox/VTCompressionProperties.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

using Bytes = std::vector<uint8_t>;

const KTAVFourCC kH264 = KTAVMakeFourCC("H264");
const KTAVFourCC kH265 = KTAVMakeFourCC("H265");

// The length test comes first so that no byte past the end is read. Only the four-byte form
// matches; a three-byte start code counts as part of the unit around it.
bool IsStartCode(const uint8_t* data, size_t size, size_t at)
{
    return at + 4 <= size && data[at] == 0 && data[at + 1] == 0 && data[at + 2] == 0 && data[at + 3] == 1;
}

// The position of the next four-byte start code at or after from; size when none.
size_t NextStartCode(const uint8_t* data, size_t size, size_t from)
{
    for (size_t at = from; at + 4 <= size; ++at)
        if (IsStartCode(data, size, at))
            return at;
    return size;
}

// An invalid time gives 0, so callers need no check of their own. A valid 1/25 s becomes 40000.
int64_t Microseconds(CMTime time)
{
    return CMTimeIsValid(time) ? CMTimeConvertScale(time, 1000000).value : 0;
}

// The CFType callbacks make the dictionary retain its keys and values, so a caller may release a
// value right after setting it. The caller owns the returned dictionary.
CFMutableDictionaryRef MakeDictionary()
{
    return CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                     &kCFTypeDictionaryValueCallBacks);
}

// One re-encoded parameter set behind its header byte; empty when it does
// not fit 1024 bytes.
template <class Writer>
Bytes EncodeParameterSet(uint8_t header, Writer write)
{
    uint8_t rbsp[1024] = {};
    CBitBuffer bits(rbsp, 0, sizeof rbsp);
    const int32_t n = write(bits);
    // Emulation prevention can add one byte for every two payload bytes, so the worst case is
    // reserved before anything is inserted. For n = 681 the sum is 1 + 681 + 340 + 1 = 1023 and
    // passes; for n = 682 it is 1025 and the set is refused.
    if (bits.HasOverrun() || n <= 0 || 1 + n + n / 2 + 1 > 1024)
        return {};
    Bytes unit(1024);
    unit[0] = header;
    // The header byte stays outside the insertion, which starts at the second byte; the unit is
    // then cut to the length really written.
    unit.resize(1 + static_cast<size_t>(InsertEmulationPreventionBytes(rbsp, unit.data() + 1, n)));
    return unit;
}

} // namespace

// The session and description are owned references, set together in StartSession and cleared
// together in EndSession. The fields from outputFormat to lastImageBuffer are used under
// outputMutex, the later ones under privateLock.
class KTAVVideoDecoderVideoToolbox::Impl {
public:
    virtual ~Impl()
    {
        if (session != nullptr) {
            VTDecompressionSessionInvalidate(session);
            CFRelease(session);
        }
        if (description != nullptr)
            CFRelease(description);
    }

    // Read by the output handler too, under the output lock.
    std::mutex outputMutex;
    KTAVVideoFormat outputFormat;
    CMTime nextOutputTime = kCMTimeZero;
    CVImageBufferRef lastImageBuffer = nullptr;

    VTDecompressionSessionRef session = nullptr;
    CMFormatDescriptionRef description = nullptr;
    // The parameter sets the session was made from, as they came.
    std::vector<Bytes> sessionParameterSets;
    mutable CNoxThreadMutex privateLock{true};
    // Invalid until the first submission, which seeds nextOutputTime. EndSession leaves it alone,
    // so the output times run on when new parameter sets replace the session.
    CMTime firstInputTime = kCMTimeInvalid;
};

KTAVVideoDecoderVideoToolbox::KTAVVideoDecoderVideoToolbox(const KTAVFilterCreationDescriptor& descriptor)
    : KTAVVideoDecoder(descriptor), mImpl(std::make_unique<Impl>())
{
}

KTAVVideoDecoderVideoToolbox::~KTAVVideoDecoderVideoToolbox()
{
    // The qualified call names this class's version outright, since virtual dispatch in a
    // destructor goes no further down than this class anyway.
    if (IsInitialized())
        KTAVVideoDecoderVideoToolbox::Deinit();
    mInputStatistics.Stop();
    // A session's last handlers run before the private part goes.
    {
        CNoxThreadMutexLocker locker(mImpl->privateLock);
        // Needed even after Deinit was skipped: the output handler captures this object and
        // reaches into mImpl, so the session has to be ended before mImpl is reset.
        EndSession();
    }
    mImpl.reset();
}

// Sets up nothing of VideoToolbox; the GPU, the statistics and the Paused state come from
// InitFilter.
KTAVResult KTAVVideoDecoderVideoToolbox::Init()
{
    KTAVAssertionFailed();
    return KTAVVideoDecoder::Init();
}

KTAVResult KTAVVideoDecoderVideoToolbox::InitFilter(KTAVPinQueueMode inputMode, KTAVPinQueueMode outputMode)
{
    static const std::string kSuffix = " (VideoToolbox)";
    const std::string name = GetFriendlyName();
    // The suffix is added once, so a second InitFilter does not stack it. The size test guards the
    // subtraction in the compare, which would wrap around for a name shorter than the suffix.
    if (name.size() < kSuffix.size() || name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
        SetFriendlyName(name + kSuffix);
    KTAVResult result = KTAVVideoDecoder::InitFilter(inputMode, outputMode);
    result.LogIfFailed("KTAVVideoDecoderVideoToolbox::InitFilter()");
    {
        CNoxThreadMutexLocker locker(GetDecoderLock());
        if (result.Succeeded())
            result = OpenDecoder();
        if (result.Succeeded()) {
            std::shared_ptr<KTAVGPUInterface> gpu;
            result = KTAVManager::GetInstance()->GetGPUForUnit(GetSelf(), &gpu);
            if (gpu) {
                // HandleOutput allocates its pictures on the GPU with this ID, so it is stored
                // before any buffer can be decoded.
                SetGPUID(gpu->GetID());
                if (std::dynamic_pointer_cast<KTAVGPUMetal>(gpu) == nullptr)
                    KTAVAssertionFailed();
            } else {
                KTAVAssertionFailed();
            }
        }
        if (result.Succeeded()) {
            CNoxVideoStatisticsConfig config;
            config.name = "VideoToolbox Decoder";
            config.intervalMs = 1000;
            config.enabled = false;
            config.alwaysReport = false;
            mInputStatistics.Start(&config, nullptr, nullptr);
        }
    }
    if (result.Succeeded())
        StoreUnitState(KTAVUnitStatePaused);
    else
        KTAVVideoDecoderVideoToolbox::Deinit();
    return result;
}

void KTAVVideoDecoderVideoToolbox::Deinit()
{
    mInputStatistics.Stop();
    // The state changes before the decoder closes, and the base is torn down last, after the
    // session that delivers through its output pin has ended.
    StoreUnitState(KTAVUnitStateUninitialized);
    CloseDecoder();
    KTAVVideoDecoder::Deinit();
}

// Creates no session, because VideoToolbox needs a format description and that is built from the
// parameter sets in the stream. The first buffer that carries them does the real opening.
KTAVResult KTAVVideoDecoderVideoToolbox::OpenDecoder()
{
    CNoxThreadMutexLocker locker(mImpl->privateLock);
    return KTAVResult::Ok;
}

void KTAVVideoDecoderVideoToolbox::CloseDecoder()
{
    Flush(false);
    CNoxThreadMutexLocker locker(mImpl->privateLock);
    EndSession();
}

// The caller holds privateLock. Calling it with nothing open is harmless, as both pointers are
// tested and reset to null.
void KTAVVideoDecoderVideoToolbox::EndSession()
{
    // The session's handlers take no lock of ours, so waiting for its
    // thread under the private lock cannot stall it.
    if (mImpl->session != nullptr) {
        // Invalidation comes before the release: releasing alone would drop our reference but not
        // tear the session down if something else still retains it.
        VTDecompressionSessionInvalidate(mImpl->session);
        CFRelease(mImpl->session);
        mImpl->session = nullptr;
    }
    if (mImpl->description != nullptr) {
        CFRelease(mImpl->description);
        mImpl->description = nullptr;
    }
    // Cleared with the session so that the stored sets always describe the open one.
    mImpl->sessionParameterSets.clear();
}

void KTAVVideoDecoderVideoToolbox::Flush(bool deliver)
{
    CNoxThreadMutexLocker locker(mImpl->privateLock);
    // Asks the session to emit the pictures it holds back for reordering; they arrive through
    // HandleOutput like others. Without deliver the session is not touched.
    if (deliver && mImpl->session != nullptr)
        VTDecompressionSessionFinishDelayedFrames(mImpl->session);
}

// Calls back with each non-empty unit, without its start code, until the callback sets stop. The
// data must begin with a four-byte start code, otherwise there is no callback. The pointers lead
// into the caller's data and are valid as long as that is.
void KTAVVideoDecoderVideoToolbox::EnumerateNalUnits(KTAVFourCC codec, const uint8_t* data, size_t size,
                                                     const NalUnitCallback& callback)
{
    if (data == nullptr || size == 0 || data[0] != 0)
        return;
    size_t at = 0;
    while (IsStartCode(data, size, at)) {
        const size_t begin = at + 4;
        const size_t next = NextStartCode(data, size, begin);
        const size_t length = next - begin;
        int type = 0;
        if (length > 0) {
            CBitBuffer bits(data + begin, static_cast<int32_t>(length));
            if (codec == kH264) {
                // The H.264 type is the low five bits of the first byte: 0x67 is 0110 0111, which
                // gives 7, an SPS.
                bits.SkipBits(3);
                type = static_cast<int>(bits.ReadBits(5));
            } else if (codec == kH265) {
                // The H.265 type is the six bits after the top one: 0x40 is 0100 0000, which gives
                // 32, a VPS.
                bits.SkipBits(1);
                type = static_cast<int>(bits.ReadBits(6));
            }
            bool stop = false;
            callback(data + begin, length, type, &stop);
            if (stop)
                return;
        }
        if (next >= size)
            return;
        at = next;
    }
}

// Rewrites start codes as four-byte big-endian lengths, the layout announced by the 4 in the
// format descriptions. Both marks take four bytes, so a capacity equal to the input size is
// enough: units of 10 and 20 bytes take 38 bytes before and after. Returns whether a key picture's
// unit was copied.
bool KTAVVideoDecoderVideoToolbox::BuildSample(KTAVFourCC codec, const uint8_t* data, size_t size, uint8_t* out,
                                               size_t capacity, size_t* written)
{
    size_t at = 0;
    bool sync = false;
    EnumerateNalUnits(codec, data, size, [&](const uint8_t* unit, size_t length, int type, bool* stop) {
        // Since at never passes capacity, the subtractions cannot wrap. A unit that does not fit
        // ends the walk, and written then covers the units before it.
        if (out == nullptr || length > capacity - at || capacity - at - length < 4) {
            *stop = true;
            return;
        }
        // Type 5 is an H.264 IDR slice; 16 to 23 is the H.265 range for random access pictures.
        if ((codec == kH264 && type == 5) || (codec == kH265 && type >= 16 && type <= 23))
            sync = true;
        // A length of 300 is written as 00 00 01 2C.
        const auto prefix = static_cast<uint32_t>(length);
        out[at] = static_cast<uint8_t>(prefix >> 24);
        out[at + 1] = static_cast<uint8_t>(prefix >> 16);
        out[at + 2] = static_cast<uint8_t>(prefix >> 8);
        out[at + 3] = static_cast<uint8_t>(prefix);
        std::memcpy(out + at + 4, unit, length);
        at += 4 + length;
    });
    if (written != nullptr)
        *written = at;
    return sync;
}

KTAVResult KTAVVideoDecoderVideoToolbox::InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin> pin, int pinIndex,
                                                                  KTAVMediaBufferPtr buffer)
{
    const KTAVResult base = KTAVVideoDecoder::InputMediaBufferReceived(pin, pinIndex, buffer);
    if (!base.Succeeded())
        return base;
    const auto format = std::dynamic_pointer_cast<KTAVVideoFormat>(buffer->GetMediaFormat());
    if (!format)
        return KTAVResult::ErrConversionFailed;
    // Held through session changes and submission, so a flush or close from another thread cannot
    // end the session between its check and its use.
    CNoxThreadMutexLocker locker(mImpl->privateLock);
    mInputStatistics.AddSample(1, 0);
    {
        std::lock_guard<std::mutex> lock(mImpl->outputMutex);
        KTAVVideoFormat& output = mImpl->outputFormat;
        // Must precede the codec call, because StartSession takes the session's pixel format from
        // this FourCC. The canvas is asked again only when the size or rate changes.
        if (format->mWidth != output.mWidth || format->mHeight != output.mHeight ||
            format->mFrameRate != output.mFrameRate.GetRate()) {
            // The pictures come as NV12 for an NV12 canvas, else as BGRA.
            const KTAVFourCC fourCC = KTAVManager::GetInstance()->GetCanvasFourCC() == KTAVMakeFourCC("NV12")
                                          ? KTAVMakeFourCC("NV12")
                                          : KTAVMakeFourCC("BGRA");
            output = KTAVVideoFormat(KTAVVideoFormat::MakeSize(format->mWidth, format->mHeight), fourCC, 0,
                                     format->mFrameRate.GetRate());
        }
    }
    if (format->mFourCC == kH265)
        return InputMediaBufferReceivedH265(pin, pinIndex, buffer);
    if (format->mFourCC == kH264)
        return InputMediaBufferReceivedH264(pin, pinIndex, buffer);
    return base;
}

namespace {

// The destination attributes: Metal-compatible 420v for NV12 output, else BGRA.
CFMutableDictionaryRef DestinationAttributes(KTAVFourCC outputFourCC)
{
    CFMutableDictionaryRef attributes = MakeDictionary();
    CFDictionarySetValue(attributes, kCVPixelBufferMetalCompatibilityKey, kCFBooleanTrue);
    const int64_t format = outputFourCC == KTAVMakeFourCC("NV12") ? kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange
                                                                  : kCVPixelFormatType_32BGRA;
    CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &format);
    // The dictionary retains the number, hence the release that follows.
    CFDictionarySetValue(attributes, kCVPixelBufferPixelFormatTypeKey, number);
    CFRelease(number);
    return attributes;
}

// The first unit of each of these types, in place.
std::vector<Bytes> CollectUnits(KTAVFourCC codec, const uint8_t* data, size_t size, const std::vector<int>& types)
{
    // One slot per requested type, in the same order; a slot stays empty when its type is not in
    // the buffer. The bytes are copied, so they may outlive the buffer's read lock.
    std::vector<Bytes> units(types.size());
    KTAVVideoDecoderVideoToolbox::EnumerateNalUnits(codec, data, size,
                                                    [&](const uint8_t* unit, size_t length, int type, bool*) {
                                                        for (size_t slot = 0; slot < types.size(); ++slot)
                                                            if (types[slot] == type && units[slot].empty())
                                                                units[slot].assign(unit, unit + length);
                                                    });
    return units;
}

} // namespace

// Takes over the description: it is released on failure and kept in mImpl on success, so callers
// must not release it. The specification stays the caller's and may be null. The caller holds
// privateLock and has no open session, as the pointers are overwritten.
bool KTAVVideoDecoderVideoToolbox::StartSession(CMFormatDescriptionRef description, CFDictionaryRef specification,
                                                const std::vector<std::vector<uint8_t>>& parameterSets)
{
    KTAVFourCC outputFourCC = 0;
    {
        std::lock_guard<std::mutex> outputLock(mImpl->outputMutex);
        outputFourCC = mImpl->outputFormat.mFourCC;
    }
    CFMutableDictionaryRef destination = DestinationAttributes(outputFourCC);
    VTDecompressionSessionRef session = nullptr;
    // No output callback is given, which is what VideoToolbox requires for submitting frames with
    // an output handler, as decodeBuffer does.
    const OSStatus status =
        VTDecompressionSessionCreate(kCFAllocatorDefault, description, specification, destination, nullptr, &session);
    CFRelease(destination);
    if (status != 0 || session == nullptr) {
        CFRelease(description);
        return false;
    }
    mImpl->description = description;
    mImpl->session = session;
    mImpl->sessionParameterSets = parameterSets;
    return true;
}

KTAVResult KTAVVideoDecoderVideoToolbox::InputMediaBufferReceivedH264(const std::shared_ptr<KTAVUnitInputPin>&, int,
                                                                      const KTAVMediaBufferPtr& buffer)
{
    KTAVResult result = KTAVResult::Ok;
    std::shared_ptr<KTAVBufferRAM> ram;
    KTAVMediaBufferReadLock lock(buffer, &ram, &result);
    if (!result.Succeeded() || !ram)
        return KTAVResult::ErrInvalidParameter;
    const uint8_t* data = ram->GetData();
    const size_t size = static_cast<size_t>(std::max<int64_t>(0, ram->GetSize()));

    // New parameter sets end the session; the next one is made from them.
    std::vector<Bytes> sets = CollectUnits(kH264, data, size, {7, 8});
    // Both sets must be present before they are compared, so a buffer with neither, or with just
    // one, keeps the session. Sets repeated unchanged keep it too, and the decoder retains its
    // reference pictures.
    if (mImpl->session != nullptr && !sets[0].empty() && !sets[1].empty() && sets != mImpl->sessionParameterSets)
        EndSession();
    if (mImpl->session == nullptr) {
        auto info = std::make_unique<H264StreamInfo>();
        if (H264ParseAnnexB(data, static_cast<int32_t>(size), *info) != 0)
            return KTAVResult::ErrInvalidFormat;
        // The description is built from sets written anew from the parsed values, while
        // StartSession stores the sets as they came. Later buffers are compared with those raw
        // bytes; storing the rewritten ones could make an unchanged stream look new.
        const Bytes sps = EncodeParameterSet(0x67, [&](CBitBuffer& bits) { return H264WriteSPS(bits, *info); });
        const Bytes pps = EncodeParameterSet(0x68, [&](CBitBuffer& bits) { return H264WritePPS(bits, *info, 0); });
        if (sps.empty() || pps.empty())
            return KTAVResult::ErrInvalidFormat;
        const uint8_t* pointers[2] = {sps.data(), pps.data()};
        const size_t sizes[2] = {sps.size(), pps.size()};
        CMFormatDescriptionRef description = nullptr;
        // The 4 is the size of the length prefix and has to agree with what BuildSample writes.
        if (CMVideoFormatDescriptionCreateFromH264ParameterSets(kCFAllocatorDefault, 2, pointers, sizes, 4,
                                                                &description) != 0)
            return KTAVResult::ErrInvalidFormat;
        CFMutableDictionaryRef specification = MakeDictionary();
        CFDictionarySetValue(specification, kVTVideoDecoderSpecification_EnableHardwareAcceleratedVideoDecoder,
                             kCFBooleanTrue);
        const bool started = StartSession(description, specification, sets);
        CFRelease(specification);
        if (!started)
            return KTAVResult::ErrInvalidFormat;
    }
    return decodeBuffer(kH264, buffer, ram);
}

KTAVResult KTAVVideoDecoderVideoToolbox::InputMediaBufferReceivedH265(const std::shared_ptr<KTAVUnitInputPin>&, int,
                                                                      const KTAVMediaBufferPtr& buffer)
{
    KTAVResult result = KTAVResult::Ok;
    std::shared_ptr<KTAVBufferRAM> ram;
    KTAVMediaBufferReadLock lock(buffer, &ram, &result);
    if (!result.Succeeded() || !ram)
        return KTAVResult::ErrInvalidParameter;
    const uint8_t* data = ram->GetData();
    const size_t size = static_cast<size_t>(std::max<int64_t>(0, ram->GetSize()));

    // Slots: VPS, SPS, PPS, prefix SEI, suffix SEI.
    std::vector<Bytes> units = CollectUnits(kH265, data, size, {32, 33, 34, 39, 40});
    // The SEI slots are left out of the comparison, so a changed SEI message alone does not
    // restart the session.
    const std::vector<Bytes> sets(units.begin(), units.begin() + 3);
    if (mImpl->session != nullptr && !sets[0].empty() && !sets[1].empty() && !sets[2].empty() &&
        sets != mImpl->sessionParameterSets)
        EndSession();
    if (mImpl->session == nullptr) {
        auto* compressed = dynamic_cast<KTAVCompressedData*>(buffer.get());
        if (compressed == nullptr || compressed->GetCodecType() != 1)
            return KTAVResult::ErrInvalidFormat;
        std::vector<const uint8_t*> pointers;
        std::vector<size_t> sizes;
        // Empty slots are skipped, which lets the optional SEI units be absent. The pointers lead
        // into units, which lives until the description has been made.
        for (const Bytes& unit : units) {
            if (unit.empty())
                continue;
            pointers.push_back(unit.data());
            sizes.push_back(unit.size());
        }
        CMFormatDescriptionRef description = nullptr;
        if (CMVideoFormatDescriptionCreateFromHEVCParameterSets(kCFAllocatorDefault, pointers.size(), pointers.data(),
                                                                sizes.data(), 4, nullptr, &description) != 0)
            return KTAVResult::ErrInvalidFormat;
        if (!StartSession(description, nullptr, sets))
            return KTAVResult::ErrInvalidFormat;
    }
    return decodeBuffer(kH265, buffer, ram);
}

// Needs an open session and privateLock held by the caller. The storage is still under the
// caller's read lock while its bytes are copied.
KTAVResult KTAVVideoDecoderVideoToolbox::decodeBuffer(KTAVFourCC codec, const KTAVMediaBufferPtr& buffer,
                                                      const std::shared_ptr<KTAVBufferRAM>& storage)
{
    const size_t size = static_cast<size_t>(std::max<int64_t>(0, storage->GetSize()));
    // At least one byte is asked for, because malloc(0) may return null and would be taken for a
    // lack of memory.
    auto* block = static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1));
    if (block == nullptr)
        return KTAVResult::ErrInsufficientMemory;
    size_t written = 0;
    const bool keyFrame = BuildSample(codec, storage->GetData(), size, block, size, &written);

    // The block buffer owns the bytes from here on: the session may read
    // them after the submission returned.
    CMBlockBufferRef data = nullptr;
    // The block has the full input size, but just the written bytes count as data. On failure the
    // block buffer has not taken the memory over, so it is freed here.
    if (CMBlockBufferCreateWithMemoryBlock(kCFAllocatorDefault, block, size > 0 ? size : 1, kCFAllocatorDefault,
                                           nullptr, 0, written, 0, &data) != kCMBlockBufferNoErr) {
        std::free(block);
        return KTAVResult::ErrInsufficientMemory;
    }
    const CMTime pts = CMTimeMake(buffer->GetTimestamp().GetMicroseconds(), 1000000);
    const CMTime duration = CMTimeMake(buffer->GetDuration().GetMicroseconds(), 1000000);
    // The first buffer's time starts the output clock; HandleOutput advances it by durations from
    // then on.
    if (!CMTimeIsValid(mImpl->firstInputTime)) {
        mImpl->firstInputTime = pts;
        std::lock_guard<std::mutex> lock(mImpl->outputMutex);
        mImpl->nextOutputTime = pts;
    }
    // No decode time is given, so the submission order stands for it.
    const CMSampleTimingInfo timing{duration, kCMTimeInvalid, pts};
    CMSampleBufferRef sample = nullptr;
    if (CMSampleBufferCreate(kCFAllocatorDefault, data, true, nullptr, nullptr, mImpl->description, 1, 1, &timing, 0,
                             nullptr, &sample) != 0 ||
        sample == nullptr) {
        CFRelease(data);
        return KTAVResult::ErrInvalidFormat;
    }
    // The sample buffer holds one sample, so entry 0 is its dictionary; passing true creates the
    // array if there is none yet.
    auto* attachments = static_cast<CFMutableDictionaryRef>(
        const_cast<void*>(CFArrayGetValueAtIndex(CMSampleBufferGetSampleAttachmentsArray(sample, true), 0)));
    CFDictionarySetValue(attachments, kCMSampleAttachmentKey_DisplayImmediately, kCFBooleanTrue);
    CFDictionarySetValue(attachments, kCMSampleAttachmentKey_IsDependedOnByOthers, kCFBooleanTrue);
    // A key picture is marked as sync and independent, any other as not sync and dependent.
    CFDictionarySetValue(attachments, kCMSampleAttachmentKey_NotSync, keyFrame ? kCFBooleanFalse : kCFBooleanTrue);
    CFDictionarySetValue(attachments, kCMSampleAttachmentKey_DependsOnOthers,
                         keyFrame ? kCFBooleanFalse : kCFBooleanTrue);
    // The handler's picture takes the output format of its own buffer, not
    // of whatever buffer came in last when it runs.
    KTAVVideoFormat format;
    {
        std::lock_guard<std::mutex> lock(mImpl->outputMutex);
        format = mImpl->outputFormat;
    }
    VTDecodeInfoFlags flags = 0;
    // Asynchronous decoding lets this call return before the picture is done, so the handler
    // captures the key flag and format by value. Temporal processing lets the decoder hold
    // pictures back to put them into display order.
    VTDecompressionSessionDecodeFrameWithOutputHandler(
        mImpl->session, sample, kVTDecodeFrame_EnableAsynchronousDecompression | kVTDecodeFrame_EnableTemporalProcessing,
        &flags, [this, keyFrame, format](OSStatus status, VTDecodeInfoFlags, CVImageBufferRef image,
                                         CMTime presentationTime, CMTime pictureDuration) {
            HandleOutput(status, image, presentationTime, pictureDuration, keyFrame, format);
        });
    CFRelease(sample);
    CFRelease(data);
    return KTAVResult::Ok;
}

// Runs as the session's output handler. The picture's presentation time is ignored; its stamp is
// the first input time plus the durations of the pictures already put out. From 1000000 with 40000
// each, the stamps are 1000000, 1040000 and 1080000. A failed or missing picture returns early and
// does not advance the clock.
void KTAVVideoDecoderVideoToolbox::HandleOutput(OSStatus status, CVImageBufferRef image, CMTime, CMTime duration,
                                                bool keyFrame, KTAVVideoFormat format)
{
    if (status != 0 || image == nullptr)
        return;
    int64_t timestamp = 0;
    {
        std::lock_guard<std::mutex> lock(mImpl->outputMutex);
        mImpl->lastImageBuffer = image;
        // The time is read before it is advanced, in one locked step, so two pictures cannot get
        // the same slot. An invalid duration adds zero.
        timestamp = Microseconds(mImpl->nextOutputTime);
        mImpl->nextOutputTime = CMTimeAdd(mImpl->nextOutputTime, CMTimeIsValid(duration) ? duration : kCMTimeZero);
    }
    // Stays 0 when the image names no primaries or ones not listed here.
    format.mColorValue = 0;
    CFTypeRef primaries = CVBufferGetAttachment(image, kCVImageBufferColorPrimariesKey, nullptr);
    if (primaries != nullptr) {
        if (CFEqual(primaries, kCVImageBufferColorPrimaries_SMPTE_C))
            format.mColorValue = 601;
        else if (CFEqual(primaries, kCVImageBufferColorPrimaries_ITU_R_709_2))
            format.mColorValue = 709;
        else if (CFEqual(primaries, kCVImageBufferColorPrimaries_ITU_R_2020))
            format.mColorValue = 2020;
        else
            KTAVAssertionFailed();
    }
    std::shared_ptr<KTAVVideoBuffer> picture = KTAVVideoBuffer::GetVideoBuffer_GPU(
        GetFriendlyName(), format, static_cast<uint64_t>(GetGPUID()),
        static_cast<KTAVBufferGPUConfig::GPUBufferType>(GetDefaultGPUBufferType()), nullptr, 0);
    if (!picture)
        return;
    picture->SetKeyFrame(keyFrame);
    picture->SetTimestamp(KTAVTimestamp(timestamp));
    picture->SetDuration(KTAVDuration(Microseconds(duration)));
    {
        KTAVResult result = KTAVResult::Ok;
        std::shared_ptr<KTAVBufferGPU> gpu;
        // The inner scope releases the write lock before the picture goes to the pin, so whoever
        // receives it does not meet our lock.
        KTAVMediaBufferWriteLock lock(picture, &gpu, &result);
        if (!result.Succeeded() || !gpu || gpu->mGPUBuffer == nullptr)
            return;
        Metal_GPUBuffer::AttachPixelBuffer(gpu->mGPUBuffer, image);
    }
    WriteBufferToOutputPin(0, picture);
}
