/*
 * Writes a handler atom: 24 fixed bytes, then the name. The constructor turns the texts into codes
 * and fixes the size, so WritePayload only lays out stored values.
 */
#include "engine/containers/CHdlrAtom.h"

#include <cstring>

namespace {

MP4_ATOM_TYPE HandlerCode(const char* text) {
    // MakeType would pad an empty text to four spaces (0x20202020), so code 0 needs its own case.
    return text == nullptr || text[0] == '\0' ? 0 : CQtAtom::MakeType(text, true);
}

}  // namespace

CHdlrAtom::CHdlrAtom(const char* componentType, const char* componentSubtype, const char* name)
    : CQtAtom("hdlr"),
      mComponentType(HandlerCode(componentType)),
      mComponentSubtype(HandlerCode(componentSubtype)),
      mName(name == nullptr ? "" : name) {
    // Summed in 64 bits so that AddToOwnSize can refuse a huge name instead of seeing a wrapped
    // length. A 12-character name gives a payload of 36 bytes.
    AddToOwnSize(24 + uint64_t{mName.size()});
}

KTAVResult CHdlrAtom::WritePayload(uint8_t* destination, uint32_t* length) {
    if (destination == nullptr || length == nullptr)
        return KTAVResult::ErrInvalidParameter;
    // Covers version, flags and the three reserved words, which no later line writes.
    std::memset(destination, 0, 24);
    WriteUInt32(destination + 4, mComponentType);
    WriteUInt32(destination + 8, mComponentSubtype);
    CopyBytes(destination + 24, reinterpret_cast<const uint8_t*>(mName.data()), static_cast<uint32_t>(mName.size()));
    *length = 24 + static_cast<uint32_t>(mName.size());
    return KTAVResult::Ok;
}
