/*
 * Runs the video host once with a capturing kernel, then allocates a frame buffer sized by the
 * captured setup; with no slices captured, frame stays null.
 */
#include "MpegBenchSlices.h"

#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"

std::unique_ptr<MpegBenchSlices> MpegBenchSlices::Capture(const std::vector<uint8_t>& stream, bool qvMpeg1Tables,
                                                          uint32_t capturedResult)
{
    auto s = std::make_unique<MpegBenchSlices>();
    CMpegSliceCapture kernel(*s, qvMpeg1Tables, capturedResult, 1024);
    CMpegVideoHost host(kernel);
    host.Decode(stream);
    if (!s->slices.empty()) {
        s->frame = std::make_unique<CMpegFrameBuffer>(s->setup.mbWidth, s->setup.mbHeight, 1, 0);
        // Adds the stored setup's macroblock limit once per picture, at its first slice.
        for (const auto& slice : s->slices)
            s->macroblocks += slice.firstOfPicture ? s->setup.macroblockLimit : 0;
    }
    return s;
}
