#pragma once

#include "engine/core/KTAVResult.h"
#include "engine/core/KTAVTimestamp.h"
#include "engine/core/KTAVUnitPtr.h"
#include "engine/manager/KTAVSourceDescriptor.h"
#include "engine/recording/metadata/KTAVRecordingMetaData.h"

#include <cstdint>
#include <string>
#include <vector>

// What recording control asks of the preview pipeline, which lives above
// the recording layer: its recorder chains, its recordings list and its list
// of stopped sub-recordings, a snapshot of its picture, its audio routing
// and whether it is initialised. The preview pipeline implements it;
// recording control finds it on the manager's preview pipeline.
class KTAVRecordingPipelineInterface {
public:
    virtual ~KTAVRecordingPipelineInterface() = default;

    // Encoders, audio routing and one recorder sink (type 2) for the
    // sources; an empty name asks for a date-stamped one, a start time of -1
    // for none. The recording's metadata joins the recordings list.
    virtual KTAVResult AddRecorder(const std::vector<KTAVSourceDescriptor>& sources, int32_t recordingType,
                                   int32_t clipContentType, const std::string& name, KTAVTimestamp startTime) = 0;
    // Finishes the recorder of that recording and removes what was made for it.
    virtual void RemoveRecorder(const std::string& recordingID) = 0;
    virtual std::vector<KTAV_Recording::KTAVRecordingMetaData> GetRecordings() const = 0;
    // The recording of clip number 0 and the one of clip content type 2.
    virtual std::string GetMainRecordingID() const = 0;
    virtual std::string GetContentType2RecordingID() const = 0;
    // True while the main recording's recorder exists; gives its
    // "Recording Full Path".
    virtual bool GetMainRecordingFullPath(std::string* path) const = 0;

    virtual void AddStoppedRecording(const KTAV_Recording::KTAVRecordingMetaData& metadata) = 0;
    virtual void ClearStoppedRecordings() = 0;
    virtual std::vector<KTAV_Recording::KTAVRecordingMetaData> GetStoppedRecordings() const = 0;

    // Saves the next picture as a PNG file at the path, scaled to width.
    virtual KTAVResult RequestSnapshot(const std::string& path, int32_t width) = 0;
    virtual KTAVResult ConfigureAudioMixerRouting(const std::vector<KTAVSourceDescriptor>& sources,
                                                  const std::string& targetID) = 0;
    // The recording's video encoder and AAC encoder; true when found.
    virtual bool FindRecordingEncoders(const std::string& recordingID, KTAVUnitPtr* videoEncoder,
                                       KTAVUnitPtr* audioEncoder) = 0;
    virtual bool IsPipelineInitialized() const = 0;
};
