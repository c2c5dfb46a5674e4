#pragma once

#include "portable-core/frames/conversion/CAbstractFrameConversionNodeFactory.h"

// Makes MemoryToMemoryAlias nodes.
class MemoryToMemoryAliasFactory : public CAbstractFrameConversionNodeFactory {
public:
    using CAbstractFrameConversionNodeFactory::CAbstractFrameConversionNodeFactory;

    // Both sides carry traits that match under rule 7/7/7 and the options ask
    // for nothing. Else -1.
    int32_t GetCost(const CAbstractFrameConversion& conversion, const CAbstractFrameConverter* converter) const override;
    // Null when the node cannot be made.
    CCountedPtr<CAbstractFrameConversionNode> MakeNode(const CAbstractFrameConversionNodeArgs& args) const override;
};
