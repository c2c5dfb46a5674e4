/*
 * Reads, writes and searches big-endian bit fields in the caller's memory, which it points to and
 * does not copy. All of it works through one cursor, a byte position plus a bit offset counted
 * from the top bit. Two bounds apply: mSize ends the data for searches, ReadUE and GetBitsLeft,
 * while mLimit, never smaller, ends the room for plain reads and writes. A fixed-width read or
 * write that does not fit leaves the cursor alone and sets mOverrun, so a caller can run a series
 * of calls and test once.
 */
#include "engine/codecs/bitstream/CBitBuffer.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

namespace {

int32_t ClampToInt32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

void CBitBuffer::Init(const uint8_t* data, int32_t size, int32_t capacity) {
    mData = data;
    mWritable = nullptr;
    // Null data makes both bounds 0, so the range checks refuse access without testing the
    // pointer. A capacity below the size is raised to it: size 10 and capacity 0 give a limit of
    // 10.
    mSize = data ? std::max(size, 0) : 0;
    mLimit = data ? std::max(mSize, capacity) : 0;
    mBytePos = 0;
    mBitPos = 0;
    mOverrun = false;
}

void CBitBuffer::Init(uint8_t* data, int32_t size, int32_t capacity) {
    Init(static_cast<const uint8_t*>(data), size, capacity);
    // Must follow the call above, which clears mWritable to mark the buffer read-only.
    mWritable = data;
}

void CBitBuffer::SetBytePos(int32_t n) {
    mBytePos = n < 0 ? 0 : std::min(n, mLimit);
    mBitPos = 0;
}

int32_t CBitBuffer::GetBitsLeft() const {
    // Counts to mSize, not mLimit, and goes negative once the cursor is past the data. Size 4 at
    // byte 1, bit 3 leaves 24 - 3 = 21.
    return ClampToInt32((static_cast<int64_t>(mSize) - mBytePos) * 8 - mBitPos);
}

void CBitBuffer::SetPosition(int64_t bitPosition) {
    // Floor division so that a negative position keeps bitPos in 0..7.
    int64_t bytes = bitPosition >= 0 ? bitPosition / 8 : -((-bitPosition + 7) / 8);
    // Position -3 becomes byte -1, bit 5. The cursor is not held inside the buffer here, so code
    // that touches memory must check mBytePos at both ends.
    mBytePos = ClampToInt32(bytes);
    mBitPos = static_cast<int32_t>(bitPosition - bytes * 8);
}

void CBitBuffer::Advance(int64_t bits) {
    SetPosition(static_cast<int64_t>(mBytePos) * 8 + mBitPos + bits);
}

void CBitBuffer::SkipBits(int32_t n) { Advance(n); }

void CBitBuffer::SkipByte() { mBytePos = ClampToInt32(static_cast<int64_t>(mBytePos) + 1); }

void CBitBuffer::SkipBytes(int32_t n) {
    // Unlike SkipBits, this stops at the buffer's ends; the bit offset stays as it was.
    mBytePos = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(mBytePos) + n, 0, mLimit));
}

int32_t CBitBuffer::AlignToByte(bool zeroFill) {
    if (mBitPos != 0) {
        // Keeps the bits already passed and clears the rest of the byte: at bit offset 3 the mask
        // is 0xE0.
        if (zeroFill && mWritable && mBytePos >= 0 && mBytePos < mLimit)
            mWritable[mBytePos] &= static_cast<uint8_t>(0xFF << (8 - mBitPos));
        SkipByte();
        mBitPos = 0;
    }
    return mBytePos;
}

int32_t CBitBuffer::AlignToMultiple(int32_t n, bool zeroFill) {
    n = std::max(n, 1);
    AlignToByte(zeroFill);
    // Multiples count from the start of the buffer, not from a memory address: position 5 with n =
    // 4 gives 8. The target is returned even when the limit keeps the cursor from reaching it.
    int64_t target = (static_cast<int64_t>(mBytePos) + n - 1) / n * n;
    if (mBytePos < 0)
        target = mBytePos;
    if (target > mBytePos) {
        if (zeroFill)
            WriteZeroBytes(static_cast<int32_t>(target - mBytePos));
        else
            SetBytePos(ClampToInt32(target));
    }
    return ClampToInt32(target);
}

bool CBitBuffer::Fits(int64_t bits) const {
    // Measured in 64 bits, since a byte position times 8 can exceed an int32_t.
    return mBytePos >= 0 && static_cast<int64_t>(mBytePos) * 8 + mBitPos + bits <= static_cast<int64_t>(mLimit) * 8;
}

uint32_t CBitBuffer::NoteOverrun() const {
    mOverrun = true;
    return 0;
}

// The next `bits` bits (at most 57), right-aligned; the caller has checked
// that they fit.
uint64_t CBitBuffer::Window(int32_t bits) const {
    // At bit offset 3, 10 bits end at 13: two bytes are loaded, shifted right by 3 and masked with
    // 0x3FF. The limit of 57 comes from the accumulator, as 7 + 57 = 64.
    const int32_t end = mBitPos + bits;
    const int32_t bytes = (end + 7) / 8;
    const uint8_t* p = mData + mBytePos;
    uint64_t w = 0;
    for (int32_t i = 0; i < bytes; ++i)
        w = (w << 8) | p[i];
    w >>= bytes * 8 - end;
    return bits == 64 ? w : (w & ((uint64_t{1} << bits) - 1));
}

uint32_t CBitBuffer::ByteOrZero(int64_t index) const {
    return index >= 0 && index < mLimit ? mData[index] : 0;
}

// n (at most 32) bits from an absolute bit offset; bytes outside the limit
// read as zero.
uint64_t CBitBuffer::BitsAt(int64_t bitOffset, int32_t n) const {
    uint64_t v = 0;
    int64_t byte = bitOffset >> 3;
    int32_t bit = static_cast<int32_t>(bitOffset & 7);
    int32_t left = n;
    while (left > 0) {
        // Takes no more than the rest of the current byte: 6 bits from offset 5 come as 3 from one
        // byte and 3 from the next.
        int32_t take = std::min(8 - bit, left);
        uint32_t b = ByteOrZero(byte);
        v = (v << take) | ((b >> (8 - bit - take)) & ((1u << take) - 1));
        left -= take;
        bit = 0;
        ++byte;
    }
    return v;
}

uint32_t CBitBuffer::ReadBit() {
    if (mBytePos < 0 || mBytePos >= mLimit)
        return NoteOverrun();
    uint32_t b = (mData[mBytePos] >> (7 - mBitPos)) & 1;
    Advance(1);
    return b;
}

uint32_t CBitBuffer::ReadBits(int32_t n) {
    if (n == 1)
        return ReadBit();
    if (n <= 0)
        return 0;
    if (n > 32 || !Fits(n))
        return NoteOverrun();
    uint32_t v = static_cast<uint32_t>(Window(n));
    Advance(n);
    return v;
}

int32_t CBitBuffer::ReadSignedBits(int32_t n) {
    if (n <= 0 || n > 32)
        return static_cast<int32_t>(NoteOverrun());
    uint32_t v = ReadBits(n);
    // Extends the sign: the 4 bits 1110 read as 14, and setting all the higher bits makes that -2.
    // A full 32-bit value needs no extension, and shifting by 32 would be undefined.
    if (n < 32 && (v >> (n - 1)) & 1)
        v |= ~((1u << n) - 1);
    return static_cast<int32_t>(v);
}

uint32_t CBitBuffer::PeekBits(int32_t n) const {
    if (n <= 0)
        return 0;
    // A peek that does not fit gives 0 without setting mOverrun, unlike PeekBytes.
    if (n > 32 || !Fits(n))
        return 0;
    return static_cast<uint32_t>(Window(n));
}

uint64_t CBitBuffer::PeekBits64(int32_t n) const {
    if (n <= 0)
        return 0;
    if (n > 64 || !Fits(n))
        return 0;
    if (n <= 32)
        return Window(n);
    // Up to nine bytes: the high part from the first 32 bits, the rest after.
    return (static_cast<uint64_t>(Window(32)) << (n - 32)) |
           BitsAt(static_cast<int64_t>(mBytePos) * 8 + mBitPos + 32, n - 32);
}

uint64_t CBitBuffer::ReadBE64() {
    // Separate statements fix the order; inside one expression the compiler could read the low
    // word first.
    uint64_t high = ReadBE32();
    uint64_t low = ReadBE32();
    return (high << 32) | low;
}

float CBitBuffer::ReadFloat32() { return std::bit_cast<float>(ReadBE32()); }

double CBitBuffer::ReadFloat64() { return std::bit_cast<double>(ReadBE64()); }

int32_t CBitBuffer::PeekBytes(uint8_t* destination, int32_t n) const {
    if (n <= 0 || !destination)
        return 0;
    if (!Fits(static_cast<int64_t>(n) * 8))
        return static_cast<int32_t>(NoteOverrun());
    const uint8_t* p = mData + mBytePos;
    if (mBitPos == 0) {
        std::memcpy(destination, p, static_cast<size_t>(n));
    } else {
        // The field ends inside the limit, so p[n] exists when bitPos > 0.
        for (int32_t i = 0; i < n; ++i)
            destination[i] = static_cast<uint8_t>((p[i] << mBitPos) | (p[i + 1] >> (8 - mBitPos)));
    }
    return n;
}

int32_t CBitBuffer::ReadBytes(uint8_t* destination, int32_t n) {
    int32_t copied = PeekBytes(destination, n);
    if (copied > 0)
        Advance(static_cast<int64_t>(copied) * 8);
    return copied;
}

uint32_t CBitBuffer::ReadUE() {
    if (mBytePos < 0 || mBytePos >= mSize)
        return NoteOverrun();
    const int64_t start = static_cast<int64_t>(mBytePos) * 8 + mBitPos;
    const uint32_t lead = static_cast<uint32_t>(BitsAt(start, 32));
    // The code 00101 has two leading zeros and the suffix 01, so the value is 3 + 1 = 4 and the
    // cursor moves 5 bits. Bits beyond the limit count as zero here, and the cursor still moves by
    // the full code length.
    const int32_t zeros = lead == 0 ? 32 : std::countl_zero(lead);
    const uint64_t v = zeros == 0 ? 0 : BitsAt(start + zeros + 1, zeros);
    SetPosition(start + 2 * static_cast<int64_t>(zeros) + 1);
    return static_cast<uint32_t>((uint64_t{1} << zeros) - 1 + v);
}

int32_t CBitBuffer::ReadSE() {
    // Odd codes are positive, even ones zero or negative: 1, 2, 3, 4 become 1, -1, 2, -2. The
    // 64-bit k keeps k + 1 from wrapping.
    const uint64_t k = ReadUE();
    return (k & 1) ? static_cast<int32_t>(static_cast<uint32_t>((k + 1) / 2))
                   : -static_cast<int32_t>(static_cast<uint32_t>(k / 2));
}

int64_t CBitBuffer::ReadSignMagnitude() {
    bool negative = false;
    if (mBytePos >= 0 && mBytePos < mLimit)
        negative = ReadBit() != 0;
    const int64_t magnitude = ReadUE();
    return negative ? -magnitude : magnitude;
}

void CBitBuffer::SkipSignMagnitude() {
    (void)ReadBit();
    SkipUE();
}

// The byte-by-byte searches share this frame: start at bytePos with bitPos 0,
// test each position before the effective end, stop at the first match.
template <class Match>
bool CBitBuffer::Scan(int32_t scanEnd, Match match) {
    if (mBytePos < 0)
        mBytePos = 0;
    mBitPos = 0;
    if (mBytePos >= scanEnd)
        return false;
    for (int32_t i = mBytePos; i < scanEnd; ++i) {
        if (match(mData + i)) {
            mBytePos = i;
            return true;
        }
    }
    // A failed search leaves the cursor at the end of the searched range, so a later call with a
    // larger end resumes there.
    mBytePos = scanEnd;
    return false;
}

bool CBitBuffer::FindByte(uint8_t value, int32_t end) {
    return Scan(std::min(end, mSize), [&](const uint8_t* p) { return p[0] == value; });
}

bool CBitBuffer::FindTwoBytes(uint8_t b0, uint8_t b1, int32_t end) {
    // The last start position is one byte early so that p[1] stays inside the data; the longer
    // patterns hold back two or three bytes likewise.
    return Scan(std::min(end, mSize - 1), [&](const uint8_t* p) { return p[0] == b0 && p[1] == b1; });
}

bool CBitBuffer::FindThreeBytes(uint8_t b0, uint8_t b1, uint8_t b2, int32_t end) {
    return Scan(std::min(end, mSize - 2), [&](const uint8_t* p) { return p[0] == b0 && p[1] == b1 && p[2] == b2; });
}

bool CBitBuffer::FindPrefixedByte(uint8_t value, int32_t end) {
    return Scan(std::min(end, mSize - 2), [&](const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == value; });
}

bool CBitBuffer::FindMasked16(uint32_t pattern, int32_t end, uint32_t mask) {
    // The pattern is compared unmasked, so a pattern bit outside the mask prevents any match.
    // FindMasked32 ignores such bits.
    return Scan(std::min(end, mSize - 1),
                [&](const uint8_t* p) { return ((static_cast<uint32_t>(p[0]) << 8 | p[1]) & mask) == pattern; });
}

namespace {

uint32_t Word32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

}  // namespace

bool CBitBuffer::FindStartCodePrefix(int32_t end) {
    // All three bytes of the match lie before the effective end.
    const int32_t scanEnd = std::min(end, mSize - 3);
    if (mBytePos < 0)
        mBytePos = 0;
    mBitPos = 0;
    if (mBytePos >= scanEnd)
        return false;
    int32_t i = mBytePos;
    while (i + 2 < scanEnd) {
        const uint8_t third = mData[i + 2];
        // The third byte decides the step. Above 1 it cannot belong to 00 00 01, so all three
        // positions are skipped; a 0 may begin or continue a match, so the step is one; a 1 can
        // only end a match, so without two zeros before it three are skipped again.
        if (third > 1) {
            i += 3;
        } else if (third == 0) {
            ++i;
        } else if (mData[i] == 0 && mData[i + 1] == 0) {
            mBytePos = i;
            return true;
        } else {
            i += 3;
        }
    }
    mBytePos = scanEnd;
    return false;
}

bool CBitBuffer::FindStartCode(int32_t end) {
    if (!FindStartCodePrefix(end))
        return false;
    // Takes in the extra zero of a 4-byte start code. The result can therefore lie one byte before
    // the position where the search began.
    if (mBytePos > 0 && mData[mBytePos - 1] == 0)
        --mBytePos;
    return true;
}

bool CBitBuffer::FindCode32(uint32_t code, int32_t end, uint32_t altCode) {
    // Fewer than four bytes left: nothing changes, bitPos included.
    if (mBytePos < 0 || static_cast<int64_t>(mBytePos) + 4 > mSize)
        return false;
    return Scan(std::min(end, mSize - 3), [&](const uint8_t* p) {
        const uint32_t w = Word32(p);
        return w == code || (altCode != 0 && w == altCode);
    });
}

bool CBitBuffer::FindMasked32(uint32_t pattern, int32_t end, uint32_t mask) {
    if (mBytePos < 0 || static_cast<int64_t>(mBytePos) + 4 > mSize)
        return false;
    return Scan(std::min(end, mSize - 3), [&](const uint8_t* p) { return ((Word32(p) ^ pattern) & mask) == 0; });
}

bool CBitBuffer::FindBackward24(uint32_t pattern, int32_t bound) {
    const int32_t low = std::max(bound, 0);
    mBitPos = 0;
    // Positions whose word would pass the data are not tested.
    for (int32_t i = std::min(mBytePos, mSize - 3); i >= low; --i) {
        const uint8_t* p = mData + i;
        if ((static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2]) == (pattern & 0xFFFFFF)) {
            mBytePos = i;
            return true;
        }
    }
    mBytePos = low;
    return false;
}

bool CBitBuffer::FindBackward32(uint32_t pattern, int32_t bound) {
    const int32_t low = std::max(bound, 0);
    mBitPos = 0;
    for (int32_t i = std::min(mBytePos, mSize - 4); i >= low; --i) {
        const uint8_t* p = mData + i;
        if (Word32(p) == pattern) {
            mBytePos = i;
            return true;
        }
    }
    mBytePos = low;
    return false;
}

void CBitBuffer::WriteBit(uint32_t b) {
    if (!mWritable || mBytePos < 0 || mBytePos >= mLimit) {
        NoteOverrun();
        return;
    }
    const uint8_t mask = static_cast<uint8_t>(0x80 >> mBitPos);
    if (b & 1)
        mWritable[mBytePos] |= mask;
    else
        mWritable[mBytePos] &= static_cast<uint8_t>(~mask);
    Advance(1);
}

void CBitBuffer::WriteBits(int32_t n, uint32_t value) {
    if (n == 1) {
        WriteBit(value);
        return;
    }
    if (n <= 0)
        return;
    if (n > 32 || !mWritable || !Fits(n)) {
        NoteOverrun();
        return;
    }
    // Reads the touched bytes, replaces only the field and stores them back, which preserves
    // neighbouring bits. Four bits at offset 6 end at 10: two bytes, shift 6, mask 0x3C0. At most
    // 7 + 32 bits, five bytes, are involved.
    const int32_t end = mBitPos + n;
    const int32_t bytes = (end + 7) / 8;
    uint8_t* p = mWritable + mBytePos;
    uint64_t w = 0;
    for (int32_t i = 0; i < bytes; ++i)
        w = (w << 8) | p[i];
    const int32_t shift = bytes * 8 - end;
    const uint64_t mask = (n == 32 ? uint64_t{0xFFFFFFFF} : ((uint64_t{1} << n) - 1)) << shift;
    w = (w & ~mask) | ((static_cast<uint64_t>(value) << shift) & mask);
    for (int32_t i = bytes - 1; i >= 0; --i, w >>= 8)
        p[i] = static_cast<uint8_t>(w);
    Advance(n);
}

void CBitBuffer::WriteUE(uint32_t v) {
    // Here v + 1 would wrap to 0, so the code is written out: 32 zeros, a one and 32 zero bits,
    // which ReadUE turns back into 0xFFFFFFFF.
    if (v == 0xFFFFFFFF) {
        WriteBE32(0);
        WriteBit(1);
        WriteBE32(0);
        return;
    }
    const uint32_t x = v + 1;
    const int32_t length = std::bit_width(x);
    if (x <= 0xFFFF) {
        // Writing x in 2 * length - 1 bits supplies the leading zeros: v = 4 gives x = 5, length
        // 3, and 00101. Up to 16 bits of x this takes at most 31 bits, one write; longer codes
        // need two.
        WriteBits(2 * length - 1, x);
    } else {
        WriteBits(length - 1, 0);
        WriteBits(length, x);
    }
}

void CBitBuffer::WriteSE(int32_t v) {
    const int64_t wide = v;
    // Inverse of the mapping in ReadSE: 2 becomes 3 and -2 becomes 4. The doubling needs 64 bits,
    // as it can overflow an int32_t.
    WriteUE(static_cast<uint32_t>(wide > 0 ? 2 * wide - 1 : -2 * wide));
}

void CBitBuffer::WriteSignMagnitude(int64_t v) {
    WriteBit(v < 0 ? 1 : 0);
    WriteUE(static_cast<uint32_t>(v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v)));
}

void CBitBuffer::WriteBE64(uint64_t v) {
    WriteBE32(static_cast<uint32_t>(v >> 32));
    WriteBE32(static_cast<uint32_t>(v));
}

void CBitBuffer::WriteFloat32(float f) { WriteBE32(std::bit_cast<uint32_t>(f)); }

void CBitBuffer::WriteFloat64(double d) { WriteBE64(std::bit_cast<uint64_t>(d)); }

void CBitBuffer::WriteBytes(const uint8_t* source, int32_t n) {
    if (n <= 0 || !source)
        return;
    if (!mWritable || !Fits(static_cast<int64_t>(n) * 8)) {
        NoteOverrun();
        return;
    }
    if (mBitPos == 0) {
        // memmove lets the source overlap the destination, for instance when moving data within
        // the same buffer.
        std::memmove(mWritable + mBytePos, source, static_cast<size_t>(n));
        Advance(static_cast<int64_t>(n) * 8);
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        WriteBits(8, source[i]);
}

void CBitBuffer::WriteZeroBytes(int32_t n) {
    if (n <= 0)
        return;
    if (!mWritable || !Fits(static_cast<int64_t>(n) * 8)) {
        NoteOverrun();
        return;
    }
    uint8_t* p = mWritable + mBytePos;
    if (mBitPos == 0) {
        std::memset(p, 0, static_cast<size_t>(n));
    } else {
        // With bit offset 3 and n = 2, the first byte keeps its top 3 bits, the second is cleared
        // and the third keeps its low 5. Fits has already ensured that p[n] lies within the limit.
        p[0] &= static_cast<uint8_t>(0xFF << (8 - mBitPos));
        std::memset(p + 1, 0, static_cast<size_t>(n - 1));
        p[n] &= static_cast<uint8_t>(0xFF >> mBitPos);
    }
    Advance(static_cast<int64_t>(n) * 8);
}
