#pragma once

#include "portable-core/frames/conversion/CAbstractFrameConversionNodeFactory.h"

// Makes AbstractToCudaAlias nodes at the registered cost. Nothing registers it.
class AbstractToCudaAliasFactory : public CAbstractFrameConversionNodeFactory {
public:
    using CAbstractFrameConversionNodeFactory::CAbstractFrameConversionNodeFactory;

    // Null when the node cannot be made.
    CCountedPtr<CAbstractFrameConversionNode> MakeNode(const CAbstractFrameConversionNodeArgs& args) const override;
};
