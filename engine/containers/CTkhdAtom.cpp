/*
 * Builds a track header from values or from a serialised atom, writes it back, and reads or
 * patches single fields inside a buffer. The constructors that take values share SetFixedFields;
 * the one that takes an atom reads through CBoundedAtomBytes, so a short atom still fills all
 * fields. Either way the own size covers the 84-byte payload that WritePayload produces.
 */
#include "engine/containers/CTkhdAtom.h"

#include <cstring>

#include "engine/containers/MP4UnityMatrix.h"

namespace {

constexpr uint32_t kPayloadSize = 84;
// These offsets count from the start of the atom, header included. WritePayload counts from the
// payload, 8 less: duration at 20, width at 76.
constexpr uint32_t kDurationOffset = 28;
constexpr uint32_t kWidthOffset = 84;

// The bytes of a serialised atom that lie inside its size field; the rest
// read as zero.
class CBoundedAtomBytes {
public:
    explicit CBoundedAtomBytes(const uint8_t* atom) : mAtom(atom), mSize(CQtAtom::ReadUInt32(atom)) {}
    const uint8_t* At(uint32_t offset, uint32_t count) const {
        // With a size field of 88 the width at 84 is still read, while the height at 88 would end
        // at 92 and comes back as zeros. The 64-bit sum can't wrap.
        return mAtom != nullptr && uint64_t{offset} + count <= mSize ? mAtom + offset : kZeros;
    }

private:
    // Must be as long as the largest field requested, the 36-byte matrix.
    static constexpr uint8_t kZeros[36] = {};
    const uint8_t* mAtom;
    uint32_t mSize;
};

}  // namespace

CTkhdAtom::CTkhdAtom(uint32_t creationTime, uint32_t modificationTime, uint32_t trackId, uint32_t duration,
                     double volume)
    : CQtAtom("tkhd") {
    // Flags 0x07 lack the 0x08 bit, which puts a track in the poster; the constructor with width
    // and height alone sets it.
    SetFixedFields(creationTime, modificationTime, trackId, duration, 0x07, volume, 0, 0);
}

CTkhdAtom::CTkhdAtom(uint32_t creationTime, uint32_t modificationTime, uint32_t trackId, uint32_t duration,
                     double width, double height)
    : CQtAtom("tkhd") {
    SetFixedFields(creationTime, modificationTime, trackId, duration, 0x0F, 0, width, height);
}

CTkhdAtom::CTkhdAtom(uint32_t creationTime, uint32_t modificationTime, uint32_t trackId, uint32_t duration,
                     bool notInPoster, double volume, double width, double height)
    : CQtAtom("tkhd") {
    SetFixedFields(creationTime, modificationTime, trackId, duration, notInPoster ? 0x07 : 0x0F, volume, width,
                   height);
}

CTkhdAtom::CTkhdAtom(const uint8_t* atom) : CQtAtom(atom) {
    // The own size is the size field; below the layout, Serialize would write
    // the payload past a block of that size.
    if (GetSize() < 8 + kPayloadSize)
        SetOwnSize(8 + kPayloadSize);
    // Fields beyond the size field become 0, and the atom is written back at no less than 92
    // bytes.
    const CBoundedAtomBytes bytes(atom);
    mVersion = ReadUInt8(bytes.At(8, 1));
    CopyBytes(mFlags, bytes.At(9, 3), 3);
    mCreationTime = ReadUInt32(bytes.At(12, 4));
    mModificationTime = ReadUInt32(bytes.At(16, 4));
    mTrackId = ReadUInt32(bytes.At(20, 4));
    // The reserved fields are kept as read, so that rewriting an atom doesn't zero them.
    mReserved1 = ReadUInt32(bytes.At(24, 4));
    mDuration = ReadUInt32(bytes.At(28, 4));
    CopyBytes(mReserved2, bytes.At(32, 8), 8);
    mLayer = ReadUInt16(bytes.At(40, 2));
    mAlternateGroup = ReadUInt16(bytes.At(42, 2));
    mVolume = ReadFixed8_8(bytes.At(44, 2));
    mReserved3 = ReadUInt16(bytes.At(46, 2));
    CopyBytes(mMatrix, bytes.At(48, 36), 36);
    mWidth = ReadFixed16_16(bytes.At(84, 4));
    mHeight = ReadFixed16_16(bytes.At(88, 4));
}

void CTkhdAtom::SetFixedFields(uint32_t creationTime, uint32_t modificationTime, uint32_t trackId, uint32_t duration,
                               uint8_t flags, double volume, double width, double height) {
    // Adds to the own size, 8 + 84 = 92, so it may run just once per object.
    AddToOwnSize(kPayloadSize);
    mFlags[2] = flags;
    mCreationTime = creationTime;
    mModificationTime = modificationTime;
    mTrackId = trackId;
    mDuration = duration;
    mVolume = volume;
    mWidth = width;
    mHeight = height;
    // Copied as raw bytes here and in WritePayload, so the constant has to be in file byte order
    // already.
    std::memcpy(mMatrix, kMP4UnityMatrix, sizeof mMatrix);
}

KTAVResult CTkhdAtom::WritePayload(uint8_t* destination, uint32_t* length) {
    if (destination == nullptr || length == nullptr)
        return KTAVResult::ErrInvalidParameter;
    WriteUInt8(destination, mVersion);
    CopyBytes(destination + 1, mFlags, 3);
    WriteUInt32(destination + 4, mCreationTime);
    WriteUInt32(destination + 8, mModificationTime);
    WriteUInt32(destination + 12, mTrackId);
    WriteUInt32(destination + 16, mReserved1);
    WriteUInt32(destination + 20, mDuration);
    CopyBytes(destination + 24, mReserved2, 8);
    WriteUInt16(destination + 32, mLayer);
    WriteUInt16(destination + 34, mAlternateGroup);
    WriteFixed8_8(destination + 36, mVolume);
    WriteUInt16(destination + 38, mReserved3);
    CopyBytes(destination + 40, mMatrix, 36);
    WriteFixed16_16(destination + 76, mWidth);
    WriteFixed16_16(destination + 80, mHeight);
    *length = kPayloadSize;
    return KTAVResult::Ok;
}

bool CTkhdAtom::GetDimensions(const uint8_t* atom, double& width, double& height) {
    // Cleared first, so that a false result leaves 0 by 0 and not the caller's old values.
    width = 0;
    height = 0;
    // Both fields must fit, 84 + 8 = 92 bytes; an atom that ends after the width yields neither.
    if (SizeField(atom) < kWidthOffset + 8)
        return false;
    width = ReadFixed16_16(atom + kWidthOffset);
    height = ReadFixed16_16(atom + kWidthOffset + 4);
    return true;
}

void CTkhdAtom::SetDuration(uint8_t* atom, double duration) {
    // The field takes up bytes 28 to 31. A smaller atom is left unchanged, and the caller isn't
    // told.
    if (SizeField(atom) < kDurationOffset + 4)
        return;
    WriteUInt32(atom + kDurationOffset, static_cast<uint32_t>(TruncateToInt64(duration)));
}
