#pragma once

#include "engine/containers/CQtAtomFull.h"

// 'url ': a data-reference entry with flags 1, the media lie in the same file.
class CUrlAtom : public CQtAtomFull {
public:
    CUrlAtom();
};
