/*
 * Takes an Annex B stream apart, lets callbacks change its parameter sets and slice headers, and
 * writes it again with the slice data copied as it is. Rewrite does the work; the two other
 * methods call it with fixed edits that turn deblocking off, one of them adding weighted
 * prediction. Units are handled in stream order, so a parameter set has to come before the units
 * that use it. Because the data is not coded anew, an edit may alter how a picture is rebuilt but
 * not how its macroblocks are parsed.
 */
#include "tests/support/decoderkernels/h264host/CH2HostHeaderRewriter.h"

#include "tests/support/decoderkernels/CKernelBitWriter.h"
#include "tests/support/decoderkernels/h264host/CH2HostHeaderParser.h"
#include "tests/support/decoderkernels/h264host/CH2HostNalSplitter.h"
#include "tests/support/decoderkernels/h264host/CH2HostSyntaxWriter.h"

#include <bit>
#include <map>
#include <stdexcept>
#include <string>

namespace {

// Turns a parse failure into an exception, so Rewrite gives either a whole stream or nothing.
void Check(const H2HostResult& result, const char* what)
{
    if (!result.IsOk())
        throw std::invalid_argument(std::string(what) + ": " + result.reason);
}

// The slice data after the header: CAVLC from its first bit up to the
// rbsp_stop_one_bit, which the writer's trailing bits put back; CABAC the
// whole bytes after the alignment ones, cabac_zero_words included.
void CopySliceData(CKernelBitWriter& out, const std::vector<uint8_t>& rbsp, uint32_t headerBits, bool cabac)
{
    // Rounding up skips the alignment bits: a header of 37 bits puts the data at byte 5.
    if (cabac) {
        out.PutBytes(std::span<const uint8_t>(rbsp).subspan((headerBits + 7) / 8));
        return;
    }
    // Zero bytes at the end hold no stop bit, so the search goes back to the last byte that is not
    // zero.
    size_t last = rbsp.size();
    while (last > 0 && rbsp[last - 1] == 0)
        --last;
    if (last == 0)
        throw std::invalid_argument("a slice without its stop bit");
    const uint8_t lastByte = rbsp[last - 1];
    // The stop bit is the lowest set bit of that byte. If byte 9 is 0x68, three zeros follow the
    // bit, and its position is 8 * 9 + 4 = 76.
    const size_t stopBit = 8 * (last - 1) + size_t(7 - std::countr_zero(lastByte));
    if (stopBit < headerBits)
        throw std::invalid_argument("a slice whose stop bit lies in its header");
    // Goes bit by bit because the new header may end at another offset within its byte than the
    // old one.
    for (size_t bit = headerBits; bit < stopBit; ++bit)
        out.PutBit((rbsp[bit >> 3] >> (7 - (bit & 7))) & 1);
    CH2HostSyntaxWriter(out).TrailingBits();
}

}  // namespace

std::vector<uint8_t> CH2HostHeaderRewriter::Rewrite(std::span<const uint8_t> annexB, const Edits& edits)
{
    // The parser keeps the stream's own parameter sets to read its headers;
    // the edited ones write them.
    CH2HostHeaderParser parser;
    std::map<uint32_t, H2HostSps> editedSps;
    std::map<uint32_t, H2HostPps> editedPps;
    std::vector<uint8_t> stream;
    for (const H2HostNalUnit& nal : CH2HostNalSplitter::Split(annexB)) {
        // Has to come first, as the type and nal_ref_idc are taken from the first byte.
        if (nal.bytes.empty())
            continue;
        const int type = nal.NalUnitType();
        const uint32_t nalRefIdc = (nal.bytes[0] >> 5) & 3;
        if (type == 7) {
            H2HostSps sps;
            Check(parser.ParseSps(nal.bytes, &sps), "sequence parameter set");
            if (edits.sps)
                edits.sps(sps);
            // The key is the id after the edit, which is the one the at() lookups below must find;
            // at() throws if it is missing.
            editedSps[sps.seq_parameter_set_id] = sps;
            CH2HostSyntaxWriter::AppendAnnexB(stream, CH2HostSyntaxWriter::SpsNal(sps, nalRefIdc));
        } else if (type == 8) {
            H2HostPps pps;
            Check(parser.ParsePps(nal.bytes, &pps), "picture parameter set");
            if (edits.pps)
                edits.pps(pps);
            editedPps[pps.pic_parameter_set_id] = pps;
            CH2HostSyntaxWriter::AppendAnnexB(
                stream, CH2HostSyntaxWriter::PpsNal(pps, editedSps.at(pps.seq_parameter_set_id), nalRefIdc));
        } else if (type == 1 || type == 5) {
            H2HostSliceHeader header;
            Check(parser.ParseSliceHeader(nal.bytes, header), "slice header");
            // Saved before the edit, since it measures the header in the input bytes, from which
            // the data is copied.
            const uint32_t dataStart = header.headerBits;
            const H2HostPps& pps = editedPps.at(header.pic_parameter_set_id);
            const H2HostSps& sps = editedSps.at(pps.seq_parameter_set_id);
            if (edits.header)
                edits.header(header);
            CKernelBitWriter bits;
            CH2HostSyntaxWriter writer(bits);
            writer.NalHeader(header.nal_ref_idc, header.nal_unit_type);
            writer.SliceHeader(header, sps, pps);
            // The mode comes from the edited set while the data is the input's, so an edit must
            // leave entropy_coding_mode_flag alone.
            CopySliceData(bits, nal.bytes, dataStart, pps.entropy_coding_mode_flag);
            CH2HostSyntaxWriter::AppendAnnexB(stream, bits.Bytes());
        } else {
            CH2HostSyntaxWriter::AppendAnnexB(stream, nal.bytes);
        }
    }
    return stream;
}

namespace {

// The last two edits depend on each other: the picture set's flag makes slice headers carry the
// filter element, which then says 1 for off. Without cropping the full coded picture is shown.
const CH2HostHeaderRewriter::Edits kUnfiltered = {
    [](H2HostSps& sps) { sps.frame_cropping_flag = false; },
    [](H2HostPps& pps) { pps.deblocking_filter_control_present_flag = true; },
    [](H2HostSliceHeader& h) { h.disable_deblocking_filter_idc = 1; },
};

}  // namespace

// Gives P and B slices a made-up table of explicit weights on top of the unfiltered edits. The
// residual stays the same, so the pictures decode differently from the input's.
std::vector<uint8_t> CH2HostHeaderRewriter::ExplicitWeights(std::span<const uint8_t> annexB)
{
    Edits edits = kUnfiltered;
    edits.pps = [](H2HostPps& pps) {
        kUnfiltered.pps(pps);
        pps.weighted_pred_flag = true;
        pps.weighted_bipred_idc = 1;
    };
    edits.header = [](H2HostSliceHeader& h) {
        kUnfiltered.header(h);
        if (!h.IsP() && !h.IsB())
            return;
        h.has_pred_weight_table = true;
        h.luma_log2_weight_denom = 5;
        h.chroma_log2_weight_denom = 4;
        // A P slice gets a count of 0 for list 1, which leaves that list empty.
        const uint32_t counts[2] = {h.num_ref_idx_l0_active_minus1 + 1,
                                    h.IsB() ? h.num_ref_idx_l1_active_minus1 + 1 : 0};
        for (int list = 0; list < 2; ++list) {
            h.weights[list].clear();
            for (int r = 0; r < int(counts[list]); ++r) {
                H2HostSliceHeader::Weight w;
                // Reference 1 of list 0 goes without luma weights, so the inferred case occurs
                // too: weight 32, which is 1 << 5, and offset 0.
                w.luma_weight_flag = !(list == 0 && r == 1);
                // The values vary with reference and list so that a mix-up changes the result:
                // reference 2 of list 1 gets weight 40 - 12 - 9 = 19 and offset -3 + 10 + 2 = 9.
                w.luma_weight = w.luma_weight_flag ? 40 - 6 * r - 9 * list : 32;
                w.luma_offset = w.luma_weight_flag ? -3 + 5 * r + 2 * list : 0;
                w.chroma_weight_flag = true;
                w.chroma_weight[0] = 20 - 4 * r + 3 * list;
                w.chroma_weight[1] = 12 + 3 * r - 2 * list;
                w.chroma_offset[0] = 2 - 3 * r;
                w.chroma_offset[1] = -4 + r + 3 * list;
                h.weights[list].push_back(w);
            }
        }
    };
    return Rewrite(annexB, edits);
}

std::vector<uint8_t> CH2HostHeaderRewriter::Unfiltered(std::span<const uint8_t> annexB)
{
    return Rewrite(annexB, kUnfiltered);
}
