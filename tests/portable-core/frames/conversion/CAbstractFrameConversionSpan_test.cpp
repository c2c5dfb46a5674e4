/*
 * Checks how a conversion span collects intermediate kinds and formats, and how registered
 * modifiers add to it. Both collections drop repeats and stop at sixteen entries without an error.
 * Modifiers form a process-wide list that ModifySpan walks from the newest, so a modifier's
 * lifetime decides what a span receives.
 */
#include <gtest/gtest.h>

#include "portable-core/frames/conversion/CAbstractFrameConversionSpan.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionSpanModifier.h"
#include "portable-core/frames/conversion/TRegisteredSpanModifier.h"

namespace {

TEST(CAbstractFrameConversionSpanTest, KindsAreKeptOnceAndAtMostSixteen)
{
    CAbstractFrameConversionSpan span;
    CAbstractFrameConversionSpan::AddIntermediateKind(span, kFrameTypeMemoryBuffer, kFrameSubtypeDefault);
    CAbstractFrameConversionSpan::AddIntermediateKind(span, kFrameTypeMemoryBuffer, kFrameSubtypeDefault);
    CAbstractFrameConversionSpan::AddIntermediateKind(span, kFrameTypeMemoryBuffer, kFrameSubtypeSlowMemory);
    // The second call repeats type and subtype and is dropped; the third differs in subtype alone
    // and is kept.
    EXPECT_EQ(span.mKindCount, 2);
    for (int i = 0; i < 20; ++i)
        CAbstractFrameConversionSpan::AddIntermediateKind(span, kFrameTypeMetal,
                                                          static_cast<CAbstractFrameSubtype>(100 + i));
    EXPECT_EQ(span.mKindCount, 16);
    EXPECT_EQ(span.mKindTypes[0], kFrameTypeMemoryBuffer);
    EXPECT_EQ(span.mKindSubtypes[1], kFrameSubtypeSlowMemory);
    // Two entries were there before the loop, so it fills slots 2 to 15 with its first 14 values.
    // The last one kept is 100 + 13, and the other six are dropped.
    EXPECT_EQ(span.mKindSubtypes[15], static_cast<CAbstractFrameSubtype>(113));
}

TEST(CAbstractFrameConversionSpanTest, FormatsCompareIdAndOrder)
{
    CAbstractFrameConversionSpan span;
    CAbstractFrameConversionSpan::AddIntermediateFormat(span, CImageFormat{1, 0x123});
    CAbstractFrameConversionSpan::AddIntermediateFormat(span, CImageFormat{1, 0x213});
    CAbstractFrameConversionSpan::AddIntermediateFormat(span, CImageFormat{1, 0x123});
    // The same id with another channel order is a new format; only the exact repeat is dropped.
    EXPECT_EQ(span.mFormatCount, 2);
    for (int i = 0; i < 20; ++i)
        CAbstractFrameConversionSpan::AddIntermediateFormat(span, CImageFormat{2 + i, 0x123});
    EXPECT_EQ(span.mFormatCount, 16);
    // The same count as for kinds: slot 15 takes the loop's i = 13, which makes the id 2 + 13 =
    // 15.
    EXPECT_EQ(span.mFormats[15].mPixelFormat, 15);
}

// Adds one kind of its own.
class KindModifier : public CAbstractFrameConversionSpanModifier {
public:
    explicit KindModifier(CAbstractFrameType type) : mType(type) {}
    void Modify(CAbstractFrameConversionSpan& span) override
    {
        CAbstractFrameConversionSpan::AddIntermediateKind(span, mType, kFrameSubtypeDefault);
    }

private:
    CAbstractFrameType mType;
};

// Registers during static initialisation, so it is in the list before a test runs.
TRegisteredSpanModifier<KindModifier> sStaticModifier(kFrameTypeCuda);

TEST(CAbstractFrameConversionSpanModifierTest, RunsNewestFirstAndTheFirstToGoEmptiesTheList)
{
    CAbstractFrameConversionSpanModifier* const before = CAbstractFrameConversionSpanModifier::GetHead();
    {
        TRegisteredSpanModifier<KindModifier> late(kFrameTypeMetal);
        EXPECT_EQ(CAbstractFrameConversionSpanModifier::GetHead(), &late);
        EXPECT_EQ(late.GetNext(), before);
        CAbstractFrameConversionSpan span;
        CAbstractFrameConversionSpanModifier::ModifySpan(span);
        // At least two and not exactly two, because other modifiers linked into the same program
        // may add kinds as well.
        ASSERT_GE(span.mKindCount, 2);
        EXPECT_EQ(span.mKindTypes[0], kFrameTypeMetal);
        bool sawStatic = false;
        // Starts at 1 because slot 0 belongs to the newest modifier; where the static one falls
        // among the older ones is left open.
        for (int i = 1; i < span.mKindCount; ++i)
            sawStatic |= span.mKindTypes[i] == kFrameTypeCuda;
        EXPECT_TRUE(sawStatic);
    }
    // The end of late clears the whole list and does not put the former head back, although
    // sStaticModifier still exists. A span modified from now on gets nothing.
    EXPECT_EQ(CAbstractFrameConversionSpanModifier::GetHead(), nullptr);
    CAbstractFrameConversionSpan span;
    CAbstractFrameConversionSpanModifier::ModifySpan(span);
    EXPECT_EQ(span.mKindCount, 0);
}

}  // namespace
