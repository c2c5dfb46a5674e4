#pragma once

#include "engine/containers/CHEVCSampleEntryAtom.h"

// 'hev1', the HEVC sample entry whose parameter sets may also travel in the
// samples.
class CHev1Atom : public CHEVCSampleEntryAtom {
public:
    CHev1Atom(uint16_t width, uint16_t height) : CHEVCSampleEntryAtom("hev1", width, height) {}
};
