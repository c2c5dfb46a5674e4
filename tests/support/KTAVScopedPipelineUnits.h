#pragma once

#include "tests/support/KTAVTestSourceUnits.h"

// The units a pipeline needs, registered for the life of the object: the
// processor (filter type 1) and the stand-ins for the video mixer (4) and
// the PCM audio mixer (8).
class KTAVScopedPipelineUnits {
public:
    KTAVScopedPipelineUnits();

private:
    KTAVScopedUnitType mProcessor;
    KTAVScopedUnitType mVideoMixer;
    KTAVScopedUnitType mAudioMixer;
};
