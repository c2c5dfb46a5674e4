/*
 * Splits an Annex B byte stream into NAL units and parses them in stream order with one header
 * parser, so that a slice header is read against the parameter sets that came before it. Every NAL
 * unit is kept, parsed or not; a slice enters the slice list only when its header parsed. Unit and
 * slice are then linked both ways, by index and by pointer.
 */
#include "tests/support/decoderkernels/h264host/CH2HostStream.h"

#include "tests/support/decoderkernels/h264host/CH2HostNalSplitter.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

const char* CH2HostStream::Heading(Kind kind)
{
    switch (kind) {
    case Kind::Sps: return "Sequence Parameter Set";
    case Kind::Pps: return "Picture Parameter Set";
    case Kind::Slice: return "Slice Header";
    case Kind::Other: break;
    }
    return "";
}

CH2HostStream CH2HostStream::Parse(std::span<const uint8_t> annexB)
{
    CH2HostStream stream;
    CH2HostHeaderParser parser;
    for (H2HostNalUnit& nal : CH2HostNalSplitter::Split(annexB)) {
        Unit unit;
        unit.nal = std::move(nal);
        const int type = unit.nal.NalUnitType();
        if (type == 7) {
            unit.kind = Kind::Sps;
            unit.result = parser.ParseSps(unit.nal.bytes, nullptr, &unit.trace);
        } else if (type == 8) {
            unit.kind = Kind::Pps;
            unit.result = parser.ParsePps(unit.nal.bytes, nullptr, &unit.trace);
        } else if (type == 1 || type == 5) {
            unit.kind = Kind::Slice;
            Slice slice;
            unit.result = parser.ParseSliceHeader(unit.nal.bytes, slice.header, &unit.trace);
            if (unit.result.IsOk()) {
                // Copies, since the parser and its sets end with this call. The lookups rely on
                // the successful parse above: a failed slice keeps sliceIndex -1.
                slice.pps = *parser.Pps(slice.header.pic_parameter_set_id);
                slice.sps = *parser.Sps(slice.pps.seq_parameter_set_id);
                unit.sliceIndex = int(stream.mSlices.size());
                stream.mSlices.push_back(std::move(slice));
            }
        } else if (type >= 2 && type <= 4) {
            // Partitions 2 to 4 count as slices in Units() but have no entry in Slices().
            unit.kind = Kind::Slice;
            unit.result = H2HostResult::Unsupported("data partitioning");
        }
        stream.mUnits.push_back(std::move(unit));
    }
    // The units no longer move: the slices may point at them.
    for (const Unit& unit : stream.mUnits)
        if (unit.sliceIndex >= 0)
            stream.mSlices[size_t(unit.sliceIndex)].nal = &unit.nal;
    // Returning moves the vectors at most, which keeps their buffers and so the nal pointers.
    return stream;
}

CH2HostStream CH2HostStream::Load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return Parse(bytes);
}
