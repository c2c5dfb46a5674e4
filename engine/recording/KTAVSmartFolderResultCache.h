#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "engine/core/KTAVResult.h"
#include "engine/recording/metadata/KTAVRecordingMetaData.h"
#include "portable-core/threads/CNoxThreadMutex.h"

// Whether a recording matched a smart folder, remembered during one library
// filtering pass. A recording is known by the hash of its creation date and
// original location. Every operation holds the cache's own mutex.
class KTAVSmartFolderResultCache {
public:
    using Key = std::pair<std::string, uint64_t>;

    void Set(const std::string& folder, const KTAV_Recording::KTAVRecordingMetaData& metadata, bool match);
    // Ok with the stored flag, or ErrNotFound with match unchanged.
    KTAVResult Get(const std::string& folder, const KTAV_Recording::KTAVRecordingMetaData& metadata,
                   bool& match) const;
    void RemoveFolder(const std::string& folder);
    void Clear();

    static Key MakeKey(const std::string& folder, const KTAV_Recording::KTAVRecordingMetaData& metadata);

private:
    std::map<Key, bool> mEntries;
    mutable CNoxThreadMutex mMutex{true};
};
