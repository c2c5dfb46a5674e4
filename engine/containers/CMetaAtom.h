#pragma once

#include "engine/containers/CQtAtomFull.h"

// 'meta': the metadata container inside 'udta', a full atom of version 0 and
// flags 0.
class CMetaAtom : public CQtAtomFull {
public:
    CMetaAtom() : CQtAtomFull("meta") {}
};
