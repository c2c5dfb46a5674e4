/*
 * Delays audio by letting the threaded input queue hold buffers back and shifting their time
 * stamps as they leave. The setter stores the delay, sizes the queue from the last seen format and
 * hands the delay to the pin; delivery reads the stored delay and keeps that format current. The
 * delay is atomic and the format has its own mutex, so neither side waits for the other's queue
 * work. Init sets the delay back to 0, so a delay has to be set after it.
 */
#include "engine/processing/KTAVFilterDelay.h"

#include "engine/buffers/KTAVAudioFormat.h"
#include "engine/buffers/KTAVMediaBuffer.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"
#include "engine/queues/KTAVQueueInterface.h"
#include "engine/units/KTAVCheckInputBuffer.h"
#include "engine/units/KTAVDeinitAtDestruction.h"
#include "engine/units/KTAVUnitInputPin.h"
#include "portable-core/base/KTAVAssertionFailed.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int64_t kInitialQueueMs = 2000;
constexpr int64_t kBufferMs = 40;

} // namespace

KTAVFilterDelay::KTAVFilterDelay(const KTAVFilterCreationDescriptor& descriptor)
    : KTAVFilter("KTAVFilterDelay", KTAVFilterDelay::GetPropertyList(), descriptor, 1, 1),
      mStreamFormat(std::make_shared<KTAVAudioFormat>(48000, 2, KTAVAudioSampleTypeFloat, 0))
{
}

KTAVFilterDelay::~KTAVFilterDelay()
{
    KTAVDeinitAtDestruction(*this, [this] { KTAVFilterDelay::Deinit(); });
}

const KVCMap* KTAVFilterDelay::GetPropertyList()
{
    static const KVCMap* map = KVCMapBuilder<KTAVFilterDelay>(KTAVFilter::GetPropertyList())
                                   .Int(kKTAVPropSourceAudioDelayMs, KVCPropertyAccessReadWrite,
                                        &KTAVFilterDelay::SetAudioDelayMsec, &KTAVFilterDelay::GetAudioDelayMsec)
                                   .Build();
    return map;
}

KTAVResult KTAVFilterDelay::Init()
{
    mDelayMsec.store(0);
    return InitFilter(KTAVPinQueueModeThreaded, KTAVPinQueueModePassthrough);
}

KTAVResult KTAVFilterDelay::InitFilter(KTAVPinQueueMode inputMode, KTAVPinQueueMode outputMode)
{
    KTAVResult result = KTAVFilter::InitFilter(inputMode, outputMode);
    if (result.Succeeded())
        result = ConfigureInputQueue(kInitialQueueMs);
    if (result.Succeeded())
        StoreUnitState(KTAVUnitStatePaused);
    else
        Deinit();
    return result;
}

void KTAVFilterDelay::Deinit()
{
    StoreUnitState(KTAVUnitStateUninitialized);
    KTAVFilter::Deinit();
}

KTAVResult KTAVFilterDelay::ConfigureInputQueue(int64_t milliseconds)
{
    const auto pin = GetInputPin(0);
    std::shared_ptr<KTAVAudioFormat> format;
    {
        // The lock covers only taking a reference to the format; the queue is resized without it,
        // so a delivery is not held up. A format that is not audio casts to null here.
        std::lock_guard<std::mutex> lock(mFormatMutex);
        format = std::dynamic_pointer_cast<KTAVAudioFormat>(mStreamFormat);
    }
    if (!pin || !format)
        return KTAVResult::ErrNullPointer;
    // Durations go in as milliseconds times 1000. At 48 kHz stereo float, 2000 ms is 768000 bytes
    // and 40 ms is 15360, which gives 50 buffers; 100 ms is 38400 bytes and rounds down to 2.
    const int64_t bytes = format->GetByteCountForDuration(milliseconds * 1000);
    const int64_t bytesPerBuffer = format->GetByteCountForDuration(kBufferMs * 1000);
    // Buffers of 40 ms that make up the delay: 0 below 40 ms, negative for a
    // negative delay; the queue holds at least one buffer whatever it is told.
    const int64_t count = bytesPerBuffer > 0 ? bytes / bytesPerBuffer : 0;
    if (const auto queue = pin->GetQueue())
        queue->SetMaxBufferCount(static_cast<int32_t>(count));
    else
        KTAVAssertionFailed();
    return KTAVResult::Ok;
}

void KTAVFilterDelay::SetAudioDelayMsec(int64_t milliseconds)
{
    // Stored before the pin is looked up, so the time stamps follow the new delay even when there
    // is no queue to set.
    mDelayMsec.store(milliseconds);
    const auto pin = GetInputPin(0);
    if (!pin)
        return;
    // The queue gets its new size before the pin gets the delay, and a failed sizing leaves the
    // pin's delay alone. Only the value for the pin is clamped to int: 3000000000 is passed as
    // 2147483647, while the getter still returns it whole.
    if (ConfigureInputQueue(milliseconds).Succeeded())
        pin->SetThreadedQueueDelay(static_cast<int>(
            std::clamp<int64_t>(milliseconds, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
}

int64_t KTAVFilterDelay::GetAudioDelayMsec() const
{
    return mDelayMsec.load();
}

KTAVResult KTAVFilterDelay::InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin>, int, KTAVMediaBufferPtr buffer)
{
    if (const KTAVResult ready = KTAVCheckInputBuffer(*this, buffer); !ready.Succeeded())
        return ready;
    if (const auto format = buffer->GetMediaFormat()) {
        std::lock_guard<std::mutex> lock(mFormatMutex);
        // The format is copied only when it differs from the stored one, and a failed copy keeps
        // the old one. The queue is not resized here; the next ConfigureInputQueue works with the
        // new format.
        if (!mStreamFormat || !mStreamFormat->IsEqual(format)) {
            std::shared_ptr<KTAVMediaFormat> copy;
            if (buffer->CopyMediaFormat(&copy).Succeeded() && copy)
                mStreamFormat = copy;
        }
    }
    buffer->SetTimestamp(buffer->GetTimestamp() + KTAVDuration(mDelayMsec.load() * 1000));
    return WriteBufferToOutputPin(0, buffer);
}
