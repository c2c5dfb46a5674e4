// Feeds arbitrary bytes as an MPEG video elementary stream to the MPEG video
// host with the QV_MPEG1 slice kernels behind it: the host's parsers check
// the headers, every slice copy ends at a guard page after its zero padding,
// the picture planes and windows end at one a spare line below the picture
// and window, and every kernel result must be one of the kernels' result words. Each
// input is decoded in the form the processor has and again in the scalar
// form; the two must give the same pictures and windows. The input's last
// three bytes choose the kernels (the I, P and B kernels of one group, so
// all 29 kernels are reached; the stream's own vectors drive P and B), the
// window crop, and whether the windows start or end flush against a guard
// page. Inputs whose sequence header asks for more than 1920 x 1152 samples
// are skipped, to keep each run short.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "MpegVideoFuzzing.h"
#include "portable-core/decoderkernels/mpeg1video/QV_MPEG1.h"
#include "tests/support/decoderkernels/mpeg1video/CQVMpeg1SliceKernelAdapter.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"

namespace {

using MpegVideoFuzz::Output;

// The kernels the host calls for I, P and B pictures: those of one group
// (with or without the luma map for I pictures), or the MPEG-2-rule I kernel.
struct Kernel {
    QVMpeg1Entry intra, predicted, bidirectional;
    bool output, packed, half;
};

const Kernel kKernels[] = {
    {VU_QVMpeg1_DecodeISliceEntry, VU_QVMpeg1_DecodePSliceEntry, VU_QVMpeg1_DecodeBSliceEntry, false, false, false},
    {VU_QVMpeg1_DecodeISliceMapEntry, VU_QVMpeg1_DecodePSliceEntry, VU_QVMpeg1_DecodeBSliceEntry, false, false, false},
    {VU_QVMpeg1_DecodeISlice_Mpeg2Entry, VU_QVMpeg1_DecodePSliceEntry, VU_QVMpeg1_DecodeBSliceEntry, false, false,
     false},
    {VU_QVMpeg1_DecodeISlice_Packed422Entry, VU_QVMpeg1_DecodePSlice_Packed422Entry,
     VU_QVMpeg1_DecodeBSlice_Packed422Entry, true, true, false},
    {VU_QVMpeg1_DecodeISliceMap_Packed422Entry, VU_QVMpeg1_DecodePSlice_Packed422Entry,
     VU_QVMpeg1_DecodeBSlice_Packed422Entry, true, true, false},
    {VU_QVMpeg1_DecodeISlice_Packed422AdaptiveEntry, VU_QVMpeg1_DecodePSlice_Packed422AdaptiveEntry,
     VU_QVMpeg1_DecodeBSlice_Packed422AdaptiveEntry, true, true, false},
    {VU_QVMpeg1_DecodeISliceMap_Packed422AdaptiveEntry, VU_QVMpeg1_DecodePSlice_Packed422AdaptiveEntry,
     VU_QVMpeg1_DecodeBSlice_Packed422AdaptiveEntry, true, true, false},
    {VU_QVMpeg1_DecodeISlice_Packed422HalfEntry, VU_QVMpeg1_DecodePSlice_Packed422HalfEntry,
     VU_QVMpeg1_DecodeBSlice_Packed422HalfEntry, true, true, true},
    {VU_QVMpeg1_DecodeISliceMap_Packed422HalfEntry, VU_QVMpeg1_DecodePSlice_Packed422HalfEntry,
     VU_QVMpeg1_DecodeBSlice_Packed422HalfEntry, true, true, true},
    {VU_QVMpeg1_DecodeISlice_Planar420Entry, VU_QVMpeg1_DecodePSlice_Planar420Entry,
     VU_QVMpeg1_DecodeBSlice_Planar420Entry, true, false, false},
    {VU_QVMpeg1_DecodeISliceMap_Planar420Entry, VU_QVMpeg1_DecodePSlice_Planar420Entry,
     VU_QVMpeg1_DecodeBSlice_Planar420Entry, true, false, false},
    {VU_QVMpeg1_DecodeISlice_Planar420FilteredEntry, VU_QVMpeg1_DecodePSlice_Planar420FilteredEntry,
     VU_QVMpeg1_DecodeBSlice_Planar420FilteredEntry, true, false, false},
    {VU_QVMpeg1_DecodeISliceMap_Planar420FilteredEntry, VU_QVMpeg1_DecodePSlice_Planar420FilteredEntry,
     VU_QVMpeg1_DecodeBSlice_Planar420FilteredEntry, true, false, false},
    {VU_QVMpeg1_DecodeISlice_Planar420HalfEntry, VU_QVMpeg1_DecodePSlice_Planar420HalfEntry,
     VU_QVMpeg1_DecodeBSlice_Planar420HalfEntry, true, false, true},
    {VU_QVMpeg1_DecodeISliceMap_Planar420HalfEntry, VU_QVMpeg1_DecodePSlice_Planar420HalfEntry,
     VU_QVMpeg1_DecodeBSlice_Planar420HalfEntry, true, false, true},
};

struct Setup {
    const Kernel* kernel = &kKernels[0];
    int32_t cropX = 0, cropY = 0;
    bool flushStart = false;
};

Setup SetupFrom(const uint8_t* data, size_t size)
{
    Setup s;
    if (size < 3)
        return s;
    const uint8_t* t = data + size - 3;
    s.kernel = &kKernels[t[0] % (sizeof(kKernels) / sizeof(kKernels[0]))];
    s.cropX = t[1] & 0x3F;
    s.cropY = 16 * (t[2] & 3);
    s.flushStart = (t[2] & 4) != 0;
    return s;
}

Output Decode(std::span<const uint8_t> stream, const Setup& setup)
{
    CQVMpeg1SliceKernelAdapter kernel(setup.kernel->intra, setup.kernel->predicted, setup.kernel->bidirectional);
    kernel.SetGuardedPlanes(true);
    if (setup.kernel->output)
        kernel.SetOutput(setup.kernel->packed, setup.kernel->half, setup.cropX, setup.cropY, setup.flushStart);
    CMpegVideoHost host(kernel);
    host.Decode(stream);
    kernel.FinishPicture();
    if (kernel.MalformedResults() != 0)
        abort();
    Output out{host.Frames(), {}};
    for (int p = 0; p < 3; ++p)
        out.windows[p] = kernel.OutputsByPicture(p);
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
