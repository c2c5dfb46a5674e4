#include "engine/codecs/bitstream/H264NalScan.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/codecs/bitstream/CBitBuffer.h"

bool H264ContainsISlice(const uint8_t* data, int32_t length) { return H264ContainsSliceOfKind(data, length, 2); }

bool H264ContainsSliceOfKind(const uint8_t* data, int32_t length, int kind) {
    if (!data || length <= 0)
        return false;
    CBitBuffer bits(data, length);
    while (bits.FindStartCode(length - 5)) {
        uint32_t word = bits.ReadBits(32);
        if (word == 1)
            word = 0x100 | bits.ReadBits(8);
        const uint32_t header = word & 0xFF;
        const int type = static_cast<int>(header & 0x1F);
        if ((header & 0x80) || !(type == 1 || type == 2 || type == 5))
            continue;
        (void)bits.ReadUE();  // first_mb_in_slice
        uint32_t sliceType = bits.ReadUE();
        if (sliceType > 4)
            sliceType -= 5;
        const bool match = kind == 0   ? (sliceType == 0 || sliceType == 3)
                           : kind == 2 ? (sliceType == 2 || sliceType == 4)
                                       : sliceType == static_cast<uint32_t>(kind);
        if (match)
            return true;
    }
    return false;
}

namespace {

// Passes over the scaling-list flags of an SPS and the lists they announce
// (16 entries for the first six, 64 after), each delta read until the next
// scale is 0.
void SkipScalingMatrix(CBitBuffer& bits, int count) {
    for (int i = 0; i < count && !bits.HasOverrun(); ++i) {
        if (!bits.ReadBit())
            continue;
        const int size = i < 6 ? 16 : 64;
        int64_t last = 8;
        for (int j = 0; j < size && !bits.HasOverrun(); ++j) {
            const int64_t next = ((last + bits.ReadSE()) % 256 + 256) % 256;
            if (next == 0)
                break;
            last = next;
        }
    }
}

}  // namespace

void H264ReadSliceContext(const uint8_t* sps, int32_t length, H264SliceContext& context) {
    if (!sps || length < 17)
        return;
    CBitBuffer bits(sps, length);
    const uint32_t profile = bits.ReadBits(8);
    bits.SkipBits(16);
    (void)bits.ReadUE();
    int32_t separate = 0;
    switch (profile) {
        case 44: case 83: case 86: case 100: case 110: case 118: case 122: case 128: case 144: case 244: {
            const uint32_t chroma = bits.ReadUE();
            if (chroma == 3) {
                const uint32_t flag = bits.ReadBit();
                separate = profile == 144 ? 0 : static_cast<int32_t>(flag);
            }
            (void)bits.ReadUE();
            (void)bits.ReadUE();
            (void)bits.ReadBit();
            if (bits.ReadBit())
                SkipScalingMatrix(bits, chroma != 3 || profile == 144 ? 8 : 12);
            break;
        }
        default:
            break;
    }
    const uint32_t log2FrameNum = bits.ReadUE();
    const uint32_t pocType = bits.ReadUE();
    if (pocType == 0) {
        (void)bits.ReadUE();
    } else if (pocType == 1) {
        (void)bits.ReadBit();
        (void)bits.ReadSE();
        (void)bits.ReadSE();
        // Past the data every read gives 0 and moves nothing: the walk ends
        // there with the same result.
        const uint32_t cycle = bits.ReadUE();
        for (uint64_t i = 0; i < cycle && bits.GetBytePos() < bits.GetSize(); ++i)
            (void)bits.ReadSE();
    }
    (void)bits.ReadUE();
    (void)bits.ReadBit();
    (void)bits.ReadUE();
    (void)bits.ReadUE();
    const uint32_t frameMbsOnly = bits.ReadBit();
    if (bits.HasOverrun() || bits.GetBitsLeft() < 0)
        return;
    context.frameNumBits = static_cast<int32_t>(std::min<int64_t>(int64_t{log2FrameNum} + 4, INT32_MAX));
    context.frameMbsOnly = static_cast<int32_t>(frameMbsOnly);
    context.separateColourPlane = separate;
}

int32_t H264PeekSliceHeader(const uint8_t* slice, int32_t length, const H264SliceContext& context,
                            int32_t& firstMb, int32_t& structure) {
    firstMb = 0;
    structure = 0;
    if (!slice || length <= 0)
        return -1;
    CBitBuffer bits(slice, length);
    const uint32_t mb = bits.ReadUE();
    uint32_t sliceType = bits.ReadUE();
    if (bits.HasOverrun() || bits.GetBitsLeft() < 0)
        return -1;
    if (sliceType > 4)
        sliceType -= 5;
    firstMb = static_cast<int32_t>(mb);
    if (context.frameNumBits <= 0) {
        structure = 0;
    } else if (context.frameMbsOnly) {
        structure = 3;
    } else {
        (void)bits.ReadUE();  // pic_parameter_set_id
        if (context.separateColourPlane)
            bits.SkipBits(2);
        (void)bits.ReadBits(context.frameNumBits);
        if (bits.ReadBit())
            structure = bits.ReadBit() ? 2 : 1;
        else
            structure = 3;
        if (bits.HasOverrun() || bits.GetBitsLeft() < 0) {
            structure = 0;
            return -1;
        }
    }
    return static_cast<int32_t>(sliceType);
}

namespace {

constexpr char kX264[] = "x264";

// The banner inside one SEI NAL unit (header included), or null; `stop` is set
// for a first message too small or too large for its unit.
const char* BannerInUnit(const uint8_t* unit, int32_t size, int32_t& textLength, bool& stop) {
    if (size <= 32 || (unit[0] & 0x1F) != 6)
        return nullptr;
    int32_t pos = 1;
    int32_t type = 0;
    while (pos < size && unit[pos] == 0xFF) {
        type += 255;
        ++pos;
    }
    if (pos >= size)
        return nullptr;
    type += unit[pos++];
    int32_t payload = 0;
    while (pos < size && unit[pos] == 0xFF && payload < size) {
        payload += 255;
        ++pos;
    }
    if (pos >= size)
        return nullptr;
    payload += unit[pos++];
    if (type != 5)
        return nullptr;
    if (payload < 16 || payload > size - pos) {
        stop = true;
        return nullptr;
    }
    if (payload <= 20)
        return nullptr;
    const char* text = reinterpret_cast<const char*>(unit + pos + 16);
    if (std::memcmp(text, kX264, 4) != 0)
        return nullptr;
    textLength = payload - 16;
    return text;
}

}  // namespace

const char* H264FindX264Banner(const uint8_t* data, int32_t length, bool lengthPrefixed, int32_t prefixSize,
                               int32_t& textLength) {
    textLength = 0;
    if (!data || length <= 0)
        return nullptr;
    if (lengthPrefixed) {
        if (prefixSize < 1 || prefixSize > 4)
            prefixSize = 4;
        int32_t pos = 0;
        while (length - pos > prefixSize) {
            uint32_t size = 0;
            for (int32_t i = 0; i < prefixSize; ++i)
                size = (size << 8) | data[pos + i];
            pos += prefixSize;
            if (size == 0 || static_cast<int64_t>(size) > length - pos)
                return nullptr;
            bool stop = false;
            if (const char* text = BannerInUnit(data + pos, static_cast<int32_t>(size), textLength, stop))
                return text;
            if (stop)
                return nullptr;
            pos += static_cast<int32_t>(size);
        }
        return nullptr;
    }
    CBitBuffer bits(data, length);
    while (bits.FindStartCodePrefix(length)) {
        const int32_t start = bits.GetBytePos() + 3;
        bits.SetBytePos(start);
        // The unit ends at the next start code or at the end of the data.
        CBitBuffer next(data, length);
        next.SetBytePos(start);
        const int32_t end = next.FindStartCodePrefix(length) ? next.GetBytePos() : length;
        bool stop = false;
        if (start < end)
            if (const char* text = BannerInUnit(data + start, end - start, textLength, stop))
                return text;
        if (stop)
            return nullptr;
    }
    return nullptr;
}

const char* H264NalTypeName(int nalType) {
    switch (nalType) {
        case 1: return "Slice, non-IDR";
        case 2: return "Slice, DP A";
        case 3: return "Slice, DP B";
        case 4: return "Slice, DP C";
        case 5: return "Slice, IDR";
        case 6: return "SEI";
        case 7: return "SPS";
        case 8: return "PPS";
        case 9: return "AUD";
        case 10: return "End Of Sequence";
        case 11: return "End Of Stream";
        case 12: return "Filler Data";
        case 13: return "SPS extension";
        case 14: return "Prefix";
        case 15: return "Subset SPS";
        case 16: return "DPS";
        case 19: return "AUX slice";
        case 20: return "EXT slice";
        case 21: return "3D slice";
        default: return nalType >= 0 && nalType < 32 ? "UNSPEC" : "[INVALID]";
    }
}

bool H264IsSliceNal(uint8_t header) {
    const int type = header & 0x1F;
    return !(header & 0x80) && (type == 1 || type == 2 || type == 5);
}

bool IsH264FourCC(uint32_t fourCC) {
    uint32_t upper = 0;
    for (int shift = 24; shift >= 0; shift -= 8)
        upper = (upper << 8) | static_cast<uint32_t>(std::toupper(static_cast<int>((fourCC >> shift) & 0xFF)));
    static const char* const kCodes[] = {"H264", "AVC1", "JVT2", "X264", "VSSH", "DAVC", "AI5Q",
                                         "AI5P", "AI52", "AI53", "AI55", "AI56", "AI1Q", "AI1P",
                                         "AI12", "AI13", "AI15", "AI16", "AIVX"};
    for (const char* code : kCodes) {
        const uint32_t v = static_cast<uint32_t>(code[0]) << 24 | static_cast<uint32_t>(code[1]) << 16 |
                           static_cast<uint32_t>(code[2]) << 8 | static_cast<uint32_t>(code[3]);
        if (v == upper)
            return true;
    }
    return false;
}

bool H264IsValidLevel(int levelIdc) {
    switch (levelIdc) {
        case 10: case 11: case 12: case 13: case 20: case 21: case 22: case 30: case 31: case 32:
        case 40: case 41: case 42: case 50: case 51:
            return true;
        default:
            return false;
    }
}

int64_t UnwrapNearest(int64_t& value, int64_t period) {
    // Unsigned arithmetic keeps the candidates defined at the 64-bit edges.
    const int64_t plus = static_cast<int64_t>(static_cast<uint64_t>(value) + static_cast<uint64_t>(period));
    const int64_t minus = static_cast<int64_t>(static_cast<uint64_t>(value) - static_cast<uint64_t>(period));
    auto magnitude = [](int64_t v) { return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); };
    int64_t best = value;
    if (magnitude(plus) < magnitude(best))
        best = plus;
    if (magnitude(minus) < magnitude(best))
        best = minus;
    value = best;
    return best;
}

double H264GetSampleAspect(const H264StreamInfo& info) { return info.sampleAspect == 0 ? 1.0 : info.sampleAspect; }

int32_t H264GetLastPictureOrderCount(const H264StreamInfo& info) { return info.poc.lastPictureOrderCount; }

bool H264IsPalRate(const H264StreamInfo& info) {
    if (info.frameDuration != 0)
        return info.frameDuration == 3600 || info.frameDuration == 1800;
    if (info.sps.vui_parameters_present_flag && info.sps.vui.video_signal_type_present_flag)
        return info.sps.vui.video_format == 1 || info.sps.vui.video_format == 3;
    return info.height == 144 || info.height == 288 || info.height == 576;
}

namespace {

// The header carries the length in base 251 digits, each offset by 2 so that
// none is 0 or 1 and an obscured header never reads as a start code.
constexpr uint32_t kRadix = 251;

uint8_t XorValue(int32_t length, int32_t index) {
    return static_cast<uint8_t>((static_cast<uint32_t>(length) * 2654435761u + static_cast<uint32_t>(index) * 40503u) >> 13);
}

}  // namespace

bool H264ObscureBuffer(uint8_t* buffer, int32_t length) {
    if (!buffer || length < 4 || buffer[0] != 0 || buffer[1] != 0 || buffer[2] != 0 || buffer[3] != 1)
        return false;
    if (static_cast<uint64_t>(length) >= static_cast<uint64_t>(kRadix) * kRadix * kRadix * kRadix)
        return false;
    for (int32_t i = 4; i < length; ++i)
        buffer[i] ^= XorValue(length, i);
    uint32_t rest = static_cast<uint32_t>(length);
    for (int i = 3; i >= 0; --i) {
        buffer[i] = static_cast<uint8_t>(rest % kRadix + 2);
        rest /= kRadix;
    }
    return true;
}

bool H264RestoreBuffer(uint8_t* buffer, int32_t length) {
    if (!buffer || length < 4)
        return false;
    if (buffer[0] == 0 && buffer[1] == 0 && buffer[2] == 0 && buffer[3] == 1)
        return true;
    uint32_t decoded = 0;
    for (int i = 0; i < 4; ++i) {
        if (buffer[i] < 2 || buffer[i] - 2u >= kRadix)
            return false;
        decoded = decoded * kRadix + (buffer[i] - 2u);
    }
    if (decoded != static_cast<uint32_t>(length) && decoded != static_cast<uint32_t>(length) - 1)
        return false;
    for (int32_t i = 4; i < static_cast<int32_t>(decoded); ++i)
        buffer[i] ^= XorValue(static_cast<int32_t>(decoded), i);
    buffer[0] = 0;
    buffer[1] = 0;
    buffer[2] = 0;
    buffer[3] = 1;
    return true;
}
