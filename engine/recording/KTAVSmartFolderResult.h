#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/KTAVResult.h"

class KTAVSmartFolderFilterBase;

// The answer of the recording helper's smart-folder requests.
struct KTAVSmartFolderResult {
    KTAVResult mResult{KTAVResult::ErrUnknown};
    bool mMatch = false;
    std::vector<std::string> mNames;
    std::shared_ptr<KTAVSmartFolderFilterBase> mFilter;
};
