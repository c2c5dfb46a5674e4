#pragma once

// The choice of a pipeline's video encoder and the lookup of a recording's
// encoders. Each takes the pipeline it works on first.

#include "engine/core/KTAVResult.h"
#include "engine/core/KTAVUnitPtr.h"
#include "engine/settings/KTAVVideoEncoderConfiguration.h"
#include "engine/settings/KTAVVideoEncoderSelector.h"

#include <memory>
#include <string>

class KTAVGPUInterface;
class KTAVPipeline;

// Chooses the encoder from the settings' "videoEncoder" (or the capture
// device's own encoder when the main source is one of the maker's devices
// that has one), resolves it against the usable encoders and the GPUs, and
// hands the settings with the choice to the engine manager, listeners told
// on their own thread and "Settings.json" written. The manager's answer
// (OkNoDataChanged when nothing changed); ErrNullPointer, with nothing
// written, for a pipeline without GPU.
KTAVResult SelectVideoEncoder(const std::shared_ptr<KTAVPipeline>& pipeline);

// Keeps a selection the machine can serve: a type missing from the usable
// encoders becomes 0; a GPU-vendor type stands when a GPU of its vendor is
// listed, any other non-zero type stands; otherwise the first usable encoder
// is taken (automatic), or, when there is none or it is of type 0, the
// vendor encoder of the pipeline's GPU on that GPU. OkNoDataChanged;
// ErrNullPointer, with the selector unchanged, without GPU.
KTAVResult ResolveVideoEncoderSelection(KTAVVideoEncoderSelector& selector,
                                        const std::shared_ptr<KTAVGPUInterface>& gpu);

// A copy of the configuration the pipeline's recordings encode with.
KTAVVideoEncoderConfiguration GetActiveVideoEncoderConfiguration(const std::shared_ptr<KTAVPipeline>& pipeline);

// The video encoder (of the active encoder type) and the AAC encoder that
// the pipeline owns under the recording's ID as lookup name. Each out
// reference is set only when given and found; true when either was found.
bool FindRecordingEncoders(const std::shared_ptr<KTAVPipeline>& pipeline, const std::string& recordingID,
                           KTAVUnitPtr* videoEncoder, KTAVUnitPtr* aacEncoder);
