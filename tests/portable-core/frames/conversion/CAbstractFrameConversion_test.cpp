/*
 * Checks conversion requests as values: equality, hashing, matching under rules, merging, printing
 * and copying. Comparisons and merges are driven by tables whose rows change a common base
 * conversion through a lambda and state the expected outcome. Two tests then run over the rows, so
 * a new case needs only a new row. Stores count by identity throughout, which is why the helpers
 * make a new one on each call and rows that want a shared store copy the pointer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "portable-core/frames/conversion/CAbstractFrameConversion.h"
#include "portable-core/frames/core/CAbstractFrameStore.h"
#include "portable-core/frames/memory/CMemoryBufferAdapterID.h"
#include "portable-core/frames/memory/CMemoryBufferDevice.h"
#include "portable-core/imageconversion/ValueDescriptions.h"
#include "tests/support/frames/FrameTestSpecs.h"

namespace {

// Width and height have defaults so that a row can change the size alone, as the one with
// differing destination sizes does.
CAbstractFrameSpec CPUSpec(int32_t format, int32_t width = 64, int32_t height = 32)
{
    return CAbstractFrameSpec(kFrameTypeMemoryBuffer, GetCPUAdapterID(), MakeTestTraits(format, width, height),
                              kFrameMapModeReadWrite, kFrameSubtypeDefault);
}

// Each call makes its own device and store, so two results with the same format are still
// different stores.
CAbstractFrameStorePtr NewStore(int32_t format)
{
    const CAbstractFrameDevicePtr device(new CMemoryBufferDevice(nullptr, nullptr));
    return CAbstractFrameStorePtr(new CAbstractFrameStore(device, CPUSpec(format)));
}

// NV12 aliased or blitted into a constructed UYVY frame, unlimited wait.
CAbstractFrameConversion BaseConversion()
{
    return CAbstractFrameConversion(CAbstractFrameConversionSource(kFrameAliasModeAliasOrBlit, CPUSpec(12), nullptr),
                                    CAbstractFrameConversionDest(kFrameOpModeConstruct, CPUSpec(4), nullptr),
                                    CImageConversionOptions());
}

// Compares the accumulators only and leaves any other part of the hash state out of the verdict.
bool SameHash(const NoxHash128State& a, const NoxHash128State& b)
{
    return std::memcmp(a.accumulator, b.accumulator, sizeof a.accumulator) == 0;
}

// Copies the text out as a std::string, since the buffer belongs to a local that ends with the
// call.
std::string Printed(const CAbstractFrameConversion& conversion)
{
    CLogText text;
    conversion.PrintFields(text);
    return text.GetText();
}

std::string PrintedSpec(const CAbstractFrameSpec& spec)
{
    CLogText text;
    spec.Print(text);
    return text.GetText();
}

std::string PrintedStore(const CAbstractFrameStorePtr& store)
{
    CLogText text;
    store->Print(text);
    return text.GetText();
}

// Two conversions: the base as a, the base changed by the case as b.
struct CompareCase {
    const char* name;
    std::function<void(CAbstractFrameConversion& a, CAbstractFrameConversion& b)> change;
    bool equal;
    bool matchesExact;  // exact mode rules, exact traits rules
    bool matchesLoose;  // mode rules "always", traits rules "always"
};

// Three degrees of likeness are told apart. Two different stores, or a different frame type,
// timeout or option, rule out a match even under the loosest rules. Different modes and sizes are
// forgiven by the loose rules only. A store on one side alone breaks equality but not matching, so
// an open store fits any.
const CompareCase kCompareCases[] = {
    {"Identical", [](auto&, auto&) {}, true, true, true},
    {"SourceStoresDiffer",
     [](auto& a, auto& b) {
         // Same format and same spec, yet two objects: this alone makes the conversions unequal.
         a.GetSource().mStore = NewStore(12);
         b.GetSource().mStore = NewStore(12);
     },
     false, false, false},
    {"DestStoresDiffer",
     [](auto& a, auto& b) {
         a.GetDest().mStore = NewStore(4);
         b.GetDest().mStore = NewStore(4);
     },
     false, false, false},
    {"OnlyOneHasASourceStore", [](auto&, auto& b) { b.GetSource().mStore = NewStore(12); }, false, true, true},
    {"SameSourceStore",
     [](auto& a, auto& b) {
         // The counterpart to the rows with differing stores: here both sides hold the same
         // pointer, so even exact equality stands.
         a.GetSource().mStore = NewStore(12);
         b.GetSource().mStore = a.GetSource().mStore;
     },
     true, true, true},
    {"SourceModesDiffer", [](auto&, auto& b) { b.mAliasMode = kFrameAliasModeBlit; }, false, false, true},
    {"DestOperationsDiffer", [](auto&, auto& b) { b.mOperation = kFrameOpModeAssign; }, false, false, true},
    {"TimeoutsDiffer", [](auto&, auto& b) { b.mAliasingTimeout = 0; }, false, false, false},
    {"OptionsDiffer", [](auto&, auto& b) { b.mOptions.mRotation = kRotation180; }, false, false, false},
    {"DestSizesDiffer", [](auto&, auto& b) { b.GetDest().mSpec = CPUSpec(4, 32, 32); }, false, false, true},
    {"SourceTypesDiffer",
     [](auto&, auto& b) {
         b.GetSource().mSpec = CAbstractFrameSpec(kFrameTypeCoreVideo, nullptr, MakeTestTraits(12, 64, 32),
                                                  kFrameMapModeReadWrite, kFrameSubtypeDefault);
     },
     false, false, false},
};

class ConversionCompareTest : public testing::TestWithParam<CompareCase> {};

TEST_P(ConversionCompareTest, EqualityHashAndMatching)
{
    const CompareCase& c = GetParam();
    CAbstractFrameConversion a = BaseConversion();
    CAbstractFrameConversion b = BaseConversion();
    c.change(a, b);
    const CImageMatchRule exact;
    // One value for each part of the traits rule, so that no difference in the traits can prevent
    // a match.
    const CImageMatchRule always(kMatchAlways, kMatchAlways, kMatchAlways);

    EXPECT_EQ(a.IsEqual(b), c.equal);
    // Asked both ways round, since some rows change only b and a one-sided comparison could pass
    // in one direction.
    EXPECT_EQ(b.IsEqual(a), c.equal);
    // Holds both ways: equal conversions must hash alike, and each unequal row must also give a
    // different hash, so every field the rows change has to enter it.
    EXPECT_EQ(SameHash(a.GetHash(), b.GetHash()), c.equal);
    EXPECT_EQ(a.Matches(b, false, kMatchExact, exact, kMatchExact, exact), c.matchesExact);
    EXPECT_EQ(a.Matches(b, false, kMatchAlways, always, kMatchAlways, always), c.matchesLoose);
    // A conversion matches itself even when the rules say never, so identity takes precedence over
    // them.
    EXPECT_TRUE(a.Matches(a, false, kMatchNever, exact, kMatchNever, exact));

    // Each side hashes differently exactly when it differs.
    EXPECT_EQ(SameHash(a.GetSource().GetHash(), b.GetSource().GetHash()), a.GetSource().IsEqual(b.GetSource()));
    // Checking the sides apart shows that a difference in one side, or in the timeout or options,
    // does not leak into the hash of the other.
    EXPECT_EQ(SameHash(a.GetDest().GetHash(), b.GetDest().GetHash()), a.GetDest().IsEqual(b.GetDest()));
}

INSTANTIATE_TEST_SUITE_P(Cases, ConversionCompareTest, testing::ValuesIn(kCompareCases),
                         [](const testing::TestParamInfo<CompareCase>& info) { return std::string(info.param.name); });

// A merge of b into a, and what a must equal afterwards.
struct MergeCase {
    const char* name;
    bool fill;  // FillUnspecified, else Override
    std::function<void(CAbstractFrameConversion& a, CAbstractFrameConversion& b, CAbstractFrameConversion& want)>
        set;
};

// The rows set modes, stores and timeout in want. Its two specs are overwritten by the test, so
// what a row leaves there has no effect.
const MergeCase kMergeCases[] = {
    {"OverrideKeepsWhatOtherLeavesOpen", false,
     [](auto& a, auto& b, auto& want) {
         b = CAbstractFrameConversion();
         // A timeout of 0 counts as not set, so the unlimited wait in a survives the override.
         b.mAliasingTimeout = 0;
         want = a;
     }},
    {"OverrideTakesWhatOtherSets", false,
     [](auto&, auto& b, auto& want) {
         b.mAliasMode = kFrameAliasModeBlit;
         b.mOperation = kFrameOpModeAssign;
         b.GetSource().mStore = NewStore(12);
         b.GetDest().mSpec = CPUSpec(7, 16, 16);
         b.mAliasingTimeout = 5000000;
         want = b;
     }},
    {"FillKeepsWhatIsSet", true,
     [](auto& a, auto& b, auto& want) {
         b.mAliasMode = kFrameAliasModeBlit;
         b.GetDest().mStore = NewStore(4);
         a.GetDest().mStore = NewStore(4);
         // The -1 in a is a real setting, an unlimited wait, so it is not filled with 7.
         b.mAliasingTimeout = 7;
         want = a;
     }},
    {"FillTakesWhatIsOpen", true,
     [](auto& a, auto& b, auto& want) {
         // The default modes, no aliasing and no operation, count as open and are filled from b.
         a = CAbstractFrameConversion();
         // The default timeout is -1, which counts as set; only 0 leaves room for the 9 from b.
         a.mAliasingTimeout = 0;
         b.GetSource().mStore = NewStore(12);
         b.GetDest().mStore = NewStore(4);
         b.mAliasingTimeout = 9;
         want = b;
     }},
};

class ConversionMergeTest : public testing::TestWithParam<MergeCase> {};

TEST_P(ConversionMergeTest, MergesBothSidesOptionsAndTimeout)
{
    const MergeCase& c = GetParam();
    CAbstractFrameConversion a = BaseConversion();
    CAbstractFrameConversion b = BaseConversion();
    CAbstractFrameConversion want;
    c.set(a, b, want);
    // The frame descriptions merge by their own rules.
    want.GetSource().mSpec = a.GetSource().mSpec;
    // Taken from a before the merge below, which changes a in place. Running the same spec merge
    // on want keeps this test to the fields around the specs.
    want.GetDest().mSpec = a.GetDest().mSpec;
    if (c.fill) {
        want.GetSource().mSpec.FillUnspecified(b.GetSource().mSpec);
        want.GetDest().mSpec.FillUnspecified(b.GetDest().mSpec);
        a.FillUnspecified(b);
    } else {
        want.GetSource().mSpec.Override(b.GetSource().mSpec);
        want.GetDest().mSpec.Override(b.GetDest().mSpec);
        a.Override(b);
    }
    EXPECT_TRUE(a.IsEqual(want)) << Printed(a) << "\n" << Printed(want);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConversionMergeTest, testing::ValuesIn(kMergeCases),
                         [](const testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

TEST(CAbstractFrameConversionTest, PrintsSidesOptionsAndTimeout)
{
    // Both modes are printed even when nothing is set, while open specs, null stores and default
    // options leave no text. A timeout of 0 is left out as well, -1 reads as infinite, and 2000000
    // prints as 2ms, so the unit is the nanosecond.
    CAbstractFrameConversion empty;
    empty.mAliasingTimeout = 0;
    EXPECT_EQ(Printed(empty), "Alias:<NoAliasing> Op:<NoOp>");
    empty.mAliasingTimeout = -1;
    EXPECT_EQ(Printed(empty), "Alias:<NoAliasing> Op:<NoOp> AliasingTimeout:<Infinite>");
    empty.mAliasingTimeout = 2000000;
    EXPECT_EQ(Printed(empty), "Alias:<NoAliasing> Op:<NoOp> AliasingTimeout:2ms");

    CAbstractFrameConversion full = BaseConversion();
    full.GetSource().mStore = NewStore(12);
    full.GetDest().mStore = NewStore(4);
    // A setting other than the default is needed, or the options would print nothing and their
    // place in the text would go unchecked.
    full.mOptions.mScalingMode = kResampleHigh;
    full.mAliasingTimeout = 0;
    CLogText options;
    PrintImageConversionOptions(options, full.mOptions);
    // The parts come from their own print functions, so this pins only the labels, the order and
    // the spacing between them. The timeout was set to 0 to keep it off the end.
    const std::string expected = "Alias:AliasOrBlit Source:" + PrintedSpec(CPUSpec(12)) +
                                 " SourceStore:" + PrintedStore(full.GetSource().mStore) +
                                 " Op:Construct Dest:" + PrintedSpec(CPUSpec(4)) +
                                 " DestStore:" + PrintedStore(full.GetDest().mStore) + " " + options.GetText();
    EXPECT_EQ(Printed(full), expected);
    CLogText bracketed;
    full.Print(bracketed);
    // Print is the PrintFields text in square brackets, nothing more.
    EXPECT_EQ(std::string(bracketed.GetText()), "[" + expected + "]");

    CLogText source, dest;
    CAbstractFrameConversionSource(kFrameAliasModeBlit, CAbstractFrameSpec(), nullptr).Print(source);
    CAbstractFrameConversionDest(kFrameOpModeAssign, CPUSpec(4), nullptr).Print(dest);
    EXPECT_STREQ(source.GetText(), "[Alias:Blit]");
    EXPECT_EQ(std::string(dest.GetText()), "[Op:Assign Dest:" + PrintedSpec(CPUSpec(4)) + "]");
    CLogText unknown;
    // The cast makes a mode value without a name; printing must fall back to a fixed word.
    CAbstractFrameConversionSource(static_cast<CAbstractFrameAliasMode>(4), CAbstractFrameSpec(), nullptr)
        .PrintFields(unknown);
    EXPECT_STREQ(unknown.GetText(), "Alias:<Unknown>");
}

TEST(CAbstractFrameConversionTest, CopiesShareStoresAndAdapters)
{
    CAbstractFrameConversion a = BaseConversion();
    a.GetDest().mStore = NewStore(4);
    const CAbstractFrameConversion copy = a;
    // Copying takes over the store pointer and does not duplicate the store. Equality of the copy
    // depends on this, since two separate stores would make it unequal.
    EXPECT_EQ(copy.GetDest().mStore, a.GetDest().mStore);
    EXPECT_EQ(copy.GetSource().mSpec.GetAdapterID(), a.GetSource().mSpec.GetAdapterID());
    EXPECT_TRUE(copy.IsEqual(a));
    // A conversion waits without limit unless told otherwise; 0 has to be set explicitly.
    EXPECT_EQ(CAbstractFrameConversion().mAliasingTimeout, -1);
    EXPECT_TRUE(CAbstractFrameConversion().GetSource().mSpec.IsEqual(CAbstractFrameSpec()));
}

}  // namespace
