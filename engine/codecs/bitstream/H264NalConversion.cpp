#include "engine/codecs/bitstream/H264NalConversion.h"

#include <cstring>

namespace {

uint32_t ReadBE(const uint8_t* p, int32_t size) {
    uint32_t v = 0;
    for (int32_t i = 0; i < size; ++i)
        v = (v << 8) | p[i];
    return v;
}

void WriteStartCode(uint8_t* p) {
    p[0] = 0;
    p[1] = 0;
    p[2] = 0;
    p[3] = 1;
}

void WriteBE32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// Length of the start code at p (3 or 4), or 0.
int32_t StartCodeAt(const uint8_t* p, int32_t left) {
    if (left >= 3 && p[0] == 0 && p[1] == 0 && p[2] == 1)
        return 3;
    if (left >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 1)
        return 4;
    return 0;
}

template <class Keep>
int32_t AnnexBToPrefixed(const uint8_t* source, uint8_t* destination, int32_t length, Keep keep) {
    if (!source || !destination || length < 4)
        return 0;
    int32_t pos = StartCodeAt(source, length);
    if (pos == 0)
        return 0;
    int32_t out = 0;
    while (pos < length) {
        // The unit runs to the next 00 00 01; a zero byte before it belongs to
        // the start code.
        int32_t end = pos;
        int32_t next = length;
        for (int32_t i = pos; i + 2 < length; ++i) {
            if (source[i] == 0 && source[i + 1] == 0 && source[i + 2] == 1) {
                end = (i > pos && source[i - 1] == 0) ? i - 1 : i;
                next = i + 3;
                break;
            }
        }
        if (next == length)
            end = length;
        // An empty unit (two start codes back to back) is not written: its
        // zero prefix would end every prefixed walk and lose what follows.
        const int32_t unit = end - pos;
        if (unit > 0 && keep(source + pos, unit)) {
            WriteBE32(destination + out, static_cast<uint32_t>(unit));
            std::memmove(destination + out + 4, source + pos, static_cast<size_t>(unit));
            out += 4 + unit;
        }
        pos = next;
    }
    return out;
}

}  // namespace

bool H264IsKeptNalUnit(uint8_t header, int next) {
    switch (header & 0x1F) {
        case 1: case 2: case 3: case 4: case 5: case 8: case 9: case 19:
            return true;
        case 6:
            switch (next) {
                case 0: case 1: case 2: case 4: case 5: case 6: case 7: case 8: case 9:
                case 13: case 14: case 15: case 16: case 17: case 18:
                    return true;
                default:
                    return false;
            }
        default:
            return false;
    }
}

int32_t LengthPrefixedToAnnexB(const uint8_t* source, uint8_t* destination, int32_t length) {
    if (!source || !destination || length < 4)
        return 0;
    int32_t pos = 0;
    while (length - pos >= 4) {
        const uint32_t prefix = ReadBE(source + pos, 4);
        if (prefix == 0 || prefix > 0x7FFFFFFF || static_cast<int64_t>(prefix) > length - pos - 4)
            return -pos;
        if (source != destination)
            std::memmove(destination + pos + 4, source + pos + 4, prefix);
        WriteStartCode(destination + pos);
        pos += 4 + static_cast<int32_t>(prefix);
    }
    if (source != destination && pos < length)
        std::memmove(destination + pos, source + pos, static_cast<size_t>(length - pos));
    return length;
}

int32_t LengthPrefixedToAnnexBSized(const uint8_t* source, uint8_t* destination, int32_t length, int32_t prefixSize) {
    if (prefixSize < 1 || prefixSize > 4)
        prefixSize = 4;
    if (!source || !destination || length <= 0)
        return 0;
    int32_t pos = 0;
    int32_t out = 0;
    while (length - pos >= prefixSize) {
        const uint32_t unit = ReadBE(source + pos, prefixSize);
        if (unit == 0 || unit > 0x7FFFFFFF || static_cast<int64_t>(unit) > length - pos - prefixSize)
            break;
        std::memmove(destination + out + 4, source + pos + prefixSize, unit);
        WriteStartCode(destination + out);
        out += 4 + static_cast<int32_t>(unit);
        pos += prefixSize + static_cast<int32_t>(unit);
    }
    return out;
}

int32_t LengthPrefixedToAnnexBInPlace(uint8_t* buffer, int32_t length, int32_t* lengths, int32_t maxCount,
                                      int32_t& count) {
    count = 0;
    if (!buffer || length < 4)
        return 0;
    int32_t pos = 0;
    while (length - pos >= 4 && (lengths == nullptr || count < maxCount)) {
        const uint32_t prefix = ReadBE(buffer + pos, 4);
        if (prefix == 0 || prefix > 0x7FFFFFFF || static_cast<int64_t>(prefix) > length - pos - 4)
            break;
        WriteStartCode(buffer + pos);
        if (lengths)
            lengths[count] = static_cast<int32_t>(prefix);
        ++count;
        pos += 4 + static_cast<int32_t>(prefix);
    }
    return pos;
}

int32_t AnnexBToLengthPrefixedInPlace(uint8_t* buffer, int32_t length, const int32_t* lengths, int32_t count) {
    if (!buffer || !lengths)
        return 0;
    int32_t pos = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (length - pos < 4 || StartCodeAt(buffer + pos, 4) != 4 || lengths[i] <= 0 ||
            lengths[i] > length - pos - 4)
            break;
        WriteBE32(buffer + pos, static_cast<uint32_t>(lengths[i]));
        pos += 4 + lengths[i];
    }
    return pos;
}

int32_t AnnexBToLengthPrefixed(const uint8_t* source, uint8_t* destination, int32_t length) {
    return AnnexBToPrefixed(source, destination, length, [](const uint8_t*, int32_t) { return true; });
}

int32_t AnnexBToLengthPrefixedFiltered(const uint8_t* source, uint8_t* destination, int32_t length) {
    return AnnexBToPrefixed(source, destination, length, [](const uint8_t* unit, int32_t size) {
        return H264IsKeptNalUnit(unit[0], size > 1 ? unit[1] : -1);
    });
}

int32_t FilterLengthPrefixed(const uint8_t* source, uint8_t* destination, int32_t length) {
    if (!source || !destination || length < 4)
        return 0;
    int32_t pos = 0;
    int32_t out = 0;
    while (length - pos >= 4) {
        if (source[pos] >= 0x80)
            break;
        const uint32_t unit = ReadBE(source + pos, 4);
        if (unit == 0 || static_cast<int64_t>(unit) > length - pos - 4)
            break;
        const uint8_t* nal = source + pos + 4;
        if (H264IsKeptNalUnit(nal[0], unit > 1 ? nal[1] : -1)) {
            std::memmove(destination + out, source + pos, 4 + static_cast<size_t>(unit));
            out += 4 + static_cast<int32_t>(unit);
        }
        pos += 4 + static_cast<int32_t>(unit);
    }
    return out;
}
