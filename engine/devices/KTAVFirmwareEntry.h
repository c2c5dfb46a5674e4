#pragma once

#include "engine/usb/firmware/KTAVFirmwareVersion.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

// One firmware part of a device as the capabilities file describes it.
class KTAVFirmwareEntry {
public:
    // Fills the entry from a firmware object; absent members (or members of
    // another type) take the fixed defaults, never another entry's.
    void Parse(const nlohmann::json& object);

    // 0 to 3, set by the reader from the part's position.
    int32_t mPart = -1;
    std::string mFileName;
    KTAVFirmwareVersion mVersion;
    int32_t mUpdateDurationSeconds = 0;
    bool mHiddenFirmwareUpdate = false;
    int32_t mPostAction = -1;
    int32_t mUpdateOrder = -1;
    bool mMustDisconnectHDMI = false;
};
