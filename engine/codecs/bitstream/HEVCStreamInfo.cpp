/*
 * Walks a byte stream or takes single NAL units, and gathers what they say about the stream.
 * ParseAnnexB cuts the bytes at start codes and hands each unit to ParseEscapedNalUnit, which
 * unescapes it; ParseNalUnit takes units that are already unescaped. Both paths meet in
 * DispatchNalUnit, which updates the counters and calls the parser for the type. Parameter sets
 * that parse are stored by id, both as records and as escaped bytes, and the queries further down
 * work on those stores. State builds up over calls until Reset.
 */
#include "engine/codecs/bitstream/HEVCStreamInfo.h"

#include <algorithm>
#include <new>

#include "engine/codecs/bitstream/HEVCEmulationPrevention.h"
#include "engine/codecs/bitstream/HEVCParameterSetParser.h"
#include "engine/codecs/bitstream/HEVCResult.h"

namespace {

// Of a slice NAL unit only the start is parsed: the longest slice segment
// header read (up to slice_pic_order_cnt_lsb) stays well below this many
// bytes, even after emulation-prevention bytes are dropped.
constexpr int32_t kSliceHeaderBytes = 128;

}  // namespace

// Replaces the bytes stored earlier under the same id. Needs at least the two header bytes in
// unit.
void HEVCStreamInfo::StoreNalUnit(std::map<uint32_t, HEVCStoredNalUnit>& store, uint32_t key, const uint8_t* unit,
                                  int32_t length) {
    // The header is kept as it is and the payload escaped on its own, the
    // counterpart of how the payload was unescaped.
    HEVCStoredNalUnit& stored = store[key];
    // Room for the worst case before the true size is known: escaping adds at most one byte for
    // every two of payload, so twice the length is enough. The vector is cut to size afterwards.
    stored.bytes.resize(static_cast<size_t>(length) * 2);
    stored.bytes[0] = unit[0];
    stored.bytes[1] = unit[1];
    const int32_t escaped = HEVCInsertEmulationPrevention(unit + 2, stored.bytes.data() + 2, length - 2);
    stored.bytes.resize(static_cast<size_t>(escaped) + 2);
    stored.bytes.shrink_to_fit();
}

void HEVCStreamInfo::Reset() { *this = HEVCStreamInfo(); }

// Stops at the first unit that fails and returns its code; what earlier units left in the object
// stays. Running out of memory is reported as a result code, not as an exception.
int HEVCStreamInfo::ParseAnnexB(const uint8_t* bytes, int32_t length) {
    if (!bytes)
        return kHEVCErrInvalidParameter;
    try {
        // Shared by all units so that its memory is reused. The unescaped bytes in it last only
        // until the next unit.
        std::vector<uint8_t> work;
        int32_t pos = 0;
        while (length - pos > 1) {
            int32_t offset = 0;
            const int startCode = HEVCFindNextStartCode(bytes + pos, length - pos, &offset);
            int32_t size = offset;
            // Zero bytes behind a NAL unit belong to the byte stream (leading
            // and trailing zero bytes): kept with the unit, a stream that
            // starts 00 00 00 00 01 would give a NAL unit of one byte (-13).
            while (size > 0 && bytes[pos + size - 1] == 0)
                --size;
            const uint8_t* unit = bytes + pos;
            // Steps past the unit and the start code behind it. Without a further start code this
            // was the last unit, and pos goes to the end, which ends the loop.
            pos += startCode ? offset + startCode : length - pos;
            // Nothing stands in front of a start code at the beginning of the data, or between two
            // start codes with only zeros between them.
            if (size == 0)
                continue;
            if (size == 1)
                return kHEVCErrInvalidData;
            const int result = ParseEscapedNalUnit(unit, size, work);
            if (result != kHEVCSuccess)
                return result;
        }
        // A single byte left over, as when the data ends one byte after a start code, is too short
        // for a NAL header. Empty data is a success.
        return length - pos == 1 ? kHEVCErrOutOfData : kHEVCSuccess;
    } catch (const std::bad_alloc&) {
        return kHEVCErrOutOfMemory;
    }
}

// Needs a size of at least 2, which ParseAnnexB has checked.
int HEVCStreamInfo::ParseEscapedNalUnit(const uint8_t* unit, int32_t size, std::vector<uint8_t>& work) {
    const int32_t dropped = HEVCCountEmulationPrevention(unit + 2, size - 2);
    if (dropped < 0)
        return kHEVCErrInvalidData;
    // Counted over the whole unit, even for a slice that is unescaped only in part, so the
    // statistics see its full size. A slice of 5000 bytes with 3 to drop has a length of 4997,
    // while at most 128 bytes are available.
    const int32_t rbspLength = size - dropped;
    // A slice is read only as far as its header.
    const int32_t source = (unit[0] & 0x40) == 0 ? std::min(size, kSliceHeaderBytes) : size;
    work.resize(static_cast<size_t>(source));
    work[0] = unit[0];
    work[1] = unit[1];
    const int32_t available = 2 + HEVCRemoveEmulationPrevention(work.data() + 2, unit + 2, source - 2);
    return DispatchNalUnit(work.data(), available, rbspLength);
}

int HEVCStreamInfo::ParseNalUnit(const uint8_t* bytes, int32_t length) {
    if (!bytes || length < 3)
        return kHEVCErrInvalidParameter;
    try {
        // The bytes are used in place without a copy, and all of them are available.
        return DispatchNalUnit(bytes, length, length);
    } catch (const std::bad_alloc&) {
        return kHEVCErrOutOfMemory;
    }
}

// The available count is how many bytes may be read, and length is the size of the whole unescaped
// unit. They differ only for slices: other kinds are unescaped whole, which is why their parsers
// can be given length. A new caller has to keep to this.
int HEVCStreamInfo::DispatchNalUnit(const uint8_t* unit, int32_t available, int32_t length) {
    if (!unit || length < 2 || available < 2)
        return kHEVCErrInvalidParameter;
    HEVCNalUnitHeader header;
    HEVCParseNalUnitHeader(&header, unit, length);
    // End of sequence and end of bitstream are legal NAL units of their header
    // alone: refusing them would stop a valid stream. They are counted and
    // carry nothing to read; a kind that carries a payload needs 3 bytes.
    const bool read = header.nal_unit_type <= kHEVCNalAud || HEVCIsSeiNalType(header.nal_unit_type);
    if ((length < 3 || available < 3) && read)
        return kHEVCErrInvalidParameter;
    LastNalUnitType = header.nal_unit_type;
    LastNuhLayerId = header.nuh_layer_id;
    // The header codes the temporal id plus one, so a coded 1 is layer 0.
    LastTemporalId = header.nuh_temporal_id_plus1 - 1;
    // Counted before parsing, so a unit that its parser refuses is still in the totals.
    AllNalUnitStats.Add(length);
    if (length < 3 || available < 3)
        return kHEVCSuccess;

    switch (header.nal_unit_type) {
        case kHEVCNalVps: {
            VpsNalUnitStats.Add(length);
            HEVCVideoParameterSet vps;
            // On failure the function leaves before the store, so an earlier set with the same id
            // stays in use.
            const int r = HEVCParseVPS(&vps, unit, length, this);
            if (r != kHEVCSuccess)
                return r;
            // The id is taken before the record is moved away. The same order holds for the SPS
            // and PPS below.
            const auto id = static_cast<uint32_t>(vps.vps_video_parameter_set_id);
            VpsRecords[id] = std::move(vps);
            StoreNalUnit(VpsNalUnits, id, unit, length);
            // Counts the sets that parsed, unlike the statistics above, which include refused
            // ones. The first set received makes it 1.
            ++VpsRepeatCounts[id];
            foundVPS = 1;
            LastNalWasVcl = 0;
            LastNalKind = 2;
            return kHEVCSuccess;
        }
        case kHEVCNalSps: {
            SpsNalUnitStats.Add(length);
            HEVCSequenceParameterSet sps;
            const int r = HEVCParseSPS(&sps, unit, length, this);
            if (r != kHEVCSuccess)
                return r;
            const auto id = static_cast<uint32_t>(sps.sps_seq_parameter_set_id);
            SpsRecords[id] = std::move(sps);
            StoreNalUnit(SpsNalUnits, id, unit, length);
            ++SpsRepeatCounts[id];
            foundSPS = 1;
            LastNalWasVcl = 0;
            LastNalKind = 3;
            return kHEVCSuccess;
        }
        case kHEVCNalPps: {
            PpsNalUnitStats.Add(length);
            HEVCPictureParameterSet pps;
            const int r = HEVCParsePPS(&pps, unit, length, this);
            if (r != kHEVCSuccess)
                return r;
            const auto id = static_cast<uint32_t>(pps.pps_pic_parameter_set_id);
            PpsRecords[id] = std::move(pps);
            StoreNalUnit(PpsNalUnits, id, unit, length);
            ++PpsRepeatCounts[id];
            foundPPS = 1;
            LastNalWasVcl = 0;
            LastNalKind = 4;
            return kHEVCSuccess;
        }
        case kHEVCNalAud:
            return HandleAud(unit, length);
        case kHEVCNalPrefixSei:
        case kHEVCNalSuffixSei:
            return HandleSei(unit, length);
        default:
            // Types with no case and no slice data, such as filler data, are accepted with only
            // the general counters updated.
            if (HEVCIsVclNalType(header.nal_unit_type))
                return HandleVcl(unit, available, length);
            return kHEVCSuccess;
    }
}

// Looks at id 0 only: a stream whose sole SPS has id 1 is not complete here, although
// FindParameterSetChain may find a usable chain in it.
bool HEVCStreamInfo::IsMetadataComplete() const {
    if (!foundVPS || !foundSPS || !foundPPS)
        return false;
    const auto vps = VpsRecords.find(0);
    const auto sps = SpsRecords.find(0);
    const auto pps = PpsRecords.find(0);
    if (vps == VpsRecords.end() || sps == SpsRecords.end() || pps == PpsRecords.end())
        return false;
    // The lookup uses find because operator[] would insert a missing id and cannot be used on a
    // const map.
    auto received = [](const std::map<uint32_t, int>& counts) {
        const auto it = counts.find(0);
        return it != counts.end() && it->second > 0;
    };
    if (!received(VpsRepeatCounts) || !received(SpsRepeatCounts) || !received(PpsRepeatCounts))
        return false;
    // A set for another layer may carry id 0 as well, and does not describe the base layer.
    if (vps->second.header.nuh_layer_id != 0 || sps->second.header.nuh_layer_id != 0 ||
        pps->second.header.nuh_layer_id != 0)
        return false;
    // The three sets must also refer to each other: the PPS to SPS 0, and that SPS to VPS 0.
    return sps->second.sps_video_parameter_set_id == 0 && pps->second.pps_seq_parameter_set_id == 0;
}

// Unknown values are -1 and fail the tests, and so does a zero size or duration, so a caller may
// divide by either timing value.
bool HEVCStreamInfo::HasCompleteFormat() const {
    return IsMetadataComplete() && PictureWidth > 0 && PictureHeight > 0 && FrameDurationUnits > 0 &&
           FrameDurationTimeScale > 0;
}

// Starts from the PPS because references run upwards, from PPS to SPS to VPS. A PPS with a broken
// link is passed over and the next one tried.
bool HEVCStreamInfo::FindParameterSetChain(const HEVCVideoParameterSet** vps, const HEVCSequenceParameterSet** sps,
                                           const HEVCPictureParameterSet** pps) const {
    for (const auto& [ppsId, p] : PpsRecords) {
        const auto s = SpsRecords.find(static_cast<uint32_t>(p.pps_seq_parameter_set_id));
        if (s == SpsRecords.end())
            continue;
        const auto v = VpsRecords.find(static_cast<uint32_t>(s->second.sps_video_parameter_set_id));
        if (v == VpsRecords.end())
            continue;
        // Each output may be null when the caller does not want it, and none is written unless the
        // whole chain was found. The pointers refer to the stored records themselves: a later set
        // with the same id changes what they show, and Reset ends their life.
        if (vps)
            *vps = &v->second;
        if (sps)
            *sps = &s->second;
        if (pps)
            *pps = &p;
        return true;
    }
    return false;
}

// A fixed list, independent of any stream. Mastering display (137) and content light level (144)
// are in it; picture timing (1), recovery point (6) and time code (136), which belong to single
// pictures, are not.
bool HEVCIsDeclarativeSeiPayloadType(int payloadType) {
    switch (payloadType) {
        case 0: case 2: case 4: case 5: case 19: case 23: case 56: case 137: case 140: case 141: case 142:
        case 144: case 147: case 148: case 149: case 150: case 151: case 154: case 155: case 156:
            return true;
        default:
            return false;
    }
}
