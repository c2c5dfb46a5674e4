#pragma once

// The encoding part of a recording on a pipeline: the video-encoder
// configuration derived from the request, the main source's signal, the
// canvas and the bit-rate limits. Each takes the pipeline it works on first;
// the pipeline's encoder state is their memory between calls, serialised by
// the callers.

#include "engine/core/KTAVResult.h"
#include "engine/core/KTAVUnitPtr.h"
#include "engine/pipelines/KTAVSourceSignalInfo.h"
#include "engine/settings/KTAVVideoEncoderBitRateLimits.h"
#include "engine/settings/KTAVVideoEncoderConfiguration.h"

#include <cstdint>
#include <memory>
#include <string>

class KTAVPipeline;
class KTAVSource;

// The signal the main source reports; the empty record without source.
KTAVSourceSignalInfo GetSourceSignalInfo(const std::shared_ptr<KTAVSource>& source);

// Recomputes and commits the active configuration when the request, the
// main source's signal or the canvas format changed since the last commit,
// or the state is dirty: OkNoDataChanged when nothing changed, the result of
// ComputeVideoEncoderConfiguration otherwise. ErrInvalidState, state
// untouched, for a pipeline that is not initialised (unless the encoder is
// the capture device's own, type 5).
KTAVResult UpdateVideoEncoderConfiguration(KTAVPipeline& pipeline, const KTAVVideoEncoderConfiguration& requested,
                                           const KTAVVideoEncoderBitRateLimits& limits, int32_t encoderType,
                                           double quality);

// Turns the requested configuration into the one a recording encodes with:
// H.264; size and rate from the signal (type 5) or no larger than the
// canvas; 16:9; BT.709 full colour fields for a source reporting HDR; a
// 3-frame GOP and 1.2 x quality for x264 and Intel at 2160 lines and 49 fps
// or more; bit rate and maximum from the limits. ErrNullPointer, unchanged,
// without pipeline.
KTAVResult ComputeVideoEncoderConfiguration(const std::shared_ptr<KTAVPipeline>& pipeline,
                                            const std::shared_ptr<KTAVSource>& mainSource,
                                            const KTAVSourceSignalInfo& signal,
                                            KTAVVideoEncoderConfiguration& configuration, double quality,
                                            const KTAVVideoEncoderBitRateLimits& limits, int32_t encoderType);

// The recording's AAC encoder (and, when asked, its video encoder, whose
// result then counts): created, registered with the processor and named
// after the recording. ErrEncoder when neither is asked for.
KTAVResult AddRecordingEncoders(KTAVPipeline& pipeline, const std::string& recordingID, bool addVideo,
                                bool addAudio);
// The AAC encoder, initialised, named after the recording and registered
// with the processor. The manager's result of creating it.
KTAVResult AddAudioEncoder(KTAVPipeline& pipeline, const std::string& recordingID);
// Chooses the encoder from the settings, creates it, configures it from the
// pipeline's settings, initialises it, registers it with the processor and
// names it after the recording. The first failing step's result; an encoder
// made before that step is taken down again.
KTAVResult AddVideoEncoder(KTAVPipeline& pipeline, const std::string& recordingID);
// The recording's video encoder, then its AAC encoder; absent ones are skipped.
void RemoveRecordingEncoders(KTAVPipeline& pipeline, const std::string& recordingID);
void RemoveVideoEncoder(KTAVPipeline& pipeline, const std::string& recordingID);
void RemoveAudioEncoder(KTAVPipeline& pipeline, const std::string& recordingID);
// Under the unit mutex: out of the processor, released from the manager
// when the pipeline owns it, deinitialised; the pointer is reset.
void RemoveEncoderUnit(KTAVPipeline& pipeline, KTAVUnitPtr& unit);
