/*
 * Follows one conversion processor through being returned to a converter, found and taken through
 * that converter's child, then returned and taken again. The mOwner field decides which converter
 * gets it back, so it must be set before ReturnProcessor is called.
 */
#include "portable-core/frames/conversion/CAbstractFrameConverter.h"

#include <gtest/gtest.h>

#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "tests/support/frames/CTestCPUHub.h"
#include "tests/support/frames/FrameTestSpecs.h"

namespace {

TEST(ConverterProcessors, PooledOnTheOwnersIdleListAndFoundUpTheParents)
{
    const CTestCPUHubPtr hub(new CTestCPUHub(nullptr));
    const CAbstractFrameConverterPtr& root = hub->GetConverter();
    const CAbstractFrameConverterPtr child(new CAbstractFrameConverter(root, nullptr, false));
    const CImageTraits nv12 = MakeTestTraits(k420SemiPlanarUV);
    const CImageTraits bgra = MakeTestTraits(kBGRA);
    const CCountedObjectPtr resource(new CCountedObject());

    const CAbstractConversionProcessorPtr processor(new CAbstractConversionProcessor(nv12, bgra, resource, 5));
    processor->mOwner = root;
    CAbstractFrameConverter::ReturnProcessor(processor);
    EXPECT_EQ(processor->mOwner, nullptr);

    // The processor was built with 5: asking for 0 finds it, asking for 6 does not, and the take
    // with 5 below succeeds, so the first argument is an inclusive minimum.
    EXPECT_EQ(child->FindProcessorResource(0, nv12, bgra), resource);
    EXPECT_EQ(child->FindProcessorResource(6, nv12, bgra), nullptr);
    EXPECT_EQ(child->FindProcessorResource(5, bgra, nv12), nullptr);

    // Taken through the child, it leaves the root's list.
    const CAbstractConversionProcessorPtr taken = child->TakeProcessor(5, nv12, bgra, nullptr);
    ASSERT_EQ(taken, processor);
    EXPECT_EQ(taken->mOwner, root);  // the converter whose list held it
    EXPECT_EQ(root->FindProcessorResource(0, nv12, bgra), nullptr);

    CAbstractFrameConverter::ReturnProcessor(taken);
    // Another resource does not match and leaves the processor listed for the next take.
    EXPECT_EQ(child->TakeProcessor(0, nv12, bgra, CCountedObjectPtr(new CCountedObject())), nullptr);
    EXPECT_EQ(child->TakeProcessor(0, nv12, bgra, resource), processor);
}

} // namespace
