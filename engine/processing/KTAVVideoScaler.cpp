/*
 * Takes pictures from the input pin, settles which strategy suits their format, weaves single
 * fields into frames, scales them and writes the result to the output pin.
 * InputMediaBufferReceived drives this in order: UpdateStrategy, InterleaveFields for interlaced
 * sources, then the strategy's Scale, which is skipped when source and target formats agree.
 * Property setters store atomics that the next picture picks up; SetDestinationFourCC also updates
 * the strategy at once. Replacing and using the strategy both happen under mMutex, so a property
 * write cannot remove it in the middle of a scale.
 */
#include "engine/processing/KTAVVideoScaler.h"

#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/KTAVMediaBufferWriteLock.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/buffers/KTAVVideoScalerStrategy.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"
#include "engine/manager/KTAVManager.h"
#include "engine/processing/GetVideoScalerAlgorithmName.h"
#include "engine/queues/KTAVQueueInterface.h"
#include "engine/units/KTAVDeinitAtDestruction.h"
#include "engine/units/KTAVUnitInputPin.h"
#include "engine/units/KTAVUnitOutputPin.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kFriendlyName = "KTAVVideoScaler";
constexpr int kQueueLimit = 2;

} // namespace

KTAVVideoScaler::KTAVVideoScaler(const KTAVFilterCreationDescriptor& descriptor)
    : KTAVFilter(kFriendlyName, KTAVVideoScaler::GetPropertyList(), descriptor, 1, 1)
{
}

KTAVVideoScaler::~KTAVVideoScaler()
{
    // The qualified name calls this class's Deinit without virtual dispatch, while mStrategy and
    // mMutex still exist.
    KTAVDeinitAtDestruction(*this, [this] { KTAVVideoScaler::Deinit(); });
}

const KVCMap* KTAVVideoScaler::GetPropertyList()
{
    using C = KTAVVideoScaler;
    // Built on the first call and shared by all scalers, on top of the base filter's properties.
    static const KVCMap* map =
        KVCMapBuilder<C>(KTAVFilter::GetPropertyList())
            .Int(kKTAVPropAlgorithm, KVCPropertyAccessReadWrite, &C::SetAlgorithm, &C::GetAlgorithm)
            .String(kKTAVPropAlgorithm + " Name", KVCPropertyAccessReadOnly, nullptr, &C::GetAlgorithmName)
            .Int(kKTAVPropHighQuality, KVCPropertyAccessReadWrite, &C::SetQuality, &C::GetQuality)
            .String(kKTAVPropDestinationFourCC, KVCPropertyAccessReadWrite, &C::SetDestinationFourCC,
                    &C::GetDestinationFourCC)
            .Size(kKTAVPropDestinationSize, KVCPropertyAccessReadWrite, &C::SetDestinationSize,
                  &C::GetDestinationSize)
            .Bool(kKTAVPropCacheInterleavedBuffer, KVCPropertyAccessReadWrite, &C::SetCacheInterleavedBuffer,
                  &C::GetCacheInterleavedBuffer)
            .Build();
    return map;
}

KTAVResult KTAVVideoScaler::Init()
{
    KTAVResult result = KTAVFilter::Init();
    if (result.Succeeded()) {
        const auto input = GetInputPin(0);
        const auto output = GetOutputPin(0);
        if (input && input->GetQueue())
            input->GetQueue()->SetMaxBufferCount(kQueueLimit);
        if (output && output->GetQueue())
            output->GetQueue()->SetMaxBufferCount(kQueueLimit);
    }
    {
        // A strategy that cannot be made does not fail Init; buffers then fail.
        CNoxThreadMutexLocker locker(mMutex);
        mStrategy = KTAVVideoScalerStrategy::Create(mAlgorithm.load());
    }
    mFieldCounter = 0;
    // Paused is stored only once pins and strategy are set up. After a failed base Init, Deinit
    // clears what was made and the base's result is still the one returned.
    if (result.Succeeded())
        StoreUnitState(KTAVUnitStatePaused);
    else
        Deinit();
    return result;
}

void KTAVVideoScaler::Deinit()
{
    StoreUnitState(KTAVUnitStateUninitialized);
    {
        // Waits for a Scale in progress, which holds the same mutex, before the strategy is
        // dropped.
        CNoxThreadMutexLocker locker(mMutex);
        mStrategy.reset();
    }
    KTAVFilter::Deinit();
}

void KTAVVideoScaler::SetAlgorithm(int64_t algorithm)
{
    // Only the number changes here. The next UpdateStrategy sees that it differs from the
    // strategy's own algorithm and builds a new one.
    mAlgorithm.store(static_cast<int32_t>(algorithm));
}

int64_t KTAVVideoScaler::GetAlgorithm() const
{
    return mAlgorithm.load();
}

std::string KTAVVideoScaler::GetAlgorithmName() const
{
    return GetVideoScalerAlgorithmName(mAlgorithm.load());
}

void KTAVVideoScaler::SetQuality(int64_t quality)
{
    mQuality.store(static_cast<int32_t>(quality));
}

int64_t KTAVVideoScaler::GetQuality() const
{
    return mQuality.load();
}

void KTAVVideoScaler::SetDestinationFourCC(const std::string& fourCC)
{
    uint32_t code = 0;
    // "NV12" (4E 56 31 32 in ASCII) becomes 0x3231564E. The step through uint8_t keeps a character
    // above 0x7F from sign-extending over the other bytes.
    if (fourCC.size() == 4)
        for (int i = 0; i < 4; ++i)
            code |= static_cast<uint32_t>(static_cast<uint8_t>(fourCC[static_cast<size_t>(i)])) << (8 * i);
    mDestinationFourCC.store(code);
    // The canvas FourCC serves as the source until a picture arrives. With the Intel VPP software
    // algorithm this call sets the code just stored back to NV12, so a read may not return what
    // was written.
    UpdateStrategy(KTAVManager::GetInstance()->GetCanvasFourCC(), false);
}

std::string KTAVVideoScaler::GetDestinationFourCC() const
{
    const uint32_t code = mDestinationFourCC.load();
    // Four spaces keep the text four characters long when no FourCC is set.
    if (code == 0)
        return "    ";
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i)
        text[static_cast<size_t>(i)] = static_cast<char>(code >> (8 * i));
    return text;
}

void KTAVVideoScaler::SetDestinationSize(const KTCSizeInteger& size)
{
    mDestinationSize.store(KTAVVideoFormat::MakeSize(size.width, size.height));
}

KTCSizeInteger KTAVVideoScaler::GetDestinationSize() const
{
    // Both sides share one atomic, so a reader cannot pair a new width with an old height. Width
    // is the low half: 1920x1080 is 0x0000043800000780.
    const uint64_t size = mDestinationSize.load();
    return KTCSizeInteger{static_cast<int32_t>(static_cast<uint32_t>(size)),
                          static_cast<int32_t>(static_cast<uint32_t>(size >> 32))};
}

void KTAVVideoScaler::SetCacheInterleavedBuffer(bool cache)
{
    mCacheInterleavedBuffer.store(cache);
}

bool KTAVVideoScaler::GetCacheInterleavedBuffer() const
{
    return mCacheInterleavedBuffer.load();
}

// Applies three corrections in order, each dropping the strategy it rules out, then makes a
// strategy if none with the resulting algorithm is left. After a failed creation mStrategy is
// null, so the next call tries again.
KTAVResult KTAVVideoScaler::UpdateStrategy(KTAVFourCC sourceFourCC, bool interlaced)
{
    CNoxThreadMutexLocker locker(mMutex);
    bool changed = false;
    int32_t algorithm = mAlgorithm.load();
    // An existing strategy is asked whether it takes interlaced pictures; without one, the
    // algorithm number decides.
    if (interlaced
        && ((mStrategy && !mStrategy->SupportsInterlaced())
            || (!mStrategy && algorithm != KTAVVideoScalerAlgorithmMainConcept))) {
        algorithm = KTAVVideoScalerAlgorithmMainConcept;
        mStrategy.reset();
        changed = true;
    }
    // Tested after the interlaced fallback, so a source already moved to MainConcept keeps its
    // destination FourCC.
    if (algorithm == KTAVVideoScalerAlgorithmIntelVPPSoftware && mDestinationFourCC.load() != KTAVMakeFourCC("NV12")) {
        mDestinationFourCC.store(KTAVMakeFourCC("NV12"));
        mStrategy.reset();
        changed = true;
    }
    // A P010 source with Intel VPP software and a BGRA destination passes both steps: the
    // destination becomes NV12 above, then the algorithm becomes MainConcept here, and NV12 stays.
    if ((sourceFourCC == KTAVMakeFourCC("NV12") && algorithm == KTAVVideoScalerAlgorithmMainConceptSRScaler)
        || (sourceFourCC == KTAVMakeFourCC("P010") && algorithm == KTAVVideoScalerAlgorithmIntelVPPSoftware)) {
        algorithm = KTAVVideoScalerAlgorithmMainConcept;
        mStrategy.reset();
        changed = true;
    }
    // The corrected number replaces the chosen one, so GetAlgorithm reports it and later sources
    // keep it until SetAlgorithm is called again.
    mAlgorithm.store(algorithm);
    if (mStrategy && mStrategy->GetAlgorithm() == algorithm)
        return changed ? KTAVResult::Ok : KTAVResult::OkNoDataChanged;
    mStrategy = KTAVVideoScalerStrategy::Create(algorithm);
    return mStrategy ? KTAVResult::Ok : KTAVResult::ErrNullPointer;
}

KTAVVideoFormat KTAVVideoScaler::MakeProgressiveFormat(const KTAVVideoFormat& format)
{
    return format.GetProgressiveFormat();
}

KTAVResult KTAVVideoScaler::GetFieldInfo(const KTAVMediaBufferPtr& buffer, FieldInfo* info)
{
    *info = FieldInfo();
    const auto format = buffer ? std::dynamic_pointer_cast<KTAVVideoFormat>(buffer->GetMediaFormat()) : nullptr;
    if (!format) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    // For a progressive picture all flags in info stay false.
    if (!format->mInterlaced)
        return KTAVResult::OkNoDataChanged;
    info->interlaced = true;
    info->singleField = format->mFirstFlag != 0;
    if (info->singleField) {
        // The field's parity is marked in bit 0 of its third byte: 0 for the top field.
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVMediaBufferReadLock lock(buffer, &ram);
        // When the field cannot be read or has fewer than three bytes, topMarker stays false and
        // the field is woven into the odd lines.
        if (lock.IsLocked() && ram->GetData() && ram->GetSize() > 2)
            info->topMarker = (ram->GetData()[2] & 1) == 0;
    }
    return KTAVResult::Ok;
}

KTAVResult KTAVVideoScaler::InterleaveFields(KTAVMediaBufferPtr* buffer)
{
    // Keeps the field alive, since *buffer is replaced below while the field is still locked and
    // read.
    const KTAVMediaBufferPtr field = *buffer;
    const auto format = field ? std::dynamic_pointer_cast<KTAVVideoFormat>(field->GetMediaFormat()) : nullptr;
    if (!format) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    FieldInfo info;
    // Progressive pictures and interlaced frames that already hold both fields leave here with
    // *buffer untouched.
    if (!GetFieldInfo(field, &info).IsCode(KTAVResult::Ok) || !info.singleField)
        return KTAVResult::OkNoDataChanged;
    if (field->IsGPUBuffer())
        return KTAVResult::ErrInvalidFormat;
    KTAVResult result(KTAVResult::Ok);
    std::shared_ptr<KTAVBufferRAM> fieldRAM;
    KTAVMediaBufferReadLock fieldLock(field, &fieldRAM, &result);
    if (!fieldLock.IsLocked())
        return result;

    const bool evenLines = info.topMarker;
    KTAVVideoFormat frameFormat(*format);
    // A 1920x540 field gives a 1920x1080 frame.
    frameFormat.mHeight = format->mHeight * 2;
    frameFormat.mStride = KTAVManager::GetCanvasStride(frameFormat.mFourCC, frameFormat.mWidth);
    const int64_t used = fieldRAM->GetSize();
    bool needNew = !mInterleaveBuffer;
    if (!needNew) {
        std::shared_ptr<KTAVBufferRAM> frameRAM;
        KTAVMediaBufferReadLock lock(mInterleaveBuffer, &frameRAM);
        // The buffer is reused while it can hold two fields, because it must keep the first
        // field's lines until the second arrives. The cached copy is replaced along with it.
        needNew = !lock.IsLocked() || frameRAM->GetCapacity() < 2 * used;
    }
    if (needNew) {
        mInterleaveBuffer = KTAVVideoBuffer::GetVideoBuffer_RAM(kFriendlyName, frameFormat, 0, true);
        mCachedInterleaveBuffer.reset();
        if (mCacheInterleavedBuffer.load())
            mCachedInterleaveBuffer = KTAVVideoBuffer::GetVideoBuffer_RAM(kFriendlyName, frameFormat, 0, true);
    }
    if (!mInterleaveBuffer) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    {
        std::shared_ptr<KTAVBufferRAM> frameRAM;
        // This lock ends with its block, before the same buffer is locked for reading further
        // down.
        KTAVMediaBufferWriteLock frameLock(mInterleaveBuffer, &frameRAM, &result);
        if (!frameLock.IsLocked())
            return result;
        // Each field line goes to every other frame line; the last copy
        // stops at the field's end, and nothing lands past the frame.
        const int64_t stride = format->mStride;
        const int64_t capacity = frameRAM->GetCapacity();
        const uint8_t* from = fieldRAM->GetData();
        uint8_t* to = frameRAM->GetData();
        // A stride of 0 would leave k at 0 and the loop would not end.
        if (stride > 0 && from && to) {
            for (int64_t k = 0; k < used; k += stride) {
                const int64_t at = 2 * k + (evenLines ? 0 : stride);
                const int64_t length = std::min({stride, used - k, capacity - at});
                if (length <= 0)
                    break;
                std::memcpy(to + at, from + k, static_cast<size_t>(length));
            }
        }
    }
    ++mFieldCounter;

    const bool cache = mCacheInterleavedBuffer.load();
    // The odd-lines field opens a pair and gives the frame its timestamp. Uncached, one frame
    // stands for both fields, so 20 ms becomes 40 ms; cached, each field yields a picture and
    // keeps its own 20 ms.
    if (!evenLines) {
        mInterleaveBuffer->SetTimestamp(field->GetTimestamp());
        mInterleaveBuffer->SetDuration(cache ? field->GetDuration() : field->GetDuration() * 2.0);
        // Sends the copy of the previous pair, as the interleave buffer now mixes two frames.
        // Output thus runs one field behind: with fields at 0, 20 and 40 ms, the one at 20
        // releases the frame stamped 0, and the one at 40 the copy stamped 20.
        if (cache && mCachedInterleaveBuffer)
            *buffer = mCachedInterleaveBuffer;
        return KTAVResult::OkButIncomplete;
    }
    if (cache && mCachedInterleaveBuffer) {
        mCachedInterleaveBuffer->SetTimestamp(field->GetTimestamp());
        mCachedInterleaveBuffer->SetDuration(field->GetDuration());
    }
    *buffer = mInterleaveBuffer;
    // Copied while both fields belong together; the next odd-lines field overwrites half of the
    // interleave buffer.
    if (cache && mCachedInterleaveBuffer) {
        std::shared_ptr<KTAVBufferRAM> source;
        KTAVMediaBufferReadLock sourceLock(mInterleaveBuffer, &source);
        std::shared_ptr<KTAVBufferRAM> copy;
        KTAVMediaBufferWriteLock copyLock(mCachedInterleaveBuffer, &copy);
        if (sourceLock.IsLocked() && copyLock.IsLocked())
            copy->CopyFrom(source->GetData(), source->GetSize());
    }
    return KTAVResult::Ok;
}

KTAVResult KTAVVideoScaler::InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin>, int, KTAVMediaBufferPtr buffer)
{
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    if (GetUnitState() != KTAVUnitStateRunning)
        return KTAVResult::ErrInvalidState;
    auto* video = dynamic_cast<KTAVVideoBuffer*>(buffer.get());
    if (!video) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    if (buffer->IsGPUBuffer())
        return KTAVResult::ErrInvalidFormat;
    const KTAVVideoFormatPtr sourceFormat = video->GetVideoFormat();
    if (!sourceFormat) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    const bool interlaced = sourceFormat->mInterlaced != 0;
    // Must come before the output format is built, since it may change the destination FourCC and
    // the strategy asked below.
    KTAVResult result = UpdateStrategy(sourceFormat->mFourCC, interlaced);
    if (!result.Succeeded())
        return result;

    KTAVMediaBufferPtr work = buffer;
    if (interlaced) {
        result = InterleaveFields(&work);
        if (!result.Succeeded())
            return result;
        // Without caching, an odd-lines field produces no output; its frame goes out when the
        // even-lines field arrives.
        if (result.IsCode(KTAVResult::OkButIncomplete) && !mCacheInterleavedBuffer.load())
            return result;
    }

    KTAVVideoFormat outputFormat(*sourceFormat);
    const KTCSizeInteger size = GetDestinationSize();
    outputFormat.mWidth = size.width;
    outputFormat.mHeight = size.height;
    outputFormat.mStride = KTAVManager::GetCanvasStride(sourceFormat->mFourCC, size.width);
    bool convertsColor = false;
    bool takesInterlaced = false;
    {
        CNoxThreadMutexLocker locker(mMutex);
        convertsColor = mStrategy && mStrategy->SupportsColorConversion();
        takesInterlaced = mStrategy && mStrategy->SupportsInterlaced();
    }
    // A strategy that cannot convert colour leaves the source's FourCC in place.
    if (convertsColor)
        outputFormat.SetFourCC(mDestinationFourCC.load());
    if (interlaced && takesInterlaced)
        outputFormat = MakeProgressiveFormat(outputFormat);
    // Nothing to scale or convert, so the picture, or the woven frame, goes on as it is.
    if (!sourceFormat->DiffersFrom(outputFormat, convertsColor))
        return WriteBufferToOutputPin(0, work);

    auto out = KTAVVideoBuffer::GetVideoBuffer_RAM(kFriendlyName, outputFormat, 0, false);
    if (!out) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    {
        CNoxThreadMutexLocker locker(mMutex);
        // Checked again because the mutex was released after the capability queries, and another
        // thread may have replaced or dropped the strategy.
        if (!mStrategy) {
            KTAVAssertionFailed();
            return KTAVResult::ErrNullPointer;
        }
        result = mStrategy->Scale(work, out, mQuality.load());
    }
    if (!result.Succeeded())
        return result;
    // Times come from work, not buffer: a woven frame carries the stamp of its pair, not that of
    // the field just received.
    out->SetTimestamp(work->GetTimestamp());
    out->SetDuration(work->GetDuration());
    return WriteBufferToOutputPin(0, out);
}
