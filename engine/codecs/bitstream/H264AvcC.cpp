/*
 * Converts H.264 parameter sets between a parsed stream info record, an avcC record and Annex B
 * units. Writing from the info encodes each unit into a scratch bit buffer, adds emulation
 * prevention and collects the units in a byte vector. Parsing an avcC goes through Annex B: the
 * record is rewritten with start codes, then handed to the Annex B parser. Building an avcC from
 * Annex B copies the units as they stand, without parsing their fields. Output is assembled in
 * full before it is copied, so a result that does not fit leaves the caller's buffer untouched.
 */
#include "engine/codecs/bitstream/H264AvcC.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/codecs/bitstream/CBitBuffer.h"
#include "engine/codecs/bitstream/H264EmulationPrevention.h"
#include "engine/codecs/bitstream/H264Parser.h"
#include "engine/codecs/bitstream/H264ParserInternal.h"
#include "engine/codecs/bitstream/H264Writer.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Bounds one RBSP, an SPS entry that can be split, and the whole Annex B buffer of H264ParseAvcC,
// which refuses a record whose units need more.
constexpr int32_t kScratch = 1024;
constexpr int32_t kMinimumCapacity = 512;
// The fixed header and the first SPS entry's length and NAL header: all that
// is read before an entry's own bounds are checked. A well-formed record with
// a small SPS and PPS (no VUI, few macroblocks) can be as short as 21 bytes,
// so no larger floor may be asked of it.
constexpr int32_t kMinimumAvcCLength = 9;
constexpr int32_t kMinimumAnnexBCapacity = 24;

// One NAL unit: header byte and the writer's RBSP with emulation prevention.
// Empty when the RBSP did not fit the scratch buffer: the unit would be cut
// off and passed on as a whole parameter set.
template <class Writer>
Bytes EncodeUnit(uint8_t header, Writer write) {
    uint8_t scratch[kScratch] = {};
    // Size 0 with this capacity sets the limit to 1024, and writes are bounded by the limit, not
    // the size.
    CBitBuffer bits(scratch, 0, kScratch);
    const int32_t n = write(bits);
    if (bits.HasOverrun() || n <= 0)
        return {};
    // Header plus the worst case of the insertion, n + n / 2 + 1: an RBSP of 10 bytes gets 17. The
    // resize below cuts this to the length really used.
    Bytes unit(1 + static_cast<size_t>(n) + static_cast<size_t>(n) / 2 + 1);
    unit[0] = header;
    unit.resize(1 + static_cast<size_t>(InsertEmulationPreventionBytes(scratch, unit.data() + 1, n)));
    return unit;
}

Bytes EncodeSPS(const H264StreamInfo& info) {
    return EncodeUnit(0x67, [&](CBitBuffer& bits) { return H264WriteSPS(bits, info); });
}

// The header is a parameter so that an extension split from an avcC entry keeps the NAL header it
// came with.
Bytes EncodeSPSExtension(const H264StreamInfo& info, uint8_t header = 0x6D) {
    return EncodeUnit(header, [&](CBitBuffer& bits) { return H264WriteSPSExtension(bits, info); });
}

Bytes EncodePPS(const H264StreamInfo& info, int index) {
    return EncodeUnit(0x68, [&](CBitBuffer& bits) { return H264WritePPS(bits, info, index); });
}

void Append(Bytes& out, const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); }
void Append(Bytes& out, const Bytes& b) { out.insert(out.end(), b.begin(), b.end()); }
void AppendBE16(Bytes& out, size_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}
void AppendStartCode(Bytes& out) {
    static const uint8_t kCode[4] = {0, 0, 0, 1};
    Append(out, kCode, 4);
}

int32_t CopyOut(const Bytes& bytes, uint8_t* output, int32_t capacity) {
    if (bytes.empty() || bytes.size() > static_cast<size_t>(capacity))
        return 0;
    std::memcpy(output, bytes.data(), bytes.size());
    return static_cast<int32_t>(bytes.size());
}

bool HasExtension(const H264StreamInfo& info) { return (info.nalTypesSeen & kH264SeenSPSExtension) != 0; }

int32_t Read16(const uint8_t* p) { return p[0] << 8 | p[1]; }

// An avcC SPS entry that holds an SPS and its extension back to back, as
// H264WriteAvcC writes it, becomes two Annex B units. Empty in every other
// case (the entry is then copied whole).
Bytes SplitSPSAndExtension(const uint8_t* entry, int32_t length) {
    // The length test comes first: it guards the read of entry[0] and keeps the unescaped bytes,
    // at most length, inside rbsp.
    if (length < 1 || length > kScratch || (entry[0] & 0x1F) != 7)
        return {};
    uint8_t rbsp[kScratch];
    // The whole entry is unescaped at once, because the end of the SPS is known only after its
    // RBSP has been parsed.
    const int32_t n = RemoveEmulationPreventionBytes(entry, rbsp, length);
    H264StreamInfo scratch;
    int32_t spsLength = 0;
    if (!H264ParseSPSRbsp(rbsp + 1, n - 1, scratch, &spsLength))
        return {};
    // What is left must be one NAL header and 3 to 6 payload bytes. With n = 30 and spsLength =
    // 24, after is 5 and ext points at rbsp[25].
    const int32_t after = n - 1 - spsLength;
    const uint8_t* ext = rbsp + 1 + spsLength;
    if (after < 4 || after > 7 || (ext[0] & 0x1F) != 13)
        return {};
    if (!H264ParseSPSExtensionRbsp(ext + 1, after - 1, scratch) ||
        scratch.spsExtension.seq_parameter_set_id != scratch.sps.seq_parameter_set_id ||
        scratch.spsExtension.aux_format_idc < 1 || scratch.spsExtension.aux_format_idc > 3 ||
        scratch.spsExtension.bit_depth_aux_minus8 > 4)
        return {};
    scratch.nalTypesSeen |= kH264SeenSPSExtension;
    Bytes sps(1 + static_cast<size_t>(spsLength) * 3 / 2 + 2);
    sps[0] = entry[0];
    sps.resize(1 + static_cast<size_t>(InsertEmulationPreventionBytes(rbsp + 1, sps.data() + 1, spsLength)));
    // The extension is written anew from its parsed fields, while the SPS keeps its own bytes and
    // is only escaped again.
    const Bytes extUnit = EncodeSPSExtension(scratch, ext[0]);
    if (extUnit.empty())
        return {};
    Bytes out;
    AppendStartCode(out);
    Append(out, sps);
    AppendStartCode(out);
    Append(out, extUnit);
    return out;
}

}  // namespace

int32_t H264WriteAvcC(const H264StreamInfo& info, uint8_t* output, int32_t capacity) {
    if (!output || capacity < kMinimumCapacity || !IsValid(info))
        return 0;
    const Bytes sps = EncodeSPS(info);
    const Bytes ext = HasExtension(info) ? EncodeSPSExtension(info) : Bytes{};
    // Both units share one avcC entry with a 16-bit length, so it is their sum that must stay
    // within 0xFFFF.
    if (sps.empty() || (HasExtension(info) && ext.empty()) || sps.size() + ext.size() > 0xFFFF)
        return 0;
    Bytes out = {1, static_cast<uint8_t>(info.sps.profile_idc), static_cast<uint8_t>(info.sps.constraint_flags),
                 static_cast<uint8_t>(info.sps.level_idc), 0xFF, 0xE1};
    AppendBE16(out, sps.size() + ext.size());
    Append(out, sps);
    Append(out, ext);
    int ppsCount = 0;
    // Counts only the unbroken run of valid slots from 0: with slots 0, 1 and 3 valid, two PPS are
    // written. The floor of 1 below has slot 0 encoded even when it is not marked valid.
    while (ppsCount < 8 && info.pps[ppsCount].valid)
        ++ppsCount;
    ppsCount = std::max(ppsCount, 1);
    out.push_back(static_cast<uint8_t>(ppsCount));
    for (int i = 0; i < ppsCount; ++i) {
        const Bytes pps = EncodePPS(info, i);
        if (pps.empty() || pps.size() > 0xFFFF)
            return 0;
        AppendBE16(out, pps.size());
        Append(out, pps);
    }
    if (HasExtension(info)) {
        // The high bits are reserved and set, the low ones hold the value: chroma_format_idc 1
        // gives 0xFD, bit_depth_luma_minus8 2 gives 0xFA. AvcCToAnnexB recognises this trailer by
        // those high bits.
        out.push_back(static_cast<uint8_t>(0xFC | (info.sps.chroma_format_idc & 3)));
        out.push_back(static_cast<uint8_t>(0xF8 | (info.sps.bit_depth_luma_minus8 & 7)));
        out.push_back(static_cast<uint8_t>(0xF8 | (info.sps.bit_depth_chroma_minus8 & 7)));
        out.push_back(1);
        AppendBE16(out, ext.size());
        Append(out, ext);
    }
    return CopyOut(out, output, capacity);
}

int H264ParseAvcC(const uint8_t* data, int32_t length, H264StreamInfo& info) {
    info = H264StreamInfo{};
    if (!data || length < 16 || data[0] != 1)
        return kH264ErrNoParameterSets;
    uint8_t annexB[kScratch];
    // The parser is given all 1024 bytes, not n, so the tail needs a known value. AvcCToAnnexB
    // does not fill it when it returns early with the SPS units alone.
    std::memset(annexB, 0xFF, sizeof annexB);
    const int32_t n = AvcCToAnnexB(data, length, annexB, kScratch);
    if (n <= 0)
        return kH264ErrNoParameterSets;
    // A start code behind the last unit marks where it ends. Over the bare
    // 0xFF fill the last PPS's trailing bits followed by 0xFF read as an
    // optional tail (transform_8x8_mode_flag 1 and scaling lists from the
    // fill).
    if (n + 3 < kScratch - 4) {
        // Reached for n up to 1016, so the marker ends at index 1018 at most; a fuller buffer goes
        // without it.
        annexB[n] = 0;
        annexB[n + 1] = 0;
        annexB[n + 2] = 1;
    }
    return H264ParseAnnexB(annexB, kScratch, info);
}

int32_t AvcCToAnnexB(const uint8_t* avcC, int32_t length, uint8_t* output, int32_t capacity) {
    // Byte 5 holds the SPS count, bytes 6 and 7 the first entry's length, and byte 8 its NAL
    // header, which needs a clear top bit and type 7. The minimum length of 9 makes these reads
    // valid.
    if (!avcC || !output || capacity < kMinimumAnnexBCapacity || length < kMinimumAvcCLength || avcC[0] != 1 ||
        (avcC[8] & 0x80) || (avcC[8] & 0x1F) != 7 || (avcC[5] & 0x1F) == 0)
        return 0;
    Bytes out;
    int32_t pos = 6;
    const int spsCount = avcC[5] & 0x1F;
    for (int i = 0; i < spsCount; ++i) {
        const int32_t left = length - pos;
        if (left < 2 || left + 2 > capacity)
            return 0;
        const int32_t size = Read16(avcC + pos);
        pos += 2;
        // Tested before the NAL header at pos is read, so an entry claiming more bytes than remain
        // ends the conversion.
        if (size < 4 || size > length - pos)
            return 0;
        const int type = avcC[pos] & 0x1F;
        if (type != 7 && type != 13)
            return 0;
        const Bytes split = type == 7 ? SplitSPSAndExtension(avcC + pos, size) : Bytes{};
        if (!split.empty()) {
            Append(out, split);
        } else {
            AppendStartCode(out);
            Append(out, avcC + pos, static_cast<size_t>(size));
        }
        pos += size;
    }
    const size_t spsEnd = out.size();
    // A record that ends after its SPS entries is accepted and gives those units alone, but a PPS
    // section that is present must hold at least one PPS.
    if (length - pos < 2 || length - pos + 2 > capacity)
        return CopyOut(out, output, capacity);

    const int ppsCount = avcC[pos++];
    if (ppsCount == 0)
        return 0;
    for (int i = 0; i < ppsCount; ++i) {
        const int32_t left = length - pos;
        if (left < 2 || left + 2 > capacity)
            return 0;
        const int32_t size = Read16(avcC + pos);
        pos += 2;
        if (size < 4 || size > length - pos || (avcC[pos] & 0x1F) != 8)
            return 0;
        AppendStartCode(out);
        Append(out, avcC + pos, static_cast<size_t>(size));
        pos += size;
    }

    // A bad extension entry is noted rather than returned at once: the units gathered before it
    // are still written, yet the answer is 0, so callers must go by the return value and not by
    // the buffer.
    bool extensionFailed = false;
    // The trailer is optional and known by its reserved bits: FD F8 F8 opens it, while a first
    // byte of 01 leaves the remaining bytes ignored.
    if (length - pos >= 5 && avcC[pos] >= 0xFC && avcC[pos + 1] >= 0xF8 && avcC[pos + 2] >= 0xF8) {
        const int extCount = avcC[pos + 3];
        pos += 4;
        Bytes units;
        for (int i = 0; i < extCount; ++i) {
            if (length - pos < 2) {
                extensionFailed = true;
                break;
            }
            const int32_t size = Read16(avcC + pos);
            pos += 2;
            if (size == 0 || size > length - pos || (avcC[pos] & 0x1F) != 13) {
                extensionFailed = true;
                break;
            }
            AppendStartCode(units);
            Append(units, avcC + pos, static_cast<size_t>(size));
            pos += size;
        }
        // Extensions go directly after the SPS units.
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(spsEnd), units.begin(), units.end());
    }
    // Must come before the copy: CopyOut would answer 0 for an oversized result, and the fill
    // below would then overwrite the whole output.
    if (out.size() > static_cast<size_t>(capacity))
        return 0;
    const int32_t n = CopyOut(out, output, capacity);
    std::memset(output + n, 0xFF, static_cast<size_t>(capacity - n));
    return extensionFailed ? 0 : n;
}

int32_t H264WriteParameterSetsAnnexB(const H264StreamInfo& info, uint8_t* output, int32_t capacity) {
    if (!output || capacity < kMinimumCapacity || !IsValid(info))
        return 0;
    Bytes out;
    const Bytes sps = EncodeSPS(info);
    if (sps.empty())
        return 0;
    AppendStartCode(out);
    Append(out, sps);
    if (HasExtension(info)) {
        const Bytes ext = EncodeSPSExtension(info);
        if (ext.empty())
            return 0;
        AppendStartCode(out);
        Append(out, ext);
    }
    // Slot 0 is written whether or not it is marked valid. A gap among the later slots is skipped
    // and does not end the loop, unlike in H264WriteAvcC.
    for (int i = 0; i < 8; ++i) {
        if (i > 0 && !info.pps[i].valid)
            continue;
        const Bytes pps = EncodePPS(info, i);
        if (pps.empty())
            return 0;
        AppendStartCode(out);
        Append(out, pps);
    }
    return CopyOut(out, output, capacity);
}

int32_t H264BuildAvcCFromAnnexB(const uint8_t* data, int32_t length, uint8_t* output, int32_t capacity) {
    if (!data || !output || length < 4 || capacity < kMinimumCapacity)
        return 0;
    int32_t pos = 0;
    if (data[0] == 0 && data[1] == 0 && data[2] == 1)
        pos = 3;
    else if (data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 1)
        pos = 4;
    else
        return 0;
    // Points into the caller's data and owns nothing; a null p means that no such unit has been
    // found.
    struct Range {
        const uint8_t* p = nullptr;
        int32_t n = 0;
    };
    Range sps;
    Range ext;
    Range pps[8];
    int ppsCount = 0;
    while (pos < length) {
        int32_t end = length;
        int32_t next = length;
        for (int32_t i = pos; i + 2 < length; ++i) {
            if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
                // A zero just before the 3-byte code belongs to a 4-byte one, not to the unit. For
                // 68 CE 00 00 00 01 with pos 0, i is 3, so end is 2 and next is 6.
                end = (i > pos && data[i - 1] == 0) ? i - 1 : i;
                next = i + 3;
                break;
            }
        }
        if (end > pos) {
            const int type = data[pos] & 0x1F;
            // Types 1 to 5 carry slice data, so later parameter sets are not collected. Up to
            // there the first SPS, the first extension and eight PPS at most are kept; other units
            // are passed over.
            if (type >= 1 && type <= 5)
                break;
            const Range unit{data + pos, end - pos};
            if (type == 7 && !sps.p)
                sps = unit;
            else if (type == 13 && !ext.p)
                ext = unit;
            else if (type == 8 && ppsCount < 8)
                pps[ppsCount++] = unit;
        }
        pos = next;
    }
    // sps.n is 0 when no SPS was found, so this also guards the reads of sps.p[1] to sps.p[3]
    // below.
    if (ppsCount == 0 || sps.n < 4 || sps.n + ext.n > 0xFFFF)
        return 0;
    Bytes out = {1, sps.p[1], sps.p[2], sps.p[3], 0xFF, 0xE1};
    AppendBE16(out, static_cast<size_t>(sps.n + ext.n));
    Append(out, sps.p, static_cast<size_t>(sps.n));
    if (ext.p)
        Append(out, ext.p, static_cast<size_t>(ext.n));
    out.push_back(static_cast<uint8_t>(ppsCount));
    for (int i = 0; i < ppsCount; ++i) {
        if (pps[i].n > 0xFFFF)
            return 0;
        AppendBE16(out, static_cast<size_t>(pps[i].n));
        Append(out, pps[i].p, static_cast<size_t>(pps[i].n));
    }
    if (ext.p) {
        const uint8_t trailer[4] = {0xFD, 0xF8, 0xF8, 1};
        Append(out, trailer, 4);
        AppendBE16(out, static_cast<size_t>(ext.n));
        Append(out, ext.p, static_cast<size_t>(ext.n));
    }
    return CopyOut(out, output, capacity);
}
