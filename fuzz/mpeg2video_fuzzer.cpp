// Feeds arbitrary bytes as an MPEG video elementary stream to the MPEG video
// host with the MPEG-2 slice kernels behind it: the host's parsers check the
// headers, every slice copy ends at a guard page after its zero padding, and
// every kernel result must be one of the kernels' result words. Each input is
// decoded in the form the processor has and again in the scalar form; the
// two must give the same pictures. Inputs whose sequence header asks for
// more than 1920 x 1152 samples are skipped, to keep each run short.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "tests/support/decoderkernels/mpeg2video/CMpeg2SliceKernelAdapter.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"

namespace {

bool Oversized(const uint8_t* data, size_t size)
{
    for (size_t i = 0; i + 7 < size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1)
            continue;
        const uint8_t* u = data + i + 4;
        if (data[i + 3] == 0xB3) {
            const int width = (u[0] << 4) | (u[1] >> 4), height = ((u[1] & 15) << 8) | u[2];
            if (width > 1920 || height > 1152)
                return true;
        } else if (data[i + 3] == 0xB5 && (u[0] >> 4) == 1) {
            // The sequence extension's size extensions multiply the size by 4096.
            const int horizontal = ((u[1] & 1) << 1) | (u[2] >> 7), vertical = (u[2] >> 5) & 3;
            if (horizontal != 0 || vertical != 0)
                return true;
        }
    }
    return false;
}

std::vector<MpegDecodedFrame> Decode(std::span<const uint8_t> stream)
{
    CMpeg2SliceKernelAdapter kernel;
    CMpegVideoHost host(kernel);
    host.Decode(stream);
    if (kernel.MalformedResults() != 0)
        abort();
    return host.Frames();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (Oversized(data, size))
        return 0;
    const std::span<const uint8_t> stream(data, size);
    const std::vector<MpegDecodedFrame> frames = Decode(stream);
    if ((NoxCpuInfo.featureFlags & NoxCpuSSE41) == 0)
        return 0;
    CNoxCpuFeatureOverride scalar(NoxCpuInfo.featureFlags & ~NoxCpuSSE41);
    const std::vector<MpegDecodedFrame> plain = Decode(stream);
    if (plain.size() != frames.size())
        abort();
    for (size_t i = 0; i < frames.size(); ++i)
        for (int c = 0; c < 3; ++c)
            if (plain[i].planes[c] != frames[i].planes[c])
                abort();
    return 0;
}
