/*
 * Decodes H.264 with the codec library's stream object and passes the pictures to the base class.
 * InitFilter opens and configures the stream; DecodeBuffer then feeds it compressed bytes, and
 * whenever it reports a picture ready, FetchPicture has it rendered into a new buffer with format
 * and time. mUnitLock guards mStream and is taken again by nested calls, so it has to be
 * re-entrant. A null mStream means closed, which is why methods that take the lock test it again.
 * Settings passed to the stream at opening are changed by closing and reopening it.
 */
#include "engine/codecs/KTAVVideoDecoderH264_MainConcept.h"

#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVCompressedData.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/buffers/KTAVVideoFrameRateFpsExact.h"
#include "engine/core/KTAVDisplayAspectRatio.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Larger pictures than this are taken for a damaged record.
constexpr int32_t kMaxDimension = 16384;
// Feeds in a row that consume nothing while pictures come out.
constexpr int kMaxIdleFeeds = 64;

// Indexed by frame rate code minus 1. The fractional rates are single-precision values, so
// 24000/1001 appears as 23.9760246 and not 23.9760240; comparisons with exact doubles would fail.
const double kFrameRates[8] = {23.976024627685547, 24.0, 25.0, 29.970029830932617, 30.0, 50.0,
                               59.940059661865234, 60.0};

// The library's records are read as bytes at fixed offsets; copying avoids any demand on
// alignment.
int32_t Field(const uint8_t* record, size_t offset)
{
    int32_t value = 0;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

template <class T>
void Put(uint8_t* record, size_t offset, T value)
{
    std::memcpy(record + offset, &value, sizeof value);
}

// Both the code 0 and a format of unknown depth give 0 bits. FetchPicture then computes a size of
// 0 bytes and refuses the picture.
int32_t BitsPerPixel(KTAVFourCC fourCC)
{
    if (fourCC == 0)
        return 0;
    KTAVVideoFormat format;
    format.SetFourCC(fourCC);
    if (format.mBitsPerPixel == 0)
        KTAVAssertionFailed();
    return format.mBitsPerPixel;
}

} // namespace

KTAVVideoDecoderH264_MainConcept::KTAVVideoDecoderH264_MainConcept(const KTAVFilterCreationDescriptor& descriptor)
    : KTAVVideoDecoder(descriptor)
{
    SetFriendlyName(GetFriendlyName() + " (MainConcept)");
}

KTAVVideoDecoderH264_MainConcept::~KTAVVideoDecoderH264_MainConcept()
{
    if (GetUnitState() != KTAVUnitStateUninitialized)
        KTAVAssertionFailed();
    if (IsInitialized())
        KTAVVideoDecoderH264_MainConcept::Deinit();
    // Needed even if the unit was never initialised, because the setters can open a stream through
    // Reopen. When Deinit has already run, mStream is null and this does nothing.
    CloseDecoder();
}

KTAVResult KTAVVideoDecoderH264_MainConcept::Init()
{
    // Calling Init raises the assertion, though the base Init still runs; the stream is opened by
    // InitFilter.
    KTAVAssertionFailed();
    return KTAVVideoDecoder::Init();
}

void KTAVVideoDecoderH264_MainConcept::Deinit()
{
    // New input is refused from here on. CloseDecoder then waits for a feed in progress to give up
    // mUnitLock, and the pictures still in the stream are dropped, not delivered.
    StoreUnitState(KTAVUnitStateUninitialized);
    CloseDecoder();
    KTAVVideoDecoder::Deinit();
}

KTAVResult KTAVVideoDecoderH264_MainConcept::InitFilter(KTAVPinQueueMode inputMode, KTAVPinQueueMode outputMode)
{
    KTAVResult result = KTAVVideoDecoder::InitFilter(inputMode, outputMode);
    result.LogIfFailed("KTAVFilterMainConcept::InitFilter()");
    {
        CNoxThreadMutexLocker locker(mUnitLock);
        // The stream is opened only on a filter that came up; a failure of either step ends in
        // Deinit below.
        if (result.Succeeded()) {
            result = OpenDecoder();
            result.LogIfFailed("InitDecoder");
        }
    }
    if (result.Succeeded())
        StoreUnitState(KTAVUnitStatePaused);
    else
        KTAVVideoDecoderH264_MainConcept::Deinit();
    return result;
}

// The value comes before the id, the reverse of the pairs in OpenDecoder. There is no test for
// null here: callers hold mUnitLock and have made sure that mStream is set.
uint32_t KTAVVideoDecoderH264_MainConcept::Info(uint32_t value, uint32_t id, void* pointer, uint32_t size)
{
    return mStream->table->info(mStream, value, id, pointer, size);
}

KTAVResult KTAVVideoDecoderH264_MainConcept::OpenDecoder()
{
    CNoxThreadMutexLocker locker(mUnitLock);
    // A stream still open is closed first, so none is left behind.
    if (mStream != nullptr)
        CloseDecoder();
    mStream = open_h264in_Video_stream_ex(GetResourceCallback(), 0, 0);
    KTAVResult result = mStream != nullptr ? KTAVResult(KTAVResult::Ok) : KTAVResult(KTAVResult::ErrNullPointer);
    // Applied in this order, with the open command first. Bits 13 to 16 of the options (0x1E000)
    // are added to 0x30 when mEnableOSD is set.
    const std::pair<uint32_t, uint32_t> settings[] = {
        {kMCH264Open, 0},
        {kMCH264Options, mEnableOSD ? 0x1E030u : 0x30u},
        {kMCH264CPUCount, static_cast<uint32_t>(mNumCPU)},
        {kMCH264SMPMode, static_cast<uint32_t>(mSMPMode)},
        {kMCH264LoopFilter, static_cast<uint32_t>(mLoopFilter)},
        {kMCH264SkipMode, static_cast<uint32_t>(mSkipMode)},
    };
    for (const auto& [id, value] : settings) {
        if (!result.Succeeded())
            break;
        const uint32_t status = Info(value, id, nullptr, 0);
        // The library's status becomes the result, and the first one that counts as a failure ends
        // the loop, so the caller sees that status.
        result = KTAVResult(KTAVResultKind::MainConcept, status);
    }
    // After a failure no half-configured stream is left: mStream is null again, while result keeps
    // the error.
    if (result.Succeeded())
        ResetDecoder();
    else
        CloseDecoder();
    return result;
}

void KTAVVideoDecoderH264_MainConcept::ResetDecoder()
{
    CNoxThreadMutexLocker locker(mUnitLock);
    if (mStream != nullptr) {
        Info(0, kMCH264SkipMode, nullptr, 0);
        // Empties the stream before it is reset; the pictures it held are not delivered.
        Flush(false);
        Info(0, kMCH264Reset, nullptr, 0);
        Info(0, kMCH264SkipMode, nullptr, 0);
    }
    // Closes the gate, so FetchPicture again withholds described pictures until one of type 1
    // comes.
    SetPictureGate(false);
}

void KTAVVideoDecoderH264_MainConcept::CloseDecoder()
{
    // Flush returns at once when no stream is open, and CloseStream accepts null, so closing twice
    // is allowed. CloseStream also clears mStream, which is how other threads learn of the close
    // once they get the lock.
    Flush(false);
    CNoxThreadMutexLocker locker(mUnitLock);
    CloseStream(mStream);
}

// Feeding no data makes the stream work off what it holds; the loop goes on until such a feed
// returns 0 or the state reports a failure. The lock is taken anew each round, so another thread
// may close the stream in between unless the caller holds the lock, and mStream is tested each
// time.
void KTAVVideoDecoderH264_MainConcept::Flush(bool deliver)
{
    for (;;) {
        CNoxThreadMutexLocker locker(mUnitLock);
        if (mStream == nullptr)
            return;
        const uint32_t fed = mStream->table->feed(mStream, nullptr, 0);
        const uint32_t state = Info(0, kMCH264State, nullptr, 0);
        if ((state & kMCH264StateFailed) != 0)
            return;
        // Comes before the test of fed, so a picture made by the last round is not lost. Here the
        // picture goes out with mUnitLock held, unlike in DecodeBuffer.
        if (deliver && (state & kMCH264StatePictureReady) != 0)
            FetchPicture(state);
        if (fed == 0)
            return;
    }
}

KTAVResult KTAVVideoDecoderH264_MainConcept::InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin> pin,
                                                                      int pinIndex, KTAVMediaBufferPtr buffer)
{
    // The base checks the state, notes the arrival and counts key frames before decoding, so the
    // delay and the key frame gate are ready when the picture comes out, perhaps within this very
    // call.
    const KTAVResult base = KTAVVideoDecoder::InputMediaBufferReceived(pin, pinIndex, buffer);
    if (!base.Succeeded())
        return base;
    if (!std::dynamic_pointer_cast<KTAVCompressedData>(buffer)) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    return DecodeBuffer(buffer);
}

// Feeds the whole buffer, in as many calls as the stream needs, and fetches pictures between the
// feeds. The result tells whether the buffer could be read and a stream was open; a picture that
// could not be fetched does not change it.
KTAVResult KTAVVideoDecoderH264_MainConcept::DecodeBuffer(const KTAVMediaBufferPtr& buffer)
{
    if (!buffer) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    KTAVResult result = KTAVResult::Ok;
    std::shared_ptr<KTAVBufferRAM> storage;
    // Held until the method returns, because data points into the storage during all feeds.
    KTAVMediaBufferReadLock lock(buffer, &storage, &result);
    if (!result.Succeeded())
        return result;
    if (!storage)
        return KTAVResult::ErrNullPointer;
    const uint8_t* data = storage->GetData();
    // Null data counts as empty: nothing is fed and the lock's successful result is returned.
    int64_t remaining = data != nullptr ? storage->GetSize() : 0;
    int64_t timestamp = buffer->GetTimestamp().GetMicroseconds();
    int idleFeeds = 0;
    while (remaining > 0) {
        uint32_t consumed = 0;
        uint32_t state = 0;
        {
            CNoxThreadMutexLocker locker(mUnitLock);
            if (mStream == nullptr) {
                KTAVAssertionFailed();
                result = KTAVResult::ErrNullPointer;
                break;
            }
            // Kept for FetchPicture, which falls back on it when the stream gives no time for a
            // picture.
            mFeedTimestamp = timestamp;
            // Handed over before the bytes it belongs to, and again for each further part of the
            // same buffer.
            Info(0, kMCH264TimestampIn, &timestamp, sizeof timestamp);
            // The library counts in 32 bits, so a buffer of 5000000000 bytes is offered 4294967295
            // at first and the rest in later feeds.
            const auto count = static_cast<uint32_t>(std::min<int64_t>(remaining, UINT32_MAX));
            // Should the library report more than it was offered, the limit keeps data within the
            // buffer and remaining from going below 0.
            consumed = std::min(mStream->table->feed(mStream, data, count), count);
            state = Info(0, kMCH264State, nullptr, 0);
            if ((state & kMCH264StateFailed) != 0)
                KTAVAssertionFailed();
        }
        // Called with this method's lock released, so passing the picture on does not block other
        // users of the stream. FetchPicture takes the lock itself and tests mStream again.
        FetchPicture(state);
        // A feed that took nothing and gave nothing would repeat forever; so
        // would one that only ever hands out pictures.
        if (consumed == 0 && ((state & kMCH264StatePictureReady) != kMCH264StatePictureReady ||
                              ++idleFeeds > kMaxIdleFeeds))
            break;
        // Progress resets the counter, so only feeds in a row add up. 64 idle feeds that give a
        // picture are allowed; the 65th ends the loop, after its picture was fetched.
        if (consumed > 0)
            idleFeeds = 0;
        data += consumed;
        remaining -= consumed;
    }
    return result;
}

// Works in two parts: under mUnitLock it reads the stream's records, renders into a new buffer and
// decides whether the picture may go out; after that block it passes the picture to the base
// class, whose drop rules still apply.
KTAVResult KTAVVideoDecoderH264_MainConcept::FetchPicture(uint32_t state)
{
    KTAVResult result = KTAVResult::ErrNoData;
    if ((state & kMCH264StatePictureReady) != kMCH264StatePictureReady)
        return result;
    std::shared_ptr<KTAVVideoBuffer> picture;
    {
        CNoxThreadMutexLocker locker(mUnitLock);
        if (mStream == nullptr) {
            KTAVAssertionFailed();
            return KTAVResult::ErrNullPointer;
        }
        uint8_t* frame = nullptr;
        Info(0, kMCH264FrameDescription, &frame, MCRecord::kFrameSize);
        // Changes the library's own record, so that GetPictureAspectRatio, reading the same record
        // later, finds code 1 with 16 and 9 in place of code 0.
        if (frame != nullptr && Field(frame, MCRecord::kFrameAspectCode) == 0) {
            Put<int32_t>(frame, MCRecord::kFrameAspectCode, 1);
            Put<int32_t>(frame, MCRecord::kFrameAspectH, 16);
            Put<int32_t>(frame, MCRecord::kFrameAspectV, 9);
        }
        uint8_t* description = nullptr;
        Info(0, kMCH264PictureDescription, &description, MCRecord::kPictureSize);
        if (frame == nullptr)
            return KTAVResult::ErrNoData;
        const int32_t width = Field(frame, MCRecord::kFrameWidth);
        const int32_t height = Field(frame, MCRecord::kFrameHeight);
        // Tested before any size is computed, which also keeps the 32-bit products further down
        // from overflowing: 16384 * 16384 is 268435456.
        if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension)
            return KTAVResult::ErrNoData;
        const KTAVVideoFormat format = MakeVideoFormat(frame, description);
        const KTAVFourCC fourCC = GetOutputFourCC();
        const int32_t bits = BitsPerPixel(fourCC);
        // Sizes that do not fit the 32-bit request are taken for damage.
        const int64_t bytes = static_cast<int64_t>(width) * height * bits / 8;
        if (bytes <= 0 || bytes > INT32_MAX)
            return KTAVResult::ErrNoData;
        const auto size = static_cast<uint32_t>(bytes);
        picture = KTAVVideoBuffer::GetVideoBuffer_RAM(GetFriendlyName(), format, size, false);
        if (!picture) {
            KTAVAssertionFailed();
            return KTAVResult::ErrNullPointer;
        }
        std::shared_ptr<KTAVBufferRAM> storage;
        if (!picture->LockWrite(&storage).Succeeded() || !storage) {
            picture.reset();
            return KTAVResult::ErrNoData;
        }
        uint8_t request[MCRecord::kRenderSize] = {};
        uint8_t* plane0 = storage->GetData();
        Put<int32_t>(request, MCRecord::kRenderWidth, width);
        Put<int32_t>(request, MCRecord::kRenderHeight, height);
        Put<uint32_t>(request, MCRecord::kRenderFourCC, fourCC);
        // Plane 1 follows width * height bytes and plane 2 another quarter of that: at 1920x1080
        // the offsets are 2073600 and 2592000.
        uint8_t* plane1 = plane0 + static_cast<int32_t>(width * height);
        uint8_t* plane2 = plane1 + static_cast<int32_t>((width / 2) * (height / 2));
        Put<uint8_t*>(request, MCRecord::kRenderPlane0, plane0);
        Put<uint8_t*>(request, MCRecord::kRenderPlane1, plane1);
        Put<uint8_t*>(request, MCRecord::kRenderPlane2, plane2);
        Put<uint32_t>(request, MCRecord::kRenderStride0, static_cast<uint32_t>(width * bits / 8));
        Put<uint32_t>(request, MCRecord::kRenderStride1, static_cast<uint32_t>(width * bits / 16));
        Put<uint32_t>(request, MCRecord::kRenderStride2, static_cast<uint32_t>(width * bits / 16));
        const bool interlaced = description != nullptr && Field(description, MCRecord::kPictureProgressive) == 0;
        // Deinterlacing is asked for only when it is enabled and the picture's record marks it as
        // not progressive; without a record the picture is rendered as it is.
        const uint32_t value = interlaced && mEnableDeinterlacing ? static_cast<uint32_t>(mDeinterlaceMode) : 0;
        if (Info(value, kMCH264Render, request, MCRecord::kRenderSize) != 0) {
            result = KTAVResult::ErrNoData;
        } else if (!GetPictureGate() && description != nullptr && Field(description, MCRecord::kPictureType) != 1) {
            // The gate is still closed and the picture is of another type than 1, so it is
            // rendered but withheld. A picture without a description is let through and opens the
            // gate.
            result = KTAVResult::ErrNoData;
        } else {
            // Stays open for later pictures of any type until ResetDecoder closes it.
            SetPictureGate(true);
            result = KTAVResult::Ok;
            // Without a time from the stream the picture keeps its input's.
            int64_t* time = nullptr;
            Info(0, kMCH264TimestampOut, &time, sizeof time);
            picture->SetTimestamp(KTAVTimestamp(time != nullptr ? *time : mFeedTimestamp));
            picture->SetDuration(KTAVVideoFrameRateFpsExact(format.mFrameRate.GetRate()).GetFrameDuration());
        }
        // Reached by all three branches, so the write lock is released both for a picture that
        // goes out and for one that is dropped. The returns further up leave before the lock was
        // gained.
        picture->UnlockWrite();
    }
    // The lock of the block above is gone by now; mUnitLock is still held here only if the caller
    // has it, as Flush does.
    if (result.IsCode(KTAVResult::Ok) && picture)
        return KTAVVideoDecoder::WriteBufferToOutputPin(0, picture);
    return result;
}

KTAVVideoFormat KTAVVideoDecoderH264_MainConcept::MakeVideoFormat(const uint8_t* frame, const uint8_t* picture) const
{
    KTAVVideoFormat format(KTAVVideoFormat::MakeSize(0, 0), 0, 0, 0.0);
    // These stand if there is no frame record; with one, they are replaced by the picture's own
    // ratio.
    format.mAspectNumerator = 16;
    format.mAspectDenominator = 9;
    if (frame != nullptr) {
        const auto [numerator, denominator] = GetPictureAspectRatio(frame);
        format.mAspectNumerator = numerator;
        format.mAspectDenominator = denominator;
        format.mWidth = Field(frame, MCRecord::kFrameWidth);
        format.mHeight = Field(frame, MCRecord::kFrameHeight);
        format.mStride = 0;
        format.mFrameRate = GetPictureFrameRate(frame);
        format.SetFourCC(GetOutputFourCC());
    }
    // With deinterlacing enabled the format describes the rendered output, so it says not
    // interlaced whatever the record holds.
    if (mEnableDeinterlacing) {
        format.mInterlaced = 0;
        format.mFieldOrder = 0;
    } else if (picture != nullptr) {
        // Any value other than 1 counts as interlaced. Without a picture record both fields keep
        // what the constructor gave them.
        format.mInterlaced = Field(picture, MCRecord::kPictureProgressive) != 1 ? 1 : 0;
        format.mFieldOrder = Field(picture, MCRecord::kPictureFieldOrder) != 0 ? 1 : 0;
    }
    return format;
}

// A code from 1 to 8 wins over the explicit fraction: code 3 gives 25.0. Otherwise 30000 over 1001
// gives about 29.97, and a fraction with a part of 0 or below gives 0.0, meaning no known rate.
double KTAVVideoDecoderH264_MainConcept::GetPictureFrameRate(const uint8_t* frame)
{
    const int32_t code = Field(frame, MCRecord::kFrameRateCode);
    if (code >= 1 && code <= 8)
        return kFrameRates[code - 1];
    const int32_t numerator = Field(frame, MCRecord::kFrameRateNum);
    const int32_t denominator = Field(frame, MCRecord::kFrameRateDen);
    if (numerator > 0 && denominator > 0)
        return static_cast<double>(numerator) / static_cast<double>(denominator);
    return 0.0;
}

std::pair<int32_t, int32_t> KTAVVideoDecoderH264_MainConcept::GetPictureAspectRatio(const uint8_t* frame)
{
    const int32_t code = Field(frame, MCRecord::kFrameAspectCode);
    const int32_t horizontal = Field(frame, MCRecord::kFrameAspectH);
    const int32_t vertical = Field(frame, MCRecord::kFrameAspectV);
    int32_t numerator = horizontal;
    int32_t denominator = vertical;
    // Code 255 takes the record's two numbers as the ratio itself; with other codes the ratio is
    // worked out from the code, the numbers and the picture size.
    if (code != 255)
        KTAVGetDisplayAspectRatio(code, horizontal, vertical, Field(frame, MCRecord::kFrameWidth),
                                  Field(frame, MCRecord::kFrameHeight), numerator, denominator);
    // A ratio that cannot be formed is taken as 16:9.
    if (denominator == 0)
        return {16, 9};
    const double r = static_cast<double>(numerator) / static_cast<double>(denominator);
    // Cutting to one decimal groups nearby ratios: 16/9 is 1.777 and becomes 1.7, 4/3 becomes 1.3,
    // 1.85 becomes 1.8. The exact comparisons below work because a whole number divided by 10.0
    // gives the same double as the literal.
    const double q = std::floor(r * 10.0) / 10.0;
    if (q == 2.2)
        return {221, 100};
    if (q == 1.7)
        return {16, 9};
    if (q == 1.3)
        return {4, 3};
    if (q == 1.8)
        return {16, 9};
    if (q == 1.0)
        return {1, 1};
    // Other ratios are expressed in 255ths: 2.35 gives 599.25, with the half added 599.75, and the
    // cast cuts that to 599, so the answer is 599:255.
    const double scaled = r * 255.0;
    const double rounded = scaled > 0 ? scaled + 0.5 : scaled - 0.5;
    // A cast of a value outside the int32_t range is undefined, so such ratios fall back to 16:9.
    // Written as a negation, the test would catch a NaN as well.
    if (!(std::fabs(rounded) < 2147483647.0))
        return {16, 9};
    return {static_cast<int32_t>(rounded), 255};
}

// Changes a setting between closing and opening, with mUnitLock held throughout so that no feed
// falls in between. Pictures still in the stream are dropped and the picture gate closes. If
// opening fails, mStream stays null and DecodeBuffer answers ErrNullPointer. A stream is opened
// even before InitFilter has run; OpenDecoder replaces it then.
template <class Change>
void KTAVVideoDecoderH264_MainConcept::Reopen(Change change)
{
    CNoxThreadMutexLocker locker(mUnitLock);
    CloseDecoder();
    change();
    OpenDecoder();
}

void KTAVVideoDecoderH264_MainConcept::SetEnableDeinterlacing(bool value)
{
    // Writing the value already set leaves the stream, its pending pictures and the gate alone.
    if (value != mEnableDeinterlacing)
        Reopen([&] { mEnableDeinterlacing = value; });
}

void KTAVVideoDecoderH264_MainConcept::SetNumCPU(int64_t value)
{
    // The count reaches the library only in OpenDecoder, so a new value needs a new stream.
    if (value != mNumCPU)
        Reopen([&] { mNumCPU = value; });
}
