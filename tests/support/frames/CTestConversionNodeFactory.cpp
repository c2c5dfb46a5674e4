/*
 * Provides conversion nodes that convert nothing, so that a test can count how many nodes were
 * made and how often they ran.
 */
#include "tests/support/frames/CTestConversionNodeFactory.h"

CTestConversionNode::CTestConversionNode(const CAbstractFrameConversionNodeArgs& args,
                                         const CAbstractFrameConversionNodeFactory* factory)
    : CAbstractFrameConversionNode(args, factory)
{
}

AFResult CTestConversionNode::Perform(CAbstractFrameConversionRunState&, const CAbstractFramePtr& source,
                                      CAbstractFramePtr& destination, unsigned) const
{
    // Relaxed order is enough for a plain tally, which publishes no other data to the reading
    // thread.
    mPerforms.fetch_add(1, std::memory_order_relaxed);
    // An empty slot ends up sharing the source frame, without a copy; a destination already
    // supplied stays untouched.
    if (!destination)
        destination = source;
    return 0;
}

CTestConversionNodeFactory::CTestConversionNodeFactory(const char* name,
                                                       const CAbstractFrameConversionNodeFactoryKey* key, int32_t cost)
    : CAbstractFrameConversionNodeFactory(name, key, cost)
{
}

CCountedPtr<CAbstractFrameConversionNode> CTestConversionNodeFactory::MakeNode(
    const CAbstractFrameConversionNodeArgs& args) const
{
    mNodesMade.fetch_add(1, std::memory_order_relaxed);
    return CCountedPtr<CAbstractFrameConversionNode>(new CTestConversionNode(args, this));
}
