#pragma once

#include <atomic>

#include "portable-core/frames/conversion/CAbstractFrameConversionNode.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionNodeFactory.h"

// A node that performs nothing but counting: it answers 0 and, when its
// destination slot is empty, puts the source frame there.
class CTestConversionNode : public CAbstractFrameConversionNode {
public:
    CTestConversionNode(const CAbstractFrameConversionNodeArgs& args, const CAbstractFrameConversionNodeFactory* factory);

    AFResult Perform(CAbstractFrameConversionRunState& state, const CAbstractFramePtr& source,
                     CAbstractFramePtr& destination, unsigned flags) const override;

    mutable std::atomic<int> mPerforms{0};
};

// A factory of test nodes at a chosen cost; a cost of 0 or less makes it
// refuse every conversion its key admits.
class CTestConversionNodeFactory : public CAbstractFrameConversionNodeFactory {
public:
    CTestConversionNodeFactory(const char* name, const CAbstractFrameConversionNodeFactoryKey* key, int32_t cost);

    CCountedPtr<CAbstractFrameConversionNode> MakeNode(const CAbstractFrameConversionNodeArgs& args) const override;

    mutable std::atomic<int> mNodesMade{0};
};
