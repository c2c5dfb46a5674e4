/*
 * Cuts recordings that were marked as needing trimming, on a worker thread that ends by itself.
 * Start stores the folder and launches the thread; each pass of Run lists the marked files through
 * Rescan, trims them one after another and pauses. mMutex guards the folder and the queue, while
 * stop and rescan requests are flags read without it.
 */
#include "engine/recording/KTAVRecordingConversion.h"

#include <chrono>
#include <thread>

#include "engine/containers/MP4Helper.h"
#include "engine/containers/MP4MetaData.h"
#include "engine/recording/KTAVRecordingHelper.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/files/NoxFile.h"

namespace KTAV_Recording {

namespace {
const char* const kThreadName = "KTAVRecordingHelper::FileConversionThread";
constexpr int kStopTimeoutMs = 10000;
// Counts passes that end with an empty queue, whether or not they trimmed anything.
constexpr int kPassesWithoutWork = 2;
}  // namespace

KTAVRecordingConversion::KTAVRecordingConversion() = default;

// The worker is stopped before the lock is taken, since it needs the same mutex to finish its
// pass.
KTAVRecordingConversion::~KTAVRecordingConversion() {
    Stop();
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mQueue.clear();
}

KTAVResult KTAVRecordingConversion::Start(const std::string& folder) {
    {
        // The folder is stored before the checks, so a worker that is already running uses it at
        // its next rescan even though this call starts nothing.
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        mRecordingsFolder = folder;
    }
    if (!NoxFile_DirectoryExists(folder)) {
        KTAVAssertionFailed();
        return KTAVResult::ErrInvalidParameter;
    }
    if (mThread.IsRunning()) {
        KTAVAssertionFailed();
        return KTAVResult::OkNoDataChanged;
    }
    return mThread.Start(&ThreadEntry, this, kThreadName) ? KTAVResult::Ok : KTAVResult::ErrUnknown;
}

KTAVResult KTAVRecordingConversion::Stop() {
    if (!mThread.IsRunning()) return KTAVResult::OkNoDataChanged;
    // The worker never waits for a caller's lock while it is asked to stop,
    // so no lock is held here.
    if (mThread.Stop(kStopTimeoutMs, true, true)) return KTAVResult::Ok;
    KTAVAssertionFailed();
    return KTAVResult::ErrUnknown;
}

int64_t KTAVRecordingConversion::ThreadEntry(void* user) {
    if (user != nullptr) static_cast<KTAVRecordingConversion*>(user)->Run();
    return 0;
}

bool KTAVRecordingConversion::ShouldEnd() {
    return mThread.IsStopRequested() || KTAV_MP4::MP4Helper::ShouldCancelRecordingFileWork();
}

// Sleeps in steps of 10 ms, so a stop request is noticed quickly however long the pause is.
void KTAVRecordingConversion::Pause() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(mPassPauseUsec.load());
    while (!mThread.IsStopRequested() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void KTAVRecordingConversion::Run() {
    if (mThread.IsStopRequested()) return;
    int passesLeft = kPassesWithoutWork;
    while (passesLeft > 0 && !ShouldEnd()) {
        // Cleared before the listing: a request made while it runs is kept.
        if (mRescanRequested.exchange(false)) Rescan();
        if (ShouldEnd()) return;
        {
            std::lock_guard<std::recursive_mutex> lock(mMutex);
            // The lock is held through the trims, so Start waits until the queue is empty or the
            // worker is told to end. That is checked between files.
            while (!mQueue.empty() && !ShouldEnd()) {
                const std::string path = mQueue.front().mFile.mLocation;
                // The file may have been moved or deleted since the listing; then its entry is
                // just dropped.
                if (NoxFile_Exists(path)) {
                    KTAVDuration cut;
                    KTAVDuration unused;
                    // The mark is cleared only after a successful trim. A file that failed leaves
                    // the queue but keeps its mark, so the next rescan lists it again.
                    if (KTAV_MP4::MP4Helper::TrimMP4(path, false, false, cut, unused).Succeeded())
                        KTAV_MP4::SetRequiresTrimmingMP4(path, false);
                }
                mQueue.pop_front();
            }
        }
        if (ShouldEnd()) return;
        Pause();
        bool empty = false;
        {
            std::lock_guard<std::recursive_mutex> lock(mMutex);
            empty = mQueue.empty();
        }
        // The count goes 2, 1, 0 and is not reset. The rescan requested here lets the second pass
        // pick up files marked during the first, or retry failed ones.
        if (empty) {
            --passesLeft;
            mRescanRequested.store(true);
        }
        if (mThread.IsStopRequested()) return;
    }
}

void KTAVRecordingConversion::Rescan() {
    std::string folder;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        folder = mRecordingsFolder;
    }
    // Listed without the lock, so Start is not held up by the folder scan. The queue is then
    // replaced rather than extended, which keeps a file from being queued twice.
    const std::vector<KTAVRecordingMetaData> recordings =
        KTAVRecordingHelper::GetInstance().GetRecordings(folder, true, false);
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mQueue.clear();
    for (const KTAVRecordingMetaData& recording : recordings)
        if (recording.mFile.mRequiresTrimming) mQueue.push_back(recording);
}

}  // namespace KTAV_Recording
