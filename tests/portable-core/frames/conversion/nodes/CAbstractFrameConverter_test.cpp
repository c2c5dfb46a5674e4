/*
 * Tests the converter from search to result: a conversion no single factory serves is split into
 * steps, the resulting tree is cached by a key, and Convert answers the cases that need no steps.
 * Two global factories supply the only path from planar RGB24 in memory to RGBA64 in CoreVideo.
 * Most checks look from outside, counting log lines or search iterations to tell a cached answer
 * from a new search. The last tests cover tree numbering and the listing of branch schemes.
 */
#include "portable-core/frames/conversion/CAbstractFrameConverter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "portable-core/frames/conversion/CAbstractFrameConversionNodeFactory.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionSearch.h"
#include "portable-core/frames/conversion/CAbstractFrameConverterTesting.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "tests/support/frames/CTestConversionNodeFactory.h"
#include "tests/support/frames/CTestCPUHub.h"
#include "tests/support/frames/CTestSearchLogger.h"
#include "tests/support/frames/FrameTestSpecs.h"

namespace {

using Key = CAbstractFrameConversionNodeFactoryKey;

// A CPU format change and an upload of the changed format: together they
// carry RGB24Planar CPU frames to RGBA64 CoreVideo frames, which no single
// factory does.
constinit const Key kChangeKey{3, 2, 2, 2, 0, 0, kRGB24Planar, kRGBA64, 0, 0, 0x7FFFFF};
constinit const Key kUploadKey{3, 2, 2, 8, 0, 0, kRGBA64, kRGBA64, 0, 0, 0x7FFFFF};
CTestConversionNodeFactory gChange("Change", &kChangeKey, 10);
CTestConversionNodeFactory gUpload("Upload", &kUploadKey, 20);

CAbstractFrameConversion UploadConversion(int32_t width = 64)
{
    return CAbstractFrameConversion(
        CAbstractFrameConversionSource(kFrameAliasModeBlit, MakeTestSpec(kFrameTypeMemoryBuffer, kRGB24Planar, width),
                                       nullptr),
        CAbstractFrameConversionDest(kFrameOpModeAssign, MakeTestSpec(kFrameTypeCoreVideo, kRGBA64, width), nullptr),
        CImageConversionOptions());
}

// Counts the lines that hold the text at any position, not just at the start. A line counts once
// however often it holds it.
size_t CountStartingWith(const CCapturingRelayLogger& logger, const std::string& needle)
{
    size_t count = 0;
    for (const CCapturingRelayLogger::Line& line : logger.GetLines())
        count += line.text.find(needle) != std::string::npos ? 1 : 0;
    return count;
}

// GoogleTest builds a new fixture for each test, so every test begins with an empty tree cache and
// an empty log. The member order matters: the hub is built from the logger, and the converter is a
// reference into the hub.
class FrameConverter : public ::testing::Test {
protected:
    CCountedPtr<CTestSearchLogger> mLogger{new CTestSearchLogger()};
    CTestCPUHubPtr mHub{new CTestCPUHub(mLogger)};
    const CAbstractFrameConverterPtr& mConverter = mHub->GetConverter();
};

TEST_F(FrameConverter, SplitsIntoTwoSingleStepsAndCachesTheTree)
{
    const CAbstractFrameConversion conversion = UploadConversion();
    const CAbstractConversionTreePtr tree = mConverter->GetConversionTree(conversion, 2, "upload");
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(tree->GetRootNode(), nullptr);
    // The tree costs the sum of its steps, 10 for the format change and 20 for the upload.
    EXPECT_EQ(tree->GetRootNode()->GetCost(), 30);
    CLogText path;
    EXPECT_EQ(tree->GetRootNode()->PrintPath(path), 2);
    EXPECT_STREQ(path.GetText(), "Change ===> Upload");
    EXPECT_EQ(CountStartingWith(*mLogger, ": Success, iterations="), 1u);
    EXPECT_GT(mLogger->GetSearchLogger()->GetLines().size(), 0u);

    // A cache hit returns the very same tree object and logs no second search, so the count below
    // stays at 1.
    EXPECT_EQ(mConverter->GetConversionTree(conversion, 2, "upload"), tree);
    EXPECT_EQ(CountStartingWith(*mLogger, ": Searching for "), 1u);
}

// The depth limits how many steps may be chained, and this conversion needs two. Each failed call
// searches and logs afresh, hence two lines of each kind.
TEST_F(FrameConverter, DepthOneFindsOnlySingleStepsAndFailuresAreNotCached)
{
    const CAbstractFrameConversion conversion = UploadConversion();
    EXPECT_EQ(mConverter->GetConversionTree(conversion, 1, nullptr), nullptr);
    EXPECT_EQ(mConverter->GetConversionTree(conversion, 1, nullptr), nullptr);
    EXPECT_EQ(CountStartingWith(*mLogger, ": Searching for "), 2u);
    EXPECT_EQ(CountStartingWith(*mLogger, ": Could not find a path after "), 2u);
}

// Gives every conversion the same cache key, to force the collision that real hashes would hardly
// ever produce.
NoxHash128State OneKey(const CAbstractFrameConversion&)
{
    return NoxHash128State{{1, 2, 3, 4}, 0, 1};
}

TEST_F(FrameConverter, ConversionsSharingAKeyGetTheirOwnTrees)
{
    SetFrameConverterTreeKeyHookForTesting(&OneKey);
    const CAbstractFrameConversion narrow = UploadConversion(64);
    const CAbstractFrameConversion wide = UploadConversion(128);
    const CAbstractConversionTreePtr first = mConverter->GetConversionTree(narrow, 2, nullptr);
    const CAbstractConversionTreePtr second = mConverter->GetConversionTree(wide, 2, nullptr);
    // The hook is global, so it is taken out before the assertions: a failing ASSERT returns from
    // the test at once and would leave the hook in place for later tests.
    SetFrameConverterTreeKeyHookForTesting(nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // On a shared key the cache must compare the stored conversion itself; going by the key alone
    // would hand the 64-wide tree to the 128-wide request.
    EXPECT_TRUE(first->GetConversion().IsEqual(narrow));
    EXPECT_TRUE(second->GetConversion().IsEqual(wide));
}

TEST_F(FrameConverter, ConvertRefusesAndPassesThrough)
{
    const CAbstractFramePtr source = mHub->GetDeviceSet()->MakeFrame(MakeTestSpec(kFrameTypeMemoryBuffer, kBGRA));
    ASSERT_NE(source, nullptr);
    const CAbstractFrameConversion open;

    // Nothing asked of the source: the source itself is the destination.
    CAbstractFramePtr out;
    EXPECT_EQ(mConverter->Convert(source, nullptr, open, &out, nullptr, nullptr), 0);
    EXPECT_EQ(out, source);

    EXPECT_EQ(mConverter->Convert(nullptr, nullptr, open, &out, nullptr, nullptr), static_cast<AFResult>(0x80004003));

    // A destination frame of another spec and no way to hand out a new one.
    const CAbstractFramePtr dest = mHub->GetDeviceSet()->MakeFrame(MakeTestSpec(kFrameTypeMemoryBuffer, kRGBA));
    ASSERT_NE(dest, nullptr);
    CAbstractFrameConversion toBGRA = open;
    toBGRA.GetDest().mSpec = source->GetSpec();
    // The destination frame is RGBA where BGRA is wanted, and the null output pointer leaves
    // nowhere to return a replacement, so the call is refused before any conversion runs.
    EXPECT_EQ(mConverter->Convert(source, dest, toBGRA, nullptr, nullptr, nullptr), kAFResultConstructionDisallowed);
    EXPECT_EQ(mLogger->CountLines(5, "Conversion failed with hr 8BF50009."), 1u);

    // A source frame that is not what the conversion names.
    CAbstractFrameConversion fromRGBA = open;
    fromRGBA.GetSource().mSpec = dest->GetSpec();
    EXPECT_EQ(mConverter->Convert(source, nullptr, fromRGBA, &out, nullptr, nullptr),
              static_cast<AFResult>(0x80004001));
}

// Iterations add up over the life of one search object, so the cost of a later call is the
// difference between two readings. The bounds are relative because the absolute count depends on
// which factories are registered.
TEST_F(FrameConverter, RepeatedSubSearchesComeFromTheSearchCache)
{
    CAbstractFrameConversionSearch search(mConverter, nullptr, 3);
    const CAbstractFrameConversion conversion = UploadConversion();
    ASSERT_NE(search.BuildTree(conversion, nullptr, nullptr), nullptr);
    const int32_t full = search.GetIterations();
    // Again at the same depth: rebuilt from the remembered branch point only.
    const CAbstractFrameConversionNodePtr again = search.BuildTree(conversion, nullptr, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetCost(), 30);
    const int32_t replay = search.GetIterations() - full;
    EXPECT_LT(replay, full / 4) << full << " then " << replay;

    // A conversion known to have no tree fails at once.
    CAbstractFrameConversion impossible = UploadConversion();
    impossible.GetDest().mSpec.SetType(kFrameTypeDirect3D11, kFrameSubtypeDefault);
    EXPECT_EQ(search.BuildTree(impossible, nullptr, nullptr), nullptr);
    const int32_t before = search.GetIterations();
    EXPECT_EQ(search.BuildTree(impossible, nullptr, nullptr), nullptr);
    // The remembered failure costs the single iteration that looks it up.
    EXPECT_EQ(search.GetIterations(), before + 1);

    // A new search shares nothing with this one.
    CAbstractFrameConversionSearch fresh(mConverter, nullptr, 3);
    ASSERT_NE(fresh.BuildTree(conversion, nullptr, nullptr), nullptr);
    // An equal count shows both that the search is repeatable and that its memory belongs to the
    // object.
    EXPECT_EQ(fresh.GetIterations(), full);
}

// Tree numbers are process-wide, so the first tree is made in a fresh copy of
// this program (the threadsafe death-test style starts one).
TEST(ConversionTreeNumbers, FirstTreeOfAProcessIsNumberOne)
{
    // The new process runs this test from its beginning, so no tree may be made ahead of the death
    // statement. The tree number travels back as the exit code, with 100 standing for no tree, and
    // _Exit leaves at once without running destructors.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CCountedPtr<CTestSearchLogger> logger(new CTestSearchLogger());
            CTestCPUHubPtr hub(new CTestCPUHub(logger));
            const CAbstractConversionTreePtr tree =
                hub->GetConverter()->GetConversionTree(UploadConversion(), 2, "first");
            std::_Exit(tree ? tree->GetTreeID() : 100);
        },
        ::testing::ExitedWithCode(1), "");
}

// The call fills the array and returns how many entries it wrote. A brightness and a rotation
// together raise the count from 1 to 4, which the eight slots can hold.
TEST(ConversionSearch, PlainConversionsHaveOneScheme)
{
    uint32_t values[8];
    EXPECT_EQ(CAbstractFrameConversionSearch::EnumerateBranchSchemes(UploadConversion(), values), 1);
    EXPECT_EQ(values[0], 0x4EAu);

    CAbstractFrameConversion adjusted = UploadConversion();
    adjusted.mOptions.mBrightness = 0.5;
    adjusted.mOptions.mRotation = kRotation90CW;
    EXPECT_EQ(CAbstractFrameConversionSearch::EnumerateBranchSchemes(adjusted, values), 4);
}

} // namespace
