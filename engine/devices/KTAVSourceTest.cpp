/*
 * Puts two child sources behind one source interface. CreateOutputPins has the engine manager make
 * the video child and the audio child; after that, pulls and settings lock the mutex of the child
 * they concern and are handed on to it. The two child mutexes are not held together here, so a
 * slow video call does not hold up an audio call. Deinit takes the children down again and is also
 * the way out when CreateOutputPins fails halfway. The pitch of the tone comes from a seed shared
 * by the whole process, guarded by a separate mutex.
 */
#include "engine/devices/KTAVSourceTest.h"

#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"
#include "engine/manager/KTAVManager.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <cmath>
#include <mutex>

namespace {

constexpr int32_t kSourceTypeAudioTest = 6;
constexpr int32_t kSourceTypeVideoTest = 7;
constexpr int32_t kUsageTypeTest = 4;
// The constructor multiplies before the seed is read for a tone, so the first source constructed
// brings it to 880 * 1.259921 = 1108.73, the second to 1396.91 and the third to just under 1760,
// an octave above the start.
constexpr double kInitialFrequency = 880.0;
// A major third: each new source sounds that much higher.
constexpr double kFrequencyStep = 1.259921;

// A function-local static is constructed on first use, so the mutex is ready even for a source
// made while static objects of other files are still being initialised.
std::mutex& FrequencySeedMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

KTAVSourceTest::KTAVSourceTest(KTAVSourceCreationDescriptor descriptor)
    : KTAVSource("KTAVSourceTest", KTAVSourceTest::GetPropertyList(), descriptor, 2)
{
    // Constructing alone uses up a step of the seed, even if the source is given no pins later.
    AdvanceFrequencySeed();
}

KTAVSourceTest::~KTAVSourceTest()
{
    if (GetUnitState() != KTAVUnitStateUninitialized) {
        KTAVAssertionFailed();
        // The qualified name spells out what a destructor does anyway: parts of a derived class
        // are gone by now, so this class's Deinit is the one that can run.
        KTAVSourceTest::Deinit();
    }
}

const KVCMap* KTAVSourceTest::GetPropertyList()
{
    static const KVCMap* map =
        KVCMapBuilder<KTAVSourceTest>(KTAVSource::GetPropertyList())
            .Int(kKTAVPropTestSignalFrequencyHz, KVCPropertyAccessReadWrite, &KTAVSourceTest::SetTestSignalFrequencyHz,
                 &KTAVSourceTest::GetTestSignalFrequencyHz)
            .Double(kKTAVPropTestSignalFramerateFps, KVCPropertyAccessReadWrite,
                    &KTAVSourceTest::SetTestSignalFramerate, &KTAVSourceTest::GetTestSignalFramerate)
            .Size(kKTAVPropTestSignalVideoSize, KVCPropertyAccessReadWrite, &KTAVSourceTest::SetTestSignalResolution,
                  &KTAVSourceTest::GetTestSignalResolution)
            .Build();
    return map;
}

double& KTAVSourceTest::FrequencySeed()
{
    // The reference is handed out unguarded: advance, read and reset hold FrequencySeedMutex while
    // they use it, and the first two return a copy.
    static double seed = kInitialFrequency;
    return seed;
}

double KTAVSourceTest::AdvanceFrequencySeed()
{
    std::lock_guard<std::mutex> lock(FrequencySeedMutex());
    double& seed = FrequencySeed();
    seed *= kFrequencyStep;
    return seed;
}

double KTAVSourceTest::ReadFrequencySeed()
{
    std::lock_guard<std::mutex> lock(FrequencySeedMutex());
    return FrequencySeed();
}

void KTAVSourceTest::ResetFrequencySeed()
{
    std::lock_guard<std::mutex> lock(FrequencySeedMutex());
    FrequencySeed() = kInitialFrequency;
}

// Life cycle.

KTAVResult KTAVSourceTest::CreateChild(int32_t sourceType, CNoxThreadMutex& mutex, std::shared_ptr<KTAVSource>& child)
{
    // Held while the manager makes the child, so a pull on another thread waits for the outcome
    // instead of meeting a half-made child.
    CNoxThreadMutexLocker locker(mutex);
    KTAVUnitPtr made;
    // GetSelf() names this source as the owner, which is what ReleaseChild asks the child about
    // before it goes to the manager.
    const KTAVResult result = KTAVManager::GetInstance()->CreateSource(
        KTAVSourceCreationDescriptor{sourceType, kUsageTypeTest}, made, GetSelf(), true);
    if (result.Succeeded())
        child = std::dynamic_pointer_cast<KTAVSource>(made);
    return result;
}

KTAVResult KTAVSourceTest::CreateOutputPins(KTAVPinQueueMode mode)
{
    // Each later step runs only if those before it succeeded, so the result returned is that of
    // the first failure, and Deinit then removes whatever had been made.
    KTAVResult result = KTAVSource::CreateOutputPins(mode);
    if (result.Succeeded())
        result = CreateChild(kSourceTypeVideoTest, mVideoChildMutex, mVideoChild);
    if (result.Succeeded())
        result = CreateChild(kSourceTypeAudioTest, mAudioChildMutex, mAudioChild);
    if (result.Succeeded()) {
        // Has to follow the audio child, because the setter does nothing without one. The property
        // is a whole number, so the fraction is cut: 1108.73 becomes 1108 Hz.
        SetTestSignalFrequencyHz(static_cast<int64_t>(std::trunc(ReadFrequencySeed())));
    }
    if (result.Succeeded())
        StoreUnitState(KTAVUnitStatePaused);
    else
        Deinit();
    return result;
}

void KTAVSourceTest::ReleaseChild(CNoxThreadMutex& mutex, std::shared_ptr<KTAVSource>& child)
{
    CNoxThreadMutexLocker locker(mutex);
    // Returning early makes a second Deinit harmless and lets Deinit clean up a set-up that
    // stopped before this child was made.
    if (!child)
        return;
    KTAVUnitPtr self = GetSelf();
    // While this source is being destroyed its children can no longer
    // name it as owner, but they are still the ones it made.
    if (!self || child->IsDirectlyOwnedBy(self))
        KTAVManager::GetInstance()->ReleaseUnit(child);
    child->Deinit();
    RemoveChildUnit(child);
    // Dropped last, since the release, the child's Deinit and the unlinking above still need the
    // pointer.
    child.reset();
}

void KTAVSourceTest::Deinit()
{
    // Stored before the children go, so the source already reads as uninitialised while they are
    // taken down. The base part comes last.
    StoreUnitState(KTAVUnitStateUninitialized);
    ReleaseChild(mVideoChildMutex, mVideoChild);
    ReleaseChild(mAudioChildMutex, mAudioChild);
    KTAVSource::Deinit();
}

// Pulls.

KTAVResult KTAVSourceTest::RequestVideoFrame(const KTAVTimestamp& time, int /*pinIndex*/)
{
    // The lock spans the forwarded call, so ReleaseChild cannot take the child away in the middle
    // of a pull. The same holds for the other three pulls.
    CNoxThreadMutexLocker locker(mVideoChildMutex);
    return mVideoChild ? mVideoChild->RequestVideoFrame(time, -1) : KTAVResult(KTAVResult::ErrNotInitialized);
}

KTAVResult KTAVSourceTest::PullVideoFrame(const KTAVTimestamp& time, std::shared_ptr<KTAVVideoBuffer>* buffer,
                                          int /*pinIndex*/)
{
    CNoxThreadMutexLocker locker(mVideoChildMutex);
    return mVideoChild ? mVideoChild->PullVideoFrame(time, buffer, -1) : KTAVResult(KTAVResult::ErrNotInitialized);
}

KTAVResult KTAVSourceTest::RequestAudioFrame(const KTAVTimestamp& time, const KTAVDuration& duration,
                                             int /*pinIndex*/)
{
    CNoxThreadMutexLocker locker(mAudioChildMutex);
    return mAudioChild ? mAudioChild->RequestAudioFrame(time, duration, -1)
                       : KTAVResult(KTAVResult::ErrNotInitialized);
}

KTAVResult KTAVSourceTest::PullAudioBuffer(const KTAVTimestamp& time, std::shared_ptr<KTAVAudioBuffer>* buffer,
                                           const KTAVDuration& duration, int /*pinIndex*/)
{
    CNoxThreadMutexLocker locker(mAudioChildMutex);
    return mAudioChild ? mAudioChild->PullAudioBuffer(time, buffer, duration, -1)
                       : KTAVResult(KTAVResult::ErrNotInitialized);
}

// Forwarded settings.

double KTAVSourceTest::GetVideoFramerate() const
{
    return GetTestSignalFramerate();
}

KTCSizeInteger KTAVSourceTest::GetVideoSize() const
{
    return GetTestSignalResolution();
}

void KTAVSourceTest::SetMuteAudio(bool mute)
{
    CNoxThreadMutexLocker locker(mAudioChildMutex);
    if (mAudioChild)
        mAudioChild->SetBoolProperty(kKTAVPropSourceMuteAudio, mute, false);
}

void KTAVSourceTest::SetMuteVideo(bool mute)
{
    CNoxThreadMutexLocker locker(mVideoChildMutex);
    if (mVideoChild)
        mVideoChild->SetBoolProperty(kKTAVPropSourceMuteVideo, mute, false);
}

void KTAVSourceTest::SetBoolProperty(const std::string& name, bool value, bool forceNotify)
{
    // This source's own mute flags never change, so a write compared with
    // them would drop every unmute before it reached the child.
    const bool mute = name == kKTAVPropSourceMuteAudio || name == kKTAVPropSourceMuteVideo;
    KTAVSource::SetBoolProperty(name, value, forceNotify || mute);
}

void KTAVSourceTest::SetAudioBufferSizeMsec(int64_t milliseconds)
{
    CNoxThreadMutexLocker locker(mAudioChildMutex);
    if (mAudioChild)
        mAudioChild->SetIntProperty(kKTAVPropAudioBufferSizeMs, milliseconds, false);
}

int64_t KTAVSourceTest::GetAudioBufferSizeMsec() const
{
    CNoxThreadMutexLocker locker(mAudioChildMutex);
    return mAudioChild ? mAudioChild->GetIntProperty(kKTAVPropAudioBufferSizeMs)
                       : KTAVSource::GetAudioBufferSizeMsec();
}

void KTAVSourceTest::SetTestSignalFrequencyHz(int64_t frequency)
{
    // The child is held as a plain KTAVSource, so the setting is reached by its property name. A
    // value set before CreateOutputPins has made the child is lost, not stored for later.
    CNoxThreadMutexLocker locker(mAudioChildMutex);
    if (mAudioChild)
        mAudioChild->SetIntProperty(kKTAVPropTestSignalFrequencyHz, frequency, false);
}

int64_t KTAVSourceTest::GetTestSignalFrequencyHz() const
{
    CNoxThreadMutexLocker locker(mAudioChildMutex);
    return mAudioChild ? mAudioChild->GetIntProperty(kKTAVPropTestSignalFrequencyHz) : 0;
}

void KTAVSourceTest::SetTestSignalFramerate(double framesPerSecond)
{
    CNoxThreadMutexLocker locker(mVideoChildMutex);
    if (mVideoChild)
        mVideoChild->SetDoubleProperty(kKTAVPropTestSignalFramerateFps, framesPerSecond, false);
}

double KTAVSourceTest::GetTestSignalFramerate() const
{
    CNoxThreadMutexLocker locker(mVideoChildMutex);
    return mVideoChild ? mVideoChild->GetDoubleProperty(kKTAVPropTestSignalFramerateFps) : 0.0;
}

void KTAVSourceTest::SetTestSignalResolution(const KTCSizeInteger& size)
{
    CNoxThreadMutexLocker locker(mVideoChildMutex);
    if (mVideoChild)
        mVideoChild->SetSizeProperty(kKTAVPropTestSignalVideoSize, size, false);
}

KTCSizeInteger KTAVSourceTest::GetTestSignalResolution() const
{
    CNoxThreadMutexLocker locker(mVideoChildMutex);
    return mVideoChild ? mVideoChild->GetSizeProperty(kKTAVPropTestSignalVideoSize) : KTCSizeInteger{0, 0};
}

KTAVUnitPtr KTAVSourceTest::GetVideoChild() const
{
    // The caller gets a shared pointer of its own, so the object outlives the lock, but Deinit may
    // still deinitialise it while the caller holds it.
    CNoxThreadMutexLocker locker(mVideoChildMutex);
    return mVideoChild;
}

KTAVUnitPtr KTAVSourceTest::GetAudioChild() const
{
    CNoxThreadMutexLocker locker(mAudioChildMutex);
    return mAudioChild;
}
