/*
 * Scans for start codes, reads the NAL header byte and, for the slice and parameter-set types,
 * passes a bounded copy of the payload to the matching parser, which fills one shared
 * H264StreamInfo. SEI units go in uncopied because their parser strips emulation prevention
 * itself, and the delimiter is read straight from the bit buffer. The SEI parser tests the SPS
 * flag set here, so an SPS has to come before the SEI messages that depend on it.
 */
#include "engine/codecs/bitstream/H264Parser.h"

#include <algorithm>
#include <cstdio>

#include "engine/codecs/bitstream/H264ParserInternal.h"
#include "engine/core/KTAVH264Names.h"

namespace {

// These limits count input bytes. The one rbsp buffer in H264ParseAnnexB has this size, so the two
// smaller limits must not grow past it.
constexpr int32_t kParameterSetCopy = 1024;
constexpr int32_t kSliceHeaderCopy = 128;
constexpr int32_t kSPSExtensionCopy = 16;

}  // namespace

int32_t H264CopyNalPayload(const uint8_t* payload, int32_t available, uint8_t* rbsp, int32_t maximum) {
    const int32_t n = std::min(available, maximum);
    // A non-zero start is needed: with zero, a first byte of 0 to 2 would end the copy and a first
    // 3 would be dropped.
    uint32_t history = 0xFFFF;
    int32_t out = 0;
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t b = payload[i];
        if ((history & 0xFFFF) == 0) {
            if (b <= 2)
                break;  // the next start code (or 00 00 02) ends the unit
            // The 3 enters the history although it is not written, so the count of zeros starts
            // afresh: 00 00 03 00 00 03 01 becomes 00 00 00 00 01.
            history = (history << 8) | b;
            if (b == 3)
                continue;
        } else {
            history = (history << 8) | b;
        }
        rbsp[out++] = b;
    }
    return out;
}

bool H264ReadSPS(CBitBuffer& bits, H264StreamInfo& info) {
    const int32_t pos = bits.GetBytePos();
    if (pos < 0 || pos >= bits.GetSize() || !bits.GetData())
        return false;
    uint8_t rbsp[kParameterSetCopy];
    const int32_t n = H264CopyNalPayload(bits.GetData() + pos, bits.GetSize() - pos, rbsp, kParameterSetCopy);
    return H264ParseSPSRbsp(rbsp, n, info);
}

int H264ParseAnnexB(const uint8_t* data, int32_t length, H264StreamInfo& info) {
    // Null data becomes an empty buffer, so the result then rests on parameter sets kept from
    // earlier calls.
    if (!data || length < 0)
        length = 0;
    CBitBuffer bits(data, length);
    uint8_t rbsp[kParameterSetCopy];
    while (bits.FindStartCodePrefix(length - 4)) {
        // The 32 bits are 00 00 01 and the header byte, which leaves the position on the first
        // payload byte.
        const uint32_t header = bits.ReadBits(32) & 0xFF;
        const int32_t start = bits.GetBytePos();
        const int32_t remaining = length - start;
        if (remaining < 4)
            break;
        const uint8_t* payload = data + start;
        const int nalType = static_cast<int>(header & 0x1F);
        const int nalRefIdc = static_cast<int>((header >> 5) & 3);
        bool stop = false;
        // The mask drops nal_ref_idc but keeps the forbidden bit, so 0x67 and 0x27 both select
        // case 7, while 0xE7 gives 0x87 and falls to the default.
        switch (header & 0x9F) {
            case 1: case 2: case 5: {
                if (remaining < 8) {
                    stop = true;
                    break;
                }
                // Stored before the parse, so it changes even when the slice header is refused.
                info.lastSliceNalHeader = static_cast<int32_t>(header);
                const int32_t n = H264CopyNalPayload(payload, remaining, rbsp, kSliceHeaderCopy);
                if (H264ParseSliceHeaderRbsp(rbsp, n, nalType, info)) {
                    info.nalTypesSeen |= kH264SeenSlice;
                    H264CountPicture(info, nalType, nalRefIdc);
                }
                break;
            }
            case 6:
                if (remaining < 8) {
                    stop = true;
                    break;
                }
                H264ParseSEI(payload, remaining, info);
                break;
            case 7: case 8: {
                if (remaining < 128) {
                    // A short unit at the end is parsed only when another
                    // start code shows that it is complete.
                    const bool followed = bits.FindStartCodePrefix(length - 4);
                    // The look-ahead moved the position; going back lets the outer loop find that
                    // same next start code.
                    bits.SetBytePos(start);
                    if (!followed) {
                        stop = true;
                        break;
                    }
                }
                const int32_t n = H264CopyNalPayload(payload, remaining, rbsp, kParameterSetCopy);
                if (nalType == 7 ? H264ParseSPSRbsp(rbsp, n, info) : H264ParsePPSRbsp(rbsp, n, info))
                    info.nalTypesSeen |= nalType == 7 ? kH264SeenSPS : kH264SeenPPS;
                break;
            }
            case 9:
                info.primary_pic_type = static_cast<int32_t>(bits.ReadBits(3));
                info.nalTypesSeen |= kH264SeenAUD;
                break;
            case 13: {
                const int32_t n = H264CopyNalPayload(payload, remaining, rbsp, kSPSExtensionCopy);
                if (H264ParseSPSExtensionRbsp(rbsp, n, info))
                    info.nalTypesSeen |= kH264SeenSPSExtension;
                break;
            }
            case 19: {
                if (remaining < 8) {
                    stop = true;
                    break;
                }
                // An auxiliary slice shares the header parser but does not advance the
                // picture-order state.
                info.lastSliceNalHeader = static_cast<int32_t>(header);
                const int32_t n = H264CopyNalPayload(payload, remaining, rbsp, kSliceHeaderCopy);
                if (H264ParseSliceHeaderRbsp(rbsp, n, nalType, info))
                    info.nalTypesSeen |= kH264SeenAuxiliarySlice;
                break;
            }
            default:
                break;
        }
        if (stop)
            break;
    }
    if (info.sampleAspect == 0)
        info.sampleAspect = 1.0;
    return IsValid(info) ? 0 : kH264ErrNoParameterSets;
}

std::string H264DescribeStream(const H264StreamInfo& info) {
    // Durations are in 90 kHz ticks: 3003 gives 29.97 fps. Truncating first makes a duration below
    // one tick print as 0 fps instead of a huge rate.
    const double rate = static_cast<int64_t>(info.frameDuration) == 0 ? 0.0 : 90000.0 / info.frameDuration;
    char text[128];
    std::snprintf(text, sizeof text, "AVC %4dx%4d at %.2f fps (%s) %s (%s)", info.width, info.height, rate,
                  info.slice.field_pic_flag ? "interlaced" : "progressive", H264SliceTypeName(info.slice.slice_type),
                  H264PrimaryPicTypeName(info.primary_pic_type));
    return text;
}
