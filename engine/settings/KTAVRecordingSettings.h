#pragma once

#include "engine/core/KTAVJSONSerializationInterface.h"

#include <cstdint>
#include <string>

// Where and how recordings are made.
class KTAVRecordingSettings : public KTAVJSONSerializationInterface {
public:
    std::string ToJSON() const override;
    // Takes each key present and not null. Always 1.
    KTAVResult FromJSON(const std::string& text) override;

    bool operator==(const KTAVRecordingSettings& other) const;
    bool operator!=(const KTAVRecordingSettings& other) const { return !(*this == other); }

    std::string mRecordingFolder;
    int64_t mThumbnailWidth = 720;
    bool mEnableGOPCache = true;
    // 0..1, fed to the bit-rate model.
    double mRecordingQuality = 0.35;
};
