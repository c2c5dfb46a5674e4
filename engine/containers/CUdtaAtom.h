#pragma once

#include "engine/containers/CQtAtom.h"

// 'udta': the user data of a movie, a plain container.
class CUdtaAtom : public CQtAtom {
public:
    CUdtaAtom() : CQtAtom("udta") {}
};
