/*
 * Guards the settings values with a recursive mutex and tells listeners of changes through
 * constant snapshots. Apply and Store compare, take over, number and copy the values as one step
 * under that mutex. The snapshot then goes to the Notifier, which tells it on the calling thread
 * or queues it for a notification thread. Where both locks are needed, the settings mutex is taken
 * before the notifier's, and the notifier's is released before a listener is called, so listeners
 * may come back into this object.
 */
#include "engine/settings/KTAVEngineSettings.h"

#include "engine/core/KTAVApplicationFolders.h"
#include "engine/core/KTAVDesktopFolder.h"
#include "portable-core/threads/CNoxThread.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

namespace {

bool SameSize(const KTCSizeInteger& a, const KTCSizeInteger& b)
{
    return a.width == b.width && a.height == b.height;
}

} // namespace

bool KTAVEngineSettingsValues::operator==(const KTAVEngineSettingsValues& o) const
{
    // Apply and Store use this comparison to decide whether anything changed. A field left out of
    // it could be altered alone without being stored or told to anyone.
    return dataFolder == o.dataFolder && overridesFolder == o.overridesFolder && logFolder == o.logFolder &&
           logRecordingsFolder == o.logRecordingsFolder && edidFolder == o.edidFolder && tmpFolder == o.tmpFolder &&
           primarySource == o.primarySource && micSource == o.micSource && sources == o.sources &&
           videoDecoderSource == o.videoDecoderSource && maxNumberLogFiles == o.maxNumberLogFiles &&
           SameSize(maxPreviewResolution, o.maxPreviewResolution) &&
           maxPreviewFramerateFps == o.maxPreviewFramerateFps &&
           enablePreviewDuringRecording == o.enablePreviewDuringRecording &&
           SameSize(maxPreviewDuringRecordingResolution, o.maxPreviewDuringRecordingResolution) &&
           maxPreviewDuringRecordingFrameRateFps == o.maxPreviewDuringRecordingFrameRateFps &&
           showFrameRateOverlayInPreview == o.showFrameRateOverlayInPreview &&
           enableVideoRendering == o.enableVideoRendering && enableAudioProcessing == o.enableAudioProcessing &&
           audioMute == o.audioMute && autoDefaultAudioSelection == o.autoDefaultAudioSelection &&
           autoRestartAudio == o.autoRestartAudio && previewPageSelected == o.previewPageSelected &&
           videoDecoderPlayer == o.videoDecoderPlayer && screenshotFolder == o.screenshotFolder &&
           recording == o.recording && videoEncoder == o.videoEncoder &&
           videoEncoderBitRateLimits.IsEqual(o.videoEncoderBitRateLimits) &&
           videoEncoderSettings.IsEqual(o.videoEncoderSettings) && timeshift == o.timeshift &&
           corvane == o.corvane && encoderVideoScaler == o.encoderVideoScaler &&
           sourceVideoScaler == o.sourceVideoScaler && processorAdditionalDelayMs == o.processorAdditionalDelayMs &&
           processorJitterCompensation == o.processorJitterCompensation &&
           activateNewLibraryStructure == o.activateNewLibraryStructure && createProjectFile == o.createProjectFile &&
           activateLiveCommentaryFeature == o.activateLiveCommentaryFeature &&
           isLiveCommentaryActivated == o.isLiveCommentaryActivated &&
           liveCommentaryEnableMonitoring == o.liveCommentaryEnableMonitoring &&
           liveCommentaryForceMono == o.liveCommentaryForceMono &&
           liveCommentaryAudioGain == o.liveCommentaryAudioGain;
}

// The listener list and the changes queued for the notification thread.
// Only that thread tells queued changes, oldest first, so they arrive in the
// order they were made; it holds this object, so it outlives the settings
// object that started it. Synchronous changes are told at once on the
// caller's thread and never wait for another thread's delivery.
struct KTAVEngineSettings::Notifier {
    using Listener = std::shared_ptr<KTAVSettingsNotificationInterface>;
    using Snapshot = std::shared_ptr<const KTAVEngineSettings>;

    // Guards the four members below it. It is not recursive, so no method may call a listener or
    // another locking method while holding it.
    std::mutex mutex;
    std::vector<Listener> listeners;
    std::deque<Snapshot> pending;
    // True from ClaimThread until TellQueued finds the queue empty, which keeps the queue to one
    // teller at a time.
    bool threadRunning = false;
    uint64_t lastChangeNumber = 0;

    uint64_t NextChangeNumber()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Counts before returning, so the first change is number 1 and 0 is left for values that
        // never changed.
        return ++lastChangeNumber;
    }

    // A delivery running on this thread, and the changes made from inside it.
    struct Delivery {
        const Notifier* notifier;
        std::deque<Snapshot> followUps;
    };
    // The deliveries now running on this thread, innermost last. More than one is there when a
    // listener of one settings object changes another object, since each notifier has its own
    // entry.
    static thread_local std::vector<Delivery*> tDeliveries;

    // Under the settings mutex, so changes queue in the order they were made.
    void Queue(Snapshot snapshot)
    {
        std::lock_guard<std::mutex> lock(mutex);
        pending.push_back(std::move(snapshot));
    }

    // True when the caller must start a notification thread.
    bool ClaimThread()
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (threadRunning)
            return false;
        threadRunning = true;
        return true;
    }

    // Tells every listener of a copy of the list, on this thread. A change
    // made from inside a listener while this thread tells one is told right
    // after it, so that no listener hears a later change before an earlier one.
    void Tell(Snapshot snapshot)
    {
        // If this thread is already telling for this notifier, the change is only appended and the
        // call returns. A listener that makes change 6 while hearing change 5 thus gets control
        // back first; the outer loop tells 6 once every listener has heard 5.
        for (Delivery* running : tDeliveries) {
            if (running->notifier == this) {
                running->followUps.push_back(std::move(snapshot));
                return;
            }
        }
        Delivery delivery{this, {}};
        delivery.followUps.push_back(std::move(snapshot));
        tDeliveries.push_back(&delivery);
        // Removes the entry however the function is left, also by an exception. Otherwise the list
        // would keep a pointer to a delivery that no longer exists on the stack.
        struct Done {
            ~Done() { tDeliveries.pop_back(); }
        } done;
        while (!delivery.followUps.empty()) {
            const Snapshot change = std::move(delivery.followUps.front());
            delivery.followUps.pop_front();
            std::vector<Listener> told;
            {
                std::lock_guard<std::mutex> lock(mutex);
                // The list is copied so that the mutex is free during the calls: a listener may
                // add or remove listeners without a deadlock, and one added now hears from the
                // next change on.
                told = listeners;
            }
            // A listener removed meanwhile is still told this change.
            for (const Listener& listener : told)
                listener->NotifySettingsChanged(*change);
        }
    }

    // The notification thread's work (or the caller's, when no thread could
    // be started): tells the queued changes until none is left.
    void TellQueued()
    {
        for (;;) {
            Snapshot change;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (pending.empty()) {
                    // Cleared under the same lock that found the queue empty. A change queued
                    // before this is told by this loop, and one queued later finds the flag false
                    // and gets a new thread, so none is stranded.
                    threadRunning = false;
                    return;
                }
                change = std::move(pending.front());
                pending.pop_front();
            }
            Tell(std::move(change));
        }
    }
};

thread_local std::vector<KTAVEngineSettings::Notifier::Delivery*> KTAVEngineSettings::Notifier::tDeliveries;

int64_t KTAVEngineSettings::NotifyListenersThreadProc(void* user)
{
    // Takes ownership of the heap-held shared pointer, which is deleted on return and keeps the
    // notifier alive until then.
    std::unique_ptr<std::shared_ptr<Notifier>> notifier(static_cast<std::shared_ptr<Notifier>*>(user));
    (*notifier)->TellQueued();
    return 0;
}

KTAVEngineSettings::KTAVEngineSettings() : mNotifier(std::make_shared<Notifier>())
{
    dataFolder = GetApplicationSupportFolder(false);
    screenshotFolder = GetDesktopFolder();
    recording.mRecordingFolder = GetMoviesFolder(false);
}

// The values are assigned in the body, not in the initialiser list, because the other object's
// mutex must be held while they are read.
KTAVEngineSettings::KTAVEngineSettings(const KTAVEngineSettings& other) : mNotifier(std::make_shared<Notifier>())
{
    CNoxThreadMutexLocker lock(other.mMutex);
    static_cast<KTAVEngineSettingsValues&>(*this) = other;
    mChangeNumber = other.mChangeNumber;
}

KTAVEngineSettings& KTAVEngineSettings::operator=(const KTAVEngineSettings& other)
{
    // Takes the values from other before SetValues locks this object, so the two mutexes are never
    // held together and crossed assignments cannot deadlock. No change number is given and no
    // listener is told.
    if (this != &other)
        SetValues(other.GetValues());
    return *this;
}

KTAVEngineSettings::~KTAVEngineSettings() = default;

KTAVEngineSettingsValues KTAVEngineSettings::GetValues() const
{
    CNoxThreadMutexLocker lock(mMutex);
    return *this;
}

uint64_t KTAVEngineSettings::GetChangeNumber() const
{
    CNoxThreadMutexLocker lock(mMutex);
    return mChangeNumber;
}

std::shared_ptr<const KTAVEngineSettings> KTAVEngineSettings::MakeChange()
{
    // The number is set before the copy is made, so the snapshot carries it. The copy constructor
    // locks mMutex again on the same thread, which works because the mutex is recursive.
    mChangeNumber = mNotifier->NextChangeNumber();
    return std::make_shared<const KTAVEngineSettings>(*this);
}

void KTAVEngineSettings::SetValues(const KTAVEngineSettingsValues& values)
{
    CNoxThreadMutexLocker lock(mMutex);
    static_cast<KTAVEngineSettingsValues&>(*this) = values;
}

bool KTAVEngineSettings::operator==(const KTAVEngineSettings& other) const
{
    if (this == &other)
        return true;
    return GetValues() == other.GetValues();
}

bool KTAVEngineSettings::RecordingSettingsDiffer(const KTAVEngineSettings& other) const
{
    return screenshotFolder != other.screenshotFolder || recording != other.recording ||
           videoEncoder != other.videoEncoder ||
           !videoEncoderBitRateLimits.IsEqual(other.videoEncoderBitRateLimits) ||
           !videoEncoderSettings.IsEqual(other.videoEncoderSettings);
}

bool KTAVEngineSettings::OnlyRecordingSettingsDiffer(const KTAVEngineSettings& other) const
{
    if (!RecordingSettingsDiffer(other))
        return false;
    // Puts this object's recording values into a copy of the other's; if the copy then equals this
    // object, nothing else differed. The screenshot folder is not carried over, so a difference
    // there makes the result false.
    KTAVEngineSettingsValues copy = other.GetValues();
    copy.recording = recording;
    copy.videoEncoder = videoEncoder;
    copy.videoEncoderBitRateLimits = videoEncoderBitRateLimits;
    copy.videoEncoderSettings = videoEncoderSettings;
    return copy == GetValues();
}

KTAVEngineSourceSettings KTAVEngineSettings::GetSourceSettings(const std::string& id) const
{
    for (const KTAVEngineSourceSettings& entry : sources)
        if (entry.mID == id)
            return entry;
    return KTAVEngineSourceSettings();
}

KTAVResult KTAVEngineSettings::SetSourceSettings(const std::string& id, const KTAVEngineSourceSettings& settings)
{
    for (KTAVEngineSourceSettings& entry : sources) {
        if (entry.mID == id) {
            // The entry keeps its ID: settings that carry another (such as
            // the source defaults, whose ID is empty) must not orphan it.
            entry = settings;
            entry.mID = id;
            return KTAVResult::Ok;
        }
    }
    sources.push_back(settings);
    sources.back().mID = id;
    return KTAVResult::Ok;
}

bool KTAVEngineSettings::IsLiveCommentaryActive() const
{
    // The feature switch must be on, and with it either monitoring or the commentary itself.
    return activateLiveCommentaryFeature && (liveCommentaryEnableMonitoring || isLiveCommentaryActivated);
}

void KTAVEngineSettings::AddListener(const std::shared_ptr<KTAVSettingsNotificationInterface>& listener)
{
    if (!listener)
        return;
    std::lock_guard<std::mutex> lock(mNotifier->mutex);
    mNotifier->listeners.push_back(listener);
}

void KTAVEngineSettings::RemoveListener(const std::shared_ptr<KTAVSettingsNotificationInterface>& listener)
{
    if (!listener)
        return;
    std::lock_guard<std::mutex> lock(mNotifier->mutex);
    auto& list = mNotifier->listeners;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const auto& entry) { return entry.get() == listener.get(); }),
               list.end());
}

void KTAVEngineSettings::NotifyListeners()
{
    std::shared_ptr<const KTAVEngineSettings> snapshot;
    {
        CNoxThreadMutexLocker lock(mMutex);
        snapshot = MakeChange();
    }
    mNotifier->Tell(std::move(snapshot));
}

std::shared_ptr<const KTAVEngineSettings> KTAVEngineSettings::Store(const KTAVEngineSettings& newSettings)
{
    // The new values are copied out before this object is locked, so that only one settings mutex
    // is held at a time.
    const KTAVEngineSettingsValues values = newSettings.GetValues();
    CNoxThreadMutexLocker lock(mMutex);
    if (values == static_cast<const KTAVEngineSettingsValues&>(*this))
        return nullptr;
    static_cast<KTAVEngineSettingsValues&>(*this) = values;
    return MakeChange();
}

void KTAVEngineSettings::TellChange(std::shared_ptr<const KTAVEngineSettings> change)
{
    // Accepts the empty pointer that Store returns for equal values, so a caller can pass the
    // result on unchecked.
    if (change)
        mNotifier->Tell(std::move(change));
}

bool KTAVEngineSettings::Apply(const KTAVEngineSettings& newSettings, bool onOwnThread)
{
    const KTAVEngineSettingsValues values = newSettings.GetValues();
    std::shared_ptr<const KTAVEngineSettings> snapshot;
    {
        CNoxThreadMutexLocker lock(mMutex);
        if (values == static_cast<const KTAVEngineSettingsValues&>(*this))
            return false;
        static_cast<KTAVEngineSettingsValues&>(*this) = values;
        snapshot = MakeChange();
        // Queued before the settings mutex is released. Otherwise two threads could make changes 7
        // and 8 and queue them as 8 and 7.
        if (onOwnThread)
            mNotifier->Queue(snapshot);
    }
    if (!onOwnThread) {
        mNotifier->Tell(std::move(snapshot));
        return true;
    }
    // When a teller is already at work the claim fails, and nothing more is needed: it will reach
    // the change just queued.
    if (mNotifier->ClaimThread()) {
        auto* thread = new CNoxThread(true);
        // The thread gets its own shared pointer, so the notifier lives on even if this settings
        // object is destroyed first. Once Start succeeds, the thread procedure deletes it.
        auto* user = new std::shared_ptr<Notifier>(mNotifier);
        if (thread->Start(&KTAVEngineSettings::NotifyListenersThreadProc, user, nullptr))
            return true;
        // Without a thread the queued changes are still told, here.
        delete user;
        delete thread;
        // The claim is still held here, so this call has to empty the queue; doing so also clears
        // threadRunning, and a later Apply can try to start a thread again.
        mNotifier->TellQueued();
    }
    return true;
}
