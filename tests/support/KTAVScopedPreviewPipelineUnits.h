#pragma once

#include "tests/support/KTAVTestSourceUnits.h"


// The units a preview pipeline makes, registered for the life of the
// object as their stand-ins: the preview sink (sink type 1) with its video
// renderer (3) and audio renderer (5), the NDI sink (8), the MP4
// multiplexer (filter type 12) and the live-commentary source (source type
// 2, audio). A renderer left out has no constructor while the object
// lives, so making it fails.
class KTAVScopedPreviewPipelineUnits {
public:
    struct Leave {
        bool videoRenderer = false;
        bool audioRenderer = false;
    };

    KTAVScopedPreviewPipelineUnits();
    explicit KTAVScopedPreviewPipelineUnits(Leave leave);

private:
    KTAVScopedUnitType mPreviewSink;
    KTAVScopedUnitType mVideoRenderer;
    KTAVScopedUnitType mAudioRenderer;
    KTAVScopedUnitType mNDISink;
    KTAVScopedUnitType mMultiplexer;
    KTAVScopedUnitType mLiveCommentarySource;
};
