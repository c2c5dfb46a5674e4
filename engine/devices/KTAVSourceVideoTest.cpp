/*
 * Produces a synthetic video signal on a thread of its own and writes it to output pin 0.
 * CreateOutputPins adapts the format to the canvas, makes the pin and starts the thread; Run then
 * draws, stamps and writes a picture per turn until Deinit requests a stop. The property setters
 * and Run share the format and the generator under one mutex, and Run reads both afresh in each
 * unmuted turn, so a change shows in the next picture drawn.
 */
#include "engine/devices/KTAVSourceVideoTest.h"

#include "engine/buffers/KTAVFourCC.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"
#include "engine/devices/KTAVVideoFrameGeneratorSimple.h"
#include "engine/manager/KTAVManager.h"
#include "engine/queues/KTAVQueueInterface.h"
#include "engine/units/KTAVPlatformHooks.h"
#include "engine/units/KTAVUnitOutputPin.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/base/NoxSleep.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <cstdio>

namespace {

const char* const kThreadName = "KTAVSourceVideoTest::ThreadProc";
// Upper limit for waiting on the thread's end, used by both Deinit and the destructor.
constexpr int kThreadStopTimeoutMs = 10000;
constexpr int64_t kFramesAhead = 3;
constexpr int kTurnSleepMs = 10;
constexpr int32_t kColorValue709 = 709;

// The size and rate here last until a setter changes them, whereas CreateOutputPins overwrites the
// FourCC and the colour value.
KTAVVideoFormat InitialFormat()
{
    KTAVVideoFormat format(KTAVVideoFormat::MakeSize(1920, 1080), KTAVMakeFourCC("BGRA"), kColorValue709, 60.0);
    format.mFullRange = true;
    return format;
}

} // namespace

KTAVSourceVideoTest::KTAVSourceVideoTest(KTAVSourceCreationDescriptor descriptor)
    : KTAVSource("KTAVSourceVideoTest", KTAVSourceVideoTest::GetPropertyList(), descriptor, 1),
      mVideoFormat(InitialFormat())
{
    // The type already equals the stored one here, but the generator is still empty, so this call
    // does create it.
    SetVideoType(mVideoType.load());
}

KTAVSourceVideoTest::~KTAVSourceVideoTest()
{
    if (GetUnitState() != KTAVUnitStateUninitialized) {
        KTAVAssertionFailed();
        KTAVSourceVideoTest::Deinit();
    }
    // A thread started without pins would otherwise outlive the source.
    mFrameThread.Stop(kThreadStopTimeoutMs, true, false);
}

const KVCMap* KTAVSourceVideoTest::GetPropertyList()
{
    static const KVCMap* map =
        KVCMapBuilder<KTAVSourceVideoTest>(KTAVSource::GetPropertyList())
            .Double(kKTAVPropTestSignalFramerateFps, KVCPropertyAccessReadWrite,
                    &KTAVSourceVideoTest::SetTestSignalFramerate, &KTAVSourceVideoTest::GetTestSignalFramerate)
            .Size(kKTAVPropTestSignalVideoSize, KVCPropertyAccessReadWrite,
                  &KTAVSourceVideoTest::SetTestSignalResolution, &KTAVSourceVideoTest::GetTestSignalResolution)
            .String(kKTAVPropTestSignalCompression, KVCPropertyAccessReadWrite,
                    &KTAVSourceVideoTest::SetSourceColorSpace, &KTAVSourceVideoTest::GetSourceColorSpace)
            .Int(kKTAVPropTestSignalVideoType, KVCPropertyAccessReadWrite, &KTAVSourceVideoTest::SetVideoType,
                 &KTAVSourceVideoTest::GetVideoType)
            .Int(kKTAVPropOutputPinQueueSize, KVCPropertyAccessReadWrite, &KTAVSourceVideoTest::SetOutputQueueSize,
                 &KTAVSourceVideoTest::GetOutputQueueSize)
            .Build();
    return map;
}

// The test signal's format.

void KTAVSourceVideoTest::SetTestSignalFramerate(double framesPerSecond)
{
    CNoxThreadMutexLocker locker(mGeneratorMutex);
    // Run rereads the rate each turn, so the time stamps go on from where they stand and only the
    // spacing changes.
    mVideoFormat.mFrameRate = framesPerSecond;
}

double KTAVSourceVideoTest::GetTestSignalFramerate() const
{
    CNoxThreadMutexLocker locker(mGeneratorMutex);
    return mVideoFormat.mFrameRate.GetRate();
}

void KTAVSourceVideoTest::SetTestSignalResolution(const KTCSizeInteger& size)
{
    CNoxThreadMutexLocker locker(mGeneratorMutex);
    mVideoFormat.mWidth = size.width;
    mVideoFormat.mHeight = size.height;
    // The stride depends on the width, so both change under one lock; Run copies the whole format
    // and must not see a new width with an old stride.
    mVideoFormat.mStride = KTAVManager::GetCanvasStride(mVideoFormat.mFourCC, size.width);
}

KTCSizeInteger KTAVSourceVideoTest::GetTestSignalResolution() const
{
    CNoxThreadMutexLocker locker(mGeneratorMutex);
    return {mVideoFormat.mWidth, mVideoFormat.mHeight};
}

void KTAVSourceVideoTest::SetSourceColorSpace(const std::string& fourCC)
{
    KTAVFourCC code = 0;
    if (fourCC.size() == 4) {
        // Goes from the last character to the first so that the first ends in the lowest byte:
        // "BGRA" gives 0x41524742. The cast to uint8_t keeps a character above 127 from spreading
        // its sign over the higher bytes.
        for (int i = 3; i >= 0; --i)
            code = (code << 8) | static_cast<uint8_t>(fourCC[static_cast<size_t>(i)]);
    }
    CNoxThreadMutexLocker locker(mGeneratorMutex);
    mVideoFormat.SetFourCC(code);
}

std::string KTAVSourceVideoTest::GetSourceColorSpace() const
{
    KTAVFourCC code = 0;
    {
        CNoxThreadMutexLocker locker(mGeneratorMutex);
        code = mVideoFormat.mFourCC;
    }
    if (code == 0)
        return "    ";
    std::string text(4, ' ');
    // Takes the lowest byte first, the reverse of the setter: 0x41524742 reads back as "BGRA".
    for (size_t i = 0; i < 4; ++i)
        text[i] = static_cast<char>((code >> (8 * i)) & 0xFF);
    return text;
}

void KTAVSourceVideoTest::SetVideoType(int64_t videoType)
{
    CNoxThreadMutexLocker locker(mGeneratorMutex);
    const auto type = static_cast<int32_t>(videoType);
    // The same type returns early only while a generator exists, so setting it again after Deinit,
    // or after a failed creation, makes another attempt.
    if (type == mVideoType.load() && mGenerator)
        return;
    mVideoType = type;
    mGenerator = CreateVideoFrameGenerator(type);
}

int64_t KTAVSourceVideoTest::GetVideoType() const
{
    return mVideoType.load();
}

void KTAVSourceVideoTest::SetOutputQueueSize(int64_t size)
{
    if (size == mOutputQueueSize.load())
        return;
    mOutputQueueSize = size;
    if (std::shared_ptr<KTAVUnitOutputPin> pin = GetOutputPin(0)) {
        if (std::shared_ptr<KTAVQueueInterface> queue = pin->GetQueue())
            queue->SetMaxBufferCount(static_cast<int>(size));
        else
            KTAVAssertionFailed();
    }
}

int64_t KTAVSourceVideoTest::GetOutputQueueSize() const
{
    return mOutputQueueSize.load();
}

double KTAVSourceVideoTest::GetVideoFramerate() const
{
    return GetTestSignalFramerate();
}

KTCSizeInteger KTAVSourceVideoTest::GetVideoSize() const
{
    return GetTestSignalResolution();
}

KTAVVideoFormat KTAVSourceVideoTest::GetFormat() const
{
    CNoxThreadMutexLocker locker(mGeneratorMutex);
    return mVideoFormat;
}

std::shared_ptr<KTAVVideoFrameGeneratorInterface> KTAVSourceVideoTest::CreateVideoFrameGenerator(int32_t videoType)
{
    // The platform is asked first, so it can replace even the portable generator of type 0.
    if (std::shared_ptr<KTAVVideoFrameGeneratorInterface> platform =
            CreateVideoFrameGeneratorPlatformSpecific(videoType))
        return platform;
    if (videoType == 0)
        return std::make_shared<KTAVVideoFrameGeneratorSimple>();
    KTAVAssertionFailed();
    return nullptr;
}

// Life cycle.

KTAVResult KTAVSourceVideoTest::CreateOutputPins(KTAVPinQueueMode /*mode*/)
{
    {
        CNoxThreadMutexLocker locker(mGeneratorMutex);
        mVideoFormat.SetFourCC(KTAVManager::GetInstance()->GetCanvasFourCC());
        mVideoFormat.mColorValue = kColorValue709;
    }
    // The blocking queue paces the thread to the consumer.
    KTAVResult result = KTAVSource::CreateOutputPins(KTAVPinQueueModePullBlocking);
    if (result.Succeeded())
        SetOutputQueueSize(kFramesAhead);
    // The thread starts before the state becomes Paused; Run polls IsInitialized first, so it
    // draws nothing until the set-up is through.
    if (result.Succeeded())
        mFrameThread.Start(&KTAVSourceVideoTest::ThreadProc, this, kThreadName);
    if (result.Succeeded())
        StoreUnitState(KTAVUnitStatePaused);
    else
        Deinit();
    return result;
}

void KTAVSourceVideoTest::Deinit()
{
    StoreUnitState(KTAVUnitStateUninitialized);
    // The stop request comes before the pins go, so that a thread woken from a blocked write finds
    // it at the next loop test and leaves.
    mFrameThread.RequestStop();
    {
        // Taking the mutex waits for a picture being drawn; later turns find no generator and
        // write nothing.
        CNoxThreadMutexLocker locker(mGeneratorMutex);
        mGenerator.reset();
    }
    // Releasing the pins stops their queues, which ends a blocked write.
    KTAVSource::Deinit();
    // The wait has to follow the release of the pins: before it, the thread could still sit in a
    // blocked write and the wait would run into its timeout.
    mFrameThread.Stop(kThreadStopTimeoutMs, true, false);
}

int64_t KTAVSourceVideoTest::ThreadProc(void* source)
{
    // The thread holds a plain pointer to the source, which is why the destructor stops it before
    // the members go.
    static_cast<KTAVSourceVideoTest*>(source)->Run();
    return 0;
}

void KTAVSourceVideoTest::Run()
{
    while (!mFrameThread.IsStopRequested() && !IsInitialized())
        SleepMilliseconds(1);
    if (mFrameThread.IsStopRequested())
        return;
    // Taken after the wait above, so time spent on the set-up does not count as missed frames.
    int64_t timestamp = KTAVTimestamp::Now().GetMicroseconds();
    while (!mFrameThread.IsStopRequested()) {
        // The time stamp stays put during a mute; the first turn afterwards makes up for it with
        // the skip below.
        if (GetMuteVideo()) {
            SleepMilliseconds(kTurnSleepMs);
            continue;
        }
        std::shared_ptr<KTAVVideoBuffer> picture;
        int64_t duration = 0;
        {
            CNoxThreadMutexLocker locker(mGeneratorMutex);
            duration = mVideoFormat.mFrameRate.GetFrameDuration().GetMicroseconds();
            // A time the engine clock has left more than a frame behind (it
            // stood still through a mute, or turns took longer than a frame
            // on a busy host) skips the frames it missed, up to the last one
            // begun. Kept, it never caught up there: the consumer drops every
            // picture older than its tick, and after a mute no picture came
            // again. Without a frame rate the time never moves, and stays.
            const int64_t now = KTAVTimestamp::Now().GetMicroseconds();
            // Integer division keeps the stamp on the frame grid: with a duration of 20000 and a
            // stamp 50000 behind, it moves 2 * 20000 = 40000 and ends 10000 behind, inside the
            // current frame. A lag of exactly one frame is left alone.
            if (duration > 0 && timestamp + duration < now)
                timestamp += (now - timestamp) / duration * duration;
            if (mGenerator) {
                KTAVVideoFormat format = mVideoFormat;
                // Only the copy gets the current canvas FourCC, so a FourCC set through
                // SetSourceColorSpace still reads back unchanged but does not decide the format
                // drawn.
                format.SetFourCC(KTAVManager::GetInstance()->GetCanvasFourCC());
                picture = mGenerator->DrawFrame(format, KTAVTimestamp(timestamp), GetSelf());
            }
        }
        // Writing happens outside the mutex because it can block on a full queue. With the mutex
        // held, the setters would hang, and so would Deinit, which needs it before it can release
        // the pins and end the write.
        if (picture) {
            picture->SetTimestamp(KTAVTimestamp(timestamp));
            picture->SetDuration(KTAVDuration(duration));
            WriteBufferToOutputPin(0, picture);
        }
        timestamp += duration;
        // This sleep alone limits the loop to about 100 turns a second; at a higher frame rate the
        // skip above leaves out the frames in between.
        SleepMilliseconds(kTurnSleepMs);
    }
}
