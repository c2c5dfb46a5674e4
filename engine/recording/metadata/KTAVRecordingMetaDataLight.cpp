/*
 * Passes the values-only copy on to CopyValues, without the cover image.
 */
#include "engine/recording/metadata/KTAVRecordingMetaDataLight.h"

namespace KTAV_Recording {

void KTAVRecordingMetaDataLight::CopyValuesFrom(const KTAVRecordingMetaData& other) { CopyValues(other); }

}  // namespace KTAV_Recording
