// HEVCStreamInfo: reading and writing hvcC records and the Annex B forms of
// what is stored.

#include <cstring>
#include <new>

#include "engine/codecs/bitstream/CBitBuffer.h"
#include "engine/codecs/bitstream/HEVCDecoderConfigurationRecord.h"
#include "engine/codecs/bitstream/HEVCResult.h"
#include "engine/codecs/bitstream/HEVCStreamInfo.h"

namespace {

// Converts between the stored NAL units of a HEVCStreamInfo, the hvcC configuration record used in
// MP4 files, and Annex B byte streams. Writing goes through ForEachRecordUnit, which picks the
// units and their order for both BuildHvcC and ParameterSetsToAnnexB. Reading checks the record,
// parses each unit it carries and then applies the record to the object. HvcCToAnnexB works on the
// raw record kept in HvcCData instead of the stored units. Allocation failures while filling these
// buffers are caught and returned as a result code.
constexpr uint8_t kStartCode[4] = {0, 0, 0, 1};

// One array of the record. The map is borrowed from the stream info and must outlive the walk.
// With seiOnly set, the map key is read as an SEI payload type and filtered by it.
struct HvcCArraySource {
    int nalType;
    const std::map<uint32_t, HEVCStoredNalUnit>* units;
    bool seiOnly;
};

// The stored NAL units an hvcC record carries, array by array in the order
// VPS, SPS, PPS, prefix SEI, suffix SEI, each by ascending key.
template <class Visit>
void ForEachRecordUnit(const HEVCStreamInfo& s, Visit visit) {
    // Units of one type have to come out back to back, because BuildHvcC starts a new array
    // whenever the type changes.
    const HvcCArraySource sources[] = {{kHEVCNalVps, &s.VpsNalUnits, false},
                                       {kHEVCNalSps, &s.SpsNalUnits, false},
                                       {kHEVCNalPps, &s.PpsNalUnits, false},
                                       {kHEVCNalPrefixSei, &s.PrefixSeiNalUnits, true},
                                       {kHEVCNalSuffixSei, &s.SuffixSeiNalUnits, true}};
    for (const HvcCArraySource& source : sources)
        for (const auto& [key, unit] : *source.units)
            if (!unit.bytes.empty() && (!source.seiOnly || HEVCIsDeclarativeSeiPayloadType(static_cast<int>(key))))
                visit(source.nalType, unit);
}

}  // namespace

// Walks the units twice, first to count and measure, then to write. Both walks must visit the same
// units, or the bytes written no longer match the size allocated. On failure the record is left
// empty.
int HEVCStreamInfo::BuildHvcC(std::vector<uint8_t>& record) const {
    record.clear();
    if (!IsMetadataComplete() || !FindParameterSetChain(nullptr, nullptr, nullptr))
        return kHEVCErrMissingMetadata;
    // bit_depth_*_minus8 has 3 bits and a length 16: a depth outside 8 to 15
    // or a unit over 65535 bytes would wrap into a record that misstates its
    // stream.
    if (BitDepthY < 8 || BitDepthY > 15 || BitDepthC < 8 || BitDepthC > 15)
        return kHEVCErrInvalidData;
    // Indexed by NAL unit type, a 6-bit field in HEVC, so 64 entries cover its range.
    int counts[64] = {};
    int arrays = 0;
    size_t size = kHEVCHvcCHeaderSize;
    bool fits = true;
    ForEachRecordUnit(*this, [&](int type, const HEVCStoredNalUnit& unit) {
        if (counts[type]++ == 0)
            ++arrays;
        // The walk can't be stopped from inside the visitor, so one oversized unit clears the flag
        // for good and the result is checked afterwards.
        fits = fits && unit.bytes.size() <= 0xFFFF;
        size += 2 + unit.bytes.size();
    });
    if (!fits)
        return kHEVCErrInvalidData;
    // Each array has a type byte and a 16-bit count, each unit a 16-bit length. Units of 24, 40
    // and 8 bytes in three arrays add 78 + 9 = 87 bytes to the header.
    size += 3 * static_cast<size_t>(arrays);
    if (size > static_cast<size_t>(INT32_MAX))
        return kHEVCErrInvalidData;
    try {
        record.assign(size, 0);
    } catch (const std::bad_alloc&) {
        return kHEVCErrOutOfMemory;
    }
    CBitBuffer b(record.data(), 0, static_cast<int32_t>(size));
    // The fields up to and including the array count add up to 23 bytes, which kHEVCHvcCHeaderSize
    // has to match.
    b.WriteBits(8, 1);
    b.WriteBits(2, static_cast<uint32_t>(ProfileSpace) & 3);
    b.WriteBits(1, static_cast<uint32_t>(Tier) & 1);
    b.WriteBits(5, static_cast<uint32_t>(Profile) & 0x1F);
    b.WriteBytes(ProfileCompatibilityFlags, 4);
    b.WriteBytes(ConstraintIndicatorFlags, 6);
    b.WriteBits(8, static_cast<uint32_t>(Level) & 0xFF);
    // The runs of one bits here and below fill reserved bits, which the format wants set.
    b.WriteBits(4, 0xF);
    b.WriteBits(12, MinSpatialSegmentation > 0 ? static_cast<uint32_t>(MinSpatialSegmentation) : 0);
    b.WriteBits(6, 0x3F);
    b.WriteBits(2, 0);
    b.WriteBits(6, 0x3F);
    b.WriteBits(2, static_cast<uint32_t>(ChromaFormat) & 3);
    b.WriteBits(5, 0x1F);
    b.WriteBits(3, static_cast<uint32_t>(BitDepthY - 8));
    b.WriteBits(5, 0x1F);
    b.WriteBits(3, static_cast<uint32_t>(BitDepthC - 8));
    // Stored in frames per 256 seconds: 30000 / 1001 gives 7672. Unknown timing gives 0, which
    // means unspecified.
    const uint32_t avgFrameRate = FrameDurationUnits > 0 && FrameDurationTimeScale > 0
                                      ? static_cast<uint32_t>(FrameDurationTimeScale * 256 / FrameDurationUnits)
                                      : 0;
    b.WriteBits(16, avgFrameRate & 0xFFFF);
    // constantFrameRate 0, numTemporalLayers 0, temporalIdNested 0, four-byte lengths.
    b.WriteBits(8, 0x03);
    b.WriteBits(8, static_cast<uint32_t>(arrays));
    int lastType = -1;
    ForEachRecordUnit(*this, [&](int type, const HEVCStoredNalUnit& unit) {
        // Opens an array on a type change, using the count from the first walk. Writing the type
        // as a full byte leaves the completeness bit above it at 0.
        if (type != lastType) {
            b.WriteBits(8, static_cast<uint32_t>(type));
            b.WriteBits(16, static_cast<uint32_t>(counts[type]));
            lastType = type;
        }
        b.WriteBits(16, static_cast<uint32_t>(unit.bytes.size()));
        b.WriteBytes(unit.bytes.data(), static_cast<int32_t>(unit.bytes.size()));
    });
    return kHEVCSuccess;
}

// Returns the number of bytes written, or 0 for any failure. The record is built in a temporary
// first, so a destination that is too small is left untouched.
int HEVCStreamInfo::WriteHvcC(uint8_t* destination, int32_t capacity) const {
    if (!destination || capacity < kHEVCHvcCHeaderSize)
        return 0;
    std::vector<uint8_t> record;
    if (BuildHvcC(record) != kHEVCSuccess || record.size() > static_cast<size_t>(capacity))
        return 0;
    std::memcpy(destination, record.data(), record.size());
    return static_cast<int>(record.size());
}

// Adds to the current state without a reset; LoadHvcC is the variant that starts fresh.
int HEVCStreamInfo::ParseHvcC(const uint8_t* bytes, int32_t length) {
    if (!bytes || length < kHEVCHvcCHeaderSize)
        return kHEVCErrInvalidParameter;
    HEVCDecoderConfigurationRecord record;
    // With no target object this pass only checks the record, so a malformed one is rejected
    // before any unit is parsed.
    int result = HEVCParseHvcCRecord(&record, bytes, length, nullptr);
    if (result != kHEVCSuccess)
        return result;
    try {
        std::vector<uint8_t> work;
        // Units shorter than the two-byte NAL unit header are skipped.
        HEVCWalkHvcCArrays(
            bytes, length, [](int, int, int, int) {},
            [&](const uint8_t* unit, int32_t size) {
                // Each unit on its own, as its length delimits it (a failed one
                // leaves the others). Split as an Annex B buffer, a unit whose
                // payload ends in zero bytes would lose them to the byte
                // stream's trailing zeros.
                if (size >= 2)
                    (void)ParseEscapedNalUnit(unit, size, work);
            });
    } catch (const std::bad_alloc&) {
        return kHEVCErrOutOfMemory;
    }
    return HEVCParseHvcCRecord(&record, bytes, length, this);
}

int HEVCStreamInfo::LoadHvcC(const uint8_t* bytes, int32_t length) {
    if (!bytes || length < kHEVCHvcCHeaderSize)
        return kHEVCErrHvcCTooShort;
    // Comes after the argument check, so a record that is too short keeps the old state, while an
    // unreadable one has already cleared it.
    Reset();
    return ParseHvcC(bytes, length) == kHEVCSuccess ? kHEVCSuccess : kHEVCErrHvcCUnreadable;
}

int HEVCStreamInfo::HvcCToAnnexB(std::vector<uint8_t>& annexB) const {
    annexB.clear();
    if (HvcCData.size() < kHEVCHvcCHeaderSize + 1)
        return kHEVCErrMissingMetadata;
    try {
        // Room for the units, a start code after each and one in front: 3 units of 72 bytes in
        // total need 72 + 12 + 4 = 88.
        annexB.reserve(static_cast<size_t>(HvcCNalUnitBytes + 4 * HvcCNalUnitCount + 4));
        annexB.insert(annexB.end(), kStartCode, kStartCode + 4);
        HEVCWalkHvcCArrays(
            HvcCData.data(), static_cast<int32_t>(HvcCData.size()), [](int, int, int, int) {},
            [&](const uint8_t* unit, int32_t size) {
                // Each unit is followed by a start code, so the output also ends with one and NAL
                // units can be appended directly.
                annexB.insert(annexB.end(), unit, unit + size);
                annexB.insert(annexB.end(), kStartCode, kStartCode + 4);
            });
    } catch (const std::bad_alloc&) {
        // Keeps a half-filled stream from reaching the caller.
        annexB.clear();
        return kHEVCErrOutOfMemory;
    }
    return kHEVCSuccess;
}

// Despite the name, the declarative SEI units are included too, by the same filter as in
// BuildHvcC. It needs no hvcC record and doesn't check the parameter set chain.
int HEVCStreamInfo::ParameterSetsToAnnexB(std::vector<uint8_t>& annexB) const {
    annexB.clear();
    if (!IsMetadataComplete())
        return kHEVCErrMissingMetadata;
    try {
        annexB.insert(annexB.end(), kStartCode, kStartCode + 4);
        ForEachRecordUnit(*this, [&](int, const HEVCStoredNalUnit& unit) {
            annexB.insert(annexB.end(), unit.bytes.begin(), unit.bytes.end());
            annexB.insert(annexB.end(), kStartCode, kStartCode + 4);
        });
    } catch (const std::bad_alloc&) {
        annexB.clear();
        return kHEVCErrOutOfMemory;
    }
    return kHEVCSuccess;
}
