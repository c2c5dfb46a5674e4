#pragma once

// The encoding part of a recording on a pipeline: the video-encoder
// configuration derived from the request, the main source's signal, the
// canvas and the bit-rate limits. Each takes the pipeline it works on first;
// the pipeline's encoder state is their memory between calls, serialised by
// the callers.

#include "engine/core/KTAVResult.h"
#include "engine/pipelines/KTAVSourceSignalInfo.h"
#include "engine/settings/KTAVVideoEncoderBitRateLimits.h"
#include "engine/settings/KTAVVideoEncoderConfiguration.h"

#include <cstdint>
#include <memory>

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
