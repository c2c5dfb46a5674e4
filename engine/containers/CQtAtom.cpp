/*
 * Holds an atom's own size and its children as one block of finished bytes, and turns both into a
 * serialised atom. Serialize allocates the result and AddChild a larger children block; both then
 * call the virtual WriteSerialized, which calls the virtual WritePayload. Derived classes reserve
 * their payload through AddToOwnSize beforehand, because the buffers are sized from that count and
 * not from what WritePayload writes. The static helpers read and write big-endian fields in raw
 * memory, and ResizeInPlace fits an edited atom into the room it had.
 */
#include "engine/containers/CQtAtom.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "portable-core/base/KTAVAssertionFailed.h"

namespace {

constexpr uint64_t kMaxAtomSize = std::numeric_limits<uint32_t>::max();

}  // namespace

CQtAtom::CQtAtom(const char* type) : mType(MakeType(type, false)) {}

CQtAtom::CQtAtom(MP4_ATOM_TYPE type) : mType(type) {}

CQtAtom::CQtAtom(const uint8_t* atom) : mOwnSize(SizeField(atom)) {
    // A size field below 8 holds no type either, and as own size it would let
    // Serialize write its 8-byte header past a smaller block.
    if (mOwnSize < 8)
        mOwnSize = 8;
    else
        mType = ReadUInt32(atom + 4);
}

CQtAtom::~CQtAtom() { FreeChildren(); }

// Takes a snapshot: later changes to the child do not reach the parent, so a child must be
// complete, with its own children added, before this call. The caller still owns the child object.
KTAVResult CQtAtom::AddChild(CQtAtom* child) {
    if (child == nullptr)
        return KTAVResult::ErrInvalidParameter;
    // What the child's Serialize would refuse.
    const uint64_t size = uint64_t{child->mOwnSize} + child->mChildrenSize;
    if (child->mOversized || size > kMaxAtomSize)
        return KTAVResult::ErrInsufficientMemory;
    const uint64_t children = uint64_t{mChildrenSize} + size;
    // The sum includes the parent's own part, so an accepted child still leaves a total that fits
    // the 32-bit size field. The own size can grow afterwards, which is why Serialize checks
    // again.
    if (children + mOwnSize > kMaxAtomSize)
        return KTAVResult::ErrInsufficientMemory;
    auto* grown = static_cast<uint8_t*>(std::calloc(children, 1));
    if (grown == nullptr)
        return KTAVResult::ErrInsufficientMemory;
    if (mChildrenSize > 0)
        std::memcpy(grown, mChildren, mChildrenSize);
    // The child is serialised straight behind the children already held.
    child->WriteSerialized(grown + mChildrenSize);
    // The old block goes only after the new one is filled, so each failure above leaves the atom
    // as it was.
    std::free(mChildren);
    mChildren = grown;
    mChildrenSize = static_cast<uint32_t>(children);
    return KTAVResult::Ok;
}

void CQtAtom::ClearChildren() { FreeChildren(); }

// Both out-parameters are set only on success; on failure they keep the caller's values.
KTAVResult CQtAtom::Serialize(uint8_t** block, uint32_t* size) {
    if (block == nullptr || size == nullptr) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    const uint64_t total = uint64_t{mOwnSize} + mChildrenSize;
    // The flag is needed besides the sum, because a refused growth leaves the own size at its last
    // valid value.
    if (mOversized || total > kMaxAtomSize)
        return KTAVResult::ErrInsufficientMemory;
    auto* bytes = static_cast<uint8_t*>(std::calloc(total, 1));
    if (bytes == nullptr)
        return KTAVResult::ErrInsufficientMemory;
    WriteSerialized(bytes);
    *block = bytes;
    *size = static_cast<uint32_t>(total);
    return KTAVResult::Ok;
}

// Needs a block of at least own size plus children size, already zeroed, since a payload may leave
// gaps unwritten.
void CQtAtom::WriteSerialized(uint8_t* bytes) {
    WriteUInt32(bytes, mOwnSize + mChildrenSize);
    WriteUInt32(bytes + 4, mType);
    uint32_t written = 0;
    (void)WritePayload(bytes + 8, &written);
    // Catches a class whose reserved size and written payload disagree. The check comes after the
    // write, so it reports a mismatch but does not prevent it.
    if (written != mOwnSize - 8)
        KTAVAssertionFailed();
    // The children go behind the own part as the own size counts it.
    if (mChildrenSize > 0)
        std::memcpy(bytes + mOwnSize, mChildren, mChildrenSize);
}

bool CQtAtom::IsEmpty() const { return uint64_t{mOwnSize} + mChildrenSize < 9; }

void CQtAtom::FreeBuffer(uint8_t* block) { std::free(block); }

KTAVResult CQtAtom::WritePayload(uint8_t* destination, uint32_t* length) {
    if (destination == nullptr || length == nullptr)
        return KTAVResult::ErrInvalidParameter;
    *length = 0;
    return KTAVResult::Ok;
}

bool CQtAtom::AddToOwnSize(uint64_t bytes) {
    const uint64_t grown = uint64_t{mOwnSize} + bytes;
    // The first test is needed because a huge count could wrap the 64-bit sum: 2^64 - 4 plus 8
    // would come out as 4. Nothing clears the flag once it is set.
    if (bytes > kMaxAtomSize || grown > kMaxAtomSize) {
        mOversized = true;
        return false;
    }
    mOwnSize = static_cast<uint32_t>(grown);
    return true;
}

// Stops at 0 instead of wrapping to a huge size.
void CQtAtom::SubtractFromOwnSize(uint32_t bytes) { mOwnSize = bytes < mOwnSize ? mOwnSize - bytes : 0; }

// Resetting both fields lets the destructor run after ClearChildren without a double free, and
// keeps a size above 0 tied to a live buffer.
void CQtAtom::FreeChildren() {
    std::free(mChildren);
    mChildren = nullptr;
    mChildrenSize = 0;
}

int64_t CQtAtom::TruncateToInt64(double value) {
    if (std::isnan(value))
        return 0;
    // 2^63 is exactly representable; anything at or above it saturates.
    constexpr double kLimit = 9223372036854775808.0;
    if (value >= kLimit)
        return std::numeric_limits<int64_t>::max();
    // Strict, unlike the upper test, because -2^63 itself fits into an int64_t.
    if (value < -kLimit)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

void CQtAtom::WriteUInt8(uint8_t* dst, uint8_t value) {
    if (dst != nullptr)
        dst[0] = value;
}

void CQtAtom::WriteUInt16(uint8_t* dst, uint16_t value) {
    if (dst == nullptr)
        return;
    // Shifting the value instead of copying its memory gives the same byte order on every host.
    dst[0] = static_cast<uint8_t>(value >> 8);
    dst[1] = static_cast<uint8_t>(value);
}

void CQtAtom::WriteUInt32(uint8_t* dst, uint32_t value) {
    if (dst == nullptr)
        return;
    for (int i = 0; i < 4; ++i)
        dst[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

void CQtAtom::WriteUInt64(uint8_t* dst, uint64_t value) {
    if (dst == nullptr)
        return;
    for (int i = 0; i < 8; ++i)
        dst[i] = static_cast<uint8_t>(value >> (56 - 8 * i));
}

// Negative values end up in two's complement: -1.5 becomes -384 and is written as FE 80. Going
// through int64_t keeps the narrowing defined, where a direct cast of a negative double to an
// unsigned type is not.
void CQtAtom::WriteFixed8_8(uint8_t* dst, double value) {
    WriteUInt16(dst, static_cast<uint16_t>(TruncateToInt64(value * 256.0)));
}

void CQtAtom::WriteFixed16_16(uint8_t* dst, double value) {
    WriteUInt32(dst, static_cast<uint32_t>(TruncateToInt64(value * 65536.0)));
}

void CQtAtom::WriteFloat32(uint8_t* dst, float value) {
    uint32_t bits = 0;
    // Copies the bit pattern; a cast would convert the number, and reading through another pointer
    // type would break the aliasing rules.
    std::memcpy(&bits, &value, sizeof bits);
    WriteUInt32(dst, bits);
}

void CQtAtom::WriteFloat64(uint8_t* dst, double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    WriteUInt64(dst, bits);
}

int8_t CQtAtom::ReadInt8(const uint8_t* src) { return static_cast<int8_t>(ReadUInt8(src)); }

uint8_t CQtAtom::ReadUInt8(const uint8_t* src) { return src == nullptr ? 0 : src[0]; }

int16_t CQtAtom::ReadInt16(const uint8_t* src) { return static_cast<int16_t>(ReadUInt16(src)); }

uint16_t CQtAtom::ReadUInt16(const uint8_t* src) {
    if (src == nullptr)
        return 0;
    return static_cast<uint16_t>((src[0] << 8) | src[1]);
}

uint32_t CQtAtom::ReadUInt32(const uint8_t* src) {
    if (src == nullptr)
        return 0;
    // The bytes are widened before the shift, as a top byte of 0x80 or more would otherwise be
    // shifted into the sign bit of an int.
    return (uint32_t{src[0]} << 24) | (uint32_t{src[1]} << 16) | (uint32_t{src[2]} << 8) | src[3];
}

uint64_t CQtAtom::ReadUInt64(const uint8_t* src) {
    if (src == nullptr)
        return 0;
    return (uint64_t{ReadUInt32(src)} << 32) | ReadUInt32(src + 4);
}

// The field counts as unsigned, so FF 00 reads as 255.0.
double CQtAtom::ReadFixed8_8(const uint8_t* src) { return ReadUInt16(src) / 256.0; }

double CQtAtom::ReadFixed16_16(const uint8_t* src) { return ReadUInt32(src) / 65536.0; }

float CQtAtom::ReadFloat32(const uint8_t* src) {
    const uint32_t bits = ReadUInt32(src);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double CQtAtom::ReadFloat64(const uint8_t* src) {
    const uint64_t bits = ReadUInt64(src);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void CQtAtom::CopyBytes(uint8_t* dst, const uint8_t* src, uint32_t count) {
    // memmove allows source and destination to overlap, as when bytes shift within one buffer.
    if (dst != nullptr && src != nullptr && count > 0)
        std::memmove(dst, src, count);
}

// "url" gives 0x75726C20 with padding and 0x75726C00 without.
MP4_ATOM_TYPE CQtAtom::MakeType(const char* text, bool padWithSpaces) {
    if (text == nullptr)
        return 0;
    MP4_ATOM_TYPE type = 0;
    bool ended = false;
    for (int i = 0; i < 4; ++i) {
        // Once set, the flag short-circuits the test, so no character behind the terminator is
        // read.
        ended = ended || text[i] == '\0';
        const uint8_t c = ended ? (padWithSpaces ? ' ' : 0) : static_cast<uint8_t>(text[i]);
        type = (type << 8) | c;
    }
    return type;
}

// Needs four readable bytes unless a zero byte comes earlier. Bytes are taken over as they are,
// printable or not.
std::string CQtAtom::TypeToString(const uint8_t* bytes) {
    std::string text;
    if (bytes == nullptr)
        return text;
    for (int i = 0; i < 4 && bytes[i] != 0; ++i)
        text.push_back(static_cast<char>(bytes[i]));
    return text;
}

std::string CQtAtom::TypeCodeToString(MP4_ATOM_TYPE type) {
    uint8_t bytes[4];
    WriteUInt32(bytes, type);
    return TypeToString(bytes);
}

void CQtAtom::WriteFreeAtomHeader(uint8_t* dst, uint32_t size) {
    WriteUInt32(dst, size);
    // The test avoids pointer arithmetic on null; WriteUInt32 then ignores the null destination.
    WriteUInt32(dst ? dst + 4 : nullptr, MakeType("free", false));
}

// With room 100, a required size of 80 leaves a 'free' atom of 20 bytes at offset 80. A required
// size of 96 leaves 4 bytes, which are zeroed, and the size field becomes 100.
KTAVResult CQtAtom::ResizeInPlace(uint8_t* atom, uint32_t required, uint32_t room, bool dryRun) {
    if (atom == nullptr)
        return KTAVResult::ErrNullPointer;
    if (!dryRun)
        WriteUInt32(atom, required);
    // Without a known room nothing behind the atom may be touched, so the new size field is the
    // whole job.
    if (room == 0)
        return KTAVResult::Ok;
    // Runs in a dry run too, so a caller can learn whether the atom fits before anything is
    // written.
    if (room < required) {
        KTAVResult result(KTAVResult::ErrInsufficientMemory, "Not enough space for atom '%s'. Required/available %d/%d",
                          TypeToString(atom + 4).c_str(), static_cast<int>(required), static_cast<int>(room));
        result.LogIfFailed("CQtAtom::ResizeInPlace()");
        KTAVAssertionFailed();
        return result;
    }
    if (dryRun)
        return KTAVResult::Ok;
    const uint32_t rest = room - required;
    // 8 bytes are the least a 'free' atom can take, header only. Only that header is written, so
    // old bytes behind it stay in place as its ignored content.
    if (rest >= 8) {
        WriteFreeAtomHeader(atom + required, rest);
    } else if (rest > 0) {
        // Too small for a 'free' atom: the atom keeps the bytes as padding,
        // which readers pass over because entries are bounded by their count.
        std::memset(atom + required, 0, rest);
        // Replaces the size written above, so that the next atom is still found directly behind
        // this one.
        WriteUInt32(atom, room);
    }
    return KTAVResult::Ok;
}
