// Feeds damaged slice data to the single-pass H.264 kernels. An input that
// starts with a start code is a stream: the host parses it and every slice it
// prepares runs through its kind's kernel. Any other input is raw slice data:
// byte 0 picks the kernel kind, byte 1 one of the slice setups made from the
// fixtures' parameter sets, byte 2 the first bit (low 3 bits) and the first
// macroblock; the rest is the RBSP. The data lies in a buffer whose padding
// ends at a PROT_NONE page (for CABAC kinds, by byte 2's high bit, with no
// padding at all); the status must be a normal end at or after the first
// macroblock or the complement of an address inside the slice (CABAC: up to
// the end address, which the data-end check may name), CABAC positions are
// whole bytes inside the data, and nothing may be written outside the
// picture. The scalar and vector forms of every kernel must agree.
#include "H264FuzzSetups.h"
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/decoderkernels/h264single/H2SingleKernels.h"
#include "tests/support/decoderkernels/h264host/CH2HostCabacTables.h"
#include "tests/support/decoderkernels/h264single/CH2SingleSliceRig.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

using H264Fuzz::Check;
using H264Fuzz::Setup;

std::vector<Setup>& Setups()
{
    static std::vector<Setup> setups = H264Fuzz::LoadSetups(
        PONTARO_H264_FIXTURES,
        {"cavlc-i-qp26", "cavlc-i-8x8dct", "cavlc-i-cqmjvt", "cavlc-i-chromaqp-m6", "cavlc-i-720x64",
         "cavlc-i-16x16", "cavlc-i-mbaff", "cavlc-pb-cqm255-qp51", "cabac-i-qp26", "cabac-i-8x8dct",
         "cabac-i-mbaff", "cabac-i-720x64", "cavlc-pb-mbaff", "cabac-pb-cqm255-qp51", "cabac-pb-mbaff",
         "cabac-b-temporal-mbaff"});
    return setups;
}

struct Outcome {
    int32_t status;
    int32_t bitPos;
    std::vector<uint8_t> frame;
};

Outcome Run(const H2HostPreparedSlice& slice, int frameHeightInMbs, int32_t (*kernel)(H2SliceContext*))
{
    CH2SingleSliceRig rig(slice.picWidthInMbs, frameHeightInMbs);
    const int32_t status = rig.Run(slice, kernel);
    if (status >= 0)
        Check(status >= slice.mbAddr);
    else
        Check(~status >= slice.mbAddr && (slice.cabac ? ~status <= slice.endMbAddr : ~status < slice.endMbAddr));
    // CABAC positions are whole bytes inside the data. P and B slices run
    // over the rig's fixed reference set.
    if (slice.cabac)
        Check(rig.Reader().mBitPos % 8 == 0 && rig.Reader().mBitPos <= slice.bitLimit);
    Check(rig.Picture().MarginsIntact());
    Check(rig.Data().SpareBytesIntact());
    return {status, rig.Reader().mBitPos, rig.Picture().FrameBytes()};
}

void RunSlice(const H2HostPreparedSlice& slice, int frameHeightInMbs)
{
    const int kind = int(slice.kind);
    const Outcome scalar = Run(slice, frameHeightInMbs, H2SingleScalar::kKernels[kind]);
    if ((NoxGetCpuFeatureFlags() & NoxCpuSSE41) == 0)
        return;
    const Outcome vector = Run(slice, frameHeightInMbs, H2SingleSse41::kKernels[kind]);
    Check(scalar.status == vector.status && scalar.bitPos == vector.bitPos && scalar.frame == vector.frame);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> input(data, size);
    if (H264Fuzz::IsStream(data, size)) {
        H264Fuzz::RunStreamSlices(input, [](const H2HostPreparedSlice& slice, int frameHeightInMbs) {
            RunSlice(slice, frameHeightInMbs);
        });
        return 0;
    }
    if (size < 4)
        return 0;
    const Setup& setup = Setups()[data[1] % Setups().size()];
    H2HostPreparedSlice slice = setup.slice;
    // The setup fixes the structure; byte 0 picks the entropy coder and slice kind.
    slice.kind = static_cast<H2KernelKind>((data[0] & 7) | (slice.mbaff ? 8 : 0));
    slice.cabac = H2KernelKindIsCabac(slice.kind);
    // Byte 2's high bit is the CABAC kinds' padding choice.
    const int32_t first = slice.cabac ? (data[2] >> 3) & 15 : data[2] >> 3;
    slice.mbAddr = (first * (slice.mbaff ? 2 : 1)) % slice.picSizeInMbs;
    slice.bitPos = data[2] & 7;
    slice.data.assign(data + 3, data + size);
    slice.bitLimit = int32_t(slice.data.size() * 8);
    if (slice.cabac)
        CH2HostCabacTables::InitContexts((data[0] & 3) == 0, data[0] >> 6 == 3 ? 0 : data[0] >> 6, slice.qpY,
                                         slice.cabacContexts);
    // CABAC engines read nothing past the data: no spare bytes at all.
    if (!slice.cabac || !(data[2] & 0x80))
        slice.data.resize(slice.data.size() + 8, 0);
    RunSlice(slice, setup.frameHeightInMbs);
    return 0;
}
