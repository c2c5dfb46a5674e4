/*
 * Builds synthetic HEVC NAL units from small settings structs, so that a test names only the
 * fields it cares about. Each builder passes a lambda to Nal, which lends it a scratch buffer,
 * takes back the RBSP length in bytes and adds the start code, the header and the emulation
 * prevention. The lambdas write syntax elements in the order the HEVC standard fixes, so moving or
 * dropping one write shifts the meaning of all later bits. Settings go in without range checks,
 * which lets tests build streams that a parser must refuse.
 */
#pragma once

// Small synthetic HEVC NAL units for the analyser's tests, written bit by bit
// with the bit writer from a few settings.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine/codecs/bitstream/CBitBuffer.h"
#include "engine/codecs/bitstream/HEVCEmulationPrevention.h"

namespace hevctest {

using Bytes = std::vector<uint8_t>;

// Nothing is put between the parts, since each unit brings its own start code. Tests also use this
// to slip raw bytes such as padding zeros between units.
inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// rbsp_trailing_bits; returns the RBSP length.
inline int32_t Finish(CBitBuffer& bits) {
    // The stop bit comes first, so a payload that already ends on a byte boundary still gains one
    // more byte. Only after the alignment is the byte position the full length.
    bits.WriteBit(1);
    bits.AlignToByte(true);
    return bits.GetBytePos();
}

// A four-byte start code, the NAL unit header and the RBSP that `write` puts
// down (it returns its length), with emulation prevention.
template <class Writer>
Bytes Nal(int type, Writer write, int layer = 0, int temporalIdPlus1 = 1) {
    // 262144 bytes leave room for the 70000-byte SEI message that one test builds. A writer has to
    // stay within this size.
    std::vector<uint8_t> rbsp(1 << 18);
    CBitBuffer bits(rbsp.data(), 0, static_cast<int32_t>(rbsp.size()));
    const int32_t n = write(bits);
    // The six-bit layer id is split over the two header bytes, one bit in the first and five in
    // the second. An SPS (33) of layer 1 gives 0x42 and 0x09. The temporal id is stored plus one,
    // so the second byte is not zero by default and no run of zeros can reach from the header into
    // the payload.
    Bytes out = {0, 0, 0, 1, static_cast<uint8_t>(type << 1 | (layer >> 5)),
                 static_cast<uint8_t>((layer & 31) << 3 | temporalIdPlus1)};
    // Escaping adds at most one byte for every two, so twice the length is more than enough. The
    // resize then cuts the buffer to what was really written.
    Bytes escaped(static_cast<size_t>(n) * 2 + 2);
    escaped.resize(static_cast<size_t>(HEVCInsertEmulationPrevention(rbsp.data(), escaped.data(), n)));
    out.insert(out.end(), escaped.begin(), escaped.end());
    return out;
}

// The same without the start code and with the emulation-prevention bytes
// dropped: what the parsers take.
inline Bytes Rbsp(const Bytes& nal) {
    // Counts on the four-byte start code that Nal writes. A unit with a three-byte one would lose
    // the first byte of its header.
    Bytes out(nal.begin() + 4, nal.end());
    // Works in place on what follows the two header bytes, which is why 2 is taken off the length
    // here and added again in the resize.
    const int32_t n = HEVCRemoveEmulationPrevention(out.data() + 2, out.data() + 2, static_cast<int32_t>(out.size()) - 2);
    out.resize(static_cast<size_t>(n) + 2);
    return out;
}

// profile_tier_level(1, 0) of a progressive Main (or other) profile.
inline void WriteProfileTierLevel(CBitBuffer& b, int profile, int level, int progressive = 1, int interlaced = 0) {
    b.WriteBits(2, 0);
    b.WriteBits(1, 0);
    b.WriteBits(5, static_cast<uint32_t>(profile));
    // A Main stream also sets compatibility flag 2, since a Main 10 decoder can play it. Profile 1
    // thus gives the 32-bit value 0x60000000, and profile 2 sets its own flag alone.
    for (int j = 0; j < 32; ++j)
        b.WriteBit(j == profile || (profile == 1 && j == 2) ? 1 : 0);
    b.WriteBit(static_cast<uint32_t>(progressive));
    b.WriteBit(static_cast<uint32_t>(interlaced));
    b.WriteBit(0);
    b.WriteBit(1);
    // These 44 zero bits and the four flags above them fill the 48 bits between the compatibility
    // flags and the level.
    b.WriteBits(32, 0);
    b.WriteBits(12, 0);
    // The level is written as thirty times its number, so the default of 93 is level 3.1. No
    // sub-layer data follows, because the callers announce a single sub-layer.
    b.WriteBits(8, static_cast<uint32_t>(level));
}

// Timing is off by default, so a stream's frame rate comes from the SPS unless a test asks for it
// here.
struct VpsSettings {
    int id = 0;
    bool timing = false;
    uint32_t unitsInTick = 1001;
    uint32_t timeScale = 60000;
    uint32_t numLayerSetsMinus1 = 0;
    int maxLayerId = 0;
    uint32_t numHrd = 0;
    int layer = 0;
};

inline Bytes VpsNal(const VpsSettings& v = {}) {
    return Nal(32, [&](CBitBuffer& b) {
        b.WriteBits(4, static_cast<uint32_t>(v.id));
        b.WriteBit(1);
        b.WriteBit(1);
        b.WriteBits(6, 0);
        b.WriteBits(3, 0);
        b.WriteBit(1);
        b.WriteBits(16, 0xFFFF);
        WriteProfileTierLevel(b, 1, 93);
        b.WriteBit(1);
        b.WriteUE(4);
        b.WriteUE(2);
        b.WriteUE(0);
        b.WriteBits(6, static_cast<uint32_t>(v.maxLayerId));
        b.WriteUE(v.numLayerSetsMinus1);
        // Set 0 is implied and has no flags, so the loop starts at 1. The count above is written
        // in full while the loop stops at 64, so a test can announce a huge number without filling
        // the buffer.
        for (uint32_t i = 1; i <= v.numLayerSetsMinus1 && i < 64; ++i)
            for (int j = 0; j <= v.maxLayerId; ++j)
                b.WriteBit(1);
        b.WriteBit(v.timing ? 1 : 0);
        if (v.timing) {
            b.WriteBits(32, v.unitsInTick);
            b.WriteBits(32, v.timeScale);
            b.WriteBit(0);
            b.WriteUE(v.numHrd);
            // The announced count may be larger than the four structures written at most, for the
            // same reason as with the layer sets.
            for (uint32_t i = 0; i < v.numHrd && i < 4; ++i) {
                b.WriteUE(0);
                if (i > 0)
                    b.WriteBit(0);
                // hrd_parameters without NAL or VCL parameters, one sub-layer.
                if (i == 0) {
                    b.WriteBit(0);
                    b.WriteBit(0);
                }
                b.WriteBit(1);
                b.WriteUE(0);
            }
        }
        b.WriteBit(0);
        return Finish(b);
    }, v.layer);
}

// The defaults describe a coded picture of 1920x1088 that is shown as 1920x1080. The window
// offsets count chroma units, so at 4:2:0 a confBottom of 4 removes 8 luma lines. A test that sets
// another height usually has to clear confBottom as well.
struct SpsSettings {
    int vpsId = 0;
    int id = 0;
    int profile = 1;
    int level = 93;
    int progressive = 1;
    int interlaced = 0;
    uint32_t chroma = 1;
    int separatePlane = 0;
    uint32_t width = 1920;
    uint32_t height = 1088;
    uint32_t confLeft = 0, confRight = 0, confTop = 0, confBottom = 4;
    uint32_t bitDepthLumaMinus8 = 0;
    uint32_t bitDepthChromaMinus8 = 0;
    // 4 + 4 gives 8 bits for the picture order count in slice headers. SliceSettings::pocBits has
    // to agree with it.
    uint32_t log2PocLsbMinus4 = 4;
    // The smallest coding block is 8 samples (3 + 3 as a power of two) and diffCb of 3 raises the
    // largest to 64.
    uint32_t minCbMinus3 = 0;
    uint32_t diffCb = 3;
    uint32_t numShortTermSets = 1;
    uint32_t numNegativePics = 1;
    bool vui = true;
    // -1 leaves the aspect ratio out of the stream, and 255 is the value that makes sarWidth and
    // sarHeight be written.
    int aspectIdc = 1;
    int sarWidth = 0, sarHeight = 0;
    bool videoSignal = false;
    int fullRange = 0;
    int primaries = 1, transfer = 1, matrix = 1;
    int frameFieldInfo = 0;
    bool timing = true;
    uint32_t unitsInTick = 1001;
    uint32_t timeScale = 60000;
    bool hrd = false;
    int fixedPicRateGeneral = 1;
    uint32_t cpbCntMinus1 = 0;
    bool restriction = false;
    uint32_t minSpatialSegmentation = 0;
    int layer = 0;
};

// Ends without the trailing bits, so the caller has to call Finish before the length is valid.
inline void WriteSpsBody(CBitBuffer& b, const SpsSettings& s) {
    b.WriteBits(4, static_cast<uint32_t>(s.vpsId));
    b.WriteBits(3, 0);
    b.WriteBit(1);
    WriteProfileTierLevel(b, s.profile, s.level, s.progressive, s.interlaced);
    b.WriteUE(static_cast<uint32_t>(s.id));
    b.WriteUE(s.chroma);
    if (s.chroma == 3)
        b.WriteBit(static_cast<uint32_t>(s.separatePlane));
    b.WriteUE(s.width);
    b.WriteUE(s.height);
    // The flag is derived from the offsets, so a window of four zeros cannot be written as
    // present.
    const bool window = s.confLeft || s.confRight || s.confTop || s.confBottom;
    b.WriteBit(window ? 1 : 0);
    if (window) {
        b.WriteUE(s.confLeft);
        b.WriteUE(s.confRight);
        b.WriteUE(s.confTop);
        b.WriteUE(s.confBottom);
    }
    b.WriteUE(s.bitDepthLumaMinus8);
    b.WriteUE(s.bitDepthChromaMinus8);
    b.WriteUE(s.log2PocLsbMinus4);
    b.WriteBit(1);
    b.WriteUE(4);
    b.WriteUE(2);
    b.WriteUE(0);
    b.WriteUE(s.minCbMinus3);
    b.WriteUE(s.diffCb);
    b.WriteUE(0);
    b.WriteUE(3);
    b.WriteUE(0);
    b.WriteUE(0);
    b.WriteBit(0);  // scaling_list_enabled_flag
    b.WriteBit(0);
    b.WriteBit(0);
    b.WriteBit(0);  // pcm
    b.WriteUE(s.numShortTermSets);
    // Both loops are capped while the counts go out uncapped, so out-of-range values give a short
    // stream and not an endless write.
    for (uint32_t i = 0; i < s.numShortTermSets && i < 80; ++i) {
        // Only sets after the first carry the flag for prediction from an earlier set. It is 0, so
        // each set is spelled out in full.
        if (i != 0)
            b.WriteBit(0);
        b.WriteUE(s.numNegativePics);
        b.WriteUE(0);
        for (uint32_t n = 0; n < s.numNegativePics && n < 40; ++n) {
            // The distance is stored less one, so each reference lies one picture before the
            // previous one.
            b.WriteUE(0);
            b.WriteBit(1);
        }
    }
    b.WriteBit(0);  // long-term
    b.WriteBit(1);
    b.WriteBit(1);
    b.WriteBit(s.vui ? 1 : 0);
    if (s.vui) {
        b.WriteBit(s.aspectIdc >= 0 ? 1 : 0);
        if (s.aspectIdc >= 0) {
            b.WriteBits(8, static_cast<uint32_t>(s.aspectIdc));
            if (s.aspectIdc == 255) {
                b.WriteBits(16, static_cast<uint32_t>(s.sarWidth));
                b.WriteBits(16, static_cast<uint32_t>(s.sarHeight));
            }
        }
        b.WriteBit(0);
        b.WriteBit(s.videoSignal ? 1 : 0);
        if (s.videoSignal) {
            // Video format 5 means unspecified. The 1 after the range flag announces the three
            // colour bytes.
            b.WriteBits(3, 5);
            b.WriteBit(static_cast<uint32_t>(s.fullRange));
            b.WriteBit(1);
            b.WriteBits(8, static_cast<uint32_t>(s.primaries));
            b.WriteBits(8, static_cast<uint32_t>(s.transfer));
            b.WriteBits(8, static_cast<uint32_t>(s.matrix));
        }
        b.WriteBit(0);
        b.WriteBit(0);
        b.WriteBit(0);
        b.WriteBit(static_cast<uint32_t>(s.frameFieldInfo));
        b.WriteBit(0);
        b.WriteBit(s.timing ? 1 : 0);
        if (s.timing) {
            b.WriteBits(32, s.unitsInTick);
            b.WriteBits(32, s.timeScale);
            b.WriteBit(0);
            b.WriteBit(s.hrd ? 1 : 0);
            if (s.hrd) {
                b.WriteBit(1);  // NAL HRD parameters
                b.WriteBit(0);
                b.WriteBit(0);
                b.WriteBits(4, 1);
                b.WriteBits(4, 2);
                // The three delay lengths are stored less one, so 23 makes those fields 24 bits
                // wide in the SEI messages that use them.
                b.WriteBits(5, 23);
                b.WriteBits(5, 23);
                b.WriteBits(5, 23);
                b.WriteBit(static_cast<uint32_t>(s.fixedPicRateGeneral));
                // A rate that is not fixed in general needs the extra flag that says whether it is
                // fixed within the sequence. That flag is 0 here, so the low-delay flag follows
                // where the fixed case has a duration.
                if (!s.fixedPicRateGeneral)
                    b.WriteBit(0);
                if (s.fixedPicRateGeneral) {
                    b.WriteUE(0);
                } else {
                    b.WriteBit(0);
                }
                b.WriteUE(s.cpbCntMinus1);
                for (uint32_t k = 0; k <= s.cpbCntMinus1 && k < 40; ++k) {
                    b.WriteUE(1000);
                    b.WriteUE(2000);
                    b.WriteBit(1);
                }
            }
        }
        b.WriteBit(s.restriction ? 1 : 0);
        if (s.restriction) {
            b.WriteBit(0);
            b.WriteBit(1);
            b.WriteBit(0);
            b.WriteUE(s.minSpatialSegmentation);
            b.WriteUE(2);
            b.WriteUE(1);
            b.WriteUE(15);
            b.WriteUE(15);
        }
    }
    b.WriteBit(0);
}

inline Bytes SpsNal(const SpsSettings& s = {}) {
    return Nal(33, [&](CBitBuffer& b) {
        WriteSpsBody(b, s);
        return Finish(b);
    }, s.layer);
}

struct PpsSettings {
    int id = 0;
    int spsId = 0;
    int dependentSlices = 0;
    int outputFlag = 0;
    int extraBits = 0;
    bool tiles = false;
    uint32_t tileColumnsMinus1 = 1;
    uint32_t tileRowsMinus1 = 1;
    int layer = 0;
};

inline Bytes PpsNal(const PpsSettings& p = {}) {
    return Nal(34, [&](CBitBuffer& b) {
        // Ids in a PPS are variable-length codes, unlike the fixed 4-bit VPS id that an SPS
        // carries.
        b.WriteUE(static_cast<uint32_t>(p.id));
        b.WriteUE(static_cast<uint32_t>(p.spsId));
        b.WriteBit(static_cast<uint32_t>(p.dependentSlices));
        b.WriteBit(static_cast<uint32_t>(p.outputFlag));
        b.WriteBits(3, static_cast<uint32_t>(p.extraBits));
        b.WriteBit(0);
        b.WriteBit(0);
        b.WriteUE(0);
        b.WriteUE(0);
        b.WriteSE(0);
        b.WriteBit(0);
        b.WriteBit(0);
        b.WriteBit(1);
        // Present only because the flag just before it is 1.
        b.WriteUE(0);
        b.WriteSE(0);
        b.WriteSE(0);
        b.WriteBit(0);
        b.WriteBit(0);
        b.WriteBit(0);
        b.WriteBit(0);
        b.WriteBit(p.tiles ? 1 : 0);
        b.WriteBit(0);
        if (p.tiles) {
            b.WriteUE(p.tileColumnsMinus1);
            b.WriteUE(p.tileRowsMinus1);
            // Turns uniform spacing off, so explicit sizes follow. Each is stored less one, so 3
            // means four coding tree blocks, and the last column and row are left out because they
            // take what remains.
            b.WriteBit(0);
            for (uint32_t i = 0; i < p.tileColumnsMinus1 && i < 300; ++i)
                b.WriteUE(3);
            for (uint32_t i = 0; i < p.tileRowsMinus1 && i < 300; ++i)
                b.WriteUE(3);
            b.WriteBit(1);
        }
        b.WriteBit(1);
        b.WriteBit(0);
        b.WriteBit(0);
        b.WriteBit(0);
        b.WriteUE(0);
        b.WriteBit(0);
        b.WriteBit(0);
        return Finish(b);
    }, p.layer);
}

// A slice header cannot be read without its parameter sets, so several fields repeat what those
// say: dependentEnabled matches PpsSettings::dependentSlices, extraBits matches the field of that
// name, and pocBits follows from the SPS.
struct SliceSettings {
    int type = 1;  // TRAIL_R
    int first = 1;
    int dependent = 0;
    int sliceType = 1;
    uint32_t pocLsb = 0;
    // The header fields the PPS and SPS shape, as written.
    int dependentEnabled = 0;
    int extraBits = 0;
    // The width is the number of bits needed to address every coding tree block. The default
    // 1920x1088 with blocks of 64 has 30 x 17 = 510 of them, which takes 9 bits.
    int addressBits = 0;
    uint32_t address = 0;
    int pocBits = 8;
};

inline Bytes SliceNal(const SliceSettings& s) {
    return Nal(s.type, [&](CBitBuffer& b) {
        b.WriteBit(static_cast<uint32_t>(s.first));
        // Types 16 to 23 are random access pictures, whose headers carry one more flag at this
        // place.
        if (s.type >= 16 && s.type <= 23)
            b.WriteBit(0);
        b.WriteUE(0);
        if (!s.first) {
            if (s.dependentEnabled)
                b.WriteBit(static_cast<uint32_t>(s.dependent));
            b.WriteBits(s.addressBits, s.address);
        }
        // A dependent slice takes the remaining fields from the slice before it, so none of them
        // is written.
        if (!s.dependent) {
            b.WriteBits(s.extraBits, 0);
            b.WriteUE(static_cast<uint32_t>(s.sliceType));
            // Types 19 and 20 are IDR pictures, which restart the picture order count and so carry
            // no low bits of it.
            if (s.type != 19 && s.type != 20)
                b.WriteBits(s.pocBits, s.pocLsb);
        }
        // Some slice data.
        for (int i = 0; i < 24; ++i)
            b.WriteBits(8, 0xA5);
        return Finish(b);
    });
}

// An SEI NAL unit with one message: payloadType, payloadSize and the payload
// that `write` puts down (it returns the payload's bit count).
template <class Writer>
Bytes SeiNal(int payloadType, Writer write, bool prefix = true) {
    return Nal(prefix ? 39 : 40, [&](CBitBuffer& b) {
        // The payload goes to a buffer of its own because its size has to be written ahead of it.
        std::vector<uint8_t> payload(1 << 17);
        CBitBuffer p(payload.data(), 0, static_cast<int32_t>(payload.size()));
        const int32_t bits = write(p);
        const int32_t size = (bits + 7) / 8;
        // Values are coded as a run of 255 bytes and a last byte below 255. The loop goes on while
        // t is 0, so 255 becomes 255 and 0, and a value of 0 still gets its one byte. A size of
        // 70000 takes 274 bytes of 255 and then 130.
        for (int t = payloadType; t >= 0; t -= 255)
            b.WriteBits(8, static_cast<uint32_t>(t >= 255 ? 255 : t));
        for (int n = size; n >= 0; n -= 255)
            b.WriteBits(8, static_cast<uint32_t>(n >= 255 ? 255 : n));
        b.WriteBytes(payload.data(), size);
        return Finish(b);
    });
}

inline Bytes AudNal(int picType) {
    // Three bits of picture type and the stop bit fit in one byte: type 2 gives 0x50.
    return Nal(35, [&](CBitBuffer& b) {
        b.WriteBits(3, static_cast<uint32_t>(picType));
        return Finish(b);
    });
}

// VPS, SPS and PPS of ids 0 for a 1920x1080 stream at 60000/1001.
inline Bytes ParameterSets(const SpsSettings& sps = {}, const PpsSettings& pps = {}) {
    // The VPS has id 0 whatever the arguments say, so an SPS with another vpsId leaves the
    // references broken.
    return Concat({VpsNal(), SpsNal(sps), PpsNal(pps)});
}

}  // namespace hevctest
