#pragma once

#include <atomic>
#include <list>
#include <mutex>
#include <string>

#include "engine/core/KTAVResult.h"
#include "engine/recording/metadata/KTAVRecordingMetaData.h"
#include "portable-core/threads/CNoxThread.h"

namespace KTAV_Recording {

// Finishes recordings made from the timeshift buffer in the background: its
// thread lists the recordings folder, rewrites each recording marked
// "Requires Trimming" by a remux and clears the mark. After two passes
// without work it ends; Start runs it again.
class KTAVRecordingConversion {
public:
    KTAVRecordingConversion();
    virtual ~KTAVRecordingConversion();
    KTAVRecordingConversion(const KTAVRecordingConversion&) = delete;
    KTAVRecordingConversion& operator=(const KTAVRecordingConversion&) = delete;

    // The folder is stored even when it does not exist (ErrInvalidParameter).
    KTAVResult Start(const std::string& folder);
    void RequestRescan() { mRescanRequested.store(true); }
    KTAVResult Stop();
    bool IsRunning() { return mThread.IsRunning(); }
    // True while the thread has been asked to stop.
    bool IsStopRequested() { return mThread.IsStopRequested(); }

    // Pause between passes, 2 s; tests shorten it.
    void SetPassPauseForTesting(int64_t microseconds) { mPassPauseUsec.store(microseconds); }

private:
    static int64_t ThreadEntry(void* user);
    void Run();
    void Rescan();
    bool ShouldEnd();
    // Sleeps in short steps so a stop ends the pause early.
    void Pause();

    CNoxThread mThread{false};
    std::recursive_mutex mMutex;  // the queue and the folder
    std::list<KTAVRecordingMetaData> mQueue;
    std::atomic<bool> mRescanRequested{true};
    std::string mRecordingsFolder;
    std::atomic<int64_t> mPassPauseUsec{2000000};
};

}  // namespace KTAV_Recording
