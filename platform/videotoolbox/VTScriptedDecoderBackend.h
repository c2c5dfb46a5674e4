#pragma once

#include "platform/videotoolbox/VTDecoderBackend.h"
#include "platform/videotoolbox/VTPicturePool.h"
#include "platform/videotoolbox/testing/VideoToolboxTesting.h"

// A decoder that answers every sample at once with one picture of the
// script's size and colour primaries (its decode time as presentation
// time), or the scripted failure.
class VTScriptedDecoderBackend : public VTDecoderBackend {
public:
    VTScriptedDecoderBackend(VTTestingDecoderScript script, uint32_t pixelFormat);

    std::vector<VTDecodedPicture> Decode(CMSampleBufferRef sample) override;
    std::vector<VTDecodedPicture> Flush() override { return {}; }

private:
    const VTTestingDecoderScript mScript;
    VTPicturePool mPool;
    int mSample = 0;
};
