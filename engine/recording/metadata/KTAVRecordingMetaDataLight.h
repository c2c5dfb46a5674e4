#pragma once

#include "engine/recording/metadata/KTAVRecordingMetaData.h"

namespace KTAV_Recording {

// The record as the recording list reads it when no cover images are wanted.
class KTAVRecordingMetaDataLight : public KTAVRecordingMetaData {
public:
    KTAVRecordingMetaDataLight() = default;
    KTAVRecordingMetaDataLight(const KTAVRecordingMetaDataLight&) = default;
    KTAVRecordingMetaDataLight& operator=(const KTAVRecordingMetaDataLight& other) {
        CopyFrom(other);
        return *this;
    }

    // Every value of other, not its cover image.
    virtual void CopyValuesFrom(const KTAVRecordingMetaData& other);
};

}  // namespace KTAV_Recording
