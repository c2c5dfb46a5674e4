/*
 * Checks how a converter set judges whether the kernel at a level may run, which kernel is picked
 * among four levels, and what the pick writes to the log. The first test drives the usability
 * check with overridden CPU features and switched-off unit tags, and the next two cover the tags
 * and the level search without a set. The fixture tests then call PickBestFunction and read the
 * captured lines. First-use records outlive a single set, so the fixture clears them around each
 * test.
 */
#include "portable-core/imageconversion/converter/QVBasicConverterSet.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "portable-core/imageconversion/converter/QVUnitFunctionSelect.h"
#include "portable-core/imageconversion/converter/testing/QVConverterTesting.h"
#include "portable-core/imageconversion/kernels/QVUnitTag.h"
#include "tests/support/imageconversion/CCapturingRelayLogger.h"

namespace {

// The bodies are empty because the tests compare kernel addresses and do not call them.
void KernelA(QVKernelContext*) {}
void KernelB(QVKernelContext*) {}

// Fills one slot and leaves the others null. The level indexes the array unchecked, so it must
// name an existing slot.
QVBasicConverterSet MakeSet(int32_t kind, int32_t requirement, int level, const char* name = "Kernel")
{
    QVBasicConverterSet set{kind, requirement, name, {}};
    set.mFunctions[level] = &KernelA;
    return set;
}

TEST(QVBasicConverterSet, UsableLevelsByRequirement)
{
    struct Case {
        const char* what;
        int32_t kind;
        int32_t requirement;
        uint32_t features;
        bool baseTagOn;
        bool usable;
    };
    // Rows that expect a refusal use this wide mask, so a missing CPU bit cannot be what refuses
    // them.
    const uint32_t all = NoxCpuSSE2 | NoxCpuSSE3 | NoxCpuSSSE3 | (1u << 1) | (1u << 2);
    // Requirement 0 needs nothing, and 100 needs just the unit's tag. Requirements 1 and 2 need
    // the CPU bit of that number and the tag, while 4 needs its bit alone. 12 is refused even with
    // bit 12 set, and 40 even with a full word.
    const Case cases[] = {
        {"scalar", QVCONVERTER_BASE, 0, 0, false, true},
        {"Arm", QVCONVERTER_BASE, 12, all | (1u << 12), true, false},
        {"unit tag", QVCONVERTER_BASE, 100, 0, true, true},
        {"unit tag off", QVCONVERTER_BASE, 100, all, false, false},
        {"another unit's tag stays on", QVCONVERTER_RESAMPLE, 100, 0, false, true},
        {"bit 1 and tag", QVCONVERTER_BASE, 1, 1u << 1, true, true},
        {"bit 1 without tag", QVCONVERTER_BASE, 1, 1u << 1, false, false},
        {"tag without bit 2", QVCONVERTER_BASE, 2, NoxCpuSSE3, true, false},
        {"bit 2 is SSE2", QVCONVERTER_BASE, 2, NoxCpuSSE2, true, true},
        {"SSSE3 bit alone", QVCONVERTER_BASE, 4, NoxCpuSSSE3, false, true},
        {"SSSE3 bit missing", QVCONVERTER_BASE, 4, NoxCpuSSE2, true, false},
        {"bit beyond the word", QVCONVERTER_BASE, 40, 0xFFFFFFFF, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CNoxCpuFeatureOverride features(c.features);
        // Lives for one pass of the loop. The row "bit 1 and tag" follows rows with the tag off
        // and expects it on, so the disabling must not outlast its row.
        std::optional<CQVUnitTagDisabler> disabler;
        if (!c.baseTagOn)
            disabler.emplace(QVCONVERTER_BASE);
        const QVBasicConverterSet set = MakeSet(c.kind, c.requirement, 3);
        EXPECT_EQ(set.IsLevelUsable(3), c.usable);
        EXPECT_EQ(set.IsUsable(), c.usable);
        // No tag below level 3, and no kernel there either.
        EXPECT_FALSE(set.IsLevelUsable(2));
        // Levels outside 0 to 3 must answer false rather than index past the kernel array.
        EXPECT_FALSE(set.IsLevelUsable(-1));
        EXPECT_FALSE(set.IsLevelUsable(4));
    }
    EXPECT_FALSE(QVBasicConverterSet{}.IsUsable());
    // A tag-bound kernel of another level finds no tag there.
    EXPECT_FALSE(MakeSet(QVCONVERTER_BASE, 100, 1).IsUsable());
    // Requirement 0 asks for no tag, so the level that failed just above with requirement 100 is
    // usable here.
    EXPECT_TRUE(MakeSet(QVCONVERTER_BASE, 0, 1).IsUsable());
}

TEST(QVBasicConverterSet, UnitTagsOnlyForLevelThree)
{
    for (int32_t kind : {QVCONVERTER_BASE, QVCONVERTER_RESAMPLE, QVCONVERTER_ROTATE}) {
        for (int level : {0, 1, 2, -1, 4})
            EXPECT_EQ(GetUnitTag(kind, level), nullptr);
        // Asserted rather than expected, because the following lines dereference the tag.
        ASSERT_NE(GetUnitTag(kind, 3), nullptr);
        EXPECT_TRUE(GetUnitTag(kind, 3)->IsEnabled());
        EXPECT_NE(std::string(GetUnitTag(kind, 3)->mDescription).find("SSE4.2"), std::string::npos);
        EXPECT_EQ(GetUnitPreferredLevel(kind), 3);
    }
    EXPECT_NE(std::string(GetUnitTag(QVCONVERTER_ROTATE, 3)->mDescription).find("QVCONVERTER_ROTATE"),
              std::string::npos);
    // Any other dispatch kind counts as the base unit.
    EXPECT_EQ(GetUnitTag(7, 3), GetUnitTag(QVCONVERTER_BASE, 3));
}

TEST(QVBasicConverterSet, ChoiceAmongTheFourLevels)
{
    struct Case {
        ConverterFunction candidates[4];
        int level;
        int preferred;
        ConverterFunction expected;
    };
    // The search starts at the requested level, or at the preferred one when the level is -1, goes
    // down to 0 and then up. With KernelB at 0 and KernelA at 3, level 2 tries 2, 1, 0 and finds
    // KernelB. With KernelA alone at 3, level 1 finds nothing at 1 or 0 and climbs to 3.
    const Case cases[] = {
        {{nullptr, nullptr, nullptr, &KernelA}, -1, 3, &KernelA},
        {{&KernelB, nullptr, nullptr, &KernelA}, -1, 3, &KernelA},
        {{&KernelB, nullptr, nullptr, &KernelA}, 2, 3, &KernelB},    // downwards from 2
        {{nullptr, nullptr, nullptr, &KernelA}, 1, 3, &KernelA},     // then upwards
        {{nullptr, &KernelB, nullptr, &KernelA}, 9, 3, &KernelA},    // at most 3
        {{nullptr, &KernelB, nullptr, &KernelA}, -1, 7, &KernelA},   // preferred above 3 counts as 3
        {{nullptr, &KernelB, nullptr, &KernelA}, -1, -1, &KernelB},  // no preference: from 0 upwards
        {{nullptr, &KernelB, nullptr, &KernelA}, -1, 0, &KernelB},
        {{nullptr, nullptr, nullptr, nullptr}, -1, 3, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelectUnitFunction(c.candidates, c.level, c.preferred), c.expected)
            << "level " << c.level << " preferred " << c.preferred;
    // With both ends filled, -1 yields KernelA only if the unit's own preference is level 3; any
    // lower start would reach KernelB first.
    const ConverterFunction candidates[4] = {&KernelB, nullptr, nullptr, &KernelA};
    EXPECT_EQ(SelectBaseUnitFunction(candidates, -1), &KernelA);
    EXPECT_EQ(SelectResampleUnitFunction(candidates, 0), &KernelB);
    EXPECT_EQ(SelectRotateUnitFunction(candidates, -1), &KernelA);
}

// Compared as a whole string, so the spacing and the parameter types have to match the logged
// origin exactly.
constexpr const char* kPickOrigin =
    "ConverterFunction QVBasicConverterSet::PickBestFunction(const CRelayLoggerPtr &, int, int) const";

class QVBasicConverterSetLog : public ::testing::Test {
protected:
    // Without this reset, a combination already logged by an earlier test in the same process
    // would stay silent here.
    void SetUp() override { QVResetFirstUseLogForTesting(); }
    void TearDown() override { QVResetFirstUseLogForTesting(); }

    // Must stay declared before mLogger, whose initializer reads it; members are initialized in
    // declaration order.
    CCountedPtr<CCapturingRelayLogger> mCapture{new CCapturingRelayLogger};
    CRelayLoggerPtr mLogger{mCapture.get()};
};

TEST_F(QVBasicConverterSetLog, FirstUseIsLoggedOncePerCombination)
{
    const QVBasicConverterSet set = MakeSet(QVCONVERTER_BASE, 100, 3, "VU_420Planar_BGRA");
    EXPECT_EQ(set.PickBestFunction(mLogger, 0, 0), &KernelA);
    EXPECT_EQ(set.PickBestFunction(mLogger, 0, 0), &KernelA);
    ASSERT_EQ(mCapture->GetLines().size(), 1u);
    const CCapturingRelayLogger::Line line = mCapture->GetLines()[0];
    EXPECT_EQ(line.level, 3);
    EXPECT_EQ(line.origin, kPickOrigin);
    EXPECT_EQ(line.text, "QVConverter using function VU_420Planar_BGRA_3(normal->normal) for the first time.");

    // Other flags make another combination.
    set.PickBestFunction(mLogger, 3, 1);
    // The first number holds the kernel's flags and the second the requested ones. Here 3 prints
    // as matrix,slow and 1 as matrix,normal. The kernel covers the whole request, so no level 4
    // line follows and the total is two.
    EXPECT_EQ(mCapture->CountLines(
                  3, "QVConverter using function VU_420Planar_BGRA_3(matrix,slow->normal) for the first time to "
                     "fulfill request for (matrix,normal->normal)."),
              1u);
    EXPECT_EQ(mCapture->GetLines().size(), 2u);
}

TEST_F(QVBasicConverterSetLog, PartialSupportIsLoggedAtLevelFour)
{
    const QVBasicConverterSet set = MakeSet(QVCONVERTER_BASE, 100, 3, "VU_420SemiPlanarUV_BGRA_Deint");
    // Request 2 (slow) is not covered by kernel flags 0, which adds the level 4 line. The repeated
    // call adds neither line again.
    set.PickBestFunction(mLogger, 0, 2);
    set.PickBestFunction(mLogger, 0, 2);
    EXPECT_EQ(mCapture->CountLines(3, "QVConverter using function VU_420SemiPlanarUV_BGRA_Deint_3(normal->normal) "
                                      "for the first time to fulfill request for (slow->normal)."),
              1u);
    EXPECT_EQ(mCapture->CountLines(4, "QVConverter function VU_420SemiPlanarUV_BGRA_Deint_3(normal->normal) does "
                                      "not support all of the requested flags (slow->normal)."),
              1u);
    EXPECT_EQ(mCapture->GetLines().size(), 2u);
}

TEST_F(QVBasicConverterSetLog, NothingIsLoggedWithoutLoggerNameOrFlags)
{
    const QVBasicConverterSet set = MakeSet(QVCONVERTER_BASE, 0, 1, "Scalar_Identity");
    EXPECT_EQ(set.PickBestFunction(CRelayLoggerPtr(), 0, 0), &KernelA);
    // Kernel flags of -1 turn logging off, yet the kernel is still returned.
    EXPECT_EQ(set.PickBestFunction(mLogger, -1, 0), &KernelA);
    EXPECT_EQ(MakeSet(QVCONVERTER_BASE, 0, 1, nullptr).PickBestFunction(mLogger, 0, 0), &KernelA);
    EXPECT_EQ(QVBasicConverterSet{}.PickBestFunction(mLogger, 0, 0), nullptr);
    EXPECT_TRUE(mCapture->GetLines().empty());
    // Without a logger nothing was recorded either: the first logged use
    // still logs.
    set.PickBestFunction(mLogger, 0, 0);
    EXPECT_EQ(mCapture->CountLines(3, "QVConverter using function Scalar_Identity_1(normal->normal) for the first "
                                      "time."),
              1u);
}

TEST_F(QVBasicConverterSetLog, AtMost128CombinationsAreLogged)
{
    const QVBasicConverterSet set = MakeSet(QVCONVERTER_BASE, 0, 3, "Scalar_Identity");
    // Each value is a new combination, 130 in all, so the last two exceed the limit and add no
    // first-use line.
    for (int flags = 0; flags < 130; ++flags)
        set.PickBestFunction(mLogger, 0, flags);
    // Requests 0 to 15 print other text, which leaves 16 to 127, or 112 lines, with the unknown
    // wording.
    EXPECT_EQ(mCapture->CountLines(3, "QVConverter using function Scalar_Identity_3(normal->normal) for the first "
                                      "time to fulfill request for (<unknown>)."),
              128u - 16u);
    // Counts level 3 alone, since requests the kernel does not cover may also log at level 4.
    size_t firstUse = 0;
    for (const CCapturingRelayLogger::Line& line : mCapture->GetLines())
        firstUse += line.level == 3;
    EXPECT_EQ(firstUse, 128u);
}

}  // namespace
