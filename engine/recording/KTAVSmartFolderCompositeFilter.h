/*
 * Declares the inner node of a filter tree: because a sub-filter may itself be composite, nested
 * nodes express longer conditions, and the getters let a caller walk them.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "engine/recording/KTAVSmartFolderFilterBase.h"

// Two sub-filters joined by AND (0) or OR (1); the right one is evaluated
// only when the left one does not decide.
class KTAVSmartFolderCompositeFilter : public KTAVSmartFolderFilterBase {
public:
    static constexpr int32_t kAnd = 0;
    static constexpr int32_t kOr = 1;

    KTAVSmartFolderCompositeFilter(std::shared_ptr<KTAVSmartFolderFilterBase> left,
                                   std::shared_ptr<KTAVSmartFolderFilterBase> right, int32_t combination);

    KTAVResult Evaluate(const KTAV_Recording::KTAVRecordingMetaData& metadata,
                        const std::weak_ptr<KTAVSmartFolderManager>& manager, bool& match) const override;

    const std::shared_ptr<KTAVSmartFolderFilterBase>& GetLeft() const { return mLeft; }
    const std::shared_ptr<KTAVSmartFolderFilterBase>& GetRight() const { return mRight; }
    int32_t GetCombination() const { return mCombination; }

private:
    // Ownership is shared, so a sub-filter lives at least as long as this node, even after other
    // holders let go of it.
    std::shared_ptr<KTAVSmartFolderFilterBase> mLeft;
    std::shared_ptr<KTAVSmartFolderFilterBase> mRight;
    // Compared with kOr alone during evaluation.
    int32_t mCombination;
};
