#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "engine/core/KTAVResult.h"
#include "engine/recording/KTAVSmartFolderDefinitions.h"
#include "engine/recording/KTAVSmartFolderDependencyIndex.h"
#include "engine/recording/KTAVSmartFolderFilterBase.h"
#include "engine/recording/KTAVSmartFolderResultCache.h"
#include "engine/recording/metadata/KTAVRecordingMetaData.h"

// The recording library's owner of smart folders: each folder's query text
// and compiled filter, the references between folders and a cache of filter
// results. Always made shared (Create); filters hold it only weakly.
//
// One mutex guards the definitions and the dependency index, so library
// operations may come from any thread. Compiled trees never change, and
// evaluation runs outside that mutex; the result cache has its own.
class KTAVSmartFolderManager : public std::enable_shared_from_this<KTAVSmartFolderManager> {
public:
    static std::shared_ptr<KTAVSmartFolderManager> Create();

    // Stores the query (a text that does not parse stays stored) and compiles it.
    KTAVResult SetSmartFolderQuery(const std::string& folder, const std::string& query);
    // ErrInvalidOperation, with nothing removed, while a folder outside the
    // set references one inside.
    KTAVResult RemoveSmartFolders(const std::set<std::string>& folders);
    KTAVResult RemoveSmartFolder(const std::string& folder);
    // Compiles the folder when needed and evaluates the recording against it.
    KTAVResult MatchesSmartFolder(const std::string& folder, const KTAV_Recording::KTAVRecordingMetaData& metadata,
                                  bool& match);
    // Every folder that references folder directly or through others.
    KTAVResult GetDependentFolders(const std::string& folder, std::set<std::string>& out);
    KTAVResult CompileSmartFolder(const std::string& folder, std::shared_ptr<KTAVSmartFolderFilterBase>& filter);

    static std::string EscapeQueryValue(const std::string& text);
    static std::string UnescapeQueryValue(const std::string& text);

    // Either switch empties the cache; results are stored only while on.
    void SetResultCaching(bool enabled);
    void StoreCachedResult(const std::string& folder, const KTAV_Recording::KTAVRecordingMetaData& metadata,
                           bool match);
    KTAVResult GetCachedResult(const std::string& folder, const KTAV_Recording::KTAVRecordingMetaData& metadata,
                               bool& match) const;

    // The compile step's access to the definitions and the index.
    KTAVResult AddFolderReference(const std::string& referencing, const std::string& referenced);
    // ErrInvalidState when the references recorded so far hold a cycle
    // through folder's dependents.
    KTAVResult CheckFolderReferences(const std::string& folder);
    // Forgets every reference folder makes.
    void RemoveFolderReferences(const std::string& folder);
    KTAVResult FindFilter(const std::string& folder, std::shared_ptr<KTAVSmartFolderFilterBase>& filter) const;
    KTAVResult FindQuery(const std::string& folder, std::string& query) const;
    void StoreFilter(const std::string& folder, const std::shared_ptr<KTAVSmartFolderFilterBase>& filter);

private:
    KTAVSmartFolderManager() = default;

    // Drops the cached results of folder and of every folder built on it.
    void ForgetResultsOf(const std::string& folder);

    mutable std::recursive_mutex mMutex;  // definitions, index, generation
    KTAVSmartFolderDefinitions mDefinitions;
    KTAVSmartFolderResultCache mResultCache;
    KTAVSmartFolderDependencyIndex mDependencyIndex;
    std::atomic<bool> mResultCaching{false};
    // Counts changes of queries, folders and the caching switch; a result
    // computed across a change is not stored.
    uint64_t mGeneration = 1;
};
