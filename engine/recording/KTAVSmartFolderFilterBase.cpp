/*
 * Puts a cache lookup before and a store after a filter's evaluation. Only a filter with a name
 * takes part, since the name is half of the cache key; filters inside a tree have none and are
 * evaluated directly.
 */
#include "engine/recording/KTAVSmartFolderFilterBase.h"

#include "engine/recording/KTAVSmartFolderManager.h"
#include "portable-core/base/KTAVAssertionFailed.h"

KTAVResult KTAVSmartFolderFilterBase::EvaluateWithCache(const std::shared_ptr<const KTAVSmartFolderFilterBase>& filter,
                                                        const KTAV_Recording::KTAVRecordingMetaData& metadata,
                                                        const std::weak_ptr<KTAVSmartFolderManager>& manager,
                                                        bool& match)
{
    // Held for the whole call, so the manager outlives the evaluation that uses its cache.
    const std::shared_ptr<KTAVSmartFolderManager> owner = manager.lock();
    if (!owner) {
        KTAVAssertionFailed();
        return KTAVResult(KTAVResult::ErrNullPointer);
    }
    if (!filter)
        return KTAVResult(KTAVResult::ErrNullPointer);
    const bool named = !filter->mName.empty();
    if (named && owner->GetCachedResult(filter->mName, metadata, match).IsCode(KTAVResult::Ok))
        return KTAVResult(KTAVResult::Ok);
    const KTAVResult result = filter->Evaluate(metadata, manager, match);
    // A failed evaluation is not stored, so the next call tries again.
    if (result.Succeeded() && named)
        owner->StoreCachedResult(filter->mName, metadata, match);
    return result;
}
