/*
 * Converts audio on demand: a pull reads the requested frames through a chain of sockets that
 * changes sample type and rate, maps the channels with a matrix and stamps the block with the time
 * found in the stream. A new input format is only parked by OnMediaFormatChanged; the next request
 * or pull applies it by working out flags, matrix and chain. mMutex guards formats, matrix and
 * chain and must be recursive, because methods that hold it call others that take it again.
 * mPendingMutex guards the parked format alone and is the inner lock of the two. Init has to come
 * first, and pulls deliver only while the unit is running.
 */
#include "engine/processing/KTAVAudioConverter.h"

#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/KTAVMediaBufferWriteLock.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"
#include "engine/processing/KTAVAudioSocket.h"
#include "engine/queues/KTAVQueueInterface.h"
#include "engine/units/KTAVUnitInputPin.h"
#include "engine/units/KTAVUnitOutputPin.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/sockets/CBitstreamTagPTS.h"
#include "portable-core/sockets/adapters/CSoundAdapterFactory.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sockets/core/CSoundForwardPullSocket.h"
#include "portable-core/sound/resampling/CSampleRateConverter.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <algorithm>
#include <cstring>

namespace {

// Filters of ((int)(0.2 x 240) + 7) & ~7 = 48 taps; a 4 MiB input cache.
constexpr CResamplingQuality kResamplingQuality{0.2, 4194304, 1, false};
// Every failure of the chain's read raises, so none passes unnoticed.
constexpr int32_t kReadFlags = 0xF;

// Both formats start from this one. It passes IsValid, so mHasInputFormat alone tells whether a
// real input format has been applied.
KTAVAudioFormat DefaultFormat()
{
    return KTAVAudioFormat(48000, 2, KTAVAudioSampleTypeFloat, 0, false);
}

// Rules out zero rates and channel counts, which later serve as divisors. A type that passes here
// can still be one the sockets cannot take, which IsKnownSampleType tests.
bool IsValid(const KTAVAudioFormat& format)
{
    return format.GetSampleRate() != 0 && format.GetChannelCount() != 0 && format.GetSampleType() >= 1;
}

bool IsKnownSampleType(KTAVAudioSampleType type)
{
    return type == KTAVAudioSampleTypeInt16 || type == KTAVAudioSampleTypeFloat;
}

} // namespace

// Requests and pulls have a throttle each, so the messages of one path do not use up the allowance
// of the other.
KTAVAudioConverter::KTAVAudioConverter(const KTAVFilterCreationDescriptor& descriptor)
    : KTAVFilter("KTAVAudioConverter", KTAVAudioConverter::GetPropertyList(), descriptor, 1, 1)
    , mInputFormat(DefaultFormat())
    , mOutputConfig(DefaultFormat())
    , mNotInitializedThrottle{KTAVLogThrottle(KTAVDuration::OneMinute(), 1),
                              KTAVLogThrottle(KTAVDuration::OneMinute(), 1)}
    , mEmptyTimestampThrottle(KTAVDuration::TenSeconds(), 1)
{
}

KTAVAudioConverter::~KTAVAudioConverter()
{
    if (IsInitialized()) {
        // An exception that left the destructor would end the process. The qualified call names
        // this class's Deinit, since overrides of derived classes are no longer reachable here.
        try {
            KTAVAudioConverter::Deinit();
        } catch (...) {
        }
    }
    CNoxThreadMutexLocker lock(mMutex);
    mHeadSocket = nullptr;
    mAudioSocket = nullptr;
}

const KVCMap* KTAVAudioConverter::GetPropertyList()
{
    // Built once on top of the base filter's list and shared by all converters.
    static const KVCMap* map =
        KVCMapBuilder<KTAVAudioConverter>(KTAVFilter::GetPropertyList())
            .Json(kKTAVPropAudioFormatConfiguration, KVCPropertyAccessReadWrite,
                  &KTAVAudioConverter::SetAudioConverterConfig, &KTAVAudioConverter::GetAudioConverterConfig)
            .Bool(kKTAVPropAudioConverterMonoMix, KVCPropertyAccessReadWrite, &KTAVAudioConverter::SetMonoMix,
                  &KTAVAudioConverter::GetMonoMix)
            .Build();
    return map;
}

// The caller holds mMutex. The output configuration falls back to the default too, so one set
// before Init is lost, while the mono mix setting stays as it was.
void KTAVAudioConverter::ResetLocked()
{
    mHasInputFormat = false;
    mInputFormat = DefaultFormat();
    mOutputConfig = KTAVAudioFormatConfiguration(DefaultFormat());
    mHeadSocket = nullptr;
    mAudioSocket = nullptr;
    mConversionFlags = 0;
    std::lock_guard<std::mutex> pending(mPendingMutex);
    mPendingFormat.reset();
}

KTAVResult KTAVAudioConverter::Init()
{
    {
        CNoxThreadMutexLocker lock(mMutex);
        ResetLocked();
    }
    KTAVResult result = KTAVFilter::InitFilter(KTAVPinQueueModePullRingBuffer, KTAVPinQueueModeNone);
    if (result.Succeeded()) {
        const auto pin = GetInputPin(0);
        const auto queue = pin ? pin->GetQueue() : nullptr;
        // The queue is given a pointer to the delegate base inside this object that shares
        // ownership with self; the cast selects the base through which the delegate is reached.
        const auto self = std::dynamic_pointer_cast<KTAVAudioConverter>(GetSelf());
        if (!queue || !self)
            result = KTAVResult::ErrNullPointer;
        else
            queue->SetDelegate(std::shared_ptr<KTAVMediaBufferDelegate>(
                self, static_cast<KTAVMediaFormatChangeDelegate*>(self.get())));
    }
    // A successful Init leaves the unit paused, and pulls answer ErrInvalidState until it runs. A
    // failed one goes through Deinit, so no half-built state remains marked as usable.
    if (result.Succeeded())
        StoreUnitState(KTAVUnitStatePaused);
    else
        Deinit();
    return result;
}

void KTAVAudioConverter::Deinit()
{
    // The state changes first, so new pulls are turned away. A pull already under way finishes
    // before the reset gets mMutex; one still waiting for it then finds no input format and
    // returns ErrNotInitialized.
    StoreUnitState(KTAVUnitStateUninitialized);
    {
        CNoxThreadMutexLocker lock(mMutex);
        ResetLocked();
    }
    KTAVFilter::Deinit();
}

KTAVResult KTAVAudioConverter::RequestVideoFrame(const KTAVTimestamp&, int)
{
    return KTAVResult::ErrNoData;
}

KTAVResult KTAVAudioConverter::PullVideoFrame(const KTAVTimestamp&, std::shared_ptr<KTAVVideoBuffer>*, int)
{
    return KTAVResult::ErrNoData;
}

std::string KTAVAudioConverter::GetDelegateName()
{
    return GetFriendlyName();
}

KTAVResult KTAVAudioConverter::OnMediaFormatChanged(const KTAVMediaBufferPtr& buffer)
{
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    // A null buffer, a buffer that is not audio and an audio buffer without a format all end up as
    // ErrNullPointer.
    const auto audio = std::dynamic_pointer_cast<KTAVAudioBuffer>(buffer);
    const auto format = audio ? audio->GetAudioFormat() : nullptr;
    if (!format)
        return KTAVResult::ErrNullPointer;
    if (!IsValid(*format))
        return KTAVResult::ErrUnknown;
    if (!IsKnownSampleType(format->GetSampleType()))
        return KTAVResult::ErrInvalidFormat;
    // The queue holds its lock here while a pull holds mMutex and waits for
    // the queue: the chain is rebuilt by the next pull, not here.
    std::lock_guard<std::mutex> pending(mPendingMutex);
    // A newer format replaces one that has not been applied yet, so of two changes between pulls
    // only the last is configured.
    mPendingFormat = std::make_shared<KTAVAudioFormat>(*format);
    return KTAVResult::Ok;
}

void KTAVAudioConverter::ApplyPendingFormat()
{
    std::shared_ptr<KTAVAudioFormat> format;
    {
        std::lock_guard<std::mutex> pending(mPendingMutex);
        // The swap takes the format out and leaves null behind, so each change is applied once.
        // mPendingMutex is free again before the slow rebuild, and the queue's callback does not
        // wait for it.
        format.swap(mPendingFormat);
    }
    if (!format)
        return;
    // A format that cannot be configured is dropped, not retried: the previous input format and
    // socket chain stay in use.
    if (ConfigureConversion(*format).Succeeded()) {
        mInputFormat = *format;
        mHasInputFormat = true;
    }
}

// Compares input and output and notes each difference as a flag. Mono Int16 at 44100 Hz into
// stereo float at 48000 Hz sets all three: sample type, channels and rate.
KTAVResult KTAVAudioConverter::ConfigureConversion(const KTAVAudioFormat& input)
{
    CNoxThreadMutexLocker lock(mMutex);
    if (!IsValid(mOutputConfig) || !IsValid(input))
        return KTAVResult::ErrUnknown;
    // A sample type the sockets have no format for would give frames of 0 bytes.
    if (!IsKnownSampleType(input.GetSampleType()))
        return KTAVResult::ErrInvalidFormat;
    uint32_t flags = 0;
    if (input.GetSampleType() != mOutputConfig.GetSampleType())
        flags |= kConvertSampleType;
    KTAVResult result = KTAVResult::Ok;
    // Mono mix needs the matrix even when both sides have the same number of channels.
    if (input.GetChannelCount() != mOutputConfig.GetChannelCount() || mMonoMix.load()) {
        flags |= kMapChannels;
        result = BuildChannelMatrix(input);
    }
    if (!result.Succeeded())
        return result;
    if (input.GetSampleRate() != mOutputConfig.GetSampleRate())
        flags |= kConvertRate;
    result = BuildSocketChain(input, flags);
    // Stored only once the chain stands, so the flags go on describing the chain in use when a
    // build fails.
    if (result.Succeeded())
        mConversionFlags = flags;
    return result;
}

KTAVResult KTAVAudioConverter::BuildChannelMatrix(const KTAVAudioFormat& input)
{
    CNoxThreadMutexLocker lock(mMutex);
    if (!IsValid(mOutputConfig) || !IsValid(input))
        return KTAVResult::ErrUnknown;
    // The row is the input channel and the column the output channel. A 0 leaves the pair
    // unconnected, so returning with the cleared matrix, as for an output of 1 channel or an input
    // of 6, means silence.
    std::memset(mChannelMatrix, 0, sizeof(mChannelMatrix));
    const uint32_t in = input.GetChannelCount();
    const uint32_t out = mOutputConfig.GetChannelCount();
    // Only mono and stereo inputs reach outputs of 2, 4, 6 or 8 channels; all
    // other outputs, and every output channel above 1, stay silent.
    if (out > kMaxChannels || out % 2 != 0)
        return KTAVResult::Ok;
    if (in == 1) {
        mChannelMatrix[0][0] = 1;
        mChannelMatrix[0][1] = 1;
    } else if (in == 2 && mMonoMix.load()) {
        // Both inputs feed both outputs at full gain, so they are summed, not averaged: 0.3 and
        // 0.4 give 0.7 on each side.
        mChannelMatrix[0][0] = mChannelMatrix[1][0] = 1;
        mChannelMatrix[0][1] = mChannelMatrix[1][1] = 1;
    } else if (in == 2) {
        mChannelMatrix[0][0] = 1;
        mChannelMatrix[1][1] = 1;
    }
    return KTAVResult::Ok;
}

KTAVResult KTAVAudioConverter::BuildSocketChain(const KTAVAudioFormat& input, uint32_t /*flags*/)
{
    CNoxThreadMutexLocker lock(mMutex);
    if (!IsValid(mOutputConfig) || !IsValid(input))
        return KTAVResult::ErrUnknown;
    CSoundAdapterFactory::Install();
    const int channels = static_cast<int>(input.GetChannelCount());
    const CSoundTraits inputTraits(KTAVSampleTypeToSampleFormatID(input.GetSampleType()), channels,
                                   static_cast<int>(input.GetSampleRate()));
    // Channels are mapped after the sockets, so the chain keeps the input's.
    const CSoundTraits outputTraits(KTAVSampleTypeToSampleFormatID(mOutputConfig.GetSampleType()), channels,
                                    static_cast<int>(mOutputConfig.GetSampleRate()));
    // The converter owns the socket, so the socket gets only a weak reference back; a strong one
    // would form a cycle and keep both alive.
    CCountedPtr<KTAVAudioSocket> socket(new KTAVAudioSocket(inputTraits, std::weak_ptr<KTAVUnit>(GetSelf())));
    CCountedPtr<CSoundPullSocket> head;
    try {
        // The last argument is 10 ms of input in frames: 441 at 44100 Hz. A throw and a null
        // result are treated alike below.
        head = socket->CreateFormatAdapter(outputTraits, kResamplingQuality, Int64(input.GetSampleRate() / 100));
    } catch (...) {
        head = nullptr;
    }
    if (!head)
        return KTAVResult::ErrNullPointer;
    // Replaced only when the new chain is complete, so a failed build leaves the old one readable.
    mHeadSocket = head;
    mAudioSocket = socket;
    return KTAVResult::Ok;
}

KTAVResult KTAVAudioConverter::RequestAudioFrame(const KTAVTimestamp& time, const KTAVDuration& duration, int)
{
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    if (GetUnitState() != KTAVUnitStateRunning)
        return KTAVResult::ErrInvalidState;
    {
        // The scope gives mMutex back before the pin's queue is touched below.
        CNoxThreadMutexLocker lock(mMutex);
        ApplyPendingFormat();
        if (!mHasInputFormat) {
            mNotInitializedThrottle[0].Print(__func__, "AudioConverter not yet initialized <%s>",
                                              GetOwnerName().c_str());
            return KTAVResult::ErrNotInitialized;
        }
    }
    const auto pin = GetInputPin(0);
    if (!pin)
        return KTAVResult::ErrNullPointer;
    // Keeps one duration of audio before the requested time: for 1000 ms and a duration of 20 ms,
    // buffers before 980 ms go.
    return pin->DropBuffersBefore(time - duration);
}

KTAVResult KTAVAudioConverter::PullAudioBuffer(const KTAVTimestamp& time, std::shared_ptr<KTAVAudioBuffer>* buffer,
                                               const KTAVDuration& duration, int pinIndex)
{
    if (GetUnitState() != KTAVUnitStateRunning)
        return KTAVResult::ErrInvalidState;
    CNoxThreadMutexLocker lock(mMutex);
    if (!IsValid(mOutputConfig))
        return KTAVResult::ErrUnknown;
    if (!IsValid(mInputFormat))
        return KTAVResult::ErrInvalidState;
    // Turns the duration into whole output frames by way of bytes: 10 ms of stereo float at 48000
    // Hz is 3840 bytes, divided by 2 * 4 gives 480 frames. IsValid above has ruled out a channel
    // count of 0.
    const int64_t bytes = mOutputConfig.GetByteCountForDuration(duration.GetMicroseconds());
    const int64_t bytesPerSample = mOutputConfig.GetSampleType() == KTAVAudioSampleTypeInt16 ? 2 : 4;
    const int64_t frames = bytes / (static_cast<int64_t>(mOutputConfig.GetChannelCount()) * bytesPerSample);
    return PullAudioFrame(time, buffer, frames, pinIndex);
}

KTAVResult KTAVAudioConverter::PullAudioFrame(const KTAVTimestamp&, std::shared_ptr<KTAVAudioBuffer>* out,
                                              int64_t frames, int)
{
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    if (GetUnitState() != KTAVUnitStateRunning)
        return KTAVResult::ErrInvalidState;
    // Output is handed straight to the puller, so a queue on the output pin is a setup error.
    if (const auto pin = GetOutputPin(0); pin && pin->GetQueueMode() != KTAVPinQueueModeNone)
        KTAVAssertionFailed();

    CNoxThreadMutexLocker lock(mMutex);
    // Has to come before the formats are read, as it may replace the input format and the chain
    // this pull uses.
    ApplyPendingFormat();
    if (!mHasInputFormat) {
        mNotInitializedThrottle[1].Print(__func__, "AudioConverter not yet initialized <%s>",
                                         GetOwnerName().c_str());
        return KTAVResult::ErrNotInitialized;
    }
    if (!IsValid(mOutputConfig) || !IsValid(mInputFormat))
        return KTAVResult::ErrUnknown;
    // The block would be handed out through a null pointer.
    if (out == nullptr)
        return KTAVResult::ErrNullPointer;

    // The chain delivers the output's rate and sample type but still the input's channels, because
    // channels are mapped after it. The block has to be sized for that mixture.
    const KTAVAudioFormat readFormat(mOutputConfig.GetSampleRate(), mInputFormat.GetChannelCount(),
                                     mOutputConfig.GetSampleType(), mOutputConfig.GetChannelMask(),
                                     mOutputConfig.IsPlanar());
    // With mono input and float output a frame is 32 >> 3 = 4 bytes, so 480 frames need 1920.
    const int64_t frameBytes = (static_cast<int64_t>(readFormat.GetChannelCount()) * readFormat.GetBitsPerSample()) >> 3;
    const int64_t bytes = frameBytes * frames;
    KTAVAudioBufferPtr block = KTAVAudioBuffer::GetAudioBuffer(GetFriendlyName(), bytes, readFormat, nullptr, 0);
    if (!block)
        return KTAVResult::ErrNullPointer;
    block->SetDuration(KTAVDuration(readFormat.GetDurationForByteCount(bytes)));

    // Filled by the read with the tags that travel beside the samples; the time stamp comes from
    // here.
    CSidebandList tags;
    KTAVResult result = KTAVResult::Ok;
    {
        std::shared_ptr<KTAVBufferRAM> storage;
        // The surrounding scope ends this lock before MixChannels takes a read lock on the same
        // block.
        KTAVMediaBufferWriteLock writeLock(block, &storage, &result);
        if (result.Succeeded() && (!storage || storage->GetData() == nullptr || storage->GetCapacity() < bytes))
            result = KTAVResult::ErrInsufficientMemory;
        if (result.Succeeded() && mHeadSocket) {
            CFramePointer destination;
            // Copies only the format part of the head socket, so the destination is described
            // exactly as the chain delivers it.
            static_cast<CDataTraits&>(destination) = *mHeadSocket;
            destination.mData = storage->GetData();
            // Stays 0 when the read throws, so the code after the handler silences the whole
            // block.
            Int64 read = 0;
            try {
                const CSocketReadRequest request(kSequential, frames, destination, kReadFlags,
                                                 kLXTimeStampUnlimited, &tags);
                read = mHeadSocket->Read(request);
            } catch (...) {
                // A socket failure must not leave the audio thread.
                result = KTAVResult::ErrUnknown;
            }
            // Frames the chain did not deliver are silence, not pool memory.
            read = std::clamp<Int64>(read, 0, frames);
            // If 300 of 480 frames of 4 bytes arrive, bytes 1200 to 1919 are cleared. A short read
            // is no error, and the block keeps its full length.
            if (read < frames)
                std::memset(storage->GetData() + read * frameBytes, 0, static_cast<size_t>((frames - read) * frameBytes));
        }
        if (result.Succeeded())
            storage->SetSize(bytes);
    }

    // The flag dates from the last configuration, while mono mix can be switched on later; testing
    // both covers that case, with the matrix SetMonoMix has rebuilt.
    if (result.Succeeded() && ((mConversionFlags & kMapChannels) != 0 || mMonoMix.load())) {
        // Same number of frames, but the output's channels: the 1920 bytes of mono above become
        // 3840 in stereo.
        const int64_t mixedBytes = ((static_cast<int64_t>(mOutputConfig.GetBitsPerSample()) *
                                     mOutputConfig.GetChannelCount()) >> 3) * frames;
        KTAVAudioBufferPtr mixed =
            KTAVAudioBuffer::GetAudioBuffer(GetFriendlyName(), mixedBytes, mOutputConfig, nullptr, 0);
        // A null buffer is not reported here; MixChannels turns it into ErrNullPointer.
        if (mixed)
            mixed->SetDuration(block->GetDuration());
        result = MixChannels(mChannelMatrix, block, mixed);
        if (result.Succeeded())
            block = mixed;
    }

    if (result.Succeeded()) {
        // The first tag belongs to the start of the block, so its time becomes the block's time.
        // The time passed in by the caller is not used.
        const CSidebandEntry first = tags.GetItem(0);
        int64_t pts = -1;
        if (IsPTSTag(first.mTag))
            pts = static_cast<CBitstreamTagPTS*>(first.mTag.get())->GetPTS();
        // A missing tag leaves -1, and 0 is refused as well. The frames have been read from the
        // chain by then, but *out stays untouched and the caller sees ErrNoData.
        if (pts < 1) {
            mEmptyTimestampThrottle.Print(__func__, "Invalid buffer from sound socket due to empty time stamp <%s>",
                                          GetOwnerName().c_str());
            result.SetCode(KTAVResult::ErrNoData);
        } else {
            block->SetTimestamp(KTAVTimestamp(pts));
            *out = block;
        }
    }
    return result;
}

KTAVResult KTAVAudioConverter::MixChannels(const ChannelMatrix& matrix, const KTAVAudioBufferPtr& source,
                                           const KTAVAudioBufferPtr& destination)
{
    if (!source || !destination)
        return KTAVResult::ErrNullPointer;
    const auto in = source->GetAudioFormat();
    const auto out = destination->GetAudioFormat();
    if (!in || !out)
        return KTAVResult::ErrNullPointer;
    // The samples are added as floats, so channel mapping and mono mix need a float output; with
    // Int16 the pull fails with this code.
    if (in->GetSampleType() != KTAVAudioSampleTypeFloat || out->GetSampleType() != KTAVAudioSampleTypeFloat)
        return KTAVResult::ErrInvalidFormat;
    const int inChannels = static_cast<int>(in->GetChannelCount());
    const int outChannels = static_cast<int>(out->GetChannelCount());
    // The matrix has kMaxChannels rows and columns, so larger counts would index outside it, and a
    // count of 0 would divide by zero below.
    if (inChannels > kMaxChannels || outChannels > kMaxChannels || inChannels < 1 || outChannels < 1)
        return KTAVResult::ErrInvalidFormat;

    KTAVResult result = KTAVResult::Ok;
    std::shared_ptr<KTAVBufferRAM> from;
    std::shared_ptr<KTAVBufferRAM> to;
    KTAVMediaBufferReadLock readLock(source, &from, &result);
    if (!result.Succeeded() || !from)
        return result.Succeeded() ? KTAVResult::ErrNullPointer : result;
    // The destination is written; its buffer is not yet shared with anyone.
    KTAVMediaBufferWriteLock writeLock(destination, &to, &result);
    if (!result.Succeeded() || !to)
        return result.Succeeded() ? KTAVResult::ErrNullPointer : result;
    const int64_t frames = from->GetSize() / (static_cast<int64_t>(sizeof(float)) * inChannels);
    // Both buffers must hold the same number of frames, or the loop would write past the end: 1920
    // bytes of mono and 3840 of stereo are both 480.
    if (destination->GetDataSize() / (static_cast<int64_t>(sizeof(float)) * outChannels) != frames)
        return KTAVResult::ErrInsufficientMemory;

    // The loop adds to the destination, so it must start at zero; outputs without a matrix entry
    // stay silent for the same reason.
    to->Clear();
    const auto* src = reinterpret_cast<const float*>(from->GetData());
    auto* dst = reinterpret_cast<float*>(to->GetData());
    for (int64_t f = 0; f < frames; ++f) {
        // Samples are interleaved: with 2 inputs and 6 outputs, frame 10 reads from index 20 and
        // writes from index 60. An entry only connects or does not, and sums are not clipped, so
        // 0.8 and 0.7 give 1.5.
        for (int i = 0; i < inChannels; ++i)
            for (int j = 0; j < outChannels; ++j)
                if (matrix[i][j] != 0)
                    dst[f * outChannels + j] += src[f * inChannels + i];
    }
    to->SetSize(frames * outChannels * static_cast<int64_t>(sizeof(float)));
    return KTAVResult::Ok;
}

void KTAVAudioConverter::SetAudioConverterConfig(const std::string& text)
{
    // Parsed in place: a text without a usable rate, channel count or sample
    // type leaves an invalid configuration, and the pulls fail with
    // ErrUnknown. Under the mutex, since the pulls read it on the audio thread.
    CNoxThreadMutexLocker lock(mMutex);
    if (!mOutputConfig.FromJSON(text).Succeeded())
        KTAVAssertionFailed();
}

std::string KTAVAudioConverter::GetAudioConverterConfig() const
{
    CNoxThreadMutexLocker lock(mMutex);
    return mOutputConfig.ToJSON();
}

void KTAVAudioConverter::SetMonoMix(bool monoMix)
{
    CNoxThreadMutexLocker lock(mMutex);
    // Stored before the rebuild, because BuildChannelMatrix reads it. Without an input format
    // there is nothing to build yet, and ConfigureConversion does it later.
    mMonoMix.store(monoMix);
    if (mHasInputFormat) {
        // Switching the mix off may leave kMapChannels set. Equal stereo formats then still pass
        // through MixChannels, but with the rebuilt matrix, which copies each channel to itself.
        const KTAVAudioFormat input = mInputFormat;
        (void)BuildChannelMatrix(input);
    }
}

bool KTAVAudioConverter::GetMonoMix() const
{
    // The value is atomic, so reading it does not have to wait for a pull that holds mMutex.
    return mMonoMix.load();
}

uint32_t KTAVAudioConverter::GetConversionFlags() const
{
    CNoxThreadMutexLocker lock(mMutex);
    return mConversionFlags;
}

bool KTAVAudioConverter::HasInputFormat() const
{
    CNoxThreadMutexLocker lock(mMutex);
    return mHasInputFormat;
}

KTAVAudioFormat KTAVAudioConverter::GetInputFormat() const
{
    // Until a format has been applied this answers the default, so HasInputFormat has to be asked
    // to tell the two apart.
    CNoxThreadMutexLocker lock(mMutex);
    return mInputFormat;
}

bool KTAVAudioConverter::HasRateConverter() const
{
    CNoxThreadMutexLocker lock(mMutex);
    // Looks one level deep: true only if the head is a forwarding socket that directly wraps a
    // rate converter. A null head fails the first cast and gives false.
    auto* forward = dynamic_cast<CSoundForwardPullSocket*>(mHeadSocket.get());
    if (!forward)
        return false;
    return dynamic_cast<CSampleRateConverter*>(forward->GetInner().get()) != nullptr;
}
