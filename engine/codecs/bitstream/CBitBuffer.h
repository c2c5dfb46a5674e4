#pragma once

#include <cstdint>

// The bit-level reader and writer over a byte range its caller owns. Fields
// are big-endian, bits most significant first. It never allocates and never
// reports an error: a read that would pass its bound gives 0 and leaves the
// position where it was, a write that would pass its bound is dropped, a
// search that finds nothing answers false.
//
// size bounds the Exp-Golomb reads, the remaining-length queries and the
// searches; limit (the larger of size and the capacity given) bounds the
// fixed-width reads, the peeks, the position setters and the writes. A range
// initialised from const bytes is read-only: every write to it is dropped.
class CBitBuffer {
public:
    CBitBuffer() = default;
    CBitBuffer(const uint8_t* data, int32_t size, int32_t capacity = 0) { Init(data, size, capacity); }
    CBitBuffer(uint8_t* data, int32_t size, int32_t capacity = 0) { Init(data, size, capacity); }
    ~CBitBuffer() = default;

    void Init(const uint8_t* data, int32_t size, int32_t capacity);
    void Init(uint8_t* data, int32_t size, int32_t capacity);

    const uint8_t* GetData() const { return mData; }
    int32_t GetSize() const { return mSize; }
    int32_t GetLimit() const { return mLimit; }

    // Position.
    int32_t GetBytePos() const { return mBytePos; }
    void SetBytePos(int32_t n);
    int32_t GetBitPos() const { return mBitPos; }
    void SetBitPos(int32_t n) { mBitPos = n & 7; }
    int32_t GetBitsLeft() const;
    int32_t GetBytesLeft() const { return GetBitsLeft() / 8; }
    void SkipBits(int32_t n);
    void SkipByte();
    void SkipBytes(int32_t n);
    int32_t AlignToByte(bool zeroFill);
    int32_t AlignToMultiple(int32_t n, bool zeroFill);

    // Fixed-width reads.
    uint32_t ReadBit();
    bool ReadFlag() { return ReadBit() != 0; }
    uint32_t ReadBits(int32_t n);
    int32_t ReadSignedBits(int32_t n);
    uint32_t PeekBits(int32_t n) const;
    uint64_t PeekBits64(int32_t n) const;
    uint32_t ReadByte() { return ReadBits(8); }
    uint32_t ReadBE16() { return ReadBits(16); }
    uint32_t ReadBE24() { return ReadBits(24); }
    uint32_t ReadBE32() { return ReadBits(32); }
    uint64_t ReadBE64();
    float ReadFloat32();
    double ReadFloat64();
    int32_t ReadBytes(uint8_t* destination, int32_t n);
    int32_t PeekBytes(uint8_t* destination, int32_t n) const;

    // Exp-Golomb reads (ITU-T H.264 clause 9.1).
    uint32_t ReadUE();
    int32_t ReadSE();
    int64_t ReadSignMagnitude();
    void SkipUE() { (void)ReadUE(); }
    void SkipSE() { (void)ReadUE(); }
    void SkipSignMagnitude();

    // Searches from the current byte; on success the position is the first
    // byte of the match.
    bool FindByte(uint8_t value, int32_t end);
    bool FindTwoBytes(uint8_t b0, uint8_t b1, int32_t end);
    bool FindThreeBytes(uint8_t b0, uint8_t b1, uint8_t b2, int32_t end);
    bool FindPrefixedByte(uint8_t value, int32_t end);
    bool FindStartCodePrefix(int32_t end);
    bool FindStartCode(int32_t end);
    bool FindCode32(uint32_t code, int32_t end, uint32_t altCode);
    bool FindMasked32(uint32_t pattern, int32_t end, uint32_t mask);
    bool FindMasked16(uint32_t pattern, int32_t end, uint32_t mask);
    bool FindBackward24(uint32_t pattern, int32_t bound);
    bool FindBackward32(uint32_t pattern, int32_t bound);

    // Writes; each keeps the bits of the touched bytes outside its field.
    void WriteBit(uint32_t b);
    void WriteFlag(bool b) { WriteBit(b ? 1 : 0); }
    void WriteBits(int32_t n, uint32_t value);
    void WriteZeroBits(int32_t n) { WriteBits(n, 0); }
    void WriteUE(uint32_t v);
    void WriteSE(int32_t v);
    void WriteSignMagnitude(int64_t v);
    void WriteByte(uint32_t v) { WriteBits(8, v); }
    void WriteZeroByte() { WriteBits(8, 0); }
    void WriteBE16(uint32_t v) { WriteBits(16, v); }
    void WriteBE24(uint32_t v) { WriteBits(24, v); }
    void WriteBE32(uint32_t v) { WriteBits(32, v); }
    void WriteBE64(uint64_t v);
    void WriteFloat32(float f);
    void WriteFloat64(double d);
    void WriteBytes(const uint8_t* source, int32_t n);
    void WriteZeroBytes(int32_t n);

    // Whether a read or write did not fit its bound since Init (sticky). The
    // parsers use it to refuse a syntax structure cut short; the builders to
    // refuse output that did not fit.
    bool HasOverrun() const { return mOverrun; }

private:
    bool Fits(int64_t bits) const;
    uint64_t Window(int32_t bits) const;
    uint32_t ByteOrZero(int64_t index) const;
    uint64_t BitsAt(int64_t bitOffset, int32_t n) const;
    void Advance(int64_t bits);
    void SetPosition(int64_t bitPosition);
    uint32_t NoteOverrun() const;
    template <class Match>
    bool Scan(int32_t scanEnd, Match match);

    const uint8_t* mData = nullptr;
    uint8_t* mWritable = nullptr;
    int32_t mSize = 0;
    int32_t mLimit = 0;
    int32_t mBytePos = 0;
    int32_t mBitPos = 0;
    mutable bool mOverrun = false;
};
