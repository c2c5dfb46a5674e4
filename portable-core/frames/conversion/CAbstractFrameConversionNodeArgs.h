#pragma once

#include <cstdint>

#include "portable-core/objects/CCountedPtr.h"

class CAbstractFrameConversion;
class CAbstractFrameConversionNode;

// What a factory hands to a node constructor: the conversion, the factory's
// cost for it and the source and destination sub-trees (either may hold
// null).
struct CAbstractFrameConversionNodeArgs {
    const CAbstractFrameConversion* mConversion;
    int32_t mCost;
    const CCountedPtr<CAbstractFrameConversionNode>* mSourceNode;
    const CCountedPtr<CAbstractFrameConversionNode>* mDestNode;
};
