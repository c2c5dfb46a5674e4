/*
 * Runs the samples of each float audio buffer through a chain that deals them out to eight
 * collectors, then empties the collectors, so no sound outlives the call. The constructor builds
 * the chain from its far end: the collectors, the interleaved filter over them, then the funnel
 * that reads the floats. Init makes the pins and leaves the sink Paused, and buffers are refused
 * until it is Running.
 */
#include "engine/sinks/KTAVSinkAudioSQLiteWriter.h"

#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVAudioFormat.h"
#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/sound/CInterleavedFilter.h"

#include <cstring>
#include <vector>

namespace {

constexpr int kFloatSampleID = 6;

} // namespace

KTAVSinkAudioSQLiteWriter::KTAVSinkAudioSQLiteWriter(const KTAVSinkCreationDescriptor& descriptor)
    : KTAVSink("KTAVSinkAudioSQLiteWriter", KTAVSink::GetPropertyList(), descriptor, 2)
{
    std::array<CCountedPtr<CSampleFunnel::Filter>, kCollectorCount> filters;
    for (size_t i = 0; i < kCollectorCount; ++i) {
        mCollectors[i] = CCountedPtr<SampleAggregationFunnel>(new SampleAggregationFunnel);
        // This second counted pointer is made from the raw pointer of an object that mCollectors
        // already counts, so the count has to live in the object itself. With a count kept outside
        // it, the collector would be deleted twice.
        filters[i] = CCountedPtr<CSampleFunnel::Filter>(mCollectors[i].get());
    }
    CCountedPtr<CSampleFunnel::Filter> interleaved(new CInterleavedFilter(kCollectorCount, filters.data()));
    mSampleFilter = CSampleFunnel::CreateSampleFilter(CSampleType(kFloatSampleID), interleaved);
}

KTAVSinkAudioSQLiteWriter::~KTAVSinkAudioSQLiteWriter()
{
    // The filter goes first: it holds the interleaved filter, which holds
    // the collectors.
    mSampleFilter.reset();
    for (auto& collector : mCollectors)
        collector = CCountedPtr<SampleAggregationFunnel>();
}

KTAVResult KTAVSinkAudioSQLiteWriter::Init()
{
    const KTAVResult result = CreateInputPins(KTAVPinQueueModePassthrough);
    if (result.Succeeded())
        StoreUnitState(KTAVUnitStatePaused);
    return result;
}

void KTAVSinkAudioSQLiteWriter::Deinit()
{
    // The state changes first, so a buffer that arrives while the base class tears down fails the
    // Running check.
    StoreUnitState(KTAVUnitStateUninitialized);
    KTAVSink::Deinit();
}

KTAVResult KTAVSinkAudioSQLiteWriter::InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin>, int,
                                                               KTAVMediaBufferPtr buffer)
{
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    if (GetUnitState() != KTAVUnitStateRunning)
        return KTAVResult::ErrInvalidState;
    if (!mSampleFilter) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    if (!buffer || buffer->GetMediaType() != KTAVMediaTypeAudio)
        return KTAVResult::Ok;
    auto audio = std::dynamic_pointer_cast<KTAVAudioBuffer>(buffer);
    if (!audio) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    // The chain reads 32-bit floats for eight channels; anything else would
    // be misread or read past the storage.
    const std::shared_ptr<KTAVAudioFormat> format = audio->GetAudioFormat();
    if (!format || format->GetSampleType() != KTAVAudioSampleTypeFloat ||
        format->GetChannelCount() > kCollectorCount)
        return KTAVResult::ErrInvalidFormat;

    std::shared_ptr<KTAVBufferRAM> storage;
    KTAVMediaBufferReadLock readLock(buffer, &storage);
    // A buffer that cannot be locked or has no RAM storage is skipped with Ok. The lock lasts
    // until the method returns, so data stays valid for the copy.
    if (!readLock.IsLocked() || !storage)
        return KTAVResult::Ok;
    const uint8_t* data = storage->GetData();
    if (!data) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    const int64_t count = audio->GetSampleCount();
    // Dividing the byte size avoids the overflow that multiplying count could cause: 4096 bytes
    // hold 1024 floats, so a count of 1025 is refused. The INT32_MAX limit is there because
    // Convert is given the count as an int.
    if (count < 0 || count > storage->GetSize() / static_cast<int64_t>(sizeof(float)) || count > INT32_MAX)
        return KTAVResult::ErrInvalidFormat;

    // The filter writes every sample back; it works on a copy, since the
    // buffer is only read-locked and other sinks may read it meanwhile.
    std::vector<float> samples(static_cast<size_t>(count));
    // An empty vector may return a null data pointer, which memcpy must not get even for zero
    // bytes.
    if (count > 0)
        std::memcpy(samples.data(), data, samples.size() * sizeof(float));
    mSampleFilter->Convert(samples.data(), samples.data(), static_cast<int>(count));
    // Without this the collectors would carry one buffer's samples over into the next.
    for (auto& collector : mCollectors)
        collector->Clear();
    return KTAVResult::Ok;
}
