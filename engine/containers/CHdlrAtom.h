#pragma once

#include <string>

#include "engine/containers/CQtAtom.h"

// 'hdlr': version and flags 0, component type and subtype (an empty text gives
// code 0, others are padded with spaces: "url" becomes "url "), three reserved
// words and the name as raw characters, without terminator or length byte.
class CHdlrAtom : public CQtAtom {
public:
    CHdlrAtom(const char* componentType, const char* componentSubtype, const char* name);

    KTAVResult WritePayload(uint8_t* destination, uint32_t* length) override;

private:
    MP4_ATOM_TYPE mComponentType;
    MP4_ATOM_TYPE mComponentSubtype;
    std::string mName;
};
