#include "engine/settings/KTAVEngineSettings.h"

#include "engine/core/KTAVApplicationFolders.h"
#include "engine/core/KTAVDesktopFolder.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThread.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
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

// The listener list and the queue of announced changes. One thread at a time
// delivers, oldest change first; the notification thread holds this object,
// so it outlives the settings object that started it.
struct KTAVEngineSettings::Notifier {
    using Listener = std::shared_ptr<KTAVSettingsNotificationInterface>;
    struct Change {
        uint64_t number;
        std::shared_ptr<const KTAVEngineSettings> snapshot;
    };

    std::mutex mutex;
    std::condition_variable delivered;
    std::vector<Listener> listeners;
    std::deque<Change> pending;
    uint64_t lastQueued = 0;
    uint64_t lastDelivered = 0;
    bool delivering = false;
    pthread_t deliverer{};
    bool threadRunning = false;

    // Under the settings mutex, so changes queue in the order they were made.
    uint64_t Queue(std::shared_ptr<const KTAVEngineSettings> snapshot)
    {
        std::lock_guard<std::mutex> lock(mutex);
        pending.push_back({++lastQueued, std::move(snapshot)});
        return lastQueued;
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

    void ReleaseThread()
    {
        std::lock_guard<std::mutex> lock(mutex);
        threadRunning = false;
    }

    // Delivers queued changes until change `until` is delivered and nothing
    // is left that no notification thread will take (0: until the queue is
    // empty, then the thread ends). A change queued from inside a listener is
    // left to the delivering loop, so every listener hears the changes in order.
    void Deliver(uint64_t until, bool asThread)
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            if (until != 0 && lastDelivered >= until && (pending.empty() || threadRunning))
                return;
            if (delivering) {
                if (pthread_equal(deliverer, pthread_self()))
                    return;
                delivered.wait(lock);
                continue;
            }
            if (pending.empty()) {
                if (asThread)
                    threadRunning = false;
                return;
            }
            Change change = std::move(pending.front());
            pending.pop_front();
            delivering = true;
            deliverer = pthread_self();
            const std::vector<Listener> told = listeners;
            lock.unlock();
            for (const Listener& listener : told)
                listener->NotifySettingsChanged(*change.snapshot);
            lock.lock();
            delivering = false;
            lastDelivered = change.number;
            delivered.notify_all();
        }
    }
};

int64_t KTAVEngineSettings::NotifyListenersThreadProc(void* user)
{
    std::unique_ptr<std::shared_ptr<Notifier>> notifier(static_cast<std::shared_ptr<Notifier>*>(user));
    (*notifier)->Deliver(0, true);
    return 0;
}

KTAVEngineSettings::KTAVEngineSettings() : mNotifier(std::make_shared<Notifier>())
{
    dataFolder = GetApplicationSupportFolder(false);
    screenshotFolder = GetDesktopFolder();
    recording.mRecordingFolder = GetMoviesFolder(false);
}

KTAVEngineSettings::KTAVEngineSettings(const KTAVEngineSettings& other)
    : KTAVEngineSettingsValues(other.GetValues()), mNotifier(std::make_shared<Notifier>())
{
}

KTAVEngineSettings& KTAVEngineSettings::operator=(const KTAVEngineSettings& other)
{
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
    return activateLiveCommentaryFeature && (liveCommentaryEnableMonitoring || isLiveCommentaryActivated);
}

void KTAVEngineSettings::CheckValues() const
{
    if (maxPreviewResolution.width < maxPreviewDuringRecordingResolution.width ||
        maxPreviewResolution.height < maxPreviewDuringRecordingResolution.height ||
        maxPreviewFramerateFps < maxPreviewDuringRecordingFrameRateFps)
        KTAVAssertionFailed();
    if (recording.mThumbnailWidth < 480)
        KTAVAssertionFailed();
    if (!(recording.mRecordingQuality >= 0.0 && recording.mRecordingQuality <= 1.0))
        KTAVAssertionFailed();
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
    uint64_t number = 0;
    {
        CNoxThreadMutexLocker lock(mMutex);
        number = mNotifier->Queue(std::make_shared<const KTAVEngineSettings>(*this));
    }
    mNotifier->Deliver(number, false);
}

bool KTAVEngineSettings::Apply(const KTAVEngineSettings& newSettings, bool onOwnThread)
{
    const KTAVEngineSettingsValues values = newSettings.GetValues();
    uint64_t number = 0;
    {
        CNoxThreadMutexLocker lock(mMutex);
        if (values == static_cast<const KTAVEngineSettingsValues&>(*this))
            return false;
        static_cast<KTAVEngineSettingsValues&>(*this) = values;
        number = mNotifier->Queue(std::make_shared<const KTAVEngineSettings>(*this));
    }
    if (onOwnThread && mNotifier->ClaimThread()) {
        auto* thread = new CNoxThread(true);
        auto* user = new std::shared_ptr<Notifier>(mNotifier);
        if (thread->Start(&KTAVEngineSettings::NotifyListenersThreadProc, user, nullptr))
            return true;
        // Without a thread the change is still told, here.
        delete user;
        delete thread;
        mNotifier->ReleaseThread();
        mNotifier->Deliver(number, false);
    } else if (!onOwnThread) {
        mNotifier->Deliver(number, false);
    }
    return true;
}
