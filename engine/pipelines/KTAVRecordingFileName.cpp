/*
 * Builds a file name from a prefix chosen by the recording type, plus a time stamp, an ID or
 * nothing. Two counters feed it: one shared by the whole process for type 1, and one the caller
 * owns for types 2 and 4.
 */
#include "engine/pipelines/KTAVRecordingFileName.h"

#include "engine/manager/KTAVManager.h"
#include "portable-core/base/KTAVAssertionFailed.h"

#include <atomic>

namespace {

std::atomic<int32_t> gMainRecordingCounter{0};

} // namespace

KTAVRecordingFileName MakeRecordingFileName(int32_t recordingType, const std::string& recordingID,
                                            int32_t& subtrackClipCounter, std::time_t now)
{
    KTAVRecordingFileName name;
    const std::string prefix = KTAVManager::GetRecordingFilePrefix(recordingType);
    switch (recordingType) {
    case 1: {
        std::tm local{};
        localtime_r(&now, &local);
        char stamp[32] = {};
        std::strftime(stamp, sizeof(stamp), "%Y-%m-%d_%H-%M-%S", &local);
        // fetch_add returns the value before the increment, so the first name ends in "-0", and
        // concurrent callers get different numbers.
        name.mName = prefix + stamp + "-" + std::to_string(gMainRecordingCounter.fetch_add(1));
        name.mMain = true;
        break;
    }
    case 2:
    case 4:
        name.mName = prefix + recordingID;
        // Incremented before use: a counter at 0 gives clip 1.
        name.mClipNumber = ++subtrackClipCounter;
        break;
    case 3:
        name.mName = prefix;
        name.mMain = true;
        break;
    default:
        KTAVAssertionFailed();
        name.mName = prefix;
        break;
    }
    return name;
}

void ResetRecordingFileNameCounterForTesting()
{
    gMainRecordingCounter.store(0);
}
