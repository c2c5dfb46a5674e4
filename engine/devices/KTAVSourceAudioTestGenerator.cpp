#include "engine/devices/KTAVSourceAudioTestGenerator.h"

#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVConstantsAudioFormats.h"
#include "engine/buffers/KTAVMediaBufferWriteLock.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <cmath>
#include <limits>

namespace {

const char* const kProducerName = "KTAVSourceAudioTestGenerator";
constexpr double kPi = 3.14159265358979323846;
constexpr double kBeepAmplitude = 0.8;
// The tone's amplitude is the single-precision 0.2.
constexpr double kToneAmplitude = static_cast<double>(0.2f);
constexpr int32_t kLastBeepCounter = 3;

// Signed 32-bit arithmetic that wraps, as the tone's counter and pitch do.
int32_t Wrap32(int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

} // namespace

KTAVSourceAudioTestGenerator::KTAVSourceAudioTestGenerator(KTAVSourceCreationDescriptor descriptor)
    : KTAVSource("KTAVSourceAudioTestGenerator", KTAVSourceAudioTestGenerator::GetPropertyList(), descriptor, 1)
{
}

KTAVSourceAudioTestGenerator::~KTAVSourceAudioTestGenerator()
{
    if (GetUnitState() != KTAVUnitStateUninitialized) {
        KTAVAssertionFailed();
        KTAVSourceAudioTestGenerator::Deinit();
    }
}

const KVCMap* KTAVSourceAudioTestGenerator::GetPropertyList()
{
    static const KVCMap* map =
        KVCMapBuilder<KTAVSourceAudioTestGenerator>(KTAVSource::GetPropertyList())
            .Int(kKTAVPropTestSignalFrequencyHz, KVCPropertyAccessReadWrite,
                 &KTAVSourceAudioTestGenerator::SetTestSignalFrequencyHz,
                 &KTAVSourceAudioTestGenerator::GetTestSignalFrequencyHz)
            .Bool(kKTAVPropTestRingbufferForAudio, KVCPropertyAccessReadWrite,
                  &KTAVSourceAudioTestGenerator::SetTestUseRingbuffer,
                  &KTAVSourceAudioTestGenerator::GetTestUseRingbuffer)
            .Build();
    return map;
}

std::atomic<int32_t>& KTAVSourceAudioTestGenerator::SampleCounter()
{
    static std::atomic<int32_t> counter{0};
    return counter;
}

void KTAVSourceAudioTestGenerator::SetTestSignalFrequencyHz(int64_t frequency)
{
    mFrequency = frequency;
}

int64_t KTAVSourceAudioTestGenerator::GetTestSignalFrequencyHz() const
{
    return mFrequency.load();
}

void KTAVSourceAudioTestGenerator::SetTestUseRingbuffer(bool use)
{
    mUseRingbuffer = use;
}

bool KTAVSourceAudioTestGenerator::GetTestUseRingbuffer() const
{
    return mUseRingbuffer.load();
}

void KTAVSourceAudioTestGenerator::SetMuteAudio(bool mute)
{
    KTAVSource::SetMuteAudio(mute);
}

void KTAVSourceAudioTestGenerator::SetAudioBufferSizeMsec(int64_t /*milliseconds*/)
{
    KTAVAssertionFailed();
}

std::shared_ptr<KTAVAudioBuffer> KTAVSourceAudioTestGenerator::GetLastBlock() const
{
    CNoxThreadMutexLocker locker(mGeneratorMutex);
    return mLastBlock;
}

// Life cycle.

KTAVResult KTAVSourceAudioTestGenerator::CreateOutputPins(KTAVPinQueueMode mode)
{
    KTAVResult result = KTAVSource::CreateOutputPins(mode);
    mLastTimestamp = -1;
    if (result.Succeeded())
        StoreUnitState(KTAVUnitStatePaused);
    else
        Deinit();
    if (result.Succeeded())
        result = CreateAudioLevelmeter();
    return result;
}

void KTAVSourceAudioTestGenerator::Deinit()
{
    StoreUnitState(KTAVUnitStateUninitialized);
    KTAVSource::Deinit();
}

// Pulls.

KTAVResult KTAVSourceAudioTestGenerator::RequestVideoFrame(const KTAVTimestamp& /*time*/, int /*pinIndex*/)
{
    return KTAVResult::ErrNoData;
}

KTAVResult KTAVSourceAudioTestGenerator::PullVideoFrame(const KTAVTimestamp& /*time*/,
                                                        std::shared_ptr<KTAVVideoBuffer>* /*buffer*/,
                                                        int /*pinIndex*/)
{
    return KTAVResult::ErrNoData;
}

KTAVResult KTAVSourceAudioTestGenerator::RequestAudioFrame(const KTAVTimestamp& time, const KTAVDuration& duration,
                                                           int /*pinIndex*/)
{
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    if (GetUnitState() != KTAVUnitStateRunning)
        return KTAVResult::ErrInvalidState;
    KTAVResult result(KTAVResult::ErrNoData);
    if (GetMuteAudio())
        return result;
    CNoxThreadMutexLocker locker(mGeneratorMutex);
    result = GenerateTestSignal(time, duration, &mLastBlock);
    if (KTAVUnitPtr meter = GetAuxiliaryUnit(KTAVSourceAuxiliarySlot::AudioLevelmeter)) {
        if (mLastBlock)
            meter->WriteBuffer(mLastBlock);
    }
    if (result.Succeeded() && mUseRingbuffer.load())
        result = WriteBufferToOutputPin(0, mLastBlock);
    return result;
}

KTAVResult KTAVSourceAudioTestGenerator::PullAudioBuffer(const KTAVTimestamp& time,
                                                         std::shared_ptr<KTAVAudioBuffer>* buffer,
                                                         const KTAVDuration& duration, int pinIndex)
{
    if (buffer == nullptr) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    if (GetUnitState() != KTAVUnitStateRunning)
        return KTAVResult::ErrInvalidState;
    KTAVResult result(KTAVResult::ErrNoData);
    if (GetMuteAudio())
        return result;
    if (mUseRingbuffer.load())
        return KTAVSource::PullAudioBuffer(time, buffer, duration, pinIndex);
    CNoxThreadMutexLocker locker(mGeneratorMutex);
    if (mLastBlock)
        result = mLastBlock->ConvertToFloat(buffer);
    return result;
}

KTAVResult KTAVSourceAudioTestGenerator::PullAudioFrame(const KTAVTimestamp& /*time*/,
                                                        std::shared_ptr<KTAVAudioBuffer>* /*buffer*/,
                                                        int64_t /*frameCount*/, int /*pinIndex*/)
{
    return KTAVResult::ErrNotImplemented;
}

// The tone.

KTAVResult KTAVSourceAudioTestGenerator::GenerateTestSignal(KTAVTimestamp time, KTAVDuration duration,
                                                            std::shared_ptr<KTAVAudioBuffer>* block)
{
    if (block == nullptr) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    const int64_t durationUs = duration.GetMicroseconds();
    KTAVSource::SetAudioBufferSizeMsec(durationUs / 1000);

    const int64_t lastTimestamp = mLastTimestamp.load();
    bool beep = false;
    const auto wholeSeconds = [](int64_t us) { return Wrap32(us / 1000000); };
    if (lastTimestamp >= 0 && wholeSeconds(time.GetMicroseconds()) > wholeSeconds(lastTimestamp)) {
        int32_t counter = mBeepCounter.load() + 1;
        if (counter > kLastBeepCounter)
            counter = 0;
        mBeepCounter = counter;
        beep = true;
    }

    const KTAVAudioFormat format = KTAVDefaultAudioFormatFloat;
    const int64_t rate = format.GetSampleRate();
    const int64_t channels = format.GetChannelCount();
    if ((rate * durationUs) % 1000000 != 0)
        KTAVAssertionFailed();
    const int64_t frames = rate * durationUs / 1000000;
    const int64_t bits = format.GetSampleType() == KTAVAudioSampleTypeFloat   ? 32
                         : format.GetSampleType() == KTAVAudioSampleTypeInt16 ? 16
                                                                               : 0;
    if (bits == 0)
        KTAVAssertionFailed();
    const int64_t bytes = ((channels * bits) / 8) * frames;
    // A byte count past 32 bits would wrap, and the frames would be written
    // past the end of a shorter block: no block is made for it.
    std::shared_ptr<KTAVAudioBuffer> made =
        bytes <= std::numeric_limits<int32_t>::max()
            ? KTAVAudioBuffer::GetAudioBuffer(kProducerName, bytes, format, nullptr, 0)
            : nullptr;
    if (!made) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    mLastTimestamp = time.GetMicroseconds();

    std::shared_ptr<KTAVBufferRAM> storage;
    KTAVResult result(KTAVResult::Ok);
    {
        KTAVMediaBufferWriteLock lock(made, &storage, &result);
        if (!result.Succeeded() || !storage || storage->GetData() == nullptr)
            return result.Succeeded() ? KTAVResult(KTAVResult::ErrNullPointer) : result;

        const double amplitude = beep ? kBeepAmplitude : kToneAmplitude;
        const int64_t frequency = mFrequency.load();
        const int32_t F = Wrap32(frequency);
        const int64_t H = frequency / 2;
        const auto rate32 = static_cast<float>(rate);
        // Beeps raise the pitch by 1.5, 2.0, 2.5 or 1.0 for counters 1, 2, 3, 0.
        const int32_t beepFactor10 = beep ? mBeepCounter.load() * 5 + 10 : 10;
        // This block's frames, reserved at once (the atomic add wraps as the
        // counter does), so that sources making blocks at the same time
        // never share or lose frames.
        int32_t t = SampleCounter().fetch_add(static_cast<int32_t>(frames));
        auto* samples = reinterpret_cast<float*>(storage->GetData());
        for (int64_t i = 0; i < frames; ++i) {
            for (int64_t c = 0; c < channels; ++c) {
                int32_t f = Wrap32(F - c * H);
                if (beep)
                    f = Wrap32(int64_t{f} * beepFactor10) / 10;
                const float p = static_cast<float>(f) * static_cast<float>(t) / rate32;
                samples[i * channels + c] =
                    static_cast<float>(std::sin(static_cast<double>(p) * kPi - kPi / 2) * amplitude);
            }
            t = Wrap32(int64_t{t} + 1);
        }
        storage->SetSize(bytes);
    }
    made->SetTimestamp(time);
    made->SetDuration(duration);
    *block = made;
    return result;
}
