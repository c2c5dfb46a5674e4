/*
 * Builds an image description for an H.264 stream, and maps a sample aspect ratio to its H.264
 * index. The atoms are collected first, because the leading size field needs their total; then the
 * fixed fields are written and the atoms appended. Byte order differs between the parts: integers
 * added through AppendHost take the host's order, while those in the atoms are big-endian. The
 * parameter sets come from the H.264 writers, as an avcC record or as bare RBSPs, and a failure
 * there ends the build with 0.
 */
#include "engine/codecs/bitstream/H264ImageDescription.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/codecs/bitstream/ApproximateFraction.h"
#include "engine/codecs/bitstream/CBitBuffer.h"
#include "engine/codecs/bitstream/H264AvcC.h"
#include "engine/codecs/bitstream/H264ParserInternal.h"
#include "engine/codecs/bitstream/H264Writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The first character lands in the top byte: avcC becomes 0x61766343, which AppendBE writes out in
// reading order.
constexpr uint32_t FourCC(const char (&s)[5]) {
    return static_cast<uint32_t>(s[0]) << 24 | static_cast<uint32_t>(s[1]) << 16 | static_cast<uint32_t>(s[2]) << 8 |
           static_cast<uint32_t>(s[3]);
}

template <class T>
void AppendHost(Bytes& out, T v) {
    uint8_t b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out.insert(out.end(), b, b + sizeof(T));
}

void AppendBE(Bytes& out, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The size field counts its own 8 header bytes, so a 4-byte payload is stored with size 12.
void AppendAtom(Bytes& out, uint32_t type, const uint8_t* payload, size_t size) {
    AppendBE(out, static_cast<uint32_t>(8 + size), 4);
    AppendBE(out, type, 4);
    out.insert(out.end(), payload, payload + size);
}

// An RBSP from one of the writers, without NAL header or emulation prevention.
template <class Writer>
Bytes WriteRbsp(Writer write) {
    uint8_t scratch[1024] = {};
    CBitBuffer bits(scratch, 0, sizeof scratch);
    const int32_t n = write(bits);
    if (bits.HasOverrun() || n <= 0)
        return {};
    return Bytes(scratch, scratch + n);
}

}  // namespace

int32_t H264BuildImageDescription(uint8_t* output, int32_t capacity, const H264StreamInfo& info, uint32_t codecFourCC,
                                  uint32_t vendor, const char* compressorName, bool addUuidAtom) {
    if (!output || capacity <= 0 || !IsValid(info))
        return 0;
    const bool extension = (info.nalTypesSeen & kH264SeenSPSExtension) != 0;

    Bytes atoms;
    // This code gets bare RBSPs and PPS 0 alone; every other code gets a complete avcC record.
    if (codecFourCC == FourCC("Jvt2")) {
        const uint8_t zero[4] = {};
        AppendAtom(atoms, FourCC("nalu"), zero, 4);
        const Bytes sps = WriteRbsp([&](CBitBuffer& bits) { return H264WriteSPS(bits, info); });
        const Bytes pps = WriteRbsp([&](CBitBuffer& bits) { return H264WritePPS(bits, info, 0); });
        if (sps.empty() || pps.empty())
            return 0;
        AppendAtom(atoms, FourCC("spsn"), sps.data(), sps.size());
        AppendAtom(atoms, FourCC("ppsn"), pps.data(), pps.size());
    } else {
        uint8_t avcC[1016];
        const int32_t n = H264WriteAvcC(info, avcC, sizeof avcC);
        if (n <= 0)
            return 0;
        AppendAtom(atoms, FourCC("avcC"), avcC, static_cast<size_t>(n));
    }
    if (addUuidAtom) {
        static const uint8_t kUuid[20] = {0x6B, 0x68, 0x40, 0xF2, 0x5F, 0x24, 0x4F, 0xC5, 0xBA, 0x39,
                                          0xA5, 0x1B, 0xCF, 0x03, 0x23, 0xF3, 0x00, 0x00, 0x00, 0x01};
        AppendAtom(atoms, FourCC("uuid"), kUuid, sizeof kUuid);
    }
    // A ratio of exactly 1, or one that is not positive, gets no pasp atom.
    if (info.sampleAspect > 0 && info.sampleAspect != 1) {
        int32_t num = 1;
        int32_t den = 1;
        ApproximateFraction(num, den, info.sampleAspect);
        Bytes pasp;
        AppendBE(pasp, static_cast<uint32_t>(den), 4);
        AppendBE(pasp, static_cast<uint32_t>(num), 4);
        AppendAtom(atoms, FourCC("pasp"), pasp.data(), pasp.size());
    }
    {
        const H264VUIParameters& vui = info.sps.vui;
        uint32_t primaries = 1;
        uint32_t transfer = 1;
        uint32_t matrix = 1;
        // All three flags must be set before the VUI values are used. Otherwise the picture size
        // decides: 720x576 gives 6, 1, 6 and 1280x720 gives 1, 1, 1.
        if (info.sps.vui_parameters_present_flag && vui.video_signal_type_present_flag &&
            vui.colour_description_present_flag) {
            primaries = static_cast<uint32_t>(vui.colour_primaries);
            transfer = static_cast<uint32_t>(vui.transfer_characteristics);
            matrix = static_cast<uint32_t>(vui.matrix_coefficients);
        } else if (info.width <= 720 && info.height < 577) {
            primaries = 6;
            matrix = 6;
        }
        Bytes colr;
        AppendBE(colr, FourCC("nclc"), 4);
        AppendBE(colr, primaries, 2);
        AppendBE(colr, transfer, 2);
        AppendBE(colr, matrix, 2);
        AppendAtom(atoms, FourCC("colr"), colr.data(), colr.size());
    }
    {
        const uint8_t gamma[4] = {0x00, 0x02, 0x33, 0x33};
        AppendAtom(atoms, FourCC("gama"), gamma, 4);
    }
    if (!info.sps.frame_mbs_only_flag) {
        // Bottom field first needs a picture timing message with pic_struct 4; without one the
        // atom gets the value 1.
        const bool bottomFirst = (info.nalTypesSeen & kH264SeenPicTiming) && info.picTiming.pic_struct == 4;
        const uint8_t fiel[2] = {2, static_cast<uint8_t>(bottomFirst ? 6 : 1)};
        AppendAtom(atoms, FourCC("fiel"), fiel, 2);
    }

    Bytes out;
    // 86 is the byte count of the fixed fields from this one to the colour table id, so adding or
    // resizing a field means changing it too.
    AppendHost<uint32_t>(out, static_cast<uint32_t>(86 + atoms.size()));
    AppendHost<uint32_t>(out, codecFourCC);
    AppendHost<uint32_t>(out, 0);
    AppendHost<uint16_t>(out, 0);
    AppendHost<uint16_t>(out, 1);  // data reference index
    AppendHost<uint16_t>(out, 0);  // version
    AppendHost<uint16_t>(out, 0);  // revision
    AppendHost<uint32_t>(out, vendor);
    AppendHost<uint32_t>(out, 0);  // temporal quality
    AppendHost<uint32_t>(out, 0);  // spatial quality
    AppendHost<uint16_t>(out, static_cast<uint16_t>(info.width));
    AppendHost<uint16_t>(out, static_cast<uint16_t>(info.height));
    const uint8_t resolution[4] = {0x00, 0x48, 0x00, 0x00};  // 72.0 in 16.16
    out.insert(out.end(), resolution, resolution + 4);
    out.insert(out.end(), resolution, resolution + 4);
    AppendHost<uint32_t>(out, 0);  // data size
    AppendHost<uint16_t>(out, 1);  // frame count
    uint8_t name[32] = {};
    const size_t nameLength = compressorName ? std::min<size_t>(std::strlen(compressorName), 31) : 0;
    // The name field is always 32 bytes, a count and up to 31 characters: a 40-character name is
    // cut to 31, and a null one leaves it all zero.
    name[0] = static_cast<uint8_t>(nameLength);
    if (nameLength)
        std::memcpy(name + 1, compressorName, nameLength);
    out.insert(out.end(), name, name + 32);
    // The depth is 32 when an SPS extension was seen, as that describes an auxiliary picture such
    // as alpha.
    AppendHost<uint16_t>(out, extension ? 32 : 24);
    AppendHost<int16_t>(out, -1);  // colour table id
    out.insert(out.end(), atoms.begin(), atoms.end());
    // Tested before the copy, so a buffer that is too small is left untouched.
    if (out.size() > static_cast<size_t>(capacity))
        return 0;
    std::memcpy(output, out.data(), out.size());
    return static_cast<int32_t>(out.size());
}

bool H264AspectToIdc(int32_t& idc, int32_t& numerator, int32_t& denominator, double value) {
    // 255 is the H.264 value for an explicitly coded ratio, and it stays when no index from 1 to
    // 13 comes within 1e-5. The fraction is worked out in either case, and the returned bool is
    // about the fraction, not about whether an index matched.
    idc = 255;
    for (int i = 1; i <= 13; ++i) {
        if (std::fabs(H264SampleAspectForIdc(i) - value) <= 1e-5) {
            idc = i;
            break;
        }
    }
    return ApproximateFraction(numerator, denominator, value);
}
