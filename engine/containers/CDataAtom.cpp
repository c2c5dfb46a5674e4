/*
 * Writes a metadata value and reads one back from serialised bytes. The writer keeps the value
 * beside an own size that grows with it. The readers are static and work from the size field
 * alone, so the caller must pass an atom whose stated size is really in memory. The number readers
 * answer 0 for a mismatch, which looks the same as a stored 0.
 */
#include "engine/containers/CDataAtom.h"

namespace {

// 8 bytes of atom header, 4 of type indicator and 4 of locale.
constexpr uint32_t kHeaderSize = 16;

uint32_t TypeIndicator(const uint8_t* atom) { return CQtAtom::ReadUInt32(atom + 8); }

}  // namespace

CDataAtom::CDataAtom(uint32_t typeIndicator, const uint8_t* bytes, size_t count)
    : CQtAtom("data"), mTypeIndicator(typeIndicator) {
    AddToOwnSize(8);
    // The bytes are stored only once the size has accepted them, so mValue and the own size stay
    // in step.
    if (bytes != nullptr && count > 0 && AddToOwnSize(count))
        mValue.assign(bytes, bytes + count);
}

KTAVResult CDataAtom::WritePayload(uint8_t* destination, uint32_t* length) {
    if (destination == nullptr || length == nullptr)
        return KTAVResult::ErrInvalidParameter;
    WriteUInt32(destination, mTypeIndicator);
    WriteUInt32(destination + 4, mLocale);
    CopyBytes(destination + 8, mValue.data(), static_cast<uint32_t>(mValue.size()));
    *length = 8 + static_cast<uint32_t>(mValue.size());
    return KTAVResult::Ok;
}

// The length comes from the size field, not from a terminator, so zero bytes inside the value are
// kept.
std::string CDataAtom::GetText(const uint8_t* atom) {
    const uint32_t size = GetValueSize(atom);
    return size == 0 ? std::string() : std::string(reinterpret_cast<const char*>(atom + kHeaderSize), size);
}

uint32_t CDataAtom::GetValueSize(const uint8_t* atom) {
    const uint32_t size = SizeField(atom);
    // The comparison keeps the unsigned subtraction from wrapping: 21 gives 5, 16 or less gives 0.
    return size > kHeaderSize ? size - kHeaderSize : 0;
}

int64_t CDataAtom::GetSignedInteger(const uint8_t* atom) {
    const uint32_t size = SizeField(atom);
    const uint8_t* value = atom + kHeaderSize;
    // An atom too short for a type indicator is treated as type 0 without reading one, and ends in
    // the default case.
    switch (size < kHeaderSize ? 0 : TypeIndicator(atom)) {
    case 65:
        return size == 17 ? ReadInt8(value) : 0;
    case 66:
        return size == 18 ? ReadInt16(value) : 0;
    case 67:
        // The cast to 32 bits signed comes before the widening, so FF FF FF FE gives -2 and not
        // 4,294,967,294.
        return size == 20 ? static_cast<int32_t>(ReadUInt32(value)) : 0;
    case 74:
        return size == 24 ? static_cast<int64_t>(ReadUInt64(value)) : 0;
    default:
        return 0;
    }
}

uint64_t CDataAtom::GetUnsignedInteger(const uint8_t* atom) {
    const uint32_t size = SizeField(atom);
    const uint8_t* value = atom + kHeaderSize;
    switch (size < kHeaderSize ? 0 : TypeIndicator(atom)) {
    case 75:
        return size == 17 ? ReadUInt8(value) : 0;
    case 76:
        return size == 18 ? ReadUInt16(value) : 0;
    case 77:
        return size == 20 ? ReadUInt32(value) : 0;
    case 78:
        return size == 24 ? ReadUInt64(value) : 0;
    default:
        return 0;
    }
}

double CDataAtom::GetFloat(const uint8_t* atom) {
    const uint32_t size = SizeField(atom);
    const uint8_t* value = atom + kHeaderSize;
    switch (size < kHeaderSize ? 0 : TypeIndicator(atom)) {
    case 24:
        return size == 24 ? ReadFloat64(value) : 0;
    case 23:
        return size == 20 ? ReadFloat32(value) : 0;
    default:
        return 0;
    }
}
