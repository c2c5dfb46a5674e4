// Feeds arbitrary bytes as the queries of two smart folders, "A" and "B",
// which may name each other through "RECORDING" references: the bytes before
// the first NUL are A's query, the rest B's. Both are stored, evaluated on a
// fixed recording (with result caching on for odd input lengths), asked for
// their dependents and removed. Nothing may crash, loop or throw.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "engine/recording/KTAVSmartFolderManager.h"

namespace {

KTAV_Recording::KTAVRecordingMetaData MakeRecording()
{
    KTAV_Recording::KTAVRecordingMetaData r;
    r.mContent.mTitle = "Boss \"fight\"";
    r.mContent.mGame = "race";
    r.mContent.mTags = {"boss", "speed"};
    r.mContent.mRating = 4;
    r.mFile.mFileSizeBytes = 5242880;
    r.mFile.mCreationDate = 1475661600;
    r.mFile.mOriginalLocation = "/recordings/a.mp4";
    r.mFormat.mVideoSize = {1920, 1080};
    r.mFormat.mVideoFrameRate = 59.94;
    r.mFormat.mVideoDurationUsec = 60000000;
    r.mFormat.mTimeshiftedPartUsec = 1000000;
    r.mMisc.mEncoder = "x264";
    r.mMisc.mCaptureSoftwareVersion = "1.4.9.9";
    r.mMisc.mIsHDR = true;
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const KTAV_Recording::KTAVRecordingMetaData recording = MakeRecording();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string queryA = input.substr(0, split);
    const std::string queryB = split == std::string::npos ? std::string() : input.substr(split + 1);

    const auto manager = KTAVSmartFolderManager::Create();
    manager->SetResultCaching(size % 2 == 1);
    manager->SetSmartFolderQuery("A", queryA);
    manager->SetSmartFolderQuery("B", queryB);
    // Set A again now that B exists, so references from A to B compile B.
    manager->SetSmartFolderQuery("A", queryA);
    for (const char* folder : {"A", "B", "A"}) {
        bool match = false;
        manager->MatchesSmartFolder(folder, recording, match);
        std::set<std::string> dependents;
        manager->GetDependentFolders(folder, dependents);
    }
    manager->RemoveSmartFolders({"A"});
    manager->RemoveSmartFolders({"B"});
    manager->RemoveSmartFolders({"A", "B"});
    bool match = false;
    manager->MatchesSmartFolder("B", recording, match);
    return 0;
}
