/*
 * Draws random macroblocks, codes them slice by slice with the CABAC writer and appends each
 * finished slice to an annex B stream. The slice header is written first as plain bits and passed
 * to the macroblock writer, which puts it in front of the coded data. All randomness comes from
 * the caller's generator, so the order and number of draws fix the stream: an extra draw changes
 * everything after it.
 */
#include "tests/support/decoderkernels/h264host/CH2HostCabacIntraStreams.h"

#include "tests/support/decoderkernels/CKernelBitWriter.h"
#include "tests/support/decoderkernels/h264host/CH2HostAnnexBWriter.h"
#include "tests/support/decoderkernels/h264host/CH2HostCabacIntraWriter.h"
#include "tests/support/decoderkernels/h264host/CH2HostIntraSyntax.h"
#include "tests/support/decoderkernels/h264host/CH2HostSyntaxWriter.h"

namespace {

// Entropy mode must be set here, as the slices appended later are CABAC coded.
H2HostPps CabacPps()
{
    H2HostPps pps;
    pps.entropy_coding_mode_flag = true;
    pps.deblocking_filter_control_present_flag = true;
    return pps;
}

// One CABAC I slice of macroblocks first..end - 1 through the annex B writer.
void WriteSlice(CH2HostAnnexBWriter& annexB, CH2HostCabacIntraWriter& mbs, const H2HostSliceHeader& header,
                int width, uint32_t end, std::mt19937& random)
{
    CKernelBitWriter bits;
    CH2HostSyntaxWriter syntax(bits);
    syntax.NalHeader(header.nal_ref_idc, header.nal_unit_type);
    syntax.SliceHeader(header, annexB.Sps(), annexB.Pps());
    const uint32_t first = header.first_mb_in_slice;
    // The QP the contexts are initialised with has to equal the one a decoder derives from the
    // same parameter set and header.
    mbs.StartSlice(bits.Bytes(), first, 26 + annexB.Pps().pic_init_qp_minus26 + header.slice_qp_delta,
                   header.field_pic_flag);
    for (uint32_t a = first; a < end; ++a) {
        // Neighbours count only inside this slice. With width 5 and first 7, macroblock 7 has no
        // left neighbour although it is mid-row, and 11 has no top one, since 6 belongs to the
        // slice before; 12 is the first with a top.
        const bool left = a % uint32_t(width) != 0 && a > first;
        const bool top = a >= first + uint32_t(width);
        mbs.Macroblock(CH2HostCabacIntraStreams::RandomMacroblock(random, left, top), a + 1 == end);
    }
    annexB.AppendNal(mbs.Finish());
}

}  // namespace

H2HostMacroblock CH2HostCabacIntraStreams::RandomMacroblock(std::mt19937& random, bool left, bool top)
{
    H2HostMacroblock mb;
    if (random() % 3 == 0) {
        // I_PCM carries only samples, so the prediction and level fields are left alone.
        mb.mbType = 25;
        for (uint8_t& s : mb.pcm)
            s = uint8_t(random());
        return mb;
    }
    // DC prediction (luma 2, chroma 0) needs no neighbour and is the fallback. Vertical and
    // horizontal are numbered differently for luma and chroma; plane prediction is not drawn.
    std::vector<uint32_t> lumaModes = {2}, chromaModes = {0};
    if (top) {
        lumaModes.push_back(0);
        chromaModes.push_back(2);
    }
    if (left) {
        lumaModes.push_back(1);
        chromaModes.push_back(1);
    }
    const uint32_t chroma = random() % 2;
    // Chroma 1 with luma mode 2 gives 1 + 2 + 4 = 7; the types drawn stay within 1..7, inside what
    // the CABAC writer accepts.
    mb.mbType = 1 + lumaModes[random() % lumaModes.size()] + 4 * chroma;
    mb.intraChromaPredMode = chromaModes[random() % chromaModes.size()];
    mb.mbQpDelta = int32_t(random() % 9) - 4;
    auto level = [&]() {
        // Mostly small, now and then beyond the 14-bin prefix (kept small
        // enough for the transforms' 16-bit range, as conforming streams are).
        const int magnitude = random() % 8 == 0 ? 15 + int(random() % 10) : 1 + int(random() % 3);
        return int16_t(random() % 2 ? magnitude : -magnitude);
    };
    // Up to four draws, which may hit the same position again or not happen at all, so an all-zero
    // block is possible too.
    for (int n = int(random() % 5); n > 0; --n)
        mb.lumaDc[random() % 16] = level();
    // Drawn even when chroma is 0; the writer then leaves these levels out.
    for (int c = 0; c < 2; ++c)
        for (int n = int(random() % 3); n > 0; --n)
            mb.chromaDc[c][random() % 4] = level();
    return mb;
}

std::vector<uint8_t> CH2HostCabacIntraStreams::Frames(std::mt19937& random, int w, int h)
{
    CH2HostAnnexBWriter writer(CH2HostIntraSyntax::Sps(w, h, true), CabacPps());
    for (uint32_t frame = 0; frame < 3; ++frame) {
        CH2HostCabacIntraWriter mbs(w, h);
        // The split is fixed at macroblock 7, so w * h must be above 7 for the second slice to
        // hold any.
        WriteSlice(writer, mbs, CH2HostIntraSyntax::IntraHeader(frame, 0, frame == 0), w, 7, random);
        WriteSlice(writer, mbs, CH2HostIntraSyntax::IntraHeader(frame, 7, frame == 0), w, uint32_t(w * h), random);
    }
    return writer.Bytes();
}

std::vector<uint8_t> CH2HostCabacIntraStreams::FieldPairs(std::mt19937& random, int w, int fieldHeight)
{
    CH2HostAnnexBWriter writer(CH2HostIntraSyntax::Sps(w, fieldHeight, false), CabacPps());
    for (uint32_t frame = 0; frame < 2; ++frame)
        for (bool bottom : {false, true}) {
            H2HostSliceHeader header = CH2HostIntraSyntax::IntraHeader(frame, 0, frame == 0 && !bottom);
            header.field_pic_flag = true;
            header.bottom_field_flag = bottom;
            // Only the top field of the first frame is asked for with the last argument true; its
            // bottom field goes out as a non-IDR slice, nal_unit_type 1.
            if (frame == 0 && bottom)
                header.nal_unit_type = 1;
            CH2HostCabacIntraWriter mbs(w, fieldHeight);
            WriteSlice(writer, mbs, header, w, uint32_t(w * fieldHeight), random);
        }
    return writer.Bytes();
}
