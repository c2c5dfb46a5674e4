// Feeds arbitrary bytes as an MPEG video elementary stream to the MPEG video
// host with the MPEG-2 slice kernels behind it: the host's parsers check the
// headers, every slice copy ends at a guard page after its zero padding, and
// every kernel result must be one of the kernels' result words. Each input is
// decoded in the form the processor has and again in the scalar form; the
// two must give the same pictures and windows. The input's last three bytes
// also choose the kernel group (1-7), the luma overflow map, the window crop
// and the filter thresholds; planes and windows end one spare line below at
// a guard page. Inputs whose sequence header asks for more than 1920 x 1152
// samples are skipped, to keep each run short.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "MpegVideoFuzzing.h"
#include "tests/support/decoderkernels/mpeg2video/CMpeg2SliceKernelAdapter.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"

namespace {

using MpegVideoFuzz::Output;

struct Setup {
    int group = 1;
    bool lumaMap = true;
    int32_t cropX = 0, cropY = 0;
    int32_t activityThreshold = 0;
    float detailRatio = 0;
};

Setup SetupFrom(const uint8_t* data, size_t size)
{
    Setup s;
    if (size < 3)
        return s;
    const uint8_t* t = data + size - 3;
    s.group = 1 + t[0] % 7;
    s.lumaMap = s.group == 1 || (t[0] & 0x80) != 0;
    s.cropX = t[1] & 0x3F;
    s.cropY = 16 * (t[2] & 3);
    static const int32_t thresholds[4] = {-1, 0, 400, 0x7FFFFFFF};
    s.activityThreshold = thresholds[(t[2] >> 2) & 3];
    s.detailRatio = float((t[2] >> 4) & 15) / 16.0f;
    return s;
}

Output Decode(std::span<const uint8_t> stream, const Setup& setup)
{
    CMpeg2SliceKernelAdapter kernel(setup.group, setup.lumaMap);
    kernel.SetGuardedPlanes(true);
    kernel.SetWindowCrop(setup.cropX, setup.cropY);
    kernel.SetAdjust([&](Mpeg2SliceParams&, Mpeg2PictureContext& context) {
        context.activityThreshold = setup.activityThreshold;
        context.detailRatio = setup.detailRatio;
    });
    CMpegVideoHost host(kernel);
    host.Decode(stream);
    kernel.FinishPicture();
    if (kernel.MalformedResults() != 0)
        abort();
    Output out{host.Frames(), {}};
    for (int p = 0; p < 3; ++p)
        out.windows[p] = kernel.WindowsByPicture(p);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (MpegVideoFuzz::Oversized(data, size))
        return 0;
    const std::span<const uint8_t> stream(data, size);
    const Setup setup = SetupFrom(data, size);
    MpegVideoFuzz::CompareWithScalar([&] { return Decode(stream, setup); });
    return 0;
}
