#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/KTAVVersionNumber.h"

// The kinds of metadata values a smart-folder comparison reads.
enum KTAVSmartFolderValueKind : int32_t {
    KTAVSmartFolderValueKindText = 0,
    KTAVSmartFolderValueKindInteger = 1,
    KTAVSmartFolderValueKindReal = 2,
    KTAVSmartFolderValueKindTextList = 3,
    KTAVSmartFolderValueKindVersion = 4,
    KTAVSmartFolderValueKindBool = 5,
};

// One metadata field as a comparison sees it; only the member of its kind is used.
struct KTAVSmartFolderFieldValue {
    std::string text;
    int64_t integer = 0;
    double real = 0;
    std::vector<std::string> texts;
    KTAVVersionNumber version;
    bool flag = false;
    KTAVSmartFolderValueKind kind = KTAVSmartFolderValueKindText;
};
