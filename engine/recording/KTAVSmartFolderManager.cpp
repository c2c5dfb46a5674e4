/*
 * Ties the query parser, the dependency index, the definitions and the result cache together under
 * one mutex. The mutex is recursive because compiling, started here with it held, calls back into
 * methods such as FindFilter and AddFolderReference that lock it again. New queries, removals and
 * caching switches raise mGeneration. MatchesSmartFolder notes that number together with the tree
 * it takes, evaluates with the mutex released, and StoreCachedResult drops the answer when the
 * number has moved on.
 */
#include "engine/recording/KTAVSmartFolderManager.h"

#include "engine/recording/KTAVSmartFolderQueryParser.h"

namespace {

// The generation an evaluation on this thread started in; 0 outside one.
thread_local uint64_t tEvaluationGeneration = 0;

// Marks this thread as evaluating for the lifetime of the object. The destructor puts the former
// value back, so the mark is right again on every way out of the scope.
class EvaluationGeneration {
public:
    explicit EvaluationGeneration(uint64_t generation) : mOuter(tEvaluationGeneration)
    {
        // A nested evaluation keeps the outer one's start.
        if (mOuter == 0)
            tEvaluationGeneration = generation;
    }
    ~EvaluationGeneration() { tEvaluationGeneration = mOuter; }
    EvaluationGeneration(const EvaluationGeneration&) = delete;
    EvaluationGeneration& operator=(const EvaluationGeneration&) = delete;

private:
    uint64_t mOuter;
};

}  // namespace

std::shared_ptr<KTAVSmartFolderManager> KTAVSmartFolderManager::Create()
{
    // The constructor is private, which std::make_shared could not call.
    return std::shared_ptr<KTAVSmartFolderManager>(new KTAVSmartFolderManager());
}

KTAVResult KTAVSmartFolderManager::SetSmartFolderQuery(const std::string& folder, const std::string& query)
{
    const std::shared_ptr<KTAVSmartFolderManager> self = shared_from_this();
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    ++mGeneration;
    mDefinitions.SetQuery(folder, query);
    // Folders that reference this one have answers built on its old query, so theirs go as well:
    // with B naming A, a new query for A drops the entries of both.
    ForgetResultsOf(folder);
    // Compile records the references of the new text. Old ones left behind would keep folders that
    // are no longer named from being removed.
    mDependencyIndex.RemoveReferencesFrom(folder);
    return KTAVSmartFolderQueryParser::Compile(folder, self);
}

KTAVResult KTAVSmartFolderManager::RemoveSmartFolders(const std::set<std::string>& folders)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // The index goes first because it is the step that can refuse. Definitions and cache are
    // touched only after it agreed, so a refusal leaves everything as it was.
    const KTAVResult result = mDependencyIndex.RemoveFolders(folders);
    if (!result.Succeeded())
        return result;
    ++mGeneration;
    for (const std::string& folder : folders) {
        mDefinitions.Remove(folder);
        mResultCache.RemoveFolder(folder);
    }
    return result;
}

KTAVResult KTAVSmartFolderManager::RemoveSmartFolder(const std::string& folder)
{
    return RemoveSmartFolders({folder});
}

KTAVResult KTAVSmartFolderManager::MatchesSmartFolder(const std::string& folder,
                                                      const KTAV_Recording::KTAVRecordingMetaData& metadata,
                                                      bool& match)
{
    // During a filtering pass a folder's answer is usually known already; an
    // entry exists only for a folder whose current filter produced it.
    if (mResultCaching && mResultCache.Get(folder, metadata, match).IsCode(KTAVResult::Ok))
        return KTAVResult(KTAVResult::Ok);
    const std::shared_ptr<KTAVSmartFolderManager> self = shared_from_this();
    std::shared_ptr<KTAVSmartFolderFilterBase> filter;
    uint64_t generation = 0;
    {
        // The tree and the generation are taken under one lock, so the number belongs to exactly
        // this tree. If it is 5 here and a new query makes it 6 during the evaluation,
        // StoreCachedResult sees 5 against 6 and keeps nothing.
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        const KTAVResult compiled = KTAVSmartFolderQueryParser::Compile(folder, self, filter);
        if (!compiled.Succeeded())
            return compiled;
        generation = mGeneration;
    }
    EvaluationGeneration scope(generation);
    return KTAVSmartFolderFilterBase::EvaluateWithCache(filter, metadata, self, match);
}

KTAVResult KTAVSmartFolderManager::GetDependentFolders(const std::string& folder, std::set<std::string>& out)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mDependencyIndex.GetDependents(folder, out);
}

KTAVResult KTAVSmartFolderManager::CompileSmartFolder(const std::string& folder,
                                                      std::shared_ptr<KTAVSmartFolderFilterBase>& filter)
{
    const std::shared_ptr<KTAVSmartFolderManager> self = shared_from_this();
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return KTAVSmartFolderQueryParser::Compile(folder, self, filter);
}

std::string KTAVSmartFolderManager::EscapeQueryValue(const std::string& text)
{
    std::string copy = text;
    KTAVSmartFolderQueryParser::EscapeQuotes(copy);
    return copy;
}

std::string KTAVSmartFolderManager::UnescapeQueryValue(const std::string& text)
{
    std::string copy = text;
    KTAVSmartFolderQueryParser::UnescapeQuotes(copy);
    return copy;
}

void KTAVSmartFolderManager::SetResultCaching(bool enabled)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // Raised so that an evaluation begun before the switch cannot put its answer into the emptied
    // cache.
    ++mGeneration;
    mResultCaching = enabled;
    mResultCache.Clear();
}

void KTAVSmartFolderManager::StoreCachedResult(const std::string& folder,
                                               const KTAV_Recording::KTAVRecordingMetaData& metadata, bool match)
{
    // Read without the mutex to spare the lock while caching is off. The test is repeated under
    // the lock, since the switch may be thrown in between.
    if (!mResultCaching)
        return;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // A result from a tree that was replaced meanwhile is not kept.
    if (!mResultCaching || (tEvaluationGeneration != 0 && tEvaluationGeneration != mGeneration))
        return;
    // Done with mMutex still held, so no change of a query can slip in between the generation test
    // and the store.
    mResultCache.Set(folder, metadata, match);
}

KTAVResult KTAVSmartFolderManager::GetCachedResult(const std::string& folder,
                                                   const KTAV_Recording::KTAVRecordingMetaData& metadata,
                                                   bool& match) const
{
    // Takes no mMutex: the cache locks itself, and lookups do not wait for a compile in progress.
    return mResultCache.Get(folder, metadata, match);
}

KTAVResult KTAVSmartFolderManager::AddFolderReference(const std::string& referencing,
                                                      const std::string& referenced)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mDependencyIndex.AddReference(referencing, referenced);
}

KTAVResult KTAVSmartFolderManager::CheckFolderReferences(const std::string& folder)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // Thrown away afterwards; what counts is whether the index could build its closure.
    std::set<std::string> dependents;
    return mDependencyIndex.GetDependents(folder, dependents);
}

void KTAVSmartFolderManager::RemoveFolderReferences(const std::string& folder)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mDependencyIndex.RemoveReferencesFrom(folder);
}

KTAVResult KTAVSmartFolderManager::FindFilter(const std::string& folder,
                                              std::shared_ptr<KTAVSmartFolderFilterBase>& filter) const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mDefinitions.FindFilter(folder, filter);
}

KTAVResult KTAVSmartFolderManager::FindQuery(const std::string& folder, std::string& query) const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mDefinitions.FindQuery(folder, query);
}

void KTAVSmartFolderManager::StoreFilter(const std::string& folder,
                                         const std::shared_ptr<KTAVSmartFolderFilterBase>& filter)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mDefinitions.StoreFilter(folder, filter);
}

// Reads the index without locking, so the caller must hold mMutex.
void KTAVSmartFolderManager::ForgetResultsOf(const std::string& folder)
{
    mResultCache.RemoveFolder(folder);
    std::set<std::string> dependents;
    if (mDependencyIndex.GetDependents(folder, dependents).Succeeded()) {
        for (const std::string& dependent : dependents)
            mResultCache.RemoveFolder(dependent);
    }
}
