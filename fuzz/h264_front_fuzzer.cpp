// Feeds damaged slice data to the front-end H.264 kernels. An input that
// starts with a start code is a stream: the host parses it and every slice it
// prepares runs through its kind's kernel. Any other input is raw slice data:
// byte 0 picks the kernel kind, byte 1 one of the slice setups made from the
// fixtures' parameter sets, byte 2 the first bit (low 3 bits) and the first
// macroblock, byte 3 the size of the macroblock ring (from room for one
// record up); the rest is the RBSP. CABAC kinds get the contexts of the
// slice QP (byte 0's top bits pick cabac_init_idc), and byte 2's high bit
// takes their spare bytes away. The data lies in a buffer whose padding
// ends at a PROT_NONE page. The kernel is called again after every stop for
// a full ring once its records are consumed; the result must be a normal
// stop at or after the first macroblock or the complement of an address
// inside the slice (CABAC: or of the end address), one record per decoded
// macroblock, a whole-byte position inside the data for the CABAC
// kernels, and nothing may be written outside the ring memory and the
// picture. B kinds read the patterned co-located picture of the single-pass
// rig, so that their direct steps run. The scalar and vector forms and a ring that never fills must
// hand on the same records.
#include "H264FuzzSetups.h"
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/decoderkernels/h264front/H2FrontKernels.h"
#include "tests/support/decoderkernels/h264front/CH2FrontSliceRig.h"
#include "tests/support/decoderkernels/h264host/CH2HostCabacTables.h"
#include "tests/support/decoderkernels/h264single/CH2SingleSliceRig.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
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
         "cabac-i-mbaff", "cabac-i-720x64", "cavlc-p-ref4-partitions", "cavlc-pb-mbaff", "cabac-p-ref4-partitions",
         "cabac-pb-mbaff",
         // B slices: spatial and temporal direct, frames and MBAFF.
         "cavlc-b-spatial", "cavlc-b-temporal-mbaff", "cabac-b-temporal", "cabac-b-temporal-mbaff"});
    return setups;
}

struct Outcome {
    int32_t result;
    int32_t bitPos;
    std::vector<std::vector<uint8_t>> records;
};

Outcome Run(const H2HostPreparedSlice& slice, int frameHeightInMbs, int32_t capacity,
            int32_t (*kernel)(H2KernelContext*))
{
    CH2FrontSliceRig rig(slice.picWidthInMbs, frameHeightInMbs, capacity);
    const bool b = (int(slice.kind) & 3) >= 2;
    std::unique_ptr<CH2SingleSliceRig> single;
    if (b) {
        single = std::make_unique<CH2SingleSliceRig>(slice.picWidthInMbs, frameHeightInMbs);
        single->Run(slice);
        rig.SetColocated(&single->SliceTables());
    }
    Outcome out;
    out.result = rig.RunThrough(slice, kernel, &out.records);
    out.bitPos = rig.BitReader().mBitPos;
    if (out.result >= 0)
        Check(out.result >= slice.mbAddr);
    else
        Check(~out.result >= slice.mbAddr &&
              (slice.cabac ? ~out.result <= slice.endMbAddr : ~out.result < slice.endMbAddr));
    if (slice.cabac)
        Check(out.bitPos % 8 == 0 && out.bitPos <= slice.bitLimit);
    Check(int64_t(rig.Context().picture->mbCount) == int64_t(out.records.size()));
    Check(rig.Picture().MarginsIntact());
    Check(rig.Data().SpareBytesIntact());
    Check(rig.RingGuardIntact());
    return out;
}

void RunSlice(const H2HostPreparedSlice& slice, int frameHeightInMbs, int32_t capacity)
{
    const int kind = int(slice.kind);
    const Outcome scalar = Run(slice, frameHeightInMbs, capacity, H2FrontScalar::kKernels[kind]);
    const int32_t whole = slice.picSizeInMbs * kH2RecordLongSlots + 1;
    if (capacity < whole) {
        const Outcome once = Run(slice, frameHeightInMbs, whole, H2FrontScalar::kKernels[kind]);
        Check(scalar.result == once.result && scalar.bitPos == once.bitPos && scalar.records == once.records);
    }
    if ((NoxGetCpuFeatureFlags() & NoxCpuSSE41) == 0)
        return;
    const Outcome vector = Run(slice, frameHeightInMbs, capacity, H2FrontSse41::kKernels[kind]);
    Check(scalar.result == vector.result && scalar.bitPos == vector.bitPos && scalar.records == vector.records);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> input(data, size);
    if (H264Fuzz::IsStream(data, size)) {
        H264Fuzz::RunStreamSlices(input, [](const H2HostPreparedSlice& slice, int frameHeightInMbs) {
            RunSlice(slice, frameHeightInMbs, 4096);
        });
        return 0;
    }
    if (size < 5)
        return 0;
    const Setup& setup = Setups()[data[1] % Setups().size()];
    H2HostPreparedSlice slice = setup.slice;
    // The setup fixes the structure; byte 0 picks the entropy coder and slice kind.
    slice.kind = static_cast<H2KernelKind>((data[0] & 7) | (slice.mbaff ? 8 : 0));
    slice.cabac = H2KernelKindIsCabac(slice.kind);
    const int32_t first = slice.cabac ? (data[2] >> 3) & 15 : data[2] >> 3;
    slice.mbAddr = (first * (slice.mbaff ? 2 : 1)) % slice.picSizeInMbs;
    slice.bitPos = data[2] & 7;
    const int32_t capacity = kH2RecordLongSlots + 1 + int32_t(data[3]) * 4;
    slice.data.assign(data + 4, data + size);
    slice.bitLimit = int32_t(slice.data.size() * 8);
    if (slice.cabac)
        CH2HostCabacTables::InitContexts((data[0] & 3) == 0, data[0] >> 6 == 3 ? 0 : data[0] >> 6, slice.qpY,
                                         slice.cabacContexts);
    // CABAC engines read nothing past the data: no spare bytes at all.
    if (!slice.cabac || !(data[2] & 0x80))
        slice.data.resize(slice.data.size() + 8, 0);
    RunSlice(slice, setup.frameHeightInMbs, capacity);
    return 0;
}
