#pragma once

#include <memory>
#include <string>

#include "engine/core/KTAVResult.h"
#include "engine/recording/metadata/KTAVRecordingMetaData.h"

class KTAVSmartFolderManager;

// The base of compiled smart-folder filters: a tree of them decides whether
// one recording belongs to a folder. Trees are never changed once built, so
// several threads may evaluate one at a time. The manager is held weakly.
class KTAVSmartFolderFilterBase {
public:
    virtual ~KTAVSmartFolderFilterBase() = default;

    // Sets match to whether the recording passes this filter.
    virtual KTAVResult Evaluate(const KTAV_Recording::KTAVRecordingMetaData& metadata,
                                const std::weak_ptr<KTAVSmartFolderManager>& manager, bool& match) const = 0;

    // Evaluates filter, going through the manager's result cache when the
    // filter is a folder's top filter (it carries the folder's name).
    static KTAVResult EvaluateWithCache(const std::shared_ptr<const KTAVSmartFolderFilterBase>& filter,
                                        const KTAV_Recording::KTAVRecordingMetaData& metadata,
                                        const std::weak_ptr<KTAVSmartFolderManager>& manager, bool& match);

    // Empty but on a folder's top filter, where the compile step sets it.
    std::string mName;
};
