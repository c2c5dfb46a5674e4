#pragma once

#include "engine/containers/CHEVCSampleEntryAtom.h"

// 'hvc1', the HEVC sample entry whose parameter sets are all in its 'hvcC'.
class CHvc1Atom : public CHEVCSampleEntryAtom {
public:
    CHvc1Atom(uint16_t width, uint16_t height) : CHEVCSampleEntryAtom("hvc1", width, height) {}
};
