#pragma once

#include "portable-core/frames/conversion/CAbstractFrameConversionNodeFactory.h"

// Makes AbstractToMemoryAlias nodes.
class AbstractToMemoryAliasFactory : public CAbstractFrameConversionNodeFactory {
public:
    using CAbstractFrameConversionNodeFactory::CAbstractFrameConversionNodeFactory;

    // The alias conditions, on a source kind mappable for reading. Else -1.
    int32_t GetCost(const CAbstractFrameConversion& conversion, const CAbstractFrameConverter* converter) const override;
    // Null when the node cannot be made.
    CCountedPtr<CAbstractFrameConversionNode> MakeNode(const CAbstractFrameConversionNodeArgs& args) const override;
};
