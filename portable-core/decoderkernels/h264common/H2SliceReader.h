#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// The reader state a kernel keeps in locals while it runs: the RBSP, the
// position of the next bit and the limit. Windows are unaligned big-endian
// loads at byte position >> 3; the byte offset is clamped so that no load
// reaches beyond the eight readable bytes after the limit's byte (a read past
// the limit then gives garbage that the macroblock end check rejects).
// Config only keeps the instances of different vector forms apart.
template <class Config>
struct H2SliceReader {
    const uint8_t* mData = nullptr;
    int32_t mPos = 0;
    int32_t mLimit = 0;
    uint32_t mMaxByte32 = 0;  // last byte offset a 32-bit load may start at

    H2SliceReader(const uint8_t* data, int32_t pos, int32_t limit) : mData(data), mPos(pos), mLimit(limit)
    {
        const int64_t limitBytes = (int64_t(limit > 0 ? limit : 0) + 7) >> 3;
        mMaxByte32 = uint32_t(limitBytes + 4);
    }

    uint32_t ByteOffset(int32_t pos) const
    {
        const uint32_t byte = uint32_t(pos < 0 ? 0 : pos) >> 3;
        return byte < mMaxByte32 ? byte : mMaxByte32;
    }
    // 32 bits from position pos, bit 31 the bit at pos; at least 25 are valid.
    uint32_t Window(int32_t pos) const
    {
        uint32_t w;
        std::memcpy(&w, mData + ByteOffset(pos), sizeof w);
        if constexpr (std::endian::native == std::endian::little)
            w = __builtin_bswap32(w);
        return w << (uint32_t(pos) & 7);
    }
    uint32_t Window() const { return Window(mPos); }

    uint32_t Bit()
    {
        const uint32_t v = Window() >> 31;
        mPos += 1;
        return v;
    }
    // n = 0..16 bits.
    uint32_t Bits(int n)
    {
        if (n == 0)
            return 0;
        const uint32_t v = Window() >> (32 - n);
        mPos += n;
        return v;
    }
    void Skip(int n) { mPos += n; }

    // ue(v): false for a malformed code (all zero, or more than 24 leading
    // zeros), the position then left at the code's start.
    bool Ue(uint32_t& value)
    {
        const uint32_t w = Window();
        if (w == 0)
            return false;
        const int zeros = std::countl_zero(w);
        if (zeros > 24)
            return false;
        uint32_t suffix = 0;
        if (zeros > 0)
            suffix = Window(mPos + zeros + 1) >> (32 - zeros);
        value = (1u << zeros) - 1 + suffix;
        mPos += 2 * zeros + 1;
        return true;
    }
    bool Se(int32_t& value)
    {
        uint32_t code;
        if (!Ue(code))
            return false;
        const uint32_t k = code + 1;
        value = (k & 1) ? -int32_t(k >> 1) : int32_t(k >> 1);
        return true;
    }
    // te(v) with range r: false for a malformed code or a value above r (the
    // position then after the code).
    bool Te(uint32_t range, uint32_t& value)
    {
        if (range == 0) {
            value = 0;
            return true;
        }
        if (range == 1) {
            value = Bit() ^ 1u;
            return true;
        }
        return Ue(value) && value <= range;
    }

    // more_rbsp_data(): false when only rbsp_stop_one_bit and alignment zeros
    // are left; a position at or past the limit counts as more data.
    bool MoreRbspData() const
    {
        const int32_t remaining = mLimit - mPos;
        if (remaining > 8 || remaining <= 0)
            return true;
        const uint32_t byte = mData[ByteOffset(mPos)];
        return ((byte << (8 - remaining)) & 0xFF) != 0x80;
    }

    // The byte alignment before I_PCM samples: the zero bits up to the next
    // boundary, then room for 3072 sample bits. False on a one bit or too
    // little room; the position is at the boundary either way.
    bool AlignForPcm()
    {
        const int32_t misalign = mPos & 7;
        bool zeros = true;
        if (misalign != 0) {
            const int n = 8 - misalign;
            zeros = (Window() >> (32 - n)) == 0;
            mPos += n;
        }
        return zeros && int64_t(mLimit) - mPos >= 3072;
    }
};
