/*
 * Runs MetalSpanModifiers over conversion spans and compares the intermediate kinds it adds with
 * fixed lists. KindsFor builds a conversion from two kinds, hands its span to the modifier and
 * returns only what was appended, so the tests work on plain type and subtype pairs. One test goes
 * through source and destination pairs, the other fills the list beforehand to reach its limit.
 */
#include "portable-core/frames/metal/MetalSpanModifiers.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "portable-core/frames/conversion/CAbstractFrameConversion.h"

namespace {

using Kind = std::pair<CAbstractFrameType, CAbstractFrameSubtype>;

std::vector<Kind> KindsFor(Kind source, Kind dest, int prefilled = 0)
{
    const CAbstractFrameConversion conversion(
        CAbstractFrameConversionSource(kFrameAliasModeBlit,
                                       CAbstractFrameSpec(source.first, nullptr, kFrameMapModeAny, source.second),
                                       nullptr),
        CAbstractFrameConversionDest(kFrameOpModeAssign,
                                     CAbstractFrameSpec(dest.first, nullptr, kFrameMapModeAny, dest.second), nullptr),
        CImageConversionOptions());
    CAbstractFrameConversionSpan span;
    span.mConversion = &conversion;
    // Each filler gets its own subtype from 100 up, so no two fillers are the same kind.
    for (int i = 0; i < prefilled; ++i)
        CAbstractFrameConversionSpan::AddIntermediateKind(span, kFrameTypeAbstract,
                                                          static_cast<CAbstractFrameSubtype>(100 + i));
    MetalSpanModifiers modifier;
    modifier.Modify(span);
    std::vector<Kind> kinds;
    // Starting at prefilled leaves the fillers out, so an empty result means that the modifier
    // added nothing.
    for (int i = prefilled; i < span.mKindCount; ++i)
        kinds.emplace_back(span.mKindTypes[i], span.mKindSubtypes[i]);
    return kinds;
}

TEST(MetalSpanModifiers, ProposesTheKindsOfTheDestination)
{
    const Kind cvSurface{kFrameTypeCoreVideo, kFrameSubtypeCVIOSurface};
    const Kind cvDefault{kFrameTypeCoreVideo, kFrameSubtypeDefault};
    const Kind metalCV{kFrameTypeMetal, kFrameSubtypeMetalCoreVideo};
    const Kind metal{kFrameTypeMetal, kFrameSubtypeDefault};
    const Kind memory{kFrameTypeMemoryBuffer, kFrameSubtypeDefault};
    struct Case {
        const char* name;
        Kind source;
        Kind dest;
        std::vector<Kind> expected;
    };
    // The vectors are compared in order, so for aliased Metal plain CoreVideo has to come before
    // the surface kind.
    const Case cases[] = {
        {"surface to surface", cvSurface, cvSurface, {metalCV}},
        {"memory to surface", memory, cvSurface, {}},
        {"surface to plain CoreVideo", cvSurface, cvDefault, {}},
        {"to aliased Metal", memory, metalCV, {cvDefault, cvSurface}},
        {"memory to Metal", memory, metal, {metalCV}},
        {"Metal to Metal", metal, metal, {}},
        {"to memory", metal, memory, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KindsFor(c.source, c.dest), c.expected);
    }
}

TEST(MetalSpanModifiers, AFullListTakesNoMore)
{
    const Kind memory{kFrameTypeMemoryBuffer, kFrameSubtypeDefault};
    const Kind metalCV{kFrameTypeMetal, kFrameSubtypeMetalCoreVideo};
    // This pair yields two kinds on an empty list. With 15 entries taken only one of them fits,
    // and with 16 none does, which puts the limit at 16.
    EXPECT_EQ(KindsFor(memory, metalCV, 15).size(), 1u);
    EXPECT_TRUE(KindsFor(memory, metalCV, 16).empty());
}

} // namespace
