/*
 * Evaluates the left sub-filter, then the right one if still needed, passing the same metadata and
 * manager to both and using match as the running outcome.
 */
#include "engine/recording/KTAVSmartFolderCompositeFilter.h"

#include <utility>

#include "portable-core/base/KTAVAssertionFailed.h"

KTAVSmartFolderCompositeFilter::KTAVSmartFolderCompositeFilter(std::shared_ptr<KTAVSmartFolderFilterBase> left,
                                                               std::shared_ptr<KTAVSmartFolderFilterBase> right,
                                                               int32_t combination)
    : mLeft(std::move(left)), mRight(std::move(right)), mCombination(combination)
{
}

KTAVResult KTAVSmartFolderCompositeFilter::Evaluate(const KTAV_Recording::KTAVRecordingMetaData& metadata,
                                                    const std::weak_ptr<KTAVSmartFolderManager>& manager,
                                                    bool& match) const
{
    if (manager.expired()) {
        KTAVAssertionFailed();
        return KTAVResult(KTAVResult::ErrNullPointer);
    }
    // match now holds the left outcome, so the early Ok returns below need not assign it again.
    const KTAVResult left = EvaluateWithCache(mLeft, metadata, manager, match);
    if (!left.Succeeded())
        return left;
    if (mCombination == kOr) {
        if (match)
            return KTAVResult(KTAVResult::Ok);
        return EvaluateWithCache(mRight, metadata, manager, match);
    }
    // Reached for every combination other than kOr, so an unlisted number behaves as AND. A false
    // left side already settles the answer.
    if (!match)
        return KTAVResult(KTAVResult::Ok);
    return EvaluateWithCache(mRight, metadata, manager, match);
}
