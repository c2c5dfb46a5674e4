/*
 * Does the bookkeeping around a decoder that derived classes supply. InputMediaBufferReceived
 * notes when a compressed picture arrived, under its time stamp in milliseconds, and counts key
 * frames. WriteBufferToOutputPin looks the decoded picture up under the same key to measure the
 * delay, then applies the drop rules in order: pictures to ignore, no key frame yet, every second
 * picture when skipping. mArrivalMutex guards the arrivals and delay sums, while the counters and
 * switches are atomics, as input, output and properties may run on different threads.
 */
#include "engine/codecs/KTAVVideoDecoder.h"

#include "engine/buffers/KTAVCompressedData.h"
#include "engine/core/KTAVConstantsCommonObserver.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"
#include "portable-core/base/KTAVAssertionFailed.h"

namespace {

const std::string kPropDeliverImmediately = "Deliver Immediately";

} // namespace

const KVCMap* KTAVVideoDecoder::GetPropertyList()
{
    using C = KTAVVideoDecoder;
    // The read-only entries pass a null setter and the flush command a null getter.
    static const KVCMap* map =
        KVCMapBuilder<C>(KTAVFilter::GetPropertyList())
            .Bool(kPropDeliverImmediately, KVCPropertyAccessReadWrite, &C::SetDeliverImmediately,
                  &C::GetDeliverImmediately)
            .Int(kKTAVPropDecodedFrames, KVCPropertyAccessReadWrite, &C::SetDecodedFramesCount,
                 &C::GetDecodedFramesCount)
            .Int(kKTAVPropDecodedIFrames, KVCPropertyAccessReadWrite, &C::SetDecodedIFramesCount,
                 &C::GetDecodedIFramesCount)
            .Int(kKTAVPropDecodedFramesToIgnore, KVCPropertyAccessReadWrite, &C::SetNumDecodedFramesToIgnore,
                 &C::GetNumDecodedFramesToIgnore)
            .Bool(kKTAVPropSkipFramesDecoder, KVCPropertyAccessReadWrite, &C::SetSkipFrames, &C::GetSkipFrames)
            .Int(kKTAVPropGPUID, KVCPropertyAccessReadOnly, nullptr, &C::GetGPUID)
            .Bool(kKTAVCmdFlush, KVCPropertyAccessWriteOnly, &C::DoFlush, nullptr)
            .Int(kKTAVPropDecoderDelayMaxMs, KVCPropertyAccessReadOnly, nullptr, &C::GetMaxDelayMsec)
            .Int(kKTAVPropDecoderDelayAvgMs, KVCPropertyAccessReadOnly, nullptr, &C::GetAvgDelayMsec)
            .Observer(kKTAVPropCommonObserver)
            .Build();
    return map;
}

KTAVVideoDecoder::KTAVVideoDecoder(const KTAVFilterCreationDescriptor& descriptor, const KVCMap* properties)
    : KTAVFilter("KTAVVideoDecoder", properties != nullptr ? properties : GetPropertyList(), descriptor, 1, 1),
      mRateMonitor(std::make_unique<KTAVVideoDecoderRateMonitor>())
{
}

KTAVVideoDecoder::~KTAVVideoDecoder()
{
    if (GetUnitState() != KTAVUnitStateUninitialized)
        KTAVAssertionFailed();
    // The derived part is already destroyed, so a concrete decoder must have closed its codec in
    // its own destructor.
    if (IsInitialized())
        KTAVVideoDecoder::Deinit();
}

KTAVResult KTAVVideoDecoder::Init()
{
    return KTAVFilter::Init();
}

void KTAVVideoDecoder::Deinit()
{
    // Stored first, so InputMediaBufferReceived refuses new buffers before the filter is taken
    // down.
    StoreUnitState(KTAVUnitStateUninitialized);
    KTAVFilter::Deinit();
}

KTAVResult KTAVVideoDecoder::InitFilter(KTAVPinQueueMode inputMode, KTAVPinQueueMode outputMode)
{
    mDecodedFrames.store(0);
    // Besides resetting a figure, this holds pictures back again until a new key frame comes in.
    mDecodedKeyFrames.store(0);
    return KTAVFilter::InitFilter(inputMode, outputMode);
}

KTAVResult KTAVVideoDecoder::SetUnitState(KTAVUnitState state)
{
    const KTAVResult result = KTAVFilter::SetUnitState(state);
    std::lock_guard<std::mutex> lock(mArrivalMutex);
    // Arrivals from before the change must not be paired with pictures that come after it.
    mArrivals.clear();
    return result;
}

void KTAVVideoDecoder::DoFlush(bool)
{
    Flush(false);
}

KTAVResult KTAVVideoDecoder::InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin>, int, KTAVMediaBufferPtr buffer)
{
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    if (GetUnitState() != KTAVUnitStateRunning)
        return KTAVResult::ErrInvalidState;
    if (!buffer) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    const KTAVTimestamp now = KTAVTimestamp::Now();
    {
        std::lock_guard<std::mutex> lock(mArrivalMutex);
        // Time stamps within one millisecond share a key and the first arrival is kept: 40000 us
        // and 40400 us both give 40. An entry leaves when its picture is matched or the unit state
        // changes.
        mArrivals.emplace(buffer->GetTimestamp().GetMicroseconds() / 1000, now.GetMicroseconds());
        if (!mDelayMeasuring) {
            if (mFirstInputTime.GetMicroseconds() < 0)
                mFirstInputTime = now;
            // Measuring starts with the first input 3000 ms or more after the very first one, so
            // the delays of starting up do not enter the figures. Once on, it stays on.
            if (now.GetMicroseconds() / 1000 - mFirstInputTime.GetMicroseconds() / 1000 >= 3000)
                mDelayMeasuring = true;
        }
    }
    if (dynamic_cast<KTAVCompressedData*>(buffer.get()) == nullptr) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    // Counted as the compressed picture comes in, before it is decoded; the output side uses the
    // count as its gate.
    if (buffer->IsKeyFrame())
        ++mDecodedKeyFrames;
    return KTAVResult::OkNoDataChanged;
}

KTAVResult KTAVVideoDecoder::WriteBufferToOutputPin(int index, KTAVMediaBufferPtr buffer)
{
    if (!buffer) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    // A picture that comes after Deinit (a late decoder callback) is dropped
    // untouched: the pins it would need are gone.
    if (!IsInitialized())
        return KTAVResult::OkNoDataChanged;
    const KTAVTimestamp now = KTAVTimestamp::Now();
    KTAVTimestamp firstInput = KTAVTimestamp::Invalid();
    {
        std::lock_guard<std::mutex> lock(mArrivalMutex);
        firstInput = mFirstInputTime;
        if (mDelayMeasuring) {
            // Finds a match only if the decoder hands the time stamp back within the same
            // millisecond; otherwise the picture gives no delay sample.
            auto arrival = mArrivals.find(buffer->GetTimestamp().GetMicroseconds() / 1000);
            if (arrival != mArrivals.end()) {
                // Both times are cut to milliseconds first: arrival at 5000900 us and output at
                // 5030100 us give 5030 - 5000 = 30.
                const int64_t delay = now.GetMicroseconds() / 1000 - arrival->second / 1000;
                mArrivals.erase(arrival);
                if (delay > mMaxDelay.load())
                    mMaxDelay.store(delay);
                mDelaySum += delay;
                ++mDelayCount;
                // Whole-number mean over all samples so far: delays of 30 and 35 give 32.
                mAverageDelay.store(mDelaySum / mDelayCount);
            }
        }
    }
    // Decrements only while above 0, also against a concurrent setter.
    int64_t ignore = mFramesToIgnore.load();
    while (ignore > 0 && !mFramesToIgnore.compare_exchange_weak(ignore, ignore - 1)) {
    }
    // After a successful exchange ignore still holds the old value. With 2 to ignore, two pictures
    // see 2 and 1 and are dropped, and the third sees 0 and goes on.
    if (ignore > 0)
        return KTAVResult::OkNoDataChanged;
    // Ignored pictures are not counted, but those held back for want of a key frame are.
    const int64_t decoded = ++mDecodedFrames;
    if (mDecodedKeyFrames.load() <= 0)
        return KTAVResult::OkNoDataChanged;
    if ((now - firstInput).GetMicroseconds() > 4000) {
        mRateMonitor->Update(GetInputPin(0));
        // Lagging switches skipping on and nothing here switches it off again; that takes
        // SetSkipFrames(false).
        if (mRateMonitor->IsLagging())
            mSkipFrames.store(true);
    }
    // Goes by the running count: pictures 1, 3 and 5 go out, 2, 4 and 6 are dropped.
    if (mSkipFrames.load() && decoded % 2 == 0)
        return KTAVResult::Ok;
    // Named with its class so that the call does not come back to this override.
    return KTAVUnit::WriteBufferToOutputPin(index, buffer);
}
