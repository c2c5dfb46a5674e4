#pragma once

#include "portable-core/decoderkernels/h264common/H2DeblockTables.h"

// The deblocking filter's tables as the standard gives them: QPC by qPI,
// alpha' and beta' by indexA and indexB, t'C0 by bS and indexA.
class CH2HostDeblockTables {
public:
    static const H2DeblockTables& Tables();
};
