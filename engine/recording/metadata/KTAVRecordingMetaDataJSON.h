#pragma once

#include <string>

#include "engine/core/KTAVJSONSerializationInterface.h"
#include "engine/core/KTAVResult.h"
#include "engine/recording/metadata/KTAVRecordingMetaData.h"

namespace KTAV_Recording {

// The ".json" side file of a recording: its path with the extension replaced.
std::string MetaDataJSONPath(const std::string& recordingPath);

// Reads the side file into metadata: ErrNotFound for an ".m4a" without one
// (metadata untouched), ErrCouldNotOpenFile when it cannot be read whole,
// else the result of FromJSON.
KTAVResult ReadMetaDataJSON(const std::string& recordingPath, KTAVRecordingMetaData& metadata);
// Writes the object's JSON laid out into the side file, whole (a temporary
// file renamed over it); ErrCouldNotOpenFile when that fails.
KTAVResult WriteMetaDataJSON(const std::string& recordingPath, const KTAVJSONSerializationInterface& object);

}  // namespace KTAV_Recording
