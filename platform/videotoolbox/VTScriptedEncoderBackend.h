#pragma once

#include "platform/videotoolbox/VTEncoderBackend.h"
#include "platform/videotoolbox/testing/VideoToolboxTesting.h"

// An encoder that answers every frame at once with the sample its script
// describes: NAL units of the scripted sizes (an IDR or IRAP slice header on
// key frames, a plain slice otherwise, then a counting pattern without zero
// bytes), the scripted parameter sets, and the scripted failures.
class VTScriptedEncoderBackend : public VTEncoderBackend {
public:
    explicit VTScriptedEncoderBackend(VTTestingEncoderScript script);

    std::vector<VTEncodedSample> Encode(CVPixelBufferRef pixels, CMTime presentationTime,
                                        const VTEncoderSettings& settings) override;
    std::vector<VTEncodedSample> Flush() override { return {}; }

private:
    const VTTestingEncoderScript mScript;
    int mFrame = 0;
};
