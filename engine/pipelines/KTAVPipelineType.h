#pragma once

#include <cstdint>

// What a pipeline stands for.
enum KTAVPipelineType : int32_t {
    KTAVPipelineTypeUnknown = 0,
    // The live road from the capture device to the NDI sink and the previews.
    KTAVPipelineTypePreview = 1,
    // A recorded file played back.
    KTAVPipelineTypePlayback = 2,
};
