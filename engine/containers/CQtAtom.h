#pragma once

#include <cstdint>
#include <string>

#include "engine/core/KTAVResult.h"

// The first byte (the size field) of an atom held in memory, usually inside a
// file's 'moov' read into a buffer.
using MP4_ATOM_POINTER = uint8_t*;
// A four-character atom type as a native number, first character in the most
// significant byte.
using MP4_ATOM_TYPE = uint32_t;

// The base of every MP4 atom. An atom knows its type, the size of its own
// fixed part (header plus payload) and the serialised bytes of its children;
// a parent takes a child by serialising it on the spot, so trees are built
// from the leaves up and end as one block.
//
// Every class keeps its own size equal to 8 plus the length its WritePayload
// reports. Sizes that would pass 32 bits are refused (ErrInsufficientMemory)
// instead of wrapping. Not for sharing between threads.
class CQtAtom {
public:
    // Type from the first four bytes of the text, its terminator included ("url"
    // gives 75 72 6C 00); null gives type 0.
    explicit CQtAtom(const char* type);
    explicit CQtAtom(MP4_ATOM_TYPE type);
    // Size and type from the header of an atom in memory; no children. A size
    // field below 8 is taken as 8, with type 0.
    explicit CQtAtom(const uint8_t* atom);
    CQtAtom(const CQtAtom&) = delete;
    CQtAtom& operator=(const CQtAtom&) = delete;
    virtual ~CQtAtom();

    // Appends the child's serialised bytes, written straight behind those
    // already held; the child object is not kept. ErrInvalidParameter for no
    // child, ErrInsufficientMemory when the child cannot serialise, the sizes
    // would pass 32 bits or the larger block cannot be had.
    virtual KTAVResult AddChild(CQtAtom* child);
    // Drops the children (classes with tables reset their table instead).
    virtual void ClearChildren();
    // A zero-filled block of GetTotalSize() bytes from calloc: size, type, payload,
    // children. The caller returns it through FreeBuffer. ErrNullPointer for a
    // missing out-parameter, ErrInsufficientMemory when it cannot be had.
    virtual KTAVResult Serialize(uint8_t** block, uint32_t* size);
    virtual uint32_t GetSize() const { return mOwnSize; }
    virtual uint32_t GetChildrenSize() const { return mChildrenSize; }
    virtual uint32_t GetTotalSize() const { return mOwnSize + mChildrenSize; }
    virtual MP4_ATOM_TYPE GetType() const { return mType; }
    // True for a bare 8-byte header.
    virtual bool IsEmpty() const;
    virtual void FreeBuffer(uint8_t* block);
    // Writes the payload (what lies between header and children) and reports
    // its length; the base writes nothing. ErrInvalidParameter for a missing
    // pointer.
    virtual KTAVResult WritePayload(uint8_t* destination, uint32_t* length);

    // Big-endian field access over raw bytes: writers do nothing for a null
    // destination, readers answer 0 for a null source.
    static void WriteUInt8(uint8_t* dst, uint8_t value);
    static void WriteUInt16(uint8_t* dst, uint16_t value);
    static void WriteUInt32(uint8_t* dst, uint32_t value);
    static void WriteUInt64(uint8_t* dst, uint64_t value);
    // value × 256 and value × 65536, truncated toward zero; the low 16 and 32
    // bits. NaN writes 0, values beyond the 64-bit range saturate first.
    static void WriteFixed8_8(uint8_t* dst, double value);
    static void WriteFixed16_16(uint8_t* dst, double value);
    static void WriteFloat32(uint8_t* dst, float value);
    static void WriteFloat64(uint8_t* dst, double value);
    static int8_t ReadInt8(const uint8_t* src);
    static uint8_t ReadUInt8(const uint8_t* src);
    static int16_t ReadInt16(const uint8_t* src);
    static uint16_t ReadUInt16(const uint8_t* src);
    static uint32_t ReadUInt32(const uint8_t* src);
    static uint64_t ReadUInt64(const uint8_t* src);
    static double ReadFixed8_8(const uint8_t* src);
    static double ReadFixed16_16(const uint8_t* src);
    static float ReadFloat32(const uint8_t* src);
    static double ReadFloat64(const uint8_t* src);
    static void CopyBytes(uint8_t* dst, const uint8_t* src, uint32_t count);

    // Type code of the first four characters of a text; from its terminator on
    // the positions hold spaces (pad) or zero bytes. Null gives 0.
    static MP4_ATOM_TYPE MakeType(const char* text, bool padWithSpaces);
    // The four bytes at the pointer as text, ending at a zero byte.
    static std::string TypeToString(const uint8_t* bytes);
    static std::string TypeCodeToString(MP4_ATOM_TYPE type);
    // Size and "free" at dst.
    static void WriteFreeAtomHeader(uint8_t* dst, uint32_t size);

    // Finishes an atom rewritten in place inside a larger buffer, whose room is
    // its old size plus a 'free' atom directly behind it (0: no limit, no
    // filler). Unless dry run, the size field first becomes the required size.
    // A room below the required size then fails with ErrInsufficientMemory and
    // "Not enough space for atom '<type>'. Required/available <n>/<m>".
    // Otherwise, unless dry run, the rest of the room becomes a 'free' atom; a
    // rest of 1 to 7 bytes, too small for one, stays inside the atom as zero
    // padding (the size field then covers the whole room). ErrNullPointer for
    // no atom, ErrInvalidParameter for a required size below a header's 8 bytes.
    static KTAVResult ResizeInPlace(uint8_t* atom, uint32_t required, uint32_t room, bool dryRun);

protected:
    // The atom's GetTotalSize() bytes into a zeroed block of that size: size,
    // type, payload, children. Serialize and a parent's AddChild use it.
    virtual void WriteSerialized(uint8_t* bytes);
    // Grows the own size by a payload part; a size beyond 32 bits marks the
    // atom unserialisable (Serialize and AddChild of it then fail) and answers
    // false.
    bool AddToOwnSize(uint64_t bytes);
    void SubtractFromOwnSize(uint32_t bytes);
    void SetOwnSize(uint32_t size) { mOwnSize = size; }
    void SetType(MP4_ATOM_TYPE type) { mType = type; }
    // Drops the children buffer.
    void FreeChildren();

    // A double truncated toward zero into 64 bits: NaN gives 0, values beyond
    // the range saturate (a plain conversion would be undefined).
    static int64_t TruncateToInt64(double value);
    // The size field of an atom in memory, 0 for null: the bound every static
    // reader keeps to.
    static uint32_t SizeField(const uint8_t* atom) { return ReadUInt32(atom); }

private:
    uint32_t mOwnSize = 8;
    MP4_ATOM_TYPE mType = 0;
    uint8_t* mChildren = nullptr;
    uint32_t mChildrenSize = 0;
    bool mOversized = false;
};
